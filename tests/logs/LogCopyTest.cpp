#include "LogCopy.h"
#include "LongTermLog.h"
#include "LogTestSupport.h"

#include <csignal>

#include <sys/resource.h>

namespace {

using namespace logtest;

TEST(StickCopy, DatedName)
{
    EXPECT_EQ(logs::stickCopyName(at(2025, 1, 3, 9, 5, 7)), "LongTermDataLog25_01_03_09_05_07.TXT");
    EXPECT_EQ(logs::stickCopyName(at(2024, 12, 31, 23, 59, 0)), "LongTermDataLog24_12_31_23_59_00.TXT");
}

class StickCopyFiles : public VolumeFixture {
protected:
    void SetUp() override
    {
        VolumeFixture::SetUp();
        fs::create_directories(root_ / "Hard Disk2");
        std::string log;
        for (int i = 0; i < 20000; ++i)
            log += "2025-01-03,09:05:07AM,120,18.5,60.0,15.2,95.1,50," + std::to_string(i) + "\r\n";
        writeAll(logPath(), log);
    }
    fs::path logPath() const { return root_ / "Hard Disk" / "DataLog" / "LongTermDataLog.dat"; }
    fs::path stick() const { return root_ / "Hard Disk2"; }
};

TEST_F(StickCopyFiles, TheCopyIsByteEqualAndNothingElseIsLeftOnTheStick)
{
    std::string shown;
    ASSERT_EQ(logs::copyLongTermToStick(at(2025, 1, 3, 9, 5, 7), &shown), logs::CopyResult::copied);
    EXPECT_EQ(shown, "LongTermDataLog25_01_03_09_05_07.TXT");
    EXPECT_EQ(namesIn(stick()), std::vector<std::string>{shown});
    EXPECT_EQ(readAll(stick() / shown), readAll(logPath()));
}

TEST_F(StickCopyFiles, ASecondCopyInTheSameSecondFailsAndTouchesNothing)
{
    std::string shown;
    ASSERT_EQ(logs::copyLongTermToStick(at(2025, 1, 3, 9, 5, 7), &shown), logs::CopyResult::copied);
    const std::string first = readAll(stick() / shown);
    writeAll(logPath(), "changed\r\n");
    EXPECT_EQ(logs::copyLongTermToStick(at(2025, 1, 3, 9, 5, 7), &shown), logs::CopyResult::failed);
    EXPECT_EQ(readAll(stick() / shown), first);
    EXPECT_EQ(namesIn(stick()).size(), 1u);
    EXPECT_EQ(readAll(logPath()), "changed\r\n");
}

TEST_F(StickCopyFiles, NoLogOrNoStickFails)
{
    std::string shown;
    fs::remove(logPath());
    EXPECT_EQ(logs::copyLongTermToStick(at(2025, 1, 3, 9, 5, 7), &shown), logs::CopyResult::failed);
    EXPECT_TRUE(namesIn(stick()).empty());

    writeAll(logPath(), "x\r\n");
    fs::remove_all(stick());
    EXPECT_EQ(logs::copyLongTermToStick(at(2025, 1, 3, 9, 5, 7), &shown), logs::CopyResult::failed);
    // A stick that is a dangling link (pulled) fails the same way.
    fs::create_directory_symlink(root_ / "gone", stick());
    EXPECT_EQ(logs::copyLongTermToStick(at(2025, 1, 3, 9, 5, 7), &shown), logs::CopyResult::failed);
    EXPECT_EQ(readAll(logPath()), "x\r\n");
}

TEST_F(StickCopyFiles, AStickThatFillsUpHalfwayFailsAndLeavesNoHalfCopy)
{
    // A file size limit makes the writes fail partway, as a full stick does.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string shown;
    const logs::CopyResult result = logs::copyLongTermToStick(at(2025, 1, 3, 9, 5, 8), &shown);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, logs::CopyResult::failed);
    EXPECT_TRUE(namesIn(stick()).empty());
    EXPECT_GT(fs::file_size(logPath()), 100000u);

    // A leftover of an earlier pulled copy does not block the next one.
    writeAll(stick() / ".copying-LongTermDataLog25_01_03_09_05_09.TXT", "half");
    EXPECT_EQ(logs::copyLongTermToStick(at(2025, 1, 3, 9, 5, 9), &shown), logs::CopyResult::copied);
    EXPECT_EQ(namesIn(stick()), std::vector<std::string>{shown});
}

} // namespace
