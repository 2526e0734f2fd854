#pragma once
// The card's sources: UTF-8 text files in card/languages/<code>/, reviewable in a diff.
//
//   strings.txt   "NNN<TAB>text" per string number
//   buttons.txt   "NN<TAB>label" per button face entry; "|" breaks the label's line
//   warnings.txt  blocks "@<type> <id> <picture>", the warning text on the next line,
//                 then its help text lines up to the next block (types DIO FH MIO MC)
//   help/<file>   the screen help texts, named as on the card
//
// Lines starting with '#' are comments in the first three files.
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace card {

struct WarningSource {
    QString type;    // DIO, FH, MIO, MC
    int id = 0;      // warning id within the node
    QString picture; // kind of drawing of the help picture
    QString text;    // the text proper, without its code
    QStringList help;
};

struct NodeType {
    const char* type;
    int firstNode;        // node id of the first table of the type
    int tables;           // number of tables (six for the Fan/Heaters)
    int firstTableIndex;  // index into text::kWarningFiles
    int helpNode;         // node number in the help file names
};
inline constexpr NodeType kNodeTypes[] = {
    {"DIO", 1, 1, 0, 1},
    {"FH", 2, 6, 1, 2},
    {"MIO", 14, 1, 7, 14},
    {"MC", 15, 1, 8, 15},
};
const NodeType* nodeType(const QString& type);

struct LanguageSources {
    QString code;
    std::map<int, QString> strings;
    std::map<int, QString> buttons;
    std::vector<WarningSource> warnings;
    std::map<QString, QString> helpFiles; // file name -> text with LF line ends
};

// Reads the sources of one language folder; nothing when the folder has no strings.txt.
// Malformed lines are reported in `errors` (file:line: message).
std::optional<LanguageSources> readLanguageSources(const QString& languageDir, QStringList* errors);

// The code of a warning line: node and id as four upper-case hexadecimal digits.
QString warningCode(int node, int id);

} // namespace card
