#include "AutoStart.h"

#include "HelpBox.h"

#include "MoistureDialogs.h"
#include "MoistureHooks.h"

#include "Helpers.h"
#include "Palette.h"

#include "ButtonFaces.h"
#include "MessageBox.h"
#include "ShutdownHistory.h"
#include "PanelDialog.h"
#include "Pictures.h"
#include "ScreenHub.h"
#include "SetpointScreens.h"
#include "Text.h"
#include "WindowMetrics.h"

#include <QPainter>
#include <QPaintEvent>
#include <QTimer>

namespace moisture {

using namespace dryer;
using screen::rectLTRB;
namespace colour = screen::colour;

const std::array<Grain, 12> kGrains = {{
    {0, 37018, "Corn", 50},   {1, 37019, "Soy Beans", 51},  {2, 37020, "Wheat", 52},   {3, 37021, "Barley", 53},
    {4, 37022, "Rice", 54},   {5, 37023, "Canola", 55},     {6, 37024, "Flax", 56},    {7, 37025, "Hemp", 57},
    {8, 37026, "Milo", 58},   {9, 37027, "Pistachios", 59}, {10, 37028, "Rye", 60},    {11, 37029, "Oats", 61},
}};

AutoStartState& autoStartState()
{
    static AutoStartState s;
    return s;
}

namespace {

const char* const kWizardClass = "AUTO_START_CONFIG_WINDOW";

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

QRect grainButtonRect(int grain)
{
    const bool left = grain < 6;
    return QRect(left ? 180 : 330, 20 + 50 * (left ? grain : grain - 6), 100, 40);
}

QRect grainMarkerRect(int grain)
{
    // A circle of radius 10 from the given corner, level with the middle of its button.
    const QPoint at = grain < 6 ? QPoint(290, 50 * grain + 30) : QPoint(440, 50 * grain - 270);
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
        const int grain = s.pendingU8(off::setting285);
        if (grain < static_cast<int>(kGrains.size()))
            d.ellipse(grainMarkerRect(grain), colour::red);
    } else if (page == moisturePage) {
        const screen::FontSpec big = screen::tahoma(50, 700);
        d.text(tenthsValue(s.le16(off::autoStartMoistureIn)), 0, rectLTRB(450, 100, 640, 200), big, colour::yellow);
        d.text(tenthsValue(s.be16(off::moistureSetpoint)), 0, rectLTRB(450, 250, 640, 350), big, colour::blue);
    }
    return d;
}

StatusLine statusLine(const DryerState& s)
{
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
        const int id = def.id;
        b->onPress = [this, id] { command(id); };
    }
}

screen::PictureButton* AutoStartConfigWindow::button(int id) const
{
    return findChild<screen::PictureButton*>(screen::controlName(id), Qt::FindDirectChildrenOnly);
}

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

