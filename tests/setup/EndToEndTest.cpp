// A setpoint change end to end, as an operator makes it: the terminal (main window,
// link thread, ticks) runs here on the real event loop and talks over a pseudo-
// terminal to dryer-sim, a process of its own. The operator presses TEMPS or TIMERS, a
// picture button, the digits and ACCEPT; the simulator's frame log shows what the
// terminal sent.
#include "setup/KeypadEditors.h"
#include "setup/SetpointScreens.h"

#include "screen/PictureButton.h"
#include "shell/ScreenRules.h"
#include "tests/setup/TerminalFixture.h"
#include "link/Link.h"

#include <QPaintEvent>

#include <chrono>

using namespace std::chrono_literals;
using setuptest::ModalScript;
using setuptest::touch;
namespace off = dryer::off;

namespace {

using setuptest::PaintCounter;
using setuptest::waitUntil;

// Runs the whole terminal against the simulator and checks both ends: the status image and windows
// on this side, the frame log and dryer memory on the other. A test brings the dryer to a known
// value, waits until the terminal has seen it, marks the log, works the editor and then looks only
// at frames after the mark. A change has made its full round when the flag of its item clears
// again.
class EndToEnd : public setuptest::TerminalFixture {
protected:
    void SetUp() override
    {
        // The base fixture must be set up before the terminal is started on it.
        setuptest::TerminalFixture::SetUp();
        startTerminal({"--dryer", "tower2", "--fan-heaters", "1", "--still"});
        // The first status frames fill the status image.
        ASSERT_TRUE(waitUntil([] { return dryer::dryerState().u8(off::dryerStatus171) != 0xA0 ||
                                          dryer::dryerState().tempF(69) != 0; },
                              3s));
        ASSERT_EQ(state().u8(off::dryingMode), 0) << "continuous flow";
    }
    void pressMainButton(int button)
    {
        touch(window()->mainButton(button));
        QCoreApplication::processEvents();
    }
    // Opens a selection screen's picture button and lets `steps` handle the editor.
    void pressPictureButton(QWidget* screen, int id, std::vector<ModalScript::Step> steps)
    {
        // Picture buttons are found by their control id, written in decimal as the object name.
        auto* b = screen->findChild<setup::PictureButton*>(QString::number(id));
        // An ASSERT here leaves only this helper and the calling test goes on. The tests therefore
        // also check something the script itself sets or causes.
        ASSERT_NE(b, nullptr) << id;
        ASSERT_TRUE(b->isVisible()) << id;
        ModalScript script(std::move(steps));
        // The editor opens inside the handling of the touch and holds it until it closes, so the
        // script must already be running when the button is touched.
        script.run([&] {
            touch(b);
            QCoreApplication::processEvents();
        });
    }
};

} // namespace

TEST_F(EndToEnd, PlenumSetpointTypedOnTheKeypadReachesTheDryerAndComesBack)
{
    // Starting from 180 makes sure that 205 is a real change; the wait makes the editor open on
    // that value.
    ASSERT_EQ(sim.command("set16 69 180"), "ok");
    ASSERT_TRUE(waitUntil([&] { return state().tempF(69) == 180; }, 3s));

    pressMainButton(shell::tempsButton);
    QWidget* temps = window()->child(QStringLiteral("TEMP_SELECT_WINDOW"));
    ASSERT_NE(temps, nullptr);
    ASSERT_TRUE(temps->isVisible());
    QWidget* panel = temps->findChild<QWidget*>(QStringLiteral("PLENUM_SETPOINT_CHILD_WINDOW"));
    ASSERT_NE(panel, nullptr);
    PaintCounter paints(panel);

    // Taken before the editor opens, so that a frame sent right after ACCEPT cannot be missed and
    // older frames cannot match.
    const size_t from = mark();
    int64_t acceptAt = 0;
    pressPictureButton(temps, 34853, {[&](QWidget* w) {
        auto* d = dynamic_cast<setup::TemperatureEditor*>(w);
        ASSERT_NE(d, nullptr);
        for (int id : {setup::temperatureKey::digit[2], setup::temperatureKey::digit[0],
                       setup::temperatureKey::digit[5]})
            touch(d->key(id));
        // The clock is read before ACCEPT is touched, so the measured delay includes the handling
        // of the key.
        acceptAt = simtest::steadyNowMs();
        touch(d->key(setup::temperatureKey::accept));
    }});
    // Still 0 if the script gave up early; the delay check would then be meaningless.
    ASSERT_GT(acceptAt, 0);

    // The item address 0x045 is 69, the offset of the setpoint. The value goes low byte first: 205
    // is 0xCD followed by 0.
    const auto frame = waitForFrame(simtest::isCommandWith(0x045, {205, 0}), 2s, from);
    ASSERT_TRUE(frame) << "item 0x045 with 205 F";
    EXPECT_LE(frame->monoMs - acceptAt, 350 + 20) << "within one link cycle and the frame's transmission";
    EXPECT_EQ(frame->item(0x045)->value, (simtest::Bytes{205, 0}));

    // The dryer echoes it; the flag clears and the panel repaints with the new value.
    const int paintsBefore = paints.paints;
    // The flag clears on the dryer's echo and not on sending, so this wait covers the way back as
    // well.
    ASSERT_TRUE(waitUntil([&] { return !state().flag(dryer::itemPlenumSetpoint1); }, 2s));
    EXPECT_EQ(state().tempF(69), 205);
    EXPECT_EQ(sim.command("get 69 2"), "ok CD 00");
    ASSERT_TRUE(waitUntil([&] { return paints.paints > paintsBefore; }, 1s));
    // The drawing is made anew from the state, which shows what a repaint would put there; the
    // paint counter shows that a repaint took place.
    const screen::DrawList shown = setup::plenumPanelDrawing(state(), false);
    ASSERT_NE(shown.findText(QStringLiteral(" 205 ") + QChar(0xB0) + QStringLiteral("F ")), nullptr);
    // Once confirmed, the item is not sent again.
    const size_t after = mark();
    // More than two link cycles of 350 ms, enough for a repeated item to appear in the log.
    QTest::qWait(800);
    EXPECT_FALSE(anyItem(0x045, after));
}

