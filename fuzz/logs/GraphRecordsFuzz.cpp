// Any bytes as the graph log's files, loaded for a scale and a history position from
// the input (scales -1 and 4 lie outside the valid ones), and then appended to. One
// scale per input: averaging a window costs the same whatever the bytes, and six of
// them per input made this the slowest target.
#include "fuzz/logs/FuzzSupport.h"

#include "logs/GraphLog.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int history = data[0] - 100;
    const size_t split = size == 3 ? 0 : data[1] % (size - 2);
    const uint8_t* body = data + 3;
    const size_t bodySize = size - 3;
    const auto dir = logfuzz::freshFolder("GraphDataLog");
    logfuzz::writeFile(dir / "GRAPH_DATA_LOG_24HR24_03_08_00_00_00.DAT", body, std::min(split, bodySize));
    if (data[2] & 1)
        logfuzz::writeFile(dir / "GRAPH_DATA_LOG_24HR24_03_07_00_00_00.DAT", body + std::min(split, bodySize),
                           bodySize - std::min(split, bodySize));
    const int scale = (data[2] >> 1) % 6 - 1;
    const logs::GraphData g = logs::loadGraphWindow(history, scale);
    if (g.window.size() != static_cast<size_t>(logs::kGraphPoints * g.factor))
        std::abort();
    for (int t = 0; t < logs::kTraceCount; ++t)
        for (int i = 0; i < logs::kGraphPoints; ++i) {
            const int o = g.offsets[t][static_cast<size_t>(i)];
            // Every point lies above the base and below twice the scale's height
            // (the grown step may leave the top value up to 3 below the maximum).
            if (o < 0 || o >= 360)
                std::abort();
        }
    if (g.maxHistory < 0 || g.hoursAvailable > logs::kGraphMaxHours)
        std::abort();
    logs::LogRecord r;
    if (!logs::writeGraphRecord(r, platform::LocalTime{2024, 3, 9, 0, 0, 0, 0}))
        std::abort();
    return 0;
}
