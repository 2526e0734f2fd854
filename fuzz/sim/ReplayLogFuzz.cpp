// Arbitrary text as a link log for dryer-sim --replay: every line checked, cycles
// built, --from/--until applied, in both the stop and the skip mode.
#include "sim/ReplayLog.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool skip = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    sim::ReplayLoadOptions options;
    options.skipBad = skip;
    if (data[0] & 2)
        options.from = "01:00:01";
    if (data[0] & 4)
        options.until = "2026-12-20T01:00:03";
    sim::ReplayLog log;
    std::string error;
    if (sim::parseReplayText(text, "fuzz", options, &log, &error)) {
        for (const sim::ReplayCycle& c : log.cycles)
            if (c.rx.size() > 331 || c.tx.size() > 112)
                __builtin_trap();
    }
    return 0;
}
