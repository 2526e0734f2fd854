// Six seconds of a recorded night played at the recorded pace to TervelDryer itself,
// as a technician would: the program's own link log must show it read what the
// recorded terminal read (the status frames with the warning among them; the noise
// and the cut frames byte for byte), and the replay must find its frames as recorded.
#include "link/Crc16.h"
#include "sim/ReplayLog.h"
#include "tests/support/SimHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

bool isGood(const std::vector<uint8_t>& rx) { return rx.size() == 331 && dryer::crcMatches(rx.data(), 329); }
bool isWarning(const std::vector<uint8_t>& rx) { return isGood(rx) && rx[185] != 0; }
// Noise, a cut frame or a bad checksum.
bool isGarbled(const std::vector<uint8_t>& rx) { return !rx.empty() && !isGood(rx); }

struct Window {
    const char* session;
    bool (*centre)(const std::vector<uint8_t>& rx); // the cycle the six seconds are around
};

class RecordedReplay : public ::testing::TestWithParam<Window> {};

TEST_P(RecordedReplay, TheProgramReadsWhatTheRecordedTerminalRead)
{
    const std::string recording = std::string(RECORDED_DIR) + "/" + GetParam().session + ".log.gz";
    sim::ReplayLog all;
    std::string error;
    ASSERT_TRUE(sim::loadReplayLog(recording, {}, &all, &error)) << error;
    // From two seconds before the cycle to four after it.
    size_t centre = 6;
    while (centre < all.cycles.size() && !GetParam().centre(all.cycles[centre].rx))
        ++centre;
    ASSERT_LT(centre + 11, all.cycles.size());
    const std::string from = all.cycles[centre - 6].wall.substr(11, 8);
    const std::string until = all.cycles[centre + 11].wall.substr(11, 8);
    sim::ReplayLog window;
    ASSERT_TRUE(sim::loadReplayLog(recording, {false, from, until}, &window, &error)) << error;

    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start({"--replay", recording, "--from", from, "--until", until})) << sim.stderrText();
    const std::string dir = sim.dir();
    const std::string linkLog = dir + "/terminal-link.log";
    simtest::ChildProcess terminal;
    ASSERT_TRUE(terminal.start(TERVEL_DRYER_BINARY,
                               {"-platform", "offscreen", "--root", dir + "/root", "--port", sim.linkPath(), "--link-log", linkLog},
                               dir + "/terminal.out", dir + "/terminal.err",
                               {"QT_QPA_PLATFORM=offscreen", "TERVEL_CARD_DIR=" RECORDED_CARD_DIR}));
    // The replay ends by itself once the last cycle is answered and compared.
    const int status = sim.process().wait(30000ms);
    terminal.stop();
    ASSERT_GE(status, 0) << "the replay did not end";
    const std::string report = sim.stdoutText();
    EXPECT_NE(report.find(" 0 different;"), std::string::npos) << report;

    // The program's reads, in its own link log, against the recorded ones: the same
    // bytes in the same order (a cycle may be skipped if the program fell behind).
    std::vector<std::string> got;
    std::istringstream lines(readFile(linkLog));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("rx ", 0) == 0 && line.find(" silence ") == std::string::npos)
            got.push_back(line.substr(line.rfind("hex=") + 4));
    std::vector<std::string> recorded;
    for (const sim::ReplayCycle& c : window.cycles) {
        if (c.rx.empty())
            continue;
        static constexpr char digits[] = "0123456789ABCDEF";
        std::string hex;
        for (uint8_t b : c.rx) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        recorded.push_back(hex);
    }
    size_t matched = 0;
    for (size_t at = 0; const std::string& g : got) {
        while (at < recorded.size() && recorded[at] != g)
            ++at;
        ASSERT_LT(at, recorded.size()) << "read something the recorded terminal did not: " << g.substr(0, 80);
        ++matched;
        ++at;
    }
    // A loaded machine may make the program late for a cycle or two, never for most.
    EXPECT_GE(matched * 4, recorded.size() * 3) << report;
    bool sawCentre = false;
    for (const sim::ReplayCycle& c : window.cycles) {
        if (!GetParam().centre(c.rx))
            continue;
        std::string hex;
        static constexpr char digits[] = "0123456789ABCDEF";
        for (uint8_t b : c.rx) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        sawCentre = sawCentre || std::find(got.begin(), got.end(), hex) != got.end();
    }
    EXPECT_TRUE(sawCentre) << "the program read the cycle the window is around";
}

INSTANTIATE_TEST_SUITE_P(Windows, RecordedReplay,
                         ::testing::Values(Window{"warning-and-clear", isWarning}, Window{"line-noise", isGarbled}),
                         [](const ::testing::TestParamInfo<Window>& info) {
                             std::string name = info.param.session;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
