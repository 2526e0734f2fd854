#pragma once
// The graph log: a ring of two files of 18-byte records in "\Hard Disk\GraphDataLog",
// one record every 10 s while the dryer runs, and what the graph screen makes of it:
// a window of 1, 2, 4 or 8 hours, averaged into 360 points per trace and scaled.
#include "logs/LogFiles.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace logs {

constexpr const char* kGraphPrefix = "GRAPH_DATA_LOG_24HR";
constexpr const char* kGraphPanelFolder = "\\Hard Disk\\GraphDataLog";
constexpr uint64_t kGraphFileBytes = 155520; // 8,640 records
constexpr uint64_t kGraphHourBytes = 6480;   // 360 records
constexpr int kGraphPoints = 360;
constexpr int kGraphMaxHours = 24;

std::string graphFolder();

// The six traces in the order of their buttons and of GRAPH_TRACES_ON_OFF's bits.
enum Trace { moistureInTrace, tempInTrace, moistureOutTrace, tempOutTrace, dryerGrainTrace, meterRollTrace,
             kTraceCount };
// The record offset of each trace's two-byte value, and whether it is a temperature in
// tenths (plotted in whole degrees).
constexpr int kTraceOffset[kTraceCount] = {4, 2, 8, 6, 0, 10};
constexpr bool kTraceTenthsTemperature[kTraceCount] = {false, true, false, true, false, false};

// Records per plotted point for a horizontal scale 0 to 3 (others count as 0).
int pointsPerRecordFactor(int scale);

// What a write does with the files found (pure): append to `appendTo`, or remove
// `remove` (when set) and start a new file.
struct GraphPlan {
    int appendTo = -1;
    int remove = -1;
};
GraphPlan planGraphWrite(const std::vector<LogFile>& files);

// Appends one record, rotating the files; true when all 18 bytes were written.
bool writeGraphRecord(const LogRecord& record, const platform::LocalTime& now);

struct AxisScale {
    int base = 0; // e
    int step = 1; // d
    std::array<int, 5> values{};
};
// The automatic scale of a trace's points, and a point's plot offset on it.
AxisScale autoScale(const int* points, int count);
int plotOffset(int value, const AxisScale& scale);

struct GraphData {
    int factor = 1;          // f
    uint64_t totalBytes = 0; // T, whole records of the two newest files
    int hoursInLog = 0;      // N
    int maxHistory = 0;      // the largest allowed h: N - f, not below 0
    int hoursAvailable = 0;  // H: N capped at 24
    std::vector<LogRecord> window; // 360 x f records, oldest first, zeros before the log
    std::array<std::array<int, kGraphPoints>, kTraceCount> points{}; // averaged values
    std::array<std::array<int, kGraphPoints>, kTraceCount> offsets{}; // plot offsets
    std::array<AxisScale, kTraceCount> scales{};
};

// Reads the window for `history` hours back at `scale`, averages and scales it.
GraphData loadGraphWindow(int history, int scale);
// The same from records already in memory (the joined log, oldest first).
GraphData graphFromRecords(const std::vector<LogRecord>& joined, int history, int scale);
// H of the files found now.
int graphHoursAvailable();

} // namespace logs
