#include "OtherSettings.h"

#include "Dialogs.h"
#include "Helpers.h"
#include "Text.h"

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

uint8_t userOptionsBase(const dryer::DryerState& s)
{
    if (s.flag(dryer::itemUserOptions))
        return s.pendingU8(off::userOptions);
    return static_cast<uint8_t>(s.u8(off::userOptions) & ~kRequestBits);
}

void switchUnits(dryer::DryerState& s, dryer::DecoderState& d)
{
    const bool si = d.siUnits.load(std::memory_order_relaxed) != 0;
    const uint8_t base = userOptionsBase(s);
    d.siUnits.store(si ? 0 : 1, std::memory_order_relaxed);
    s.queueItem(dryer::itemUserOptions, si ? static_cast<uint8_t>(base & ~kSiUnitsBit) : static_cast<uint8_t>(base | kSiUnitsBit));
}

void switchMeteringRollReverse(dryer::DryerState& s)
{
    // The byte holds other options: start from a change on its way, else the dryer's.
    const uint8_t base = s.flag(dryer::itemOptionBits49) ? s.pendingU8(off::optionBits49) : s.u8(off::optionBits49);
    const bool on = (s.u8(off::optionBits49) & kReverseBit) != 0;
    s.queueItem(dryer::itemOptionBits49, on ? static_cast<uint8_t>(base & ~kReverseBit) : static_cast<uint8_t>(base | kReverseBit));
}

void requestUserSettings(dryer::DryerState& s, UserSettingsRequest request)
{
    s.queueItem(dryer::itemUserOptions, static_cast<uint8_t>(userOptionsBase(s) | static_cast<uint8_t>(request)));
}

void repaintEveryScreen()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        top->update();
        for (QWidget* w : top->findChildren<QWidget*>())
            w->update();
    }
}

// ---- the two questions --------------------------------------------------------------

QuestionDialog::QuestionDialog(QWidget* parent, int dialogId, const char* caption, int width, Ids ids)
    : SetupDialog(parent, dialogId, caption, QSize(width, 90), ids.cancel), ids_(ids)
{
    addText(ids.question, "", QRect(7, 7, width - 14, 42));
    const int step = (width - 70) / 3;
    addButton(ids.yes, "Yes", QRect(20, 60, 70, 22));
    addButton(ids.no, "No", QRect(20 + step, 60, 70, 22));
    addButton(ids.cancel, "CANCEL", QRect(20 + 2 * step, 60, 70, 22));
}

void QuestionDialog::refreshTexts()
{
    setWindowTitle(caption());
    setLabel(ids_.question, question());
    setLabel(ids_.yes, textOr(134, "Yes"));
    setLabel(ids_.no, textOr(135, "No"));
    setLabel(ids_.cancel, textOr(10, "CANCEL"));
}

void QuestionDialog::command(int id)
{
    if (id == ids_.yes)
        yes();
    else if (id != ids_.no && id != ids_.cancel)
        return;
    done(id);
}

// ---- units, 597 ------------------------------------------------------------------

UnitsDialog::UnitsDialog(QWidget* parent)
    : QuestionDialog(parent, screen::dialogId::units, "Switch to SI units of Measure", 308,
                     {unitsId::yes, unitsId::no, unitsId::cancel, unitsId::question})
{
    refreshTexts();
}

QString UnitsDialog::caption() const
{
    return siShown() ? textOr(136, "Switch to US units of Measure") : textOr(132, "Switch to SI units of Measure");
}

QString UnitsDialog::question() const
{
    return siShown() ? textOr(137, "Switch to degrees F?") : textOr(133, "Switch to degrees C?");
}

void UnitsDialog::yes()
{
    switchUnits(dryer::dryerState(), dryer::decoderState());
    // Temperatures show in the new units at once, before the dryer confirms.
    repaintEveryScreen();
}

// ---- metering roll reverse, 598 ---------------------------------------------------

MeteringRollReverseDialog::MeteringRollReverseDialog(QWidget* parent)
    : QuestionDialog(parent, screen::dialogId::meteringRollReverse, "METERING ROLL REVERSE OPTION", 305,
                     {reverseId::yes, reverseId::no, reverseId::cancel, reverseId::question})
{
    refreshTexts();
}

QString MeteringRollReverseDialog::caption() const { return textOr(138, "METERING ROLL REVERSE OPTION"); }

QString MeteringRollReverseDialog::question() const
{
    // The question follows what the dryer reports, not a change on its way.
    const bool on = (dryer::dryerState().u8(off::optionBits49) & kReverseBit) != 0;
    return on ? textOr(140, "Turn the metering roll reverse option OFF?")
              : textOr(139, "Turn the metering roll reverse option ON?");
}

void MeteringRollReverseDialog::yes() { switchMeteringRollReverse(dryer::dryerState()); }

// ---- user settings, 479 -----------------------------------------------------------

UserSettingsDialog::UserSettingsDialog(QWidget* parent)
    : SetupDialog(parent, screen::dialogId::userSettings, "USER SETTINGS - 20", QSize(345, 86), userSettingsId::cancel)
{
    addText(userSettingsId::line1, "", QRect(7, 6, 331, 18));
    addText(userSettingsId::line2, "", QRect(7, 26, 331, 18));
    addButton(userSettingsId::save, "SAVE SETTINGS", QRect(10, 54, 110, 24));
    addButton(userSettingsId::restore, "RESTORE SETTINGS", QRect(126, 54, 110, 24));
    addButton(userSettingsId::cancel, "CANCEL", QRect(255, 54, 80, 24));
    refreshTexts();
}

void UserSettingsDialog::refreshTexts()
{
    setWindowTitle(textOr(215, "USER SETTINGS - 20"));
    setLabel(userSettingsId::line1, text::fetchText(216));
    setLabel(userSettingsId::line2, text::fetchText(217));
    setLabel(userSettingsId::save, textOr(218, "SAVE SETTINGS"));
    setLabel(userSettingsId::restore, textOr(219, "RESTORE SETTINGS"));
    setLabel(userSettingsId::cancel, textOr(10, "CANCEL"));
}

void UserSettingsDialog::command(int id)
{
    // The dryer does the saving or restoring; the terminal only asks for it.
    if (id == userSettingsId::save)
        requestUserSettings(dryer::dryerState(), UserSettingsRequest::save);
    else if (id == userSettingsId::restore)
        requestUserSettings(dryer::dryerState(), UserSettingsRequest::restore);
    else if (id != userSettingsId::cancel)
        return;
    done(id);
}

int openUnitsDialog(QWidget* owner)
{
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
