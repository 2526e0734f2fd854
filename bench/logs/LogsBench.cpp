// What the logs cost the one-second tick, and what the graph and the status chart cost
// to load and paint from full files.
#include "logscreens/GraphScreen.h"
#include "logscreens/LogPreferences.h"
#include "logscreens/StatusChart.h"
#include "tests/status/TestCard.h"

#include "link/DryerState.h"
#include "logs/GraphLog.h"
#include "logs/LogSteps.h"
#include "logs/ShortTermLog.h"
#include "platform/VolumeRoot.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

fs::path root() { return fs::path(platform::volumeRoot()); }

void writeRecords(const fs::path& p, int count, int seed)
{
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < count; ++i) {
        uint8_t r[18] = {};
        for (int k = 0; k < 12; k += 2) {
            const int v = 100 + (i * (k + 3) + seed) % 90;
            r[k] = static_cast<uint8_t>(v >> 8);
            r[k + 1] = static_cast<uint8_t>(v);
        }
        r[13] = static_cast<uint8_t>(i / 360 % 24);
        r[14] = static_cast<uint8_t>(i / 6 % 60);
        r[16] = 7;
        r[17] = 3;
        out.write(reinterpret_cast<const char*>(r), 18);
    }
}

// A fresh card; with LOGS_BENCH_ROOT the logs go to that folder's disk instead.
void freshVolume()
{
    card::install();
    std::error_code ec;
    for (const char* d : {"Hard Disk/ShortTermDataLog", "Hard Disk/GraphDataLog", "Hard Disk/DataLog"})
        fs::remove_all(root() / d, ec);
    dryer::dryerState().reset();
    logs::logState() = logs::LogState{};
}

void twoFullGraphFiles()
{
    writeRecords(root() / "Hard Disk/GraphDataLog/GRAPH_DATA_LOG_24HR24_07_02_00_00_00.DAT", 8640, 1);
    writeRecords(root() / "Hard Disk/GraphDataLog/GRAPH_DATA_LOG_24HR24_07_03_00_00_00.DAT", 8640, 2);
}

// The graph window's drawing: read the window from two full files, average, scale and
// paint all six traces, at the widest scale (8 hours) and the narrowest.
void BM_GraphLoadAndPaint(benchmark::State& state)
{
    freshVolume();
    twoFullGraphFiles();
    logscreens::graphTraces() = 0x3F;
    logscreens::graphHorizontalScale() = static_cast<uint8_t>(state.range(0));
    logscreens::graphHistory() = 5;
    QWidget parent;
    logscreens::DrawGraphWindow drawing(&parent);
    QImage image(380, 220, QImage::Format_RGB32);
    for (auto _ : state) {
        const logscreens::GraphLayers layers = drawing.layersNow();
        QPainter p(&image);
        screen::paint(p, layers.under, image.rect());
        screen::paint(p, layers.over, image.rect());
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_GraphLoadAndPaint)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

// One record of each log as the tick writes it, into files that are nearly full (the
// search, the open, the torn-tail check, the append, the close).
void BM_ShortTermRecord(benchmark::State& state)
{
    freshVolume();
    writeRecords(root() / "Hard Disk/ShortTermDataLog/DATA_LOG_24HR24_07_02_00_00_00.DAT", 144, 1);
    writeRecords(root() / "Hard Disk/ShortTermDataLog/DATA_LOG_24HR24_07_03_00_00_00.DAT", 10, 1);
    const logs::LogRecord r;
    for (auto _ : state)
        benchmark::DoNotOptimize(logs::writeShortTermRecord(r, platform::LocalTime{2024, 7, 3, 1, 0, 0, 0}));
}
BENCHMARK(BM_ShortTermRecord)->Unit(benchmark::kMicrosecond);

void BM_GraphRecord(benchmark::State& state)
{
    freshVolume();
    writeRecords(root() / "Hard Disk/GraphDataLog/GRAPH_DATA_LOG_24HR24_07_02_00_00_00.DAT", 8640, 1);
    writeRecords(root() / "Hard Disk/GraphDataLog/GRAPH_DATA_LOG_24HR24_07_03_00_00_00.DAT", 10, 1);
    const logs::LogRecord r;
    for (auto _ : state)
        benchmark::DoNotOptimize(logs::writeGraphRecord(r, platform::LocalTime{2024, 7, 3, 1, 0, 0, 0}));
}
BENCHMARK(BM_GraphRecord)->Unit(benchmark::kMicrosecond);

// The tick's whole logging part on a second when all three logs write a record.
void BM_TickWithAllThreeRecords(benchmark::State& state)
{
    freshVolume();
    auto& s = dryer::dryerState();
    s.status[dryer::off::setting289] = 1;
    s.status[dryer::off::dryerStatus172] = 1;
    logs::updateLoggingActive(s);
    const platform::LocalTime now{2024, 7, 3, 1, 0, 0, 0};
    for (auto _ : state) {
        logs::logState().longTermCounter = 11;
        logs::logState().shortTermCountdown = 0;
        logs::logState().graphCountdown = 0;
        benchmark::DoNotOptimize(logs::longTermLogStep(s, now));
        logs::updateLoggingActive(s);
        benchmark::DoNotOptimize(logs::shortTermAndGraphLogStep(s, now, 10));
    }
}
BENCHMARK(BM_TickWithAllThreeRecords)->Unit(benchmark::kMicrosecond);

// The status chart's paint with a full short-term log (two files), scroll bar shown.
void BM_StatusChartPaint(benchmark::State& state)
{
    freshVolume();
    writeRecords(root() / "Hard Disk/ShortTermDataLog/DATA_LOG_24HR24_07_02_00_00_00.DAT", 144, 1);
    writeRecords(root() / "Hard Disk/ShortTermDataLog/DATA_LOG_24HR24_07_03_00_00_00.DAT", 144, 2);
    QWidget parent;
    parent.resize(640, 480);
    logscreens::StatusChartWindow chart(&parent);
    chart.setGeometry(240, 40, 400, 205);
    parent.show();
    QImage image(400, 205, QImage::Format_RGB32);
    for (auto _ : state) {
        chart.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_StatusChartPaint)->Unit(benchmark::kMillisecond);

} // namespace
