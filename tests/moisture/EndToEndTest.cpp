// Moisture control and auto-start end to end: the terminal (main window, link
// thread, ticks) runs here on the real event loop and talks over a pseudo-terminal to
// dryer-sim, a process of its own, which runs the auto-start sequence in accelerated
// time. The simulator's frame log shows what the terminal sent.
#include "moisture/AutoStart.h"
#include "moisture/MoistureDialogs.h"
#include "moisture/MoistureHooks.h"

#include "setup/SetupMenus.h"
#include "logs/ShutdownHistory.h"

#include "screen/PictureButton.h"
#include "shell/MainWindow.h"
#include "shell/ScreenRules.h"
#include "platform/SerialPort.h"
#include "tests/setup/SetupFixture.h"
#include "tests/support/ModalWait.h"
#include "tests/support/SimHarness.h"
#include "shell/Startup.h"

#include "screen/Dialogs.h"

#include <QDir>
#include <QPaintEvent>

#include <chrono>

using namespace std::chrono_literals;
using setuptest::ModalScript;
using setuptest::touch;
namespace off = dryer::off;

namespace {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const int64_t end = simtest::steadyNowMs() + timeout.count();
    while (!done()) {
        if (simtest::steadyNowMs() > end)
            return false;
        QTest::qWait(5);
    }
    return true;
}

QPushButton* key(QWidget* dialog, int id)
{
    return dialog ? dialog->findChild<QPushButton*>(QString::number(id)) : nullptr;
}

// Types digits on the keypad, accepts, and leaves the setpoint dialog.
ModalScript::Step typeOnKeypad(std::vector<int> digits)
{
    return [digits](QWidget* keypad) {
        for (int d : digits) {
            touch(key(keypad, moisture::keypadKey::digit[d]));
            QTest::qWait(1);
        }
        touch(key(keypad, moisture::keypadKey::accept));
        QWidget* setpoint = keypad->parentWidget();
        QTimer::singleShot(30, setpoint, [setpoint] { touch(key(setpoint, moisture::setpointKey::exit)); });
    };
}

// A touch on a button whose command opens dialogs; returns once they have all closed.
void touchAndWait(QAbstractButton* b)
{
    touch(b);
    QTest::qWait(30);
    testwait::waitForNoModal(15000);
}

ModalScript::Step modify()
{
    return [](QWidget* d) { touch(key(d, moisture::setpointKey::modify)); };
}

// Hands the region of every paint event of a widget to a function.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* w, std::function<void(const QRegion&)> seen) : seen_(std::move(seen)) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            seen_(static_cast<QPaintEvent*>(e)->region());
        return false;
    }

private:
    std::function<void(const QRegion&)> seen_;
};

class MoistureEndToEnd : public setuptest::SetupFixture {
protected:
    void startWith(std::vector<std::string> simArgs)
    {
        // The finishing texts of an English card.
        const QString en = dir.path() + "/Hard Disk/Languages/EN";
        QDir().mkpath(en);
        QFile config(dir.path() + "/Hard Disk/TervelLangConfig.txt");
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("English");
        config.close();
        QFile msg(en + "/AutoStartFinishedMessageF.txt");
        ASSERT_TRUE(msg.open(QIODevice::WriteOnly));
        const QString text = QStringLiteral("AUTO-START HAS FINISHED (F)");
        msg.write(QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
        msg.close();
        text::internal::resetTextServices();
        moisture::autoStartState() = moisture::AutoStartState{};

        ASSERT_TRUE(sim.start(simArgs)) << sim.stderrText();
        std::string error;
        auto port = platform::openSerialPort(sim.linkPath(), &error);
        ASSERT_TRUE(port) << error;
        terminal = shell::startTerminal(std::move(port), true);
        ASSERT_TRUE(terminal);
        ASSERT_TRUE(waitUntil([] { return dryer::dryerState().u8(off::fanHeaterCount) != 0; }, 3s));
        logs::clearShutdownHistory();
    }
    void TearDown() override
    {
        testwait::closeModals();
        terminal.reset();
        sim.stop();
        setuptest::SetupFixture::TearDown();
    }
    shell::MainWindow* window() { return terminal->window(); }
    // Waits for a frame in the simulator's log with the event loop running, so the
    // terminal's ticks go on pacing the link meanwhile.
    bool waitForFrame(const std::function<bool(const simtest::LoggedFrame&)>& match, std::chrono::milliseconds timeout)
    {
        return waitUntil(
            [&] {
                for (const simtest::LoggedFrame& f : sim.frames())
                    if (match(f))
                        return true;
                return false;
            },
            timeout);
    }

    simtest::SimProcess sim;
    std::unique_ptr<shell::RunningTerminal> terminal;
    // The auto-start acceptances the shutdown history holds.
    int accepted()
    {
        logs::flushShutdownRecords(std::chrono::seconds(3));
        std::vector<logs::ShutdownRow> rows;
        logs::fillShutdownList(rows, 2);
        int n = 0;
        for (const logs::ShutdownRow& r : rows)
            n += r.warning == "User Accepted Auto-Start MC Setup" && r.node == "Global";
        return n;
    }
};

} // namespace

