/*
 * Builds a small language folder in a temporary directory and makes it the volume root, so that
 * tests read texts they know. The tables in memory hold what a test has set; each setter changes
 * its table, writes the whole file again and resets the text services, in that order, so that old
 * texts are not kept. install() comes first, as it creates the folders the setters write into and
 * empties the tables.
 */
#include "tests/status/TestCard.h"

#include "text/TextServicesInternal.h"
#include "platform/VolumeRoot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace card {

namespace {

// Created on first use and shared by all tests of the run; QTemporaryDir removes the folder when
// the program ends.
QTemporaryDir& root()
{
    static QTemporaryDir dir;
    return dir;
}

QString english() { return root().path() + QStringLiteral("/Hard Disk/Languages/EN/"); }

std::map<int, QString>& texts()
{
    static std::map<int, QString> t;
    return t;
}

// Warning texts by file name, then warning id.
std::map<QString, std::map<int, QString>>& warnings()
{
    static std::map<QString, std::map<int, QString>> w;
    return w;
}

// Writes UTF-16 with the low byte first, after the byte order mark FF FE: "A" becomes 41 00. Each
// line ends in CR LF, the last one too.
void writeUtf16Lines(const QString& path, const QStringList& lines)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QString& line : lines) {
        for (QChar c : line + QStringLiteral("\r\n")) {
            bytes.append(static_cast<char>(c.unicode() & 0xFF));
            bytes.append(static_cast<char>(c.unicode() >> 8));
        }
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void writeStrings()
{
    QStringList lines;
    // A text is found by its line, so line n must hold text n and gaps have to be filled. The
    // filler "Sn" differs for each number and shows which text was fetched. Only numbers 1 to 1000
    // reach the file.
    for (int n = 1; n <= 1000; ++n) {
        auto it = texts().find(n);
        lines << (it != texts().end() ? it->second : QStringLiteral("S%1").arg(n));
    }
    writeUtf16Lines(english() + QStringLiteral("EnglishStrings.txt"), lines);
}

QString warningFile(int node)
{
    if (node == 1)
        return QStringLiteral("WarningsDIO.txt");
    // Nodes 2 to 7 are fan/heaters 1 to 6, so node 2 uses WarningsFH1.txt.
    if (node >= 2 && node <= 7)
        return QStringLiteral("WarningsFH%1.txt").arg(node - 1);
    if (node == 14)
        return QStringLiteral("WarningsMIO.txt");
    if (node == 15)
        return QStringLiteral("WarningsMC.txt");
    // A node without a file gives an empty name, on which setWarningText returns without doing
    // anything.
    return {};
}

} // namespace

void install()
{
    // Whatever a previous test left, the card starts over.
    QDir(root().path()).removeRecursively();
    // The removal above takes the root folder too; mkpath creates it again with all its parents.
    // This must come before writeStrings, since opening a file does not create folders.
    QDir().mkpath(english() + QStringLiteral("WarningBitmaps"));
    QDir().mkpath(english() + QStringLiteral("Bitmaps"));
    platform::setVolumeRoot(root().path().toStdString());
    texts().clear();
    warnings().clear();
    writeStrings();
    text::internal::resetTextServices();
}

void setText(int number, const QString& value)
{
    texts()[number] = value;
    writeStrings();
    text::internal::resetTextServices();
}

// Sets several texts with a single write and reset, where setText would do both for each one.
void setTexts(const std::map<int, QString>& values)
{
    for (const auto& [number, value] : values)
        texts()[number] = value;
    writeStrings();
    text::internal::resetTextServices();
}

void setWarningText(int node, int warningId, const QString& value)
{
    const QString file = warningFile(node);
    if (file.isEmpty())
        return;
    auto& table = warnings()[file];
    table[warningId] = value;
    QStringList lines;
    const int last = table.rbegin()->first;
    // The line number, counted from 0, is the warning id, so unused ids get an empty line to keep
    // the later ones in place. With ids 2 and 5 set, six lines are written and 0, 1, 3 and 4 are
    // empty.
    for (int id = 0; id <= last; ++id) {
        auto it = table.find(id);
        lines << (it != table.end() ? it->second : QString());
    }
    writeUtf16Lines(english() + file, lines);
    text::internal::resetTextServices();
}

std::string helpFolder() { return (english() + QStringLiteral("WarningBitmaps")).toStdString(); }

std::string bitmapFolder() { return (english() + QStringLiteral("Bitmaps")).toStdString(); }

} // namespace card
