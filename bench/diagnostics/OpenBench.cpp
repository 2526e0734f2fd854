// Opening each service and log dialog and its first paint: from the opener's call until
// the dialog has drawn itself once and is closed again.
#include "diagnostics/Diagnostics.h"
#include "logscreens/LogDialogs.h"

#include "screen/Dialogs.h"
#include "link/DryerState.h"
#include "platform/VolumeRoot.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// Runs `open` (a modal opener); once the dialog is up it paints into an image and ends.
void openAndPaint(benchmark::State& state, const std::function<void()>& open)
{
    // The library may call a benchmark function several times while it settles the iteration
    // count, so this setup can run repeatedly in one process. Each call gets a fresh folder and a
    // reset dryer state, and the folder is deleted on return. Widgets need a QApplication, which
    // must exist by now.
    QTemporaryDir root;
    platform::setVolumeRoot(root.path().toStdString());
    dryer::dryerState().reset();
    diagnostics::installDiagnostics();
    logscreens::registerLogDialogs();
    // One image serves all iterations, so its allocation is not timed; what a dialog draws beyond
    // 640 x 480 is clipped.
    QImage image(640, 480, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Queued before the opener is called, because that call blocks in the dialog's own event
        // loop until the dialog ends. The zero timer fires from inside that loop, when the dialog
        // is already the active modal widget.
        QTimer::singleShot(0, [&image] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            QPainter p(&image);
            d->render(&p);
            // The painter lets go of the image before the dialog ends; done(0) then stops the
            // modal loop, and open() below returns.
            p.end();
            d->done(0);
        });
        // The timed span therefore covers building, showing, painting and closing the dialog.
        open();
    }
}

void byId(benchmark::State& state, int id)
{
    // This way includes the lookup of the dialog by its id; the benchmarks that call a run
    // function directly do not have that step.
    openAndPaint(state, [id] { screen::openDialog(id, nullptr); });
}

void BM_OpenDiagnostics(benchmark::State& s) { byId(s, diagnostics::dialog::diagnostics); }
void BM_OpenClock(benchmark::State& s) { byId(s, diagnostics::dialog::clock); }
void BM_OpenBatchCounter(benchmark::State& s) { byId(s, diagnostics::dialog::batchCounter); }
void BM_OpenCycledSampler(benchmark::State& s) { byId(s, diagnostics::dialog::cycledSampler); }
void BM_OpenLightOutputs(benchmark::State& s) { openAndPaint(s, [] { diagnostics::runLightOutputs(nullptr); }); }
void BM_OpenSwitchTest(benchmark::State& s) { openAndPaint(s, [] { diagnostics::runSwitchTest(nullptr); }); }
void BM_OpenOutputVoltage(benchmark::State& s) { openAndPaint(s, [] { diagnostics::runOutputVoltage(nullptr); }); }
void BM_OpenScreenSpeed(benchmark::State& s) { openAndPaint(s, [] { diagnostics::runScreenSpeed(nullptr); }); }
void BM_OpenSensorShutdown(benchmark::State& s) { openAndPaint(s, [] { diagnostics::runSensorShutdown(nullptr); }); }
void BM_OpenAirSwitch(benchmark::State& s) { openAndPaint(s, [] { diagnostics::runAirSwitch(nullptr); }); }
void BM_OpenDataLogger(benchmark::State& s) { byId(s, logscreens::dialogId::dataLogger); }
void BM_OpenSampleTime(benchmark::State& s) { byId(s, logscreens::dialogId::sampleTime); }
void BM_OpenGraphSetup(benchmark::State& s) { byId(s, logscreens::dialogId::graphSetup); }
void BM_OpenSystemInformation(benchmark::State& s) { byId(s, logscreens::dialogId::systemInformation); }

} // namespace

BENCHMARK(BM_OpenDiagnostics)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenLightOutputs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSwitchTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenOutputVoltage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenScreenSpeed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSensorShutdown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenAirSwitch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenClock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenBatchCounter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCycledSampler)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDataLogger)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSampleTime)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenGraphSetup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSystemInformation)->Unit(benchmark::kMicrosecond);