// MISC with moisture control type 4 opens the setpoint dialog; 14.5 % typed on its
// keypad reaches the dryer as item 0x0C7 high byte first, comes back in the status
// frame, and the dialog then shows the dryer's value.
TEST_F(MoistureEndToEnd, SetpointThroughTheMoistureControlButton)
{
    startWith({"--dryer", "tower1", "--still"});
    ASSERT_EQ(state().u8(off::moistureControlMode) & 7, 4);
    ASSERT_EQ(state().be16(off::moistureSetpoint), 155);
    QString shownAfterEcho;
    ModalScript script({
        modify(),
        [&](QWidget* keypad) {
            QWidget* setpoint = keypad->parentWidget();
            for (int d : {1, 4, 5}) {
                touch(key(keypad, moisture::keypadKey::digit[d]));
                QTest::qWait(1);
            }
            touch(key(keypad, moisture::keypadKey::accept));
            // Once the keypad has closed and the dialog queued the value.
            QTimer::singleShot(50, setpoint, [&, setpoint] {
                // Back in the setpoint dialog: wait for the dryer's echo before leaving.
                waitUntil([] { return dryer::dryerState().be16(off::moistureSetpoint) == 145 &&
                                      !dryer::dryerState().flag(dryer::itemMoistureSetpoint); },
                          3s);
                setpoint->repaint();
                shownAfterEcho = setpoint->findChild<QLabel*>("1146")->text();
                touch(key(setpoint, moisture::setpointKey::exit));
            });
        },
    });
    script.run([&] { window()->command(shell::kMainButtonIds[shell::moistureButton]); }, 8000);
    const auto sent = sim.waitForFrame(simtest::isCommandWith(0x0C7, {0x00, 0x91}), 3s);
    ASSERT_TRUE(sent) << "the setpoint reached the dryer";
    EXPECT_EQ(shownAfterEcho, "14.5 %");
    EXPECT_EQ(sim.command("get 199 2"), "ok 00 91") << "and the dryer keeps it";
    EXPECT_FALSE(state().flag(dryer::itemMoistureSetpoint)) << "confirmed by the echo";
}

