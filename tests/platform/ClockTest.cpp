// The panel's clock across restarts: the offset a set time leaves is stored under the
// volume root and applied at the next start; the file is replaced whole, never
// followed through a symlink, and a file that is not ours moves no clock.
#include "platform/Clock.h"
#include "platform/VolumeRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class PanelClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests run as root: the machine's clock must never move.
        platform::allowSystemClock(false);
        platform::setClockOffsetSeconds(0);
        char pattern[] = "/tmp/panel-clock-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        platform::setVolumeRoot(root.string());
    }
    void TearDown() override
    {
        platform::setClockOffsetSeconds(0);
        platform::setVolumeRoot("");
        fs::remove_all(root);
    }
    fs::path file() const { return root / platform::kPanelClockFileName; }
    // Noon on the 15th, about three years ahead of the machine's clock.
    static platform::LocalTime ahead()
    {
        platform::LocalTime t = platform::localTime();
        t.year += 3;
        t.day = 15;
        t.hour = 12;
        return t;
    }
    fs::path root;
};

TEST_F(PanelClock, ASetTimeIsAppliedAgainAtTheNextStart)
{
    const platform::LocalTime wanted = ahead();
    ASSERT_TRUE(platform::setLocalTime(wanted));
    const int64_t offset = platform::clockOffsetSeconds();
    ASSERT_GT(offset, 300LL * 24 * 3600);
    EXPECT_EQ(readAll(file()), "offset " + std::to_string(offset) + "\n");
    EXPECT_FALSE(fs::exists(root / (std::string(platform::kPanelClockFileName) + ".new"))) << "no temporary left";

    // A new run: nothing in memory, the file on disk.
    platform::setClockOffsetSeconds(0);
    ASSERT_TRUE(platform::loadPanelClock());
    EXPECT_EQ(platform::clockOffsetSeconds(), offset);
    const platform::LocalTime now = platform::localTime();
    EXPECT_EQ(now.year, wanted.year);
    EXPECT_EQ(now.month, wanted.month);
    EXPECT_EQ(now.day, wanted.day);

    // Setting the machine's own time again (an offset of 0) is kept too.
    ASSERT_TRUE(platform::setLocalTime([] {
        time_t t = ::time(nullptr);
        tm parts{};
        ::localtime_r(&t, &parts);
        return platform::LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                                   parts.tm_min,         parts.tm_sec,     parts.tm_wday};
    }()));
    platform::setClockOffsetSeconds(12345);
    ASSERT_TRUE(platform::loadPanelClock());
    EXPECT_LE(std::llabs(platform::clockOffsetSeconds()), 2);
}

TEST_F(PanelClock, AFileThatIsNotOursMovesNoClock)
{
    const std::string cases[] = {
        "",                        // empty
        "offset 12",               // cut before its line end
        "offset 12\noffset 99\n",  // more than one line
        "offset twelve\n",
        "offset 99999999999999\n", // no panel's clock
        std::string("offset 1\0\n", 11),
    };
    for (const std::string& content : cases) {
        SCOPED_TRACE(content);
        std::ofstream(file(), std::ios::binary | std::ios::trunc) << content;
        platform::setClockOffsetSeconds(7);
        EXPECT_FALSE(platform::loadPanelClock());
        EXPECT_EQ(platform::clockOffsetSeconds(), 7);
    }
    fs::remove(file());
    EXPECT_FALSE(platform::loadPanelClock()) << "no file: the machine's clock";
    fs::create_directory(file());
    EXPECT_FALSE(platform::loadPanelClock()) << "a folder of that name";
}

TEST_F(PanelClock, SymlinksAreNeitherReadNorWrittenThrough)
{
    const fs::path outside = root / "outside";
    std::ofstream(outside) << "offset 5\n";
    fs::create_symlink(outside, file());
    platform::setClockOffsetSeconds(0);
    EXPECT_FALSE(platform::loadPanelClock()) << "a symlink is not read";
    EXPECT_EQ(platform::clockOffsetSeconds(), 0);

    // A symlink planted at the temporary name does not take the write elsewhere.
    const fs::path victim = root / "victim";
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, root / (std::string(platform::kPanelClockFileName) + ".new"));
    ASSERT_TRUE(platform::setLocalTime(ahead()));
    EXPECT_EQ(readAll(outside), "offset 5\n") << "the symlink's target is untouched";
    EXPECT_EQ(readAll(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(file())) << "the file replaced the link";
    platform::setClockOffsetSeconds(0);
    EXPECT_TRUE(platform::loadPanelClock());
    EXPECT_GT(platform::clockOffsetSeconds(), 300LL * 24 * 3600);
}

} // namespace
