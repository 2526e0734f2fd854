// The one writer: records handed over from any thread are committed in order, all of
// them, without the caller ever waiting for the store.
#include "tests/history/HistorySupport.h"
#include "logs/ShutdownWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace historytest;
using namespace std::chrono_literals;
using logs::ShutdownRecord;
using logs::ShutdownSort;
using logs::ShutdownStore;
using logs::ShutdownWriter;

// The store is a member, while each test declares its ShutdownWriter as a local, so the writer is
// destroyed before the store it refers to. The temporary folder is the first member and therefore
// goes last, after the store.
class Writer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.path().toStdString() + "/ShutdownHistoryDB";
        store_.setPath(path_);
    }
    std::vector<QString> stored()
    {
        std::vector<QString> out;
        // By date/time, ties in record order: all records below share one time.
        EXPECT_TRUE(store_.read(ShutdownSort::byDateTime, [&](const ShutdownRecord& r) { out.push_back(r.warningText); }).ok());
        return out;
    }
    QTemporaryDir dir_;
    std::string path_;
    ShutdownStore store_;
};

TEST_F(Writer, ABurstFromTwoThreadsIsCommittedWholeAndInOrderPerThread)
{
    const int64_t when = at(2026, 9, 1, 3, 0);
    {
        ShutdownWriter writer(store_);
        auto burst = [&](const char* prefix) {
            for (int i = 0; i < 300; ++i)
                writer.post(record(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i, 3, 10, QLatin1Char('0')), "MAIN I/O", when));
        };
        std::thread a(burst, "A");
        std::thread b(burst, "B");
        a.join();
        b.join();
        ASSERT_TRUE(writer.flush(20s));
        EXPECT_EQ(writer.committed(), 600u);
    }
    const std::vector<QString> got = stored();
    ASSERT_EQ(got.size(), 600u);
    int nextA = 0, nextB = 0;
    // How the two threads interleave is left open; only the order within each thread counts. Each
    // prefix has its own counter: after A000, B000 and A001, nextA is 2 and nextB is 1.
    for (const QString& w : got) {
        int& next = w.startsWith('A') ? nextA : nextB;
        EXPECT_EQ(w.mid(1).toInt(), next) << "out of order: " << w.toStdString();
        ++next;
    }
    EXPECT_EQ(nextA, 300);
    EXPECT_EQ(nextB, 300);
}

TEST_F(Writer, HandingOverNeverWaitsForABusyStore)
{
    ASSERT_EQ(store_.open(), 0);
    // The reader's callback runs per stored record, so the store needs one record for the reader
    // to stop in.
    ASSERT_TRUE(store_.append({record("FIRST", "MAIN I/O", 0)}).ok());
    ShutdownWriter writer(store_);

    // A reader holds the store (as a slow list fill would) until the records are handed over.
    std::mutex m;
    std::condition_variable cv;
    bool inside = false, handedOver = false;
    std::atomic<bool> readerStillInside{false};
    std::thread reader([&] {
        store_.read(ShutdownSort::byDateTime, [&](const ShutdownRecord&) {
            std::unique_lock lock(m);
            inside = true;
            readerStillInside = true;
            cv.notify_all();
            // Waiting here keeps read() from returning, and so the store busy, until handedOver is
            // set. The wait releases the mutex, which lets the main thread see inside and later
            // set handedOver. The 10 s limit ends the test even if that never happens.
            cv.wait_for(lock, 10s, [&] { return handedOver; });
            readerStillInside = false;
        });
    });
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return inside; }));
    }
    for (int i = 0; i < 50; ++i)
        writer.post(record(QStringLiteral("W%1").arg(i, 2, 10, QLatin1Char('0')), "MAIN I/O", 0));
    // Read without the mutex, hence atomic. Had post() blocked on the store, the loop would have
    // ended only after the callback timed out, with the flag false again.
    EXPECT_TRUE(readerStillInside) << "handing over waited for the store";
    EXPECT_EQ(writer.committed(), 0u);
    {
        std::lock_guard lock(m);
        handedOver = true;
    }
    cv.notify_all();
    reader.join();
    ASSERT_TRUE(writer.flush(10s));
    // FIRST plus the 50 records handed over while the reader was inside.
    EXPECT_EQ(store_.count(), 51);
}

TEST_F(Writer, RecordsWaitThroughFailedCommitsUntilTheStoreCanTakeThem)
{
    // No folder yet: every commit fails (a card that is not there, or full).
    const std::string folder = dir_.path().toStdString() + "/card";
    store_.setPath(folder + "/ShutdownHistoryDB");
    ShutdownWriter writer(store_, 20ms);
    for (int i = 0; i < 5; ++i)
        writer.post(record(QStringLiteral("R%1").arg(i), "MAIN I/O", 0));
    EXPECT_FALSE(writer.flush(200ms));
    EXPECT_GT(writer.failedCommits(), 1u) << "retried";
    EXPECT_EQ(writer.committed(), 0u);
    // R5 is handed over while R0 to R4 still wait, so the final list also shows that a new record
    // does not overtake older ones whose commits failed.
    writer.post(record("R5", "MAIN I/O", 0));

    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    ASSERT_TRUE(writer.flush(5s));
    EXPECT_EQ(stored(), (std::vector<QString>{"R0", "R1", "R2", "R3", "R4", "R5"}));
}

TEST_F(Writer, WhatIsStillWaitingAtTheEndIsCommitted)
{
    {
        // No flush: the inner scope ends before stored() reads, so the writer's destructor has to
        // commit whatever is left.
        ShutdownWriter writer(store_);
        for (int i = 0; i < 100; ++i)
            writer.post(record(QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')), "MAIN I/O", 0));
    }
    EXPECT_EQ(stored().size(), 100u);
}

} // namespace
