// The terminal's command line and its single instance per volume root, in process and
// as the program itself.
#include "shell/CommandLine.h"
#include "shell/EffectsMailbox.h"
#include "platform/SerialPort.h"
#include "tests/support/SimHarness.h"
#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>

using namespace std::chrono_literals;
using shell::CommandLine;
using shell::ParseResult;

namespace {

// A file that does not exist yet reads as an empty string, so the polling tests may call this
// before the child process has written anything. The whole file is read anew at each call.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Puts a program name in front, since the parser takes the list as the program received it. A
// caller that gives no message pointer gets a local string in its place, so the parser has one to
// write to either way.
ParseResult parse(const QStringList& args, CommandLine* out, QString* message = nullptr)
{
    QString ignored;
    return shell::parseCommandLine(QStringList{"TervelDryer"} + args, out, message ? message : &ignored);
}

// The event loop a test of the user-interface thread's side runs; Qt keeps a
// reference to argc, so it lives beside the application.
struct TestApplication {
    // Members are initialised in the order they are declared, so argc, name and argv must stay
    // above app, whose constructor reads them.
    int argc = 1;
    // The 13 characters of the name and the closing zero fill the 14 bytes. It is a writable array
    // because argv holds plain char pointers.
    char name[14] = "startup_tests";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

// TervelDryer as a child process with its output in files of a folder.
struct Program {
    simtest::ChildProcess process;
    // Each Program has a folder of its own, so its outputs, roots and locks do not meet those of
    // another test. The destructor removes it with all that the test put there.
    std::string dir = simtest::makeTempDir("terveldryer-startup");

