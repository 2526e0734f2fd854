#pragma once
// The network scan's answer: 15 node records of 5 bytes, turned into the result
// table of the scan list and the presence flags that decide what the upload programs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace boot {

constexpr int kScanRecords = 15;
constexpr int kScanRecordSize = 5;

enum NodeType : uint8_t {
    kTypeMoistureControl = 0,
    kTypeDisplayIo = 8,
    kTypeMainIo = 9,
    kTypeFanHeater = 10,
    kTypeFanHeaterInterface = 11,
};

// Status byte bits of a record.
constexpr uint8_t kStatusNothingToReport = 0x01;
constexpr uint8_t kStatusInvalidAddress = 0x02;
constexpr uint8_t kStatusConflictingAddress = 0x04;

struct NodePresence {
    // Indexed by node number 0 to 15.
    std::array<bool, 16> present{};
    // Generation of the moisture control found (1 or more), 0 when none was.
    int moistureGeneration = 0;
};

// Writes the result table for the payload (records past its end count as absent) and
// sets the presence flags from scratch.
std::vector<std::string> scanTableLines(const uint8_t* payload, size_t length, NodePresence* presence);

// The explanation for a network-problem start argument, or empty for any other text.
std::string networkProblemText(const std::string& argument);

} // namespace boot
