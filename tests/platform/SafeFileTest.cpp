// The file helpers every program file goes through: whatever is planted where a file
// is expected (a pipe with or without a writer, a link to a file outside, a dangling
// link, a folder) is refused at once without touching what lies outside, and writes
// under the root enter no folder through a link.
#include "platform/SafeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::FileRead;

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SafeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/safefile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base_ = pattern;
        root_ = base_ / "root";
        outside_ = base_ / "outside";
        fs::create_directories(root_);
        fs::create_directories(outside_);
        std::ofstream(outside_ / "victim.txt") << "outside";
    }
    void TearDown() override
    {
        for (int fd : keep_)
            ::close(fd);
        fs::remove_all(base_);
    }
    // Plants `kind` at root/name.
    void plant(const std::string& kind, const std::string& name)
    {
        const fs::path p = root_ / name;
        fs::create_directories(p.parent_path());
        if (kind == "fifo" || kind == "fifo with writer") {
            ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
            if (kind == "fifo with writer") {
                // A reader end of our own lets the writer open; a plain blocking read
                // of the pipe would then wait for data for good.
                const int r = ::open(p.c_str(), O_RDONLY | O_NONBLOCK);
                const int w = ::open(p.c_str(), O_WRONLY | O_NONBLOCK);
                ASSERT_GE(w, 0);
                keep_.push_back(r);
                keep_.push_back(w);
            }
        } else if (kind == "link to outside") {
            fs::create_symlink(outside_ / "victim.txt", p);
        } else if (kind == "dangling link") {
            fs::create_symlink(outside_ / "created-through-link", p);
        } else if (kind == "folder") {
            fs::create_directories(p);
        } else if (kind == "file") {
            std::ofstream(p) << "inside";
        }
    }
    void expectOutsideUntouched()
    {
        EXPECT_EQ(slurp(outside_ / "victim.txt"), "outside");
        EXPECT_FALSE(fs::exists(outside_ / "created-through-link"));
        EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1);
    }
    fs::path base_, root_, outside_;
    std::vector<int> keep_;
};

const char* const kPlanted[] = {"fifo", "fifo with writer", "link to outside", "dangling link", "folder"};

TEST_F(SafeFile, ReadingRefusesEverythingButARegularFileWithoutBlocking)
{
    int n = 0;
    for (const char* kind : kPlanted) {
        SCOPED_TRACE(kind);
        const std::string name = "read-" + std::to_string(n++);
        plant(kind, name);
        const FileRead r = platform::readRegularFile((root_ / name).string(), 4096);
        EXPECT_EQ(r.status, FileRead::Status::notRegular) << r.why;
        EXPECT_TRUE(r.bytes.empty());
        EXPECT_FALSE(r.why.empty());
    }
    plant("file", "plain.txt");
    const FileRead ok = platform::readRegularFile((root_ / "plain.txt").string(), 4);
    EXPECT_EQ(ok.status, FileRead::Status::ok);
    EXPECT_EQ(ok.bytes, "insi") << "read up to the limit";
    EXPECT_EQ(ok.size, 6u);
    EXPECT_EQ(platform::readRegularFile((root_ / "none").string(), 10).status, FileRead::Status::missing);
    expectOutsideUntouched();
}

TEST_F(SafeFile, WritingUnderTheRootNeverGoesThroughALink)
{
    for (const char* kind : kPlanted) {
        SCOPED_TRACE(kind);
        const std::string k = kind;
        plant(kind, "a/" + k);
        std::string why;
        // Opening in place refuses it; replacing puts a file of ours in its stead
        // (a folder stays, and the replace fails).
        const int fd = platform::openForWritingUnderRoot(root_.string(), "a/" + k, O_WRONLY | O_CREAT | O_TRUNC,
                                                         0644, &why);
        EXPECT_LT(fd, 0);
        if (fd >= 0)
            ::close(fd);
        EXPECT_FALSE(why.empty());
        const bool replaced = platform::replaceFileUnderRoot(root_.string(), "a/" + k, "ours", &why);
        EXPECT_EQ(replaced, k != "folder") << why;
        if (replaced) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root_ / "a" / k)));
            EXPECT_EQ(slurp(root_ / "a" / k), "ours");
        }
    }
    // A folder on the way that is a link: nothing is entered, nothing made outside.
    fs::create_symlink(outside_, root_ / "linked");
    std::string why;
    EXPECT_LT(platform::openForWritingUnderRoot(root_.string(), "linked/new.txt", O_WRONLY | O_CREAT, 0644, &why,
                                                true),
              0);
    EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
    EXPECT_FALSE(platform::replaceFileUnderRoot(root_.string(), "linked/sub/new.txt", "x", &why, true));
    EXPECT_LT(platform::openFolderUnderRoot(root_.string(), "linked", false, &why), 0);
    expectOutsideUntouched();

    // The ordinary case: folders made, the file written and replaced whole.
    ASSERT_TRUE(platform::replaceFileUnderRoot(root_.string(), "x/y/z.ini", "one", &why, true)) << why;
    ASSERT_TRUE(platform::replaceFileUnderRoot(root_.string(), "x/y/z.ini", "two", &why)) << why;
    EXPECT_EQ(slurp(root_ / "x/y/z.ini"), "two");
    EXPECT_FALSE(fs::exists(root_ / "x/y/z.ini.new"));
    const int fd = platform::openForWritingUnderRoot(root_.string(), "x/y/w.txt", O_WRONLY | O_CREAT, 0644, &why);
    ASSERT_GE(fd, 0) << why;
    ::close(fd);
}

} // namespace
