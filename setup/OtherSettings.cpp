/*
 * Turns confirmations into single-bit changes of option bytes that are queued for the dryer. Each
 * change starts from the pending byte if one is waiting, otherwise from the reported byte, so that
 * neighbouring options survive. The units and reverse dialogs supply their wording and Yes action
 * as callbacks to a shared question logic, while the user settings dialog has its own logic with
 * two requests. Switching units also changes a flag in the terminal itself, so the screens need
 * repainting.
 */
#include "setup/OtherSettings.h"

#include "screen/Dialogs.h"
#include "screen/Helpers.h"
#include "screen/MessageBox.h"
#include "text/Text.h"

#include <QApplication>

namespace setup {

namespace off = dryer::off;
using screen::textOr;

namespace {
constexpr uint8_t kSiUnitsBit = dryer::bits::userOptions::siUnits;
constexpr uint8_t kRequestBits = dryer::bits::userOptions::requests;
constexpr uint8_t kReverseBit = dryer::bits::optionBits49::meterRollReverse;

bool siShown() { return dryer::decoderState().siUnits.load(std::memory_order_relaxed) != 0; }
} // namespace

// A pending byte is returned whole, request bits included, so a save still waiting is not lost
// when another option changes. The request bits are stripped only from the reported byte.
uint8_t userOptionsBase(const dryer::DryerState& s)
{
    if (s.flag(dryer::itemUserOptions))
        return s.pendingU8(off::userOptions);
    return static_cast<uint8_t>(s.u8(off::userOptions) & ~kRequestBits);
}

void switchUnits(dryer::DryerState& s, dryer::DecoderState& d)
{
    // The terminal's own flag decides the direction, not the bit in userOptions, so the byte sent
    // agrees with what the screens show next. With SI off, a base of 0x05 is sent as 0x85; with SI
    // on, 0x85 is sent as 0x05.
    const bool si = d.siUnits.load(std::memory_order_relaxed) != 0;
    const uint8_t base = userOptionsBase(s);
    d.siUnits.store(si ? 0 : 1, std::memory_order_relaxed);
    s.queueItem(dryer::itemUserOptions, si ? static_cast<uint8_t>(base & ~kSiUnitsBit) : static_cast<uint8_t>(base | kSiUnitsBit));
}

void switchMeteringRollReverse(dryer::DryerState& s)
{
    // The byte holds other options: start from a change on its way, else the dryer's.
    const uint8_t base = s.flag(dryer::itemOptionBits49) ? s.pendingU8(off::optionBits49) : s.u8(off::optionBits49);
    // The direction comes from the reported byte even when the base is a pending one. If the dryer
    // reports the bit off and a change to on is waiting, another Yes sends on again and does not
    // cancel the first.
    const bool on = (s.u8(off::optionBits49) & kReverseBit) != 0;
    s.queueItem(dryer::itemOptionBits49, on ? static_cast<uint8_t>(base & ~kReverseBit) : static_cast<uint8_t>(base | kReverseBit));
}

void requestUserSettings(dryer::DryerState& s, UserSettingsRequest request)
{
    // The request is added to the base, so a units change still on its way goes out in the same
    // byte.
    s.queueItem(dryer::itemUserOptions, static_cast<uint8_t>(userOptionsBase(s) | static_cast<uint8_t>(request)));
}

void repaintEveryScreen()
{
    // update only schedules a paint, so this returns before anything is redrawn. findChildren
    // searches recursively, which reaches widgets nested inside panels too.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        top->update();
        for (QWidget* w : top->findChildren<QWidget*>())
            w->update();
    }
}

// ---- the two questions --------------------------------------------------------------

using K = screen::ControlKind;

namespace {

// The question's text is empty here because its wording depends on the current units; unitsLogic
// provides it.
constexpr screen::ControlDef kUnitsControls[] = {
    {unitsId::question, K::text, "", 0, 7, 7, 294, 42},
    {unitsId::yes, K::button, "Yes", 0, 20, 60, 70, 22},
    {unitsId::no, K::button, "No", 0, 99, 60, 70, 22},
    {unitsId::cancel, K::button, "CANCEL", 0, 178, 60, 70, 22},
};

constexpr screen::ControlDef kReverseControls[] = {
    {reverseId::question, K::text, "", 0, 7, 7, 291, 42},
    {reverseId::yes, K::button, "Yes", 0, 20, 60, 70, 22},
    {reverseId::no, K::button, "No", 0, 98, 60, 70, 22},
    {reverseId::cancel, K::button, "CANCEL", 0, 176, 60, 70, 22},
};

// Both text lines stay empty in the table; UserSettingsLogic::refresh fills them from texts 216
// and 217.
constexpr screen::ControlDef kUserSettingsControls[] = {
    {userSettingsId::line1, K::text, "", 0, 7, 6, 331, 18},
    {userSettingsId::line2, K::text, "", 0, 7, 26, 331, 18},
    {userSettingsId::save, K::button, "SAVE SETTINGS", 0, 10, 54, 110, 24},
    {userSettingsId::restore, K::button, "RESTORE SETTINGS", 0, 126, 54, 110, 24},
    {userSettingsId::cancel, K::button, "CANCEL", 0, 255, 54, 80, 24},
};

} // namespace

