#pragma once
// What a window last drew, so that it repaints only what changed.
//
// A window keeps its pixels between paints (its own image, or the backing store of
// the screen). A refresh asks for the region where the new drawing differs from the
// shown one; a paint draws the region it was asked for plus whatever else differs, so
// that the kept pixels always match one drawing, and asks again for the part outside
// its own region.
#include "screen/Draw.h"

#include <QImage>
#include <QString>

#include <functional>

namespace screen {

class ShownDrawing {
public:
    // The list is drawn into `area` of a window (or image) whose rectangle is `bounds`;
    // `caption` is the band above the area drawn with the title, empty for none.
    ShownDrawing(const QRect& bounds, const QRect& area, const QRect& caption = {});
    ShownDrawing() = default;
    // A window that gets its size later sets it here; a new geometry draws all again.
    void setGeometry(const QRect& bounds, const QRect& area, const QRect& caption = {});

    // Where the window would change if `next` (with `title`) were drawn now: all of it
    // before the first paint.
    QRegion changes(const DrawList& next, const QString& title = {}) const;

    // A paint of `asked`: what to draw now (asked, clipped to the window, and every
    // change), remembered as shown. The caller draws the caption band where the result
    // meets captionRect(), then the list with paint(p, next, area(), result).
    QRegion take(const DrawList& next, const QRegion& asked, const QString& title = {});
    // The same, with the changes that changes(next) gave while this drawing was shown.
    QRegion take(const DrawList& next, const QRegion& asked, const QRegion& knownChanges);

    const QRect& area() const { return area_; }
    const QRect& captionRect() const { return caption_; }

private:
    QRect bounds_, area_, caption_;
    DrawList shown_;
    QString title_;
    bool valid_ = false;
};

// A paint of a window of `size` that must draw `todo` and may show `asked` (its
// paint event's region): `draw` paints into `scratch` (made that size) what a whole
// paint gives there, and may spill around it; what of `todo` lies in `asked` is copied
// straight onto the window's painter. The window keeps no image of its own: every
// pixel asked for is drawn from the list. Returns the rest of `todo`, for the window
// to ask for.
QRegion paintThrough(QPainter& p, QImage& scratch, const QSize& size, const QRegion& todo, const QRegion& asked,
                     const std::function<void(QPainter&)>& draw);

// Brings `image` up to date inside `region`: `draw` paints into `scratch` (made the
// image's size and format) what a whole paint gives there, and may spill around it;
// only the region is copied over.
void redrawRegion(QImage& image, QImage& scratch, const QRegion& region, const std::function<void(QPainter&)>& draw);

// Copies `region` of `from` onto a painter at the same coordinates (the painter's
// own clip is set for each rectangle and off after).
void copyRegion(QPainter& p, const QImage& from, const QRegion& region);

} // namespace screen
