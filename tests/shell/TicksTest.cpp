/*
 * Runs the shell's periodic work by calling tick100, tick175 and tick1s by hand, so a test can
 * count exact ticks without waiting for real time. The ticks read and change global state: dryer
 * status bytes, link counters, the blink word, logs and the picture's data. A test sets the part
 * it needs, ticks, and compares the state, the queued items or the widgets. Ticks works on the
 * main window and has to be destroyed before it. One test starts the real timers, because it
 * checks what goes on during an open question.
 */
#include "setup/BurnerSettings.h"
#include "tests/shell/Support.h"

#include "shell/ChildWindows.h"
#include "shell/Controls.h"
#include "shell/EffectsMailbox.h"
#include "screen/PictureButton.h"
#include "shell/Hooks.h"
#include "shell/Ticks.h"

#include "platform/Clock.h"
#include "logs/LogSteps.h"
#include "status/StatusScreens.h"
#include "status/WarningWindow.h"

#include <QPushButton>

#include <string>
#include <vector>

namespace {

using namespace shell;
using shelltest::Fixture;

class TicksTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The blink word and the hardware change flag are not reset by the base fixture, and both
        // feed counters that the tests compare exactly.
        status::blinkWord() = 0;
        hardwareSetupChanged() = 0;
    }
    void TearDown() override
    {
        // Built on a pointer to the main window, so it goes before the base TearDown deletes that
        // window.
        ticks_.reset();
        hooks() = Hooks{};
        // Repeat dialogs are locals of the tests, so every group is unregistered before the next
        // test can tick.
        for (int g = 0; g < kRepeatGroupCount; ++g)
            setRepeatDialog(static_cast<RepeatGroup>(g), nullptr);
        Fixture::TearDown();
    }
    // Builds the main window as well on its first call, so a test can set status bytes before
    // either exists.
    Ticks& ticks()
    {
        if (!ticks_)
            ticks_ = std::make_unique<Ticks>(&window());
        return *ticks_;
    }
    QWidget* w(const char* name) { return window().child(QLatin1String(name)); }
    std::unique_ptr<Ticks> ticks_;
};

TEST_F(TicksTest, TimersHaveTheirIdsAndPeriods)
{
    EXPECT_EQ(ticks().timer(timerId::link).interval(), 175);
    // Qt's default coarse timers may be off by about five percent; the link's period asks for the
    // precise kind.
    EXPECT_EQ(ticks().timer(timerId::link).timerType(), Qt::PreciseTimer);
    EXPECT_EQ(ticks().timer(timerId::second).interval(), 1000);
    EXPECT_EQ(ticks().timer(timerId::fast).interval(), 100);
    // The object name is the id in decimal, so 0x9001 appears as 36865.
    EXPECT_EQ(ticks().timer(timerId::link).objectName(), QString::number(0x9001));
    EXPECT_EQ(ticks().timer(timerId::second).objectName(), QString::number(0x9002));
    EXPECT_EQ(ticks().timer(timerId::fast).objectName(), QString::number(0x901E));
}

// The link's effects need no wake-up of their own: both ticks that run while the link
// does take them, and in order.
TEST_F(TicksTest, EveryFastAndLinkTickCollectsTheLinksEffects)
{
    EffectsMailbox mailbox;
    ticks().collectEffectsFrom(&mailbox);
    std::vector<int> got;
    QObject::connect(&mailbox, &EffectsMailbox::effectsArrived,
                     [&](const dryer::DecodeEffects& fx) { got.push_back(fx.shutdownCode); });
    const auto post = [&](int code) {
        dryer::DecodeEffects fx;
        // The code only labels the effects so that their order can be read back; the shutdown flag
        // itself stays unset.
        fx.shutdownCode = static_cast<uint8_t>(code);
        fx.refresh(dryer::WindowId::DIALOG_612);
        mailbox.post(fx);
    };
    post(1);
    post(2);
    // One tick empties the mailbox: two posts arrive as two separate deliveries, oldest first.
    ticks().tick100();
    EXPECT_EQ(got, (std::vector<int>{1, 2}));
    post(3);
    ticks().tick175();
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
    ticks().tick100();
    EXPECT_EQ(got.size(), 3u) << "delivered twice";
}

TEST_F(TicksTest, BlinkPhaseIsOnForFiveTicksOfEight)
{
    std::string pattern;
    // Sixteen ticks cover two full rounds of eight. The phase is on for 5 * 175 = 875 ms of each
    // 1400 ms.
    for (int i = 0; i < 16; ++i) {
        ticks().tick175();
        pattern += status::blinkPhase() ? '1' : '0';
    }
    // Counter after each tick: 1 2 3 4 5 6 7 0 1 ...; on from 3, off at 0.
    EXPECT_EQ(pattern, "0011111000111110");
}

