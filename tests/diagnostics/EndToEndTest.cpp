// The service dialogs against dryer-sim: the terminal (main window, link thread,
// ticks) runs here on the real event loop, the simulator is its own process on a
// pseudo-terminal. A switch changed in the simulator shows in the switch test within
// one link cycle; the clock set on the panel goes to the dryer in the next cycle.
#include "tests/diagnostics/DiagFixture.h"
#include "diagnostics/Diagnostics.h"
#include "screen/Dialogs.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/ModalWait.h"
#include "tests/setup/SetupFixture.h"

#include "link/Link.h"
#include "shell/MainWindow.h"
#include "platform/SerialPort.h"
#include "tests/support/SimHarness.h"
#include "shell/Startup.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPushButton>
#include <QSpontaneKeyEvent>

#include <chrono>

using namespace std::chrono_literals;
using namespace diagnostics;
using setuptest::ModalScript;
namespace off = dryer::off;

namespace {

// A click whose command runs when the caller returns to the event loop: a step of a
// script must return before the dialog it opens can be handled.
void press(QWidget* dialog, int id)
{
    auto* b = dialog->findChild<QAbstractButton*>(QString::number(id));
    ASSERT_NE(b, nullptr) << id;
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
}

QCheckBox* box(QWidget* d, int id) { return d->findChild<QCheckBox*>(QString::number(id)); }

// After a sub-dialog has closed, EXIT of the diagnostics dialog under it.
void thenLeaveDiagnostics()
{
    testwait::laterIfModal<QWidget>(
        50, [](QWidget* d) { press(d, id::diagnosticsExit); },
        [](QWidget* d) { return d->objectName() == QStringLiteral("168"); });
}

// One link cycle, and what the decoding, the hand-over to the screen and the paint add.
// The slack takes a loaded two-processor machine's scheduling; a change that waited a
// cycle more would still be 200 ms over.
constexpr int64_t kOneCycleMs = 350, kSlackMs = 150;

class EndToEnd : public diagtest::DiagFixture {
protected:
    void SetUp() override
    {
        diagtest::DiagFixture::SetUp();
        ASSERT_TRUE(sim.start({"--dryer", "tower2", "--fan-heaters", "3", "--still"})) << sim.stderrText();
        std::string error;
        auto port = platform::openSerialPort(sim.linkPath(), &error);
        ASSERT_TRUE(port) << error;
        terminal = shell::startTerminal(std::move(port), true);
        ASSERT_TRUE(terminal);
        ASSERT_TRUE(testwait::waitUntil([] { return dryer::dryerState().u8(off::plenumSetpoint) != 0; }, 3000));
    }
    void TearDown() override
    {
        testwait::closeModals();
        terminal.reset();
        sim.stop();
        diagtest::DiagFixture::TearDown();
    }
    shell::MainWindow* window() { return terminal->window(); }

