#pragma once
// A window that shows one draw list (below its caption bar, when it has one) and
// repaints only where the list changed: the refresh asks for the changed region, and
// the paint draws what it was asked for plus every change, through a scratch image,
// so that a partial paint gives the pixels of a whole one.
#include "screen/Draw.h"
#include "screen/ShownDrawing.h"

#include <QImage>
#include <QString>
#include <QWidget>

class QPaintEvent;

namespace screen {

class DrawnWindow : public QWidget {
    Q_OBJECT
protected:
    // A captioned window draws its list below a caption bar of the window's width;
    // otherwise the list covers the whole window.
    DrawnWindow(QWidget* parent, bool captioned);

    // Where the window would change if `next` (under `title`) were drawn now.
    QRegion changes(const DrawList& next, const QString& title = {});
    // Asks for a repaint of those changes (nothing when there are none).
    void updateChanges(const DrawList& next, const QString& title = {});

    // The body of a paint event that shows `next` under `title`.
    void paintDrawing(QPaintEvent* event, const DrawList& next, const QString& title = {});
    // The same, with the changes that changes(next) gave while this drawing was shown.
    void paintDrawing(QPaintEvent* event, const DrawList& next, const QRegion& knownChanges);

    // What a whole paint of `next` draws inside `todo` (it may spill around it): the
    // list in the area, then the caption bar over its band.
    virtual void drawInto(QPainter& p, const DrawList& next, const QString& title, const QRegion& todo);

    // Where the list goes and the caption bar's band (empty without a caption).
    QRect area() const;
    QRect captionRect() const;

private:
    void syncGeometry();
    void paintTodo(QPaintEvent* event, const DrawList& next, const QString& title, const QRegion& todo);

    bool captioned_;
    ShownDrawing shown_;
    QImage scratch_;
};

} // namespace screen
