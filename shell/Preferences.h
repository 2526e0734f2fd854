#pragma once
// The terminal's own four preferences, kept across restarts as one-byte registry
// values. Everything else the operator sets lives in the Display I/O.
#include <cstdint>
#include <optional>

namespace shell {

struct Preferences {
    // Graph traces: bit 0 moisture in, 1 temperature in, 2 moisture out,
    // 3 temperature out, 4 dryer grain temperature, 5 meter-roll speed.
    uint8_t graphTraces = 0;
    uint8_t graphHorizontalScale = 0; // 0 to 3
    uint8_t dataLogSampleTime = 10;   // minutes: 1, 5, 10 or 15
    uint8_t graphViewSelected = 0;    // 1 graph, 0 status chart
};

constexpr const char* kGraphTracesValue = "GRAPH_TRACES_ON_OFF";
constexpr const char* kGraphScaleValue = "GRAPH_HORIZONTAL_SCALE";
constexpr const char* kSampleTimeValue = "TEMP_DATA_LOG_SAMPLE_TIME";
constexpr const char* kScreenViewValue = "SCREEN_VIEW_SELECTION";

// What a stored byte (or its absence) becomes in memory.
uint8_t graphTracesFromStored(std::optional<uint8_t> stored);
uint8_t graphHorizontalScaleFromStored(std::optional<uint8_t> stored);
uint8_t dataLogSampleTimeFromStored(std::optional<uint8_t> stored);
uint8_t graphViewSelectedFromStored(std::optional<uint8_t> stored);

// The process-wide preferences, loaded once at start-up.
Preferences& preferences();

// Reads the four values in table order; each one that is missing keeps its default.
void loadSettings();

// Stores one value at once. A value the card refuses stays in force, is reported
// (StorageTrouble.h) and is written again by retryUnsavedSettings.
void saveSetting(const char* valueName, uint8_t value);
void retryUnsavedSettings();

} // namespace shell
