// A button face from an edited or damaged card: any bytes as the BMP file. Loading
// never crashes, and a face that cannot be read still gives a button its plain face.
#include "text/Text.h"
#include "platform/VolumeRoot.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/fuzz-bitmap-XXXXXX")
                                                                         : QDir::tempPath() + QStringLiteral("/fuzz-bitmap-XXXXXX"));
    return dir;
}

QString bitmapPath()
{
    return folder().path() + QStringLiteral("/Hard Disk/Languages/EN/Bitmaps/GRAPHIC_001_MAIN_TIMERS_BUTTON.BMP");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    platform::setVolumeRoot(folder().path().toStdString());
    QDir().mkpath(QFileInfo(bitmapPath()).path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        QFile f(bitmapPath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    // The face loads the picture itself (text::loadButtonBitmap) and falls back to the
    // plain face: one call covers both.
    if (text::loadButtonFace(1).isNull())
        std::abort();
    return 0;
}
