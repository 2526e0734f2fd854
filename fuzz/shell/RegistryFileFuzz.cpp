// The registry file (the terminal's four preferences, an INI file under the volume
// root): whatever a damaged or hand-edited card holds there. Loading never crashes
// and gives only values within their ranges; a value saved after it reads back.
#include "shell/Preferences.h"
#include "platform/Registry.h"
#include "platform/VolumeRoot.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/fuzz-registry-XXXXXX")
                                                                         : QDir::tempPath() + QStringLiteral("/fuzz-registry-XXXXXX"));
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    platform::setVolumeRoot(folder().path().toStdString());
    QDir().mkpath(folder().path() + QStringLiteral("/Registry"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = QString::fromStdString(platform::registryFilePath());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    shell::preferences() = shell::Preferences{};
    shell::loadSettings();
    const shell::Preferences& p = shell::preferences();
    if (p.graphHorizontalScale > 3 || p.graphTraces > 0x3F || p.graphViewSelected > 1)
        std::abort();
    // Up to 15 is taken as stored (the sample-time dialog corrects it); the tick treats
    // 0 as 5.
    if (p.dataLogSampleTime > 15)
        std::abort();
    // Saving over whatever was there works, and the value comes back.
    const uint8_t value = size > 0 ? data[0] : 7;
    if (platform::registryWriteByte(shell::kGraphScaleValue, value) &&
        platform::registryReadByte(shell::kGraphScaleValue) != std::optional<uint8_t>(value))
        std::abort();
    return 0;
}
