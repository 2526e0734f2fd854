#pragma once
// DRYER_PIC_WINDOW: the animated dryer picture with its values, the left column of
// the main screen (0, 0, 240 x 420, no caption).
#include "screen/DrawnWindow.h"
#include "status/KeptView.h"
#include "status/PictureOverlay.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

namespace status {

// Everything the picture window shows: background and overlay of the chosen variant
// on black.
screen::DrawList dryerPictureDrawing(const dryer::DryerState& s, bool si, const PictureAnimation& a,
                                     const MoistureAverage& average);
// Draws it into a 240 x 420 area.
void paintDryerPicture(QPainter& p, const dryer::DryerState& s, bool si, const PictureAnimation& a,
                       const MoistureAverage& average);

// The still part of a picture drawing (its fill and the leading pictures that never
// move) drawn once into an image, and the drawing over it.
class StillBackground {
public:
    // What a whole paint of `list` (a window of `size`) draws inside `region`, the
    // still part copied from the kept image (spills around it, as screen::paint does).
    void paint(QPainter& p, const screen::DrawList& list, const QSize& size, const QRegion& region);
    // How often the still image has been drawn (tests).
    int redraws() const { return redraws_; }

private:
    QImage image_;
    screen::DrawList still_;
    int redraws_ = 0;
};

class DryerPicWindow : public screen::DrawnWindow {
    Q_OBJECT
public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 420;

    explicit DryerPicWindow(QWidget* parent = nullptr);

    // The picture as the next paint shows it (runs the notice check of a paint).
    QImage render();

    // Repaints what differs from the last paint: the moving parts on an animation
    // step, the values the decoder changed.
    Q_INVOKABLE void refreshChanged();

    const StillBackground& stillBackground() const { return still_; }

Q_SIGNALS:
    // The one-time batch-run notice box is about to open.
    void noticeShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What the values over the picture show besides the status image and the texts.
    struct AverageShown {
        double average = 0.0;
        double sum = 0.0;
        int warmup = 0;
        int count = 0;
        int index = 0;
        bool operator==(const AverageShown&) const = default;
    };

    screen::DrawList drawing();
    void noticeCheck();
    void showNotice();
    // The still part comes from its kept image.
    void drawInto(QPainter& p, const screen::DrawList& list, const QString& title, const QRegion& todo) override;

    StillBackground still_;
    screen::DrawList pending_; // worked out by the last refresh, for its paint
    QRegion pendingChanges_;   // where pending_ differs from what is shown
    bool hasPending_ = false;
    KeptView<AverageShown> overlay_; // the values over the picture, built on a change
};

} // namespace status
