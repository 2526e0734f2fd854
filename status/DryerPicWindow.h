#pragma once
// DRYER_PIC_WINDOW: the animated dryer picture with its values, the left column of
// the main screen (0, 0, 240 x 420, no caption).
#include "PictureOverlay.h"

#include <QImage>
#include <QWidget>

namespace status {

// Everything the picture window shows: background and overlay of the chosen variant
// on black.
screen::DrawList dryerPictureDrawing(const dryer::DryerState& s, bool si, const PictureAnimation& a,
                                     const MoistureAverage& average);
// Draws it into a 240 x 420 area.
void paintDryerPicture(QPainter& p, const dryer::DryerState& s, bool si, const PictureAnimation& a,
                       const MoistureAverage& average);

class DryerPicWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 420;

    explicit DryerPicWindow(QWidget* parent = nullptr);

    // The picture as the next paint shows it (runs the notice check of a paint).
    QImage render();

Q_SIGNALS:
    // The one-time batch-run notice box is about to open.
    void noticeShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void renderInto(QImage& image);
    void showNotice();

    QImage buffer_;
};

} // namespace status
