// The settings dialogs end to end, as an operator uses them: the terminal runs here on
// the real event loop, dryer-sim on a pseudo-terminal; the operator opens a dialog,
// presses its buttons, and the simulator's frame log shows exactly which items the
// terminal sent; the simulator echoes them and the dialogs show the echoed values.
#include "setup/BurnerSettings.h"
#include "setup/DryingModes.h"
#include "setup/MeterRoll.h"
#include "setup/UnloadSettings.h"

#include "moisture/MoistureDialogs.h"

#include "screen/PictureButton.h"
#include "shell/MainWindow.h"
#include "shell/ScreenRules.h"
#include "platform/SerialPort.h"
#include "tests/setup/SetupFixture.h"
#include "tests/support/SimHarness.h"
#include "shell/Startup.h"

#include "screen/Dialogs.h"

#include <QRadioButton>
#include <QLabel>
#include <QMessageBox>

#include <chrono>
#include <set>

using namespace std::chrono_literals;
using setuptest::ModalScript;
using setuptest::touch;
namespace off = dryer::off;
using Addresses = std::set<uint16_t>;

namespace {

// Each test gets its own simulator process, serial link and terminal, so nothing a dialog sends
// can leak into the next test. A test reads what was sent from the simulator's log through mark()
// and itemsSince(), and what came back from state(), the terminal's own picture of the dryer.
class SettingsEndToEnd : public setuptest::SetupFixture {
protected:
    // The order matters: the simulator has to run before sim.linkPath() can be opened, and the
    // open port is then moved into the terminal. A fatal failure on the way ends SetUp and the
    // test body is skipped.
    void SetUp() override
    {
        setuptest::SetupFixture::SetUp();
        // This flag outlives a dialog and belongs to the whole process. Left set by an earlier
        // test, it would silence the unload rate question here.
        setup::unloadRateWarningShown() = false;
        ASSERT_TRUE(sim.start({"--dryer", "tower2", "--fan-heaters", "1", "--still"})) << sim.stderrText();
        std::string error;
        auto port = platform::openSerialPort(sim.linkPath(), &error);
        ASSERT_TRUE(port) << error;
        terminal = shell::startTerminal(std::move(port), true);
        ASSERT_TRUE(terminal);
        // startTerminal() returns before the dryer has reported. Without this wait a dialog would
        // open on a picture of the dryer that is still empty, and its first press would be
        // compared with the wrong values.
        ASSERT_TRUE(QTest::qWaitFor([&] { return state().tempF(69) == 180; }, 3000)) << "first status frames";
        // The tests count differences from this start: with drying mode 0, choosing staged batch
        // is a real change to 1 and has to be sent.
        ASSERT_EQ(state().u8(off::dryingMode), 0);
    }
    // Taken down in reverse: open dialogs first, as they hang on the terminal's window, then the
    // terminal with its port, then the simulator at the other end. Googletest also runs this after
    // a fatal failure in SetUp, so terminal may still be null, which reset() accepts.
    void TearDown() override
    {
        testwait::closeModals();
        terminal.reset();
        sim.stop();
        setuptest::SetupFixture::TearDown();
    }
    shell::MainWindow* window() { return terminal->window(); }
    // Dialog controls carry their numeric id, written in decimal, as object name. The result is
    // null when no button has that id, and the callers use it unchecked, so pass ids the open
    // dialog really has.
    static QAbstractButton* button(QWidget* dialog, int id)
    {
        return dialog->findChild<QAbstractButton*>(QString::number(id));
    }
    // For presses that leave the dialog open. Events are processed at once, so the effect of one
    // press is in place before the script makes the next.
    static void press(QWidget* dialog, int id)
    {
        touch(button(dialog, id));
        QCoreApplication::processEvents();
    }
    // Take the mark before the action under test: it is an index into the frame log, and frames
    // logged earlier are left out by itemsSince() and waitForFrame().
    size_t mark() const { return sim.frames().size(); }
    // The items the simulator received since `from`, but the clock of the 1 s tick.
    Addresses itemsSince(size_t from) const
    {
        // A set, because an item may go out in several frames until its echo arrives. The tests
        // ask which items were sent, not how often.
        Addresses seen;
        // One copy of the log serves the whole loop, so the size and the entries belong together
        // even if further frames arrive.
        const auto frames = sim.frames();
        for (size_t i = from; i < frames.size(); ++i)
            for (const simtest::LoggedItem& item : frames[i].items)
                if (item.address != 0x035)
                    seen.insert(item.address);
        return seen;
    }
    // Runs a dialog by its id with the steps handling it and whatever it opens.
    void runDialog(int id, std::vector<ModalScript::Step> steps)
    {
        // Steps are used up in the order in which modal dialogs open: the first handles the dialog
        // opened here, the next one whatever that dialog opens in turn.
        ModalScript script(std::move(steps));
        // The ASSERT sits in a lambda and so leaves just the lambda. A dialog that fails to open
        // is reported, but the calling test goes on to its next line.
        script.run([&] { ASSERT_TRUE(screen::openDialog(id, window())); });
    }
    // Waits until no flag is raised any more (the dryer echoed everything) and a few
    // frames more have passed.
    bool settled()
    {
        // A raised flag means that the item still waits for its echo. The clock is left out
        // because it is sent with the tick of its own accord, whatever the dialogs do, and could
        // keep this from becoming true.
        const bool echoed = QTest::qWaitFor(
            [&] {
                for (int i = 0; i < dryer::kItemCount; ++i)
                    if (i != dryer::itemClock && state().flag(static_cast<dryer::Item>(i)))
                        return false;
                return true;
            },
            3000);
        // Runs after a timeout too. It gives late or repeated frames time to reach the log before
        // the caller looks at it.
        QTest::qWait(800);
        // After a timeout the items that are stuck are named one by one, by address in hex and by
        // index in decimal. This helps to tell an item that was not echoed from one the dialog
        // should not have raised.
        if (!echoed)
            for (int i = 0; i < dryer::kItemCount; ++i)
                if (i != dryer::itemClock && state().flag(static_cast<dryer::Item>(i)))
                    ADD_FAILURE() << "item " << std::hex << dryer::kItems[i].address << " (" << std::dec << i
                                  << ") still waits for its echo";
        return echoed;
    }