    // A change made in the simulator until the dialog shows it. The dryer answers each
    // terminal frame at once and the terminal reads the answer at the start of its next
    // cycle, so the status frame that carries a change reaches the screen one cycle
    // after the frame it answered, and that frame comes up to one cycle after the change.
    struct Shown {
        int64_t fromChange = -1; // the command's answer to the dialog showing it
        int64_t fromAnswer = -1; // the terminal frame whose answer carried it to the dialog
    };
    Shown showChange(const std::string& command, QCheckBox* shown, bool expected)
    {
        Shown out;
        if (sim.command(command) != "ok")
            return out;
        const int64_t changed = simtest::steadyNowMs();
        if (!testwait::waitUntil([&] { return shown->isChecked() == expected; }, 2000))
            return out;
        const int64_t seen = simtest::steadyNowMs();
        out.fromChange = seen - changed;
        for (const simtest::LoggedFrame& f : sim.frames())
            if (f.monoMs > changed) {
                out.fromAnswer = seen - f.monoMs;
                break;
            }
        return out;
    }
    void expectWithinOneCycle(const Shown& s, const std::string& what)
    {
        EXPECT_GE(s.fromChange, 0) << what << " never showed";
        EXPECT_LE(s.fromAnswer, kOneCycleMs + kSlackMs) << what;
        EXPECT_LE(s.fromChange, 2 * kOneCycleMs + kSlackMs) << what;
    }
    std::optional<simtest::LoggedFrame> frameAfter(size_t from, const std::function<bool(const simtest::LoggedFrame&)>& match,
                                                   int timeoutMs)
    {
        std::optional<simtest::LoggedFrame> found;
        testwait::waitUntil(
            [&] {
                const auto frames = sim.frames();
                for (size_t i = from; i < frames.size(); ++i)
                    if (match(frames[i])) {
                        found = frames[i];
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }

    simtest::SimProcess sim;
    std::unique_ptr<shell::RunningTerminal> terminal;
};

} // namespace

TEST_F(EndToEnd, ASwitchToggledInTheDryerShowsInTheSwitchTestWithinOneCycle)
{
    std::vector<int64_t> latencies;
    ModalScript script({[&](QWidget* d) { press(d, id::checkSwitchWiring); },
                        [&](QWidget* test) {
                            ASSERT_EQ(test->objectName(), QStringLiteral("203"));
                            struct Change {
                                const char* command;
                                int box;
                                bool closed;
                            };
                            // The fan/heaters' AUTO switches are closed in the simulator at start.
                            ASSERT_TRUE(testwait::waitUntil([&] { return box(test, 1062)->isChecked(); }, 2000))
                                << "BURNER 1 AUTO";
                            for (Change c : {Change{"switch J5-08 on", 1061, true}, Change{"switch J3-04 on", 1045, true},
                                             Change{"switch dip-manual on", 1130, true},
                                             Change{"switch J5-08 off", 1061, false}, Change{"switch J6-09 on", 1068, true},
                                             Change{"switch J5-09 off", 1062, false}}) {
                                // A random phase against the link cycle.
                                testwait::spin(37 * static_cast<int>(latencies.size() % 9));
                                const Shown shown = showChange(c.command, box(test, c.box), c.closed);
                                expectWithinOneCycle(shown, c.command);
                                latencies.push_back(shown.fromAnswer);
                            }
                            press(test, id::switchTestExit);
                            thenLeaveDiagnostics();
                        }});
    script.run([&] { screen::openDialog(screen::dialogId::systemDiagnostics, window()); }, 20000);
    EXPECT_EQ(latencies.size(), 6u);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(EndToEnd, LightOutputsShowWhatTheDryerReports)
{
    ModalScript script({[&](QWidget* d) { press(d, id::checkLightOutputs); },
                          [&](QWidget* lights) {
                              ASSERT_EQ(lights->objectName(), QStringLiteral("202"));
                              ASSERT_TRUE(testwait::waitUntil([&] { return box(lights, 1073)->isChecked(); }, 2000));
                              expectWithinOneCycle(showChange("light J2-01 shorted on", box(lights, 1054), true), "shorted");
                              expectWithinOneCycle(showChange("light J1-01 activated on", box(lights, 1047), true), "activated");
                              expectWithinOneCycle(showChange("run off", box(lights, 1073), false), "stopped");
                              EXPECT_TRUE(box(lights, 1054)->isChecked()) << "a short stays reported";
                              press(lights, id::lightOutputsExit);
                              thenLeaveDiagnostics();
                          }});
    script.run([&] { screen::openDialog(screen::dialogId::systemDiagnostics, window()); }, 10000);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(EndToEnd, OutputVoltageStepsReachTheDryerAndLeavingEndsTheAdjustment)
{
    ASSERT_EQ(sim.command("voltage min 20"), "ok");
    ASSERT_TRUE(testwait::waitUntil([] { return dryer::dryerState().u8(off::meterRollVoltage237) == 20; }, 2000));
    size_t from = 0;
    std::optional<simtest::LoggedFrame> step, leave;
    ModalScript script({[&](QWidget* d) { press(d, id::setupMeterRolls); },
                        [&](QWidget* v) {
                            from = sim.frames().size();
                            press(v, id::minimumUp);
                            step = frameAfter(from, [](const simtest::LoggedFrame& f) {
                                return f.item(0x0ED) && f.item(0x0EE);
                            }, 2000);
                            // The board drives the output at the minimum while it is adjusted.
                            EXPECT_TRUE(testwait::waitUntil([&] {
                                return sim.command("voltages").rfind("ok min=21 max=230 control=2 ", 0) == 0;
                            }, 2000)) << sim.command("voltages");
                            from = sim.frames().size();
                            press(v, id::voltageAccept);
                            thenLeaveDiagnostics();
                        }});
    script.run([&] { screen::openDialog(screen::dialogId::systemDiagnostics, window()); }, 10000);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->item(0x0ED)->value, simtest::Bytes{21});
    EXPECT_EQ(step->item(0x0EE)->value, simtest::Bytes{2});
    leave = frameAfter(from, simtest::isCommandWith(0x0EE, {0}), 2000);
    EXPECT_TRUE(leave);
    EXPECT_TRUE(testwait::waitUntil([&] { return sim.command("voltages").rfind("ok min=21 max=230 control=0 ", 0) == 0; },
                                    2000));
}

// A keyboard on the panel: Escape and the window manager's close leave the voltage
// setup as its buttons do, so the board stops driving the meter rolls at the limit.
TEST_F(EndToEnd, EscapeOrTheWindowManagerEndsTheVoltageAdjustmentLikeCancel)
{
    enum class Way { escape, windowManager };
    for (Way way : {Way::escape, Way::windowManager}) {
        SCOPED_TRACE(way == Way::escape ? "Escape" : "window manager");
        size_t from = 0;
        ModalScript script({[&](QWidget* d) { press(d, id::setupMeterRolls); },
                            [&](QWidget* v) {
                                press(v, id::maximumUp);
                                EXPECT_TRUE(testwait::waitUntil(
                                    [&] { return sim.command("voltages").find(" control=1 ") != std::string::npos; }, 2000))
                                    << sim.command("voltages");
                                from = sim.frames().size();
                                if (way == Way::escape) {
                                    QTest::keyClick(v, Qt::Key_Escape);
                                } else {
                                    QCloseEvent close;
                                    QSpontaneKeyEvent::setSpontaneous(&close);
                                    static_cast<QObject*>(v)->event(&close);
                                }
                                EXPECT_FALSE(v->isVisible());
                                thenLeaveDiagnostics();
                            }});
        script.run([&] { screen::openDialog(screen::dialogId::systemDiagnostics, window()); }, 10000);
        EXPECT_TRUE(frameAfter(from, simtest::isCommandWith(0x0EE, {0}), 2000));
        EXPECT_TRUE(testwait::waitUntil([&] { return sim.command("voltages").find(" control=0 ") != std::string::npos; },
                                        2000))
            << sim.command("voltages");
    }
}

TEST_F(EndToEnd, TheClockSetOnThePanelGoesToTheDryerInTheNextCycle)
{
    ASSERT_TRUE(platform::setLocalTime({2031, 7, 15, 14, 20, 0, 2}));
    int64_t acceptedAt = 0;
    size_t from = 0;
    ModalScript script({[&](QWidget* c) {
        ASSERT_EQ(c->objectName(), QStringLiteral("199"));
        for (int id : {id::monthUp, id::dayUp, id::yearUp, id::hourDown, id::minuteUp, id::weekdayUp})
            diagtest::touch(c->findChild<QPushButton*>(QString::number(id)));
        from = sim.frames().size();
        acceptedAt = simtest::steadyNowMs();
        press(c, id::clockAccept);
    }});
    script.run([&] { EXPECT_TRUE(screen::openDialog(screen::dialogId::setTimeDate, window())); });
    // 16 August 2032, 1:21 PM: minute, hour, day, month, year % 100.
    const simtest::Bytes expected{21, 13, 16, 8, 32};
    const auto frame = frameAfter(from, simtest::isCommandWith(0x035), 2000);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->item(0x035)->value, expected);
    EXPECT_LE(frame->monoMs - acceptedAt, 350 + 30) << "in the next cycle, not a tick later";
    EXPECT_TRUE(testwait::waitUntil([&] { return sim.command("get 53 5") == "ok 15 0D 10 08 20"; }, 2000))
        << sim.command("get 53 5");
    // Every later clock item carries the panel's new time too.
    const size_t later = sim.frames().size();
    const auto next = frameAfter(later, simtest::isCommandWith(0x035), 2500);
    ASSERT_TRUE(next);
    EXPECT_EQ(simtest::Bytes(next->item(0x035)->value.begin() + 2, next->item(0x035)->value.end()),
              (simtest::Bytes{16, 8, 32}));
}

TEST_F(EndToEnd, AirSwitchTestingDisabledComesBackFromTheDryerIntoTheDiagnostics)
{
    // Three fan/heaters: items 0x068 to 0x06A carry bit 2; the dryer's echo repaints 168.
    size_t from = 0;
    QWidget* diagnostics = nullptr;
    ModalScript script({[&](QWidget* d) {
                            diagnostics = d;
                            from = sim.frames().size();
                            press(d, id::airSwitchButton);
                        },
                        [&](QWidget* q) {
                            ASSERT_EQ(q->objectName(), QStringLiteral("608"));
                            diagtest::touch(q->findChild<QPushButton*>(QStringLiteral("1462")));
                            press(q, 1462);
                            QTimer::singleShot(0, [&] {
                                auto* button = diagnostics->findChild<QPushButton*>(QString::number(id::airSwitchButton));
                                EXPECT_TRUE(testwait::waitUntil(
                                    [&] { return box(diagnostics, id::airSwitchBox)->isChecked(); }, 2000))
                                    << "the dryer's echo shows in the diagnostics dialog";
                                EXPECT_EQ(button->text(), QStringLiteral("ENABLE Testing"));
                                press(diagnostics, id::diagnosticsExit);
                            });
                        }});
    script.run([&] { screen::openDialog(screen::dialogId::systemDiagnostics, window()); }, 10000);
    for (uint16_t address : {0x068, 0x069, 0x06A}) {
        const auto f = frameAfter(from, simtest::isCommandWith(address), 100);
        ASSERT_TRUE(f) << address;
        EXPECT_EQ(f->item(address)->value[0] & 0x04, 0x04) << address;
    }
    EXPECT_FALSE(frameAfter(from, simtest::isCommandWith(0x067), 0)) << "fan/heater #4 is not configured";
    EXPECT_EQ(sim.command("get 104 3"), "ok 04 04 04");
}

TEST_F(EndToEnd, ClearingTheBatchCounterSendsATwoByteZero)
{
    ASSERT_EQ(sim.command("setbe16 221 17"), "ok");
    ASSERT_EQ(sim.command("unpin 221 2"), "ok");
    ASSERT_TRUE(testwait::waitUntil([] { return dryer::dryerState().be16(off::batchCounter) == 17; }, 2000));
    const size_t from = sim.frames().size();
    ModalScript script({[&](QWidget* q) { press(q, 1393); }});
    script.run([&] { screen::openDialog(screen::dialogId::clearBatchCounter, window()); });
    const auto f = frameAfter(from, simtest::isCommandWith(0x0DD, {0, 0}), 2000);
    EXPECT_TRUE(f);
    EXPECT_TRUE(testwait::waitUntil([] { return dryer::dryerState().be16(off::batchCounter) == 0; }, 2000));
    EXPECT_TRUE(testwait::waitUntil([] { return !dryer::dryerState().flag(dryer::itemBatchCounter); }, 2000))
        << "the echo confirms it";
}
