/*
 * Turns whole-degree Fahrenheit values into the numbers and UTF-8 text the screens show. The
 * overloads without a celsius argument read the unit setting once per call and pass it on, so the
 * number and the unit letter of one text agree.
 */
#include "link/Units.h"

namespace dryer {

bool showCelsius()
{
    return decoderState().siUnits.load(std::memory_order_relaxed) != 0;
}

int shownTemperature(int fahrenheit, bool celsius)
{
    return celsius ? fahrenheitToCelsius(fahrenheit) : fahrenheit;
}

int shownTemperature(int fahrenheit)
{
    return shownTemperature(fahrenheit, showCelsius());
}

std::string temperatureText(uint8_t high, uint8_t low, bool withDegreeSign, bool withUnit, bool celsius)
{
    // The cast restores the sign: bytes 0xFF and 0xF6 give -10, not 65526.
    const int value = shownTemperature(static_cast<int16_t>(high << 8 | low), celsius);
    std::string text = std::to_string(value);
    if (withUnit) {
        if (withDegreeSign)
            text += "\xC2\xB0"; // U+00B0
        text += celsius ? 'C' : 'F';
    }
    return text;
}

std::string temperatureText(uint8_t high, uint8_t low, bool withDegreeSign, bool withUnit)
{
    return temperatureText(high, low, withDegreeSign, withUnit, showCelsius());
}

std::string temperatureTextAt(int offset, bool withDegreeSign, bool withUnit)
{
    const DryerState& s = dryerState();
    return temperatureText(s.u8(offset + 1), s.u8(offset), withDegreeSign, withUnit);
}

} // namespace dryer
