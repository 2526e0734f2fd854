#pragma once
// The 18-byte record of the short-term and graph logs, and the values of a long-term
// log line, taken from DryerState and the terminal's local clock.
#include "platform/Clock.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace dryer {
struct DryerState;
}

namespace logs {

constexpr size_t kRecordSize = 18;

// Two-byte values high byte first; 10 is the meter roll's high byte, 12 reserved.
struct LogRecord {
    std::array<uint8_t, kRecordSize> bytes{};

    uint16_t be16(size_t offset) const { return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]); }
    uint16_t dryerGrainTemp() const { return be16(0); }
    uint16_t incomingGrainTemp() const { return be16(2); } // tenths of a degree F
    uint16_t moistureIn() const { return be16(4); }        // tenths of a percent
    uint16_t dischargeGrainTemp() const { return be16(6); } // tenths of a degree F
    uint16_t moistureOut() const { return be16(8); }        // tenths of a percent
    uint16_t meterRollSpeed() const { return be16(10); }    // percent
    int hour() const { return bytes[13]; }
    int minute() const { return bytes[14]; }
    int second() const { return bytes[15]; }
    int month() const { return bytes[16]; }
    int day() const { return bytes[17]; }
};

// The grain temperature chosen by grainTempSelect (0: bytes 94/93, 1: 92/91, 2: 90/89,
// low byte first). Another select value repeats `last`; a valid one updates it.
uint16_t selectedGrainTemperature(const dryer::DryerState& s, uint16_t* last);

LogRecord buildLogRecord(const dryer::DryerState& s, const platform::LocalTime& now, uint16_t* lastGrainTemp);

struct LongTermValues {
    platform::LocalTime time{};
    uint16_t dryerGrainTemp = 0;
    uint16_t moistureIn = 0;        // tenths
    uint16_t incomingGrainTemp = 0; // tenths
    uint16_t moistureOut = 0;       // tenths
    uint16_t dischargeGrainTemp = 0; // tenths
    uint8_t meterRollSpeed = 0;
    uint16_t bushelsPerHour = 0;
};

LongTermValues buildLongTermValues(const dryer::DryerState& s, const platform::LocalTime& now, uint16_t* lastGrainTemp);

} // namespace logs
