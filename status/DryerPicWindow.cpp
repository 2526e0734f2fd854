#include "DryerPicWindow.h"

#include "Palette.h"
#include "PanelDialog.h"
#include "StatusScreens.h"
#include "Text.h"

#include <QMessageBox>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>

namespace status {

screen::DrawList dryerPictureDrawing(const dryer::DryerState& s, bool si, const PictureAnimation& a,
                                     const MoistureAverage& average)
{
    const PictureVariant v = choosePictureVariant(s);
    screen::DrawList d = pictureBackground(v, s, a);
    d.append(pictureOverlay(v, s, si, average));
    d.fill = screen::colour::black;
    d.layering = screen::Layering::linesUnderTexts;
    return d;
}

void paintDryerPicture(QPainter& p, const dryer::DryerState& s, bool si, const PictureAnimation& a,
                       const MoistureAverage& average)
{
    p.setRenderHint(QPainter::TextAntialiasing, true);
    screen::paint(p, dryerPictureDrawing(s, si, a, average), QRect(0, 0, DryerPicWindow::kWidth, DryerPicWindow::kHeight));
}

DryerPicWindow::DryerPicWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DRYER_PIC_WINDOW"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(0, 0, kWidth, kHeight);
}

void DryerPicWindow::renderInto(QImage& image)
{
    const dryer::DryerState& s = dryer::dryerState();
    PictureState& state = pictureState();
    // The notice check belongs to the one-module picture's paint: once per occurrence.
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
    if (image.size() != QSize(kWidth, kHeight))
        image = QImage(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    paintDryerPicture(p, s, dryer::decoderState().siUnits.load(std::memory_order_relaxed) != 0, state.animation,
                      state.average);
}

QImage DryerPicWindow::render()
{
    QImage image;
    renderInto(image);
    return image;
}

void DryerPicWindow::paintEvent(QPaintEvent* event)
{
    renderInto(buffer_);
    QPainter p(this);
    p.drawImage(event->rect(), buffer_, event->rect());
}

void DryerPicWindow::showNotice()
{
    Q_EMIT noticeShown();
    QMessageBox box(QMessageBox::NoIcon, text::fetchText(452), text::fetchText(451), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("BATCH_RUN_NOTICE"));
    platform::makePanelDialog(&box);
    box.exec();
}

} // namespace status
