/*
 * Draws the two keypad editors and turns their button ids into edits of a private copy of the
 * request. Each opening function builds a modal dialog whose factory makes the logic object;
 * command() then maps a pressed id to a digit or an action and calls the matching key rule on that
 * copy. The caller's request therefore stays unchanged, and only ACCEPT hands the DryerState to a
 * rule that writes to it. The drawings read the same working copy. Temperature limits and defaults
 * stay in degrees F throughout, while the working value may be in degrees C.
 */
#include "setup/KeypadEditors.h"

#include "screen/Helpers.h"
#include "screen/Palette.h"
#include "platform/PanelDialog.h"
#include "text/Text.h"
#include "platform/WindowMetrics.h"

#include <QMessageBox>
#include <QPushButton>

namespace setup {

using screen::Align;
using screen::DrawList;
using screen::textOr;
using screen::colour::silver;
using screen::colour::violetBlue;

// ---------------------------------------------------------------------------------
// Drawings

DrawList timerEditorDrawing(const TimerEditRequest& r)
{
    DrawList d;
    d.box(kValueRect, screen::colour::black);
    // Zero padding keeps the text the same length while digits come and go: 5 and 7 show as 005 :
    // 07.
    d.text(QString::asprintf(" %03d : %02d ", r.leftValue, r.rightValue), 0, kValueRect,
           screen::defaultFace(60, 900), violetBlue, Align::right);
    // Each limit line is 21 characters wide; the trailing blanks wipe a longer text.
    auto limit = [&](int y, int stringNumber, const char* fallback, const char* tail, int left, int right) {
        // The label may come from the card and vary in length, so the line is built too long and
        // cut afterwards: DEFAULT (7) plus " = 05:30" (8) plus 12 blanks makes 27 characters, of
        // which 21 stay. A label longer than 13 characters would lose the end of its value.
        QString line = textOr(stringNumber, fallback) + QString::asprintf(" = %02d:%02d", left, right) +
                       QString::fromLatin1(tail);
        screen::TextItem& t =
            d.textAt(line.left(21), stringNumber, QPoint(410, y), screen::defaultFace(15, 400), screen::colour::black);
        // The blanks only cover older characters because the text paints its own background, in
        // the dialog's silver.
        t.opaque = true;
        t.background = silver;
    };
    limit(50, 55, "DEFAULT", "            ", r.leftDefault, r.rightDefault);
    limit(65, 356, "MAXIMUM", "           ", r.leftMax, r.rightMax);
    limit(80, 357, "MINIMUM", "            ", r.leftMin, r.rightMin);
    return d;
}

// `siUnits` picks the unit letter only; r.value must already be in that unit.
DrawList temperatureEditorDrawing(const TemperatureEditRequest& r, bool siUnits)
{
    DrawList d;
    d.box(kValueRect, screen::colour::black);
    // The working value is shown as it is: in SI units it already is degrees C.
    d.text(QString::asprintf(" %03d ", r.value) + screen::degreeSign() + screen::unitLetter(siUnits) +
               QLatin1Char(' '),
           0, kValueRect, screen::defaultFace(60, 900), violetBlue, Align::right);
    return d;
}

QPoint dialogPosition(const QWidget* parent, const QSize& size)
{
    return platform::dialogPositionOver(parent, size);
}

// ---------------------------------------------------------------------------------
// Templates

namespace {

using screen::ControlDef;
constexpr auto key = screen::ControlKind::button;

// Timer editor, dialog 165. The labels with a string number are replaced by the
// card's text when it has one.
constexpr ControlDef kTimerKeys[] = {
    {1070, key, "7", 0, 7, 82, 31, 24},    {1075, key, "8", 0, 44, 82, 31, 24},   {1077, key, "9", 0, 82, 82, 31, 24},
    {1069, key, "4", 0, 7, 111, 31, 24},   {1074, key, "5", 0, 44, 111, 31, 24},  {1076, key, "6", 0, 82, 111, 31, 24},
    {1068, key, "1", 0, 7, 140, 31, 24},   {1071, key, "2", 0, 44, 140, 31, 24},  {1072, key, "3", 0, 81, 140, 31, 24},
    {1046, key, "0", 0, 7, 170, 31, 24},   {1073, key, "DELETE", 141, 44, 170, 69, 24},
    {1081, key, "7", 0, 211, 82, 31, 24},  {1086, key, "8", 0, 248, 82, 31, 24},  {1088, key, "9", 0, 286, 81, 31, 24},
    {1080, key, "4", 0, 211, 111, 31, 24}, {1085, key, "5", 0, 248, 111, 31, 24}, {1087, key, "6", 0, 286, 111, 31, 24},
    {1079, key, "1", 0, 211, 140, 31, 24}, {1082, key, "2", 0, 248, 140, 31, 24}, {1083, key, "3", 0, 285, 140, 31, 24},
    {1078, key, "0", 0, 211, 170, 31, 24}, {1084, key, "DELETE", 141, 248, 170, 69, 24},
    {1066, key, "DEFAULT", 55, 125, 82, 72, 32}, {1090, key, "ACCEPT", 4, 125, 122, 72, 32},
    {1089, key, "CANCEL", 10, 126, 162, 72, 32},
};

// Temperature editor, dialog 101.
constexpr ControlDef kTemperatureKeys[] = {
    {1005, key, "7", 0, 7, 73, 50, 29},   {1010, key, "8", 0, 66, 73, 50, 29},  {1012, key, "9", 0, 125, 73, 50, 29},
    {1004, key, "4", 0, 7, 111, 50, 29},  {1009, key, "5", 0, 66, 111, 50, 29}, {1011, key, "6", 0, 125, 110, 50, 29},
    {1003, key, "1", 0, 7, 148, 50, 29},  {1007, key, "2", 0, 65, 148, 50, 29}, {1008, key, "3", 0, 125, 147, 50, 29},
    {1002, key, "0", 0, 7, 184, 50, 29},  {1006, key, "DELETE", 141, 66, 184, 110, 29},
    {1015, key, "CLEAR", 99, 206, 73, 64, 29},   {1014, key, "DEFAULT", 55, 206, 109, 64, 29},
    {1013, key, "ACCEPT", 4, 206, 146, 64, 29}, {1001, key, "CANCEL", 10, 206, 184, 64, 29},
};

// The position in the id table is the digit itself, so the order of the tables in the header
// matters: 1071 stands at index 2 of the left pad and types a 2. Ids outside the table give -1,
// which lets command() go on to its next test.
int digitOf(const int (&ids)[10], int id)
{
    for (int d = 0; d < 10; ++d)
        if (ids[d] == id)
            return d;
    return -1;
}

// Shared by both editors; it only informs, so command() ignores the answer.
const screen::Question kOutOfRange{QStringLiteral("WARNING!"), QStringLiteral("The value entered is out of range."),
                                   QMessageBox::Ok, QMessageBox::NoIcon, QStringLiteral("WARNING!")};

} // namespace

// The keys wear the larger default face; Escape and the window manager's close are
// CANCEL.
constexpr screen::DialogTemplate kTimerEditorTemplate{
    165, "MODIFYING TIMER SETPOINT - 21", 355, 324, 201, kTimerKeys, 0, timerKey::cancel, screen::DialogFace::moisture};
// The header declares both templates extern, which gives them external linkage; constexpr alone
// would make them local to this source file, so the header has to be included first.
constexpr screen::DialogTemplate kTemperatureEditorTemplate{
    101,          "Modifying Temperature Setpoint - 22", 142, 277, 220, kTemperatureKeys, 0, temperatureKey::cancel,
    screen::DialogFace::moisture};

// ---------------------------------------------------------------------------------
// Timer editor, dialog 165

void TimerKeypadLogic::command(int id)
{
    // The two pads carry the same digits under different ids, so the id also decides the field:
    // 1071 is a 2 on the left, 1082 a 2 on the right. An id that matches no branch changes
    // nothing.
    if (int d = digitOf(timerKey::leftDigit, id); d >= 0) {
        timerDigit(r_, TimerField::left, d);
    } else if (int d = digitOf(timerKey::rightDigit, id); d >= 0) {
        timerDigit(r_, TimerField::right, d);
    } else if (id == timerKey::leftDelete) {
        timerDelete(r_, TimerField::left);
    } else if (id == timerKey::rightDelete) {
        timerDelete(r_, TimerField::right);
    } else if (id == timerKey::defaults) {
        timerDefault(r_);
    } else if (id == timerKey::accept) {
        // One call both checks and stores. It also refuses a negative target or a flag number
        // outside the item range, and the operator then gets the same warning as for a value out
        // of range.
        if (!acceptTimer(r_, s_))
            host_.ask(kOutOfRange);
        // Runs after a refusal too, so the ACCEPT id tells a caller which button closed the
        // editor, not that the pending image was changed.
        finish(timerKey::accept);
    } else if (id == timerKey::cancel) {
        finish(timerKey::cancel);
    }
}

// ---------------------------------------------------------------------------------
// Temperature editor, dialog 101

TemperatureKeypadLogic::TemperatureKeypadLogic(dryer::DryerState& state, screen::DialogHost& host,
                                               const TemperatureEditRequest& request, bool siUnits)
    : DialogLogic(state, host), r_(request), si_(siUnits)
{
    // Only the working value is converted here; min, max and defaultValue in r_ remain in degrees
    // F. With SI units a request of 212 opens as 100.
    r_.value = temperatureOpeningValue(request.value, si_);
}

void TemperatureKeypadLogic::command(int id)
{
    if (int d = digitOf(temperatureKey::digit, id); d >= 0) {
        temperatureDigit(r_, d);
    } else if (id == temperatureKey::del) {
        temperatureDelete(r_);
    } else if (id == temperatureKey::clear) {
        temperatureClear(r_);
    } else if (id == temperatureKey::defaults) {
        // The default needs the unit because the request holds it in degrees F, while digits,
        // DELETE and CLEAR work on the displayed number whatever its unit.
        temperatureDefault(r_, si_);
    } else if (id == temperatureKey::accept) {
        // The displayed number has to go back to degrees F for the check and for storing: with SI
        // units an 82 is checked as 179 and stored as 181.
        if (!acceptTemperature(r_, si_, s_))
            host_.ask(kOutOfRange);
        // As in the timer editor, the dialog closes with the ACCEPT id even when the value was
        // refused.
        finish(temperatureKey::accept);
    } else if (id == temperatureKey::cancel) {
        finish(temperatureKey::cancel);
    }
}

// ---------------------------------------------------------------------------------
// The dialogs

QPushButton* KeypadDialog::key(int id) const { return qobject_cast<QPushButton*>(control(id)); }

TimerEditor::TimerEditor(QWidget* parent, const TimerEditRequest& request)
    : KeypadDialog(parent, kTimerEditorTemplate, [request](dryer::DryerState& s, screen::DialogHost& host) {
          // The request is captured by value, so the factory does not depend on the caller's
          // object; the logic then keeps its own copy for the keys to change.
          return std::make_unique<TimerKeypadLogic>(s, host, request);
      })
{
}

TemperatureEditor::TemperatureEditor(QWidget* parent, const TemperatureEditRequest& request)
    : KeypadDialog(parent, kTemperatureEditorTemplate, [request](dryer::DryerState& s, screen::DialogHost& host) {
          // The unit is read when the logic is built and kept in si_, so the opening value, the
          // default, the check and the drawing agree even if the dryer's setting changes while the
          // editor is open.
          return std::make_unique<TemperatureKeypadLogic>(s, host, request, dryer::decoderState().siUnits.load() != 0);
      })
{
}

int openTimerEditor(QWidget* parent, const TimerEditRequest& request)
{
    TimerEditor editor(parent, request);
    // exec() blocks until the dialog closes. Whatever it returns besides the ACCEPT id is reported
    // as CANCEL, so callers have just two results to handle.
    return editor.exec() == timerKey::accept ? timerKey::accept : timerKey::cancel;
}

int openTemperatureEditor(QWidget* parent, const TemperatureEditRequest& request)
{
    TemperatureEditor editor(parent, request);
    // Same mapping as for the timer editor, with this dialog's own ids.
    return editor.exec() == temperatureKey::accept ? temperatureKey::accept : temperatureKey::cancel;
}

} // namespace setup