    // Declared before terminal, so by the language's rule it is destroyed after it: the link
    // outlives its user even without TearDown().
    simtest::SimProcess sim;
    std::unique_ptr<shell::RunningTerminal> terminal;
};

} // namespace

TEST_F(SettingsEndToEnd, ADryingModeChangeSendsWhatDiffersAndComesBack)
{
    // Here the selection goes from mode 0 to staged batch, which gives two items: 0x008 with the
    // drying mode 1 and 0x0BB (187) with the moisture control mode 6.
    size_t from = mark();
    runDialog(screen::dialogId::dryingModeSelection, {[&](QWidget* d) {
                  press(d, setup::dryingModeId::stagedBatch);
                  touch(button(d, setup::dryingModeId::accept));
              }});
    ASSERT_TRUE(settled());
    // Modes bits that come out as the dryer has them already are not sent.
    EXPECT_EQ(itemsSince(from), (Addresses{0x008, 0x0BB}));
    // Searching starts at the mark, so a frame with 0x0BB from before the dialog cannot satisfy
    // the wait.
    const auto frame = sim.waitForFrame(simtest::isCommandWith(0x0BB), 1s, from);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->item(0x0BB)->value, simtest::Bytes{6});
    // The two items need not share a frame. If 0x008 is not in this one the comparison falls back
    // to the expected value and passes; that it was sent is shown by itemsSince() above, and its
    // value by the two checks on mode 1 below.
    EXPECT_EQ(frame->item(0x008) ? frame->item(0x008)->value : simtest::Bytes{1}, simtest::Bytes{1});
    EXPECT_EQ(state().u8(off::dryingMode), 1) << "echoed";
    EXPECT_EQ(state().u8(off::moistureControlMode), 6);
    // Asks the simulator itself: state() shows what the terminal believes, this shows what the
    // dryer has stored.
    EXPECT_EQ(sim.command("get 8 1"), "ok 01");

    // Opened again it shows the dryer's mode, and leaving it unchanged sends nothing.
    from = mark();
    // Set inside the step, so it stays false when the dialog does not open or has no such radio
    // button, and the check below fails in those cases as well.
    bool shown = false;
    runDialog(screen::dialogId::dryingModeSelection, {[&](QWidget* d) {
                  auto* radio = d->findChild<QRadioButton*>(QString::number(setup::dryingModeId::stagedBatchRadio));
                  shown = radio && radio->isChecked();
                  touch(button(d, setup::dryingModeId::accept));
              }});
    EXPECT_TRUE(shown);
    // With nothing sent there is no echo to wait for, so a fixed time has to pass before an empty
    // log means anything.
    QTest::qWait(1000);
    EXPECT_EQ(itemsSince(from), Addresses{});
}

