#pragma once
// The two modal keypad editors: the timer editor (dialog 165) and the temperature
// editor (dialog 101). The caller fills a fresh request for every opening; the editor
// writes the accepted value into the pending image and raises the item's flag, and
// never talks to the dryer itself.
#include "screen/Draw.h"
#include "setup/KeypadRules.h"

#include <QDialog>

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

class KeypadDialog : public QDialog {
public:
    // The command of a button: what a press of that button does.
    virtual void command(int id) = 0;
    QPushButton* key(int id) const;

    struct KeyDef {
        int id;
        const char* label;
        int x, y, w, h; // dialog units
    };

protected:
    KeypadDialog(QWidget* parent, int dialogId);
    void createKeys(const KeyDef* defs, int count);
    // Shows the "WARNING!" box over the editor.
    void warnOutOfRange();
    // After a key: the value display is repainted.
    void valueChanged();
    void setLabels(std::initializer_list<std::pair<int, int>> idAndString);
};

class TimerEditor : public KeypadDialog {
public:
    TimerEditor(QWidget* parent, const TimerEditRequest& request);
    void command(int id) override;
    const TimerEditRequest& request() const { return r_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TimerEditRequest r_;
};

class TemperatureEditor : public KeypadDialog {
public:
    TemperatureEditor(QWidget* parent, const TemperatureEditRequest& request);
    void command(int id) override;
    const TemperatureEditRequest& request() const { return r_; }
    bool siUnits() const { return si_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TemperatureEditRequest r_;
    bool si_;
};

// Modal; return the id of the button that closed the editor (1090 ACCEPT or 1089
// CANCEL; 1013 or 1001).
int openTimerEditor(QWidget* parent, const TimerEditRequest& request);
int openTemperatureEditor(QWidget* parent, const TemperatureEditRequest& request);

} // namespace setup
