// TervelDryer as its own process, killed with SIGKILL while a burst of warnings from
// dryer-sim is being recorded: after the restart every record committed before the
// kill is there, whole and in order, and the store opens and records again.
#include "tests/history/EndToEndSupport.h"
#include "tests/history/HistorySupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <thread>

namespace {

using namespace historytest;
using namespace std::chrono_literals;

class PowerCut : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = simtest::makeTempDir("history-powercut");
        ASSERT_FALSE(dir_.empty());
        root_ = dir_ + "/root";
        ASSERT_FALSE(prepareHistoryRoot(root_).empty());
        store_ = root_ + "/Hard Disk/ShutdownHistoryDB";
        ASSERT_TRUE(sim_.start()) << sim_.stderrText();
    }
    void TearDown() override
    {
        terminal_.stop();
        sim_.stop();
        if (qEnvironmentVariableIsEmpty("DRYER_SIM_KEEP"))
            QDir(QString::fromStdString(dir_)).removeRecursively();
    }
    // Starts the terminal and waits until it talks to the dryer (it sends the clock).
    void startTerminal(int run)
    {
        const std::string name = dir_ + "/run" + std::to_string(run);
        const size_t from = sim_.frames().size();
        ASSERT_TRUE(terminal_.start(TERVEL_DRYER_BINARY, {"--port", sim_.linkPath(), "--root", root_}, name + ".out",
                                    name + ".err", {"QT_QPA_PLATFORM=offscreen"}));
        ASSERT_TRUE(sim_.waitForFrame(simtest::isCommandWith(0x035), 10s, from)) << readAll(name + ".err").toStdString();
    }
    std::vector<RawRow> rows()
    {
        std::vector<RawRow> r;
        rawRows(store_, &r);
        return r;
    }

    std::string dir_, root_, store_;
    simtest::SimProcess sim_;
    simtest::ChildProcess terminal_;
};

TEST_F(PowerCut, EveryRecordCommittedBeforeAKillIsThereAfterTheRestart)
{
    int nextWarning = 1;
    std::vector<RawRow> seen;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        startTerminal(run);
        const size_t before = rows().size();
        // A burst: a new warning in about every status frame, while another process
        // (this test) watches what is committed.
        std::vector<RawRow> committed;
        while (committed.size() < before + 10 && nextWarning < 110) {
            ASSERT_EQ(sim_.command("warn 14 " + std::to_string(nextWarning++)).rfind("ok", 0), 0u);
            std::this_thread::sleep_for(380ms);
            committed = rows();
        }
        ASSERT_GE(committed.size(), before + 10) << "the burst was not recorded";
        // Another warning on its way, and the power goes.
        sim_.command("warn 14 " + std::to_string(nextWarning++));
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + 100 * run));
        ASSERT_TRUE(terminal_.signal(SIGKILL));
        ASSERT_NE(terminal_.wait(5000ms), -1);
        seen = committed;

        // The file as the card holds it now: a good database with every committed row.
        std::vector<RawRow> after;
        std::string integrity;
        ASSERT_TRUE(rawRows(store_, &after, &integrity));
        EXPECT_EQ(integrity, "ok");
        ASSERT_GE(after.size(), seen.size());
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(after[i], seen[i]) << i;
    }

    // The restart opens the same store: nothing kept aside, nothing lost.
    startTerminal(2);
    EXPECT_TRUE(filesStartingWith(root_ + "/Hard Disk", "ShutdownHistoryDB.damaged").isEmpty());
    const std::vector<RawRow> restarted = rows();
    ASSERT_GE(restarted.size(), seen.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(restarted[i], seen[i]) << i;
    // The records are the warnings in the order the dryer raised them (a restarted
    // terminal records the warning still shown once more, as a new run does).
    for (size_t i = 0; i < restarted.size(); ++i) {
        EXPECT_EQ(restarted[i].node, "MAIN I/O");
        if (i > 0) {
            EXPECT_LE(restarted[i - 1].warning, restarted[i].warning);
        }
    }
    ASSERT_EQ(sim_.command("warn 14 " + std::to_string(nextWarning)).rfind("ok", 0), 0u);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (rows().size() == restarted.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    const std::vector<RawRow> last = rows();
    ASSERT_EQ(last.size(), restarted.size() + 1);
    EXPECT_EQ(QString::fromStdString(last.back().warning), mainIoWarning(nextWarning));
    const int status = terminal_.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