    // The name picks the pair of output files, name.out and name.err, and out() and err() must be
    // given the same one to find them. The offscreen platform is asked for both as an argument and
    // in the environment, so no display is needed.
    bool start(const std::vector<std::string>& args, const std::string& name = "run")
    {
        std::vector<std::string> all{"-platform", "offscreen"};
        all.insert(all.end(), args.begin(), args.end());
        return process.start(TERVELDRYER_BINARY, all, dir + "/" + name + ".out", dir + "/" + name + ".err",
                             {"QT_QPA_PLATFORM=offscreen"});
    }
    std::string out(const std::string& name = "run") const { return readFile(dir + "/" + name + ".out"); }
    std::string err(const std::string& name = "run") const { return readFile(dir + "/" + name + ".err"); }
    // The child is stopped before its folder goes, so that it does not write into a folder being
    // removed. The path is put between single quotes for the shell and so must not contain one.
    ~Program()
    {
        process.stop();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
};

// Turns a wait status into the exit code: on Linux a status of 512 gives 2. A negative status and
// an end by a signal both give -1, which no normal exit can yield, so a crash does not pass for an
// expected code.
int exitCode(int status) { return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Asks the condition before the clock, so one that already holds returns at once, and it is asked
// again after the last sleep. The call can therefore overrun the timeout by one 20 ms sleep and
// the time the condition itself takes.
bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    // The steady clock does not follow changes of the system time, so the limit holds even if the
    // machine's clock is set meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

} // namespace

TEST(CommandLineParse, DefaultsAndValues)
{
    // Every parse below fills a fresh object, so a default that is checked cannot be a value left
    // by an earlier parse.
    CommandLine c;
    ASSERT_EQ(parse({}, &c), ParseResult::run);
    EXPECT_EQ(c.port, "/dev/ttyS0");
    EXPECT_TRUE(c.root.isEmpty());
    EXPECT_FALSE(c.simulate);
    EXPECT_FALSE(c.setSystemClock) << "the machine's clock moves only when asked";
    EXPECT_TRUE(c.remote.isEmpty()) << "no port is opened unless asked";

    CommandLine d;
    // Covers both spellings of a value: as the next argument and after an equals sign.
    ASSERT_EQ(parse({"--port", "/dev/ttyUSB0", "--root=/srv/panel"}, &d), ParseResult::run);
    EXPECT_EQ(d.port, "/dev/ttyUSB0");
    EXPECT_EQ(d.root, "/srv/panel");

    CommandLine e;
    // The two simulator options come with --simulate here because the parser refuses --sim-print
    // without it, as the error cases show.
    ASSERT_EQ(parse({"--simulate", "--sim-print", "--sim-log", "/tmp/x.log"}, &e), ParseResult::run);
    EXPECT_TRUE(e.simulate);
    EXPECT_TRUE(e.simPrint);
    EXPECT_EQ(e.simLog, "/tmp/x.log");
    EXPECT_FALSE(e.window) << "the panel's full screen unless asked";
    EXPECT_EQ(e.speed, 1.0);

    CommandLine f;
    ASSERT_EQ(parse({"--window", "--simulate"}, &f), ParseResult::run);
    EXPECT_TRUE(f.window);

    CommandLine g;
    ASSERT_EQ(parse({"--set-system-clock"}, &g), ParseResult::run);
    EXPECT_TRUE(g.setSystemClock);

    CommandLine h;
    ASSERT_EQ(parse({"--simulate", "--speed", "600"}, &h), ParseResult::run);
    EXPECT_EQ(h.speed, 600.0);
    EXPECT_TRUE(h.linkLog.isEmpty()) << "the link monitor is off unless asked";

    CommandLine i;
    ASSERT_EQ(parse({"--link-log", "/tmp/link.log"}, &i), ParseResult::run);
    EXPECT_EQ(i.linkLog, "/tmp/link.log");

    CommandLine s;
    // The option may be repeated and its values are collected in order. A value that itself begins
    // with dashes is taken as a value, both as the next argument and after an equals sign, and is
    // not read as an option of the terminal.
    ASSERT_EQ(parse({"--simulate", "--sim-option", "--stopped", "--sim-option=--dryer", "--sim-option", "tower3"}, &s),
              ParseResult::run);
    EXPECT_EQ(s.simOptions, (QStringList{"--stopped", "--dryer", "tower3"}));

    CommandLine r;
    ASSERT_EQ(parse({"--remote", "192.168.1.20:8080"}, &r), ParseResult::run);
    EXPECT_EQ(r.remote, "192.168.1.20:8080");
}

TEST(CommandLineParse, Errors)
{
    // One refused command line and a fragment its message must contain, so that a refusal for some
    // other reason fails the test.
    struct Case {
        QStringList args;
        const char* why;
    };
    // A missing value and an empty one are both errors. The simulator's options need --simulate,
    // which in turn excludes --port. Speeds of 0.5 and 5000 are out of range, while the test above
    // accepts 600. A remote address must be numeric, with a port no greater than 65535.
    for (const Case& c : {Case{{"--bogus"}, "bogus"}, Case{{"--port"}, "port"}, Case{{"extra"}, "extra"},
                          Case{{"--sim-print"}, "simulate"}, Case{{"--sim-option", "--stopped"}, "simulate"}, Case{{"--simulate", "--port", "/dev/ttyS1"}, "port"},
                          Case{{"--port", ""}, "port"}, Case{{"--speed", "0.5"}, "speed"},
                          Case{{"--speed", "fast"}, "speed"}, Case{{"--speed", "5000"}, "speed"},
                          Case{{"--remote", "dryer.lan:80"}, "--remote"}, Case{{"--remote", "1.2.3.4:99999"}, "--remote"},
                          Case{{"--link-log", ""}, "link-log"}, Case{{"--link-log"}, "link-log"}}) {
        CommandLine out;
        QString message;
        EXPECT_EQ(parse(c.args, &out, &message), ParseResult::error) << c.args.join(' ').toStdString();
        EXPECT_TRUE(message.contains(c.why)) << message.toStdString();
    }
    CommandLine out;
    // Help has a result of its own, apart from run and error, so the caller can print the usage
    // and end without a failure.
    EXPECT_EQ(parse({"--help"}, &out), ParseResult::help);
    EXPECT_EQ(parse({"-h"}, &out), ParseResult::help);
}

TEST(CommandLineParse, QtsOwnOptionsAreLeftToQt)
{
    // Mixes the forms the filter must tell apart: -platform, -style and --platformtheme take the
    // next word with them, -reverse stands alone, and -qmljsdebugger carries its value after the
    // equals sign. One dash or two makes no difference. Of the twelve words only the program name
    // and the two options with their values remain.
    const QStringList raw = {"TervelDryer", "-platform", "offscreen", "--port", "/dev/ttyS1", "-style", "fusion",
                             "-reverse", "--platformtheme", "x", "-qmljsdebugger=port:1", "--root", "/srv/p"};
    EXPECT_EQ(shell::withoutQtOptions(raw), (QStringList{"TervelDryer", "--port", "/dev/ttyS1", "--root", "/srv/p"}));
    CommandLine c;
    QString message;
    // The parser refuses options it does not know, so this run result also shows that nothing of
    // Qt's was left behind.
    EXPECT_EQ(shell::parseCommandLine(shell::withoutQtOptions(raw), &c, &message), ParseResult::run) << qPrintable(message);
    // An option known to neither side stays in the list, so that the parser can still refuse it.
    EXPECT_EQ(shell::withoutQtOptions({"TervelDryer", "--bogus", "-platform", "xcb"}),
              (QStringList{"TervelDryer", "--bogus"}));
}

TEST(CommandLineParse, UsageListsEveryOption)
{
    const QString usage = shell::usageText();
    // The options are looked for together with the name of their value, so a usage text that drops
    // the placeholder fails too.
    for (const char* option : {"--port DEVICE", "--root DIR", "--simulate", "--sim-log FILE", "--sim-print",
                               "--sim-option ARG", "--window",
                               "--speed X", "--link-log FILE", "--remote ADDRESS:PORT", "--help", "-platform"})
        EXPECT_TRUE(usage.contains(option)) << option;
    EXPECT_TRUE(usage.contains("4 MiB") && usage.contains("FILE.4")) << "the rotation's limit and count";
}

// After a power cut the lock file stays; the next boot may give the terminal the same
// process id as the one written in it.
TEST(SingleInstanceClaim, ALockLeftByACutThatNamesThisProcessIsTaken)
{
    // The process id and the application name written below come from the application object, so
    // it has to exist first.
    const TestApplication app;
    QTemporaryDir root;
    QFile left(shell::SingleInstance::lockFilePath(root.path()));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    // Three lines: process id, application name and host name, all of them those of the running
    // test. The claim cannot take the lock for stale by finding that no such process runs.
    left.write(QByteArray::number(QCoreApplication::applicationPid()) + "\n" +
               QCoreApplication::applicationName().toUtf8() + "\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    // Closing writes out what is buffered, so the claim reads the complete file.
    left.close();
    shell::SingleInstance first(root.path());
    EXPECT_EQ(first.claim(), shell::SingleInstance::Claim::first);
    // The same process's live lock is not taken that way.
    shell::SingleInstance again(root.path());
    // The object named first is still in scope and holds its lock, so the same process id in the
    // file does not make the lock free for a second claim.
    EXPECT_EQ(again.claim(), shell::SingleInstance::Claim::another);
}

TEST(SingleInstanceClaim, SecondClaimOfARootAsksTheFirstToRaise)
{
    const TestApplication app;
    QTemporaryDir root, other;
    shell::SingleInstance first(root.path());
    ASSERT_EQ(first.claim(), shell::SingleInstance::Claim::first);
    int raised = 0;
    // Counts the requests and does not merely note one, because the end of the test wants exactly
    // one raise for one second claim.
    QObject::connect(&first, &shell::SingleInstance::raiseRequested, [&] { ++raised; });

    // A second terminal of the same root, in a thread as it would be in its own process.
    std::atomic<int> result{-1};
    // The answer is kept in an atomic because the loop below reads it while this thread may be
    // writing. It starts at -1, which stands for no answer yet.
    std::thread second([&] {
        shell::SingleInstance again(root.path());
        result = static_cast<int>(again.claim());
    });
    QElapsedTimer timer;
    timer.start();
    // Runs until the raise has arrived and the second claim has returned, or 5 s have passed.
    // Events must be handled while the other thread is still claiming: joining it first would
    // leave nobody to serve its request.
    while ((raised == 0 || result < 0) && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second.join();
    EXPECT_EQ(result, static_cast<int>(shell::SingleInstance::Claim::another));
    EXPECT_EQ(raised, 1);

    shell::SingleInstance elsewhere(other.path());
    EXPECT_EQ(elsewhere.claim(), shell::SingleInstance::Claim::first) << "another root is another panel";
    // The name depends on the root, so that terminals of different roots do not reach each other.
    EXPECT_NE(shell::SingleInstance::serverName(root.path()), shell::SingleInstance::serverName(other.path()));
    // The same folder spelled in another way must give the same name, or two terminals could run
    // on one root without noticing each other.
    EXPECT_EQ(shell::SingleInstance::serverName(root.path()), shell::SingleInstance::serverName(root.path() + "/."));
}

TEST(EffectsMailbox, LinkThreadEffectsArriveOnTheUiThreadInOrder)
{
    const TestApplication app;
    shell::EffectsMailbox mailbox;
    std::vector<dryer::DecodeEffects> got;
    std::vector<std::thread::id> threads;
    // A lambda connected without a context object runs in the thread that emits the signal. The
    // thread id it records therefore tells where the mailbox delivers.
    QObject::connect(&mailbox, &shell::EffectsMailbox::effectsArrived, [&](const dryer::DecodeEffects& fx) {
        got.push_back(fx);
        threads.push_back(std::this_thread::get_id());
    });

    std::thread link([&] {
        for (int i = 0; i < 3; ++i) {
            dryer::DecodeEffects fx;
            // Each post refreshes a different window, which makes the order of arrival visible.
            fx.refresh(static_cast<dryer::WindowId>(i));
            mailbox.post(fx);
        }
    });
    // Joined before any event is handled, so all three posts are made while the loop stands still
    // and must wait in the mailbox.
    link.join();
    QElapsedTimer timer;
    timer.start();
    while (got.size() < 3 && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Ends the test if fewer arrived, since the loop below indexes both vectors up to 2.
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(got[i].refreshes(static_cast<dryer::WindowId>(i)));
        EXPECT_EQ(threads[i], std::this_thread::get_id());
    }

    // A held-up user-interface thread: refreshes merge, every shutdown stays.
    got.clear();
    // 200 posts with no event handled in between, as if the user-interface thread were held up for
    // all of them.
    std::thread burst([&] {
        for (int i = 0; i < 200; ++i) {
            dryer::DecodeEffects fx;
            // The windows repeat in turn and the area runs through 0, 1 and 2, so later posts
            // refresh windows that already wait in the queue and can be merged with them.
            fx.refresh(static_cast<dryer::WindowId>(i % dryer::kWindowCount), static_cast<uint8_t>(i % 3));
            // True for i = 7, 57, 107 and 157, which gives the four shutdowns counted below, each
            // with a code of its own.
            if (i % 50 == 7) {
                fx.shutdown = true;
                fx.shutdownCode = static_cast<uint8_t>(i);
            }
            mailbox.post(fx);
        }
    });
    burst.join();
    // Empties the mailbox directly, without the event loop, so the counts below do not depend on
    // timing.
    mailbox.deliver();
    // Far fewer than the 200 posted: without merging, a held-up thread would face one entry for
    // each post.
    EXPECT_LE(got.size(), 70u);
    int shutdowns = 0;
    uint16_t areas = 0;
    for (const auto& fx : got) {
        shutdowns += fx.shutdown;
        // Gathers the area bits of one window over all entries. Areas 0, 1 and 2 give the bits 1,
        // 2 and 4, together 0b111, however the refreshes were spread by merging.
        areas |= fx.refreshAreas[static_cast<int>(dryer::WindowId::DIALOG_612)];
    }
    EXPECT_EQ(shutdowns, 4);
    EXPECT_EQ(areas, 0b111) << "no refresh lost by merging";
}

// The ticks collect the effects: while their promise holds, a post only queues (no
// wake-up); a collect delivers all in order; once the promise lapses, posts wake the
// loop again, and what was queued before comes first.
TEST(EffectsMailbox, CollectedByTheTicksAndWokenOnlyWhenNoCollectIsDue)
{
    const TestApplication app;
    shell::EffectsMailbox mailbox;
    std::vector<int> got;
    QObject::connect(&mailbox, &shell::EffectsMailbox::effectsArrived, [&](const dryer::DecodeEffects& fx) {
        // The shutdown code serves only as a label for the order here; the shutdown flag itself is
        // not set in these posts.
        got.push_back(fx.shutdownCode);
    });
    // Posts the codes in order from another thread and returns once that thread has ended, so
    // everything is in the mailbox by the next line.
    const auto postFromThread = [&](std::initializer_list<int> codes) {
        std::thread link([&] {
            for (int code : codes) {
                dryer::DecodeEffects fx;
                fx.shutdownCode = static_cast<uint8_t>(code);
                // All posts refresh the same window, yet the lists below expect one entry for each
                // code: entries with different codes must not be merged into one.
                fx.refresh(dryer::WindowId::DIALOG_612);
                mailbox.post(fx);
            }
        });
        link.join();
    };
    // Handles events until that many codes have arrived or the time is up. With a count that is
    // expected it waits for a delivery; with one that should not be reached it gives an unwanted
    // delivery time to show itself.
    const auto spin = [&](size_t until, int ms) {
        QElapsedTimer timer;
        timer.start();
        while (got.size() < until && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };

    // A promise of 60 s outlasts this part of the test, so none of the three posts has a reason to
    // wake the loop.
    mailbox.collect(60000);
    postFromThread({1, 2, 3});
    spin(1, 300);
    EXPECT_TRUE(got.empty()) << "a post within the promise woke the loop";
    // Delivers within the call itself, since the result is checked with no events handled in
    // between, and renews the promise.
    mailbox.collect(60000);
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
    mailbox.collect(60000);
    EXPECT_EQ(got.size(), 3u) << "delivered twice";

    // The promise lapses (the ticks stopped): queued ones, then the waking post.
    got.clear();
    // The promise lasts 40 ms. Code 4 is meant to be posted within it and only queues; after 80 ms
    // of sleep the promise is over, so the post of 5 wakes the loop and 4 comes out ahead of it.
    mailbox.collect(40);
    postFromThread({4});
    std::this_thread::sleep_for(80ms);
    postFromThread({5, 6});
    spin(3, 3000);
    EXPECT_EQ(got, (std::vector<int>{4, 5, 6}));

    // A wake-up written before a collect took its entry delivers nothing again.
    got.clear();
    // The short promise from above has run out, so this post wakes the loop. The collect that
    // follows takes the entry before the loop has seen that wake-up.
    postFromThread({7});
    mailbox.collect(60000);
    EXPECT_EQ(got, (std::vector<int>{7}));
    // One code is there already, so waiting for two keeps the loop running the full 200 ms, in
    // which the late wake-up is handled and must find nothing.
    spin(2, 200);
    EXPECT_EQ(got, (std::vector<int>{7}));
}

TEST(TerminalStart, HelpAndUnknownOption)
{
    Program p;
    ASSERT_TRUE(p.start({"--help"}, "help"));
    // Help ends with 0 and writes to standard output; the unknown option below ends with 2 and
    // writes to standard error.
    EXPECT_EQ(exitCode(p.process.wait(10s)), 0);
    EXPECT_NE(p.out("help").find("--port DEVICE"), std::string::npos);

    Program q;
    ASSERT_TRUE(q.start({"--frobnicate"}, "bad"));
    EXPECT_EQ(exitCode(q.process.wait(10s)), 2);
    EXPECT_NE(q.err("bad").find("frobnicate"), std::string::npos);
    EXPECT_NE(q.err("bad").find("--root DIR"), std::string::npos) << "the error comes with the option list";
}

TEST(TerminalStart, TheCommandLineIsCheckedBeforeTheDisplay)
{
    // Only lends its folder. Its start() always asks for the offscreen platform, which would hide
    // whether a display was needed, so the two children are started directly.
    Program p;
    simtest::ChildProcess bad;
    // The three variables are emptied so that the child finds no display, whatever the environment
    // of the test run offers.
    ASSERT_TRUE(bad.start(TERVELDRYER_BINARY, {"--bogus", "--root", p.dir + "/root"}, "", p.dir + "/bad.err",
                          {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="}));
    EXPECT_EQ(exitCode(bad.wait(10s)), 2);
    const std::string err = readFile(p.dir + "/bad.err");
    EXPECT_NE(err.find("bogus"), std::string::npos) << err;
    EXPECT_NE(err.find("--root DIR"), std::string::npos) << "with the usage: " << err;
    EXPECT_EQ(err.find("DISPLAY is not set"), std::string::npos) << err;

    // A good command line without a display still gets the display advice.
    simtest::ChildProcess good;
    ASSERT_TRUE(good.start(TERVELDRYER_BINARY, {"--root", p.dir + "/root"}, "", p.dir + "/good.err",
                           {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="}));
    // Code 1 stands for the missing display and 2 for a bad command line, so the two refusals can
    // be told apart.
    EXPECT_EQ(exitCode(good.wait(10s)), 1);
    EXPECT_NE(readFile(p.dir + "/good.err").find("DISPLAY is not set"), std::string::npos);
}

// --sim-option hands its argument to dryer-sim: a dryer the simulator does not know
// is its refusal, said on the terminal's standard error.
TEST(TerminalStart, SimulatorOptionsReachTheSimulator)
{
    Program p;
    // Each --sim-option carries one argument, so an option with a value takes two of them:
    // --dryer, then tower9.
    ASSERT_TRUE(p.start({"--root", p.dir + "/root", "--simulate", "--sim-option", "--dryer", "--sim-option", "tower9"}));
    ASSERT_TRUE(waitFor([&] { return p.err().find("cannot start the simulator") != std::string::npos; }, 10s))
        << p.err();
    EXPECT_NE(p.err().find("tower9"), std::string::npos) << p.err();
}

TEST(TerminalStart, UnopenablePortIsNotFatalAndTheRootIsCreated)
{
    Program p;
    // Neither panel nor root exists yet, so the terminal has to create both levels.
    const std::string root = p.dir + "/panel/root";
    ASSERT_TRUE(p.start({"--root", root, "--port", "/dev/no-such-tty"}));
    ASSERT_TRUE(waitFor([&] { return p.err().find("no-such-tty") != std::string::npos; }, 10s)) << p.err();
    EXPECT_NE(p.err().find("No such file or directory"), std::string::npos) << p.err();
    // Time for a terminal that would give up after the failed open to end before it is looked at.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(p.process.running()) << "runs without a link";
    EXPECT_TRUE(QFileInfo(QString::fromStdString(root + "/Hard Disk")).isDir());
    EXPECT_EQ(exitCode(p.process.stop()), 0) << "SIGTERM ends the message loop";
    // An orderly end removes the lock file, unlike the power cut in the claim test above.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(root + "/.TervelDryer.lock")));
}

TEST(TerminalStart, APortHeldByAnotherProgramIsRefusedByBothPrograms)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.stderrText();
    // Held as either program holds it; root would pass TIOCEXCL, not the lock.
    std::string error;
    // The test itself holds the port through the same function the platform layer offers, and
    // keeps it open while both programs try.
    auto held = platform::openSerialPort(sim.linkPath(), &error);
    ASSERT_TRUE(held) << error;

    Program p;
    ASSERT_TRUE(p.start({"--root", p.dir + "/root", "--port", sim.linkPath()}));
    ASSERT_TRUE(waitFor([&] { return p.err().find("running without") != std::string::npos; }, 10s)) << p.err();
    EXPECT_NE(p.err().find("cannot open the serial port " + sim.linkPath() + ": the device is in use by another program"),
              std::string::npos)
        << p.err();

    // The second program is started directly, as Program knows only the terminal.
    simtest::ChildProcess boot;
    ASSERT_TRUE(boot.start(BOOTLOADER_BINARY, {"-platform", "offscreen", "--root", p.dir + "/root", "--port", sim.linkPath()},
                           "", p.dir + "/boot.err", {"QT_QPA_PLATFORM=offscreen"}));
    ASSERT_TRUE(waitFor([&] { return readFile(p.dir + "/boot.err").find("cannot open") != std::string::npos; }, 10s))
        << readFile(p.dir + "/boot.err");
    EXPECT_NE(readFile(p.dir + "/boot.err").find(sim.linkPath() + ": the device is in use by another program"),
              std::string::npos)
        << readFile(p.dir + "/boot.err");
    boot.stop();

    // Lets go of the port, so that the open on the next line shows the refusals came from this
    // holder and not from the device.
    held.reset();
    EXPECT_TRUE(platform::openSerialPort(sim.linkPath(), &error)) << "free again once closed: " << error;
}

TEST(TerminalStart, SecondStartOnTheSameRootExitsAndLeavesTheFirstRunning)
{
    Program p;
    const std::string root = p.dir + "/root";
    ASSERT_TRUE(p.start({"--root", root, "--port", "/dev/null-tty"}, "first"));
    // The port message shows that the first terminal is up. Without this wait the second could
    // claim the root before it and the roles would be swapped.
    ASSERT_TRUE(waitFor([&] { return p.err("first").find("null-tty") != std::string::npos; }, 10s));

    simtest::ChildProcess second;
    ASSERT_TRUE(second.start(TERVELDRYER_BINARY, {"-platform", "offscreen", "--root", root}, "", p.dir + "/second.err",
                             {"QT_QPA_PLATFORM=offscreen"}));
    EXPECT_EQ(exitCode(second.wait(10s)), 0);
    // No --port is given here, so an attempt would go to the default port. The second start must
    // end before it gets that far.
    EXPECT_EQ(readFile(p.dir + "/second.err").find("serial port"), std::string::npos)
        << "the second start opened nothing";
    EXPECT_NE(readFile(p.dir + "/second.err").find("a terminal already runs on the volume root"), std::string::npos)
        << "the second start says why it ends: " << readFile(p.dir + "/second.err");
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(p.process.running()) << "the first terminal stays";

    // A different root is a different panel and runs beside it.
    simtest::ChildProcess third;
    ASSERT_TRUE(third.start(TERVELDRYER_BINARY, {"-platform", "offscreen", "--root", p.dir + "/other", "--port",
                                                 "/dev/null-tty"},
                            "", p.dir + "/third.err", {"QT_QPA_PLATFORM=offscreen"}));
    // A fixed wait, since there is no event to wait for: the point is that the third terminal has
    // not ended by then.
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(third.running()) << readFile(p.dir + "/third.err");
    EXPECT_EQ(exitCode(third.stop()), 0);
}

// The network libraries come with the remote view's module only: a terminal without
// --remote maps none of them, one with it maps the module, and a program whose module
// is missing says so and runs on without the view. No image format plugin is loaded
// for the card's bitmaps either.
TEST(TerminalStart, TheNetworkLibrariesComeOnlyWithTheRemoteView)
{
    // On Linux this file lists what is mapped into the process at that moment, shared libraries
    // among them.
    const auto maps = [](const simtest::ChildProcess& process) {
        return readFile("/proc/" + std::to_string(process.pid()) + "/maps");
    };
    // The second variable brings the line "first paint at" on standard error, which the loop below
    // waits for.
    const std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "TERVEL_REPORT_FIRST_PAINT=1"};
    const std::string bin = QFileInfo(QString::fromLatin1(TERVELDRYER_BINARY)).absolutePath().toStdString();
    Program p;
    // One start of the terminal: with or without the option, whether the network libraries are
    // then expected, and the text to wait for, null when there is none.
    struct Case {
        const char* name;
        std::string program;
        bool remote;
        bool networkMapped;
        const char* told;
    };
    const std::string alone = p.dir + "/alone/TervelDryer";
    // Only the program is copied, so the module does not lie beside it in the new folder.
    ASSERT_EQ(std::system(("mkdir -p '" + p.dir + "/alone' && cp '" TERVELDRYER_BINARY "' '" + alone + "'").c_str()), 0);
    const Case cases[] = {
        {"without --remote", TERVELDRYER_BINARY, false, false, nullptr},
        {"with --remote", TERVELDRYER_BINARY, true, true, "remote view (read-only) on http://127.0.0.1:"},
        {"module missing", alone, true, false, "remote view not started: libtervel-remote.so is not installed"},
    };
    for (const Case& c : cases) {
        simtest::ChildProcess terminal;
        // A root for each case, so that none depends on the files or the lock of the one before.
        std::vector<std::string> args{"-platform", "offscreen", "--root", p.dir + "/root-" + c.name, "--port",
                                      "/dev/null-tty"};
        // Port 0 lets the system choose a free port, which is why the expected message breaks off
        // after the colon.
        if (c.remote)
            args.insert(args.end(), {"--remote", "127.0.0.1:0"});
        std::vector<std::string> withCard = env;
        withCard.push_back("TERVEL_CARD_DIR=" + bin + "/../card");
        const std::string err = p.dir + "/" + c.name + ".err";
        ASSERT_TRUE(terminal.start(c.program, args, "", err, withCard)) << c.name;
        // The map is read only after the first paint, when the window has been drawn. Read
        // earlier, it could lack a library that was merely not loaded yet.
        ASSERT_TRUE(waitFor([&] { return readFile(err).find("first paint at") != std::string::npos; }, 15s))
            << c.name << ": " << readFile(err);
        if (c.told) {
            ASSERT_TRUE(waitFor([&] { return readFile(err).find(c.told) != std::string::npos; }, 10s))
                << c.name << ": " << readFile(err);
        }
        const std::string mapped = maps(terminal);
        // Compares two truth values, so the library has to be present where it is expected and
        // absent where it is not.
        EXPECT_EQ(mapped.find("libQt6Network") != std::string::npos, c.networkMapped) << c.name;
        EXPECT_EQ(mapped.find("libtervel-remote.so") != std::string::npos, c.networkMapped) << c.name;
        EXPECT_EQ(mapped.find("/imageformats/"), std::string::npos) << c.name << ": the card's BMPs need no plugin";
        EXPECT_TRUE(terminal.running()) << c.name << ": " << readFile(err);
        EXPECT_EQ(exitCode(terminal.stop()), 0) << c.name;
    }
}

// The link monitor of the running program: both directions decoded in its file; a
// file that cannot be written is reported and the link runs regardless.
TEST(TerminalStart, LinkLogRecordsBothWaysAndAnUnwritableOneCostsNoLink)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.stderrText();
    Program p;
    const std::string log = p.dir + "/link.log";
    ASSERT_TRUE(p.start({"--root", p.dir + "/root", "--port", sim.linkPath(), "--link-log", log}));
    ASSERT_TRUE(sim.waitForFrame(simtest::isCommandWith(0x035), 10s)) << p.err();
    // The log is polled because the frame reaching the simulator does not mean that both
    // directions are already in the file.
    ASSERT_TRUE(waitFor(
        [&] {
            const std::string text = readFile(log);
            return text.find(" status len=331 ") != std::string::npos && text.find(" command len=") != std::string::npos;
        },
        5s))
        << readFile(log);
    const std::string text = readFile(log);
    // A search backwards from position 0 can match only at the very start, so this asks whether
    // the first line begins with a direction.
    EXPECT_EQ(text.rfind("rx ", 0) == 0 || text.rfind("tx ", 0) == 0, true) << text.substr(0, 200);
    EXPECT_NE(text.find(" 035:"), std::string::npos) << "the clock item, decoded";
    // The first terminal has to let go of the port before the second one opens the same device.
    p.process.stop();

    // A plain file where the path needs a folder makes the log impossible to open, even for root,
    // which missing permissions would not.
    std::ofstream(p.dir + "/not-a-folder") << "x";
    Program q;
    ASSERT_TRUE(q.start({"--root", q.dir + "/root", "--port", sim.linkPath(), "--link-log", p.dir + "/not-a-folder/link.log"}));
    ASSERT_TRUE(waitFor([&] { return q.err().find("cannot write the link log") != std::string::npos; }, 10s)) << q.err();
    // The simulator's list still holds the frames of the first terminal. Counting from here makes
    // sure that the frame awaited next is a new one.
    const size_t before = sim.frames().size();
    ASSERT_TRUE(sim.waitForFrame(simtest::isCommandWith(0x035), 5s, before)) << "the link runs on";
}

// A USB serial adapter pulled and plugged in again: the terminal finds the new device
// at the same path and the dryer hears from it again.
TEST(TerminalStart, ThePortIsTakenBackAfterAnUnplug)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.stderrText();
    Program p;
    ASSERT_TRUE(p.start({"--root", p.dir + "/root", "--port", sim.linkPath()}));
    ASSERT_TRUE(sim.waitForFrame(simtest::isCommandWith(0x035), 10s)) << p.err();
    ASSERT_EQ(sim.command("unplug 1.5"), "ok");
    // Slightly longer than the 1.5 s of the unplug, so the device is due back when the frames are
    // counted.
    std::this_thread::sleep_for(1600ms);
    const size_t after = sim.frames().size();
    // Accepts a frame of whatever kind, and its kind is checked afterwards, so a garbled one is
    // reported with its text and not as silence.
    const auto frame = sim.waitForFrame([](const simtest::LoggedFrame&) { return true; }, 3s, after);
    ASSERT_TRUE(frame) << "nothing from the terminal after the replug";
    EXPECT_NE(frame->kind, simtest::LoggedKind::malformed) << frame->line;
    EXPECT_EQ(p.err().find("CONNECTION TO DRYER LOST"), std::string::npos) << "1.5 s is no lost connection";
}
