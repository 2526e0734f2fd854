#pragma once
// The two modal keypad editors: the timer editor (dialog 165) and the temperature
// editor (dialog 101). The caller fills a fresh request for every opening; the editor
// writes the accepted value into the pending image and raises the item's flag, and
// never talks to the dryer itself.
#include "screen/Dialog.h"
#include "screen/Draw.h"
#include "setup/KeypadRules.h"

class QPushButton;

namespace setup {

// Button ids of the timer editor.
namespace timerKey {
constexpr int leftDigit[10] = {1046, 1068, 1071, 1072, 1069, 1074, 1076, 1070, 1075, 1077};
constexpr int leftDelete = 1073;
constexpr int rightDigit[10] = {1078, 1079, 1082, 1083, 1080, 1085, 1087, 1081, 1086, 1088};
constexpr int rightDelete = 1084;
constexpr int defaults = 1066;
constexpr int accept = 1090;
constexpr int cancel = 1089;
} // namespace timerKey

// Button ids of the temperature editor.
namespace temperatureKey {
constexpr int digit[10] = {1002, 1003, 1007, 1008, 1004, 1009, 1011, 1005, 1010, 1012};
constexpr int del = 1006;
constexpr int clear = 1015;
constexpr int defaults = 1014;
constexpr int accept = 1013;
constexpr int cancel = 1001;
} // namespace temperatureKey

// The pixel rectangle of the value display (both editors).
constexpr QRect kValueRect = screen::rectLTRB(150, 40, 398, 110);

// What the editors draw: the value display, and the timer editor's limits.
screen::DrawList timerEditorDrawing(const TimerEditRequest& r);
screen::DrawList temperatureEditorDrawing(const TemperatureEditRequest& r, bool siUnits);

// The top-left corner of a dialog of `size` centred over `parent`'s client area (below
// its caption bar when it draws one), never negative.
QPoint dialogPosition(const QWidget* parent, const QSize& size);

// The rules of the two editors without widgets: the keys work on the editor's copy of
// the request; ACCEPT stores into the pending image and raises the flag, or warns and
// stores nothing; both ACCEPT and CANCEL close, with their ids as the result.
class TimerKeypadLogic : public screen::DialogLogic {
public:
    TimerKeypadLogic(dryer::DryerState& state, screen::DialogHost& host, const TimerEditRequest& request)
        : DialogLogic(state, host), r_(request)
    {
    }
    void open() override {}
    void command(int id) override;
    screen::DrawList drawing() const override { return timerEditorDrawing(r_); }
    const TimerEditRequest& request() const { return r_; }

private:
    TimerEditRequest r_;
};

class TemperatureKeypadLogic : public screen::DialogLogic {
public:
    // `siUnits`: degrees C are shown and entered; the working value starts converted.
    TemperatureKeypadLogic(dryer::DryerState& state, screen::DialogHost& host, const TemperatureEditRequest& request,
                           bool siUnits);
    void open() override {}
    void command(int id) override;
    screen::DrawList drawing() const override { return temperatureEditorDrawing(r_, si_); }
    const TemperatureEditRequest& request() const { return r_; }
    bool siUnits() const { return si_; }

private:
    TemperatureEditRequest r_;
    bool si_;
};

// The editors' templates (dialog units).
extern const screen::DialogTemplate kTimerEditorTemplate;
extern const screen::DialogTemplate kTemperatureEditorTemplate;

class KeypadDialog : public screen::Dialog {
public:
    QPushButton* key(int id) const;

protected:
    KeypadDialog(QWidget* parent, const screen::DialogTemplate& t, const screen::LogicFactory& makeLogic)
        : Dialog(parent, t, makeLogic)
    {
    }
};

class TimerEditor : public KeypadDialog {
public:
    TimerEditor(QWidget* parent, const TimerEditRequest& request);
    const TimerEditRequest& request() const { return static_cast<const TimerKeypadLogic&>(logic()).request(); }
};

class TemperatureEditor : public KeypadDialog {
public:
    TemperatureEditor(QWidget* parent, const TemperatureEditRequest& request);
    const TemperatureEditRequest& request() const
    {
        return static_cast<const TemperatureKeypadLogic&>(logic()).request();
    }
    bool siUnits() const { return static_cast<const TemperatureKeypadLogic&>(logic()).siUnits(); }
};

// Modal; return the id of the button that closed the editor (1090 ACCEPT or 1089
// CANCEL; 1013 or 1001).
int openTimerEditor(QWidget* parent, const TimerEditRequest& request);
int openTemperatureEditor(QWidget* parent, const TemperatureEditRequest& request);

} // namespace setup
