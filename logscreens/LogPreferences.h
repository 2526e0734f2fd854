#pragma once
// The three preferences of the log screens (graph traces, graph scale, sample time).
// The shell owns and loads them; it binds them here at start-up. Unbound (tests), they
// live here with their defaults.
#include <cstdint>
#include <functional>

namespace logscreens {

struct LogPreferences {
    uint8_t* graphTraces = nullptr;          // bit 0 moisture in ... bit 5 meter roll
    uint8_t* graphHorizontalScale = nullptr; // 0 to 3
    uint8_t* dataLogSampleTime = nullptr;    // minutes
    // Stores a one-byte registry value at once (failures are silent).
    std::function<void(const char* valueName, uint8_t value)> save;
};

void bindPreferences(const LogPreferences& prefs);

uint8_t& graphTraces();
uint8_t& graphHorizontalScale();
uint8_t& dataLogSampleTime();
void savePreference(const char* valueName, uint8_t value);

constexpr const char* kGraphTracesValue = "GRAPH_TRACES_ON_OFF";
constexpr const char* kGraphScaleValue = "GRAPH_HORIZONTAL_SCALE";
constexpr const char* kSampleTimeValue = "TEMP_DATA_LOG_SAMPLE_TIME";

} // namespace logscreens
