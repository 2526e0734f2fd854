#pragma once
// What the shutdown history dialog (197), its three questions (609, 610, 611) and the
// DEFAULTS dipswitch dialog (179) show: control ids, the language texts each paint
// puts on the controls, the sort buttons' table, and the dipswitch dialog's drawing.
#include "screen/Draw.h"

#include <QRect>
#include <QString>

#include <array>
#include <vector>

namespace status {

namespace historyId {
constexpr int list = 1105;
constexpr int exitButton = 1107;
constexpr int clearHistory = 1108;
constexpr int sortByWarning = 1109;
constexpr int copy = 1110;
constexpr int sortByDateTime = 1111;
constexpr int sortByNode = 1112;
constexpr int showHelp = 1113;
constexpr int markWarning = 1045;
constexpr int markDateTime = 1046;
constexpr int markNode = 1047;
} // namespace historyId

// A sort button, the sort order it fills the list with and the mark it checks.
struct SortButton {
    int button;
    int sortIndex;
    int mark;
    int stringNumber; // the button's and its mark's text
};
constexpr std::array<SortButton, 3> kSortButtons = {{
    {historyId::sortByWarning, 0, historyId::markWarning, 429},
    {historyId::sortByDateTime, 2, historyId::markDateTime, 430},
    {historyId::sortByNode, 1, historyId::markNode, 431},
}};
constexpr int kDefaultSortIndex = 2; // by date/time, newest first

// The list's columns: title and width in pixels, all left-aligned.
struct ListColumn {
    const char* title;
    int width;
};
constexpr std::array<ListColumn, 4> kHistoryColumns = {{
    {"Shutdown ID", 325},
    {"Node ID", 90},
    {"Date", 90},
    {"Time", 90},
}};

// A control's text as a paint sets it.
struct ControlText {
    int id;
    QString text;
    std::vector<int> stringNumbers; // the language texts it is made of
};
constexpr int kHistoryCaptionString = 427;
QString historyCaption();
std::vector<ControlText> historyControlTexts();

// Where each control sits in the client area (pixels).
QRect historyControlRect(int id);

// The help of a row: node and warning id from the four hexadecimal digits at the
// start of its first column.
struct HelpCode {
    int node = 0;
    int warningId = 0;
    bool operator==(const HelpCode&) const = default;
};
HelpCode helpCodeOfRow(const QString& firstColumn);

// The three questions: caption and text strings, their controls' ids.
struct Question {
    int dialog;
    int captionString;
    int textString;
    int textId;
    int yesId, noId, cancelId;
};
constexpr Question kClearQuestion{609, 437, 436, 1471, 1468, 1469, 1470};
constexpr Question kCopyQuestion{610, 439, 438, 1472, 1473, 1474, 1475};
constexpr Question kStickMissingQuestion{611, 441, 440, 1476, 1477, 1478, 1479};
constexpr int kYesString = 134, kNoString = 135, kCancelString = 10;
constexpr int kNoSelectionText = 471, kNoSelectionCaption = 472;

// The DEFAULTS dipswitch dialog: its fixed texts and the switch's picture (program
// bitmap 254) over the dialog's face; EXIT is control 1101.
namespace defaultsSwitchId {
constexpr int exitButton = 1101;
constexpr int picture = 254;
} // namespace defaultsSwitchId
constexpr const char* kDefaultsSwitchCaption = "Please turn off DEFAULTS dipswitch! - 33";
screen::DrawList defaultsSwitchView();
QRect defaultsSwitchExitRect();

} // namespace status
