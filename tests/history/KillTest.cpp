// A writer killed at any moment (SIGKILL, as near to a power cut as a test gets
// without pulling the plug): every record it had committed is in the store, in order,
// and the store opens as a good store.
#include "tests/history/HistorySupport.h"
#include "tests/support/SimHarness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <random>
#include <thread>

namespace {

using namespace historytest;
using namespace std::chrono_literals;

long long lastCommitted(const std::string& out)
{
    const QByteArray text = readAll(out);
    const QList<QByteArray> lines = text.split('\n');
    // The last line may be cut short by the kill; the one before it is whole.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (i == lines.size() - 1 && !text.endsWith('\n'))
            continue;
        bool ok = false;
        const long long n = lines[i].toLongLong(&ok);
        if (ok)
            return n;
    }
    return -1;
}

TEST(StoreKill, EveryCommittedRecordSurvivesAKillAtAnyMoment)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.path().toStdString() + "/ShutdownHistoryDB";
    std::mt19937 random(20261220);
    long long stored = 0;
    int roundsWithProgress = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const std::string out = dir.path().toStdString() + "/out" + std::to_string(round);
        simtest::ChildProcess writer;
        ASSERT_TRUE(writer.start(STORE_WRITER_BINARY, {path, std::to_string(stored)}, out, {}));
        // Let it get going, then kill it wherever it is.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (lastCommitted(out) < stored + 5 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 120)(random)));
        ASSERT_TRUE(writer.signal(SIGKILL));
        ASSERT_NE(writer.wait(5000ms), -1);
        const long long committed = lastCommitted(out);
        ASSERT_GE(committed, stored) << "the writer did not start";
        if (committed > stored)
            ++roundsWithProgress;

        logs::ShutdownStore store(path);
        const int count = store.open();
        EXPECT_TRUE(store.takeKeptAside().empty()) << "the store was damaged by the kill";
        ASSERT_GE(count, committed) << "committed records are missing";
        // Whatever else is there is whole: the records in order, nothing torn.
        long long expected = 0;
        ASSERT_TRUE(store.read(logs::ShutdownSort::byDateTime, [&](const logs::ShutdownRecord& r) {
            EXPECT_EQ(r.warningText, QStringLiteral("K%1").arg(expected));
            EXPECT_EQ(r.recorded, expected);
            ++expected;
        }).ok());
        EXPECT_EQ(expected, count);
        std::string integrity;
        std::vector<RawRow> rows;
        ASSERT_TRUE(rawRows(path, &rows, &integrity));
        EXPECT_EQ(integrity, "ok");
        stored = count;
    }
    EXPECT_GE(roundsWithProgress, 10);
}

} // namespace
