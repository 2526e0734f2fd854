// What the three ticks cost on the user-interface thread with the real main screen,
// and one full repaint of that screen. Run with QT_QPA_PLATFORM=offscreen.
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "shell/Ticks.h"

#include "link/DryerState.h"
#include "pictures/Fonts.h"
#include "platform/VolumeRoot.h"
#include "platform/SerialPort.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

struct Terminal {
    std::unique_ptr<shell::RunningTerminal> terminal = shell::startTerminal(nullptr, true);
    shell::Ticks& ticks() { return terminal->ticks(); }
};

Terminal& runningTerminal()
{
    static Terminal s;
    return s;
}

void flush()
{
    QCoreApplication::processEvents();
}

void BM_Tick175(benchmark::State& state)
{
    auto& s = runningTerminal();
    s.ticks().timer(shell::timerId::link).stop();
    for (auto _ : state)
        s.ticks().tick175();
}
BENCHMARK(BM_Tick175);

void BM_Tick100WithPictureRepaint(benchmark::State& state)
{
    auto& s = runningTerminal();
    for (auto _ : state) {
        s.ticks().tick100();
        flush(); // the picture's repaint that the tick asked for
    }
}
BENCHMARK(BM_Tick100WithPictureRepaint)->Unit(benchmark::kMicrosecond);

void BM_Tick1s(benchmark::State& state)
{
    auto& s = runningTerminal();
    for (auto _ : state) {
        s.ticks().tick1s();
        dryer::dryerState().clearFlag(dryer::itemClock);
    }
}
BENCHMARK(BM_Tick1s)->Unit(benchmark::kMicrosecond);

void BM_WholeMainScreen(benchmark::State& state)
{
    auto& s = runningTerminal();
    QImage image(640, 480, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        s.terminal->window()->render(&p);
    }
}
BENCHMARK(BM_WholeMainScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A panel of its own, so the benchmark writes nothing where it is started.
    QTemporaryDir root;
    platform::setVolumeRoot(root.path().toStdString());
    pictures::registerFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    runningTerminal().terminal.reset();
    return 0;
}
