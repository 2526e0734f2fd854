#include "logs/GraphLog.h"

#include "platform/VolumeRoot.h"

#include <algorithm>
#include <cmath>

#include "logs/LogOpen.h"

#include <fcntl.h>
#include <unistd.h>

namespace logs {

namespace {

// Only the two newest files make up the log; a stray third one is the writer's to
// remove, never a reader's.
std::vector<LogFile> graphFilesOldestFirst()
{
    std::vector<LogFile> files = oldestFirst(findLogFiles(graphFolder(), kGraphPrefix));
    if (files.size() > 2)
        files.erase(files.begin(), files.end() - 2);
    return files;
}

int hoursFrom(uint64_t totalBytes)
{
    // The cap keeps the quotient within an int. An hour begun but not filled is dropped: 6,479
    // bytes give 0.
    return static_cast<int>(std::min<uint64_t>(totalBytes / kGraphHourBytes, 1u << 30));
}

// Sizes the window and says which records of the joined log (first, count) go to its end.
void frameWindow(GraphData* g, uint64_t total, int history, int scale, uint64_t* first, uint64_t* take)
{
    g->factor = pointsPerRecordFactor(scale);
    g->totalBytes = total * kRecordSize;
    g->hoursInLog = hoursFrom(g->totalBytes);
    // The factor doubles as the window's length in hours, so 10 hours at factor 4 leave 6 to
    // scroll back.
    g->maxHistory = std::max(0, g->hoursInLog - g->factor);
    g->hoursAvailable = std::min(g->hoursInLog, kGraphMaxHours);
    const uint64_t w = static_cast<uint64_t>(kGraphPoints) * static_cast<uint64_t>(g->factor);
    g->window.assign(w, LogRecord{});
    uint64_t skip = 0;
    *take = total;
    if (total >= w) {
        // A history too far back stops at the oldest full window: with 1,000 records, factor 2 and
        // history 1, w is 720, so skip is 280 instead of 360 and first becomes 0.
        skip = std::min<uint64_t>(static_cast<uint64_t>(std::max(history, 0)) * (kGraphHourBytes / kRecordSize),
                                  total - w);
        *take = w;
    }
    *first = total - skip - *take;
}

void averageAndScale(GraphData* g)
{
    const int f = g->factor;
    for (int t = 0; t < kTraceCount; ++t) {
        for (int i = 0; i < kGraphPoints; ++i) {
            int64_t sum = 0;
            for (int k = 0; k < f; ++k)
                sum += g->window[static_cast<size_t>(i * f + k)].be16(static_cast<size_t>(kTraceOffset[t]));
            // Both divisions drop the remainder: readings of 725 and 730 sum to 1455, become 145
            // and average to 72.
            if (kTraceTenthsTemperature[t])
                sum /= 10;
            g->points[t][static_cast<size_t>(i)] = static_cast<int>(sum / f);
        }
        // The scale needs every point of the trace, and the offsets need the finished scale, hence
        // two loops.
        g->scales[t] = autoScale(g->points[t].data(), kGraphPoints);
        for (int i = 0; i < kGraphPoints; ++i)
            g->offsets[t][static_cast<size_t>(i)] = plotOffset(g->points[t][static_cast<size_t>(i)], g->scales[t]);
    }
}

} // namespace

std::string graphFolder()
{
    return platform::hostPath(kGraphPanelFolder);
}

int pointsPerRecordFactor(int scale)
{
    static constexpr int kFactor[4] = {1, 2, 4, 8};
    return scale >= 0 && scale <= 3 ? kFactor[scale] : 1;
}

GraphPlan planGraphWrite(const std::vector<LogFile>& files)
{
    GraphPlan plan;
    if (files.empty())
        return plan;
    if (files.size() == 1) {
        if (files[0].size < kGraphFileBytes)
            plan.appendTo = 0;
        return plan;
    }
    // Only the newer file is written: a full one starts a new file, whether or not the
    // older is full, so no file grows past its size.
    const size_t older = olderOfTwo(files), newer = 1 - older;
    if (files[newer].size >= kGraphFileBytes) {
        plan.remove = static_cast<int>(older);
        return plan;
    }
    plan.appendTo = static_cast<int>(newer);
    return plan;
}

bool writeGraphRecord(const LogRecord& record, const platform::LocalTime& now)
{
    const std::string folder = graphFolder();
    makeFolder(folder);
    // More than two files would start a new file on every record: the oldest go.
    // Records are not written through: a sync per record costs milliseconds on the
    // tick, and a record torn by a power cut is cut off by the next write.
    std::vector<LogFile> files =
        removeSurplus(settleLogFiles(findLogFiles(folder, kGraphPrefix), folder, kGraphPrefix, now), 2);
    if (files.size() > 2)
        return false;
    const GraphPlan plan = planGraphWrite(files);
    if (plan.appendTo >= 0)
        return appendRecord(files[static_cast<size_t>(plan.appendTo)].path, record);
    if (plan.remove >= 0) {
        removeLogFile(files[static_cast<size_t>(plan.remove)].path);
        files.erase(files.begin() + plan.remove);
    }
    const LogFile created = createLogFile(folder, kGraphPrefix, now, files);
    return !created.path.empty() && appendRecord(created.path, record);
}

AxisScale autoScale(const int* points, int count)
{
    AxisScale s;
    if (count <= 0)
        count = 0;
    // Without points the range is 0 to 0, which gives base 0 and step 1, and `points` is not read.
    int lo = count ? points[0] : 0, hi = lo;
    for (int i = 1; i < count; ++i) {
        lo = std::min(lo, points[i]);
        hi = std::max(hi, points[i]);
    }
    const int c = hi - lo + 3;
    static constexpr struct {
        int upTo, step;
    } kSteps[] = {{4, 1}, {8, 2}, {12, 3}, {20, 5}, {40, 10}, {80, 20}, {100, 25}, {120, 30}, {160, 40}, {200, 50}};
    int d = 100;
    // The first row that holds c wins, so the rows must stay in rising order. Points from 52 to 61
    // give c = 12, step 3, base 51 and labels 51 to 63.
    for (const auto& k : kSteps) {
        if (c <= k.upTo) {
            d = k.step;
            break;
        }
    }
    // The largest multiple of d not above the minimum, also below zero.
    const int e = (lo >= 0 ? lo / d : -((-lo + d - 1) / d)) * d;
    // Widens the step while the base stays put: 0 to 1000 starts with step 100, which ends at 400,
    // and 600 / 4 more makes it 250.
    if (e + 4 * d < hi)
        d += (hi - e - 4 * d) / 4;
    s.base = e;
    s.step = d;
    for (int k = 0; k < 5; ++k)
        s.values[static_cast<size_t>(k)] = e + k * d;
    return s;
}

int plotOffset(int value, const AxisScale& scale)
{
    // Four steps span 180 units: 61 on base 51 with step 3 gives 10 * 180 / 12 = 150.
    return static_cast<int>(std::trunc(static_cast<double>(value - scale.base) * 180.0 / (4.0 * scale.step)));
}

GraphData graphFromRecords(const std::vector<LogRecord>& joined, int history, int scale)
{
    GraphData g;
    uint64_t first = 0, take = 0;
    frameWindow(&g, joined.size(), history, scale, &first, &take);
    std::copy_n(joined.begin() + static_cast<ptrdiff_t>(first), take, g.window.end() - static_cast<ptrdiff_t>(take));
    averageAndScale(&g);
    return g;
}

GraphData loadGraphWindow(int history, int scale)
{
    const std::vector<LogFile> files = graphFilesOldestFirst();
    uint64_t total = 0;
    for (const LogFile& f : files)
        total += f.records();
    GraphData g;
    uint64_t first = 0, take = 0;
    frameWindow(&g, total, history, scale, &first, &take);
    uint64_t base = 0;
    // Next window slot to fill; a log shorter than the window leaves the slots before it zero.
    size_t at = g.window.size() - static_cast<size_t>(take);
    std::vector<uint8_t> bytes;
    for (const LogFile& f : files) {
        const uint64_t n = f.records();
        // The part of the wanted range that lies in this file. With files of 8,640 and 100 records
        // and a window of 360, the first gives records 8,380 to 8,639 and the second its 100.
        const uint64_t from = std::max(first, base), to = std::min(first + take, base + n);
        if (from < to) {
            bytes.resize(static_cast<size_t>((to - from) * kRecordSize));
            // A read that fails leaves zero values.
            if (readRecords(f.path, from - base, to - from, bytes.data()))
                for (uint64_t i = 0; i < to - from; ++i)
                    std::copy_n(bytes.data() + i * kRecordSize, kRecordSize, g.window[at + i].bytes.data());
            // Moves on even after a failed read, so the next file's records keep their place in
            // time.
            at += static_cast<size_t>(to - from);
        }
        base += n;
    }
    averageAndScale(&g);
    return g;
}

int graphHoursAvailable()
{
    uint64_t total = 0;
    for (const LogFile& f : graphFilesOldestFirst())
        total += f.records();
    return std::min(hoursFrom(total * kRecordSize), kGraphMaxHours);
}

} // namespace logs