TEST_F(TicksTest, LinkPulseOnEveryTick)
{
    for (int i = 0; i < 4; ++i)
        ticks().tick175();
    EXPECT_EQ(dryer::linkState().linkTickCounter.load(), 4u);
}

TEST_F(TicksTest, AutoStartBitsChangeRelaysTheButtonRow)
{
    setStatus(dryer::off::autoStartBits, 0x01);
    // The first tick only remembers the bits, so the row stays as built.
    ticks().tick175();
    EXPECT_FALSE(window().mainButton(qsButton)->isVisible());
    setStatus(dryer::off::autoStartBits, 0x00);
    ticks().tick175();
    EXPECT_FALSE(window().mainButton(qsButton)->isVisible());
    // Bit 7 is set along with bit 0, so the switch has to be judged by its bit and not by
    // comparing the byte with 1.
    setStatus(dryer::off::autoStartBits, 0x81);
    ticks().tick175();
    EXPECT_TRUE(window().mainButton(qsButton)->isVisible());
    // 10 is the first button's place in the auto-start row; without auto-start it would be 20.
    EXPECT_EQ(window().mainButton(0)->x(), 10);
}

TEST_F(TicksTest, PlenumViewRedrawnAbout4SecondsAfterAHardwareChange)
{
    // 25 ticks of 175 ms: about 4.4 s.
    for (int round = 0; round < 2; ++round) {
        hardwareSetupChanged() = 1;
        for (int i = 0; i < 24; ++i)
            ticks().tick175();
        EXPECT_EQ(hardwareSetupChanged().load(), 1);
        ticks().tick175();
        EXPECT_EQ(hardwareSetupChanged().load(), 0) << "round " << round;
        EXPECT_EQ(ticks().state().plenumRepaintCountdown, 25u);
    }
}

// Calls a function when the widget it watches is shown.
struct OnShow : QObject {
    std::function<void()> shown;
    // Returning false lets the show event go on to the widget.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            shown();
        return false;
    }
};

TEST_F(TicksTest, FastTickRunsWarningWindowThenAnimation)
{
    // A lost link shows the warning window; every step of the picture's animation
    // counts its meter-roll divider on.
    status::WarningWindow warning;
    status::PictureAnimation& animation = status::pictureState().animation;
    // The divider starts at 0 and the first animation step makes it 1, which is what lets the two
    // steps be told apart.
    animation = status::PictureAnimation{};
    dryer::linkState().linkAliveCounter = 0;
    // Stays at -1 if the warning window is never shown, so the check for 0 covers that failure
    // too.
    int dividerAtShow = -1;
    OnShow onShow;
    // Runs while the window is being shown, in the middle of the tick, and so catches the divider
    // before or after the animation step.
    onShow.shown = [&] { dividerAtShow = animation.meterRollDivider; };
    warning.installEventFilter(&onShow);
    ticks().tick100();
    EXPECT_EQ(dividerAtShow, 0) << "the warning window first";
    EXPECT_EQ(animation.meterRollDivider, 1) << "then the picture's step";
}

TEST_F(TicksTest, SecondTickQueuesTheClockAndCountsTheWatchdogDown)
{
    auto& s = dryer::dryerState();
    dryer::decoderState().shutdownRecordHoldoff = 2;
    ticks().tick1s();
    ASSERT_TRUE(s.flag(dryer::itemClock));
    const platform::LocalTime now = platform::localTime();
    // Byte 1 of the queued clock is the hour and byte 4 the year without its century.
    EXPECT_EQ(s.pendingU8(dryer::off::clock + 1), now.hour);
    EXPECT_EQ(s.pendingU8(dryer::off::clock + 4), now.year % 100);
    // The counter starts at 10 after the reset, so one second leaves 9.
    EXPECT_EQ(dryer::linkState().linkAliveCounter.load(), 9u);
    EXPECT_EQ(dryer::decoderState().shutdownRecordHoldoff.load(), 1u);
    // Twelve more seconds are more than either counter has left; both must stop at 0 and not wrap
    // round to a huge unsigned number.
    for (int i = 0; i < 12; ++i)
        ticks().tick1s();
    EXPECT_EQ(dryer::linkState().linkAliveCounter.load(), 0u);
    EXPECT_EQ(dryer::decoderState().shutdownRecordHoldoff.load(), 0u);
}

