// A full card under the volume root: every log and the shutdown history stop as they
// must (no record, no torn tail, nothing already written touched) and take up again
// once there is room.
#include "logs/GraphLog.h"
#include "tests/logs/LogTestSupport.h"
#include "logs/LongTermLog.h"
#include "logs/ShortTermLog.h"
#include "logs/ShutdownStore.h"
#include "tests/support/StickFaults.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <map>

#include <sys/mount.h>
#include <unistd.h>

namespace {

using namespace logtest;

logs::LongTermValues longTermValues(int i)
{
    logs::LongTermValues v;
    v.time = at(2026, 9, 1, i / 3600 % 24, i / 60 % 60, i % 60);
    v.moistureIn = static_cast<uint16_t>(150 + i % 100);
    v.bushelsPerHour = static_cast<uint16_t>(i);
    return v;
}

logs::ShutdownRecord shutdown(int i)
{
    return logs::ShutdownRecord{QStringLiteral("0E%1 REAR AUGER OVERLOAD").arg(i % 100, 2, 10, QLatin1Char('0')),
                                QStringLiteral("MAIN I/O"), 133000000000000000LL + i * 10000000LL};
}

struct Written {
    int shortTerm = 0, graph = 0, longTerm = 0, history = 0;
};

// The files of the three logs with their bytes.
std::map<std::string, std::string> logBytes(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && (name.ends_with(".DAT") || name.ends_with(".dat")))
            files[e.path().string()] = readAll(e.path());
    }
    return files;
}

// Before is still there, byte for byte, at the start of each file; what came after it
// is whole records (whole lines in the long-term log).
void expectNothingDamaged(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& now)
{
    for (const auto& [path, bytes] : before) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(now.count(path)) << "a file went";
        const std::string& after = now.at(path);
        ASSERT_GE(after.size(), bytes.size());
        EXPECT_EQ(after.compare(0, bytes.size(), bytes), 0) << "what was written before changed";
    }
    for (const auto& [path, bytes] : now) {
        SCOPED_TRACE(path);
        if (path.ends_with("LongTermDataLog.dat"))
            EXPECT_TRUE(bytes.empty() || bytes.ends_with("\r\n")) << "a torn line";
        else
            EXPECT_EQ(bytes.size() % logs::kRecordSize, 0u) << "a torn record";
    }
}

