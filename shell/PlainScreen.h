#pragma once
// A child window of the main window drawn by the shell itself: its background and,
// for a captioned window, the caption bar with its window title. Screens whose own
// painter has not arrived yet are plain screens of their class.
#include "shell/ChildWindows.h"

#include "platform/WindowMetrics.h"

#include <QWidget>

namespace shell {

constexpr int kCaptionHeight = platform::kCaptionBarHeight;

class PlainScreen : public QWidget {
    Q_OBJECT
public:
    PlainScreen(const ChildWindowDef& def, QWidget* parent);

    bool captioned() const { return captioned_; }
    // The client area, below the caption bar.
    QRect clientRect() const;
    // Origin of client coordinates inside the widget.
    QPoint clientOrigin() const { return QPoint(0, captioned_ ? kCaptionHeight : 0); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    bool captioned_;
    QColor background_;
};

} // namespace shell