TEST_F(SettingsEndToEnd, TheStagedBatchSetupThroughTheSelection)
{
    const size_t from = mark();
    // The setup button both takes over the chosen mode and opens the next dialog. Hence two steps
    // for one runDialog(), and 0x008 among the items though ACCEPT of the first dialog is not
    // touched.
    runDialog(screen::dialogId::dryingModeSelection,
              {[&](QWidget* d) {
                   press(d, setup::dryingModeId::stagedBatch);
                   touch(button(d, setup::dryingModeId::moistureControlSetup));
               },
               [&](QWidget* d) {
                   EXPECT_EQ(d->objectName(), "516");
                   press(d, setup::batchId::temperature);
                   press(d, setup::batchId::dual); // one fan/heater: allowed
                   touch(button(d, setup::batchId::accept));
               }});
    ASSERT_TRUE(settled());
    EXPECT_EQ(itemsSince(from), (Addresses{0x008, 0x0BB, 0x101}));
    // The mask tests just the bits 0x20 and 0x02 of byte 257 (item 0x101); comparing with 0x22
    // demands both, while the other bits of the byte may have any value.
    EXPECT_EQ(state().u8(off::modeBits257) & 0x22, 0x22) << "TEMPERATURE and dual plenum echoed";
    EXPECT_EQ(state().u8(off::moistureControlMode), 0x80) << "temperature based";
}

TEST_F(SettingsEndToEnd, EveryDialogLeftUnchangedSendsNothing)
{
    // Each dialog is paired with the button that closes it. Burner mode comes twice, once left by
    // ACCEPT and once by CANCEL.
    struct Case {
        int id, exit;
    } cases[] = {
        {screen::dialogId::burnerMode, setup::burnerModeId::accept},
        {screen::dialogId::burnerDifferential, setup::differentialId::accept},
        {screen::dialogId::plenumTemperatureManager, setup::plenumManagerId::accept},
        {screen::dialogId::unloadParameters, setup::unloadId::accept},
        {screen::dialogId::continuousFlowSetup, setup::flowId::accept},
        {screen::dialogId::burnerMode, setup::burnerModeId::cancel},
    };
    // Opening the continuous flow setup may itself queue a control mode when the dryer's present
    // one does not fit. Mode 1 keeps that rule out of a test that expects silence.
    ASSERT_EQ(sim.command("set 187 1"), "ok"); // a scheme the continuous flow setup offers
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().u8(off::moistureControlMode) == 1; }, 3000));
    // Marked after the new mode has arrived, and one mark covers all six openings: a single item
    // from one of them makes the comparison fail.
    const size_t from = mark();
    for (const Case& c : cases)
        runDialog(c.id, {[&](QWidget* d) { touch(button(d, c.exit)); }});
    QTest::qWait(1200);
    EXPECT_EQ(itemsSince(from), Addresses{});
}

TEST_F(SettingsEndToEnd, BurnersAndUnloadRatesReachTheDryer)
{
    // The three dialogs run one after another under one mark, without waiting for echoes in
    // between, so their items may be under way together.
    size_t from = mark();
    runDialog(screen::dialogId::burnerDifferential, {[&](QWidget* d) {
                  press(d, setup::differentialId::plenum[0]);
                  // The step buttons set a value and do not add to it: index 4 stands for 5
                  // degrees, which is the first figure in differential=5,3,3,3,3,3 below.
                  press(d, setup::differentialId::step[4]);
                  touch(button(d, setup::differentialId::accept));
              }});
    runDialog(screen::dialogId::burnerMode, {[&](QWidget* d) {
                  press(d, setup::burnerModeId::select[0]); // HI / LO -> ON / OFF
                  touch(button(d, setup::burnerModeId::accept));
              }});
    // One press on each side moves the rates by one percent, from 100/10 to the 99/11 expected
    // below.
    runDialog(screen::dialogId::unloadParameters, {[&](QWidget* d) {
                  press(d, setup::unloadId::maxDecrease);
                  press(d, setup::unloadId::minIncrease);
                  touch(button(d, setup::unloadId::accept));
              }});
    ASSERT_TRUE(settled());
    // Four items from three dialogs, since the unload dialog changes two rates. 0x064 is the
    // differential of plenum 1, and 0x0CE and 0x0D0 are the rates, two addresses apart because a
    // rate takes two bytes.
    EXPECT_EQ(itemsSince(from), (Addresses{0x064, 0x06A, 0x0CE, 0x0D0}));
    EXPECT_EQ(sim.command("settings").substr(0, 3), "ok ");
    const std::string report = sim.command("settings");
    // The report lists six fan/heaters. The zeros and threes after the first figure show that the
    // untouched ones kept their values.
    EXPECT_NE(report.find("burner=1,0,0,0,0,0"), std::string::npos) << report;
    EXPECT_NE(report.find("differential=5,3,3,3,3,3"), std::string::npos) << report;
    EXPECT_NE(report.find("unload=99/11"), std::string::npos) << report;

    // The dialog shows the echoed rates.
    QString shown;
    // The labels are read in a freshly opened dialog, so the figures come from the echoed state
    // and not from what the earlier dialog remembered.
    runDialog(screen::dialogId::unloadParameters, {[&](QWidget* d) {
                  shown = d->findChild<QLabel*>(QString::number(setup::unloadId::maxPercent))->text() + "/" +
                          d->findChild<QLabel*>(QString::number(setup::unloadId::minPercent))->text();
                  touch(button(d, setup::unloadId::cancel));
              }});
    EXPECT_EQ(shown, "99/11");
}