class FullCard : public VolumeFixture {
protected:
    void SetUp() override
    {
        VolumeFixture::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "a full file system needs a tmpfs mount, and that needs root";
        if (::mount("tmpfs", root_.c_str(), "tmpfs", 0, "size=8m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        mounted_ = true;
        fs::create_directories(root_ / "Hard Disk");
        store_.setPath((root_ / "Hard Disk" / "ShutdownHistoryDB").string());
        ASSERT_EQ(store_.open(), 0);
    }
    void TearDown() override
    {
        store_.release();
        if (mounted_)
            ::umount2(root_.c_str(), MNT_DETACH);
        VolumeFixture::TearDown();
    }

    // One round of every writer; counts what each says it wrote.
    void writeRound(int i, Written* w)
    {
        const platform::LocalTime now = at(2026, 9, 1, 8, 0, 0);
        w->shortTerm += logs::writeShortTermRecord(recordOf(i), now) ? 1 : 0;
        w->graph += logs::writeGraphRecord(recordOf(i), now) ? 1 : 0;
        int fill = 0;
        const size_t before = fs::exists(logs::longTermPath()) ? fs::file_size(logs::longTermPath()) : 0;
        logs::writeLongTermRecord(longTermValues(i), true, &fill);
        w->longTerm += fs::file_size(logs::longTermPath()) > before ? 1 : 0;
        w->history += store_.append({shutdown(i)}).ok() ? 1 : 0;
    }

    // Takes every free block of the file system.
    void fill()
    {
        const fs::path filler = root_ / "filler";
        FILE* f = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::vector<char> block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
        }
        std::fclose(f);
    }

    bool mounted_ = false;
    logs::ShutdownStore store_;
};

TEST_F(FullCard, EveryLogAndTheHistoryStopWithNothingDamagedAndResumeWhenThereIsRoom)
{
    Written room;
    for (int i = 0; i < 100; ++i)
        writeRound(i, &room);
    ASSERT_EQ(room.shortTerm, 100);
    ASSERT_EQ(room.graph, 100);
    ASSERT_EQ(room.longTerm, 100);
    ASSERT_EQ(room.history, 100);
    const auto before = logBytes(root_);

    fill();
    // A full card: the writers keep being called, as the tick does.
    Written full;
    for (int i = 100; i < 400; ++i)
        writeRound(i, &full);
    // Each of them ran out of room at some point (the last page of a file may still
    // take a few records).
    EXPECT_LT(full.shortTerm, 300);
    EXPECT_LT(full.graph, 300);
    EXPECT_LT(full.longTerm, 300);
    EXPECT_LT(full.history, 300);
    const auto during = logBytes(root_);
    expectNothingDamaged(before, during);
    store_.release();
    EXPECT_EQ(store_.open(), 100 + full.history) << "every commit that said so is there";
    EXPECT_TRUE(store_.takeKeptAside().empty()) << "a full card is no damaged store";

    // Room again: every log takes up again.
    fs::remove(root_ / "filler");
    Written again;
    for (int i = 400; i < 420; ++i)
        writeRound(i, &again);
    EXPECT_EQ(again.shortTerm, 20);
    EXPECT_EQ(again.graph, 20);
    EXPECT_EQ(again.longTerm, 20);
    EXPECT_EQ(again.history, 20);
    expectNothingDamaged(during, logBytes(root_));
    EXPECT_EQ(store_.count(), 120 + full.history);
}

// Without root: a file size limit makes the long-term log's write stop halfway, as a
// full card does. The part line is taken back, so the next line starts a line.
TEST_F(VolumeFixture, ALongTermLineThatDoesNotFitLeavesNoPartLine)
{
    int fill = 0;
    ASSERT_EQ(logs::writeLongTermRecord(longTermValues(1), true, &fill), logs::LongTermResult::written);
    const std::string before = readAll(logs::longTermPath());
    {
        sticktest::FileSizeLimit limit(before.size() + 10);
        ASSERT_TRUE(limit.ok());
        // A short write is not reported.
        EXPECT_EQ(logs::writeLongTermRecord(longTermValues(2), true, &fill), logs::LongTermResult::written);
    }
    EXPECT_EQ(readAll(logs::longTermPath()), before);
    ASSERT_EQ(logs::writeLongTermRecord(longTermValues(3), true, &fill), logs::LongTermResult::written);
    EXPECT_EQ(readAll(logs::longTermPath()), before + logs::longTermLine(longTermValues(3)));
}

// A line torn by a power cut, or bytes that are no line of ours, are cut off before
// the next line, so no line runs into another; a long file without any line end is no
// log of ours and is kept, the next line on a line of its own.
TEST_F(VolumeFixture, ATornLongTermLineIsCutOffBeforeTheNextLine)
{
    const std::string good = logs::longTermLine(longTermValues(1)) + logs::longTermLine(longTermValues(2));
    const std::string next = logs::longTermLine(longTermValues(3));
    struct Case {
        const char* what;
        std::string file;
        std::string after;
    };
    const Case cases[] = {
        {"whole lines", good, good + next},
        {"a torn line", good + good.substr(0, 17), good + next},
        {"only the CR of the line end", good + good.substr(0, good.size() / 2 - 1), good + next},
        {"a torn first line", good.substr(0, 30), next},
        {"an empty file", "", next},
        {"a long tail that is no line of ours", good + std::string(400, 'x'), good + next},
        {"a foreign tail longer than a read", good + std::string(70000, 'x'), good + next},
        {"a line end across two reads", good + std::string(4095, 'x'), good + next},
        {"a long file without a line end, kept", std::string(400, 'x'), std::string(400, 'x') + "\r\n" + next},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(logs::longTermPath(), c.file);
        int fill = 0;
        ASSERT_EQ(logs::writeLongTermRecord(longTermValues(3), true, &fill), logs::LongTermResult::written);
        EXPECT_EQ(readAll(logs::longTermPath()), c.after);
    }
}

} // namespace
