/*
 * Works out which part of a window has to be redrawn and brings just that part to it. ShownDrawing
 * keeps the last list and title taken: changes() compares new ones with them, and take() adds the
 * asked region and then remembers the new ones. The free functions do the pixel work: the drawing
 * goes into a scratch image first, and only the wanted rectangles are copied on.
 */
#include "screen/ShownDrawing.h"

#include <QPainter>

namespace screen {

ShownDrawing::ShownDrawing(const QRect& bounds, const QRect& area, const QRect& caption)
    : bounds_(bounds), area_(area), caption_(caption)
{
}

void ShownDrawing::setGeometry(const QRect& bounds, const QRect& area, const QRect& caption)
{
    if (bounds == bounds_ && area == area_ && caption == caption_)
        return;
    bounds_ = bounds;
    area_ = area;
    caption_ = caption;
    valid_ = false;
}

QRegion ShownDrawing::changes(const DrawList& next, const QString& title) const
{
    if (!valid_)
        return bounds_;
    QRegion region = changedRegion(shown_, next, area_);
    if (title != title_)
        region += caption_;
    return region & bounds_;
}

QRegion ShownDrawing::take(const DrawList& next, const QRegion& asked, const QString& title)
{
    // Must come before the assignments below: changes() compares against the old shown_ and
    // title_.
    const QRegion todo = (asked & bounds_) + changes(next, title);
    shown_ = next;
    title_ = title;
    valid_ = true;
    return todo;
}

QRegion ShownDrawing::take(const DrawList& next, const QRegion& asked, const QRegion& knownChanges)
{
    // The shortcut holds only for a drawing already shown without a title; otherwise the full
    // comparison runs.
    if (!valid_ || !title_.isEmpty())
        return take(next, asked);
    const QRegion todo = (asked & bounds_) + knownChanges;
    shown_ = next;
    return todo;
}

namespace {

// Draws into `scratch` (made `size` and `format`) and copies what of `todo` lies in
// `asked` onto `p`; returns the rest of `todo`.
QRegion drawAndCopy(QPainter& p, QImage& scratch, const QSize& size, QImage::Format format, const QRegion& todo,
                    const QRegion& asked, const std::function<void(QPainter&)>& draw)
{
    const QRegion now = todo & asked & QRect(QPoint(0, 0), size);
    if (!now.isEmpty()) {
        // The scratch keeps old pixels between calls, so `draw` has to cover everything in `now`.
        if (scratch.size() != size || scratch.format() != format)
            scratch = QImage(size, format);
        {
            // The inner scope ends this painter before the scratch is read.
            QPainter sp(&scratch);
            draw(sp);
        }
        copyRegion(p, scratch, now);
    }
    return todo - asked;
}

} // namespace

void redrawRegion(QImage& image, QImage& scratch, const QRegion& region, const std::function<void(QPainter&)>& draw)
{
    QPainter p(&image);
    // Replaces pixels, alpha included, instead of blending the scratch over the old ones.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    drawAndCopy(p, scratch, image.size(), image.format(), region, region, draw);
}

QRegion paintThrough(QPainter& p, QImage& scratch, const QSize& size, const QRegion& todo, const QRegion& asked,
                     const std::function<void(QPainter&)>& draw)
{
    return drawAndCopy(p, scratch, size, QImage::Format_RGB32, todo, asked, draw);
}

void copyRegion(QPainter& p, const QImage& from, const QRegion& region)
{
    // Under a clip of many rectangles (a window's paint region) Qt blends an image
    // span by span; clipped to the one rectangle it copies the rows.
    for (const QRect& r : region) {
        p.setClipRect(r);
        p.drawImage(r.topLeft(), from, r);
    }
    p.setClipping(false);
}

} // namespace screen
