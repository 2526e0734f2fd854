// The terminal in this process against dryer-sim as its own process: a warning the
// dryer raises is recorded once, shows in the history list and goes to the stick.
#include "tests/history/EndToEndSupport.h"
#include "tests/history/HistorySupport.h"
#include "status/ShutdownHistoryDialog.h"

#include "shell/ChildWindows.h"
#include "shell/Controls.h"
#include "shell/EffectRouter.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/ModalWait.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "shell/ViewSelection.h"

#include "link/DryerState.h"
#include "link/Link.h"
#include "platform/SerialPort.h"
#include "text/TextServicesInternal.h"
#include "logs/UsbStick.h"
#include "platform/VolumeRoot.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace historytest;
using namespace std::chrono_literals;
using testwait::waitUntil;

// These states belong to the process and outlast a test. Values left by the previous one could
// satisfy the wait for the dryer's data in SetUp before any frame has arrived.
void resetState()
{
    dryer::dryerState().reset();
    dryer::decoderState().reset();
    dryer::linkState().reset();
}

class HistoryVsSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetState();
        root_ = simtest::makeTempDir("history-e2e-root");
        ASSERT_FALSE(prepareHistoryRoot(root_).empty());
        platform::setVolumeRoot(root_);
        // Must follow setVolumeRoot: text services that had already loaded their tables would
        // otherwise keep the texts of the former root.
        text::internal::resetTextServices();
        ASSERT_TRUE(sim_.start()) << sim_.stderrText();
        std::string error;
        // The port is the simulator's end of the link, so the simulator has to be running first.
        // The terminal then takes ownership of the port.
        auto port = platform::openSerialPort(sim_.linkPath(), &error);
        ASSERT_TRUE(port) << error;
        terminal_ = shell::startTerminal(std::move(port));
        ASSERT_TRUE(terminal_);
        // A non-zero fan/heater count shows that data from the simulator has been decoded, so
        // commands sent from here on meet a working link.
        ASSERT_TRUE(waitUntil([] { return dryer::dryerState().u8(dryer::off::fanHeaterCount) != 0; }, 5000))
            << sim_.stderrText();
    }
    void TearDown() override
    {
        // The terminal goes first, while its link still exists, then the simulator. Records still
        // waiting are written before the folder is removed.
        terminal_.reset();
        sim_.stop();
        logs::flushShutdownRecords(3s);
        if (qEnvironmentVariableIsEmpty("DRYER_SIM_KEEP"))
            QDir(QString::fromStdString(root_)).removeRecursively();
    }
    std::string root_;
    simtest::SimProcess sim_;
    std::unique_ptr<shell::RunningTerminal> terminal_;
};

// A shutdown is committed from the link's own cycle: while the user-interface thread
// is held up (here: it sleeps, and a helper gives the link the pulse its tick would),
// the record is in the store within moments of its frame.
TEST_F(HistoryVsSim, AWarningIsCommittedWhileTheUserInterfaceThreadIsHeldUp)
{
    ASSERT_EQ(logs::shutdownStore().count(), 0);
    std::atomic<bool> pulsing{true};
    std::thread pulse([&] {
        while (pulsing) {
            dryer::linkPulse();
            std::this_thread::sleep_for(175ms);
        }
    });
    ASSERT_EQ(sim_.command("warn 4 3").rfind("ok", 0), 0u);
    int count = 0;
    for (int i = 0; i < 40 && count == 0; ++i) {
        std::this_thread::sleep_for(100ms);
        count = logs::shutdownStore().count();
    }
    pulsing = false;
    pulse.join();
    EXPECT_EQ(count, 1);
    // The user-interface thread counts it once it comes round, and does not record it twice.
    ASSERT_TRUE(waitUntil([&] { return terminal_->router().shutdownsRecorded() >= 1; }, 5000));
    ASSERT_TRUE(logs::flushShutdownRecords(5s));
    EXPECT_EQ(logs::shutdownStore().count(), 1);
}

