#include "diagnostics/Diagnostics.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Input: the 331 status bytes, then a clock record (seven 32-bit fields) and key
// presses, one byte each (field in the low bits, up or down in bit 3, AM/PM in 6, 7).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace diagnostics;
    static dryer::DryerState state;
    for (size_t i = 0; i < dryer::kImageSize; ++i)
        state.status[i].store(i < size ? data[i] : 0, std::memory_order_relaxed);
    data += std::min(size, dryer::kImageSize);
    size -= std::min(size, dryer::kImageSize);

    // Each view reads only what the status image holds: 16 light outputs, 47 inputs.
    int marks = 0;
    for (const ControlView& c : lightOutputsView(state).controls)
        marks += c.checked;
    int bits = 0;
    for (int o : {177, 178, 239, 240})
        bits += __builtin_popcount(state.u8(o));
    if (marks != bits)
        std::abort();
    (void)switchTestView(state);
    const AirSwitchShown air = airSwitchPaintStep(state);
    if (air.buttonString != 207 && air.buttonString != 208)
        std::abort();
    (void)diagnosticsView(air);
    for (bool confirm : {false, true}) {
        const int q = airSwitchQuestion(state, confirm);
        if (q < 416 || q > 420 || q == 417)
            std::abort();
    }
    (void)sensorShutdownView(state);

    // The clock entry never leaves its ranges, and what it may set fits the clock item.
    int32_t fields[7] = {};
    const size_t record = std::min(size, sizeof fields);
    std::memcpy(fields, data, record);
    data += record;
    size -= record;
    ClockEntry e = clockEntryFrom({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]});
    for (size_t i = 0; i < size; ++i) {
        const uint8_t k = data[i];
        if (k & 0x40)
            e.am = k & 0x80;
        else
            stepClock(e, static_cast<ClockField>((k & 7) % 6), (k & 8) ? 1 : -1);
        if (e.time.month < 1 || e.time.month > 12 || e.time.day < 1 || e.time.day > 31 ||
            e.time.year < clock::firstYear || e.time.year > clock::lastYear || e.hour12 < 1 || e.hour12 > 12 ||
            e.time.minute < 0 || e.time.minute > 59 || e.time.dayOfWeek < 0 || e.time.dayOfWeek > 6)
            std::abort();
    }
    const platform::LocalTime t = clockResult(e);
    if (t.hour < 0 || t.hour > 23)
        std::abort();
    if (clockSettable(t) && !dateExists(t.year, t.month, t.day))
        std::abort();
    (void)clockView(e);
    return 0;
}
