#pragma once
// WARNING_WINDOW: pops up over the main screen on a warning from the dryer or a lost
// connection (10, 20, 600 x 325, captioned, hidden at start). Its help button
// (WARNING_HELP, command 0x8844) opens the warning help dialog 169.
#include "screen/DrawnWindow.h"
#include "screen/PictureButton.h"
#include "status/WarningView.h"

#include "platform/WindowMetrics.h"

#include <QImage>
#include <QPushButton>
#include <QWidget>

namespace status {

// Draws the view into the 600 x 305 client area (the painter's origin at its corner).
void paintWarning(QPainter& p, const WarningView& view);

class WarningWindow : public screen::DrawnWindow {
    Q_OBJECT
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 325;
    static constexpr int kHelpCommand = 0x8844;

    explicit WarningWindow(QWidget* parent = nullptr);
    ~WarningWindow() override;

    // The window the ticks drive; null when none exists.
    static WarningWindow* instance();

    // Reloads the help button's face (after a language change).
    void reloadBitmaps();

    // The window as the next paint draws it (with the paint's effects: the cable step
    // and, while the link is lost, the resync request).
    QImage render();

    // Repaints what differs from the last paint: the blinking headline, a new
    // warning, the lost connection coming or going.
    Q_INVOKABLE void refreshChanged();

public Q_SLOTS:
    // Command 0x8844: help for the dryer's current warning.
    void helpCommand();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The view a paint draws now, with the paint's effects when `painting`.
    WarningView currentView(bool painting);
    // What a whole paint draws inside `region` (spilling around it): the caption bar
    // first, the list over it.
    void drawInto(QPainter& p, const screen::DrawList& list, const QString& title, const QRegion& region) override;

    screen::PictureButton* help_;
};

} // namespace status