TEST_F(HistoryVsSim, AWarningOfTheDryerIsInTheListOnceAndInTheExport)
{
    ASSERT_EQ(sim_.command("warn 4 3").rfind("ok", 0), 0u);
    ASSERT_TRUE(waitUntil([&] { return terminal_->router().shutdownsRecorded() >= 1; }, 5000));
    // The warning stays in every frame for a few seconds: it is still one shutdown.
    testwait::spin(3000);
    EXPECT_EQ(terminal_->router().shutdownsRecorded(), 1u);
    ASSERT_TRUE(logs::flushShutdownRecords(5s));

    // VIEW, then HISTORY in the view selection window.
    terminal_->window()->command(0x8804);
    QWidget* view = terminal_->window()->child(QLatin1String(shell::cls::viewSelection));
    ASSERT_TRUE(view && view->isVisible());
    auto* historyButton = view->findChild<QAbstractButton*>(shell::controlName(shell::viewId::history));
    ASSERT_TRUE(historyButton);

    const std::string stick = logs::usbStickPath();
    bool inspected = false;
    testwait::ModalWatch<status::ShutdownHistoryDialog> poll([&](status::ShutdownHistoryDialog* d) {
        if (inspected)
            return;
        inspected = true;
        const auto& rows = d->model()->rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].warning, fanHeater3Warning(3));
        EXPECT_EQ(rows[0].node, QStringLiteral("FAN/HEATER #3"));
        EXPECT_FALSE(rows[0].date.isEmpty());
        // The operator puts a stick in and copies.
        QDir().mkpath(QString::fromStdString(stick));
        testwait::answerNextModal<QWidget>([](QWidget* q) {
            ASSERT_EQ(q->objectName(), QStringLiteral("610"));
            QTest::mouseClick(q->findChild<QPushButton*>(QStringLiteral("1473")), Qt::LeftButton);
        });
        QTest::mouseClick(d->button(status::historyId::copy), Qt::LeftButton);
        QTest::mouseClick(d->button(status::historyId::exitButton), Qt::LeftButton);
    }, 5);
    QTest::mouseClick(historyButton, Qt::LeftButton);
    poll.stop();
    EXPECT_TRUE(inspected);
    EXPECT_FALSE(view->isVisible());

    const QByteArray exported = readAll(stick + "/DryerShutdownHistory.txt");
    const QList<QByteArray> fields = exported.split(';');
    ASSERT_EQ(fields.size(), 5) << exported.toStdString();
    EXPECT_EQ(fields[0], fanHeater3Warning(3).toUtf8());
    EXPECT_EQ(fields[1], QByteArray("FAN/HEATER #3"));
    EXPECT_EQ(fields[4], QByteArray("\n"));
}

TEST_F(HistoryVsSim, EveryWarningOfABurstIsRecordedInOrder)
{
    for (int id = 1; id <= 12; ++id) {
        // Node 14 is 0x0E, the prefix of the Main I/O texts. Each warning is awaited before the
        // next is sent, so that a later one cannot replace it before it has been recorded.
        ASSERT_EQ(sim_.command("warn 14 " + std::to_string(id)).rfind("ok", 0), 0u);
        // One status frame at least carries each warning.
        ASSERT_TRUE(waitUntil([&] { return terminal_->router().shutdownsRecorded() >= static_cast<uint32_t>(id); }, 3000)) << id;
    }
    ASSERT_TRUE(logs::flushShutdownRecords(5s));
    std::vector<logs::ShutdownRow> rows;
    // Order 2 is by date/time, the one in which the dialog opens.
    ASSERT_TRUE(logs::fillShutdownList(rows, 2));
    ASSERT_EQ(rows.size(), 12u);
    // Row 0 expects warning 12 and row 11 expects warning 1. The code in the text is hexadecimal:
    // row 2 expects "0E0A MAIN I/O WARNING 10".
    for (int i = 0; i < 12; ++i) {
        // Newest first.
        EXPECT_EQ(rows[static_cast<size_t>(i)].warning, mainIoWarning(12 - i));
        EXPECT_EQ(rows[static_cast<size_t>(i)].node, QStringLiteral("MAIN I/O"));
    }
}

} // namespace
