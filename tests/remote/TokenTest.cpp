// The token file, the constant-time comparison and the throttle on failed attempts.
#include "remote/Throttle.h"
#include "remote/Token.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using remote::FailureThrottle;

// Returns the path by value, so the text stays usable after the call, but the folder itself goes
// when the QTemporaryDir leaves scope.
std::string folder(QTemporaryDir& d) { return d.path().toStdString(); }

// Uses lstat, so for a link it gives the link's own mode, not that of its target. The zeroed
// struct makes a missing path come back as 0, and the mask drops the file type bits, leaving just
// the permissions.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(TokenFile, IsMadeOnceWithOwnerOnlyModeAndReadBackAfterwards)
{
    QTemporaryDir dir;
    const std::string path = folder(dir) + "/remote-token";
    const mode_t old = ::umask(0); // the file must be 0600 whatever the umask lets through
    // The umask belongs to the whole process, so the old one is put back straight after this call
    // and before the first ASSERT, which would leave the test at once.
    const remote::TokenResult first = remote::loadOrCreateToken(path);
    ::umask(old);
    ASSERT_TRUE(first.error.empty()) << first.error;
    EXPECT_EQ(first.token.size(), 32u); // 128 bits as hex
    EXPECT_EQ(modeOf(path), 0600u);
    // The same path again: a token made anew instead of read back would differ from the first.
    const remote::TokenResult second = remote::loadOrCreateToken(path);
    EXPECT_EQ(second.token, first.token);

    // Another panel gets another token.
    QTemporaryDir other;
    EXPECT_NE(remote::loadOrCreateToken(folder(other) + "/remote-token").token, first.token);
}

