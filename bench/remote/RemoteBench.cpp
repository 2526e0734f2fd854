// What the remote view costs on the user-interface thread per request: a JSON answer
// (/api/state, through the request handling) and one rendered screen (the main window
// with the live picture, to PNG). Run with QT_QPA_PLATFORM=offscreen.
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include "pictures/Fonts.h"
#include "remote/View.h"
#include "platform/VolumeRoot.h"

#include "link/DryerState.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Running {
    std::unique_ptr<shell::RunningTerminal> terminal = shell::startTerminal(nullptr, true);
    std::unique_ptr<remote::RemoteView> view;
    std::string token;
    Running()
    {
        QString error;
        view = remote::startRemoteView(QHostAddress::LocalHost, 0, terminal->window(), platform::volumeRoot(), &error);
        QFile f(QString::fromStdString(platform::volumeRoot() + "/remote-token"));
        f.open(QIODevice::ReadOnly);
        token = f.readAll().trimmed().toStdString();
        // A dryer with values, so that the answer and the picture carry them.
        dryer::DryerState& s = dryer::dryerState();
        s.status[dryer::off::fanHeaterCount].store(2);
        s.status[dryer::off::moistureIn + 1].store(213);
        s.status[dryer::off::moistureOut + 1].store(155);
        QCoreApplication::processEvents();
    }
};

Running& running()
{
    static Running r;
    return r;
}

void BM_StateJsonAnswer(benchmark::State& state)
{
    Running& r = running();
    remote::Request request{"GET", "/api/state", {}, {{"Authorization", QByteArray::fromStdString("Bearer " + r.token)}},
                            "127.0.0.1"};
    for (auto _ : state) {
        const remote::Response a = r.view->service().handle(request, 1000000);
        benchmark::DoNotOptimize(a.body.data());
        if (a.status != 200)
            state.SkipWithError("not answered");
    }
}
BENCHMARK(BM_StateJsonAnswer)->Unit(benchmark::kMicrosecond);

void BM_RenderedScreen(benchmark::State& state)
{
    Running& r = running();
    for (auto _ : state) {
        const QByteArray png = remote::encodePng(remote::renderPanel(r.terminal->window()));
        benchmark::DoNotOptimize(png.data());
        state.counters["bytes"] = static_cast<double>(png.size());
    }
}
BENCHMARK(BM_RenderedScreen)->Unit(benchmark::kMillisecond);

void BM_RenderedScreenWhileValuesChange(benchmark::State& state)
{
    // As a watching page sees it: a value changes between two screens, the panel
    // repaints it, and only the bands that changed are packed again.
    Running& r = running();
    remote::PngEncoder encoder;
    int moisture = 100;
    for (auto _ : state) {
        state.PauseTiming();
        moisture = moisture >= 250 ? 100 : moisture + 1;
        dryer::dryerState().status[dryer::off::moistureOut + 1].store(static_cast<uint8_t>(moisture));
        r.terminal->window()->update();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        benchmark::DoNotOptimize(encoder.encode(remote::renderPanel(r.terminal->window())).data());
    }
    state.counters["bands"] = static_cast<double>(encoder.bandsPacked()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RenderedScreenWhileValuesChange)->Unit(benchmark::kMillisecond);

void BM_PanelPixelsOnly(benchmark::State& state)
{
    Running& r = running();
    for (auto _ : state)
        benchmark::DoNotOptimize(remote::renderPanel(r.terminal->window()).bits());
}
BENCHMARK(BM_PanelPixelsOnly)->Unit(benchmark::kMillisecond);

void BM_PngOnly(benchmark::State& state)
{
    Running& r = running();
    const QImage image = remote::renderPanel(r.terminal->window());
    for (auto _ : state)
        benchmark::DoNotOptimize(remote::encodePng(image).data());
}
BENCHMARK(BM_PngOnly)->Unit(benchmark::kMillisecond);

void BM_ScreenFromCache(benchmark::State& state)
{
    // The requests within a second of the last render (several pages watching).
    Running& r = running();
    remote::ScreenCache cache(1000);
    cache.get(r.terminal->window(), 5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.get(r.terminal->window(), 5500).data());
}
BENCHMARK(BM_ScreenFromCache)->Unit(benchmark::kMicrosecond);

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
    running().view.reset();
    running().terminal.reset();
    return 0;
}