TEST_F(TicksTest, LoggingActiveWhileTheDryerRuns)
{
    // Bit 6 of 171 or bit 0 of 172 is enough. The last row sets every other bit of both bytes,
    // 0xBF and 0xFE, and must still count as not running.
    struct C {
        uint8_t s171, s172;
        bool active;
    } cases[] = {{0, 0, false}, {0x40, 0, true}, {0, 0x01, true}, {0xBF, 0xFE, false}};
    for (const C& c : cases) {
        setStatus(dryer::off::dryerStatus171, c.s171);
        setStatus(dryer::off::dryerStatus172, c.s172);
        // A fresh log state puts the graph countdown at 10 for each row, so 9 or 10 afterwards
        // tells whether the step ran.
        logs::logState() = logs::LogState{};
        ticks().tick1s();
        EXPECT_EQ(loggingActive(), c.active) << int(c.s171) << " " << int(c.s172);
        // The graph log's countdown moves only in a second of the short-term and graph step.
        EXPECT_EQ(logs::logState().graphCountdown, c.active ? 9u : 10u);
    }
}

TEST_F(TicksTest, DischargeMoistureSampledOnlyWithBit3Of171)
{
    status::MoistureAverage& average = status::pictureState().average;
    average = status::MoistureAverage{};
    // The status bytes are still zero here, so this tick must take no sample; the one counted
    // below comes from the second tick.
    ticks().tick1s();
    setStatus(dryer::off::dryerStatus171, 0x08);
    ticks().tick1s();
    EXPECT_EQ(average.sampleCount, 1);
}

TEST_F(TicksTest, SetupButtonsFollowTheSwitchesAndDryerType)
{
    auto* ext = w(cls::extendedSetup);
    auto* setup = w(cls::setupSelection);
    // The buttons belong to the two windows, which delete them.
    auto* logger = new screen::PictureButton(0x907B, ext);
    auto* reverse = new screen::PictureButton(0x907F, ext);
    auto* burner = new screen::PictureButton(0x8833, setup);
    struct C {
        uint8_t s183, type225;
        bool logger, reverse, burner;
    } cases[] = {{0, 0, false, false, true}, {0x04, 0, true, false, true}, {0x02, 0, false, true, true},
                 {0x06, 0x20, true, false, false}};
    // isVisible is false for a child of a hidden window, so both windows are shown before any
    // button is checked.
    ext->show();
    setup->show();
    for (const C& c : cases) {
        // Three past switchInputs180 is byte 183, where bit 2 shows the logger button and bit 1
        // the reverse button. In the last row reverse is hidden although its bit is set; bit 2 and
        // the type 0x20 are set there as well, and the row does not show which of them decides.
        setStatus(dryer::off::switchInputs180 + 3, c.s183);
        setStatus(dryer::off::dryerType225, c.type225);
        ticks().tick1s();
        EXPECT_EQ(logger->isVisible(), c.logger) << int(c.s183);
        EXPECT_EQ(reverse->isVisible(), c.reverse) << int(c.s183);
        EXPECT_EQ(burner->isVisible(), c.burner) << int(c.type225);
    }
}

// A batch window with the four stage buttons, as the batch drying view has them.
QPushButton* addButton(QWidget* parent, int id)
{
    auto* b = new QPushButton(parent);
    // The name made from the id is how the code under test can find the button. The parent owns
    // it.
    b->setObjectName(controlName(id));
    b->setGeometry(0, 0, 10, 10);
    b->show();
    return b;
}

TEST_F(TicksTest, HoldingCoolAsksOnTheSecondTickAndRestartsTheTimer)
{
    setStatus(dryer::off::dryingMode, 1);
    // A batch drying mode brings the batch window up, and the stage questions are asked only while
    // it is visible.
    window().refreshRightPanel();
    QWidget* batch = w(cls::batchDrying);
    ASSERT_TRUE(batch->isVisible());
    QPushButton* cool = addButton(batch, 0x9061);
    setStatus(dryer::off::batchTimer2Setpoint, 20);
    setStatus(dryer::off::batchTimer2Setpoint + 1, 30);
    auto& s = dryer::dryerState();

    // Has to exist before the tick that asks, because that tick does not return until its message
    // box is answered.
    shelltest::MessageBoxAnswerer yes(QMessageBox::Yes);
    // setDown marks the button as held without sending a click, which is the state the second tick
    // looks at.
    cool->setDown(true);
    ticks().tick1s();
    EXPECT_EQ(yes.count(), 0);
    ticks().tick1s();
    ASSERT_EQ(yes.count(), 1);
    EXPECT_TRUE(s.flag(dryer::itemBatchTimer2Remaining));
    // The answer yes queues the setpoint, 20 and 30, as the time remaining.
    EXPECT_EQ(s.pendingU8(dryer::off::batchTimer2Remaining), 20);
    EXPECT_EQ(s.pendingU8(dryer::off::batchTimer2Remaining + 1), 30);
    // The decoder confirms the restart against the pending setpoint.
    EXPECT_EQ(s.pendingU8(dryer::off::batchTimer2Setpoint), 20);
    EXPECT_EQ(s.pendingU8(dryer::off::batchTimer2Setpoint + 1), 30);
    // The question takes the finger off the button; held again, it asks again on
    // the second tick.
    cool->setDown(true);
    ticks().tick1s();
    EXPECT_EQ(yes.count(), 1);
    ticks().tick1s();
    EXPECT_EQ(yes.count(), 2);
    cool->setDown(false);
}

