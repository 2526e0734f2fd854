/*
 * Builds four service dialogs, the diagnostics menu and its light output, switch input and output
 * voltage children, each split into a widget class and a logic class. The widget constructor hands
 * a control table, a size and its logic to TemplateDialog; the logic's paintView turns the shared
 * dryer state into a DialogView and its command answers button ids. The menu logic names a child
 * by dialog id only, and DiagnosticsDialog::openChild maps that id to a modal run function. The
 * meaning of bits and the values a press sends come from the functions in DiagnosticsRules.
 */
#include "diagnostics/Diagnostics.h"

#include "screen/Dialogs.h"
#include "screen/Helpers.h"

#include <QAbstractButton>

namespace diagnostics {

using dryer::dryerState;

using screen::logicOf;

// The service help files show their first 1999 bytes: the byte-order mark and 998
// characters (an odd last byte makes no character).
constexpr int kHelpCharacters = 998;

// ---- System Diagnostics - 14 (168) --------------------------------------------------

namespace {

// clang-format off
constexpr ControlDef kDiagnosticsTemplate[] = {
    {1387, Kind::group,  "Display I/O Testing",          7,   4, 165,  74},
    {1048, Kind::button, "Check Light Outputs",         17,  20, 145,  22},
    {1049, Kind::button, "Check Switch Wiring",         17,  48, 145,  22},
    {1388, Kind::group,  "Airswitch",                    7,  84, 165,  74},
    {1045, Kind::button, "DISABLE Testing",             17, 100, 145,  22},
    {1047, Kind::check,  "Air Switch Testing Disabled", 17, 130, 150,  14},
    {1389, Kind::group,  "Metering Rolls",             183,   4, 165, 118},
    {1044, Kind::button, "Setup Metering Rolls",       193,  20, 145,  22},
    {1046, Kind::button, "Set MR Speed Via Screen",    193,  48, 145,  22},
    {1052, Kind::button, "Disable metering rolls sensor failure shutdown", 193, 76, 145, 34},
    {1138, Kind::button, "Calibrate Moisture Sensors", 193, 134, 145,  22},
    {1050, Kind::button, "Help",                         7, 208,  70,  22},
    {1043, Kind::button, "Exit",                       278, 208,  70,  22},
};
// clang-format on

} // namespace

DialogView diagnosticsView(const AirSwitchShown& airSwitch)
{
    DialogView v;
    v.caption = screen::textOr(202, "System Diagnostics - 14");
    v.captionString = 202;
    v.text(1387, 203, "Display I/O Testing");
    v.text(1048, 204, "Check Light Outputs");
    v.text(1049, 205, "Check Switch Wiring");
    v.text(1388, 206, "Airswitch");
    // buttonString is 207 or 208 as airSwitchState chose it, and the English wording has to follow
    // the same number: 207 offers DISABLE, 208 offers ENABLE. A further string number in the rules
    // would show here as ENABLE.
    v.text(1045, airSwitch.buttonString, airSwitch.buttonString == 207 ? "DISABLE Testing" : "ENABLE Testing");
    v.text(1047, 209, "Air Switch Testing Disabled");
    v.check(1047, airSwitch.disabledBox);
    v.text(1389, 210, "Metering Rolls");
    v.text(1044, 211, "Setup Metering Rolls");
    v.text(1046, 212, "Set MR Speed Via Screen");
    v.text(1052, 213, "Disable metering rolls sensor failure shutdown");
    v.text(1138, 214, "Calibrate Moisture Sensors");
    v.text(1050, 3, "Help");
    v.text(1043, 145, "Exit");
    return v;
}

DiagnosticsDialog::DiagnosticsDialog(QWidget* parent)
    : TemplateDialog(parent, dialog::diagnostics, QSize(355, 236), kDiagnosticsTemplate, logicOf<DiagnosticsLogic>())
{
    setLeavingCommand(id::diagnosticsExit);
    displayOnly(id::airSwitchBox);
}

// Turns the dialog ids that DiagnosticsLogic::command passes on into children owned by this
// dialog. The moisture calibration id has no case here, so it goes to the base class, as would an
// id added to command() without a case.
int DiagnosticsDialog::openChild(int dialogId)
{
    switch (dialogId) {
    case dialog::lightOutputs:
        return runLightOutputs(this);
    case dialog::switchTest:
        return runSwitchTest(this);
    case dialog::airSwitch:
        return runAirSwitch(this);
    case dialog::outputVoltage:
        return runOutputVoltage(this);
    case dialog::screenSpeed:
        return runScreenSpeed(this);
    case dialog::sensorShutdown:
        return runSensorShutdown(this);
    default:
        return TemplateDialog::openChild(dialogId);
    }
}

void DiagnosticsLogic::open()
{
    // setAirSwitchTesting and toggleSensorShutdown start from the pending bytes, so these must be
    // fresh before a button is used: with stale ones, a press would send old values of the
    // neighbouring bits along with its own.
    copyDiagnosticsValues(s_);
    // Without the moisture dialogs in this build the button has nothing to open.
    enable(id::calibrateMoisture, screen::dialogExists(screen::dialogId::moistureCalibration));
}

// Painting can write as well as read: on a dryer that does not allow disabled testing,
// airSwitchPaintStep queues the re-enabling items before the view is built. The decision uses
// received bytes, so repeated paints queue them again until the dryer reports the bits cleared.
DialogView DiagnosticsLogic::paintView() { return diagnosticsView(airSwitchPaintStep(s_)); }

void DiagnosticsLogic::command(int id)
{
    switch (id) {
    case id::checkLightOutputs:
        host_.openChild(dialog::lightOutputs);
        break;
    case id::checkSwitchWiring:
        host_.openChild(dialog::switchTest);
        break;
    case id::airSwitchButton:
        host_.openChild(dialog::airSwitch);
        break;
    case id::setupMeterRolls:
        host_.openChild(dialog::outputVoltage);
        break;
    case id::screenSpeedButton:
        host_.openChild(dialog::screenSpeed);
        break;
    case id::sensorShutdownButton:
        host_.openChild(dialog::sensorShutdown);
        break;
    case id::calibrateMoisture:
        host_.openChild(screen::dialogId::moistureCalibration);
        break;
    case id::diagnosticsHelp:
        host_.showHelp("DiagnosticScreenHelp.txt", kHelpCharacters, 390);
        break;
    case id::diagnosticsExit:
        finish(id);
        return;
    default:
        return;
    }
}

int runDiagnostics(QWidget* owner)
{
    DiagnosticsDialog d(owner);
    return d.exec();
}

// ---- Display I/O Switch Light Outputs - 28 (202) ------------------------------------

namespace {

// Lays out the sixteen outputs as frames in two columns of eight, table entries 0 to 7 on the left
// and 8 to 15 on the right. Entry 9, J2-02, gets x = 168 and y = 2 + 1 * 27 = 29, with its boxes
// at x 176 and 250 and y 40. The lowest frames end at 2 + 7 * 27 + 25 = 216, which leaves room for
// the buttons at 224.
std::vector<ControlDef> lightOutputsTemplate()
{
    std::vector<ControlDef> defs;
    for (int i = 0; i < 16; ++i) {
        const LightOutput& o = kLightOutputs[i];
        const int x = i < 8 ? 6 : 168;
        const int y = 2 + (i % 8) * 27;
        defs.push_back({0, Kind::group, o.label, x, y, 157, 25});
        defs.push_back({o.activatedBox, Kind::check, "ACTIVATED", x + 8, y + 11, 72, 12});
        defs.push_back({o.shortedBox, Kind::check, "SHORTED", x + 82, y + 11, 70, 12});
    }
    defs.push_back({id::lightOutputsHelp, Kind::button, "HELP", 6, 224, 70, 22});
    defs.push_back({id::lightOutputsExit, Kind::button, "EXIT", 255, 224, 70, 22});
    return defs;
}

// The table is built at the first call and kept until the program ends, so the reference given to
// TemplateDialog stays valid however often the dialog is opened.
const std::vector<ControlDef>& lightOutputsDefs()
{
    static const std::vector<ControlDef> defs = lightOutputsTemplate();
    return defs;
}

} // namespace

DialogView lightOutputsView(const dryer::DryerState& s)
{
    DialogView v;
    v.caption = screen::textOr(380, "Display I/O Switch Light Outputs - 28");
    v.captionString = 380;
    for (const LightOutput& o : kLightOutputs) {
        // text() returns the view of the control it sets, so the tick is stored on the same entry.
        // The two bits are read separately: an output can show ACTIVATED, SHORTED, both or
        // neither.
        v.text(o.activatedBox, 381, "ACTIVATED").checked = lightActivated(s, o);
        v.text(o.shortedBox, 382, "SHORTED").checked = lightShorted(s, o);
    }
    v.text(id::lightOutputsHelp, 3, "HELP");
    v.text(id::lightOutputsExit, 145, "EXIT");
    return v;
}

LightOutputsDialog::LightOutputsDialog(QWidget* parent)
    : TemplateDialog(parent, dialog::lightOutputs, QSize(331, 250), lightOutputsDefs(), logicOf<LightOutputsLogic>())
{
    setProperty("centreOffsetX", 20);
    setLeavingCommand(id::lightOutputsExit);
    for (const LightOutput& o : kLightOutputs) {
        displayOnly(o.activatedBox);
        displayOnly(o.shortedBox);
    }
}

DialogView LightOutputsLogic::paintView() { return lightOutputsView(s_); }

void LightOutputsLogic::command(int id)
{
    if (id == id::lightOutputsHelp)
        host_.showHelp("CheckLightOutputsHelp.txt", kHelpCharacters, 387);
    else if (id == id::lightOutputsExit)
        finish(id);
}

int runLightOutputs(QWidget* owner)
{
    LightOutputsDialog d(owner);
    return d.exec();
}

// ---- Display I/O Switch Test - 31 (203) ---------------------------------------------

namespace {

struct Connector {
    int frame;
    const char* name; // J3 .. J6
    int x;
};
// The frame ids are not in connector order: J5 has 1432 and J6 has 1431. The frames are 84 wide
// and 85 apart, and the array order also selects the entry of kPlus12 further down.
constexpr Connector kConnectors[4] = {{1429, "J3", 4}, {1430, "J4", 89}, {1432, "J5", 174}, {1431, "J6", 259}};
constexpr const char* kJ3Labels[3] = {"J3-01       DC GROUND", "J3-02       5VDC IN", "J3-03       12VDC IN"};

constexpr int kPinTop = 15, kPinPitch = 13;

// Builds each connector frame by looking up pins 1 to 10 by name in kSwitchInputs. A pin found
// there gets a label and a check box, J3 pins 1 to 3 get a fixed text, and a pin with neither
// leaves its row empty; row 10 is then filled by the +12VDC label. The boxes that belong to no
// connector pin are added from the end of the table.
std::vector<ControlDef> switchTestTemplate()
{
    std::vector<ControlDef> defs;
    for (const Connector& c : kConnectors) {
        defs.push_back({c.frame, Kind::group, "INPUTS", c.x, 2, 84, 150});
        const std::string prefix = c.name;
        for (int pin = 1; pin <= 10; ++pin) {
            const int y = kPinTop + (pin - 1) * kPinPitch;
            const SwitchInput* input = nullptr;
            char pinName[8];
            // The two-digit form has to match the pin text of the table: pin 4 of J3 gives
            // "J3-04". Five characters and the terminator fit the eight bytes.
            std::snprintf(pinName, sizeof pinName, "%s-%02d", c.name, pin);
            for (const SwitchInput& in : kSwitchInputs)
                if (std::string_view(in.pin) == pinName)
                    input = &in;
            if (input) {
                // The box runs to the frame's right edge: "UNLOAD 1 SPEED" shows whole.
                defs.push_back({0, Kind::label, input->pin, c.x + 3, y + 1, 17, 11});
                defs.push_back({input->box, Kind::check, input->label, c.x + 20, y, 64, 12});
            } else if (prefix == "J3" && pin <= 3) {
                defs.push_back({0, Kind::label, kJ3Labels[pin - 1], c.x + 4, y + 1, 78, 11});
            }
        }
        static const char* const kPlus12[4] = {"J3-10       +12VDC", "J4-10       +12VDC", "J5-10       +12VDC",
                                               "J6-10       +12VDC"};
        // c must stay a reference into kConnectors: its distance from the start of the array is
        // the index, 2 for J5, and a copied loop variable would make the subtraction meaningless.
        defs.push_back({0, Kind::label, kPlus12[&c - kConnectors], c.x + 4, kPinTop + 9 * kPinPitch + 1, 78, 11});
    }
    struct Group {
        int frame;
        const char* text;
        int x, w, first, count, perColumn;
    };
    // Encoder, dipswitch and dryer type boxes follow the connectors' inputs in the table.
    const Group groups[3] = {{1433, "MR ENCODER", 4, 84, 33, 3, 3},
                             {1434, "3 POS DIPSWITCH", 89, 84, 36, 3, 3},
                             {1435, "DRYER TYPE SW", 174, 169, 39, 8, 4}};
    // The three ranges 33 to 35, 36 to 38 and 39 to 46 take up the rest of the 47 entries, so
    // inserting or moving a table row means changing first here as well.
    for (const Group& g : groups) {
        defs.push_back({g.frame, Kind::group, g.text, g.x, 156, g.w, 70});
        for (int i = 0; i < g.count; ++i) {
            const SwitchInput& in = kSwitchInputs[g.first + i];
            // Integer division picks the column and the remainder the row: COMP is entry 5 of
            // DRYER TYPE SW, counted from 0, and lands in column 1, row 1, at x = 174 + 8 + 80 =
            // 262 and y = 170 + 13 = 183.
            defs.push_back({in.box, Kind::check, in.label, g.x + 8 + (i / g.perColumn) * 80, 170 + (i % g.perColumn) * 13,
                            74, 12});
        }
    }
    defs.push_back({id::switchTestExit, Kind::button, "EXIT", 270, 232, 70, 22});
    return defs;
}

const std::vector<ControlDef>& switchTestDefs()
{
    static const std::vector<ControlDef> defs = switchTestTemplate();
    return defs;
}

} // namespace

DialogView switchTestView(const dryer::DryerState& s)
{
    DialogView v;
    v.caption = screen::textOr(205, "Display I/O Switch Test - 31");
    v.captionString = 205;
    const QString inputs = screen::textOr(383, "INPUTS");
    for (const Connector& c : kConnectors) {
        // "J3 %s": the connector's name and the language's word, never a format of its own.
        ControlView& frame = v.plain(c.frame, QLatin1String(c.name) + QLatin1Char(' ') + inputs);
        frame.stringNumber = 383;
    }
    v.text(1433, 384, "MR ENCODER");
    v.text(1434, 385, "3 POS DIPSWITCH");
    v.text(1435, 386, "DRYER TYPE SW");
    for (const SwitchInput& in : kSwitchInputs)
        v.check(in.box, switchClosed(s, in));
    v.text(id::switchTestExit, 145, "EXIT");
    return v;
}

SwitchTestDialog::SwitchTestDialog(QWidget* parent)
    // Forty-seven inputs in one dialog: a smaller cell, as the template's own font.
    : TemplateDialog(parent, dialog::switchTest, QSize(347, 258), switchTestDefs(), logicOf<SwitchTestLogic>(),
                     screen::defaultFace(12, 400))
{
    setLeavingCommand(id::switchTestExit);
}

DialogView SwitchTestLogic::paintView() { return switchTestView(s_); }

void SwitchTestLogic::command(int id)
{
    if (id == id::switchTestExit)
        finish(id);
}

int runSwitchTest(QWidget* owner)
{
    SwitchTestDialog d(owner);
    return d.exec();
}

// ---- Meter Rolls Output Voltage Setup - 27 (252) ------------------------------------

namespace {

// clang-format off
constexpr ControlDef kOutputVoltageTemplate[] = {
    {1440, Kind::group,  "Minimum Speed",                6,   3, 137, 108},
    {1215, Kind::button, "UP",                          14,  18,  50,  22},
    {1216, Kind::button, "DOWN",                        14,  46,  50,  22},
    {1146, Kind::field,  "",                            72,  21,  62,  16},
    {1148, Kind::field,  "",                            72,  49,  62,  16},
    {1442, Kind::label,  "Meter rolls need to be on!",  14,  78, 122,  26},
    {1441, Kind::group,  "Maximum Speed",              149,   3, 137, 108},
    {1045, Kind::button, "UP",                         157,  18,  50,  22},
    {1046, Kind::button, "DOWN",                       157,  46,  50,  22},
    {1147, Kind::field,  "",                           215,  21,  62,  16},
    {1149, Kind::field,  "",                           215,  49,  62,  16},
    {1443, Kind::label,  "Meter rolls need to be on!", 157,  78, 122,  26},
    {1217, Kind::button, "DEFAULT",                      6, 118,  70,  22},
    {1219, Kind::button, "ACCEPT",                     140, 118,  70,  22},
    {1220, Kind::button, "CANCEL",                     216, 118,  70,  22},
};
// clang-format on

} // namespace

// Shows each raw limit, on a scale of 0 to 255, twice: 32 reads 12.55 % and ~1.3 V, 190 reads
// 74.51 % and ~7.5 V. A stepped flag covers both fields of its limit, so percent and volts get the
// leading blank together.
DialogView outputVoltageView(int minimum, int maximum, bool minimumStepped, bool maximumStepped)
{
    DialogView v;
    v.caption = screen::textOr(391, "Meter Rolls Output Voltage Setup - 27");
    v.captionString = 391;
    v.text(1440, 392, "Minimum Speed");
    v.text(1441, 393, "Maximum Speed");
    v.text(id::minimumUp, 111, "UP");
    v.text(id::maximumUp, 111, "UP");
    v.text(id::minimumDown, 112, "DOWN");
    v.text(id::maximumDown, 112, "DOWN");
    v.plain(id::minimumPercent, percentField(minimum, minimumStepped));
    v.plain(id::minimumVolts, voltsField(minimum, minimumStepped));
    v.plain(id::maximumPercent, percentField(maximum, maximumStepped));
    v.plain(id::maximumVolts, voltsField(maximum, maximumStepped));
    v.text(1442, 394, "Meter rolls need to be on!");
    v.text(1443, 394, "Meter rolls need to be on!");
    v.text(id::voltageDefault, 55, "DEFAULT");
    v.text(id::voltageAccept, 4, "ACCEPT");
    v.text(id::voltageCancel, 10, "CANCEL");
    return v;
}

OutputVoltageDialog::OutputVoltageDialog(QWidget* parent)
    : TemplateDialog(parent, dialog::outputVoltage, QSize(292, 145), kOutputVoltageTemplate,
                     logicOf<OutputVoltageLogic>())
{
    // Leaving in any way ends the adjustment: the board must not keep driving the
    // meter rolls at a limit.
    setLeavingCommand(id::voltageCancel);
}

// The minimum lives in byte 237 and the maximum in 236, the reverse of what their order suggests.
// Both are read once and unclamped; from then on the members are the working copy, and values the
// dryer reports later do not alter an adjustment under way.
void OutputVoltageLogic::open()
{
    minimum_ = s_.u8(dryer::off::meterRollVoltage237);
    maximum_ = s_.u8(dryer::off::meterRollVoltage236);
}

DialogView OutputVoltageLogic::paintView()
{
    // The leading blank belongs to the show of a press alone; every later paint shows
    // the plain format.
    DialogView v = outputVoltageView(minimum_, maximum_, minimumStepped_, maximumStepped_);
    minimumStepped_ = maximumStepped_ = false;
    return v;
}

// Each UP or DOWN press queues its value at once through the rules and keeps the returned, clamped
// value for the next press and paint. ACCEPT has nothing left to send, so it shares one path with
// CANCEL.
void OutputVoltageLogic::command(int id)
{
    auto& s = s_;
    switch (id) {
    case id::minimumUp:
    case id::minimumDown:
        minimum_ = stepMinimum(s, minimum_, id == id::minimumUp ? 1 : -1);
        minimumStepped_ = true;
        break;
    case id::maximumUp:
    case id::maximumDown:
        maximum_ = stepMaximum(s, maximum_, id == id::maximumUp ? 1 : -1);
        maximumStepped_ = true;
        break;
    case id::voltageDefault:
        minimum_ = voltage::minimumDefault;
        maximum_ = voltage::maximumDefault;
        minimumStepped_ = maximumStepped_ = false;
        sendVoltageDefaults(s);
        break;
    case id::voltageAccept:
    case id::voltageCancel:
        // Values already sent stay sent: CANCEL restores nothing.
        leaveVoltageSetup(s);
        finish(id);
        return;
    default:
        return;
    }
}

int runOutputVoltage(QWidget* owner)
{
    OutputVoltageDialog d(owner);
    return d.exec();
}

} // namespace diagnostics
