#pragma once
// The setpoint screens of the main window: the timer selection screen
// (TIMER_SELECT_WINDOW) and the temperature setpoint screen (TEMP_SELECT_WINDOW), the
// picture buttons and captioned panels they are built from, and the entry points the
// main window uses for the moisture-control button and the batch drying window.
#include "status/BatchWindow.h"
#include "setup/KeypadEditors.h"
#include "status/PlenumView.h"

#include "screen/PictureButton.h"

#include <QAbstractButton>
#include <QImage>

#include <array>
#include <functional>

namespace setup {

// ---------------------------------------------------------------------------------
// Building blocks

// The picture buttons are the screens' one picture button; setup's screens name it
// as their own.
using screen::PictureButton;

// A captioned child window on a light grey background with a sunken client edge; it
// draws its caption bar and then what `drawing` gives, in its client area.
class CaptionedPanel : public QWidget {
public:
    CaptionedPanel(const char* className, const char* caption, int titleString, const QRect& rect, QWidget* parent);
    std::function<screen::DrawList()> drawing;
    // Top-left of the client area inside the panel.
    static QPoint clientOrigin();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString caption_;
    int titleString_;
};

// ---------------------------------------------------------------------------------
// Timer selection screen

struct TimerDef {
    const char* name;
    int buttonId;
    int bitmapEntry;
    int offset; // minutes, then seconds
    dryer::Item item;
    TimerLimits limits;
};
// Load startup delay, out of grain, fan delay, cool-down, unload cleanout.
extern const std::array<TimerDef, 5> kTimerDefs;
enum class TimerPanel : uint8_t { load, outOfGrain, fan, unload };

// What a panel draws in its client area.
screen::DrawList timerPanelDrawing(TimerPanel panel, const dryer::DryerState& s, uint32_t previousLoadTime);
// The picture button command: opens the timer editor for timer `index` of kTimerDefs.
void editTimerSetpoint(QWidget* parent, int index);

class TimerSelectWindow : public QWidget {
public:
    explicit TimerSelectWindow(QWidget* parent);
    CaptionedPanel* panel(TimerPanel p) const { return panels_[static_cast<int>(p)]; }
    PictureButton* button(int id) const;
    // The exit button: back to the main screen.
    void exit();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::array<CaptionedPanel*, 4> panels_{};
};

// ---------------------------------------------------------------------------------
// Temperature setpoint screen

enum class TempSetpoint : uint8_t {
    plenum1, plenum2, plenum3, plenum4, plenum5, plenum6, plenumLow, plenum2Low, grain, grainHigh, grainLow
};
struct TempSetpointDef {
    int offset; // low byte first, degrees F
    dryer::Item item;
    uint16_t min, max, defaultValue;
};
const TempSetpointDef& tempSetpointDef(TempSetpoint which);

// The buttons of both panels, in this order.
enum class TempButton : uint8_t {
    plenum1, plenum2, plenum3, plenum4, plenum5, plenum6, plenumLow, plenumHigh, plenum2Low, plenum2High,
    grain, grainHigh, grainLow, count
};
struct TempButtonDef {
    int id;
    int bitmapEntry;
    QRect rect; // in the panel's client area
};
const TempButtonDef& tempButtonDef(TempButton b);

using TempButtonVisibility = std::array<bool, static_cast<size_t>(TempButton::count)>;
// Which buttons are shown. In drying modes other than 0 and 1 the plenum buttons keep
// the visibility they had (`previous`).
TempButtonVisibility tempButtonVisibility(const dryer::DryerState& s, const TempButtonVisibility& previous);
// The setpoint a button edits; the grain button edits the high grain setpoint in
// drying mode 3.
TempSetpoint tempButtonSetpoint(TempButton b, uint8_t dryingMode);
// Whether a press of the button does anything with this fan/heater count code.
bool tempButtonPressAllowed(TempButton b, uint8_t fanHeaterCount);

screen::DrawList plenumPanelDrawing(const dryer::DryerState& s, bool siUnits);
screen::DrawList grainPanelDrawing(const dryer::DryerState& s, bool siUnits);

// A button's command: opens the temperature editor over `tempScreen` for the setpoint
// the button edits (nothing when the dryer has no such plenum).
void editTempSetpoint(QWidget* tempScreen, TempButton b);

class TempSelectWindow : public QWidget {
public:
    explicit TempSelectWindow(QWidget* parent);
    CaptionedPanel* plenumPanel() const { return plenum_; }
    CaptionedPanel* grainPanel() const { return grain_; }
    PictureButton* button(TempButton b) const { return buttons_[static_cast<size_t>(b)]; }
    PictureButton* button(int id) const;
    // Applies the visibility rule (each paint does it too).
    void updateButtons();
    // The exit button: back to the auto-start configuration or to the main screen.
    void exit();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    CaptionedPanel* plenum_;
    CaptionedPanel* grain_;
    std::array<PictureButton*, static_cast<size_t>(TempButton::count)> buttons_{};
    TempButtonVisibility visible_{};
};

// Set by the setup menu while the auto-start configuration is in progress, cleared by
// the auto-start wizard; the temperature screen's exit returns there while it is set.
bool& autoStartConfigActive();

// ---------------------------------------------------------------------------------
// For the main window

// The two selection screens, created hidden at (0, 0), 640 x 475.
TimerSelectWindow* createTimerSelectWindow(QWidget* mainWindow);
TempSelectWindow* createTempSelectWindow(QWidget* mainWindow);
// The right-hand panel views; the batch window's timer buttons open the timer editor.
screens::PlenumView* createPlenumView(QWidget* mainWindow);
screens::BatchWindow* createBatchWindow(QWidget* mainWindow);

// The moisture-control button's temperature editor: 50 to 160 degrees F, default 105,
// for the grain temperature setpoint at `offset` (149, 151 or 153) with its item,
// opened over the temperature screen.
void editGrainSetpointFromMoistureButton(QWidget* tempScreen, int offset, dryer::Item item);
// The button's paths: the grain setpoint (149, item 0x095); and in drying mode 3 the
// third (153, 0x099) and then the second (151, 0x097) grain setpoint one after the
// other.
void editGrainSetpointFromMoistureButton(QWidget* tempScreen);
void editThirdThenSecondGrainSetpoint(QWidget* tempScreen);

} // namespace setup
