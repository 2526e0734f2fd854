// What someone may leave under a volume root where the terminal expects its files: a
// lock that is empty, garbage, a folder, a link or a pipe, a lock held by a process
// that does not answer, and named pipes (with a writer, so a plain read would wait for
// good) in place of every file read at start. The terminal comes up and talks to the
// dryer, or says why it does not and exits with 1; nothing outside the root changes.
#include "tests/support/SimHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int codeOf(int status) { return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

bool pollUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

struct Terminal {
    simtest::ChildProcess process;
    std::string err;
    bool start(const fs::path& root, const std::string& port, const fs::path& errFile)
    {
        err = errFile.string();
        return process.start(TERVELDRYER_BINARY, {"-platform", "offscreen", "--root", root.string(), "--port", port}, "",
                             err, {"QT_QPA_PLATFORM=offscreen"});
    }
    std::string errText() const { return slurp(err); }
};

class PlantedFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = simtest::makeTempDir("planted-files");
        ASSERT_FALSE(dir_.empty());
        outside_ = fs::path(dir_) / "outside";
        fs::create_directories(outside_);
        std::ofstream(outside_ / "victim") << "outside";
    }
    void TearDown() override
    {
        for (int fd : keep_)
            ::close(fd);
        fs::remove_all(dir_);
    }
    void expectOutsideUntouched()
    {
        EXPECT_TRUE(slurp(outside_ / "victim") == "outside") << "the file outside was written";
        EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1)
            << "nothing made outside the root";
    }
    // A named pipe at `p` with a writer that keeps it open.
    void plantPipe(const fs::path& p)
    {
        fs::remove(p);
        ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << p;
        keep_.push_back(::open(p.c_str(), O_RDONLY | O_NONBLOCK));
        keep_.push_back(::open(p.c_str(), O_WRONLY | O_NONBLOCK));
    }
    std::string dir_;
    fs::path outside_;
    std::vector<int> keep_;
};

TEST_F(PlantedFiles, ADamagedLockIsTakenOverWhenNoTerminalAnswers)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
    };
    const fs::path victim = outside_ / "victim";
    const Case cases[] = {
        {"empty", [](const fs::path& l) { std::ofstream{l}; }},
        {"garbage", [](const fs::path& l) { std::ofstream(l) << "\x01\xfe garbage\n\n-7\n"; }},
        {"a dead holder's", [](const fs::path& l) { std::ofstream(l) << "2147483000\nTervelDryer\nnowhere\n"; }},
        {"a folder", [](const fs::path& l) { fs::create_directories(l / "inside"); }},
        {"a link outside", [&](const fs::path& l) { fs::create_symlink(victim, l); }},
        {"a dangling link", [&](const fs::path& l) { fs::create_symlink(outside_ / "made-through-link", l); }},
        {"a pipe", [](const fs::path& l) { ::mkfifo(l.c_str(), 0644); }},
        {"unreadable", [](const fs::path& l) { std::ofstream(l) << "1\n"; fs::permissions(l, fs::perms::none); }},
    };
    // All at once, each on its own root: every one waits for an answer first.
    std::vector<std::unique_ptr<Terminal>> terminals;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const fs::path root = fs::path(dir_) / ("root" + std::to_string(i));
        fs::create_directories(root / "Hard Disk");
        cases[i].plant(root / ".TervelDryer.lock");
        terminals.push_back(std::make_unique<Terminal>());
        ASSERT_TRUE(terminals.back()->start(root, "/dev/no-such-tty", fs::path(dir_) / ("err" + std::to_string(i))));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        Terminal& t = *terminals[i];
        // Past the lock it opens the port (and says it cannot).
        EXPECT_TRUE(pollUntil([&] { return t.errText().find("no-such-tty") != std::string::npos; }, 15s)) << t.errText();
        EXPECT_TRUE(t.process.running()) << t.errText();
        EXPECT_EQ(codeOf(t.process.stop()), 0);
    }
    expectOutsideUntouched();
}

