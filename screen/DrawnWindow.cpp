#include "screen/DrawnWindow.h"

#include "platform/WindowMetrics.h"

#include <QPainter>
#include <QPaintEvent>

namespace screen {

DrawnWindow::DrawnWindow(QWidget* parent, bool captioned) : QWidget(parent), captioned_(captioned) {}

QRect DrawnWindow::area() const
{
    return captioned_ ? QRect(0, platform::kCaptionBarHeight, width(), height() - platform::kCaptionBarHeight) : rect();
}

QRect DrawnWindow::captionRect() const { return captioned_ ? QRect(0, 0, width(), platform::kCaptionBarHeight) : QRect(); }

void DrawnWindow::syncGeometry()
{
    // Some of these windows get their size from the main window after they are made.
    shown_.setGeometry(rect(), area(), captionRect());
}

QRegion DrawnWindow::changes(const DrawList& next, const QString& title)
{
    syncGeometry();
    return shown_.changes(next, title);
}

void DrawnWindow::updateChanges(const DrawList& next, const QString& title)
{
    const QRegion changed = changes(next, title);
    if (!changed.isEmpty())
        update(changed);
}

void DrawnWindow::paintDrawing(QPaintEvent* event, const DrawList& next, const QString& title)
{
    syncGeometry();
    paintTodo(event, next, title, shown_.take(next, event->region(), title));
}

void DrawnWindow::paintDrawing(QPaintEvent* event, const DrawList& next, const QRegion& knownChanges)
{
    syncGeometry();
    paintTodo(event, next, {}, shown_.take(next, event->region(), knownChanges));
}

void DrawnWindow::paintTodo(QPaintEvent* event, const DrawList& next, const QString& title, const QRegion& todo)
{
    // Into an image first: painted straight onto the screen, a partial paint would be
    // clipped, and Qt shades the edges of large text differently under a clip.
    QPainter p(this);
    // What changed outside this paint's region is drawn when it is asked for.
    const QRegion rest = paintThrough(p, scratch_, size(), todo, event->region(),
                                      [&](QPainter& sp) { drawInto(sp, next, title, todo); });
    if (!rest.isEmpty())
        update(rest);
}

void DrawnWindow::drawInto(QPainter& p, const DrawList& next, const QString& title, const QRegion& todo)
{
    const QRect client = area();
    paint(p, next, client, todo & client);
    // The caption bar goes over whatever of the list reached above the client area.
    if (todo.intersects(captionRect()))
        paintCaptionBar(p, width(), title);
}

} // namespace screen
