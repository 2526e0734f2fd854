// The Auto-Start Status dialog (612) with six fan/heaters: a whole paint when the
// chart's values changed, a whole paint from the kept chart, and the repaint of a
// cursor move, which covers only where the cursor was and where it goes. The dialog's
// own paint is measured (paintRegion, what its paint event runs); the widget renders
// measure the same with Qt's rendering of the dialog and its buttons around it.
#include "moisture/AutoStart.h"
#include "moisture/AutoStartTimeline.h"

#include "platform/VolumeRoot.h"
#include "platform/PanelDialog.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

namespace off = dryer::off;

void le16(int offset, int v)
{
    auto& s = dryer::dryerState();
    s.status[offset].store(static_cast<uint8_t>(v & 0xFF));
    s.status[offset + 1].store(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// CARD_ROOT may name a volume root with an installed card, for the real texts.
void fillState()
{
    static QTemporaryDir dir;
    const QByteArray card = qgetenv("CARD_ROOT");
    platform::setVolumeRoot(card.isEmpty() ? dir.path().toStdString() : card.toStdString());
    auto& s = dryer::dryerState();
    s.reset();
    s.status[off::fanHeaterCount].store(4); // six
    s.status[off::autoStartStatus].store(0x42);
    for (int k = 0; k < 6; ++k) {
        le16(off::autoStartValues + 2 * k, 90 * k);
        le16(off::autoStartValues + 12 + 2 * k, 90 * k + 600);
        s.status[off::fanHeaterEntry(off::fanHeaterInfo131, k + 1, 1)].store(k % 2 ? 0x03 : 0x01);
    }
    le16(off::graphValues318, 1170);
    le16(off::graphValues318 + 2, 1170);
    le16(off::graphValue322, 750);
}

void BM_StatusPaintChartChanged(benchmark::State& state)
{
    fillState();
    moisture::AutoStartStatusDialog d(nullptr);
    QImage image(d.size(), QImage::Format_RGB32);
    QPainter p(&image);
    int i = 0;
    for (auto _ : state) {
        le16(off::graphValues318, 1170 + (++i & 1));
        d.paintRegion(p, QRegion(d.rect()));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_StatusPaintChartChanged)->Unit(benchmark::kMicrosecond);

// What a second of the sequence costs: the remaining time moves the cursor, and the
// paint covers only the strips of its old and new place, from the kept chart.
void BM_StatusPaintCursorMove(benchmark::State& state)
{
    fillState();
    moisture::AutoStartStatusDialog d(nullptr);
    QImage image(d.size(), QImage::Format_RGB32);
    QPainter p(&image);
    d.paintRegion(p, QRegion(d.rect()));
    int remaining = 1170;
    double pixels = 0;
    for (auto _ : state) {
        le16(off::graphValues318 + 2, remaining = remaining > 0 ? remaining - 10 : 1170);
        const QRegion region = (moisture::cursorRegion(d.shownCursor()) + moisture::cursorRegion(d.cursor()))
                                   .translated(platform::clientOrigin());
        d.paintRegion(p, region);
        for (const QRect& r : region)
            pixels += r.width() * r.height();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["pixels"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
    state.counters["dialogPixels"] = d.width() * d.height();
}
BENCHMARK(BM_StatusPaintCursorMove)->Unit(benchmark::kMicrosecond);

void BM_StatusDialogWholePaintChartChanged(benchmark::State& state)
{
    fillState();
    moisture::AutoStartStatusDialog d(nullptr);
    d.resize(d.size());
    QImage image(d.size(), QImage::Format_RGB32);
    int i = 0;
    for (auto _ : state) {
        // A new total every time: the chart is drawn again.
        le16(off::graphValues318, 1170 + (++i & 1));
        d.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_StatusDialogWholePaintChartChanged)->Unit(benchmark::kMicrosecond);

void BM_StatusDialogWholePaintChartKept(benchmark::State& state)
{
    fillState();
    moisture::AutoStartStatusDialog d(nullptr);
    QImage image(d.size(), QImage::Format_RGB32);
    d.render(&image);
    int remaining = 1170;
    for (auto _ : state) {
        le16(off::graphValues318 + 2, remaining = remaining > 0 ? remaining - 1 : 1170);
        d.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_StatusDialogWholePaintChartKept)->Unit(benchmark::kMicrosecond);



void BM_ChartDrawList(benchmark::State& state)
{
    fillState();
    for (auto _ : state) {
        screen::DrawList d = moisture::statusDrawing(dryer::dryerState());
        benchmark::DoNotOptimize(d.boxes.data());
    }
}
BENCHMARK(BM_ChartDrawList)->Unit(benchmark::kMicrosecond);

} // namespace

