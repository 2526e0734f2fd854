#pragma once
// The service dialogs: system diagnostics (168) with the light outputs (202), switch
// test (203), air switch (608), output voltage (252), screen speed control (606) and
// sensor failure shutdown (607) dialogs it opens; the clock (199), the batch counter
// (599) and the cycled sampler question (605) that other screens open.
//
// Each runs modally over its owner and returns the id of the button that ended it.
// installDiagnostics() registers the ones other folders open by template id.
#include "diagnostics/DiagnosticsRules.h"
#include "screen/Dialog.h"
#include "screen/MessageBox.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace diagnostics {

// The template dialogs of screen/.
using screen::ControlDef;
using screen::ControlView;
using screen::DialogView;
using screen::TemplateDialog;
using Kind = screen::ControlKind;

namespace dialog {
constexpr int diagnostics = 168;
constexpr int clock = 199;
constexpr int lightOutputs = 202;
constexpr int switchTest = 203;
constexpr int outputVoltage = 252;
constexpr int batchCounter = 599;
constexpr int cycledSampler = 605;
constexpr int screenSpeed = 606;
constexpr int sensorShutdown = 607;
constexpr int airSwitch = 608;
} // namespace dialog

// Control ids named by the dialogs' rules.
namespace id {
// Diagnostics (168)
constexpr int checkLightOutputs = 1048, checkSwitchWiring = 1049, airSwitchButton = 1045, airSwitchBox = 1047;
constexpr int setupMeterRolls = 1044, screenSpeedButton = 1046, sensorShutdownButton = 1052;
constexpr int calibrateMoisture = 1138, diagnosticsHelp = 1050, diagnosticsExit = 1043;
// Light outputs (202) and switch test (203)
constexpr int lightOutputsHelp = 1044, lightOutputsExit = 1124, switchTestExit = 1126;
// Output voltage (252)
constexpr int minimumUp = 1215, minimumDown = 1216, maximumUp = 1045, maximumDown = 1046;
constexpr int minimumPercent = 1146, maximumPercent = 1147, minimumVolts = 1148, maximumVolts = 1149;
constexpr int voltageDefault = 1217, voltageAccept = 1219, voltageCancel = 1220;
// Clock (199)
constexpr int monthUp = 1056, monthDown = 1055, dayUp = 1058, dayDown = 1057, yearUp = 1060, yearDown = 1059;
constexpr int weekdayUp = 1062, weekdayDown = 1061, hourUp = 1210, hourDown = 1211, minuteUp = 1046, minuteDown = 1045;
constexpr int am = 1048, pm = 1047, clockAccept = 1008, clockCancel = 1009;
constexpr int monthField = 1146, dayField = 1147, yearField = 1148, weekdayField = 1149, hourField = 1150;
constexpr int minuteField = 1151, amPmField = 1152;
} // namespace id

// The question dialogs' Yes, No and CANCEL.
struct QuestionButtons {
    int yes, no, cancel;
};
QuestionButtons questionButtons(int dialogId);

using screen::DialogHost;
using screen::TemplateLogic;

// ---- the rules of each dialog, without widgets --------------------------------------

// Diagnostics (168). Opening copies the dryer's optionBits49 and burnerMode bytes into
// the pending image; every paint applies the air switch rule. Its buttons open the
// sub-dialogs by template id.
class DiagnosticsLogic : public TemplateLogic {
public:
    using TemplateLogic::TemplateLogic;
    void open() override;
    void command(int id) override;
    DialogView paintView() override;
};

// Light outputs (202) and switch test (203): what the dryer reports, at every paint.
class LightOutputsLogic : public TemplateLogic {
public:
    using TemplateLogic::TemplateLogic;
    void command(int id) override;
    DialogView paintView() override;
};

class SwitchTestLogic : public TemplateLogic {
public:
    using TemplateLogic::TemplateLogic;
    void command(int id) override;
    DialogView paintView() override;
};

// Output voltage (252): each step sends at once; leaving in any way ends the adjustment.
class OutputVoltageLogic : public TemplateLogic {
public:
    using TemplateLogic::TemplateLogic;
    void open() override;
    void command(int id) override;
    DialogView paintView() override;
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }

