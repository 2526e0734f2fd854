// The batch drying view: the stage timers, their setpoints and the stage buttons.
#include "status/BatchWindow.h"

#include "screen/Helpers.h"
#include "screen/MessageBox.h"
#include "screen/Palette.h"
#include "platform/PanelDialog.h"
#include "text/Text.h"
#include "platform/WindowMetrics.h"

#include <QMessageBox>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>

namespace screens {

using dryer::DryerState;
namespace off = dryer::off;
namespace bits = dryer::bits;
using screen::Align;
using screen::controlName;
using screen::defaultFace;
using screen::DrawList;
using screen::FontSpec;
using screen::textOr;
using namespace screen::colour;

const std::array<BatchTimer, 4> kBatchTimers = {{
    {off::batchTimer1Remaining, off::batchTimer1Setpoint, dryer::itemBatchTimer1Setpoint,
     dryer::itemBatchTimer1Remaining, 200, 60},
    {off::batchTimer4Remaining, off::batchTimer4Setpoint, dryer::itemBatchTimer4Setpoint,
     dryer::itemBatchTimer4Remaining, 200, 60},
    {off::batchTimer2Remaining, off::batchTimer2Setpoint, dryer::itemBatchTimer2Setpoint,
     dryer::itemBatchTimer2Remaining, 60, 20},
    {off::batchTimer3Remaining, off::batchTimer3Setpoint, dryer::itemBatchTimer3Setpoint,
     dryer::itemBatchTimer3Remaining, 60, 10},
}};

namespace {


BatchWindow* gBatchWindow = nullptr;
BatchTimerEditor& timerEditor()
{
    static BatchTimerEditor editor;
    return editor;
}

// Index into kBatchTimers of the timer a button edits.
int timerOf(BatchButton b)
{
    switch (b) {
    case BatchButton::hiHeat:
    case BatchButton::dry: return 0;
    case BatchButton::loHeat: return 1;
    case BatchButton::cool: return 2;
    case BatchButton::unload: return 3;
    }
    return 0;
}

struct ButtonDef {
    BatchButton which;
    int id;
    int stringNumber;
    const char* label;
    QRect rect;
};
const ButtonDef kButtonDefs[5] = {
    {BatchButton::hiHeat, 0x905F, 446, "HI HEAT", QRect(7, 55, 110, 25)},
    {BatchButton::loHeat, 0x9060, 447, "LO HEAT", QRect(7, 140, 110, 25)},
    {BatchButton::dry, 0x905E, 443, "DRY", QRect(5, 110, 110, 55)},
    {BatchButton::cool, 0x9061, 444, "COOL", QRect(138, 110, 110, 55)},
    {BatchButton::unload, 0x9062, 445, "UNLOAD", QRect(273, 110, 110, 55)},
};

// "%02d %s %02d %s": setpoint minutes, string 449, setpoint seconds, string 448.
void setpointHead(DrawList& d, const DryerState& s, int offset, const QRect& r, const QColor& c)
{
    const QString t = QString::asprintf("%02d ", s.u8(offset)) + screen::T(449) +
                      QString::asprintf(" %02d ", s.u8(offset + 1)) + screen::T(448);
    d.text(t, 0, r, defaultFace(18, 300), c, Align::centre);
}

void remaining(DrawList& d, const DryerState& s, int offset, const QRect& minutes, const QRect& seconds,
               const FontSpec& minutesFont, const FontSpec& secondsFont, const QColor& c)
{
    d.text(QString::number(s.u8(offset)), 0, minutes, minutesFont, c, Align::right);
    d.text(QString::asprintf("%02d", s.u8(offset + 1)), 0, seconds, secondsFont, c, Align::left);
}

} // namespace

BatchButtonVisibility batchButtonVisibility(uint8_t dryingMode, uint8_t modeBits257)
{
    const bool twoStage = modeBits257 & bits::modeBits257::dualPlenum;
    bool heat = false, dry = true;
    if (dryingMode == 0) {
        heat = false;
        dry = true;
    } else if (dryingMode == 3) {
        heat = true;
        dry = false;
    } else {
        heat = twoStage;
        dry = !twoStage;
    }
    return BatchButtonVisibility{heat, heat, dry, true, true};
}

bool batchAveraging(const DryerState& s)
{
    return (s.u8(off::modeBits257) & bits::modeBits257::moistureCriterion) &&
           bits::moistureControlMode::scheme(s.u8(off::moistureControlMode)) == bits::moistureControlMode::stagedBatchMoisture &&
           !(s.u8(off::dryerStatus171) & bits::dryerStatus171::bit7) && !(s.u8(off::batchTimer1State) & 0x01);
}

DrawList batchViewDrawing(const DryerState& s)
{
    DrawList d;
    d.fill = screen::colour::black;
    const bool twoStage = s.u8(off::modeBits257) & bits::modeBits257::dualPlenum;
    const FontSpec big = defaultFace(66, 900), mid = defaultFace(32, 900), small = defaultFace(20, 900);

    setpointHead(d, s, off::batchTimer1Setpoint, screen::rectLTRB(0, 0, 126, 20), olive);
    setpointHead(d, s, off::batchTimer2Setpoint, screen::rectLTRB(126, 0, 259, 20), brightBlue);
    setpointHead(d, s, off::batchTimer3Setpoint, screen::rectLTRB(259, 0, 400, 20), brightGreen);
    if (twoStage) {
        setpointHead(d, s, off::batchTimer4Setpoint, screen::rectLTRB(0, 87, 126, 107), olive);
        remaining(d, s, off::batchTimer1Remaining, screen::rectLTRB(0, 20, 70, 60), screen::rectLTRB(75, 30, 150, 60), mid, small,
                  olive);
        remaining(d, s, off::batchTimer4Remaining, screen::rectLTRB(0, 107, 70, 147), screen::rectLTRB(75, 117, 150, 147), mid, small,
                  olive);
    } else if (batchAveraging(s)) {
        const FontSpec f = defaultFace(16, 400);
        d.text(QStringLiteral("AVERAGING"), 0, screen::rectLTRB(0, 25, 130, 65), f, olive, Align::centre);
        d.text(QStringLiteral("INCOMING"), 0, screen::rectLTRB(0, 40, 130, 95), f, olive, Align::centre);
        d.text(QStringLiteral("MOISTURE"), 0, screen::rectLTRB(0, 55, 130, 70), f, olive, Align::centre);
    } else {
        remaining(d, s, off::batchTimer1Remaining, screen::rectLTRB(0, 15, 90, 90), screen::rectLTRB(90, 55, 150, 135), big, mid,
                  olive);
    }
    remaining(d, s, off::batchTimer2Remaining, screen::rectLTRB(120, 15, 220, 90), screen::rectLTRB(220, 55, 280, 135), big, mid,
              brightBlue);
    remaining(d, s, off::batchTimer3Remaining, screen::rectLTRB(220, 15, 350, 90), screen::rectLTRB(350, 55, 410, 135), big, mid,
              brightGreen);

    d.line(QPoint(126, 0), QPoint(126, 170), 3, screen::colour::dividerGrey);
    d.line(QPoint(259, 0), QPoint(259, 170), 3, screen::colour::dividerGrey);
    if (twoStage)
        d.line(QPoint(0, 87), QPoint(126, 87), 3, screen::colour::dividerGrey);
    d.line(QPoint(0, 20), QPoint(400, 20), 1, screen::colour::dividerGrey);
    if (twoStage)
        d.line(QPoint(0, 107), QPoint(126, 107), 1, screen::colour::dividerGrey);
    return d;
}

bool StageHoldCounters::step(size_t row, bool held)
{
    if (!held) {
        counter[row] = 1;
        return false;
    }
    if (counter[row] > 0) {
        --counter[row];
        return false;
    }
    counter[row] = 1;
    return true;
}

BatchWindow::BatchWindow(QWidget* parent) : DrawnWindow(parent, true)
{
    setObjectName(QStringLiteral("BATCH_DRYING_WINDOW"));
    setProperty("clientTop", platform::kCaptionBarHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (const ButtonDef& def : kButtonDefs) {
        auto* b = new QPushButton(QString::fromLatin1(def.label), this);
        b->setObjectName(controlName(def.id));
        b->setGeometry(def.rect.translated(0, platform::kCaptionBarHeight));
        b->setFocusPolicy(Qt::NoFocus);
        // The command comes on release: holding a stage button is the gesture that asks
        // to restart its stage, so a press alone must not open the editor.
        const BatchButton which = def.which;
        connect(b, &QPushButton::clicked, this, [this, which] { editTimer(which); });
        buttons_[static_cast<int>(def.which)] = b;
    }
    // The heat buttons and DRY start hidden; the stage-button update shows them.
    button(BatchButton::hiHeat)->hide();
    button(BatchButton::loHeat)->hide();
    button(BatchButton::dry)->hide();
    gBatchWindow = this;
}

BatchWindow::~BatchWindow()
{
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    if (gBatchWindow == this)
        gBatchWindow = nullptr;
}

void BatchWindow::updateStageButtons()
{
    const DryerState& s = dryer::dryerState();
    const BatchButtonVisibility v = batchButtonVisibility(s.u8(off::dryingMode), s.u8(off::modeBits257));
    button(BatchButton::hiHeat)->setVisible(v.hiHeat);
    button(BatchButton::loHeat)->setVisible(v.loHeat);
    button(BatchButton::dry)->setVisible(v.dry);
    button(BatchButton::dry)->setEnabled(true);
    button(BatchButton::cool)->setVisible(v.cool);
    button(BatchButton::unload)->setVisible(v.unload);
}

void BatchWindow::editTimer(BatchButton b)
{
    if (timerEditor())
        timerEditor()(this, kBatchTimers[timerOf(b)]);
}

void BatchWindow::runStagePrompts() { screens::runStagePrompts(this, hold_); }

void runStagePrompts(QWidget* batchWindow, StageHoldCounters& counters)
{
    // A prompt runs a nested event loop in which the tick fires again.
    static bool prompting = false;
    if (prompting)
        return;
    const QString caption = textOr(515, "BATCH STAGE");
    if (!batchWindow || !batchWindow->isVisible())
        return;
    auto buttonOf = [batchWindow](BatchButton b) {
        return batchWindow->findChild<QAbstractButton*>(controlName(kBatchButtonIds[static_cast<int>(b)]));
    };
    auto held = [&](BatchButton b) {
        QAbstractButton* btn = buttonOf(b);
        return btn && btn->isVisible() && btn->isDown();
    };
    struct Prompt {
        int stringNumber;
        const char* fallback;
        BatchButton button;
    };
    // The rows are walked one after the other, each looking at its buttons as they are
    // then, so a question answered in one row does not leave a stale state for the next.
    for (size_t i = 0; i < 4; ++i) {
        Prompt prompt;
        if (i == 0) {
            if (held(BatchButton::dry))
                prompt = {513, "RESTART DRY TIMER AT %d:%02d?", BatchButton::dry};
            else
                prompt = {514, "RESTART HI HEAT TIMER AT %d:%02d?", BatchButton::hiHeat};
        } else {
            static const Prompt others[3] = {
                {516, "RESTART LO HEAT TIMER AT %d:%02d?", BatchButton::loHeat},
                {517, "RESTART COOL TIMER AT %d:%02d?", BatchButton::cool},
                {518, "RESTART UNLOAD TIMER AT %d:%02d?", BatchButton::unload},
            };
            prompt = others[i - 1];
        }
        if (!counters.step(i, held(prompt.button)))
            continue;

        const BatchTimer& timer = kBatchTimers[i];
        dryer::DryerState& s = dryer::dryerState();
        // The restart value: the dryer's setpoint, or the operator's newer one while it
        // is still on its way. The decoder confirms the restart when the dryer reports
        // the pending setpoint as its remaining time, so both must hold the same value.
        const bool setpointInFlight = s.flag(timer.setpointItem);
        const uint8_t minutes = setpointInFlight ? s.pendingU8(timer.setpoint) : s.u8(timer.setpoint);
        const uint8_t seconds = setpointInFlight ? s.pendingU8(timer.setpoint + 1) : s.u8(timer.setpoint + 1);
        const QString question =
            text::formatNumbers(textOr(prompt.stringNumber, prompt.fallback), {minutes, seconds});
        // The question takes the finger's press away from the button, as the panel's
        // message box does: the release then neither opens the editor nor keeps the
        // button counted as held.
        if (QAbstractButton* btn = buttonOf(prompt.button))
            btn->setDown(false);
        prompting = true;
        const int answer = screen::ask(batchWindow, {caption, question, QMessageBox::Yes | QMessageBox::No,
                                                     QMessageBox::Question, QStringLiteral("MessageBox")});
        prompting = false;
        if (answer == QMessageBox::Yes) {
            if (!s.flag(timer.setpointItem)) {
                s.setPending(timer.setpoint, minutes);
                s.setPending(timer.setpoint + 1, seconds);
            }
            const uint8_t bytes[2] = {minutes, seconds};
            s.queueItem(timer.remainingItem, bytes, 2);
        }
    }
}

void BatchWindow::showEvent(QShowEvent*)
{
    if (watchedWindow_ != window()) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
}

bool BatchWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A dialog or question that opens over the main screen takes the finger's press
    // away, as on the panel: a stage button held into it is up again, so it neither
    // counts as held afterwards nor clicks when the finger finally lifts.
    if (watched == watchedWindow_ && event->type() == QEvent::WindowBlocked)
        for (QPushButton* b : buttons_)
            b->setDown(false);
    return false;
}

void BatchWindow::refreshChanged()
{
    updateChanges(batchViewDrawing(dryer::dryerState()), textOr(442, " BATCH DRYING TIMERS"));
}

void BatchWindow::paintEvent(QPaintEvent* event)
{
    const QString caption = textOr(442, " BATCH DRYING TIMERS");
    setWindowTitle(caption);
    for (const ButtonDef& def : kButtonDefs)
        platform::setPlainButtonText(button(def.which), textOr(def.stringNumber, def.label));
    updateStageButtons();
    paintDrawing(event, batchViewDrawing(dryer::dryerState()), caption);
}

void setBatchTimerEditor(BatchTimerEditor editor) { timerEditor() = std::move(editor); }

BatchWindow* batchWindow() { return gBatchWindow; }

void updateBatchStageButtons()
{
    if (gBatchWindow)
        gBatchWindow->updateStageButtons();
}

void runBatchStagePrompts()
{
    if (gBatchWindow)
        gBatchWindow->runStagePrompts();
}

BatchWindow* createBatchWindow(QWidget* mainWindow)
{
    auto* w = new BatchWindow(mainWindow);
    w->setGeometry(240, 40, 400, 205);
    w->hide();
    return w;
}

} // namespace screens
