// A switch changed in the dryer until the switch test dialog shows it: the terminal
// runs here, dryer-sim in its own process on a pseudo-terminal. Each change comes at
// a random phase against the link cycle. Two times per change: from the simulator's
// answer to the command (the change is in its image) and from the terminal frame
// whose answer carried the change (one cycle is the budget), both to the moment the
// box of that switch painted itself with the new state.
#include "diagnostics/Diagnostics.h"

#include "shell/MainWindow.h"
#include "platform/SerialPort.h"
#include "tests/support/SimHarness.h"
#include "shell/Startup.h"
#include "platform/VolumeRoot.h"

#include <QCheckBox>
#include <QEvent>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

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

// When the box first paints itself in the state wanted: the dialog's paint sets the
// mark from the received bits, and the box repaints with it right after.
class BoxPaintClock : public QObject {
public:
    explicit BoxPaintClock(QCheckBox* box) : box_(box) { box->installEventFilter(this); }
    void expect(bool checked)
    {
        wanted_ = checked;
        shownMs = -1;
    }
    int64_t shownMs = -1;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && shownMs < 0 && box_->isChecked() == wanted_)
            shownMs = simtest::steadyNowMs();
        return false;
    }

private:
    QCheckBox* box_;
    bool wanted_ = false;
};

void report(benchmark::State& state, std::vector<double> v, const char* name)
{
    if (v.empty())
        return;
    std::sort(v.begin(), v.end());
    auto pct = [&](double p) { return v[static_cast<size_t>(p * (v.size() - 1))]; };
    const std::string n = name;
    state.counters[n + "_min_ms"] = v.front();
    state.counters[n + "_p50_ms"] = pct(0.5);
    state.counters[n + "_p90_ms"] = pct(0.9);
    state.counters[n + "_max_ms"] = v.back();
}

void BM_SwitchToRepaint(benchmark::State& state)
{
    QTemporaryDir root;
    platform::setVolumeRoot(root.path().toStdString());
    dryer::dryerState().reset();
    simtest::SimProcess sim;
    if (!sim.start({"--dryer", "tower2", "--fan-heaters", "3", "--still"})) {
        state.SkipWithError("dryer-sim did not start");
        return;
    }
    std::string error;
    auto terminal = shell::startTerminal(platform::openSerialPort(sim.linkPath(), &error), true);
    if (!waitUntil([] { return dryer::dryerState().u8(dryer::off::plenumSetpoint) != 0; }, 3000)) {
        state.SkipWithError("no status frames");
        return;
    }
    // A child of the main window, where the link's repaint requests find it.
    auto dialog = std::make_unique<diagnostics::SwitchTestDialog>(terminal->window());
    dialog->show();
    QCheckBox* burner1On = dialog->findChild<QCheckBox*>(QStringLiteral("1061")); // J5-08
    BoxPaintClock paints(burner1On);
    std::mt19937 rng(11);
    std::vector<double> fromChange, fromAnswer;
    for (auto _ : state) {
        QTest::qWait(static_cast<int>(rng() % 350));
        const bool wanted = !burner1On->isChecked();
        paints.expect(wanted);
        if (sim.command("switch J5-08 toggle") != "ok") {
            state.SkipWithError("the simulator refused the command");
            break;
        }
        const int64_t changed = simtest::steadyNowMs();
        if (!waitUntil([&] { return paints.shownMs >= 0; }, 2000)) {
            state.SkipWithError("the switch test never showed the change");
            break;
        }
        const int64_t shown = paints.shownMs;
        int64_t answered = -1;
        for (const simtest::LoggedFrame& f : sim.frames())
            if (f.monoMs > changed) {
                answered = f.monoMs;
                break;
            }
        fromChange.push_back(static_cast<double>(shown - changed));
        if (answered >= 0)
            fromAnswer.push_back(static_cast<double>(shown - answered));
        state.SetIterationTime(static_cast<double>(shown - changed) / 1000.0);
    }
    report(state, fromChange, "change");
    report(state, fromAnswer, "answer");
    state.counters["changes"] = static_cast<double>(fromChange.size());
    dialog.reset();
    terminal.reset();
    sim.stop();
}

} // namespace

BENCHMARK(BM_SwitchToRepaint)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