void AutoStartConfigWindow::command(int id)
{
    auto& s = dryerState();
    auto& st = autoStartState();
    if (id == wizardKey::grainPage || id == wizardKey::moisturePage) {
        st.wizardPage = id == wizardKey::grainPage ? grainPage : moisturePage;
    } else if (id >= wizardKey::firstGrain && id < wizardKey::firstGrain + static_cast<int>(kGrains.size())) {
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
    updatePageButtons();
    QPainter p(this);
    screen::paint(p, wizardDrawing(dryerState(), autoStartState().wizardPage),
                  QRect(platform::clientOrigin(), QSize(width(), height() - platform::kCaptionBarHeight)));
    screen::paintCaptionBar(p, width(), windowTitle());
}

AutoStartConfigWindow* wizardWindow()
{
    QWidget* main = screens::hub().mainWindow;
    return main ? main->findChild<AutoStartConfigWindow*>(QLatin1String(kWizardClass)) : nullptr;
}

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

AutoStartDialog::AutoStartDialog(QWidget* parent) : TemplateDialog(parent, 617, "Auto-Start", 307, 90)
{
    QLabel* q = addLabel(autoStartKey::question, "", QRect(12, 8, 530, 60));
    q->setWordWrap(true);
    q->setAlignment(Qt::AlignCenter);
    addButton(autoStartKey::yes, "Yes", QRect(40, 95, 130, 48));
    addButton(autoStartKey::no, "No", QRect(210, 95, 130, 48));
    addButton(autoStartKey::cancel, "CANCEL", QRect(380, 95, 130, 48));
    showQuestion();
}

void AutoStartDialog::paintEvent(QPaintEvent* e)
{
    showQuestion();
    TemplateDialog::paintEvent(e);
}

void AutoStartDialog::showQuestion()
{
    setCaption(301, "Auto-Start");
    const bool active = dryerState().u8(off::autoStartBits) & bits::autoStartBits::active;
    const int question = active ? 510 : 511;
    QLabel* q = field(autoStartKey::question);
    const QString t = screen::textOr(question, active ? "Cancel auto-start?" : "Start auto-start?");
    if (q->text() != t)
        q->setText(t);
    setControlText(autoStartKey::yes, 134);
    setControlText(autoStartKey::no, 135);
    setControlText(autoStartKey::cancel, 10);
}

void AutoStartDialog::command(int id)
{
    if (id != autoStartKey::yes && id != autoStartKey::no && id != autoStartKey::cancel)
        return;
    auto& s = dryerState();
    const bool active = s.u8(off::autoStartBits) & bits::autoStartBits::active;
    const bool fromWizard = setup::autoStartConfigActive();
    if (id == autoStartKey::yes && !active) {
        if (fromWizard)
            leaveWizard();
        setup::autoStartConfigActive() = false;
        s.setPending(off::autoStartBits, static_cast<uint8_t>(s.pendingU8(off::autoStartBits) | bits::autoStartBits::active));
        s.raise(itemSetting285);
        s.raise(itemAutoStartBits);
    } else if (id == autoStartKey::yes) {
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
    done(id);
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
    : TemplateDialog(parent, 612, "Auto-Start Status", 352, 243)
{
    // It paints every pixel itself, from the kept chart.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    addButton(statusKey::cancelAutoStart, "Cancel   Auto-Start", QRect(110, 352, 190, 50));
    addButton(statusKey::minimize, "Minimize", QRect(334, 352, 190, 50));
    // Burner and unload states are not among what the link repaints this dialog for.
    auto* poll = new QTimer(this);
    poll->setInterval(1000);
    connect(poll, &QTimer::timeout, this, [this] {
        if (chartInputs() != chartKey_)
            update();
    });
    poll->start();
}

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
    if (next.x == shownCursor_.x && next.top == shownCursor_.top && next.elapsed == shownCursor_.elapsed)
        return;
    update((cursorRegion(shownCursor_) + cursorRegion(next)).translated(platform::clientOrigin()));
}

void AutoStartStatusDialog::paintEvent(QPaintEvent* e)
{
    setCaption(507, "Auto-Start Status");
    setControlText(statusKey::cancelAutoStart, 508);
    setControlText(statusKey::minimize, 145);
    if (renderChart() && e->region() != QRegion(rect()))
        // The chart changed under a partial repaint: draw it whole next time round.
        update();
    QPainter p(this);
    paintRegion(p, e->region());
}

void AutoStartStatusDialog::paintRegion(QPainter& p, const QRegion& region)
{
    renderChart();
    // Only the parts asked for are copied from the kept chart: after a cursor move
    // these are a few thin strips.
    const QPoint origin = platform::clientOrigin();
    const QRect client(origin, chart_.size());
    for (const QRect& r : region)
        if (const QRect part = r & client; !part.isEmpty())
            p.drawImage(part.topLeft(), chart_, part.translated(-origin));
    // The cursor lies inside what its move repaints (cursorRegion); a paint event's
    // painter is clipped to its region besides.
    shownCursor_ = cursor();
    screen::paint(p, autoStartCursor(shownCursor_), platform::clientRect(this));
}

void AutoStartStatusDialog::command(int id)
{
    if (id == statusKey::cancelAutoStart) {
        openAutoStartQuestion(this);
        done(id);
    } else if (id == statusKey::minimize) {
        done(id);
    }
}

// ---------------------------------------------------------------------------------
// 614

SwitchRequirementsDialog::SwitchRequirementsDialog(QWidget* parent)
    : TemplateDialog(parent, 614, "Auto-Start Control Panel Switch Requirements", 348, 196)
{
    struct Line {
        int id;
        const char* text;
        int y;
    };
    const Line lines[] = {
        {1357, "Before auto-start, set the switches on the control panel:", 8},
        {1508, "Fan/heaters that dry: FAN and HEATER in AUTO.", 34},
        {1356, "Cooling fans: FAN in AUTO, HEATER switch OFF.", 56},
        {1363, "All cooling fans below any active heater.", 78},
        {1358, "LOAD switch in AUTO.", 100},
        {1359, "UNLOAD switch in AUTO.", 122},
        {1364, "All other switches in AUTO.", 144},
        {1360, "", 176},
        {1361, "", 198},
        {1362, "", 220},
        {1365, "", 250},
    };
    for (const Line& l : lines) {
        QLabel* label = addLabel(l.id, l.text, QRect(14, l.y, 600, 20));
        label->setFont(screen::fontFor(screen::defaultFace(14, l.id == 1357 ? 700 : 400)));
    }
    addButton(1491, "OK", QRect(252, 286, 120, 44));
}

void SwitchRequirementsDialog::paintEvent(QPaintEvent* e)
{
    setCaption(491, "Auto-Start Control Panel Switch Requirements");
    const std::pair<int, int> texts[] = {{1357, 492}, {1508, 493}, {1356, 494}, {1363, 495}, {1358, 496},
                                         {1359, 497}, {1364, 498}, {1360, 499}, {1361, 500}, {1362, 501},
                                         {1365, 502}, {1491, 145}};
    for (const auto& [id, number] : texts)
        setControlText(id, number);
    TemplateDialog::paintEvent(e);
}

void SwitchRequirementsDialog::command(int id)
{
    if (id == 1491)
        done(id);
}

// ---------------------------------------------------------------------------------

int showAutoStartStatus(QWidget* owner)
{
    // The dryer's request to show the run is met by the dialog already open: it opens
    // once, and a request that comes while it is open does not open it again later.
    static bool open = false;
    if (open)
        return QDialog::Rejected;
    open = true;
    int result = QDialog::Rejected;
    {
        AutoStartStatusDialog d(owner);
        result = d.exec();
    }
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
    st.finishedMessageShown = true;
    const bool celsius = decoderState().siUnits.load(std::memory_order_relaxed) != 0;
    const QString message =
        text::readHelpFile(celsius ? "AutoStartFinishedMessageC.txt" : "AutoStartFinishedMessageF.txt", 1999);
    // Up to 1999 characters: a box that scrolls, so OK stays on the panel.
    screen::HelpBox box(QStringLiteral("Auto-Start Finished..."), message, QMessageBox::Ok, screens::hub().mainWindow);
    box.setObjectName(QStringLiteral("MessageBox"));
    if (box.exec() == QMessageBox::Ok)
        logs::recordAutoStartAccepted();
}

} // namespace moisture