TEST_F(EndToEnd, AnOutOfRangeEntrySendsNothing)
{
    ASSERT_EQ(sim.command("set16 69 180"), "ok");
    ASSERT_TRUE(waitUntil([&] { return state().tempF(69) == 180; }, 3s));
    pressMainButton(shell::tempsButton);
    QWidget* temps = window()->child(QStringLiteral("TEMP_SELECT_WINDOW"));
    const size_t from = mark();
    bool warned = false;
    pressPictureButton(temps, 34853,
                       {[](QWidget* w) {
                            auto* d = dynamic_cast<setup::TemperatureEditor*>(w);
                            ASSERT_NE(d, nullptr);
                            // The digits make 260, which the limits this screen gives its editor
                            // refuse.
                            for (int id : {setup::temperatureKey::digit[2], setup::temperatureKey::digit[6],
                                           setup::temperatureKey::digit[0], setup::temperatureKey::accept})
                                touch(d->key(id));
                        },
                        [&](QWidget* w) {
                            auto* box = dynamic_cast<QMessageBox*>(w);
                            ASSERT_NE(box, nullptr);
                            warned = box->text() == "The value entered is out of range.";
                            box->button(QMessageBox::Ok)->click();
                        }});
    // Proves that the second step ran and saw the range warning. Without it, a script that stopped
    // early would also send nothing.
    EXPECT_TRUE(warned);
    QTest::qWait(1200); // more than three link cycles
    EXPECT_FALSE(anyItem(0x045, from));
    // Silence about the item only counts if other frames still arrived; a stopped link would pass
    // the check before this one.
    EXPECT_GT(sim.frames().size(), from + 2) << "the link kept running";
    EXPECT_FALSE(state().flag(dryer::itemPlenumSetpoint1));
    EXPECT_EQ(state().tempF(69), 180);
}

TEST_F(EndToEnd, CancelSendsNothing)
{
    pressMainButton(shell::tempsButton);
    QWidget* temps = window()->child(QStringLiteral("TEMP_SELECT_WINDOW"));
    const size_t from = mark();
    pressPictureButton(temps, 34853, {[](QWidget* w) {
                           auto* d = dynamic_cast<setup::TemperatureEditor*>(w);
                           ASSERT_NE(d, nullptr);
                           for (int id : {setup::temperatureKey::digit[1], setup::temperatureKey::digit[9],
                                          setup::temperatureKey::digit[0], setup::temperatureKey::cancel})
                               touch(d->key(id));
                       }});
    // Over three link cycles, so an item queued in spite of CANCEL would have gone out by now.
    QTest::qWait(1200);
    EXPECT_FALSE(anyItem(0x045, from));
    EXPECT_FALSE(state().flag(dryer::itemPlenumSetpoint1));
    // And the exit button leads back to the main screen.
    touch(temps->findChild<setup::PictureButton*>(QStringLiteral("34837")));
    QCoreApplication::processEvents();
    EXPECT_FALSE(temps->isVisible());
    EXPECT_TRUE(window()->child(QStringLiteral("DRYER_PIC_WINDOW"))->isVisible());
}

