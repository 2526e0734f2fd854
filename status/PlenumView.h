#pragma once
// The plenum view (CUSTOM_VIEW_WINDOW) of the main screen's right-hand panel: per
// fan/heater the plenum temperature, its setpoint and a state line.
#include "screen/Draw.h"
#include "screen/DrawnWindow.h"
#include "link/DryerState.h"
#include "status/KeptView.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <variant>

namespace screens {

// 0 draws nothing but the background; otherwise 1, 2, 3, 4 or 6 plenums.
int plenumLayout(const dryer::DryerState& s);

struct StateLine {
    int stringNumber;
    QColor colour;
};
// The one-line state of fan/heater n (1 to 6). The bit form serves the layouts for one
// to three plenums; the value form (four and six) tests the temperature instead of the
// two sensor bits.
StateLine plenumStateLine(const dryer::DryerState& s, int n, bool valueForm);

// Everything the plenum view draws in its client area (400 x 155), texts resolved.
screen::DrawList plenumViewDrawing(const dryer::DryerState& s, bool siUnits);

class PlenumView : public screen::DrawnWindow {
    Q_OBJECT
public:
    explicit PlenumView(QWidget* parent = nullptr);

    // Repaints what differs from the last paint: the decoder names a fan/heater's
    // entry, and only the values that changed there are drawn again.
    Q_INVOKABLE void refreshChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const screen::DrawList& drawing();

    status::KeptView<std::monostate> view_;
};

// The main window's factory: created hidden, with its class name as object name and
// its rectangle on the panel.
PlenumView* createPlenumView(QWidget* mainWindow);

} // namespace screens
