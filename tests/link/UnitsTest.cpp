// Temperature conversion and text.
#include "link/DryerState.h"
#include "tests/link/LinkTestSupport.h"
#include "link/Units.h"

#include <gtest/gtest.h>

using namespace dryer;

TEST(Units, FahrenheitToCelsiusTruncatesTowardZero)
{
    struct Case {
        int f, c;
    };
    // The fraction is dropped, not rounded down: 0 F is -160 / 9 = -17.8, which gives -17. The
    // last case has -32800 * 5 = -164000 on the way, more than 16 bits hold.
    for (const Case c : {Case{33, 0}, Case{0, -17}, Case{212, 100}, Case{-40, -40}, Case{32, 0}, Case{31, 0},
                         Case{50, 10}, Case{250, 121}, Case{-32768, -18222}})
        EXPECT_EQ(fahrenheitToCelsius(c.f), c.c) << c.f;
}

TEST(Units, TemperatureText)
{
    struct Case {
        uint8_t high, low;
        bool degree, unit, celsius;
        const char* text;
    };
    // High and low byte form a signed 16-bit value: 0x00D4 is 212, 0xFFD8 is -40. The literals are
    // split before the unit because F and C are hex digits and would be read as part of the \xB0
    // escape.
    for (const Case c : {
             Case{0x00, 0xD4, true, true, false, "212\xC2\xB0" "F"},
             Case{0x00, 0xD4, true, true, true, "100\xC2\xB0" "C"},
             Case{0x00, 0xD4, true, false, false, "212"},
             Case{0x00, 0xD4, true, false, true, "100"},
             Case{0x00, 0xD4, false, true, false, "212F"},
             Case{0x00, 0xD4, false, true, true, "100C"},
             Case{0xFF, 0xD8, true, true, false, "-40\xC2\xB0" "F"},
             Case{0xFF, 0xD8, true, true, true, "-40\xC2\xB0" "C"},
         })
        EXPECT_EQ(temperatureText(c.high, c.low, c.degree, c.unit, c.celsius), c.text);
}

TEST(Units, TemperatureTextFollowsSiUnitsAndReadsLowByteFirst)
{
    linktest::resetGlobalState();
    // In the status image the low byte comes first, the reverse of the argument order of
    // temperatureText.
    dryerState().status[off::plenumTemp] = 0xD4;
    dryerState().status[off::plenumTemp + 1] = 0x00;
    EXPECT_EQ(temperatureTextAt(off::plenumTemp, false, true), "212F");
    decoderState().siUnits = 1;
    EXPECT_EQ(temperatureTextAt(off::plenumTemp, false, true), "100C");
    EXPECT_EQ(shownTemperature(33), 0);
    // The states are process-wide, so siUnits left at 1 would carry over into later tests.
    linktest::resetGlobalState();
}