TEST_F(EndToEnd, ATimerChangeReachesTheDryerTheSameWay)
{
    // Writes two bytes from offset 31: one minute and no seconds.
    ASSERT_EQ(sim.command("set 31 1 0"), "ok");
    ASSERT_TRUE(waitUntil([&] { return state().u8(31) == 1; }, 3s));
    pressMainButton(shell::timersButton);
    QWidget* timers = window()->child(QStringLiteral("TIMER_SELECT_WINDOW"));
    ASSERT_NE(timers, nullptr);
    ASSERT_TRUE(timers->isVisible());
    const size_t from = mark();
    int64_t acceptAt = 0;
    pressPictureButton(timers, 34832, {[&](QWidget* w) {
                           auto* d = dynamic_cast<setup::TimerEditor*>(w);
                           ASSERT_NE(d, nullptr);
                           for (int id : {setup::timerKey::leftDigit[7], setup::timerKey::rightDigit[3],
                                          setup::timerKey::rightDigit[0]})
                               touch(d->key(id));
                           acceptAt = simtest::steadyNowMs();
                           touch(d->key(setup::timerKey::accept));
                       }});
    // 0x01F is 31, the offset of the load delay. Unlike a temperature, the two bytes are separate
    // numbers, 7 minutes and 30 seconds.
    const auto frame = waitForFrame(simtest::isCommandWith(0x01F, {7, 30}), 2s, from);
    ASSERT_TRUE(frame) << "item 0x01F with 7:30";
    EXPECT_LE(frame->monoMs - acceptAt, 350 + 20);
    ASSERT_TRUE(waitUntil([&] { return !state().flag(dryer::itemLoadDelaySetpoint); }, 2s));
    EXPECT_EQ(state().u8(31), 7);
    EXPECT_EQ(state().u8(32), 30);
    const screen::DrawList shown = setup::timerPanelDrawing(setup::TimerPanel::load, state(), 0);
    // Checked first because front() on an empty list is undefined.
    ASSERT_FALSE(shown.withString(50).empty());
    EXPECT_TRUE(shown.withString(50).front()->text.startsWith("007 "));
}

TEST_F(EndToEnd, HoldingAStageButtonAsksOnceAndItsReleaseOpensNothing)
{
    ASSERT_EQ(sim.command("set 8 1"), "ok"); // staged batch
    ASSERT_TRUE(waitUntil([&] { return state().u8(off::dryingMode) == 1; }, 3s));
    auto* batch = window()->child(QStringLiteral("BATCH_DRYING_WINDOW"));
    ASSERT_NE(batch, nullptr);
    // The batch window appears only after the mode change has come in through the link, so it
    // needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return batch->isVisible(); }, 2s));
    // The object name is the decimal form of the id: 0x9061 becomes "36961".
    auto* cool = batch->findChild<QPushButton*>(QString::number(0x9061));
    ASSERT_NE(cool, nullptr);
    ASSERT_TRUE(cool->isVisible());
    int questions = 0, editors = 0;
    // Sorts what pops up during the hold: a message box is the question and is answered No, any
    // other dialog counts as an editor and is closed so that it cannot block the test.
    testwait::ModalWatch<> poll([&](QWidget* m) {
        if (auto* box = dynamic_cast<QMessageBox*>(m)) {
            ++questions;
            box->button(QMessageBox::No)->click();
        } else if (m) {
            ++editors;
            m->close();
        }
    }, 5);
    // Held for six ticks of the 1 s timer; the finger then leaves the button.
    QTest::mousePress(cool, Qt::LeftButton, Qt::NoModifier, cool->rect().center());
    // The wait runs the event loop with the button still down, so the ticks go on and the question
    // can open and be answered during the hold.
    QTest::qWait(6000);
    QTest::mouseRelease(cool, Qt::LeftButton, Qt::NoModifier, cool->rect().center());
    // Gives an editor opened by the release time to appear while the poll is still counting.
    QTest::qWait(200);
    poll.stop();
    EXPECT_EQ(questions, 1) << "the question takes the press away: one hold asks once";
    EXPECT_EQ(editors, 0) << "the release after the question is no touch";
    EXPECT_FALSE(cool->isDown());
}