// The whole road: the wizard picks wheat and the two moisture values and starts
// auto-start; the dryer runs the sequence; the status dialog's cursor follows the
// elapsed time; the finishing message shows once and its OK is recorded.
TEST_F(MoistureEndToEnd, WizardStartsAutoStartAndTheStatusFollowsTheDryer)
{
    startWith({"--dryer", "tower1", "--stopped", "--speed", "60"});
    // SETUP, then the setup menu's auto-start button: the switch page, then the wizard.
    QWidget* menu = window()->child("SETUP_SELECTION_WINDOW");
    ASSERT_NE(menu, nullptr);
    window()->command(shell::kMainButtonIds[shell::setupButton]);
    QTest::qWait(20);
    auto* autoStartButton = menu->findChild<QAbstractButton*>(QString::number(setup::setupMenuId::autoStart));
    ASSERT_NE(autoStartButton, nullptr);
    ASSERT_TRUE(waitUntil([&] { menu->update(); return autoStartButton->isVisible(); }, 3s))
        << "the dryer offers auto-start";
    ModalScript switches({[](QWidget* d) {
        EXPECT_EQ(d->objectName(), "614");
        touch(key(d, 1491));
    }});
    switches.run([&] { touchAndWait(autoStartButton); });
    moisture::AutoStartConfigWindow* wizard = moisture::wizardWindow();
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(wizard->isVisible());

    touch(wizard->button(37020)); // Wheat
    QTest::qWait(5);
    touch(wizard->button(moisture::wizardKey::moisturePage));
    QTest::qWait(5);
    ModalScript incoming({modify(), typeOnKeypad({2, 2, 0})});
    incoming.run([&] { touchAndWait(wizard->button(moisture::wizardKey::incomingMoisture)); });
    ModalScript setpoint({modify(), typeOnKeypad({1, 5, 0})});
    setpoint.run([&] { touchAndWait(wizard->button(moisture::wizardKey::moistureSetpoint)); });
    std::vector<std::pair<int, int>> samples; // cursor x, elapsed time of the frame
    int paints = 0, cursorPaints = 0, total = 0;
    ModalScript start({[](QWidget* d) {
                           EXPECT_EQ(d->objectName(), "617");
                           touch(key(d, moisture::autoStartKey::yes));
                       },
                       // The dryer runs it and asks to show it: the status dialog opens by
                       // itself and follows the sequence.
                       [&](QWidget* d) {
                           EXPECT_EQ(d->objectName(), "612");
                           auto* dialog = static_cast<moisture::AutoStartStatusDialog*>(d);
                           waitUntil([] { return dryer::dryerState().le16(off::graphValues318) != 0; }, 3s);
                           total = state().le16(off::graphValues318);
                           // The link's refreshes as they arrive: a second of the sequence
                           // repaints only the cursor's strips.
                           PaintWatch watch(d, [&](const QRegion& r) {
                               ++paints;
                               int area = 0;
                               for (const QRect& rect : r)
                                   area += rect.width() * rect.height();
                               cursorPaints += area < d->width() * d->height() / 8;
                           });
                           for (int i = 0; i < 3; ++i) {
                               QTest::qWait(700);
                               const int elapsed = total - dryer::dryerState().le16(off::graphValues318 + 2);
                               samples.emplace_back(dialog->cursor().x, elapsed);
                           }
                           touch(key(d, moisture::statusKey::minimize));
                       }});
    start.run(
        [&] {
            touchAndWait(wizard->button(moisture::wizardKey::initiate));
            EXPECT_FALSE(wizard->isVisible()) << "back to the main screens";
            testwait::waitForNoModal([&] { return start.stepsRun() == 2; }, 10000);
        },
        14000);

    ASSERT_TRUE(waitForFrame(simtest::isCommandWith(0x119, {220, 0}), 3s));
    ASSERT_TRUE(waitForFrame(simtest::isCommandWith(0x0C7, {0, 150}), 3s));
    ASSERT_TRUE(waitForFrame(simtest::isCommandWith(0x11D, {2}), 3s));
    ASSERT_TRUE(waitForFrame(
        [](const simtest::LoggedFrame& f) {
            const simtest::LoggedItem* i = f.item(0x117);
            return i && !i->value.empty() && (i->value[0] & 1);
        },
        3s));
    ASSERT_TRUE(waitUntil([&] { return window()->mainButton(shell::qsButton)->isVisible(); }, 3s));
    EXPECT_TRUE(dryer::dryerState().u8(off::autoStartStatus) & 0x02);
    EXPECT_EQ(total, 810) << "two fan/heaters";
    ASSERT_EQ(samples.size(), 3u);
    for (const auto& [x, elapsed] : samples)
        EXPECT_EQ(x, 70 + static_cast<int>(static_cast<double>(elapsed) / total * 500)) << elapsed;
    EXPECT_GT(samples[2].first, samples[0].first) << "the cursor moves with the dryer's time";
    EXPECT_GT(paints, 0);
    EXPECT_GT(cursorPaints, 0) << "of " << paints << " paints";
    QTest::qWait(1000);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "once: not again after Minimize";
    // QS shows it again on the operator's touch.
    bool again = false;
    ModalScript qs({[&](QWidget* d) {
        again = d->objectName() == "612";
        touch(key(d, moisture::statusKey::minimize));
    }});
    qs.run([&] { touchAndWait(window()->mainButton(shell::qsButton)); }, 8000);
    EXPECT_TRUE(again);

    // The finish: the message once, and its OK recorded.
    QString message;
    int boxes = 0;
    ModalScript finished({[&](QWidget* box) {
        ++boxes;
        auto* mb = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(mb, nullptr);
        EXPECT_EQ(mb->windowTitle(), "Auto-Start Finished...");
        message = mb->text();
        mb->button(QMessageBox::Ok)->click();
    }});
    finished.run([&] { testwait::waitForNoModal([&] { return boxes > 0; }, 20000); }, 25000);
    // The file's byte-order mark stays in the text and shows as nothing.
    EXPECT_EQ(message, QChar(0xFEFF) + QStringLiteral("AUTO-START HAS FINISHED (F)"));
    EXPECT_EQ(accepted(), 1) << "the acceptance is in the shutdown history";
    // The terminal cleared bit 0 when it saw the finish, and asks nothing again.
    ASSERT_TRUE(waitUntil([] { return (dryer::dryerState().u8(off::autoStartBits) & 1) == 0; }, 3s));
    QTest::qWait(2500);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(accepted(), 1);
    EXPECT_FALSE(window()->mainButton(shell::qsButton)->isVisible());
    EXPECT_EQ(sim.command("get 280"), "ok C0");
}

// A held ">>>" of the calibration repeats through the terminal's 100 ms tick: after
// about half a second, then every 100 ms; ACCEPT sends the offset and the dryer keeps it.
TEST_F(MoistureEndToEnd, HeldCalibrationButtonRepeats)
{
    startWith({"--dryer", "tower1", "--still"});
    QString shown;
    ModalScript script({[&](QWidget* d) {
        QPushButton* up = key(d, 1149); // wet moisture >>>
        QTest::qWait(250);              // an operator's finger comes a moment later
        up->setDown(true);
        QTest::qWait(1250);
        up->setDown(false);
        QTest::qWait(150);
        shown = d->findChild<QLabel*>("1146")->text();
        touch(key(d, moisture::calibrationKey::accept));
    }});
    script.run([&] { screen::openDialog(screen::dialogId::moistureCalibration, window()); }, 8000);
    const double value = shown.toDouble();
    EXPECT_GE(value, 0.4) << shown.toStdString();
    EXPECT_LE(value, 1.0) << shown.toStdString();
    const int tenths = static_cast<int>(std::lround(value * 10));
    ASSERT_TRUE(waitUntil([&] { return static_cast<int16_t>(dryer::dryerState().be16(off::setting234)) == tenths; }, 3s));
    EXPECT_EQ(sim.command("get 234 2"), QString::asprintf("ok 00 %02X", tenths).toStdString());
}