TEST_F(TicksTest, StageRestartKeepsTheOperatorsSetpointThatIsStillOnItsWay)
{
    setStatus(dryer::off::dryingMode, 1);
    window().refreshRightPanel();
    QPushButton* cool = addButton(w(cls::batchDrying), 0x9061);
    auto& s = dryer::dryerState();
    setStatus(dryer::off::batchTimer2Setpoint, 20);
    setStatus(dryer::off::batchTimer2Setpoint + 1, 30);
    // The operator has just accepted 25:00; the dryer has not echoed it yet.
    const uint8_t entered[2] = {25, 0};
    // Queued but not confirmed: the pending copy says 25 and 0 while the status bytes still say 20
    // and 30.
    s.queueItem(dryer::itemBatchTimer2Setpoint, entered, 2);

    shelltest::MessageBoxAnswerer yes(QMessageBox::Yes);
    cool->setDown(true);
    ticks().tick1s();
    ticks().tick1s();
    ASSERT_EQ(yes.count(), 1);
    cool->setDown(false);
    // The new setpoint still goes out, and the stage restarts at it.
    EXPECT_TRUE(s.flag(dryer::itemBatchTimer2Setpoint));
    EXPECT_EQ(s.pendingU8(dryer::off::batchTimer2Setpoint), 25);
    EXPECT_EQ(s.pendingU8(dryer::off::batchTimer2Setpoint + 1), 0);
    EXPECT_TRUE(s.flag(dryer::itemBatchTimer2Remaining));
    // Taken from the pending setpoint; the status bytes would have given 20.
    EXPECT_EQ(s.pendingU8(dryer::off::batchTimer2Remaining), 25);
    EXPECT_EQ(s.pendingU8(dryer::off::batchTimer2Remaining + 1), 0);
}

TEST_F(TicksTest, StageButtonReleasedWithinASecondNeverAsksAndNoLeavesThingsAlone)
{
    setStatus(dryer::off::dryingMode, 1);
    window().refreshRightPanel();
    QWidget* batch = w(cls::batchDrying);
    QPushButton* dry = addButton(batch, 0x905E);
    QPushButton* unload = addButton(batch, 0x9062);
    auto& s = dryer::dryerState();
    shelltest::MessageBoxAnswerer no(QMessageBox::No);
    // Held on the first and third tick, released on the second and fourth. No two ticks in a row
    // find the button held, so the count towards a question starts over each time.
    for (int i = 0; i < 4; ++i) {
        dry->setDown(i % 2 == 0);
        ticks().tick1s();
    }
    EXPECT_EQ(no.count(), 0);
    dry->setDown(false);
    unload->setDown(true);
    ticks().tick1s();
    ticks().tick1s();
    EXPECT_EQ(no.count(), 1);
    // The question did come up, but the answer no queues nothing.
    EXPECT_FALSE(s.flag(dryer::itemBatchTimer3Remaining));
    unload->setDown(false);
}

TEST_F(TicksTest, StagePromptsOnlyWhileTheBatchWindowIsVisible)
{
    QWidget* batch = w(cls::batchDrying);
    // The drying mode is 0 after the reset, so the batch window exists but stays hidden.
    ASSERT_FALSE(batch->isVisible());
    QPushButton* cool = addButton(batch, 0x9061);
    cool->setDown(true);
    shelltest::MessageBoxAnswerer yes(QMessageBox::Yes);
    // Three ticks, one more than a visible window needs before it asks.
    for (int i = 0; i < 3; ++i)
        ticks().tick1s();
    EXPECT_EQ(yes.count(), 0);
}

