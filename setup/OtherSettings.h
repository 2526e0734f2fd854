#pragma once
// Three small confirmations of the extended setup menu: the units of measure (dialog
// 597), the metering roll reverse option (598) and the saving or restoring of the
// dryer's own settings (479). Each changes one bit and queues its item.
#include "screen/Dialog.h"
#include "link/DryerState.h"

#include <memory>

namespace setup {

// ---- the changes themselves ------------------------------------------------------

// The userOptions byte a change starts from: a change still on its way, else the
// dryer's byte without its save and restore request bits (a request is sent once,
// never again with a later change of another option).
uint8_t userOptionsBase(const dryer::DryerState& s);
// Yes in the units dialog: the terminal's siUnits and bit 7 of userOptions switch.
void switchUnits(dryer::DryerState& s, dryer::DecoderState& d);
// Yes in the reverse dialog: bit 4 of optionBits49 becomes the opposite of what the
// dryer reports.
void switchMeteringRollReverse(dryer::DryerState& s);
enum class UserSettingsRequest : uint8_t {
    save = dryer::bits::userOptions::saveRequest,
    restore = dryer::bits::userOptions::restoreRequest
};
void requestUserSettings(dryer::DryerState& s, UserSettingsRequest request);

// Every window and dialog paints again (after a switch of the units).
void repaintEveryScreen();

// ---- the dialogs -------------------------------------------------------------------

namespace unitsId {
constexpr int yes = 1379, no = 1381, cancel = 1380, question = 1382;
}
namespace reverseId {
constexpr int yes = 1383, no = 1384, cancel = 1385, question = 1386;
}
namespace userSettingsId {
constexpr int save = 2, restore = 3, cancel = 1287, line1 = 1390, line2 = 1391;
}

// Yes/No/CANCEL questions on the one question dialog (screen::QuestionLogic); Yes
// does the dialog's change.

// "Switch to SI units of Measure" (597).
class UnitsDialog : public screen::Dialog {
public:
    explicit UnitsDialog(QWidget* parent);
};

// "METERING ROLL REVERSE OPTION" (598).
class MeteringRollReverseDialog : public screen::Dialog {
public:
    explicit MeteringRollReverseDialog(QWidget* parent);
};

// "USER SETTINGS - 20" (479).
class UserSettingsLogic : public screen::DialogLogic {
public:
    using DialogLogic::DialogLogic;
    void open() override {}
    void command(int id) override;
    void refresh() override;
};

class UserSettingsDialog : public screen::Dialog {
public:
    explicit UserSettingsDialog(QWidget* parent);
};

extern const screen::DialogTemplate kUnitsQuestion, kMeteringRollReverseQuestion, kUserSettings;
// The two questions' logics, as their dialogs run them.
std::unique_ptr<screen::DialogLogic> unitsLogic(dryer::DryerState& s, screen::DialogHost& host);
std::unique_ptr<screen::DialogLogic> meteringRollReverseLogic(dryer::DryerState& s, screen::DialogHost& host);

// Modal; each returns the id of the button that closed the dialog.
int openUnitsDialog(QWidget* owner);
int openMeteringRollReverseDialog(QWidget* owner);
int openUserSettingsDialog(QWidget* owner);

} // namespace setup
