#pragma once
// The moisture-control dialogs: the moisture setpoint (225) with its keypad (224),
// the sensor calibration (223), the unload bushels setup (226) and the bracketed
// five-speed control (435). Each edits pending values and queues command items.
#include "moisture/MoistureRules.h"

#include "screen/Dialog.h"
#include "screen/Draw.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <array>
#include <functional>

namespace moisture {

// Control ids.
namespace setpointKey {
constexpr int modify = 1157, exit = 1045, field = 1146;
} // namespace setpointKey
namespace keypadKey {
constexpr int digit[10] = {1166, 1163, 1164, 1165, 1160, 1161, 1162, 1157, 1158, 1159};
constexpr int del = 1167, accept = 1168;
} // namespace keypadKey
namespace calibrationKey {
constexpr int help = 1151, accept = 1147;
} // namespace calibrationKey
namespace bushelKey {
constexpr int multiplier = 1146, total = 1147;
constexpr int increase = 1171, decrease = 1172, accept = 1173, clear = 1174, help = 1175;
constexpr int rangeNote = 1176; // ours: says that the dryer's value was brought into range
} // namespace bushelKey
namespace bracketKey {
constexpr int limitInc = 1242, limitDec = 2, stepInc = 1243, stepDec = 3;
constexpr int select = 1244, accept = 1245, defaults = 1246, typeLabel = 1276;
constexpr int setpoint = 1153, plusOuter = 1151, plusInner = 1152, minusInner = 1154, minusOuter = 1155;
constexpr int stepPlusOuter = 1146, stepPlusInner = 1147, base = 1148, stepMinusInner = 1149, stepMinusOuter = 1150;
constexpr int rangeNote = 1247; // ours: says that the dryer's values were brought into range
} // namespace bracketKey

class MoistureKeypad;

extern const screen::DialogTemplate kSetpointTemplate, kKeypadTemplate, kCalibrationTemplate, kBushelsTemplate,
    kBracketTemplate;

// "MOISTURE SETPOINT - 26". Edits the field of the value-entry mode at opening.
class SetpointLogic : public screen::DialogLogic {
public:
    SetpointLogic(dryer::DryerState& s, screen::DialogHost& host, int entryMode);
    void open() override;
    void command(int id) override;
    void refresh() override;
    int entryMode() const { return mode_; }
    // Field 1146: the received value, or what the keypad is typing while it is open.
    QString fieldText() const;
    void showTyped(uint16_t value);

private:
    int mode_;
    bool typing_ = false;
    uint16_t typed_ = 0;
};

class MoistureSetpointDialog : public screen::Dialog {
public:
    MoistureSetpointDialog(QWidget* parent, int entryMode);
    int entryMode() const { return logic().entryMode(); }
    QString fieldText() const { return logic().fieldText(); }
    void showTyped(uint16_t value);
    MoistureKeypad* keypad() const { return keypad_; }
    // The keypad (224) types into this dialog's field.
    int openChild(int dialogId) override;

private:
    const SetpointLogic& logic() const { return static_cast<const SetpointLogic&>(Dialog::logic()); }
    QPointer<MoistureKeypad> keypad_;
};

// "MODIFY M/C SETPOINT": digits, DELETE and ACCEPT; shows in the setpoint dialog.
class KeypadLogic : public screen::DialogLogic {
public:
    KeypadLogic(dryer::DryerState& s, screen::DialogHost& host, int entryMode, std::function<void(uint16_t)> typed);
    void open() override {}
    void command(int id) override;
    uint16_t value() const { return entry_.value; }

private:
    int mode_;
    KeypadEntry entry_;
    std::function<void(uint16_t)> typed_;
};

class MoistureKeypad : public screen::Dialog {
public:
    MoistureKeypad(MoistureSetpointDialog* owner, int entryMode);
    uint16_t value() const { return static_cast<const KeypadLogic&>(logic()).value(); }
};

// "MOISTURE SENSOR CALIBRATION - 13".
class CalibrationLogic : public screen::DialogLogic {
public:
    using DialogLogic::DialogLogic;
    void open() override;
    void command(int id) override;
    void refresh() override;
    screen::DrawList drawing() const override;
    int16_t working(Offset which) const { return working_[static_cast<int>(which)]; }

private:
    std::array<int16_t, kOffsetCount> working_{};
};

class CalibrationDialog : public screen::Dialog {
public:
    explicit CalibrationDialog(QWidget* parent);
    int16_t working(Offset which) const { return static_cast<const CalibrationLogic&>(logic()).working(which); }
    // The live readings: headings and the two sensors' moisture and temperature.
    static screen::DrawList readings(const dryer::DryerState& s);
};

// "UNLOAD BUSHELS SETUP SCREEN - 17".
class BushelsLogic : public screen::DialogLogic {
public:
    using DialogLogic::DialogLogic;
    void open() override;
    void command(int id) override;
    void refresh() override;
};

class BushelsDialog : public screen::Dialog {
public:
    explicit BushelsDialog(QWidget* parent);
};

// "BRACKETED 5 SPEED MOISTURE CONTROL SETUP - 23".
class BracketLogic : public screen::DialogLogic {
public:
    using DialogLogic::DialogLogic;
    void open() override;
    void command(int id) override;
    void refresh() override { showTexts(); }
    // What the dialog draws besides its controls: the marks of the selected pair.
    screen::DrawList drawing() const override;
    bool moistureMode() const;

private:
    void showTexts();
    bool changed_ = false;
};

class BracketDialog : public screen::Dialog {
public:
    explicit BracketDialog(QWidget* parent);
    static Pair& selectedPair();
    bool moistureMode() const { return static_cast<const BracketLogic&>(logic()).moistureMode(); }
    screen::DrawList marks() const { return logic().drawing(); }
};

// Run modally; return how the dialog closed.
int openMoistureSetpoint(QWidget* owner, int entryMode);
int openCalibration(QWidget* owner);
int openBushels(QWidget* owner);
int openBracketSetup(QWidget* owner);

} // namespace moisture