TEST_F(TicksTest, WatchdogKeepsCountingWhileAStageQuestionIsOpen)
{
    setStatus(dryer::off::dryingMode, 1);
    window().refreshRightPanel();
    QPushButton* cool = addButton(w(cls::batchDrying), 0x9061);
    cool->setDown(true);
    ticks().tick1s(); // 10 -> 9
    // From here the real timers run, because the event loop inside the question is what has to
    // keep the second tick going.
    ticks().start();
    // The question stays open for a little over two seconds of running timers.
    QMessageBox* seen = nullptr;
    int prompts = 0;
    // This is the second tick that finds the button held. It blocks in the question, so it is
    // started from the event loop and the test can go on to wait below.
    QTimer::singleShot(0, [&] { ticks().tick1s(); });
    QElapsedTimer openFor;
    testwait::ModalWatch<QMessageBox> answers(
        [&](QMessageBox* box) {
            // The watch comes back to the same box every 20 ms; only a box not seen before counts
            // as a prompt and starts the clock.
            if (box != seen) {
                seen = box;
                ++prompts;
                openFor.start();
            }
            // 2300 ms leaves room for at least two firings of the one-second timer before the
            // answer.
            if (openFor.elapsed() > 2300)
                box->done(QMessageBox::No);
        },
        20);
    ASSERT_TRUE(testwait::waitForNoModal([&] { return prompts == 1; }, 6000));
    answers.stop();
    // Stopped before the counter is read, so it no longer moves under the checks.
    ticks().timer(timerId::second).stop();
    // 9 -> 8 by the prompting tick, and at least two more inside the question.
    EXPECT_LE(dryer::linkState().linkAliveCounter.load(), 6u);
    // The seconds that pass inside the open question find the button still held and must not stack
    // a second question on it.
    EXPECT_EQ(prompts, 1);
    cool->setDown(false);
}

TEST_F(TicksTest, HeldRepeatButtonRepeatsAfterHalfASecond)
{
    // The burner differential dialog's step buttons: +/- 1 first, +/- 5 last.
    const int first = setup::differentialId::step[0], last = setup::differentialId::step[4];
    QWidget dialog;
    auto* increase = addButton(&dialog, first);
    auto* decrease = addButton(&dialog, last);
    dialog.show();
    std::vector<int> commands;
    QObject::connect(increase, &QAbstractButton::clicked, [&] { commands.push_back(first); });
    QObject::connect(decrease, &QAbstractButton::clicked, [&] { commands.push_back(last); });
    setRepeatDialog(burnerDifferentialGroup, &dialog);
    // A tick with nothing held loads the delay, so the count below starts from a known 5.
    ticks().tick100(); // nothing held: delay 5
    decrease->setDown(true);
    // Pressed second, yet it is the one that repeats: the group's own order decides, not the order
    // of pressing.
    increase->setDown(true);
    std::vector<int> firstAt;
    for (int t = 1; t <= 8; ++t) {
        // Comparing sizes around each tick records in which tick a command came, not just how many
        // there were.
        const size_t before = commands.size();
        ticks().tick100();
        if (commands.size() > before)
            firstAt.push_back(t);
    }
    // Five ticks of delay, then one command per tick, for the first held button of
    // the group's order, without releasing it.
    EXPECT_EQ(firstAt, (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(commands, (std::vector<int>{first, first, first}));
    EXPECT_TRUE(increase->isDown());
    increase->setDown(false);
    // Seven ticks are enough for the remaining button even if its delay begins again at 5.
    for (int t = 1; t <= 7; ++t)
        ticks().tick100();
    EXPECT_EQ(commands.back(), last) << "+/- 5 held alone repeats too";
    decrease->setDown(false);
    ticks().tick100();
    EXPECT_EQ(ticks().state().repeatDelay[burnerDifferentialGroup], 5u);
}

TEST_F(TicksTest, ClosedRepeatDialogIsForgotten)
{
    // On the heap, so that the test can delete it while its button is held and its group is still
    // registered.
    auto* dialog = new QWidget;
    auto* held = addButton(dialog, 1171);
    setRepeatDialog(setpointStepGroup, dialog);
    ticks().tick100(); // nothing held: delay 5
    held->setDown(true);
    ticks().tick100();
    ticks().tick100();
    // Two held ticks take the delay from 5 to 3, a value that neither a reload nor further
    // counting would leave in place.
    ASSERT_EQ(ticks().state().repeatDelay[setpointStepGroup], 3u);
    delete dialog;
    // A group without a dialog is passed over: its delay stays where the held button
    // left it. A tick that still looked into the deleted dialog would find no held
    // button (delay back to 5), a stale one (counting on) or crash.
    for (int t = 0; t < 3; ++t)
        ticks().tick100();
    EXPECT_EQ(ticks().state().repeatDelay[setpointStepGroup], 3u);
}

} // namespace
