/*
 * Lays out the temporary volume root for an end-to-end test run and removes it again.
 * prepareVolumeRoot makes the folder, has writeUtf16 fill in the warning texts and returns the
 * path, or an empty string on failure. The caller sets that path as the volume root before the run
 * and hands it to removeVolumeRoot afterwards.
 */
#pragma once
#include "tests/support/EventLoopWait.h"
// A volume root with a small English card: the language configuration and the Main
// I/O warning texts, in the card's format (UTF-16 little-endian, CR LF lines).
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>

#include <string>

#include "tests/support/SimHarness.h"

namespace e2e {

constexpr const char* kRearAugerText = "MAIN I/O: REAR DISCHARGE AUGER OVERLOAD - CHECK MOTOR";

inline bool writeUtf16(const QString& path, const QStringList& lines)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QString& line : lines) {
        const QString withEnd = line + QStringLiteral("\r\n");
        // utf16() gives units in the host's byte order, which matches the FF FE mark on a
        // little-endian host; size() counts units, so the bytes are twice that.
        bytes.append(reinterpret_cast<const char*>(withEnd.utf16()), withEnd.size() * 2);
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline std::string prepareVolumeRoot()
{
    const std::string dir = simtest::makeTempDir("e2e-screen-root");
    if (dir.empty())
        return {};
    const QString root = QString::fromStdString(dir);
    QDir().mkpath(root + "/Hard Disk/Languages/EN");
    QFile config(root + "/Hard Disk/TervelLangConfig.txt");
    if (!config.open(QIODevice::WriteOnly) || config.write("English") != 7)
        return {};
    config.close();
    QStringList warnings = {"NO WARNING"};
    for (int id = 1; id <= 10; ++id)
        warnings << (id == 5 ? QString::fromLatin1(kRearAugerText) : QStringLiteral("MAIN I/O WARNING %1").arg(id));
    if (!writeUtf16(root + "/Hard Disk/Languages/EN/WarningsMIO.txt", warnings))
        return {};
    return dir;
}

inline void removeVolumeRoot(const std::string& dir)
{
    if (qEnvironmentVariableIsEmpty("DRYER_SIM_KEEP"))
        QDir(QString::fromStdString(dir)).removeRecursively();
}

using testwait::spin;
using testwait::waitUntil;

} // namespace e2e
