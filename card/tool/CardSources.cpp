/*
 * Loads one language folder into memory: numbered strings, button labels, warning blocks and help
 * texts. readLanguageSources drives the readers, which share readUtf8Lines and append their
 * complaints to one error list instead of stopping. A caller must therefore look at that list even
 * when it gets sources back. nodeType and warningCode serve the warnings: the first looks up a
 * block's type, the second forms the code of a warning.
 */
#include "card/tool/CardSources.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace card {

namespace {

std::optional<QStringList> readUtf8Lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString all = QString::fromUtf8(file.readAll());
    all.remove(QLatin1Char('\r'));
    QStringList lines = all.split(QLatin1Char('\n'));
    // The final line end leaves one empty element, which goes. Other blank lines stay, so index +
    // 1 is the line number in the messages.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void readNumbered(const QString& path, std::map<int, QString>& into, QStringList* errors)
{
    auto lines = readUtf8Lines(path);
    if (!lines) {
        errors->append(path + QStringLiteral(": missing"));
        return;
    }
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)\\t(.*)$"));
    for (int i = 0; i < lines->size(); ++i) {
        const QString& line = lines->at(i);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const auto match = pattern.match(line);
        const QString where = QStringLiteral("%1:%2: ").arg(path).arg(i + 1);
        if (!match.hasMatch()) {
            errors->append(where + QStringLiteral("expected <number><TAB><text>"));
            continue;
        }
        // Leading zeros do not count: 012 and 12 are the same number and are reported as given
        // twice. The later text replaces the earlier one.
        const int number = match.captured(1).toInt();
        if (into.count(number))
            errors->append(where + QStringLiteral("number %1 given twice").arg(number));
        into[number] = match.captured(2);
    }
}

// Walks the lines with two pieces of state: current is the open block, or null outside one, and
// expectText is set for the single line after a header. That line becomes the text even when
// blank; what follows is help.
void readWarnings(const QString& path, std::vector<WarningSource>& into, QStringList* errors)
{
    auto lines = readUtf8Lines(path);
    if (!lines) {
        errors->append(path + QStringLiteral(": missing"));
        return;
    }
    static const QRegularExpression header(QStringLiteral("^@(\\w+) (\\d+) (\\w+)$"));
    WarningSource* current = nullptr;
    bool expectText = false;
    for (int i = 0; i < lines->size(); ++i) {
        const QString& line = lines->at(i);
        const QString where = QStringLiteral("%1:%2: ").arg(path).arg(i + 1);
        if (line.startsWith(QLatin1Char('@'))) {
            const auto match = header.match(line);
            if (!match.hasMatch() || !nodeType(match.captured(1))) {
                errors->append(where + QStringLiteral("expected @<DIO|FH|MIO|MC> <id> <picture>"));
                // Closes the block before it too, so the lines under a bad header are reported and
                // not added to the previous warning's help.
                current = nullptr;
                continue;
            }
            into.push_back({match.captured(1), match.captured(2).toInt(), match.captured(3), {}, {}});
            // push_back may move the elements, so the pointer is taken anew after each one.
            current = &into.back();
            expectText = true;
            continue;
        }
        if (!current) {
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
                errors->append(where + QStringLiteral("text outside a warning block"));
            continue;
        }
        if (expectText) {
            current->text = line;
            expectText = false;
        } else {
            current->help.append(line);
        }
    }
    // Blank lines that separate blocks were collected as help; only those at the end are dropped.
    for (WarningSource& w : into) {
        while (!w.help.isEmpty() && w.help.last().trimmed().isEmpty())
            w.help.removeLast();
    }
}

} // namespace

const NodeType* nodeType(const QString& type)
{
    for (const NodeType& t : kNodeTypes) {
        if (type == QLatin1String(t.type))
            return &t;
    }
    return nullptr;
}

// Two is the least number of digits for each part: node 14 and id 10 give "0E0A", while an id
// above 255 would lengthen the code.
QString warningCode(int node, int id)
{
    return QStringLiteral("%1%2").arg(node, 2, 16, QLatin1Char('0')).arg(id, 2, 16, QLatin1Char('0')).toUpper();
}

std::optional<LanguageSources> readLanguageSources(const QString& languageDir, QStringList* errors)
{
    QDir dir(languageDir);
    // Only strings.txt decides whether this is a language folder; if buttons.txt or warnings.txt
    // is absent, that is an error but the sources are still returned.
    if (!dir.exists(QStringLiteral("strings.txt")))
        return std::nullopt;
    LanguageSources sources;
    sources.code = dir.dirName();
    readNumbered(dir.filePath(QStringLiteral("strings.txt")), sources.strings, errors);
    readNumbered(dir.filePath(QStringLiteral("buttons.txt")), sources.buttons, errors);
    readWarnings(dir.filePath(QStringLiteral("warnings.txt")), sources.warnings, errors);
    QDir help(dir.filePath(QStringLiteral("help")));
    for (const QString& name : help.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        QFile file(help.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString textIn = QString::fromUtf8(file.readAll());
        textIn.remove(QLatin1Char('\r'));
        while (textIn.endsWith(QLatin1Char('\n')))
            textIn.chop(1);
        sources.helpFiles[name] = textIn;
    }
    return sources;
}

} // namespace card
