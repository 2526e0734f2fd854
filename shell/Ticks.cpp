#include "shell/Ticks.h"

#include "shell/ChildWindows.h"
#include "shell/Controls.h"
#include "shell/EffectRouter.h"
#include "shell/EffectsMailbox.h"
#include "shell/Hooks.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/Preferences.h"

#include "link/Decoder.h"
#include "link/Effects.h"
#include "link/DryerState.h"
#include "link/Link.h"

#include "platform/Clock.h"
#include "platform/StorageTrouble.h"
#include "logs/LogSteps.h"
#include "status/StatusScreens.h"
#include "logscreens/LogDialogs.h"
#include "logscreens/LogScreens.h"
#include "moisture/AutoStart.h"
#include "text/Text.h"

#include <QAbstractButton>
#include <QApplication>

namespace shell {

namespace {

// Returns the slot itself so that setRepeatDialog can write it. The QPointer turns null when its
// dialog is destroyed, and autoRepeat then passes over the group.
QPointer<QWidget>& repeatDialog(RepeatGroup group)
{
    static QPointer<QWidget> dialogs[kRepeatGroupCount];
    return dialogs[group];
}

// Button ids of each auto-repeat group, in the order they are looked at.
const std::initializer_list<int> kRepeatButtons[kRepeatGroupCount] = {
    {1149, 1150, 1045, 1046, 1154, 1155, 1047, 1048}, // moisture sensor calibration (223)
    {1102, 1101, 1100, 1099, 1098},                   // burner differential (170): its step buttons
    {1171, 1172},                                     // the last of 226, 597, 598
};

void setControlShown(const QWidget* root, int id, bool shown)
{
    if (QAbstractButton* b = findControl(root, id))
        b->setVisible(shown);
}

} // namespace

std::atomic<uint8_t>& hardwareSetupChanged()
{
    static std::atomic<uint8_t> flag{0};
    return flag;
}

bool loggingActive()
{
    return logs::loggingActive();
}

void setRepeatDialog(RepeatGroup group, QWidget* dialog)
{
    repeatDialog(group) = dialog;
}

Ticks::Ticks(MainWindow* window) : QObject(window), window_(window)
{
    // The object name carries the timer id in decimal: 0x9001 becomes "36865".
    timer175_.setObjectName(QString::number(timerId::link));
    timer100_.setObjectName(QString::number(timerId::fast));
    timer1s_.setObjectName(QString::number(timerId::second));
    timer175_.setTimerType(Qt::PreciseTimer);
    timer100_.setTimerType(Qt::PreciseTimer);
    timer1s_.setTimerType(Qt::PreciseTimer);
    timer175_.setInterval(175);
    timer100_.setInterval(100);
    timer1s_.setInterval(1000);
    connect(&timer175_, &QTimer::timeout, this, &Ticks::tick175);
    connect(&timer100_, &QTimer::timeout, this, &Ticks::tick100);
    connect(&timer1s_, &QTimer::timeout, this, &Ticks::tick1s);
}

void Ticks::start()
{
    timer175_.start();
    timer1s_.start();
    timer100_.start();
}

// An id that is neither link nor second gives the 100 ms timer.
QTimer& Ticks::timer(int id)
{
    return id == timerId::link ? timer175_ : id == timerId::second ? timer1s_ : timer100_;
}

QWidget* Ticks::window(const char* className) const
{
    return window_ ? window_->child(QLatin1String(className)) : nullptr;
}

void Ticks::collectEffectsFrom(EffectsMailbox* mailbox)
{
    mailbox_ = mailbox;
}

void Ticks::collectEffects()
{
    // The next tick is at most 100 ms away; the rest is slack for a late one.
    if (mailbox_)
        mailbox_->collect(150);
}

void Ticks::tick175()
{
    // Collected ahead of the guard, so effects still arrive when this tick fires inside a nested
    // event loop.
    collectEffects();
    if (in175_)
        return;
    in175_ = true;
    const auto& s = dryer::dryerState();

    const uint8_t bits = s.u8(dryer::off::autoStartBits);
    // The first tick only takes the present bits as the reference; without this, bits already set
    // at start-up would count as a change and lay the buttons out again.
    if (!state_.autoStartBitsSeen) {
        state_.autoStartBitsSeen = true;
        state_.lastAutoStartBits = bits;
    }
    if (bits != state_.lastAutoStartBits) {
        state_.lastAutoStartBits = bits;
        if (window_)
            window_->layoutMainButtons();
    }

    refreshWidgetArea(window(cls::rightStatusBar), dryer::area::whole);

    // Counts 0 to 7 and wraps, a cycle of 8 x 175 ms = 1.4 s. The phase turns on at 3 and off at
    // 0, so it is on for five ticks (875 ms) and off for three (525 ms).
    const uint32_t old = state_.blinkCounter;
    state_.blinkCounter = old > 6 ? 0 : old + 1;
    if (state_.blinkCounter == 0 || state_.blinkCounter == 3) {
        status::setBlinkPhase(state_.blinkCounter == 3);
        if (s.u8(dryer::off::warningNode) != 0 || s.u8(dryer::off::warningCode) != 0) {
            refreshWidgetArea(window(cls::warning), dryer::area::whole);
        }
    }

    dryer::linkPulse();

    if (hardwareSetupChanged().load(std::memory_order_relaxed) == 1) {
        // Decrement, then test: the redraw comes on the 25th tick, 25 x 175 ms = 4.4 s.
        if (state_.plenumRepaintCountdown > 0)
            --state_.plenumRepaintCountdown;
        if (state_.plenumRepaintCountdown == 0) {
            hardwareSetupChanged().store(0, std::memory_order_relaxed);
            // Armed again for the next change. A change raised while the count is running does not
            // restart it, so the redraw still comes 25 ticks after the count began.
            state_.plenumRepaintCountdown = 25;
            if (QWidget* w = window(cls::customView))
                w->update();
        }
    }
    in175_ = false;
}

void Ticks::tick100()
{
    if (in100_) {
        collectEffects();
        return;
    }
    in100_ = true;
    status::updateWarningWindow();
    status::stepPictureAnimation();
    // After the animation step and before the picture's own refresh: a frame's changes
    // and the step are worked out once and drawn in one paint.
    collectEffects();
    // Only the moving parts (and what the 1 s tick's average changed) are drawn again.
    refreshWidgetArea(window(cls::dryerPicture), dryer::area::whole);
    autoRepeat();
    const bool lost = dryer::linkState().linkAliveCounter.load(std::memory_order_relaxed) == 0;
    if (lost != lost_) {
        lost_ = lost;
        Q_EMIT lost ? connectionLost() : connectionRestored();
    }
    in100_ = false;
}

// Repeats the command of a held button. With the delay at 5, the first five ticks that see the
// button down count it to 0 and the sixth sends a click, so repeats begin after about 0.6 s and
// then come every 100 ms. Releasing the button sets the delay back to 5.
void Ticks::autoRepeat()
{
    for (int g = 0; g < kRepeatGroupCount; ++g) {
        QWidget* dialog = repeatDialog(static_cast<RepeatGroup>(g));
        if (!dialog)
            continue;
        QAbstractButton* heldButton = nullptr;
        for (int id : kRepeatButtons[g]) {
            QAbstractButton* b = findControl(dialog, id);
            if (b && b->isDown()) {
                heldButton = b;
                // The first button found down wins, so at most one button per group repeats in a
                // tick.
                break;
            }
        }
        if (!heldButton) {
            state_.repeatDelay[g] = 5;
        } else if (state_.repeatDelay[g] > 0) {
            --state_.repeatDelay[g];
        } else {
            // The same command as a press; click() would release the held button.
            Q_EMIT heldButton->clicked(false);
        }
    }
}

void Ticks::tick1s()
{
    auto& s = dryer::dryerState();
    auto& decoder = dryer::decoderState();

    // Inside a question of this tick the steps that keep the link honest go on, so
    // the clock is still sent and a lost link still shows; the rest waits.
    dryer::sendClock(platform::localTime());
    if (s.u8(dryer::off::dryerStatus171) & 0x08)
        status::sampleDischargeMoisture();
    dryer::shutdownRecordHoldoffSecond(decoder);
    dryer::linkAliveSecond();
    if (in1s_)
        return;
    in1s_ = true;

    logscreens::longTermSecond();

    logs::updateLoggingActive(s);
    const bool active = logs::loggingActive();
    refreshWidgetArea(window(cls::averageValues), dryer::area::whole);

    if (active)
        logscreens::shortTermAndGraphSecond();

    logscreens::chartScrolledSecond();

    setupButtonVisibility();

    if (QWidget* w = logscreens::systemInformationDialog())
        w->update();

    if (hooks().historyHoldDownSecond)
        hooks().historyHoldDownSecond();

    batchStagePrompts();

    moisture::autoStartFinishedCheck();
    storageTroubleSecond();
    in1s_ = false;
}

// A file the card refused is said once on the screen; preferences and the language
// choice are written again once a minute. Not while another dialog is up: the notice waits for it.
void Ticks::storageTroubleSecond()
{
    if (++state_.storageRetryCounter >= 60) {
        state_.storageRetryCounter = 0;
        retryUnsavedSettings();
        text::retryLanguageConfiguration();
    }
    if (QApplication::activeModalWidget())
        return;
    if (const auto notice = platform::takeStorageNotice())
        messageBox(window_, QString::fromStdString(platform::storageNoticeText(*notice)),
                   QLatin1String(platform::kStorageNoticeCaption), QMessageBox::Ok, QMessageBox::Warning);
}

// Worked out again each second, so a changed switch or dryer type shows without reopening the
// window. With switches 0x06 and type bit 0x20 set, 0x907B is shown while 0x907F and 0x8833 are
// hidden.
void Ticks::setupButtonVisibility()
{
    const auto& s = dryer::dryerState();
    const uint8_t switches = s.u8(dryer::off::switchInputs180 + 3);
    const bool singleModule = (s.u8(dryer::off::dryerType225) & 0x20) != 0;
    if (QWidget* ext = window(cls::extendedSetup)) {
        setControlShown(ext, 0x907B, (switches & 0x04) != 0);
        setControlShown(ext, 0x907F, (switches & 0x02) != 0 && !singleModule);
    }
    if (QWidget* setup = window(cls::setupSelection))
        setControlShown(setup, 0x8833, !singleModule);
}

void Ticks::batchStagePrompts()
{
    screens::runStagePrompts(window(cls::batchDrying), state_.stageHoldCounter);
}

} // namespace shell