// This caption fits only the change to SI; unitsLogic supplies the one for the opposite direction
// when SI is shown.
const screen::DialogTemplate kUnitsQuestion{screen::dialogId::units, "Switch to SI units of Measure", 0, 308, 90,
                                            kUnitsControls, 0, unitsId::cancel};
const screen::DialogTemplate kMeteringRollReverseQuestion{screen::dialogId::meteringRollReverse,
                                                          "METERING ROLL REVERSE OPTION", 0, 305, 90, kReverseControls,
                                                          0, reverseId::cancel};
const screen::DialogTemplate kUserSettings{screen::dialogId::userSettings, "USER SETTINGS - 20", 0, 345, 86,
                                           kUserSettingsControls, 0, userSettingsId::cancel};

// ---- units, 597 ------------------------------------------------------------------

std::unique_ptr<screen::DialogLogic> unitsLogic(dryer::DryerState& s, screen::DialogHost& host)
{
    // The three empty members are the caption, text and Yes callbacks assigned below.
    screen::QuestionParts parts{unitsId::yes, unitsId::no, unitsId::cancel, unitsId::question, {}, {}, {}};
    // Callbacks rather than fixed strings, so the units and language are read when the wording is
    // requested, not when the dialog is built.
    parts.caption = [] {
        return siShown() ? textOr(136, "Switch to US units of Measure") : textOr(132, "Switch to SI units of Measure");
    };
    parts.text = [] { return siShown() ? textOr(137, "Switch to degrees F?") : textOr(133, "Switch to degrees C?"); };
    // The state is captured by reference and must outlive the logic object that holds this
    // callback.
    parts.onYes = [&s] {
        switchUnits(s, dryer::decoderState());
        // Temperatures show in the new units at once, before the dryer confirms.
        repaintEveryScreen();
        return true;
    };
    return std::make_unique<screen::QuestionLogic>(s, host, std::move(parts));
}

UnitsDialog::UnitsDialog(QWidget* parent) : Dialog(parent, kUnitsQuestion, unitsLogic) {}

// ---- metering roll reverse, 598 ---------------------------------------------------

std::unique_ptr<screen::DialogLogic> meteringRollReverseLogic(dryer::DryerState& s, screen::DialogHost& host)
{
    screen::QuestionParts parts{reverseId::yes, reverseId::no, reverseId::cancel, reverseId::question, {}, {}, {}};
    parts.caption = [] { return textOr(138, "METERING ROLL REVERSE OPTION"); };
    parts.text = [&s] {
        // The question follows what the dryer reports, not a change on its way.
        const bool on = (s.u8(off::optionBits49) & kReverseBit) != 0;
        return on ? textOr(140, "Turn the metering roll reverse option OFF?")
                  : textOr(139, "Turn the metering roll reverse option ON?");
    };
    parts.onYes = [&s] {
        switchMeteringRollReverse(s);
        return true;
    };
    return std::make_unique<screen::QuestionLogic>(s, host, std::move(parts));
}

MeteringRollReverseDialog::MeteringRollReverseDialog(QWidget* parent)
    : Dialog(parent, kMeteringRollReverseQuestion, meteringRollReverseLogic)
{
}

// ---- user settings, 479 -----------------------------------------------------------

UserSettingsDialog::UserSettingsDialog(QWidget* parent)
    : Dialog(parent, kUserSettings,
             [](dryer::DryerState& s, screen::DialogHost& h) { return std::make_unique<UserSettingsLogic>(s, h); })
{
}

// Looks the texts up again each time, so a change of language reaches an open dialog at its next
// refresh.
void UserSettingsLogic::refresh()
{
    setCaption(textOr(215, "USER SETTINGS - 20"));
    label(userSettingsId::line1, text::fetchText(216));
    label(userSettingsId::line2, text::fetchText(217));
    label(userSettingsId::save, textOr(218, "SAVE SETTINGS"));
    label(userSettingsId::restore, textOr(219, "RESTORE SETTINGS"));
    label(userSettingsId::cancel, textOr(10, "CANCEL"));
}

void UserSettingsLogic::command(int id)
{
    // The dryer does the saving or restoring; the terminal only asks for it.
    if (id == userSettingsId::save)
        requestUserSettings(s_, UserSettingsRequest::save);
    else if (id == userSettingsId::restore)
        requestUserSettings(s_, UserSettingsRequest::restore);
    else if (id != userSettingsId::cancel)
        return;
    // Reached for save, restore and cancel; other ids return above and leave the dialog open. The
    // request is queued before the dialog closes, and closing does not wait for the dryer's
    // answer.
    finish(id);
}

int openUnitsDialog(QWidget* owner)
{
    // The dialog lives on the stack: exec blocks until it closes, and the result is taken before
    // the dialog is destroyed.
    UnitsDialog d(owner);
    return d.exec();
}

int openMeteringRollReverseDialog(QWidget* owner)
{
    MeteringRollReverseDialog d(owner);
    return d.exec();
}

int openUserSettingsDialog(QWidget* owner)
{
    UserSettingsDialog d(owner);
    return d.exec();
}

} // namespace setup
