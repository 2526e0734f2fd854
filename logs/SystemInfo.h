#pragma once
// The panel's memory figures for the system information dialog.
#include <cstdint>
#include <string>

namespace logs {

struct MemoryStatus {
    int64_t totalPhysicalBytes = 0;     // the panel's memory (MemTotal)
    int64_t availablePhysicalBytes = 0; // MemAvailable
};

// A "Name:   1234 kB" field of a /proc text; -1 when missing or unreadable.
int64_t procFieldBytes(const std::string& text, const std::string& field);
MemoryStatus readMemoryStatus();

} // namespace logs
