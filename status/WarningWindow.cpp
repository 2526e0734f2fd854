/*
 * Shows the warning view as a captioned pop-up and connects it to the live state. For a paint,
 * currentView gathers link, dryer, blink and cable state and carries out the paint's effects, and
 * the resulting list and title go to the drawing. refreshChanged builds the same view without the
 * effects, so looking for changes uses up no cable step and requests no resync. The constructor
 * registers the window as the one the ticks reach, so the window built last holds that place.
 */
#include "status/WarningWindow.h"

#include "screen/Palette.h"
#include "status/StatusScreens.h"
#include "text/ButtonFaces.h"
#include "text/Text.h"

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

WarningWindow::WarningWindow(QWidget* parent) : DrawnWindow(parent, true)
{
    setObjectName(QStringLiteral("WARNING_WINDOW"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(10, 20, kWidth, kHeight);
    setWindowTitle(QStringLiteral(" WARNING - DRYER SHUTTING DOWN! - 05"));
    help_ = new screen::PictureButton(kHelpCommand, this);
    help_->setObjectName(QStringLiteral("WARNING_HELP"));
    help_->setGeometry(195, 125 + kCaptionBarHeight, 200, 50);
    connect(help_, &QPushButton::clicked, this, &WarningWindow::helpCommand);
    // The help face is in the language, like every other button's.
    help_->setFaceEntry(72);
    hide();
    theInstance() = this;
}

// Cleared here, before the base classes are torn down, so that instance() does not hand out a
// half-destroyed window. The comparison leaves a newer window's registration alone.
WarningWindow::~WarningWindow()
{
    if (theInstance() == this)
        theInstance() = nullptr;
}

WarningWindow* WarningWindow::instance() { return theInstance(); }

void WarningWindow::reloadBitmaps() { help_->reloadFace(); }

void WarningWindow::helpCommand()
{
    const dryer::DryerState& s = dryer::dryerState();
    openWarningHelp(this, s.u8(dryer::off::warningNode), s.u8(dryer::off::warningCode), false);
}

WarningView WarningWindow::currentView(bool painting)
{
    const bool lost = linkLost(dryer::linkState());
    WarningState& w = warningState();
    if (lost && painting) {
        // Painting the lost connection asks the link to resynchronise.
        dryer::linkState().resyncRequest.store(1, std::memory_order_relaxed);
        // The tick sets this flag and the paint clears it, so several paints between two settings
        // move the dash once. Without it, blinking and uncovering would speed the dash up.
        if (blinkWord() & kCableStepBit) {
            blinkWord() &= ~kCableStepBit;
            stepCable(w.cablePosition, w.cableDirection);
        }
    }
    return warningView(dryer::dryerState(), lost, blinkPhase(), w.cablePosition);
}

void WarningWindow::drawInto(QPainter& p, const screen::DrawList& list, const QString& title, const QRegion& region)
{
    if (region.intersects(captionRect()))
        screen::paintCaptionBar(p, width(), title, screen::CaptionStyle::gradient);
    screen::paint(p, list, area(), region);
}

// Has the effects of a real paint: a call may use up the cable step that the next paint on screen
// would have taken.
QImage WarningWindow::render()
{
    const WarningView view = currentView(true);
    setWindowTitle(view.title);
    QImage image(size(), QImage::Format_RGB32);
    QPainter p(&image);
    drawInto(p, view.drawing, view.title, image.rect());
    return image;
}

void WarningWindow::refreshChanged()
{
    const WarningView view = currentView(false);
    updateChanges(view.drawing, view.title);
}

void WarningWindow::paintEvent(QPaintEvent* event)
{
    const WarningView view = currentView(true);
    setWindowTitle(view.title);
    paintDrawing(event, view.drawing, view.title);
}

} // namespace status