TEST_F(SettingsEndToEnd, TheKnobOpensTheGaugesAndMovesThem)
{
    ASSERT_EQ(sim.command("set 187 1"), "ok"); // temperature control, manual: the main setpoint
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().u8(off::moistureControlMode) == 1; }, 3000));
    QTest::qWait(400);
    const size_t from = mark();
    // A QPointer turns null when the dialog is destroyed, so the waits below can ask about a
    // dialog that has closed without touching freed memory.
    QPointer<QWidget> gauges;
    QString before, after;
    // The gauges are painted and have no label to read, so the value is taken from the draw list:
    // the last text in the large font, or the first text if none has that font, or an empty string
    // if nothing is drawn. The text is returned by value because the list ends with the call.
    auto mainValue = [](QWidget* d) {
        auto* dialog = dynamic_cast<setup::SettingsDialog*>(d);
        const screen::DrawList list = dialog->logic().drawing();
        const screen::TextItem* t = list.texts.empty() ? nullptr : &list.texts.front();
        for (const screen::TextItem& x : list.texts)
            if (x.font == screen::tahoma(40, 900))
                t = &x;
        return t ? t->text : QString();
    };
    ModalScript script({[&](QWidget* d) {
        gauges = d;
        EXPECT_EQ(d->objectName(), "166");
        before = mainValue(d);
        // The first turn brought the setpoint to 55, seven more make 62. The gauge shows ten times
        // the figure, hence 550 before and 620 after.
        EXPECT_EQ(sim.command("knob up 7"), "ok setpoint=62");
        // Waiting keeps the event loop running inside the modal step; that is how the new setpoint
        // can arrive and be painted while the dialog is open.
        EXPECT_TRUE(QTest::qWaitFor([&] { return mainValue(d) == "620"; }, 2000));
        after = mainValue(d);
        touch(button(d, setup::meterRollId::accept));
    }});
    // Nobody opens it: the turn of the knob does, through the main window.
    script.run([&] {
        ASSERT_EQ(sim.command("knob up 5"), "ok setpoint=55");
        // First wait for the dialog to appear, then for it to go. If it does not appear the second
        // wait ends at once, and the empty before value makes the test fail.
        QTest::qWaitFor([&] { return !gauges.isNull(); }, 3000);
        QTest::qWaitFor([&] { return gauges.isNull() || !gauges->isVisible(); }, 4000);
    });
    EXPECT_EQ(before, "550");
    EXPECT_EQ(after, "620");
    ASSERT_TRUE(settled());
    // The knob's setpoints are the dryer's own already: nothing to send.
    EXPECT_EQ(itemsSince(from), Addresses{});
}

