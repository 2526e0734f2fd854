// The terminal (main window, ticks, link thread) in this process against dryer-sim as
// its own process on a pseudo-terminal.
#include "tests/e2e-screen/E2eSupport.h"

#include "shell/ChildWindows.h"
#include "shell/EffectRouter.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include "link/DryerState.h"
#include "platform/SerialPort.h"
#include "status/StatusScreens.h"
#include "text/Text.h"
#include "status/WarningView.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

namespace {

using namespace std::chrono_literals;
using e2e::waitUntil;

void resetState()
{
    dryer::dryerState().reset();
    dryer::decoderState().reset();
    dryer::linkState().reset();
}

class TerminalVsSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetState();
        ASSERT_TRUE(sim_.start()) << sim_.stderrText();
        std::string error;
        auto port = platform::openSerialPort(sim_.linkPath(), &error);
        ASSERT_TRUE(port) << error;
        terminal_ = shell::startTerminal(std::move(port));
        ASSERT_TRUE(terminal_);
        // Alive once the dryer's frames come in: the simulator reports its fan/heaters.
        ASSERT_TRUE(waitUntil([] { return dryer::dryerState().u8(dryer::off::fanHeaterCount) != 0; }, 5000))
            << sim_.stderrText();
    }
    void TearDown() override
    {
        terminal_.reset();
        sim_.stop();
    }

    QWidget* child(const char* name) { return terminal_->window()->child(QLatin1String(name)); }
    QWidget* warningWindow() { return child(shell::cls::warning); }

    // The texts the warning window draws now.
    QStringList warningTexts()
    {
        const bool lost = status::linkLost(dryer::linkState());
        const status::WarningView view = status::warningView(dryer::dryerState(), lost, true, 0);
        QStringList texts;
        for (const auto& t : view.drawing.texts)
            texts << t.text;
        return texts;
    }

    // Waits for a logged frame while the terminal's own event loop keeps running (a
    // blocking wait would stop its ticks, and with them the link).
    std::optional<simtest::LoggedFrame> waitForFrame(const std::function<bool(const simtest::LoggedFrame&)>& match,
                                                     int timeoutMs, size_t from = 0, size_t* index = nullptr)
    {
        std::optional<simtest::LoggedFrame> found;
        waitUntil(
            [&] {
                const auto frames = sim_.frames();
                for (size_t i = from; i < frames.size(); ++i)
                    if (match(frames[i])) {
                        found = frames[i];
                        if (index)
                            *index = i;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }

    void saveScreen(const char* name)
    {
        const QString dir = qEnvironmentVariable("TERVEL_SCREEN_DIR");
        if (!dir.isEmpty())
            terminal_->window()->grab().save(dir + "/" + name + ".png");
    }

    simtest::SimProcess sim_;
    std::unique_ptr<shell::RunningTerminal> terminal_;
};

TEST_F(TerminalVsSim, MainScreenShowsTheLiveDryerAndSendsTheClock)
{
    EXPECT_TRUE(terminal_->window()->isVisible());
    EXPECT_EQ(terminal_->window()->size(), QSize(640, 480));
    for (const char* name : {shell::cls::dryerPicture, shell::cls::rightStatusBar, shell::cls::buttonBar})
        EXPECT_TRUE(child(name)->isVisible()) << name;
    EXPECT_FALSE(warningWindow()->isVisible());
    auto clock = waitForFrame(simtest::isCommandWith(0x035), 3000);
    ASSERT_TRUE(clock);
    const simtest::LoggedItem* item = clock->item(0x035);
    ASSERT_EQ(item->value.size(), 5u);
    e2e::spin(300);
    saveScreen("main");
    // The picture is a real drawing, not an empty panel.
    const QImage shot = terminal_->window()->grab(QRect(0, 0, 240, 420)).toImage();
    int distinct = 0;
    QColor last;
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7)
            if (shot.pixelColor(x, y) != last) {
                last = shot.pixelColor(x, y);
                ++distinct;
            }
    EXPECT_GT(distinct, 50);
}

TEST_F(TerminalVsSim, WarningShowsWithItsTextIsRecordedOnceAndClears)
{
    const uint32_t before = terminal_->router().shutdownsRecorded();
    const auto raised = std::chrono::steady_clock::now();
    ASSERT_EQ(sim_.command("warn 14 5").rfind("ok", 0), 0u);
    ASSERT_TRUE(waitUntil([&] { return warningWindow()->isVisible(); }, 1000));
    const auto shownAfter = std::chrono::steady_clock::now() - raised;
    EXPECT_LT(shownAfter, 1s);
    EXPECT_EQ(dryer::dryerState().u8(dryer::off::warningNode), 14);
    EXPECT_EQ(dryer::dryerState().u8(dryer::off::warningCode), 5);
    EXPECT_TRUE(warningTexts().contains(QLatin1String(e2e::kRearAugerText))) << warningTexts().join(" | ").toStdString();
    e2e::spin(300);
    saveScreen("warning");
    // The warning stays in every frame for a few seconds: one record.
    e2e::spin(2500);
    EXPECT_EQ(terminal_->router().shutdownsRecorded() - before, 1u);

    ASSERT_EQ(sim_.command("clear").rfind("ok", 0), 0u);
    const auto cleared = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return !warningWindow()->isVisible(); }, 1000));
    EXPECT_LT(std::chrono::steady_clock::now() - cleared, 1s);
    EXPECT_EQ(terminal_->router().shutdownsRecorded() - before, 1u);
}

