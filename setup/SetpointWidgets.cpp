// Picture buttons and captioned panels of the setpoint screens, and the factories
// through which the main window creates the screens.
#include "SetpointScreens.h"

#include "ButtonFaces.h"
#include "Helpers.h"
#include "Palette.h"
#include "ScreenHub.h"
#include "Text.h"
#include "WindowMetrics.h"

#include <QPainter>
#include <QPaintEvent>
#include <QTimer>

namespace setup {

PictureButton::PictureButton(int id, int bitmapEntry, QWidget* parent) : QAbstractButton(parent), entry_(bitmapEntry)
{
    setObjectName(screen::controlName(id));
    // paintEvent() never draws this text; what the operator sees comes from the face alone.
    setText(QStringLiteral("SETUP"));
    setFocusPolicy(Qt::NoFocus);
    reloadFace();
    // A language change brings the faces of the new language.
    connect(text::buttonFaces(), &text::ButtonFaceNotifier::reloadRequested, this, &PictureButton::reloadFace);
    // Bound to pressed, not clicked, so the command starts on touch-down without waiting for the
    // release. The timer has the button as its context: if the button is destroyed before the
    // timer fires, the call is dropped. onPress is looked up only when it fires, so it may be set
    // after construction.
    connect(this, &QAbstractButton::pressed, this, [this] {
        // The command opens a dialog or leaves the screen: run it once the press has
        // been delivered, and give the button back its face first, as a dialog takes
        // the finger's press away.
        QTimer::singleShot(0, this, [this] {
            setDown(false);
            if (onPress)
                onPress();
        });
    });
}

void PictureButton::reloadFace()
{
    // The result may be null; paintEvent() handles that case, so nothing needs checking here.
    face_ = text::loadButtonBitmap(entry_);
    update();
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    if (face_.isNull()) {
        // A face the card has in no language: a plain face with its picture's name, so
        // that the button never stands empty.
        p.fillRect(r, screen::colour::silver);
        if (entry_ > 0)
            p.drawImage(r, text::loadButtonFace(entry_));
    } else if (isDown()) {
        // The face moves 2 pixels right and down, which leaves a black strip at the top and left.
        // The shade goes on last so that it covers the moved face and the strip alike.
        p.fillRect(r, screen::colour::black);
        p.drawImage(QPoint(2, 2), face_);
        p.fillRect(r, screen::colour::pressedShade);
    } else {
        p.drawImage(QPoint(0, 0), face_);
    }
    if (isDown()) {
        // The pen is 2 pixels wide and centred on the line, so the rectangle is drawn 1 pixel
        // inside the edge to keep the whole stroke visible. Buttons without a face get this frame
        // too, as their only sign of being pressed.
        p.setPen(QPen(screen::colour::black, 2));
        p.drawRect(r.adjusted(1, 1, -1, -1));
    }
}

void reloadButtonFaces(QWidget* root)
{
    if (!root)
        return;
    // Finds buttons at any depth below root, but not root itself.
    for (PictureButton* b : root->findChildren<PictureButton*>())
        b->reloadFace();
}

namespace {
constexpr int kClientEdge = 2;
}

CaptionedPanel::CaptionedPanel(const char* className, const char* caption, int titleString, const QRect& rect,
                               QWidget* parent)
    : QWidget(parent), caption_(QString::fromLatin1(caption)), titleString_(titleString)
{
    setObjectName(QString::fromLatin1(className));
    setProperty("clientTop", platform::kCaptionBarHeight + kClientEdge);
    // Qt does not clear the background for an opaque widget, so paintEvent() has to cover the
    // whole area itself: the caption bar at the top and the silver fill below it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(rect);
}

QPoint CaptionedPanel::clientOrigin() { return QPoint(kClientEdge, platform::kCaptionBarHeight + kClientEdge); }

void CaptionedPanel::paintEvent(QPaintEvent*)
{
    // Looked up at each paint, so a new language shows with the next repaint; the caption from the
    // constructor is the fallback.
    const QString title = screen::textOr(titleString_, caption_.toLatin1().constData());
    setWindowTitle(title);
    QPainter p(this);
    screen::paintCaptionBar(p, width(), title);
    // Sunken client edge.
    const QRect edge(0, platform::kCaptionBarHeight, width(), height() - platform::kCaptionBarHeight);
    p.fillRect(edge, screen::colour::silver);
    p.setPen(screen::colour::shadowGrey);
    p.drawLine(edge.topLeft(), edge.topRight());
    p.drawLine(edge.topLeft(), edge.bottomLeft());
    // Drawn after the grey lines, so the shared corners at top right and bottom left end up white.
    p.setPen(screen::colour::white);
    p.drawLine(edge.bottomLeft(), edge.bottomRight());
    p.drawLine(edge.topRight(), edge.bottomRight());
    p.setPen(screen::colour::black);
    // The second, black line lies 1 pixel inside the grey one, on the top and left only. Together
    // they fill the 2 pixels of kClientEdge.
    p.drawLine(edge.topLeft() + QPoint(1, 1), edge.topRight() + QPoint(-1, 1));
    p.drawLine(edge.topLeft() + QPoint(1, 1), edge.bottomLeft() + QPoint(1, -1));
    // The edge is taken off on both sides, and the caption once: a panel 300 wide has a client
    // area 296 wide, and its height is 4 less than what remains below the caption bar. The clip
    // keeps a drawing that runs over from painting on the edge or the caption.
    const QRect client(clientOrigin(), QSize(width() - 2 * kClientEdge, height() - clientOrigin().y() - kClientEdge));
    p.setClipRect(client);
    if (drawing)
        screen::paint(p, drawing(), client);
}

bool& autoStartConfigActive()
{
    // Callers get a reference to this one variable and set or clear it through that; it starts
    // false and lasts until the program ends.
    static bool active = false;
    return active;
}

TimerSelectWindow* createTimerSelectWindow(QWidget* mainWindow)
{
    auto* w = new TimerSelectWindow(mainWindow);
    w->setGeometry(0, 0, 640, 475);
    // An explicit hide() is needed: a child that was never hidden would appear together with its
    // parent when the main window is shown.
    w->hide();
    return w;
}

TempSelectWindow* createTempSelectWindow(QWidget* mainWindow)
{
    auto* w = new TempSelectWindow(mainWindow);
    w->setGeometry(0, 0, 640, 475);
    w->hide();
    return w;
}

screens::PlenumView* createPlenumView(QWidget* mainWindow) { return screens::createPlenumView(mainWindow); }

screens::BatchWindow* createBatchWindow(QWidget* mainWindow)
{
    // Installed before the window is made, so its timer buttons have an editor from the start. The
    // request is built at the time of the call and so uses the dryer state of that moment; only
    // the maximum and the default minutes come from the timer, the other limits are zero.
    screens::setBatchTimerEditor([](QWidget* parent, const screens::BatchTimer& timer) {
        const TimerLimits limits{timer.maxMinutes, 0, timer.defaultMinutes, 0, 0, 0};
        openTimerEditor(parent, timerRequestFor(dryer::dryerState(), timer.setpoint, timer.setpointItem, limits));
    });
    return screens::createBatchWindow(mainWindow);
}

void editGrainSetpointFromMoistureButton(QWidget* tempScreen, int offset, dryer::Item item)
{
    openTemperatureEditor(tempScreen, temperatureRequestFor(dryer::dryerState(), offset, item, 50, 160, 105));
}

void editGrainSetpointFromMoistureButton(QWidget* tempScreen)
{
    editGrainSetpointFromMoistureButton(tempScreen, dryer::off::grainTempSetpoint, dryer::itemGrainTempSetpoint);
}

void editThirdThenSecondGrainSetpoint(QWidget* tempScreen)
{
    // Nothing is returned from the first editor, so the second one opens whether or not the first
    // setpoint was changed.
    editGrainSetpointFromMoistureButton(tempScreen, dryer::off::grainTempSetpoint3, dryer::itemGrainTempSetpoint3);
    editGrainSetpointFromMoistureButton(tempScreen, dryer::off::grainTempSetpoint2, dryer::itemGrainTempSetpoint2);
}

} // namespace setup
