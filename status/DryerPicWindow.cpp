#include "status/DryerPicWindow.h"

#include "screen/MessageBox.h"
#include "screen/Palette.h"
#include "status/StatusScreens.h"
#include "text/Text.h"

#include <QMessageBox>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>

namespace status {

namespace {

// The picture of a variant: its background with the moving parts, the values over it.
screen::DrawList composePicture(PictureVariant v, const dryer::DryerState& s, const PictureAnimation& a,
                                const screen::DrawList& overlay)
{
    screen::DrawList d = pictureBackground(v, s, a);
    d.append(overlay);
    d.fill = screen::colour::black;
    d.layering = screen::Layering::linesUnderTexts;
    return d;
}

} // namespace

screen::DrawList dryerPictureDrawing(const dryer::DryerState& s, bool si, const PictureAnimation& a,
                                     const MoistureAverage& average)
{
    const PictureVariant v = choosePictureVariant(s);
    return composePicture(v, s, a, pictureOverlay(v, s, si, average));
}

void paintDryerPicture(QPainter& p, const dryer::DryerState& s, bool si, const PictureAnimation& a,
                       const MoistureAverage& average)
{
    p.setRenderHint(QPainter::TextAntialiasing, true);
    screen::paint(p, dryerPictureDrawing(s, si, a, average), QRect(0, 0, DryerPicWindow::kWidth, DryerPicWindow::kHeight));
}

void StillBackground::paint(QPainter& p, const screen::DrawList& list, const QSize& size, const QRegion& region)
{
    // Boxes go under the pictures in every layering but one; there the fill alone is still.
    screen::DrawList still;
    still.fill = list.fill;
    still.layering = list.layering;
    size_t n = 0;
    if (list.layering != screen::Layering::bitmapsOnTop) {
        still.boxes = list.boxes;
        while (n < list.bitmaps.size() && stillPicture(list.bitmaps[n].id))
            ++n;
        still.bitmaps.assign(list.bitmaps.begin(), list.bitmaps.begin() + static_cast<std::ptrdiff_t>(n));
    }
    if (image_.size() != size || !(still.fill == still_.fill) || still.boxes != still_.boxes ||
        still.bitmaps != still_.bitmaps) {
        image_ = QImage(size, QImage::Format_RGB32);
        image_.fill(Qt::black);
        QPainter ip(&image_);
        screen::paint(ip, still, QRect(QPoint(0, 0), size));
        still_ = std::move(still);
        ++redraws_;
    }
    screen::DrawList moving = list;
    moving.fill = QColor();
    if (list.layering != screen::Layering::bitmapsOnTop)
        moving.boxes.clear();
    moving.bitmaps.erase(moving.bitmaps.begin(), moving.bitmaps.begin() + static_cast<std::ptrdiff_t>(n));
    for (const QRect& r : region)
        p.drawImage(r.topLeft(), image_, r);
    screen::paint(p, moving, QRect(QPoint(0, 0), size), region);
}

DryerPicWindow::DryerPicWindow(QWidget* parent) : DrawnWindow(parent, false)
{
    setObjectName(QStringLiteral("DRYER_PIC_WINDOW"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(0, 0, kWidth, kHeight);
}

screen::DrawList DryerPicWindow::drawing()
{
    const dryer::DryerState& s = dryer::dryerState();
    const PictureState& picture = pictureState();
    const MoistureAverage& m = picture.average;
    const bool si = dryer::decoderState().siUnits.load(std::memory_order_relaxed) != 0;
    const PictureVariant v = choosePictureVariant(s);
    const AverageShown average{m.moistureAverage, m.sampleSum, m.averageWarmup, m.sampleCount, m.sampleIndex};
    // Only the moving parts are new each step; the values are built on a change.
    return composePicture(v, s, picture.animation, overlay_.get(average, [&] { return pictureOverlay(v, s, si, m); }));
}

void DryerPicWindow::noticeCheck()
{
    const dryer::DryerState& s = dryer::dryerState();
    PictureState& state = pictureState();
    // The notice check belongs to the one-module picture's paint: once per occurrence.
    // A refresh runs it too, so that it is not missed while nothing visible changes.
    if (choosePictureVariant(s) == PictureVariant::oneModule) {
        if (batchRunNoticeCondition(s)) {
            if (!state.batchRunNoticeShown) {
                state.batchRunNoticeShown = true;
                // A message box cannot run inside a paint; it opens right after it.
                QTimer::singleShot(0, this, &DryerPicWindow::showNotice);
            }
        } else {
            state.batchRunNoticeShown = false;
        }
    }
}

QImage DryerPicWindow::render()
{
    noticeCheck();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    paintDryerPicture(p, dryer::dryerState(), dryer::decoderState().siUnits.load(std::memory_order_relaxed) != 0,
                      pictureState().animation, pictureState().average);
    return image;
}

void DryerPicWindow::refreshChanged()
{
    noticeCheck();
    screen::DrawList next = drawing();
    // A frame's effects and the animation step ask in the same tick.
    if (hasPending_ && next == pending_)
        return;
    const QRegion changed = changes(next);
    if (!changed.isEmpty()) {
        // The paint that follows draws this list: the picture is worked out once a tick.
        pending_ = std::move(next);
        pendingChanges_ = changed;
        hasPending_ = true;
        update(changed);
    }
}

void DryerPicWindow::showEvent(QShowEvent* event)
{
    // A list worked out while hidden is old news by now.
    hasPending_ = false;
    QWidget::showEvent(event);
}

void DryerPicWindow::paintEvent(QPaintEvent* event)
{
    noticeCheck();
    // Nothing is shown between a refresh and its paint: the refresh's changes still hold.
    const bool pending = hasPending_;
    const screen::DrawList next = pending ? std::move(pending_) : drawing();
    hasPending_ = false;
    if (pending)
        paintDrawing(event, next, pendingChanges_);
    else
        paintDrawing(event, next);
}

void DryerPicWindow::drawInto(QPainter& p, const screen::DrawList& list, const QString&, const QRegion& todo)
{
    p.setRenderHint(QPainter::TextAntialiasing, true);
    still_.paint(p, list, size(), todo);
}

void DryerPicWindow::showNotice()
{
    Q_EMIT noticeShown();
    screen::ask(this, {text::fetchText(452), text::fetchText(451), QMessageBox::Ok, QMessageBox::NoIcon,
                       QStringLiteral("BATCH_RUN_NOTICE")});
}

} // namespace status
