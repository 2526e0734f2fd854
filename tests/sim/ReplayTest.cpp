// dryer-sim --replay: reading a terminal's link log back as its exchange (bad input
// named by its line, left out when asked), and the replay's answers, pacing and
// comparison of the terminal's frames with the recorded ones.
#include "link/Crc16.h"
#include "link/DryerState.h"
#include "link/FrameText.h"
#include "sim/Replayer.h"
#include "sim/ReplayLog.h"
#include "tests/support/SimHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <zlib.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

using simtest::Bytes;

namespace {

// The clock part starts at 01:00, so 1050 gives 01:00:01.050. The date is fixed, which limits ms
// to less than 23 hours.
std::string wallAt(int64_t ms)
{
    // 2026-12-20T01:00:00.000 plus ms.
    const int64_t s = ms / 1000;
    char text[40];
    std::snprintf(text, sizeof text, "2026-12-20T%02lld:%02lld:%02lld.%03lld", static_cast<long long>(1 + s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60), static_cast<long long>(ms % 1000));
    return text;
}

// The plenum value serves as a marker: tests give each cycle its own to tell which recorded frame
// came back.
Bytes statusFrame(uint8_t warningCode = 0, uint8_t plenum = 100)
{
    Bytes f(dryer::kStatusFrameSize, 0);
    f[0] = 1;
    f[1] = 1;
    f[2] = 0x4B;
    f[dryer::off::warningCode] = warningCode;
    f[dryer::off::warningNode] = warningCode ? 14 : 0;
    f[dryer::off::plenumTemp] = plenum;
    // The CRC goes last because it covers all the bytes before it; a field set after this would
    // make the frame invalid.
    dryer::appendCrc(f.data(), dryer::kStatusFrameSize - 2);
    return f;
}

// An empty read becomes the log's line for silence. The monotonic time (50000 + ms) and the wall
// time are made from the same ms, so they advance together.
std::string rx(int64_t ms, const Bytes& b)
{
    if (b.empty())
        return "rx " + std::to_string(50000 + ms) + " " + wallAt(ms) + " silence len=0 hex=";
    return "rx " + dryer::formatStatusLine(b.data(), b.size(), 50000 + ms, wallAt(ms));
}

// The text is derived by parsing the frame's own bytes, so the line's words and its hex agree, as
// the log reader demands.
std::string tx(int64_t ms, const Bytes& b)
{
    return "tx " + dryer::formatFrameLine(dryer::parseTerminalFrame(b.data(), b.size()), 50000 + ms, wallAt(ms));
}

// Cycles of 350 ms: status in, keep-alive out.
std::vector<std::string> goodLog(int cycles)
{
    std::vector<std::string> lines;
    for (int k = 0; k < cycles; ++k) {
        lines.push_back(rx(k * 350, statusFrame(0, static_cast<uint8_t>(100 + k))));
        lines.push_back(tx(k * 350 + 1, simtest::keepAliveFrame()));
    }
    return lines;
}

std::string join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

} // namespace

