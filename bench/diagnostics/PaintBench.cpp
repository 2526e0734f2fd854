// One whole paint of each live service dialog (what a repaint from the link costs).
#include "diagnostics/Diagnostics.h"

#include "link/DryerState.h"
#include "platform/VolumeRoot.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

template <typename Dialog> void paintDialog(benchmark::State& state)
{
    QTemporaryDir root;
    platform::setVolumeRoot(root.path().toStdString());
    dryer::dryerState().reset();
    Dialog d(nullptr);
    d.show();
    QImage image(d.size(), QImage::Format_ARGB32_Premultiplied);
    uint8_t v = 0;
    for (auto _ : state) {
        // Another switch every time, so the boxes change as they do live.
        dryer::dryerState().status[180 + v % 4].store(v);
        ++v;
        QPainter p(&image);
        d.render(&p);
    }
}

void BM_SwitchTestPaint(benchmark::State& state) { paintDialog<diagnostics::SwitchTestDialog>(state); }
void BM_LightOutputsPaint(benchmark::State& state) { paintDialog<diagnostics::LightOutputsDialog>(state); }
void BM_DiagnosticsPaint(benchmark::State& state) { paintDialog<diagnostics::DiagnosticsDialog>(state); }

} // namespace

BENCHMARK(BM_SwitchTestPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LightOutputsPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiagnosticsPaint)->Unit(benchmark::kMicrosecond);
