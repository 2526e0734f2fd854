#pragma once
// DRYER_RIGHT_STATUS_BAR_WINDOW: the status bar across the top of the right half
// (240, 0, 400 x 40, no caption).
#include "screen/DrawnWindow.h"
#include "status/KeptView.h"
#include "status/StatusBarView.h"

#include <QImage>
#include <QWidget>

namespace status {

void paintStatusBar(QPainter& p, const StatusBarView& view);

class RightStatusBar : public screen::DrawnWindow {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 40;

    explicit RightStatusBar(QWidget* parent = nullptr);
    QImage render() const;

    // Repaints what differs from the last paint (a blinking row, a new text); the
    // decoder's text-rectangle refreshes come here as well.
    Q_INVOKABLE void refreshChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const screen::DrawList& drawing();

    KeptView<bool> view_; // with the blink phase
};

} // namespace status