// Each bad line is named with its number and why; with skip it is left out and the
// rest plays.
TEST(ReplayLog, BadLinesAreNamedAndStopOrAreLeftOut)
{
    const std::vector<std::string> good = goodLog(6);
    // The edits are plain function pointers, so their lambdas can't capture anything; each works
    // on the line it is handed.
    struct Case {
        const char* name;
        int line;          // 1-based line to change
        std::string (*edit)(const std::string&);
        const char* why;   // part of the message
    };
    const Case cases[] = {
        {"foreign text", 3, [](const std::string&) { return std::string("Hello, this is not a log"); }, "not a link-log line"},
        {"the simulator's own frame log", 4,
         [](const std::string& l) { return l.substr(3); }, "dryer-sim's frame log"},
        {"cut short in its bytes", 5, [](const std::string& l) { return l.substr(0, l.size() - 101); }, "cut short or edited"},
        {"one status byte edited by hand", 5,
         [](const std::string& l) {
             std::string e = l;
             // Skips the four characters of "hex=" and two digits for each of 80 bytes, landing on
             // the high digit of byte 80. The line keeps its length, so nothing but the content
             // can give it away.
             const size_t at = e.find("hex=") + 4 + 2 * 80;
             e[at] = e[at] == '0' ? '1' : '0';
             return e;
         },
         "its text and its bytes disagree"},
        {"an item edited in the text only", 2,
         [](const std::string& l) {
             std::string e = l;
             // The reverse of the status edit: here the hex stays as it was and the word for the
             // frame changes.
             e.replace(e.find("keepalive"), 9, "resync");
             return e;
         },
         "its text and its bytes disagree"},
        {"lower-case hex", 6,
         [](const std::string& l) {
             std::string e = l;
             e.back() = 'c';
             return e;
         },
         "upper-case hex"},
        {"no time", 7, [](const std::string&) { return std::string("rx status len=331"); }, "no monotonic time"},
        {"a time that is none", 7,
         [](const std::string& l) {
             std::string e = l;
             // Ten characters cover the date and leave the T, so the shape is still right and only
             // the month 13 and the day 45 are wrong.
             e.replace(e.find("2026-12-20T"), 10, "2026-13-45");
             return e;
         },
         "not a local time"},
        {"out of time order", 9,
         [](const std::string&) { return rx(10, statusFrame()); }, "out of time order"},
        {"a line too long", 3, [](const std::string& l) { return l + std::string(5000, 'A'); }, "line too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy of the good log, so exactly one line is bad.
        std::vector<std::string> lines = good;
        lines[c.line - 1] = c.edit(lines[c.line - 1]);
        sim::ReplayLog log;
        std::string error;
        // Default options are strict: the first bad line ends the parse.
        EXPECT_FALSE(sim::parseReplayText(join(lines), "night.log", {}, &log, &error));
        EXPECT_EQ(error.rfind("night.log:" + std::to_string(c.line) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;

        error.clear();
        ASSERT_TRUE(sim::parseReplayText(join(lines), "night.log", {true, "", ""}, &log, &error)) << error;
        ASSERT_EQ(log.skipped.size(), 1u);
        EXPECT_EQ(log.skipped[0].where, "night.log:" + std::to_string(c.line));
        // The loss of one line costs at most its own cycle of the six. A write without its read
        // may still stand as a cycle, so the number isn't fixed.
        EXPECT_GE(log.cycles.size(), 5u) << "the rest plays";
    }
}

TEST(ReplayLog, SilencesWrittenOrInferredAndNotesAreKept)
{
    // New logs write the silent read; old ones have only two writes in a row.
    const Bytes status = statusFrame();
    std::vector<std::string> lines = {
        rx(0, statusFrame()),
        tx(1, simtest::keepAliveFrame()),
        rx(350, {}),
        tx(351, simtest::keepAliveFrame()),
        tx(701, simtest::resyncFrame()),
        "# 51000 2026-12-20T01:00:01.000 12 lines dropped (queue full or the file not writable)",
        rx(1050, Bytes(status.begin(), status.begin() + 200)),
        tx(1051, simtest::keepAliveFrame()),
        "",
    };
    sim::ReplayLog log;
    std::string error;
    ASSERT_TRUE(sim::parseReplayText(join(lines), "n", {}, &log, &error)) << error;
    ASSERT_EQ(log.cycles.size(), 4u);
    EXPECT_EQ(log.cycles[0].rx.size(), 331u);
    EXPECT_TRUE(log.cycles[1].rx.empty());
    EXPECT_TRUE(log.cycles[2].rx.empty()) << "inferred from two writes in a row";
    EXPECT_EQ(log.cycles[2].tx, simtest::resyncFrame());
    // A read that broke off is kept at its 200 bytes, so that the replay can answer with just as
    // much.
    EXPECT_EQ(log.cycles[3].rx.size(), 200u);
    EXPECT_TRUE(log.cycles[3].afterGap) << "lines were lost before it";
    EXPECT_FALSE(log.cycles[2].afterGap);
    EXPECT_EQ(log.cycles[3].atMs - log.cycles[0].atMs, 1050);
    EXPECT_EQ(log.cycles[1].where, "n:3");
}

TEST(ReplayLog, FromAndUntilTakeTimesOfDayAcrossMidnight)
{
    // 23:59:58.000 to 00:00:03.250 the next day, a cycle every 350 ms.
    std::vector<std::string> lines;
    // 16 reads without any writes; each still counts as a cycle.
    for (int k = 0; k < 16; ++k) {
        const int64_t ms = 86400000LL * 0 + k * 350;
        // Milliseconds since midnight of the first day. From k = 6 on this passes 86400000, so the
        // date below moves to the 21st and the hour wraps to 0.
        const int64_t day = 23 * 3600000LL + 59 * 60000LL + 58000 + ms;
        const int64_t s = day / 1000;
        char wall[40];
        std::snprintf(wall, sizeof wall, "2026-12-%02lldT%02lld:%02lld:%02lld.%03lld", static_cast<long long>(20 + s / 86400),
                      static_cast<long long>(s / 3600 % 24), static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60),
                      static_cast<long long>(day % 1000));
        const Bytes f = statusFrame();
        lines.push_back("rx " + dryer::formatStatusLine(f.data(), f.size(), 1000 + ms, wall));
    }
    // first is the number of cycles left out before the start, count the number that remain.
    struct Case {
        std::string from, until;
        size_t first, count;
    };
    // In the third case cycle 3 is at 23:59:59.050 and cycle 8 at 00:00:00.800, while cycle 9 at
    // 00:00:01.150 is too late: six cycles. A time without a date finds its day from the log; the
    // last case names the day and keeps cycles 12 to 15.
    const Case cases[] = {
        {"", "", 0, 16},
        {"00:00", "", 6, 10},              // 00:00:00.100 is the 7th read
        {"23:59:59", "00:00:01", 3, 6},     // across midnight
        {"2026-12-21T00:00:02", "", 12, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " .. " + c.until);
        sim::ReplayLog log;
        std::string error;
        ASSERT_TRUE(sim::parseReplayText(join(lines), "n", {false, c.from, c.until}, &log, &error)) << error;
        EXPECT_EQ(log.cyclesBeforeFrom, c.first);
        EXPECT_EQ(log.cycles.size(), c.count);
    }
    sim::ReplayLog log;
    std::string error;
    EXPECT_FALSE(sim::parseReplayText(join(lines), "n", {false, "25:00", ""}, &log, &error));
    EXPECT_NE(error.find("--from 25:00"), std::string::npos) << error;
    // A valid time after the end of the log is an error too, as an empty replay would have nothing
    // to play.
    EXPECT_FALSE(sim::parseReplayText(join(lines), "n", {false, "2026-12-22T00:00", ""}, &log, &error));
    EXPECT_NE(error.find("no exchange between"), std::string::npos) << error;
}

TEST(ReplayLog, ARotatedSetWithAPartMissingIsNamed)
{
    const std::string dir = simtest::makeTempDir("replay-parts");
    ASSERT_FALSE(dir.empty());
    const std::string base = dir + "/link.log";
    // Eight cycles are 16 lines, split into four parts of four lines, so each part holds two whole
    // cycles.
    const std::vector<std::string> all = goodLog(8);
    // Oldest in .3, then .2 (to be missing), .1, and the file itself.
    auto write = [&](const std::string& path, size_t from, size_t to) {
        std::ofstream out(path);
        for (size_t i = from; i < to; ++i)
            out << all[i] << "\n";
    };
    write(base + ".3", 0, 4);
    write(base + ".1", 8, 12);
    write(base, 12, 16);
    sim::ReplayLog log;
    std::string error;
    // Part .3 proves that the set once had a .2, so strict loading stops here instead of joining
    // lines that were not neighbours.
    EXPECT_FALSE(sim::loadReplayLog(base, {}, &log, &error));
    EXPECT_EQ(error, base + ".2: missing from the rotated set");
    ASSERT_TRUE(sim::loadReplayLog(base, {true, "", ""}, &log, &error)) << error;
    ASSERT_EQ(log.cycles.size(), 6u);
    EXPECT_EQ(log.parts, (std::vector<std::string>{base + ".3", base + ".1", base}));
    // Cycles 0 and 1 come from .3, so cycle 2 is the first after the hole and the first line of
    // .1.
    EXPECT_TRUE(log.cycles[2].afterGap);
    EXPECT_EQ(log.cycles[2].where, base + ".1:1");
    write(base + ".2", 4, 8);
    ASSERT_TRUE(sim::loadReplayLog(base, {}, &log, &error)) << error;
    EXPECT_EQ(log.cycles.size(), 8u);
    for (const sim::ReplayCycle& c : log.cycles)
        EXPECT_FALSE(c.afterGap);
    // Each part compressed on its own: link.log.gz, link.log.1.gz ...
    for (const char* part : {"", ".1", ".2", ".3"})
        ASSERT_EQ(std::system(("gzip -q '" + base + part + "'").c_str()), 0);
    // The part number stands before the .gz, so the parts are found as link.log.3.gz and not as
    // link.log.gz.3.
    ASSERT_TRUE(sim::loadReplayLog(base + ".gz", {}, &log, &error)) << error;
    EXPECT_EQ(log.cycles.size(), 8u);
    EXPECT_EQ(log.parts.front(), base + ".3.gz");
    std::system(("rm -rf '" + dir + "'").c_str());
}

class ReplayerTest : public ::testing::Test {
protected:
    // Cycles: status with plenum 100+k in, keep-alive out; cycle 3 recorded a command.
    sim::ReplayLog recording(int cycles)
    {
        std::vector<std::string> lines;
        for (int k = 0; k < cycles; ++k) {
            // Cycle 2 is a silence and cycle 3 carries the one recorded command; the rest are
            // keep-alives.
            lines.push_back(rx(k * 350, k == 2 ? Bytes{} : statusFrame(0, static_cast<uint8_t>(100 + k))));
            lines.push_back(tx(k * 350 + 1, k == 3 ? simtest::commandFrame({{0x03B, {0xC8, 0x00}}}) : simtest::keepAliveFrame()));
        }
        sim::ReplayLog log;
        std::string error;
        EXPECT_TRUE(sim::parseReplayText(join(lines), "n", {}, &log, &error)) << error;
        return log;
    }

    // The terminal's frame at now; what is on the line once the answer is due.
    Bytes step(sim::Replayer& r, const Bytes& frame, int64_t now, int64_t* sentAt = nullptr)
    {
        // Plays the terminal's side of one cycle: hand over the frame, ask when the answer is due
        // and collect it at that time. A negative due time means nothing will be sent; the line is
        // then empty and sentAt is left as it was.
        r.onFrame(frame, now);
        const int64_t due = r.nextDueMs();
        Bytes line;
        if (due < 0)
            return line;
        // One millisecond earlier nothing may come out. The check is waived when the answer is due
        // at once, as that millisecond lies before the frame itself.
        EXPECT_TRUE(r.takeDue(due - 1).empty() || due - 1 < now);
        for (const sim::Outgoing& o : r.takeDue(due))
            line.insert(line.end(), o.bytes.begin(), o.bytes.end());
        if (sentAt)
            *sentAt = due;
        return line;
    }
};

TEST_F(ReplayerTest, AnswersEachFrameWithTheNextRecordedReadAndComparesWhatComesBack)
{
    // With a speed of 0 the recorded pace is ignored, so frames 1 ms apart each get the next
    // cycle.
    sim::Replayer r(recording(5), 0.0, nullptr);
    const Bytes keep = simtest::keepAliveFrame();
    EXPECT_EQ(step(r, keep, 1000)[dryer::off::plenumTemp], 100);
    EXPECT_EQ(step(r, keep, 1001)[dryer::off::plenumTemp], 101);
    EXPECT_TRUE(step(r, keep, 1002).empty()) << "the recorded silence";
    // The silence counts as an answer given, though no byte was sent for it.
    EXPECT_EQ(r.answered(), 3u);
    EXPECT_EQ(step(r, keep, 1003)[dryer::off::plenumTemp], 103);
    // The recorded terminal sent the setpoint after reading cycle 3; this one does not.
    EXPECT_EQ(step(r, keep, 1004)[dryer::off::plenumTemp], 104);
    // All five reads are out, but the terminal's reply to the last is still to come. The sixth
    // frame brings it, and it is the fifth comparison: the first frame came before any read and
    // has nothing to be compared with.
    EXPECT_FALSE(r.finished());
    step(r, keep, 1005);
    EXPECT_TRUE(r.finished());
    EXPECT_EQ(r.differences(), 1u);
    const std::string report = r.report();
    EXPECT_NE(report.find("5 compared with the recording, 4 as recorded, 1 different"), std::string::npos) << report;
    // n:8 is the recorded write of cycle 3 (2 * 3 + 2), while the time is that of the cycle's
    // read, 1050 ms in.
    EXPECT_NE(report.find("difference 2026-12-20T01:00:01.050 n:8: recorded command 03B:C800, the terminal sent keepalive: "
                          "03B not sent (never queued on this terminal"),
              std::string::npos)
        << report;
}

TEST_F(ReplayerTest, KeepsTheRecordedPaceAndSkipsForASlowTerminal)
{
    const Bytes keep = simtest::keepAliveFrame();
    {
        // Twice the recorded pace: cycle k goes out (350 k - 175) / 2 ms after the start.
        sim::Replayer r(recording(6), 2.0, nullptr);
        int64_t at = 0;
        // The first answer goes out at once and starts the clock that the later cycles are timed
        // against.
        step(r, keep, 1000, &at);
        EXPECT_EQ(at, 1000);
        step(r, keep, 1001, &at);
        // 87.5 ms is rounded up to 88, as 262.5 is to 263 below.
        EXPECT_EQ(at, 1000 + 88) << "(350 - 175) / 2, a little ahead of the recorded read";
        // Sent right after the last answer, this frame has to wait for the recorded time: a fast
        // terminal can't hurry the replay.
        step(r, keep, at + 1, &at);
        EXPECT_EQ(at, 1000 + 263) << "(700 - 175) / 2";
    }
    {
        // Ten times the pace with a terminal that cycles every 350 ms: every frame
        // gets the latest cycle due, the ones between are skipped.
        sim::Replayer r(recording(40), 10.0, nullptr);
        // Cycle 0 is answered here. By the next frame, 350 ms later, cycles 1 to 10 have all come
        // due; cycle 10 is sent and 1 to 9 count as skipped.
        step(r, keep, 1000);
        const Bytes second = step(r, keep, 1350);
        EXPECT_EQ(second[dryer::off::plenumTemp], 100 + 10) << "cycle 10 is due 325 ms after the start";
        EXPECT_NE(r.report().find("skipped 9 (the terminal cycled slower than the replay)"), std::string::npos) << r.report();
    }
}

// A compressed log cut short: the replay names the line where it ends, and with skip
// plays what came before.
TEST(ReplayLog, ACompressedLogCutShortIsNamedAtItsEnd)
{
    const std::string dir = simtest::makeTempDir("replay-gz");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/night.log.gz";
    // 400 lines in 200 cycles, enough for the half of the compressed file to still hold many whole
    // lines.
    const std::string text = join(goodLog(200));
    gzFile f = ::gzopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // gzwrite returns the number of uncompressed bytes it took, so the comparison is with the
    // text's own size.
    ASSERT_EQ(::gzwrite(f, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
    ::gzclose(f);
    sim::ReplayLog log;
    std::string error;
    ASSERT_TRUE(sim::loadReplayLog(path, {}, &log, &error)) << error;
    EXPECT_EQ(log.cycles.size(), 200u) << "whole, it plays whole";

    // Half of the compressed bytes is not half of the lines, so the test takes the line number
    // from the error instead of assuming one.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    EXPECT_FALSE(sim::loadReplayLog(path, {}, &log, &error));
    EXPECT_EQ(error.rfind(path + ":", 0), 0u) << error;
    EXPECT_NE(error.find("cut short"), std::string::npos) << error;
    // The number follows the path and its colon; stoul stops at the first character that is no
    // digit.
    const size_t line = std::stoul(error.substr(path.size() + 1));
    EXPECT_GT(line, 10u);
    EXPECT_LT(line, 400u);
    ASSERT_TRUE(sim::loadReplayLog(path, {true, "", ""}, &log, &error)) << error;
    EXPECT_EQ(log.cycles.size(), (line - 1 + 1) / 2) << "every whole line before the cut";
    ASSERT_EQ(log.skipped.size(), 1u);
    std::system(("rm -rf '" + dir + "'").c_str());
}

// The program itself: a bad line stops dryer-sim --replay before it opens the line,
// naming file and line; with --on-error skip it says what it leaves out and plays.
TEST(ReplayProcess, ABadLineStopsOrIsLeftOutAsAsked)
{
    const std::string dir = simtest::makeTempDir("replay-process");
    ASSERT_FALSE(dir.empty());
    std::vector<std::string> lines = goodLog(4);
    lines[4] = lines[4].substr(0, lines[4].size() - 40); // cut short
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the program is started.
    std::ofstream(dir + "/night.log") << join(lines);
    auto readAll = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    {
        simtest::ChildProcess sim;
        ASSERT_TRUE(sim.start(simtest::SimProcess::binaryPath(), {"--link", dir + "/tty", "--replay", dir + "/night.log"},
                              dir + "/out1", dir + "/err1"));
        // Nobody stops the program here: it has to end by itself within 5 s, and with exit code 1
        // rather than by a signal.
        const int status = sim.wait(std::chrono::milliseconds(5000));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(readAll(dir + "/err1").find(dir + "/night.log:5: "), std::string::npos) << readAll(dir + "/err1");
        // The link must not appear even briefly for a log that can't be played, so the file is
        // checked before the line is opened.
        EXPECT_FALSE(std::filesystem::exists(dir + "/tty")) << "no line opened";
    }
    {
        simtest::ChildProcess sim;
        ASSERT_TRUE(sim.start(simtest::SimProcess::binaryPath(),
                              {"--link", dir + "/tty", "--replay", dir + "/night.log", "--on-error", "skip"}, dir + "/out2",
                              dir + "/err2"));
        // The program needs a moment to start, so the link is polled for up to 100 * 20 ms = 2 s.
        // Its presence shows that the bad line was passed over.
        for (int i = 0; i < 100 && !std::filesystem::is_symlink(dir + "/tty"); ++i)
            ::usleep(20000);
        EXPECT_TRUE(std::filesystem::is_symlink(dir + "/tty")) << readAll(dir + "/err2");
        // Stopped before the output is read, because the replay's summary is among what is checked
        // below.
        sim.stop();
        EXPECT_NE(readAll(dir + "/err2").find("left out " + dir + "/night.log:5: "), std::string::npos) << readAll(dir + "/err2");
        EXPECT_NE(readAll(dir + "/out2").find("replay: left out " + dir + "/night.log:5"), std::string::npos)
            << "and the summary says so: " << readAll(dir + "/out2");
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}