TEST_F(SettingsEndToEnd, TheMoistureButtonOffersTheGaugesWhileTheScreenSetsTheSpeeds)
{
    ASSERT_EQ(sim.command("set 187 1"), "ok");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().u8(off::moistureControlMode) == 1; }, 3000));
    // Set straight in the decoder's shared state, not through the simulator. It outlives this
    // terminal, so it is put back to 0 after the script for the tests that follow.
    dryer::decoderState().meterRollScreenControl.store(1);
    bool offered = false, adjustable = false, editor = false;
    // Three modal windows are expected in this order: the question, the gauges opened by YES, and
    // the editor. If one is skipped, a step meets the wrong window and its flag or name check
    // fails.
    ModalScript script({
        [&](QWidget* box) {
            auto* m = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(m, nullptr);
            offered = true;
            m->button(QMessageBox::Yes)->click();
        },
        [&](QWidget* d) {
            EXPECT_EQ(d->objectName(), "166");
            // INCREASE is enabled because the screen has control of the speeds here. CANCEL then
            // leaves the setpoints as they were.
            adjustable = button(d, setup::meterRollId::increase)->isEnabled();
            touch(button(d, setup::meterRollId::cancel));
        },
        [&](QWidget* d) {
            // Then the button goes on as it does without the offer: the grain setpoint.
            editor = d->objectName() == "101";
            d->close();
        },
    });
    script.run([&] {
        touch(window()->mainButton(shell::moistureButton));
        QCoreApplication::processEvents();
    });
    dryer::decoderState().meterRollScreenControl.store(0);
    EXPECT_TRUE(offered);
    EXPECT_TRUE(adjustable);
    EXPECT_TRUE(editor);
}

TEST_F(SettingsEndToEnd, TheScreensMeterRollSetpointsAreSentUntilEchoedAndNeverOverTheKnob)
{
    ASSERT_EQ(sim.command("set 187 1"), "ok"); // temperature control, manual: the main setpoint
    ASSERT_EQ(sim.command("set 155 52"), "ok"); // the dryer's speed byte, pinned
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().u8(off::moistureControlMode) == 1; }, 3000));
    // Collects the first byte of the four-byte writes to 0x09F (159). The length test keeps
    // shorter writes to the same address out, and a vector keeps repeats, so each resend is
    // checked as well.
    const auto fourByteSelections = [&](size_t from) {
        std::vector<int> firsts;
        const auto frames = sim.frames();
        for (size_t i = from; i < frames.size(); ++i)
            for (const simtest::LoggedItem& item : frames[i].items)
                if (item.address == 0x09F && item.value.size() == 4)
                    firsts.push_back(item.value[0]);
        return firsts;
    };
    // Has to be set before the dialog opens: with it INCREASE can be pressed and ACCEPT queues the
    // setpoints made from the speeds.
    dryer::decoderState().meterRollScreenControl.store(1);
    size_t from = mark();
    runDialog(screen::dialogId::meterRollSpeed, {[&](QWidget* d) {
                  press(d, setup::meterRollId::increase);
                  touch(button(d, setup::meterRollId::accept));
              }});
    ASSERT_TRUE(settled()) << "the setpoints from the speeds are echoed and done";
    const std::vector<int> sent = fourByteSelections(from);
    ASSERT_FALSE(sent.empty());
    for (int first : sent)
        EXPECT_EQ(first, 1) << "byte 159 carries the selection, never the speed 52";
    // One press moves the middle setpoint from 50 to 51, the other two stay, and the selection is
    // still 1.
    EXPECT_NE(sim.command("settings").find("meterroll=80/51/20 select=1"), std::string::npos)
        << sim.command("settings");
    from = mark();
    QTest::qWait(1000);
    EXPECT_TRUE(fourByteSelections(from).empty()) << "no more once echoed";

    // Screen control ended before the dryer could echo: the write left over is dropped.
    dryer::decoderState().meterRollScreenControl.store(0);
    from = mark();
    // Raised by hand after control has gone back to the knob, which reproduces a write that was
    // still waiting at that moment.
    state().raise(dryer::itemMeterRollSetpointsFromSpeeds);
    QTest::qWait(1500);
    EXPECT_TRUE(fourByteSelections(from).empty());
    // The flag has to fall although nothing was sent: left up, it would wait for an echo that
    // cannot come, or send the old setpoints once the screen gets control again.
    EXPECT_FALSE(state().flag(dryer::itemMeterRollSetpointsFromSpeeds));
    EXPECT_NE(sim.command("settings").find("select=1"), std::string::npos) << sim.command("settings");

    // The knob's choice stands; its turn opens the gauges, which the operator leaves.
    QPointer<QWidget> gauges;
    ModalScript script({[&](QWidget* d) {
        gauges = d;
        touch(button(d, setup::meterRollId::cancel));
    }});
    script.run([&] {
        ASSERT_EQ(sim.command("knob select"), "ok select=2");
        QTest::qWaitFor([&] { return !gauges.isNull(); }, 3000);
        QTest::qWaitFor([&] { return gauges.isNull() || !gauges->isVisible(); }, 4000);
    });
    // Time for a late write to do its damage: a leftover with selection 1 would undo the knob's 2
    // within this second.
    QTest::qWait(1000);
    EXPECT_NE(sim.command("settings").find("select=2"), std::string::npos) << sim.command("settings");
}

