/*
 * Runs the auto-start screens: a wizard window for the grain and two moisture values, a question
 * that starts or cancels the run, and a status dialog with a timeline. The grain and the start bit
 * are first written as pending values in the dryer state; raising their items, on leaving the
 * wizard or answering the question, passes them on. The question serves both the wizard and the
 * status dialog, and the active bit decides whether Yes means start or cancel. The status dialog
 * keeps its chart as an image, redrawn only when its inputs or size change, and paints the moving
 * cursor on top.
 */
#include "moisture/AutoStart.h"

#include "screen/HelpBox.h"

#include "moisture/MoistureDialogs.h"
#include "moisture/MoistureHooks.h"

#include "screen/Helpers.h"
#include "screen/Palette.h"

#include "text/ButtonFaces.h"
#include "screen/MessageBox.h"
#include "logs/ShutdownHistory.h"
#include "platform/PanelDialog.h"
#include "pictures/Pictures.h"
#include "screen/ScreenHub.h"
#include "setup/SetpointScreens.h"
#include "text/Text.h"
#include "platform/WindowMetrics.h"

#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>

namespace moisture {

using namespace dryer;
using screen::rectLTRB;
namespace colour = screen::colour;

// The button ids must stay consecutive and in the order of the grain values, because the wizard's
// command() gets the grain by subtracting the first id from the pressed one. The position in the
// table equals the value as well.
const std::array<Grain, 12> kGrains = {{
    {0, 37018, "Corn", 50},   {1, 37019, "Soy Beans", 51},  {2, 37020, "Wheat", 52},   {3, 37021, "Barley", 53},
    {4, 37022, "Rice", 54},   {5, 37023, "Canola", 55},     {6, 37024, "Flax", 56},    {7, 37025, "Hemp", 57},
    {8, 37026, "Milo", 58},   {9, 37027, "Pistachios", 59}, {10, 37028, "Rye", 60},    {11, 37029, "Oats", 61},
}};

// One state for the whole program, created at first use. It holds the wizard's page, which
// therefore survives hiding the window, and the mark that the finished message was shown.
AutoStartState& autoStartState()
{
    static AutoStartState s;
    return s;
}

namespace {

const char* const kWizardClass = "AUTO_START_CONFIG_WINDOW";

// The value counts tenths: 155 becomes 15.5, and 7 becomes 0.7.
QString tenthsValue(uint16_t v)
{
    return QString::asprintf("%d.%01d", v / 10, v % 10);
}

struct WizardButtonDef {
    int id;
    QRect rect;
    int entry;    // language button face, or 0
    int resource; // program bitmap, or 0
    int page;     // 0: every page
};

// Both the constructor and updatePageButtons() go through this list, so a button added here is
// created and also shown or hidden with its page.
std::vector<WizardButtonDef> wizardButtons()
{
    std::vector<WizardButtonDef> b = {
        {wizardKey::grainPage, QRect(5, 5, 120, 60), 48, 0, 0},
        {wizardKey::moisturePage, QRect(5, 75, 120, 60), 49, 0, 0},
        {wizardKey::initiate, QRect(439, 395, 160, 47), 62, 0, 0},
        {wizardKey::exit, QRect(240, 395, 160, 47), 41, 0, 0},
        {wizardKey::incomingMoisture, QRect(210, 100, 200, 60), 0, kIncomingMoistureFace, moisturePage},
        {wizardKey::moistureSetpoint, QRect(210, 250, 200, 60), 0, kMoistureSetpointFace, moisturePage},
    };
    for (const Grain& g : kGrains)
        b.push_back({g.buttonId, grainButtonRect(g.value), g.bitmapEntry, 0, grainPage});
    return b;
}

} // namespace

// Grains 0 to 5 fill the left column and 6 to 11 the right one. Grain 7 is second on the right: x
// 330, y 20 + 50 * 1 = 70.
QRect grainButtonRect(int grain)
{
    const bool left = grain < 6;
    return QRect(left ? 180 : 330, 20 + 50 * (left ? grain : grain - 6), 100, 40);
}

QRect grainMarkerRect(int grain)
{
    // A circle of radius 10 from the given corner, level with the middle of its button.
    const QPoint at = grain < 6 ? QPoint(290, 50 * grain + 30) : QPoint(440, 50 * grain - 270);
    // For grain 7 the circle runs from y 50 * 7 - 270 = 80 to 100. Its middle, 90, is that of the
    // button, which runs from 70 to 110.
    return QRect(at, QSize(20, 20));
}

screen::DrawList wizardDrawing(const DryerState& s, int page)
{
    screen::DrawList d;
    d.fill = colour::black;
    d.line({20, 380}, {620, 380}, 1, colour::dividerGrey);
    d.lines.back().dashed = true;
    d.line({160, 10}, {160, 375}, 1, colour::dividerGrey);
    d.lines.back().dashed = true;
    if (page == grainPage) {
        // The pending value is drawn, not the one reported by the dryer, so the marker follows a
        // press at once. A value of 12 or more has no button and gets no marker.
        const int grain = s.pendingU8(off::setting285);
        if (grain < static_cast<int>(kGrains.size()))
            d.ellipse(grainMarkerRect(grain), colour::red);
    } else if (page == moisturePage) {
        const screen::FontSpec big = screen::tahoma(50, 700);
        // The two values are stored in opposite byte orders, the first with its low byte first and
        // the second with its high byte first. Read the wrong way round, 155 would show as 3968.0
        // instead of 15.5.
        d.text(tenthsValue(s.le16(off::autoStartMoistureIn)), 0, rectLTRB(450, 100, 640, 200), big, colour::yellow);
        d.text(tenthsValue(s.be16(off::moistureSetpoint)), 0, rectLTRB(450, 250, 640, 350), big, colour::blue);
    }
    return d;
}

StatusLine statusLine(const DryerState& s)
{
    // Several bits may be set together, so the order of the tests decides: finished wins over
    // paused, and paused over in progress.
    const uint8_t st = s.u8(off::autoStartStatus);
    if (st & bits::autoStartStatus::finished)
        return {screen::T(506), 506, colour::blue};
    if (st & bits::autoStartStatus::paused)
        return {screen::T(504), 504, colour::yellow};
    if (st & bits::autoStartStatus::inProgress)
        return {screen::T(503), 503, colour::green};
    // The panel's own wording, typing error included.
    return {QStringLiteral("Auto-Start Status Unkown"), 0, colour::white};
}

screen::DrawList statusDrawing(const DryerState& s)
{
    screen::DrawList d;
    d.fill = colour::timelineBackground;
    const StatusLine line = statusLine(s);
    d.text(line.text, line.stringNumber, rectLTRB(0, 0, 640, 50), screen::tahoma(30, 900), line.colour,
           screen::Align::centre);
    d.append(autoStartChart(s));
    return d;
}

// ---------------------------------------------------------------------------------
// Wizard window

AutoStartConfigWindow::AutoStartConfigWindow(QWidget* parent) : QWidget(parent)
{
    // wizardWindow() finds the window by this name.
    setObjectName(QLatin1String(kWizardClass));
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (const WizardButtonDef& def : wizardButtons()) {
        auto* b = new screen::PictureButton(def.id, this);
        // The exit face of the other screens (159 x 41) sits in a taller button here:
        // copied as it is, not stretched.
        b->setFit(screen::PictureButton::Fit::atCorner);
        // The language's faces come back after a language change; the program's own
        // have no language.
        if (def.entry)
            b->setFaceEntry(def.entry);
        else
            b->setFace(pictures::bitmap(def.resource));
        b->setGeometry(def.rect.translated(platform::clientOrigin()));
        b->setVisible(def.page == 0 || def.page == autoStartState().wizardPage);
        // The handler outlives the list this loop runs over, so it captures a copy of the id and
        // not the definition.
        const int id = def.id;
        b->onPress = [this, id] { command(id); };
    }
}

screen::PictureButton* AutoStartConfigWindow::button(int id) const
{
    return findChild<screen::PictureButton*>(screen::controlName(id), Qt::FindDirectChildrenOnly);
}

// Runs at every paint as well, so it calls setVisible() only on a real change and does not cause
// needless repaints. isVisibleTo() gives the button's own state even while the wizard is hidden.
void AutoStartConfigWindow::updatePageButtons()
{
    const int page = autoStartState().wizardPage;
    for (const WizardButtonDef& def : wizardButtons()) {
        screen::PictureButton* b = button(def.id);
        const bool shown = def.page == 0 || def.page == page;
        if (b && b->isVisibleTo(this) != shown)
            b->setVisible(shown);
    }
}

// Page, grain and moisture presses fall through to the refresh at the end. The start question and
// the exit return early, as both can hide this window.
void AutoStartConfigWindow::command(int id)
{
    auto& s = dryerState();
    auto& st = autoStartState();
    if (id == wizardKey::grainPage || id == wizardKey::moisturePage) {
        st.wizardPage = id == wizardKey::grainPage ? grainPage : moisturePage;
    } else if (id >= wizardKey::firstGrain && id < wizardKey::firstGrain + static_cast<int>(kGrains.size())) {
        // Only stored as pending here. The item is raised later, by the exit button or by the
        // answer to the start question.
        s.setPending(off::setting285, static_cast<uint8_t>(id - wizardKey::firstGrain));
    } else if (id == wizardKey::incomingMoisture || id == wizardKey::moistureSetpoint) {
        openMoistureSetpoint(this, id == wizardKey::incomingMoisture ? mode::autoStartMoistureIn
                                                                     : mode::moistureSetpoint);
    } else if (id == wizardKey::initiate) {
        openAutoStartQuestion(this);
        return;
    } else if (id == wizardKey::exit) {
        leaveWizard();
        // The chosen grain goes to the dryer even without a start.
        s.raise(itemSetting285);
        return;
    } else {
        return;
    }
    updatePageButtons();
    update();
}

void AutoStartConfigWindow::paintEvent(QPaintEvent*)
{
    // The page lives in the shared state and may differ from the buttons shown, so they are
    // matched before drawing.
    updatePageButtons();
    QPainter p(this);
    screen::paint(p, wizardDrawing(dryerState(), autoStartState().wizardPage),
                  QRect(platform::clientOrigin(), QSize(width(), height() - platform::kCaptionBarHeight)));
    screen::paintCaptionBar(p, width(), windowTitle());
}

// Looked up afresh at each call; null without a main window or when it has no wizard, which
// callers must test.
AutoStartConfigWindow* wizardWindow()
{
    QWidget* main = screens::hub().mainWindow;
    return main ? main->findChild<AutoStartConfigWindow*>(QLatin1String(kWizardClass)) : nullptr;
}

// Ends the configuration but only hides the window, so it can be shown again. The active flag is
// cleared here, so a caller that needs to know whether the wizard was open must read it first.
// Nothing is raised: keeping the chosen grain is up to the caller.
void leaveWizard()
{
    setup::autoStartConfigActive() = false;
    decoderState().layoutEnabled.store(1, std::memory_order_relaxed);
    if (AutoStartConfigWindow* w = wizardWindow())
        w->hide();
    if (screens::hub().returnToMainScreen)
        screens::hub().returnToMainScreen();
}

// ---------------------------------------------------------------------------------
// 617

namespace {

using K = screen::ControlKind;
constexpr screen::DialogFace kAutoStartFace = screen::DialogFace::moisture;

constexpr screen::ControlDef kAutoStartControls[] = {
    {autoStartKey::question, K::label, "", 0, 12, 8, 530, 60},
    {autoStartKey::yes, K::button, "Yes", 0, 40, 95, 130, 48},
    {autoStartKey::no, K::button, "No", 0, 210, 95, 130, 48},
    {autoStartKey::cancel, K::button, "CANCEL", 0, 380, 95, 130, 48},
};

constexpr screen::ControlDef kStatusControls[] = {
    {statusKey::cancelAutoStart, K::button, "Cancel   Auto-Start", 508, 110, 352, 190, 50},
    {statusKey::minimize, K::button, "Minimize", 145, 334, 352, 190, 50},
};

constexpr screen::ControlDef kSwitchControls[] = {
    {1357, K::label, "Before auto-start, set the switches on the control panel:", 492, 14, 8, 600, 20},
    {1508, K::label, "Fan/heaters that dry: FAN and HEATER in AUTO.", 493, 14, 34, 600, 20},
    {1356, K::label, "Cooling fans: FAN in AUTO, HEATER switch OFF.", 494, 14, 56, 600, 20},
    {1363, K::label, "All cooling fans below any active heater.", 495, 14, 78, 600, 20},
    {1358, K::label, "LOAD switch in AUTO.", 496, 14, 100, 600, 20},
    {1359, K::label, "UNLOAD switch in AUTO.", 497, 14, 122, 600, 20},
    {1364, K::label, "All other switches in AUTO.", 498, 14, 144, 600, 20},
    {1360, K::label, "", 499, 14, 176, 600, 20},
    {1361, K::label, "", 500, 14, 198, 600, 20},
    {1362, K::label, "", 501, 14, 220, 600, 20},
    {1365, K::label, "", 502, 14, 250, 600, 20},
    {1491, K::button, "OK", 145, 252, 286, 120, 44},
};

} // namespace

const screen::DialogTemplate kAutoStartTemplate{617, "Auto-Start", 301, 307, 90, kAutoStartControls, 0, 0, kAutoStartFace, true};
const screen::DialogTemplate kAutoStartStatusTemplate{612, "Auto-Start Status", 507, 352, 243, kStatusControls, 0, 0,
                                                      kAutoStartFace, true};
const screen::DialogTemplate kSwitchRequirementsTemplate{614, "Auto-Start Control Panel Switch Requirements", 491, 348,
                                                         196, kSwitchControls, 0, 0, kAutoStartFace, true};

// The text follows the same reported bit that command() tests, so the wording and the effect of
// Yes agree: string 510 asks to cancel an active run, 511 to start one. The lambda holds the dryer
// state by reference, so that must outlive the dialog.
AutoStartQuestionLogic::AutoStartQuestionLogic(DryerState& s, screen::DialogHost& host)
    : QuestionLogic(s, host,
                    {autoStartKey::yes, autoStartKey::no, autoStartKey::cancel, autoStartKey::question,
                     [] { return screen::textOr(301, "Auto-Start"); },
                     [&s] {
                         const bool active = (s.u8(off::autoStartBits) & bits::autoStartBits::active);
                         const int question = active ? 510 : 511;
                         return screen::textOr(question, active ? "Cancel auto-start?" : "Start auto-start?");
                     },
                     {}})
{
}

AutoStartDialog::AutoStartDialog(QWidget* parent)
    : Dialog(parent, kAutoStartTemplate,
             [](DryerState& s, screen::DialogHost& h) { return std::make_unique<AutoStartQuestionLogic>(s, h); })
{
    // The label comes from kAutoStartControls and is used without a null test, so its entry must
    // stay in that table.
    auto* q = findChild<QLabel*>(screen::controlName(autoStartKey::question), Qt::FindDirectChildrenOnly);
    q->setWordWrap(true);
    q->setAlignment(Qt::AlignCenter);
}

// Yes without an active run starts one, and Yes with one cancels it. No and CANCEL act alike:
// without an active run they withdraw the start bit, and with one they change nothing. The dialog
// closes in all these cases.
void AutoStartQuestionLogic::command(int id)
{
    if (id != autoStartKey::yes && id != autoStartKey::no && id != autoStartKey::cancel)
        return;
    auto& s = s_;
    const bool active = (s.u8(off::autoStartBits) & bits::autoStartBits::active);
    // Read before leaveWizard() below, which clears the flag.
    const bool fromWizard = setup::autoStartConfigActive();
    if (id == autoStartKey::yes && !active) {
        if (fromWizard)
            leaveWizard();
        setup::autoStartConfigActive() = false;
        // Adds the bit to the pending byte, so other changes waiting in that byte are kept. The
        // grain is raised along with it because the wizard has only stored it.
        s.setPending(off::autoStartBits, static_cast<uint8_t>(s.pendingU8(off::autoStartBits) | bits::autoStartBits::active));
        s.raise(itemSetting285);
        s.raise(itemAutoStartBits);
    } else if (id == autoStartKey::yes) {
        // Cancelling builds on the reported byte instead, so whatever else was pending in it is
        // replaced. The pending grain likewise returns to the reported one, which drops a choice
        // that was never taken up.
        s.setPending(off::autoStartBits, static_cast<uint8_t>(s.u8(off::autoStartBits) & ~bits::autoStartBits::active));
        s.setPending(off::setting285, s.u8(off::setting285));
        s.raise(itemAutoStartBits);
    } else if (!active) {
        // Leaving the wizard without a start still keeps the grain chosen in it, as its
        // exit does.
        if (fromWizard) {
            leaveWizard();
            s.raise(itemSetting285);
        }
        setup::autoStartConfigActive() = false;
        s.setPending(off::autoStartBits, static_cast<uint8_t>(s.pendingU8(off::autoStartBits) & ~bits::autoStartBits::active));
        s.raise(itemAutoStartBits);
    }
    finish(id);
}

// ---------------------------------------------------------------------------------
// 612

namespace {

// The bytes that the status line and the chart are drawn from (the remaining time,
// which only moves the cursor, is not among them).
constexpr std::pair<int, int> kChartBytes[] = {
    {off::fanHeaterCount, 1},  {off::fanHeaterInfo131, 6}, {off::dryerStatus172, 1}, {off::dryerType225, 1},
    {off::autoStartStatus, 1}, {off::autoStartValues, 24}, {off::graphValues318, 2}, {off::graphValue322, 2},
};

} // namespace

AutoStartStatusDialog::AutoStartStatusDialog(QWidget* parent)
    : Dialog(parent, kAutoStartStatusTemplate,
             [](DryerState& s, screen::DialogHost& h) { return std::make_unique<AutoStartStatusLogic>(s, h); })
{
    // It paints every pixel itself, from the kept chart.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Qt must not fill the background first, as the kept chart covers the client area anyway.
    setAutoFillBackground(false);
    // Burner and unload states are not among what the link repaints this dialog for.
    auto* poll = new QTimer(this);
    poll->setInterval(1000);
    // Compares once a second with the inputs of the last drawn chart and repaints only on a
    // difference, so an unchanged run costs no painting.
    connect(poll, &QTimer::timeout, this, [this] {
        if (chartInputs() != chartKey_)
            update();
    });
    poll->start();
}

// The status logic asks for the question by its template id. It is opened here with this dialog as
// owner; other ids go to the base class.
int AutoStartStatusDialog::openChild(int dialogId)
{
    if (dialogId == kAutoStartTemplate.id)
        return openAutoStartQuestion(this);
    return Dialog::openChild(dialogId);
}

// Packs everything the chart depends on into one comparable key: 38 state bytes and one for the
// language, since the texts change with it. A byte newly used by statusDrawing() must be added to
// kChartBytes, or the chart would go stale.
QByteArray AutoStartStatusDialog::chartInputs() const
{
    QByteArray key;
    const auto& s = dryerState();
    for (const auto& [first, count] : kChartBytes)
        for (int i = 0; i < count; ++i)
            key.append(static_cast<char>(s.u8(first + i)));
    key.append(static_cast<char>(text::currentLanguage()));
    return key;
}

CursorPlace AutoStartStatusDialog::cursor() const
{
    const auto& s = dryerState();
    return cursorPlace(timelineOf(s), chartFanHeaters(s.u8(off::dryerType225), s.u8(off::fanHeaterCount)));
}

// Returns true only when the image was drawn anew. The size is compared too, so the first call,
// with no image yet, and a resized dialog both draw. The image holds the client area alone, with
// its origin at 0, 0.
bool AutoStartStatusDialog::renderChart()
{
    const QByteArray key = chartInputs();
    const QSize client = platform::clientRect(this).size();
    if (key == chartKey_ && chart_.size() == client)
        return false;
    chartKey_ = key;
    chart_ = QImage(client, QImage::Format_RGB32);
    QPainter p(&chart_);
    screen::paint(p, statusDrawing(dryerState()), QRect(QPoint(0, 0), client));
    return true;
}

void AutoStartStatusDialog::refreshArea(int)
{
    // Only the remaining time changed: the old and the new cursor. Anything else of the
    // chart changing with it repaints everything.
    if (chartInputs() != chartKey_) {
        update();
        return;
    }
    const CursorPlace next = cursor();
    // The cursor would land where it already stands, so nothing needs repainting.
    if (next.x == shownCursor_.x && next.top == shownCursor_.top && next.elapsed == shownCursor_.elapsed)
        return;
    // The old place is included so that the chart is copied back over the old cursor. The regions
    // are in client coordinates and are moved below the caption bar.
    update((cursorRegion(shownCursor_) + cursorRegion(next)).translated(platform::clientOrigin()));
}

void AutoStartStatusDialog::paintEvent(QPaintEvent* e)
{
    sync();
    // Outside the painted region the screen still shows the old chart. The extra update() does not
    // repeat itself: at the next paint the key matches and renderChart() returns false.
    if (renderChart() && e->region() != QRegion(rect()))
        // The chart changed under a partial repaint: draw it whole next time round.
        update();
    QPainter p(this);
    paintRegion(p, e->region());
}

void AutoStartStatusDialog::paintRegion(QPainter& p, const QRegion& region)
{
    // Does nothing after paintEvent() has just called it, but makes sure that a chart exists when
    // this method is called by itself.
    renderChart();
    // Only the parts asked for are copied from the kept chart: after a cursor move
    // these are a few thin strips.
    const QPoint origin = platform::clientOrigin();
    // Limits the copying to the client area, so a region that reaches into the caption bar takes
    // no pixels from outside the image.
    const QRect client(origin, chart_.size());
    for (const QRect& r : region)
        if (const QRect part = r & client; !part.isEmpty())
            p.drawImage(part.topLeft(), chart_, part.translated(-origin));
    // The cursor lies inside what its move repaints (cursorRegion); a paint event's
    // painter is clipped to its region besides.
    shownCursor_ = cursor();
    // Drawn after the chart, which would otherwise cover it. The place kept in shownCursor_ is
    // what refreshArea() later compares with and clears.
    screen::paint(p, autoStartCursor(shownCursor_), platform::clientRect(this));
}

void AutoStartStatusLogic::command(int id)
{
    if (id == statusKey::cancelAutoStart) {
        // The question is modal, so this returns only once it is answered. The status dialog then
        // closes whatever the answer was, even when the run goes on.
        host_.openChild(kAutoStartTemplate.id);
        finish(id);
    } else if (id == statusKey::minimize) {
        finish(id);
    }
}

// ---------------------------------------------------------------------------------
// 614

SwitchRequirementsDialog::SwitchRequirementsDialog(QWidget* parent)
    : Dialog(parent, kSwitchRequirementsTemplate,
             [](DryerState& s, screen::DialogHost& h) { return std::make_unique<SwitchRequirementsLogic>(s, h); })
{
    // Label 1357 is the heading and gets the heavier weight, 700 against 400 for the lines below
    // it.
    for (const screen::ControlDef& l : kSwitchControls)
        if (l.kind == K::label)
            control(l.id)->setFont(screen::fontFor(screen::defaultFace(14, l.id == 1357 ? 700 : 400)));
}

void SwitchRequirementsLogic::command(int id)
{
    if (id == 1491)
        finish(id);
}

// ---------------------------------------------------------------------------------

int showAutoStartStatus(QWidget* owner)
{
    // The dryer's request to show the run is met by the dialog already open: it opens
    // once, and a request that comes while it is open does not open it again later.
    static bool open = false;
    // The dialog runs its own event loop, during which this function can be called again; such a
    // call returns at once as rejected.
    if (open)
        return QDialog::Rejected;
    open = true;
    int result = QDialog::Rejected;
    {
        AutoStartStatusDialog d(owner);
        result = d.exec();
    }
    // Cleared only after the dialog has closed, which also drops requests that came in meanwhile.
    // Clearing it before would let one of them open the dialog again.
    decoderState().autoStartStatusRequest.store(0, std::memory_order_relaxed);
    open = false;
    return result;
}

int openAutoStartQuestion(QWidget* owner)
{
    AutoStartDialog d(owner);
    return d.exec();
}

int openSwitchRequirements(QWidget* owner)
{
    SwitchRequirementsDialog d(owner);
    return d.exec();
}

void autoStartFinishedCheck()
{
    auto& st = autoStartState();
    const auto& s = dryerState();
    if (!(s.u8(off::autoStartStatus) & bits::autoStartStatus::finished) || st.finishedMessageShown)
        return;
    // Set before the box opens, because its event loop may lead back here and the finished bit is
    // still set; a second box would then appear.
    st.finishedMessageShown = true;
    const bool celsius = decoderState().siUnits.load(std::memory_order_relaxed) != 0;
    const QString message =
        text::readHelpFile(celsius ? "AutoStartFinishedMessageC.txt" : "AutoStartFinishedMessageF.txt", 1999);
    // Up to 1999 characters: a box that scrolls, so OK stays on the panel.
    screen::HelpBox box(QStringLiteral("Auto-Start Finished..."), message, QMessageBox::Ok, screens::hub().mainWindow);
    box.setObjectName(QStringLiteral("MessageBox"));
    // Only OK is recorded as accepted; a box closed with another result leaves no entry, and the
    // message is still not shown again while the mark stays set.
    if (box.exec() == QMessageBox::Ok)
        logs::recordAutoStartAccepted();
}

} // namespace moisture
