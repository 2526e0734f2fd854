#pragma once
// The moisture-control dialogs: the moisture setpoint (225) with its keypad (224),
// the sensor calibration (223), the unload bushels setup (226) and the bracketed
// five-speed control (435). Each edits pending values and queues command items.
#include "DialogParts.h"
#include "MoistureRules.h"

#include "Draw.h"

#include <QPointer>

#include <array>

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

// "MOISTURE SETPOINT - 26". Edits the field of the value-entry mode at opening.
class MoistureSetpointDialog : public TemplateDialog {
public:
    MoistureSetpointDialog(QWidget* parent, int entryMode);
    void command(int id) override;
    int entryMode() const { return mode_; }
    // Field 1146: the received value, or what the keypad is typing while it is open.
    QString fieldText() const;
    void showTyped(uint16_t value);
    MoistureKeypad* keypad() const { return keypad_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int mode_;
    bool typing_ = false;
    uint16_t typed_ = 0;
    QPointer<MoistureKeypad> keypad_;
};

// "MODIFY M/C SETPOINT": digits, DELETE and ACCEPT; shows in the setpoint dialog.
class MoistureKeypad : public TemplateDialog {
public:
    MoistureKeypad(MoistureSetpointDialog* owner, int entryMode);
    void command(int id) override;
    uint16_t value() const { return entry_.value; }

private:
    MoistureSetpointDialog* owner_;
    int mode_;
    KeypadEntry entry_;
};

// "MOISTURE SENSOR CALIBRATION - 13".
class CalibrationDialog : public TemplateDialog {
public:
    explicit CalibrationDialog(QWidget* parent);
    void command(int id) override;
    int16_t working(Offset which) const { return working_[static_cast<int>(which)]; }
    // The live readings: headings and the two sensors' moisture and temperature.
    static screen::DrawList readings(const dryer::DryerState& s);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void showOffsets();
    std::array<int16_t, kOffsetCount> working_{};
};

// "UNLOAD BUSHELS SETUP SCREEN - 17".
class BushelsDialog : public TemplateDialog {
public:
    explicit BushelsDialog(QWidget* parent);
    void command(int id) override;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// "BRACKETED 5 SPEED MOISTURE CONTROL SETUP - 23".
class BracketDialog : public TemplateDialog {
public:
    explicit BracketDialog(QWidget* parent);
    void command(int id) override;
    static Pair& selectedPair();
    bool moistureMode() const;
    // What the dialog draws besides its controls: the marks of the selected pair.
    screen::DrawList marks() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void showTexts();
    bool changed_ = false;
};

// Run modally; return how the dialog closed.
int openMoistureSetpoint(QWidget* owner, int entryMode);
int openCalibration(QWidget* owner);
int openBushels(QWidget* owner);
int openBracketSetup(QWidget* owner);

} // namespace moisture
