#pragma once
// Three small confirmations of the extended setup menu: the units of measure (dialog
// 597), the metering roll reverse option (598) and the saving or restoring of the
// dryer's own settings (479). Each changes one bit and queues its item.
#include "SetupDialog.h"

#include "DryerState.h"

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

// A question with Yes, No and CANCEL; Yes does the dialog's change.
class QuestionDialog : public SetupDialog {
public:
    struct Ids {
        int yes, no, cancel, question;
    };
    void command(int id) override;

protected:
    QuestionDialog(QWidget* parent, int dialogId, const char* caption, int width, Ids ids);
    virtual void yes() = 0;
    virtual QString caption() const = 0;
    virtual QString question() const = 0;
    void refreshTexts() override;

private:
    Ids ids_;
};

// "Switch to SI units of Measure" (597).
class UnitsDialog : public QuestionDialog {
public:
    explicit UnitsDialog(QWidget* parent);

protected:
    void yes() override;
    QString caption() const override;
    QString question() const override;
};

// "METERING ROLL REVERSE OPTION" (598).
class MeteringRollReverseDialog : public QuestionDialog {
public:
    explicit MeteringRollReverseDialog(QWidget* parent);

protected:
    void yes() override;
    QString caption() const override;
    QString question() const override;
};

// "USER SETTINGS - 20" (479).
class UserSettingsDialog : public SetupDialog {
public:
    explicit UserSettingsDialog(QWidget* parent);
    void command(int id) override;

protected:
    void refreshTexts() override;
};

// Modal; each returns the id of the button that closed the dialog.
int openUnitsDialog(QWidget* owner);
int openMeteringRollReverseDialog(QWidget* owner);
int openUserSettingsDialog(QWidget* owner);

} // namespace setup
