#include "card/tool/CardBuilder.h"

#include "card/tool/CardFaces.h"
#include "card/tool/CardFormats.h"
#include "card/tool/CardInventory.h"
#include "card/tool/CardSources.h"
#include "text/TextFiles.h"

#include <QDir>
#include <QFontInfo>

#include <map>
#include <set>

namespace card {

namespace {

QString qs(std::string_view s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// QFontInfo describes the font the system really picked, not the one requested, so a substituted
// family shows up here as a name without Tahoma.
bool tahomaInstalled()
{
    return QFontInfo(faceFont(12, 400)).family().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive);
}

// Both numbers are padded to at least two digits: node 7 and id 3 with "bmp" give
// NID_07_WARNING_ID_03.bmp. The width is a minimum, so id 120 keeps its three digits.
QString helpFileName(int node, int id, const char* extension)
{
    return QStringLiteral("NID_%1_WARNING_ID_%2.%3")
        .arg(node, 2, 10, QLatin1Char('0'))
        .arg(id, 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(extension));
}

// The pieces carry no line ends. An empty text still yields one empty line, and a final newline
// yields an empty last line.
QStringList toCrLfLines(const QString& text)
{
    return text.split(QLatin1Char('\n'));
}

// The files of one language folder: relative path -> bytes.
using Folder = std::map<QString, QByteArray>;

void addPictures(Folder& folder, const LanguageSources& sources)
{
    for (int entry = 1; entry < text::kButtonBitmapCount; ++entry) {
        // A face without a label is drawn with an empty string. checkLanguage accepts that only
        // for rear discharge pictures.
        const auto label = sources.buttons.find(entry);
        const QImage face = drawButtonFace(entry, label == sources.buttons.end() ? QString() : label->second);
        folder[QStringLiteral("Bitmaps/") + qs(text::kButtonBitmapNames[entry])] = encodeBmpRle8(face);
    }
    for (const WarningSource& w : sources.warnings) {
        const NodeType* type = nodeType(w.type);
        // The code drawn into the picture comes from the type's first node, while the file name
        // uses its help node. One picture and one help text therefore serve all tables of the
        // type.
        const QString code = warningCode(type->firstNode, w.id);
        const QImage picture = drawWarningPicture(w.picture, code, w.text);
        folder[QStringLiteral("WarningBitmaps/") + helpFileName(type->helpNode, w.id, "bmp")] = encodeBmpRle8(picture);
        folder[QStringLiteral("WarningBitmaps/") + helpFileName(type->helpNode, w.id, "txt")] = utf16Lines(w.help);
    }
    // These names are already relative to the language folder. Coming last, they replace a
    // generated file of the same name.
    for (const auto& [name, body] : sources.helpFiles)
        folder[name] = utf16Lines(toCrLfLines(body));
}

void addTexts(Folder& folder, const LanguageSources& sources, int languageIndex)
{
    int last = 0;
    for (const auto& [number, textIn] : sources.strings)
        last = std::max(last, number);
    QStringList lines;
    for (int n = 1; n <= last; ++n) {
        const auto found = sources.strings.find(n);
        lines.append(found == sources.strings.end() ? QString() : found->second);
    }
    QString stringFile = qs(text::kLanguages[languageIndex].stringFile);
    stringFile = stringFile.section(QLatin1Char('\\'), 2); // below Languages\<code>\ .
    folder[stringFile] = utf16Lines(lines);

    for (const NodeType& type : kNodeTypes) {
        std::map<int, QString> byId;
        int maxId = 0;
        for (const WarningSource& w : sources.warnings) {
            if (w.type == QLatin1String(type.type)) {
                byId[w.id] = w.text;
                maxId = std::max(maxId, w.id);
            }
        }
        // A type covers consecutive nodes, and each gets its own file with the same texts but its
        // own codes.
        for (int t = 0; t < type.tables; ++t) {
            const int node = type.firstNode + t;
            QStringList warningLines;
            // Counting starts at 0, though valid ids start at 1, so that an id equals its
            // zero-based line index. Ids 1 and 3 give four lines, with 0 and 2 holding just their
            // code. A type without warnings still gets the line for id 0.
            for (int id = 0; id <= maxId; ++id) {
                const auto found = byId.find(id);
                warningLines.append(found == byId.end() ? warningCode(node, id)
                                                        : warningCode(node, id) + QLatin1Char(' ') + found->second);
            }
            folder[qs(text::kWarningFiles[type.firstTableIndex + t])] = utf16Lines(warningLines);
        }
    }
}

// Problems are collected rather than stopping at the first, so one run shows them all. Entries in
// errors keep buildCard from writing anything; entries in warnings do not.
void checkLanguage(const LanguageSources& lang, const LanguageSources& english,
                   const std::map<int, InventoryEntry>& inventory, bool measure, QStringList* errors,
                   QStringList* warnings)
{
    const QString where = lang.code + QStringLiteral(": ");
    for (const auto& [number, entry] : inventory) {
        const auto found = lang.strings.find(number);
        if (found == lang.strings.end() || found->second.trimmed().isEmpty()) {
            errors->append(where + QStringLiteral("string %1 (%2) has no text").arg(number).arg(entry.role));
            continue;
        }
        if (found->second.size() > text::kFetchedTextLength)
            errors->append(where + QStringLiteral("string %1 is longer than %2 characters").arg(number).arg(text::kFetchedTextLength));
        // Gives checkRoom access to the language's other strings by number; an absent one reads as
        // empty.
        const auto stringOf = [&lang](int n) {
            const auto other = lang.strings.find(n);
            return other == lang.strings.end() ? QString() : other->second;
        };
        for (const QString& problem : checkRoom(entry, found->second, measure, stringOf))
            errors->append(where + QStringLiteral("string %1 (%2): %3").arg(number).arg(entry.screen, problem));
    }
    for (const auto& [number, textIn] : lang.strings) {
        if (!inventory.count(number) && !textIn.isEmpty())
            warnings->append(where + QStringLiteral("string %1 is not in the inventory").arg(number));
    }
    for (int entry = 1; entry < text::kButtonBitmapCount; ++entry) {
        // A rear discharge picture may lack a label, but if it has one, the label must still fit.
        if (!isRearDischargePicture(entry) && !lang.buttons.count(entry))
            errors->append(where + QStringLiteral("button face %1 has no label").arg(entry));
        else if (lang.buttons.count(entry) && !buttonLabelFits(entry, lang.buttons.at(entry)))
            errors->append(where + QStringLiteral("button face %1: \"%2\" does not fit the face")
                                       .arg(entry)
                                       .arg(lang.buttons.at(entry)));
    }
    std::set<std::pair<QString, int>> ids, englishIds;
    for (const WarningSource& w : lang.warnings) {
        if (!ids.insert({w.type, w.id}).second)
            errors->append(where + QStringLiteral("warning %1 %2 given twice").arg(w.type).arg(w.id));
        if (w.id < 1 || w.id > 255)
            errors->append(where + QStringLiteral("warning %1 %2: id out of range").arg(w.type).arg(w.id));
        // addTexts puts the warning's code and a space before the text, so the text alone may not
        // use up the whole fetched length.
        if (w.text.size() + 5 > text::kFetchedWarningLength)
            errors->append(where + QStringLiteral("warning %1 %2: text too long").arg(w.type).arg(w.id));
        if (w.help.isEmpty())
            errors->append(where + QStringLiteral("warning %1 %2: no help text").arg(w.type).arg(w.id));
        if (!warningTitleFits(w.text))
            errors->append(where + QStringLiteral("warning %1 %2: text does not fit its picture's title").arg(w.type).arg(w.id));
    }
    for (const WarningSource& w : english.warnings)
        englishIds.insert({w.type, w.id});
    // Comparing whole sets catches both missing and surplus warnings. English is compared with
    // itself and passes.
    if (ids != englishIds)
        errors->append(where + QStringLiteral("the warning catalogue differs from English"));
    for (std::string_view name : text::kScreenHelpFiles) {
        const auto found = lang.helpFiles.find(qs(name));
        if (found == lang.helpFiles.end()) {
            errors->append(where + QStringLiteral("help file %1 missing").arg(qs(name)));
            continue;
        }
        // The limit applies to encoded bytes, so the text is converted just as addPictures
        // converts it; counting characters would give too low a figure.
        const qsizetype bytes = utf16Lines(toCrLfLines(found->second)).size();
        if (bytes > 1999)
            errors->append(where + QStringLiteral("help file %1 is %2 bytes, the screens read 1999").arg(qs(name)).arg(bytes));
    }
}

} // namespace

// With checkOnly set, the report is complete but the output directory is left untouched.
BuildReport buildCard(const QString& sourcesDir, const QString& outDir, bool checkOnly)
{
    BuildReport report;
    const auto inventory = readInventory(QDir(sourcesDir).filePath(QStringLiteral("inventory.txt")), &report.errors);
    const QString languagesDir = QDir(sourcesDir).filePath(QStringLiteral("languages"));
    const auto english = readLanguageSources(QDir(languagesDir).filePath(QStringLiteral("EN")), &report.errors);
    if (!english || !inventory) {
        report.errors.append(QStringLiteral("English sources or inventory missing"));
        return report;
    }
    // Without the real font, pixel widths would be those of a substitute, so checkRoom is told not
    // to measure.
    const bool measure = tahomaInstalled();
    if (!measure)
        report.warnings.append(QStringLiteral("Tahoma is not installed: pixel rooms not measured"));

    // Keyed by position in kLanguages; a language whose sources could not be read leaves a gap
    // that the writing loop detects.
    std::map<int, LanguageSources> complete;
    for (int i = 0; i < text::kLanguageCount; ++i) {
        const QString code = qs(text::kLanguages[i].code);
        // English sits at index 0 and was read above; reading it again could list its errors
        // twice.
        auto sources = i == 0 ? english : readLanguageSources(QDir(languagesDir).filePath(code), &report.errors);
        if (!sources)
            continue;
        checkLanguage(*sources, *english, *inventory, measure, &report.errors, &report.warnings);
        report.completeLanguages.append(code);
        complete[i] = std::move(*sources);
    }
    // An error in one language holds back all of them, so existing folders are not replaced by a
    // partly checked set.
    if (!report.errors.isEmpty() || checkOnly)
        return report;

    // Drawn once and shared by the English folder and every untranslated one.
    Folder englishPictures;
    addPictures(englishPictures, complete[0]);
    const QString root = QDir(outDir).filePath(QStringLiteral("Hard Disk/Languages"));
    for (int i = 0; i < text::kLanguageCount; ++i) {
        Folder folder;
        if (const auto found = complete.find(i); found != complete.end()) {
            if (i == 0)
                folder = englishPictures;
            else
                addPictures(folder, found->second);
            addTexts(folder, found->second, i);
        } else {
            // Not translated yet: the English pictures and help texts; the string and
            // warning files are left out, so the terminal falls back to English ones.
            folder = englishPictures;
        }
        const QString dir = QDir(root).filePath(qs(text::kLanguages[i].code));
        // The old folder is deleted first, so files that are no longer generated do not linger
        // from an earlier build.
        QDir(dir).removeRecursively();
        for (const auto& [relative, bytes] : folder) {
            // A failed write is recorded and the loop goes on, so the report names each file that
            // could not be written.
            if (!writeFile(QDir(dir).filePath(relative), bytes))
                report.errors.append(QStringLiteral("cannot write %1").arg(QDir(dir).filePath(relative)));
            ++report.files;
        }
    }
    return report;
}

} // namespace card
