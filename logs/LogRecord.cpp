/*
 * Dryer state and local time are turned into the two forms the logs store: a packed 18-byte record
 * and a set of values for a text line. Both builders take the grain temperature through
 * selectedGrainTemperature, so a caller passing them the same last-value variable gets the same
 * fallback in both.
 */
#include "logs/LogRecord.h"

#include "link/DryerState.h"

namespace logs {

uint16_t selectedGrainTemperature(const dryer::DryerState& s, uint16_t* last)
{
    const uint8_t select = s.u8(dryer::off::grainTempSelect);
    // Select 1 gives le16(91), low byte at 91 and high byte at 92. A select of 3 or more would
    // reach other bytes, so the previous reading stands in.
    if (select <= 2)
        *last = s.le16(93 - 2 * select);
    return *last;
}

LogRecord buildLogRecord(const dryer::DryerState& s, const platform::LocalTime& now, uint16_t* lastGrainTemp)
{
    LogRecord r;
    auto put16 = [&r](size_t at, uint16_t v) {
        r.bytes[at] = static_cast<uint8_t>(v >> 8);
        r.bytes[at + 1] = static_cast<uint8_t>(v & 0xFF);
    };
    put16(0, selectedGrainTemperature(s, lastGrainTemp));
    put16(2, s.be16(dryer::off::value195));
    put16(4, s.be16(dryer::off::moistureIn));
    put16(6, s.be16(dryer::off::dischargeGrainTemp));
    put16(8, s.be16(dryer::off::moistureOut));
    // value245 is a single byte, so a zero high byte lets meterRollSpeed() read 10 and 11 as one
    // number.
    r.bytes[10] = 0;
    r.bytes[11] = s.u8(dryer::off::value245);
    r.bytes[12] = 0;
    r.bytes[13] = static_cast<uint8_t>(now.hour);
    r.bytes[14] = static_cast<uint8_t>(now.minute);
    r.bytes[15] = static_cast<uint8_t>(now.second);
    // The year is not stored; a reader gets only month and day from the record.
    r.bytes[16] = static_cast<uint8_t>(now.month);
    r.bytes[17] = static_cast<uint8_t>(now.day);
    return r;
}

LongTermValues buildLongTermValues(const dryer::DryerState& s, const platform::LocalTime& now, uint16_t* lastGrainTemp)
{
    LongTermValues v;
    v.time = now;
    v.dryerGrainTemp = selectedGrainTemperature(s, lastGrainTemp);
    v.moistureIn = s.be16(dryer::off::moistureIn);
    v.incomingGrainTemp = s.be16(dryer::off::value195);
    v.moistureOut = s.be16(dryer::off::moistureOut);
    v.dischargeGrainTemp = s.be16(dryer::off::dischargeGrainTemp);
    v.meterRollSpeed = s.u8(dryer::off::value245);
    v.bushelsPerHour = s.be16(dryer::off::bushelsPerHour);
    return v;
}

} // namespace logs
