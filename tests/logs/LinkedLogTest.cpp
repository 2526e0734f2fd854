// Links planted where a log or a log folder belongs, pointing out of the volume root:
// every writer, reader, delete and the copy to the stick must leave the outside as it
// was and the link in place, and say so once.
#include "logs/GraphLog.h"
#include "logs/LogCopy.h"
#include "tests/logs/LogTestSupport.h"
#include "logs/LongTermLog.h"
#include "logs/ShortTermLog.h"

#include <map>

#include <sys/stat.h>

namespace {

using namespace logtest;

// Maps each path below a folder to its content, so that comparing two snapshots reveals a changed,
// cut, added or deleted file. Folders get a marker as content, which makes an added or missing
// empty folder visible too.
std::map<std::string, std::string> snapshot(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        files[e.path().string()] = e.is_regular_file() ? readAll(e.path()) : std::string("<folder>");
    return files;
}

// Counts the places where part occurs. The search resumes one character after each hit, so
// overlapping hits count as well.
size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Keeps a second folder beside the volume root as the target of the planted links. It lies outside
// root_, so it needs its own removal in TearDown.
class LinkedLogs : public VolumeFixture {
protected:
    void SetUp() override
    {
        VolumeFixture::SetUp();
        // mkdtemp overwrites the six X characters in place, which is why the pattern is a string
        // that can be modified.
        std::string pattern = root_.string() + "-outside-XXXXXX";
        outside_ = ::mkdtemp(pattern.data());
        writeAll(outside_ / "victim.txt", "22 bytes of the owner\n");
        writeAll(outside_ / "folder" / "kept.txt", "kept");
        fs::create_directories(root_ / "Hard Disk2");
    }
    void TearDown() override
    {
        // The error_code form of remove_all does not throw on a file system error, so the base
        // class still gets to clean up the root.
        std::error_code ec;
        fs::remove_all(outside_, ec);
        VolumeFixture::TearDown();
    }
    fs::path outside_;
};

// Runs every log operation once.
void everyLogOperation()
{
    // Results are dropped because many of these calls have to fail on a link; the caller judges by
    // the state of the folders and by stderr. The copy comes before the delete, so that it has a
    // log to work on where one could be written. The loop starts at 14:05:00, the very second in
    // the names of the planted file links, so new log files would want the linked names.
    const logs::LongTermValues v{};
    int fill = -1;
    (void)logs::writeLongTermRecord(v, true, &fill);
    (void)logs::refreshLongTermFill(&fill);
    std::string shown;
    (void)logs::copyLongTermToStick(at(2025, 1, 3, 9, 5, 7), &shown);
    (void)logs::deleteLongTermLog();
    for (int i = 0; i < 3; ++i) {
        (void)logs::writeShortTermRecord(recordOf(i), at(2024, 3, 7, 14, 5, i));
        (void)logs::writeGraphRecord(recordOf(i), at(2024, 3, 7, 14, 5, i));
    }
    logs::LogRecord out[8];
    (void)logs::readShortTermRecords(8, out, 0);
    (void)logs::loadGraphWindow(0, 0);
    logs::clearShortTermLog();
}

TEST_F(LinkedLogs, NothingOutsideTheRootIsWrittenCutCopiedOrDeleted)
{
    struct Case {
        const char* at; // below the root
        bool folder;    // a link to a folder, else to a file
    } cases[] = {
        {"Hard Disk/DataLog/LongTermDataLog.dat", false},
        {"Hard Disk/DataLog", true},
        {"Hard Disk/ShortTermDataLog/DATA_LOG_24HR24_03_07_14_05_00.DAT", false},
        {"Hard Disk/ShortTermDataLog", true},
        {"Hard Disk/GraphDataLog/GRAPH_DATA_LOG_24HR24_03_07_14_05_00.DAT", false},
        {"Hard Disk/GraphDataLog", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // remove_all on a symbolic link removes the link itself and leaves its target, so clearing
        // the previous case does not touch outside_.
        for (const char* d : {"DataLog", "ShortTermDataLog", "GraphDataLog"})
            fs::remove_all(root_ / "Hard Disk" / d);
        // The stick is emptied as well, so that a copy made in an earlier case is not checked
        // again in this one.
        fs::remove_all(root_ / "Hard Disk2");
        fs::create_directories(root_ / "Hard Disk2");
        const fs::path link = root_ / c.at;
        fs::create_directories(link.parent_path());
        if (c.folder)
            fs::create_directory_symlink(outside_ / "folder", link);
        else
            fs::create_symlink(outside_ / "victim.txt", link);
        const auto before = snapshot(outside_);

        ::testing::internal::CaptureStderr();
        everyLogOperation();
        // The second round shows that the message is not repeated: the count below covers both
        // rounds and must be 1. Each case uses a different path, so a message given in an earlier
        // case cannot silence a later one.
        everyLogOperation();
        const std::string said = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(snapshot(outside_), before);
        // is_symlink looks at the link and not at its target, so a link replaced by a real file or
        // folder fails here.
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(countOf(said, link.string() + " is a symbolic link"), 1u) << said;
        // Nothing of the outside reached the stick.
        for (const auto& e : fs::directory_iterator(root_ / "Hard Disk2"))
            EXPECT_NE(readAll(e.path()), readAll(outside_ / "victim.txt")) << e.path();
    }
}

TEST_F(LinkedLogs, TheOtherLogsGoOnBesideALinkedFile)
{
    const fs::path folder = root_ / "Hard Disk" / "ShortTermDataLog";
    fs::create_directories(folder);
    fs::create_symlink(outside_ / "victim.txt", folder / "DATA_LOG_24HR24_03_07_14_05_00.DAT");
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(logs::writeShortTermRecord(recordOf(i), at(2024, 3, 7, 15, 0, i)));
    (void)::testing::internal::GetCapturedStderr();
    logs::LogRecord out[8];
    // Three records come back although eight were asked for. The 22 bytes behind the link would
    // make one whole 18-byte record, so a reader that followed it would count 4.
    ASSERT_EQ(logs::readShortTermRecords(8, out, 0), 3);
    EXPECT_EQ(out[2].bytes, recordOf(2).bytes);
    EXPECT_EQ(namesIn(folder).size(), 2u); // the link and the log's own file
}

TEST_F(LinkedLogs, AFifoOrAFolderAsTheLongTermLogIsNeitherOpenedNorRemoved)
{
    const fs::path log = root_ / "Hard Disk" / "DataLog" / "LongTermDataLog.dat";
    fs::create_directories(log.parent_path());
    // The previous object is cleared first, because both the fifo and the folder need the name to
    // be free. The folder has a child, so the last check also notices if its contents were
    // removed.
    for (const bool fifo : {true, false}) {
        fs::remove_all(log);
        if (fifo)
            ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
        else
            fs::create_directories(log / "inside");
        ::testing::internal::CaptureStderr();
        int fill = -1;
        // A fifo opened for real would wait here for a writer that never comes.
        EXPECT_EQ(logs::writeLongTermRecord(logs::LongTermValues{}, true, &fill), logs::LongTermResult::openFailed);
        EXPECT_FALSE(logs::refreshLongTermFill(&fill));
        EXPECT_FALSE(logs::deleteLongTermLog());
        (void)::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(fifo ? fs::is_fifo(log) : fs::is_directory(log / "inside"));
    }
}

} // namespace
