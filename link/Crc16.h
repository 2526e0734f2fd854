#pragma once
// CRC-16/MODBUS: reflected polynomial 0xA001, initial 0xFFFF, no final xor; sent low
// byte first. The link and the boot loader protocol both use it.
#include <cstddef>
#include <cstdint>

namespace dryer {

uint16_t crc16(const uint8_t* data, size_t length);

// Appends the CRC at data[length], data[length + 1] (low byte first).
inline void appendCrc(uint8_t* data, size_t length)
{
    const uint16_t crc = crc16(data, length);
    data[length] = static_cast<uint8_t>(crc & 0xFF);
    data[length + 1] = static_cast<uint8_t>(crc >> 8);
}

// True when the two bytes after data[0 .. length) are its CRC.
inline bool crcMatches(const uint8_t* data, size_t length)
{
    const uint16_t crc = crc16(data, length);
    return data[length] == static_cast<uint8_t>(crc & 0xFF) && data[length + 1] == static_cast<uint8_t>(crc >> 8);
}

} // namespace dryer