private:
    int minimum_ = 0, maximum_ = 0;
    bool minimumStepped_ = false, maximumStepped_ = false;
};

// What a Yes / No / CANCEL question shows and what its answers do. yes() returns false
// to keep the dialog open (the air switch's second question).
struct QuestionRules {
    std::function<DialogView()> view;
    std::function<bool()> yes;
    std::function<void()> no;
};
QuestionRules batchCounterRules(dryer::DryerState& s);
// `answered` runs after Yes or No (the owner's repaint).
QuestionRules cycledSamplerRules(dryer::DryerState& s, std::function<void()> answered);
QuestionRules screenSpeedRules(std::atomic<uint8_t>& meterRollScreenControl);
QuestionRules sensorShutdownRules(dryer::DryerState& s);
// Opening the air switch question clears airSwitchConfirm.
QuestionRules airSwitchRules(dryer::DryerState& s);

// The small Yes / No / CANCEL dialogs (599, 605, 606, 607, 608), on the one question
// logic.
screen::QuestionParts questionParts(int dialogId, QuestionRules rules);

// Clock (199): the entry starts at the panel's time; ACCEPT sets the program's clock
// and queues the clock item.
class ClockLogic : public TemplateLogic {
public:
    using TemplateLogic::TemplateLogic;
    void open() override;
    void command(int id) override;
    DialogView paintView() override;
    const ClockEntry& entry() const { return entry_; }

private:
    ClockEntry entry_;
};

// ---- the dialogs -------------------------------------------------------------------

class DiagnosticsDialog : public TemplateDialog {
public:
    explicit DiagnosticsDialog(QWidget* parent);
    int openChild(int dialogId) override;
};

class LightOutputsDialog : public TemplateDialog {
public:
    explicit LightOutputsDialog(QWidget* parent);
};

class SwitchTestDialog : public TemplateDialog {
public:
    explicit SwitchTestDialog(QWidget* parent);
};

class OutputVoltageDialog : public TemplateDialog {
public:
    explicit OutputVoltageDialog(QWidget* parent);
    int minimum() { return rules().minimum(); }
    int maximum() { return rules().maximum(); }

private:
    OutputVoltageLogic& rules() { return static_cast<OutputVoltageLogic&>(logic()); }
};

class QuestionDialog : public TemplateDialog {
public:
    QuestionDialog(QWidget* parent, int dialogId, std::function<DialogView()> view, std::function<bool()> yes,
                   std::function<void()> no = {});
    QuestionDialog(QWidget* parent, int dialogId, QuestionRules rules);
};

class ClockDialog : public TemplateDialog {
public:
    explicit ClockDialog(QWidget* parent);
    const ClockEntry& entry() { return static_cast<ClockLogic&>(logic()).entry(); }
};

// The views, for tests and for the paints.
DialogView diagnosticsView(const AirSwitchShown& airSwitch);
DialogView lightOutputsView(const dryer::DryerState& s);
DialogView switchTestView(const dryer::DryerState& s);
DialogView outputVoltageView(int minimum, int maximum, bool minimumStepped, bool maximumStepped);
DialogView clockView(const ClockEntry& e);
DialogView airSwitchView(const dryer::DryerState& s, bool airSwitchConfirm);
DialogView screenSpeedView(bool meterRollScreenControl);
DialogView sensorShutdownView(const dryer::DryerState& s);
DialogView cycledSamplerView();
DialogView batchCounterView();

// Openers; each returns the id of the button that closed the dialog.
int runDiagnostics(QWidget* owner);
int runLightOutputs(QWidget* owner);
int runSwitchTest(QWidget* owner);
int runAirSwitch(QWidget* owner);
int runOutputVoltage(QWidget* owner);
int runScreenSpeed(QWidget* owner);
int runSensorShutdown(QWidget* owner);
int runClock(QWidget* owner);
int runBatchCounter(QWidget* owner);
// Yes and No request a repaint of the owner (the hardware setup dialog).
int runCycledSampler(QWidget* owner);

// The air switch dialog's working flag (cleared each time it opens).
extern uint8_t airSwitchConfirm;

// Registers 168, 199, 599 and 605 with screen::setDialogOpener.
void installDiagnostics();

} // namespace diagnostics
