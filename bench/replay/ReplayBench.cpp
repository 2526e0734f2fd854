// A one-hour link log (10 286 cycles of 350 ms from the simulated dryer, with a clock
// item every third frame, and a silence, noise and a cut frame every 500 cycles):
//   BM_LoadHourLog        dryer-sim --replay's reading and checking of it
//   BM_ReplayHour/100     played by dryer-sim --replay --speed 100 to the terminal's
//                         link cycle (runLinkCycle on the pseudo-terminal), which
//                         cycles as soon as each answer is on the line: the real
//                         time it takes (36 s is the pace itself), and the cycles
//                         skipped because the terminal fell behind (0 expected)
//   BM_ReplayHour/0       the same with --speed max: as fast as the terminal asks
#include "link/CommandBuilder.h"
#include "link/Crc16.h"
#include "sim/DryerModel.h"
#include "link/DryerState.h"
#include "link/FrameText.h"
#include "link/Link.h"
#include "sim/ReplayLog.h"
#include "platform/SerialPort.h"
#include "tests/support/SimHarness.h"
#include "sim/Simulator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kCycles = 3600 * 1000 / 350;

std::string wallAt(int64_t ms)
{
    const int64_t s = ms / 1000;
    char text[40];
    std::snprintf(text, sizeof text, "2026-12-20T%02lld:%02lld:%02lld.%03lld", static_cast<long long>(1 + s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60), static_cast<long long>(ms % 1000));
    return text;
}

const std::string& hourLog()
{
    static const std::string path = [] {
        const std::string dir = simtest::makeTempDir("replay-bench");
        const std::string file = dir + "/hour.log";
        std::ofstream out(file);
        sim::DryerModel model(sim::DryerVariant::tower3, 0, 7);
        sim::Simulator simulator(model, nullptr);
        const int64_t base = 1000000;
        for (int k = 0; k < kCycles; ++k) {
            const int64_t now = base + static_cast<int64_t>(k) * 350;
            simulator.tick(now);
            std::vector<uint8_t> frame(dryer::kKeepAliveFrameSize);
            dryer::makeKeepAliveFrame(frame.data());
            if (k % 3 == 0) {
                frame = {12, 1, 0x00, 0x35, 5, static_cast<uint8_t>(k / 171 % 60), 1, 20, 12, 26, 0, 0};
                dryer::appendCrc(frame.data(), 10);
            }
            simulator.onFrame(frame, now);
            std::vector<uint8_t> rx;
            for (const sim::Outgoing& o : simulator.takeDue(now))
                rx.insert(rx.end(), o.bytes.begin(), o.bytes.end());
            if (k % 500 == 100)
                rx.clear(); // silence
            else if (k % 500 == 200)
                rx.insert(rx.begin(), {0x55, 0xAA, 0x13}); // noise in front
            else if (k % 500 == 300)
                rx.resize(200); // cut
            const int64_t ms = static_cast<int64_t>(k) * 350;
            if (rx.empty())
                out << "rx " << base + ms << " " << wallAt(ms) << " silence len=0 hex=\n";
            else
                out << "rx " << dryer::formatStatusLine(rx.data(), std::min<size_t>(rx.size(), 331), base + ms, wallAt(ms)) << "\n";
            out << "tx "
                << dryer::formatFrameLine(dryer::parseTerminalFrame(frame.data(), frame.size()), base + ms + 1, wallAt(ms + 1))
                << "\n";
        }
        return file;
    }();
    return path;
}

void BM_LoadHourLog(benchmark::State& state)
{
    const std::string& path = hourLog();
    size_t cycles = 0;
    for (auto _ : state) {
        sim::ReplayLog log;
        std::string error;
        if (!sim::loadReplayLog(path, {}, &log, &error))
            state.SkipWithError(error.c_str());
        cycles = log.cycles.size();
        benchmark::DoNotOptimize(log.cycles.data());
    }
    state.counters["cycles"] = static_cast<double>(cycles);
}
BENCHMARK(BM_LoadHourLog)->Unit(benchmark::kMillisecond);

void BM_ReplayHour(benchmark::State& state)
{
    const std::string& path = hourLog();
    const int speed = static_cast<int>(state.range(0));
    uint64_t answered = 0;
    std::string report;
    for (auto _ : state) {
        simtest::SimProcess sim;
        if (!sim.start({"--replay", path, "--speed", speed == 0 ? std::string("max") : std::to_string(speed)})) {
            state.SkipWithError("dryer-sim did not start");
            return;
        }
        std::string error;
        auto port = platform::openSerialPort(sim.linkPath(), &error);
        if (!port) {
            state.SkipWithError(error.c_str());
            return;
        }
        dryer::DryerState dryer;
        dryer::DecoderState decoder;
        dryer::LinkState link;
        for (uint64_t i = 0;; ++i) {
            if (i > 0) {
                const std::string answer = sim.command("sync " + std::to_string(i), std::chrono::milliseconds(10000));
                if (answer.rfind("ok", 0) != 0 || answer.find("finished") != std::string::npos)
                    break;
            }
            dryer::runLinkCycle(*port, dryer, decoder, link, nullptr);
            answered = i;
        }
        sim.process().wait(std::chrono::milliseconds(5000));
        std::ifstream out(sim.dir() + "/stdout");
        std::getline(out, report);
    }
    state.counters["cycles"] = static_cast<double>(answered);
    state.counters["skipped"] = static_cast<double>(report.find("skipped 0") != std::string::npos ? 0 : 1);
    state.SetLabel(report.substr(report.find("answered")));
}
BENCHMARK(BM_ReplayHour)->Arg(100)->Arg(0)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
