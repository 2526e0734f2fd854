// What MQTT costs the user-interface thread: the state message built from the status
// image once a second (the remote view's values, the comparison without the times),
// and an event described and handed over. Run with QT_QPA_PLATFORM=offscreen.
#include "shell/Startup.h"

#include "mqtt/Bridge.h"
#include "pictures/Fonts.h"
#include "mqtt/Messages.h"
#include "remote/State.h"
#include "platform/VolumeRoot.h"

#include "link/DryerState.h"

#include <QApplication>
#include <QJsonArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Running {
    std::unique_ptr<shell::RunningTerminal> terminal = shell::startTerminal(nullptr, true);
    Running()
    {
        dryer::DryerState& s = dryer::dryerState();
        s.status[dryer::off::fanHeaterCount].store(4); // six plenums: the longest message
        s.status[dryer::off::moistureIn + 1].store(213);
        s.status[dryer::off::moistureOut + 1].store(155);
        s.status[dryer::off::warningNode].store(14);
        s.status[dryer::off::warningCode].store(5);
        QCoreApplication::processEvents();
    }
};

Running& running()
{
    static Running r;
    return r;
}

// What Bridge::second does each second before the hand-over.
void BM_StateMessage(benchmark::State& state)
{
    running();
    size_t bytes = 0;
    for (auto _ : state) {
        const QJsonObject o = remote::liveStateJson();
        const QByteArray comparable = mqtt::compact(mqtt::comparableState(o));
        const QByteArray message = mqtt::compact(o);
        bytes = static_cast<size_t>(message.size());
        benchmark::DoNotOptimize(comparable.data());
        benchmark::DoNotOptimize(message.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StateMessage)->Unit(benchmark::kMicrosecond);

void BM_EventDescribed(benchmark::State& state)
{
    running();
    for (auto _ : state) {
        const QByteArray e = mqtt::compact(mqtt::describeEvent({mqtt::EventKind::warning, 14, 5}, 1798934400000));
        benchmark::DoNotOptimize(e.data());
    }
}
BENCHMARK(BM_EventDescribed)->Unit(benchmark::kMicrosecond);

// The 100 ms tick's look for events when nothing happened (the usual case).
void BM_EventWatchLook(benchmark::State& state)
{
    mqtt::EventWatch watch;
    mqtt::Look look;
    look.running = true;
    for (auto _ : state) {
        look.nowMs += 100;
        benchmark::DoNotOptimize(watch.look(look));
    }
}
BENCHMARK(BM_EventWatchLook);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    platform::setVolumeRoot(root.path().toStdString());
    pictures::registerFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    running().terminal.reset();
    return 0;
}