TEST_F(SettingsEndToEnd, TheDryingModeSetupsNeverSendTheDryersRestoreRequestBack)
{
    ASSERT_EQ(sim.command("set 187 1"), "ok");
    ASSERT_EQ(sim.command("set 257 0x10"), "ok"); // staged batch's TIME criterion
    // Both setups write the same options byte, so both are put through the same request.
    for (const int dialog : {screen::dialogId::continuousFlowSetup, screen::dialogId::stagedBatchSetup}) {
        const bool flow = dialog == screen::dialogId::continuousFlowSetup;
        ASSERT_EQ(sim.command("set 266 0x01"), "ok"); // the dryer asks to restore its settings
        // The dialog starts from the options the terminal knows, so the request bit has to have
        // arrived before it opens, or the test would prove nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return state().u8(off::userOptions) == 0x01; }, 3000));
        const size_t from = mark();
        runDialog(dialog, {[&](QWidget* d) {
                      // The toggle makes the byte differ so that ACCEPT sends it. From 0x01 it
                      // becomes 0x30: the toggle's bits are added and the request bit 0x01 is
                      // dropped.
                      press(d, flow ? setup::flowId::safetyToggle : setup::batchId::safetyToggle);
                      touch(button(d, flow ? setup::flowId::accept : setup::batchId::accept));
                  }});
        ASSERT_TRUE(settled());
        const auto frame = sim.waitForFrame(simtest::isCommandWith(0x10A), 1s, from);
        ASSERT_TRUE(frame) << dialog;
        EXPECT_EQ(frame->item(0x10A)->value, simtest::Bytes{0x30}) << dialog << ": the options without the request";
        ASSERT_TRUE(QTest::qWaitFor([&] { return sim.command("get 266 1") == "ok 30"; }, 3000))
            << sim.command("get 266 1");
        ASSERT_EQ(sim.command("set 266 0x00"), "ok");
    }
}

TEST_F(SettingsEndToEnd, ValuesBeyondTheButtonsFromTheDryerAreBroughtIntoRangeAndTheChangeIsSent)
{
    // The dryer has never been given brackets or a bushel multiplier: it reports zeros.
    ASSERT_EQ(sim.command("set 187 0x84"), "ok");
    // Bytes 226 to 229 are the items 0x0E2 to 0x0E5, and 163 is 0x0A3, so the five items expected
    // below are exactly the bytes set to zero here.
    ASSERT_EQ(sim.command("set 226 0 0 0 0"), "ok");
    ASSERT_EQ(sim.command("set 163 0"), "ok");
    // The simulated dryer starts in mode 0x84 with a multiplier of 100 %: wait for every
    // byte set here, not only for one that may have been there already.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return state().u8(off::moistureControlMode) == 0x84 && state().u8(off::bushelSetup163) == 0 &&
                   state().u8(off::mcBracket) == 0 && state().u8(off::mcBracket + 3) == 0;
        },
        3000));
    const size_t from = mark();
    // Just the limit is pressed, yet four bytes go out: the zeros of the other three are brought
    // into range too and then differ from what the dryer reported.
    runDialog(screen::dialogId::bracketedFiveSpeedSetup, {[&](QWidget* d) {
                  press(d, moisture::bracketKey::limitInc);
                  press(d, moisture::bracketKey::limitInc);
                  touch(button(d, moisture::bracketKey::accept));
              }});
    // One press on a zero gives 51 (0x33) and not 1, because the value is brought into range as
    // well as stepped.
    runDialog(screen::dialogId::unloadBushelsSetup, {[&](QWidget* d) {
                  press(d, moisture::bushelKey::increase);
                  touch(button(d, moisture::bushelKey::accept));
              }});
    ASSERT_TRUE(settled());
    EXPECT_EQ(itemsSince(from), (Addresses{0x0A3, 0x0E2, 0x0E3, 0x0E4, 0x0E5}));
    EXPECT_EQ(sim.command("get 226 4"), "ok 05 01 03 01") << "outer 0.5 %, inner 0.1 %, steps 3 and 1";
    EXPECT_EQ(sim.command("get 163 1"), "ok 33") << "51 %";
}
