// From the ACCEPT press on the temperature editor to the item on the wire: the
// terminal runs here, dryer-sim in its own process on a pseudo-terminal, and the time
// is the simulator's reception stamp (CLOCK_MONOTONIC, as steady_clock) minus the
// moment of the press. Each change waits for the dryer's echo before the next.
#include "setup/KeypadEditors.h"
#include "setup/SetpointScreens.h"

#include "shell/MainWindow.h"
#include "platform/SerialPort.h"
#include "tests/support/SimHarness.h"
#include "shell/Startup.h"
#include "platform/VolumeRoot.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Checks `done` before the clock, so a condition that already holds returns at once. Between
// checks qWait runs the event loop for about 1 ms, so the terminal living on this thread keeps
// working while the bench waits.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const int64_t end = simtest::steadyNowMs() + timeoutMs;
    while (!done()) {
        if (simtest::steadyNowMs() > end)
            return false;
        QTest::qWait(1);
    }
    return true;
}

void touch(QAbstractButton* b)
{
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
}

void BM_AcceptToWire(benchmark::State& state)
{
    QTemporaryDir root;
    platform::setVolumeRoot(root.path().toStdString());
    // The state is shared by the whole process: a temperature left in it would satisfy the wait
    // for the first status frame below.
    dryer::dryerState().reset();
    simtest::SimProcess sim;
    if (!sim.start({"--dryer", "tower2", "--fan-heaters", "1", "--still"})) {
        state.SkipWithError("dryer-sim did not start");
        return;
    }
    std::string error;
    auto terminal = shell::startTerminal(platform::openSerialPort(sim.linkPath(), &error), true);
    QWidget* temps = terminal->window()->child(QStringLiteral("TEMP_SELECT_WINDOW"));
    if (!waitUntil([] { return dryer::dryerState().tempF(69) != 0; }, 3000)) {
        state.SkipWithError("no status frames");
        return;
    }
    std::vector<double> latencies;
    int value = 150;
    for (auto _ : state) {
        // Runs 151 to 199, then 150, so each change differs from the one before. Every value has
        // three digits to type, lies within the editor's 50 to 250 and fits in one byte.
        value = value >= 199 ? 150 : value + 1;
        setup::TemperatureEditor editor(
            temps, setup::temperatureRequestFor(dryer::dryerState(), 69, dryer::itemPlenumSetpoint1, 50, 250, 180));
        editor.show();
        // 187 is typed as 1, 8, 7.
        for (int digit : {value / 100, value / 10 % 10, value % 10}) {
            touch(editor.key(setup::temperatureKey::digit[digit]));
            QCoreApplication::processEvents();
        }
        // A random phase against the link cycle, as an operator's finger has.
        QTest::qWait(std::rand() % 350);
        // Taken before the press, so the search below skips frames received earlier.
        const size_t from = sim.frames().size();
        const int64_t pressed = simtest::steadyNowMs();
        touch(editor.key(setup::temperatureKey::accept));
        // Low byte first: 187 goes out as {187, 0}.
        const simtest::Bytes bytes{static_cast<uint8_t>(value), 0};
        int64_t seen = -1;
        waitUntil(
            [&] {
                const auto frames = sim.frames();
                for (size_t i = from; i < frames.size(); ++i)
                    if (const auto* item = frames[i].item(0x045); item && item->value == bytes) {
                        // The simulator's stamp, not the time of this look, so the polling
                        // interval adds nothing to the result.
                        seen = frames[i].monoMs;
                        return true;
                    }
                return false;
            },
            2000);
        if (seen < 0) {
            state.SkipWithError("the item never reached the simulator");
            break;
        }
        const double ms = static_cast<double>(seen - pressed);
        latencies.push_back(ms);
        // In seconds, and only press to reception: typing, the random delay and the wait for the
        // echo stay out of the measurement.
        state.SetIterationTime(ms / 1000.0);
        waitUntil([] { return !dryer::dryerState().flag(dryer::itemPlenumSetpoint1); }, 2000);
    }
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        // Needs sorted, non-empty latencies. The index is cut to a whole number: with 50 values
        // p90 is 0.9 * 49 = 44.1, so element 44.
        auto pct = [&](double p) { return latencies[static_cast<size_t>(p * (latencies.size() - 1))]; };
        state.counters["min_ms"] = latencies.front();
        state.counters["p50_ms"] = pct(0.5);
        state.counters["p90_ms"] = pct(0.9);
        state.counters["max_ms"] = latencies.back();
        state.counters["changes"] = static_cast<double>(latencies.size());
    }
    // The terminal goes first, while the simulator still holds the other end of its line.
    terminal.reset();
    sim.stop();
}

} // namespace

BENCHMARK(BM_AcceptToWire)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
