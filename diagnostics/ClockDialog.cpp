/*
 * Lets the operator set the date and time in a modal dialog. Opening copies the panel's time into
 * an entry, the buttons change only that entry, and clockView turns it into what each paint shows.
 * The clock itself is written only on ACCEPT, once the date has passed clockSettable; the dryer is
 * then sent the new time. CANCEL ends the dialog without touching either.
 */
#include "diagnostics/Diagnostics.h"

#include "screen/Helpers.h"
#include "link/Link.h"
#include "platform/PanelDialog.h"

#include <QMessageBox>

namespace diagnostics {

namespace {

// Rows of the entry: label, DOWN, field, UP.
constexpr int kRow[7] = {16, 38, 60, 82, 124, 146, 168};
// Expands to the four controls of one row without a trailing comma, which the table supplies. The
// offsets line up the lower label and field with the buttons: row 2 has its buttons at 60, the
// field at 62 and the label at 66.
#define CLOCK_ROW(row, labelId, labelText, downId, fieldId, upId, downText, upText) \
    {labelId, Kind::label, labelText, 12, kRow[row] + 6, 40, 12},                  \
    {downId, Kind::button, downText, 54, kRow[row], 40, 20},                       \
    {fieldId, Kind::field, "", 98, kRow[row] + 2, 80, 16},                         \
    {upId, Kind::button, upText, 182, kRow[row], 40, 20}

// clang-format off
constexpr ControlDef kClockTemplate[] = {
    {1417, Kind::group, "DATE", 5, 2, 223, 104},
    CLOCK_ROW(0, 1418, "MONTH", id::monthDown, id::monthField, id::monthUp, "DOWN", "UP"),
    CLOCK_ROW(1, 1419, "DATE", id::dayDown, id::dayField, id::dayUp, "DOWN", "UP"),
    CLOCK_ROW(2, 1420, "YEAR", id::yearDown, id::yearField, id::yearUp, "DOWN", "UP"),
    CLOCK_ROW(3, 1421, "DAY", id::weekdayDown, id::weekdayField, id::weekdayUp, "DOWN", "UP"),
    {1422, Kind::group, "TIME", 5, 110, 223, 82},
    CLOCK_ROW(4, 1423, "HOUR", id::hourDown, id::hourField, id::hourUp, "DOWN", "UP"),
    CLOCK_ROW(5, 1424, "MINUTE", id::minuteDown, id::minuteField, id::minuteUp, "DOWN", "UP"),
    CLOCK_ROW(6, 1425, "AM/PM", id::am, id::amPmField, id::pm, "AM", "PM"),
    {id::clockAccept, Kind::button, "ACCEPT", 30, 198, 70, 22},
    {id::clockCancel, Kind::button, "CANCEL", 133, 198, 70, 22},
};
// clang-format on
#undef CLOCK_ROW

// Ties a button to the field it changes and the direction. AM and PM are not in the table because
// they set a value instead of stepping one.
struct Step {
    int id;
    ClockField field;
    int delta;
};
constexpr Step kSteps[] = {
    {id::monthUp, ClockField::month, 1},       {id::monthDown, ClockField::month, -1},
    {id::dayUp, ClockField::day, 1},           {id::dayDown, ClockField::day, -1},
    {id::yearUp, ClockField::year, 1},         {id::yearDown, ClockField::year, -1},
    {id::weekdayUp, ClockField::dayOfWeek, 1}, {id::weekdayDown, ClockField::dayOfWeek, -1},
    {id::hourUp, ClockField::hour, 1},         {id::hourDown, ClockField::hour, -1},
    {id::minuteUp, ClockField::minute, 1},     {id::minuteDown, ClockField::minute, -1},
};

QString number(int v) { return QLatin1Char(' ') + QString::number(v); }

} // namespace

// Builds the view from the entry alone, so it can be called without a dialog. Texts go by string
// number, with English words given as fallbacks for the fixed labels.
DialogView clockView(const ClockEntry& e)
{
    DialogView v;
    v.caption = screen::textOr(101, "Set Time / Date - 18");
    v.captionString = 101;
    v.text(1417, 102, "DATE");
    v.text(1418, 103, "MONTH");
    v.text(1419, 102, "DATE");
    v.text(1420, 104, "YEAR");
    v.text(1421, 105, "DAY");
    v.text(1422, 106, "TIME");
    v.text(1423, 107, "HOUR");
    v.text(1424, 108, "MINUTE");
    // "%s/%s" of the two words, put together here.
    v.plain(1425, screen::textOr(109, "AM") + QLatin1Char('/') + screen::textOr(110, "PM")).stringNumber = 109;
    for (int up : {id::monthUp, id::dayUp, id::yearUp, id::weekdayUp, id::hourUp, id::minuteUp})
        v.text(up, 111, "UP");
    for (int down : {id::monthDown, id::dayDown, id::yearDown, id::weekdayDown, id::hourDown, id::minuteDown})
        v.text(down, 112, "DOWN");
    v.text(id::am, 109, "AM");
    v.text(id::pm, 110, "PM");
    // Month names follow the "DOWN" string 112, so the month must count from 1: 1 gives 113 and 12
    // gives 124. The weekday names start right after, at 125.
    v.text(id::monthField, 112 + e.time.month);
    v.plain(id::dayField, number(e.time.day));
    v.plain(id::yearField, number(e.time.year));
    v.text(id::weekdayField, 125 + e.time.dayOfWeek);
    v.plain(id::hourField, number(e.hour12));
    v.plain(id::minuteField, number(e.time.minute));
    v.text(id::amPmField, e.am ? 109 : 110, e.am ? "AM" : "PM");
    v.text(id::clockAccept, 4, "ACCEPT");
    v.text(id::clockCancel, 10, "CANCEL");
    return v;
}

ClockDialog::ClockDialog(QWidget* parent)
    : TemplateDialog(parent, dialog::clock, QSize(233, 223), kClockTemplate, screen::logicOf<ClockLogic>())
{
    setLeavingCommand(id::clockCancel);
}

// The time is read once here; the entry does not run on while the dialog is open.
void ClockLogic::open() { entry_ = clockEntryFrom(platform::localTime()); }

DialogView ClockLogic::paintView() { return clockView(entry_); }

// Looks for a stepping button first, then handles the rest. The ids are unique only within this
// dialog: 1045 is minuteDown here and airSwitchButton in another.
void ClockLogic::command(int id)
{
    for (const Step& s : kSteps) {
        if (s.id == id) {
            stepClock(entry_, s.field, s.delta);
            return;
        }
    }
    switch (id) {
    case id::am:
    case id::pm:
        // Sets the half of the day outright, so pressing the same button again changes nothing,
        // and hour12 keeps its value.
        entry_.am = id == id::am;
        return;
    case id::clockAccept: {
        const platform::LocalTime t = clockResult(entry_);
        // Returns without finish, so the dialog stays open with the entry as the operator left it.
        if (!clockSettable(t)) {
            // A day the month does not have would be carried into the next month by the
            // clock; the operator corrects it instead.
            host_.ask({paintView().caption, screen::textOr(421, "That month has no such day. Correct the date."),
                       QMessageBox::Ok, QMessageBox::NoIcon, QStringLiteral("DATE")});
            return;
        }
        // The clock must be set before sendClock, because the time sent is read back from it; the
        // other way round the dryer would get the old time.
        platform::setLocalTime(t);
        // The dryer gets the new time in the next cycle, not a second later.
        dryer::sendClock(platform::localTime());
        finish(id);
        return;
    }
    case id::clockCancel:
        finish(id);
        return;
    default:
        return;
    }
}

// Blocks until the dialog ends and returns the id of the button that closed it, so a caller can
// tell ACCEPT from CANCEL.
int runClock(QWidget* owner)
{
    ClockDialog d(owner);
    return d.exec();
}

} // namespace diagnostics
