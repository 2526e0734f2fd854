/*
 * These tests cover copying the long-term log to the stick folder under a dated name. The fixture
 * writes a log of about 1.1 MB and an empty stick; the tests then compare the copy byte by byte,
 * or break the stick before or during the copy. A failed copy must leave the panel's log as it was
 * and no file under the copy's name. Faults in mid-copy are timed by a hook that runs as blocks
 * are copied, and by a file size limit on the process. The last test checks how error numbers and
 * a missing folder turn into the reason told to the operator.
 */
#include "logs/LogCopy.h"
#include "logs/LongTermLog.h"
#include "tests/logs/LogTestSupport.h"
#include "tests/support/StickFaults.h"
#include "logs/UsbStick.h"

#include <memory>

#include <csignal>

#include <sys/resource.h>

namespace {

using namespace logtest;

// The year is cut to two digits and each field is padded with a zero, so names sort by time within
// a century.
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
        // 20,000 lines of 52 to 56 bytes give 1,108,890 bytes, well past the size limits used
        // below. The running number makes each line different, so a lost, repeated or swapped
        // block shows up in the comparison.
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
    // The stick must hold exactly one name, so a working file with the .copying- prefix that
    // stayed behind would fail here.
    EXPECT_EQ(namesIn(stick()), std::vector<std::string>{shown});
    EXPECT_EQ(readAll(stick() / shown), readAll(logPath()));
}

TEST_F(StickCopyFiles, ASecondCopyInTheSameSecondFailsAndTouchesNothing)
{
    std::string shown;
    ASSERT_EQ(logs::copyLongTermToStick(at(2025, 1, 3, 9, 5, 7), &shown), logs::CopyResult::copied);
    const std::string first = readAll(stick() / shown);
    // The log is changed between the copies so that an overwrite of the first copy would show. The
    // same second gives the same name, and the second copy has to give way.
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

    // The log is put back so that the missing stick is the sole cause of the next failure.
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
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error instead and the copy can handle it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again without special rights.
    // 100,000 bytes let the copy begin and stop it before a tenth of the log is written.
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string shown;
    const logs::CopyResult result = logs::copyLongTermToStick(at(2025, 1, 3, 9, 5, 8), &shown);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the handler are restored before the first check of the result, so that they do
    // not affect later file writes.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, logs::CopyResult::failed);
    EXPECT_TRUE(namesIn(stick()).empty());
    EXPECT_GT(fs::file_size(logPath()), 100000u);

    // A leftover of an earlier pulled copy does not block the next one.
    writeAll(stick() / ".copying-LongTermDataLog25_01_03_09_05_09.TXT", "half");
    // The leftover has the working name that belongs to this very second. The copy must replace
    // it, and afterwards only the finished name may remain.
    EXPECT_EQ(logs::copyLongTermToStick(at(2025, 1, 3, 9, 5, 9), &shown), logs::CopyResult::copied);
    EXPECT_EQ(namesIn(stick()), std::vector<std::string>{shown});
}