TEST_F(TerminalVsSim, SilentDryerShowsTheLostConnectionResyncsAndComesBack)
{
    // A write the dryer has not confirmed yet: it waits through the resync hold.
    const uint16_t setpoint = 185;
    dryer::dryerState().queueItemLe16(dryer::itemPlenumSetpoint1, setpoint);

    size_t logged = sim_.frames().size();
    const int64_t silentFrom = simtest::steadyNowMs();
    ASSERT_EQ(sim_.command("silence 16").rfind("ok", 0), 0u);

    ASSERT_TRUE(waitUntil([&] { return warningWindow()->isVisible(); }, 12000));
    const int64_t lostAfter = simtest::steadyNowMs() - silentFrom;
    EXPECT_GE(lostAfter, 9000);
    EXPECT_LE(lostAfter, 11500);
    ASSERT_TRUE(waitUntil([&] { return warningWindow()->windowTitle() == " CONNECTION TO DRYER LOST!"; }, 500));
    e2e::spin(200);
    saveScreen("lost");

    // The resync frame, then eight keep-alives although a write is pending, then the
    // write.
    size_t at = 0;
    auto resync = waitForFrame(simtest::isKind(simtest::LoggedKind::resync), 3000, logged, &at);
    ASSERT_TRUE(resync);
    EXPECT_EQ(resync->bytes, simtest::resyncFrame());
    ASSERT_TRUE(waitUntil([&] { return sim_.frames().size() >= at + 10; }, 6000));
    const auto frames = sim_.frames();
    for (size_t i = at + 1; i <= at + 8; ++i)
        EXPECT_EQ(frames[i].kind, simtest::LoggedKind::keepAlive) << "frame " << i - at << " after the resync";
    ASSERT_EQ(frames[at + 9].kind, simtest::LoggedKind::command);
    const simtest::LoggedItem* plenum = frames[at + 9].item(0x045);
    ASSERT_NE(plenum, nullptr);
    EXPECT_EQ(plenum->value, (simtest::Bytes{setpoint & 0xFF, setpoint >> 8}));

    // When the dryer speaks again the link is back and the window goes.
    ASSERT_TRUE(waitUntil([] { return dryer::linkState().linkAliveCounter.load() == 10; }, 9000));
    ASSERT_TRUE(waitUntil([&] { return !warningWindow()->isVisible(); }, 1000));
    // The write that waited is confirmed by the dryer's echo.
    EXPECT_TRUE(waitUntil([] { return !dryer::dryerState().flag(dryer::itemPlenumSetpoint1); }, 3000));
    EXPECT_EQ(dryer::dryerState().tempF(dryer::off::fanHeaterEntry(dryer::off::plenumSetpoint, 1, 2)), setpoint);
}

} // namespace