// Each case plants something at the token path that must be refused with an empty token and an
// error naming the reason. Comparing the mode and inode before and after shows that the refused
// entry was neither repaired nor replaced.
TEST(TokenFile, RefusesFilesItCannotTrustAndLeavesThemAlone)
{
    struct Case {
        const char* name;
        // An ASSERT inside one of these functions leaves that function only; the loop below still
        // goes on to its checks.
        std::function<void(const std::string& path, const std::string& dir)> make;
        const char* says;
    };
    const Case cases[] = {
        {"symlink to a token elsewhere",
         [](const std::string& p, const std::string& d) {
             // The temporary stream closes at the end of the statement, so the text is on file
             // before chmod. The target has valid text and mode 0600, which leaves the link as the
             // sole ground for refusal.
             std::ofstream(d + "/elsewhere") << "0123456789abcdef0123456789abcdef\n";
             ::chmod((d + "/elsewhere").c_str(), 0600);
             ASSERT_EQ(::symlink((d + "/elsewhere").c_str(), p.c_str()), 0);
         },
         "symbolic link"},
        {"dangling symlink",
         [](const std::string& p, const std::string& d) { ASSERT_EQ(::symlink((d + "/nothing").c_str(), p.c_str()), 0); },
         "symbolic link"},
        {"readable by others",
         [](const std::string& p, const std::string&) {
             // The content is a valid token and chmod sets the mode whatever the umask is, so only
             // the permissions can be the cause.
             std::ofstream(p) << "0123456789abcdef0123456789abcdef\n";
             ::chmod(p.c_str(), 0644);
         },
         "644"},
        {"readable by the group",
         [](const std::string& p, const std::string&) {
             std::ofstream(p) << "0123456789abcdef0123456789abcdef\n";
             ::chmod(p.c_str(), 0640);
         },
         "640"},
        {"too short to be a token",
         [](const std::string& p, const std::string&) {
             std::ofstream(p) << "abc\n";
             ::chmod(p.c_str(), 0600);
         },
         "no token"},
        {"not hex",
         [](const std::string& p, const std::string&) {
             // This text is exactly 32 characters long, so it has the length of a token and fails
             // only for not being hex.
             std::ofstream(p) << "password password password passw\n";
             ::chmod(p.c_str(), 0600);
         },
         "no token"},
        {"a folder", [](const std::string& p, const std::string&) { ::mkdir(p.c_str(), 0700); }, "not a regular file"},
        // Opened as a plain read, a FIFO with no writer would hold the start for good.
        {"a FIFO", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const std::string path = folder(dir) + "/remote-token";
        c.make(path, folder(dir));
        // Taken with lstat so that a link is compared as itself; a dangling one has no target to
        // ask about.
        struct stat before {};
        ::lstat(path.c_str(), &before);
        const remote::TokenResult r = remote::loadOrCreateToken(path);
        EXPECT_TRUE(r.token.empty()) << c.name;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.name << ": " << r.error;
        struct stat after {};
        ::lstat(path.c_str(), &after);
        EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    }
}

TEST(TokenFile, RandomHexIsFreshEachTime)
{
    // A set drops duplicates, so one repeat among the 64 draws would leave fewer than 64 entries.
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
        seen.insert(remote::randomHex(16));
    EXPECT_EQ(seen.size(), 64u);
}

TEST(TokenCompare, OnlyTheExactTokenMatches)
{
    const std::string t = "0123456789abcdef0123456789abcdef";
    struct Case {
        std::string presented;
        bool equal;
    };
    // Besides the match: empty, one digit short, one too many, first digit wrong, last digit
    // wrong, upper case, and a zero byte at index 16. The last has the full 32 characters, but a
    // comparison taking its length from strlen would see 16 matching ones.
    const Case cases[] = {
        {t, true},
        {"", false},
        {t.substr(0, 31), false},
        {t + "0", false},
        {"1123456789abcdef0123456789abcdef", false},
        {"0123456789abcdef0123456789abcdee", false},
        {"0123456789ABCDEF0123456789ABCDEF", false},
        {std::string(t.c_str(), 16) + std::string("\0", 1) + t.substr(17), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(remote::tokenEquals(c.presented, t), c.equal) << c.presented;
    EXPECT_FALSE(remote::tokenEquals("", "")); // no token set lets nobody in
}

TEST(Throttle, EachFailureDoublesTheWaitUpToTheCap)
{
    // Half a second after the first wrong token, doubling to a minute, where it stays.
    constexpr int64_t kWaits[] = {500, 1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000, 60000, 60000};
    FailureThrottle th;
    int64_t now = 1000000;
    EXPECT_EQ(th.waitMs("10.0.0.5", now), 0);
    // Each round fails at the very moment the previous wait ends, so the count must outlive the
    // wait. In the third round the wait is 2000: 1 ms is left at now + 1999 and none at now +
    // 2000. The eighth would be 64000 and is held at 60000.
    for (size_t i = 0; i < std::size(kWaits); ++i) {
        th.failed("10.0.0.5", now);
        EXPECT_EQ(th.waitMs("10.0.0.5", now), kWaits[i]) << i;
        EXPECT_EQ(th.waitMs("10.0.0.6", now), 0) << "another address is not slowed";
        EXPECT_EQ(th.waitMs("10.0.0.5", now + kWaits[i] - 1), 1) << i;
        now += kWaits[i];
        EXPECT_EQ(th.waitMs("10.0.0.5", now), 0);
    }
    th.succeeded("10.0.0.5");
    th.failed("10.0.0.5", now);
    EXPECT_EQ(th.waitMs("10.0.0.5", now), 500) << "a success starts afresh";
    EXPECT_EQ(th.waitMs("10.0.0.5", now + FailureThrottle::kForgetAfterMs), 0);
}

TEST(Throttle, MemoryStaysBoundedAndTheOldestGoesFirst)
{
    FailureThrottle th(8);
    int64_t now = 1000000;
    for (int i = 0; i < 1000; ++i)
        th.failed("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256), now + i);
    EXPECT_EQ(th.size(), 8u);
    EXPECT_GT(th.waitMs("10.1.3.231", now + 999), 0) << "the newest is kept";
    EXPECT_EQ(th.waitMs("10.1.0.0", now + 999), 0) << "the oldest made room";
}

} // namespace
