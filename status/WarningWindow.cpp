#include "WarningWindow.h"

#include "Palette.h"
#include "StatusScreens.h"
#include "Text.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPointer>

namespace status {

using platform::kCaptionBarHeight;

namespace {

QPointer<WarningWindow>& theInstance()
{
    static QPointer<WarningWindow> window;
    return window;
}

} // namespace

void paintWarning(QPainter& p, const WarningView& view)
{
    screen::paint(p, view.drawing, QRect(0, 0, WarningWindow::kWidth, WarningWindow::kHeight - kCaptionBarHeight));
}

BitmapButton::BitmapButton(int commandId, QWidget* parent) : QPushButton(parent), commandId_(commandId)
{
    setFocusPolicy(Qt::NoFocus);
}

void BitmapButton::setFace(const QImage& face)
{
    face_ = face;
    update();
}

void BitmapButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (face_.isNull()) {
        // No face on the card: the button stays blank.
        p.fillRect(rect(), screen::colour::silver);
        return;
    }
    p.drawImage(QRect(QPoint(0, 0), face_.size()), face_);
    if (isDown())
        p.fillRect(rect(), screen::colour::pressedShade);
}

WarningWindow::WarningWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WARNING_WINDOW"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(10, 20, kWidth, kHeight);
    setWindowTitle(QStringLiteral(" WARNING - DRYER SHUTTING DOWN! - 05"));
    help_ = new BitmapButton(kHelpCommand, this);
    help_->setObjectName(QStringLiteral("WARNING_HELP"));
    help_->setGeometry(195, 125 + kCaptionBarHeight, 200, 50);
    connect(help_, &QPushButton::clicked, this, &WarningWindow::helpCommand);
    reloadBitmaps();
    hide();
    theInstance() = this;
}

WarningWindow::~WarningWindow()
{
    if (theInstance() == this)
        theInstance() = nullptr;
}

WarningWindow* WarningWindow::instance() { return theInstance(); }

void WarningWindow::reloadBitmaps() { help_->setFace(text::loadButtonFace(72)); }

void WarningWindow::helpCommand()
{
    const dryer::DryerState& s = dryer::dryerState();
    openWarningHelp(this, s.u8(dryer::off::warningNode), s.u8(dryer::off::warningCode), false);
}

void WarningWindow::renderInto(QImage& image)
{
    const bool lost = linkLost(dryer::linkState());
    WarningState& w = warningState();
    if (lost) {
        // Painting the lost connection asks the link to resynchronise.
        dryer::linkState().resyncRequest.store(1, std::memory_order_relaxed);
        if (blinkWord() & kCableStepBit) {
            blinkWord() &= ~kCableStepBit;
            stepCable(w.cablePosition, w.cableDirection);
        }
    }
    const WarningView view = warningView(dryer::dryerState(), lost, blinkPhase(), w.cablePosition);
    setWindowTitle(view.title);
    if (image.size() != size())
        image = QImage(size(), QImage::Format_RGB32);
    QPainter p(&image);
    screen::paintCaptionBar(p, width(), view.title, screen::CaptionStyle::gradient);
    p.translate(0, kCaptionBarHeight);
    paintWarning(p, view);
}

QImage WarningWindow::render()
{
    QImage image;
    renderInto(image);
    return image;
}

void WarningWindow::paintEvent(QPaintEvent* event)
{
    renderInto(buffer_);
    QPainter p(this);
    p.drawImage(event->rect(), buffer_, event->rect());
}

} // namespace status
