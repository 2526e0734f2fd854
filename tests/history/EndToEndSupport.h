#pragma once
// A volume root for the end-to-end tests: the English configuration and warning texts
// of the Main I/O and of Fan/Heater #3, in the card's format (UTF-16 little-endian,
// CR LF lines). Each text starts with its code, as the card's texts do.
#include "tests/support/SimHarness.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <string>

namespace historytest {

inline QString mainIoWarning(int id) { return QStringLiteral("0E%1 MAIN I/O WARNING %2").arg(id, 2, 16, QLatin1Char('0')).arg(id).toUpper(); }
inline QString fanHeater3Warning(int id) { return QStringLiteral("04%1 FAN/HEATER #3 HIGH LIMIT %2").arg(id, 2, 16, QLatin1Char('0')).arg(id).toUpper(); }

inline bool writeUtf16Lines(const QString& path, const QStringList& lines)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QString& line : lines) {
        const QString withEnd = line + QStringLiteral("\r\n");
        bytes.append(reinterpret_cast<const char*>(withEnd.utf16()), withEnd.size() * 2);
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline std::string prepareHistoryRoot(const std::string& dir)
{
    const QString root = QString::fromStdString(dir);
    const QString english = root + "/Hard Disk/Languages/EN/";
    QDir().mkpath(english);
    QFile config(root + "/Hard Disk/TervelLangConfig.txt");
    if (!config.open(QIODevice::WriteOnly) || config.write("English") != 7)
        return {};
    config.close();
    QStringList mio = {"NO WARNING"}, fh = {"NO WARNING"};
    for (int id = 1; id <= 120; ++id) {
        mio << mainIoWarning(id);
        fh << fanHeater3Warning(id);
    }
    if (!writeUtf16Lines(english + "WarningsMIO.txt", mio) || !writeUtf16Lines(english + "WarningsFH3.txt", fh))
        return {};
    return dir;
}

} // namespace historytest
