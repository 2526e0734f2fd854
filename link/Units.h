#pragma once
// Temperatures as the screens show them: kept and sent in whole degrees F, shown in
// degrees C while siUnits is set.
#include "link/DryerState.h"

#include <cstdint>
#include <string>

namespace dryer {

// The degree sign, character 176.
constexpr char16_t kDegreeSign = 0x00B0;

// Whether temperatures are shown in degrees C (the decoder's siUnits).
bool showCelsius();

// A whole-degree F value in the units shown: converted when siUnits is set.
int shownTemperature(int fahrenheit, bool celsius);
int shownTemperature(int fahrenheit);

// The temperature text of the two bytes of a signed 16-bit F value: "212°F", "212F"
// or "212" (with-degree-sign only counts together with with-unit), converted to C
// when celsius is set. UTF-8.
std::string temperatureText(uint8_t high, uint8_t low, bool withDegreeSign, bool withUnit, bool celsius);
// The same with the current siUnits.
std::string temperatureText(uint8_t high, uint8_t low, bool withDegreeSign, bool withUnit);
// The same for a whole-degree F field of the status image (stored low byte first).
std::string temperatureTextAt(int offset, bool withDegreeSign, bool withUnit);

} // namespace dryer