TEST_F(PlantedFiles, ALiveHolderThatDoesNotAnswerEndsTheStartWithItsReason)
{
    const fs::path root = fs::path(dir_) / "root";
    fs::create_directories(root / "Hard Disk");
    const int held = ::open((root / ".TervelDryer.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    Terminal t;
    ASSERT_TRUE(t.start(root, "/dev/no-such-tty", fs::path(dir_) / "err"));
    EXPECT_EQ(codeOf(t.process.wait(15s)), 1);
    EXPECT_NE(t.errText().find("does not answer"), std::string::npos) << t.errText();
    EXPECT_EQ(t.errText().find("no-such-tty"), std::string::npos) << "it opened nothing";
    ::close(held);
}

TEST_F(PlantedFiles, PipesInPlaceOfTheFilesReadAtStartHangNeitherTheStartNorTheLink)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.stderrText();
    const fs::path root = fs::path(dir_) / "root";
    {
        // A first run installs the card and writes the preferences' folder.
        Terminal first;
        ASSERT_TRUE(first.start(root, "/dev/no-such-tty", fs::path(dir_) / "first.err"));
        ASSERT_TRUE(pollUntil([&] { return first.errText().find("no-such-tty") != std::string::npos; }, 15s));
        ASSERT_EQ(codeOf(first.process.stop()), 0);
    }
    const fs::path en = root / "Hard Disk" / "Languages" / "EN";
    ASSERT_TRUE(fs::exists(en / "EnglishStrings.txt"));
    fs::create_directories(root / "Registry");
    for (const fs::path& p : {root / "Hard Disk" / "TervelLangConfig.txt", root / "Registry" / "HKEY_CURRENT_USER.ini",
                              en / "EnglishStrings.txt", en / "WarningsDIO.txt", en / "WarningsMIO.txt",
                              en / "Bitmaps" / "GRAPHIC_001_MAIN_TIMERS_BUTTON.BMP",
                              en / "Bitmaps" / "GRAPHIC_004_MAIN_VIEW_BUTTON.BMP", root / ".TervelDryer.lock"})
        plantPipe(p);

    Terminal t;
    ASSERT_TRUE(t.start(root, sim.linkPath(), fs::path(dir_) / "run.err"));
    // The clock item is the terminal's first setting: it runs and talks.
    ASSERT_TRUE(sim.waitForFrame(simtest::isCommandWith(0x035), 20s)) << t.errText();
    const size_t before = sim.frames().size();
    std::this_thread::sleep_for(2s);
    EXPECT_GE(sim.frames().size() - before, 4u) << "a frame every 350 ms";
    EXPECT_NE(t.errText().find("named pipe"), std::string::npos) << "said: " << t.errText();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(codeOf(t.process.stop()), 0) << "SIGTERM is heard";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    expectOutsideUntouched();
}

TEST_F(PlantedFiles, LinksAtThePathsItWritesLeadNothingOutsideTheRoot)
{
    const fs::path victim = outside_ / "victim";
    const fs::path made = outside_ / "made-through-link";
    // A root as a first run leaves it: the card installed.
    const auto installed = [&](const std::string& name) {
        const fs::path root = fs::path(dir_) / name;
        Terminal first;
        EXPECT_TRUE(first.start(root, "/dev/no-such-tty", fs::path(dir_) / (name + "-first.err")));
        EXPECT_TRUE(pollUntil([&] { return first.errText().find("no-such-tty") != std::string::npos; }, 15s));
        EXPECT_EQ(codeOf(first.process.stop()), 0);
        return root;
    };
    // The language choice file a dangling link, the preferences a link to a file outside.
    const fs::path a = installed("a");
    fs::remove(a / "Hard Disk" / "TervelLangConfig.txt");
    fs::create_symlink(made, a / "Hard Disk" / "TervelLangConfig.txt");
    fs::create_directories(a / "Registry");
    fs::create_symlink(victim, a / "Registry" / "HKEY_CURRENT_USER.ini");
    // A new root whose install marker is a dangling link.
    const fs::path b = fs::path(dir_) / "b";
    fs::create_directories(b);
    fs::create_symlink(made, b / ".card-installing");
    // An install cut short: the marker, a missing file and links at its temporary names.
    const fs::path c = installed("c");
    const fs::path en = c / "Hard Disk" / "Languages" / "EN";
    const std::string strings = slurp(en / "EnglishStrings.txt");
    std::ofstream(c / ".card-installing");
    fs::remove(en / "EnglishStrings.txt");
    fs::create_symlink(victim, en / "EnglishStrings.txt.installing");
    fs::resize_file(en / "WarningsDIO.txt", 3);
    fs::create_symlink(made, en / "WarningsDIO.txt.installing");

    std::vector<std::unique_ptr<Terminal>> terminals;
    for (const fs::path& root : {a, b, c}) {
        terminals.push_back(std::make_unique<Terminal>());
        ASSERT_TRUE(terminals.back()->start(root, "/dev/no-such-tty", root.string() + ".err"));
    }
    for (auto& t : terminals) {
        EXPECT_TRUE(pollUntil([&] { return t->errText().find("no-such-tty") != std::string::npos; }, 15s)) << t->errText();
        EXPECT_EQ(codeOf(t->process.stop()), 0);
    }
    expectOutsideUntouched();
    // What the links stood for is a file of the root now.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(a / "Hard Disk" / "TervelLangConfig.txt")));
    EXPECT_EQ(slurp(a / "Hard Disk" / "TervelLangConfig.txt"), "English");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(b / "Hard Disk" / "Languages" / "EN" / "EnglishStrings.txt")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(b / ".card-installing"))) << "the install finished";
    EXPECT_EQ(slurp(en / "EnglishStrings.txt"), strings);
    EXPECT_GT(fs::file_size(en / "WarningsDIO.txt"), 3u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(en / "EnglishStrings.txt.installing")));
}

} // namespace