// Every way a stick fails in the field, in the middle of a copy or before it: the copy
// fails, says which it was, leaves no file under the copy's name, and the panel's log
// is untouched.
TEST_F(StickCopyFiles, EachFaultOfTheStickFailsTheCopySaysWhichAndLeavesThePanelsLogAlone)
{
    using sticktest::Fault;
    using logs::StickFailure;
    struct Case {
        Fault fault;
        StickFailure told;
    };
    const Case cases[] = {
        {Fault::pulledMidCopy, StickFailure::removed},
        {Fault::fullMidCopy, StickFailure::full},
        {Fault::readOnlyMidCopy, StickFailure::writeProtected},
        {Fault::writeProtected, StickFailure::writeProtected},
    };
    const std::string log = readAll(logPath());
    ASSERT_GT(log.size(), 3 * logs::kStickBlockBytes) << "the copy must take several blocks";
    // Each case copies at a new second and so under a new name, which keeps a taken name from
    // being the cause of a failure.
    int second = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(sticktest::faultName(c.fault));
        fs::create_directories(stick());
        sticktest::ReadOnlyFolder readOnly(stick().string());
        std::unique_ptr<sticktest::FileSizeLimit> limit;
        bool applied = true;
        int blocks = 0;
        if (c.fault == Fault::writeProtected)
            applied = readOnly.apply();
        // The limit lies 100 bytes into the third block, so two blocks go through and the next is
        // cut short.
        if (c.fault == Fault::fullMidCopy)
            limit = std::make_unique<sticktest::FileSizeLimit>(2 * logs::kStickBlockBytes + 100);
        // The fault strikes on the second call of the hook and not again. A pulled stick is played
        // by deleting its folder, a write-protected one by making the folder read-only.
        logs::setStickBlockHook([&] {
            if (++blocks != 2)
                return;
            if (c.fault == Fault::pulledMidCopy)
                fs::remove_all(stick());
            if (c.fault == Fault::readOnlyMidCopy)
                applied = readOnly.apply();
        });
        std::string shown;
        StickFailure why = StickFailure::none;
        const logs::CopyResult result = logs::copyLongTermToStick(at(2025, 1, 3, 9, 6, second++), &shown, &why);
        // The hook holds references to variables of this loop pass, so it must be cleared before
        // they go out of scope. Hook and limit are both gone before the skip below can leave the
        // test.
        logs::setStickBlockHook({});
        limit.reset();
        if (!applied)
            GTEST_SKIP() << "cannot make the stick read-only here: " << readOnly.why();
        EXPECT_EQ(result, logs::CopyResult::failed);
        EXPECT_EQ(why, c.told);
        EXPECT_NE(logs::stickFailureText(why), 0);
        // The name must be filled in even when the copy fails: an empty one would make this path
        // the stick folder itself.
        EXPECT_FALSE(fs::exists(stick() / shown)) << "no copy that looks whole";
        EXPECT_EQ(readAll(logPath()), log);
        // Write access has to come back first, since entries of a read-only folder cannot be
        // deleted.
        readOnly.undo();
        fs::remove_all(stick());
    }
    // The stick back in place: the copy works.
    fs::create_directories(stick());
    std::string shown;
    ASSERT_EQ(logs::copyLongTermToStick(at(2025, 1, 3, 9, 7, 0), &shown), logs::CopyResult::copied);
    EXPECT_EQ(readAll(stick() / shown), log);
}

TEST(StickFailures, WhatAnErrorMeansForTheOperator)
{
    // The folder has to exist for the error number to decide; ENOSPC means full here but removed
    // in the last case, where the folder is gone. EFBIG counts as full because that is the error
    // of a write past a file size limit, which the tests above use to play a full stick.
    const std::string here = fs::temp_directory_path().string();
    struct Case {
        int err;
        std::string folder;
        logs::StickFailure told;
    };
    const Case cases[] = {
        {ENOSPC, here, logs::StickFailure::full},          {EFBIG, here, logs::StickFailure::full},
        {EROFS, here, logs::StickFailure::writeProtected}, {EACCES, here, logs::StickFailure::writeProtected},
        {EEXIST, here, logs::StickFailure::nameTaken},     {EIO, here, logs::StickFailure::removed},
        {EINVAL, here, logs::StickFailure::notWritten},
        // A folder that is gone is a pulled stick, whatever the error said.
        {ENOSPC, here + "/no-such-stick-folder", logs::StickFailure::removed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logs::stickFailureOf(c.err, c.folder), c.told) << std::strerror(c.err) << " " << c.folder;
    // Zero stands for no text, so the fault test above can check for a nonzero number to see that
    // the operator is told something.
    EXPECT_EQ(logs::stickFailureText(logs::StickFailure::none), 0);
    EXPECT_EQ(logs::stickFailureText(logs::StickFailure::removed), 519);
    EXPECT_EQ(logs::stickFailureText(logs::StickFailure::notWritten), 523);
}

} // namespace
