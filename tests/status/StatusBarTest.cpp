/*
 * Checks which of the 14 rows of the status bar a dryer state leads to, and the text, colour,
 * alignment and font that come with it. One table covers each row by setting a few bytes on a
 * cleared image and viewing the result in both blink phases; the tests after it take the limits
 * and the priority of the alarm. Texts come from the test card, where string number n reads "Sn",
 * so "S311" proves that text 311 was used.
 */
#include "status/StatusBarView.h"
#include "tests/status/StateFixture.h"

#include <functional>

using namespace status;
using namespace screen;
namespace off = dryer::off;

namespace {

const QColor kGreen(0, 255, 0), kRed(255, 0, 0), kYellow(255, 255, 0), kBlue(0, 0, 255), kWhite(255, 255, 255);

class StatusBar : public StateTest {};

// One state and what the bar must show for it. setUp runs on a cleared image and sets only the
// bytes its row depends on; align needs to be given only where the text is not centred.
struct Case {
    const char* name;
    std::function<void()> setUp;
    int row;
    QString blinkOn, blinkOff;
    QColor colour;
    Align align = Align::centre;
};

TEST_F(StatusBar, EveryRowWithItsColourAndBlink)
{
    // In their off phase the blinking rows 1 and 6 show this run of 16 blanks, while row 7 shows
    // an empty string.
    const QString blanks(16, QLatin1Char(' '));
    // For out of grain, the time shown while running is setpoint less remaining: 10:00 less 7:00
    // gives 3:00. The colour follows what remains, and 7:00 is more than half of 10:00, so it is
    // green. Without a setpoint the same sum gives 0:00 less 7:00, shown as -7:00 in red.
    const std::vector<Case> cases = {
        {"fan/heater 1 alarm", [] { set(118, 0x20); }, 1, "S311", blanks, kRed},
        {"auto-start, dryer not both bits", [] { set(off::autoStartBits, 1); set(off::dryerStatus171, 0x80); }, 2,
         "S301 S307", "S301", kWhite, Align::left},
        {"auto-start status bit 2", [] { set(off::autoStartBits, 1); set(off::dryerStatus171, 0xA0); set(off::autoStartStatus, 0x06); },
         3, "S504", "S504", kWhite, Align::left},
        {"auto-start countdown", [] { set(off::autoStartBits, 1); set(off::dryerStatus171, 0xA0); set(off::autoStartStatus, 0x02);
                                      // 100 seconds are left, shown as 1:40.
                                      setLe16(320, 100); },
         4, "S301 1:40", "S301 1:40", kWhite, Align::left},
        {"auto-start otherwise", [] { set(off::autoStartBits, 1); set(off::dryerStatus171, 0xA0); }, 5, "S301", "S301", kWhite},
        {"moisture control end", [] { setLe16(off::value290, 3500); set(off::dryerStatus188, 0x40); set(off::setting224, 0x80);
                                      set(off::moistureControlMode, 0x04); },
         6, "S310 [01:40]", blanks, kRed},
        {"learning steady", [] { set(off::meterRollStatus, 6); set(off::dryerStatus179, 0x04); set(off::dryerStatus171, 0xA8);
                                 set(off::moistureControlMode, 0x03); },
         7, "S309 6 Minutes", "S309 6 Minutes", QColor(0x64, 0xFF, 0x00)},
        {"learning ending blinks", [] { set(off::meterRollStatus, 3); set(off::dryerStatus179, 0x04); set(off::dryerStatus171, 0x08);
                                        set(off::moistureControlMode, 0x03); },
         7, "S309 3 Minutes", "", QColor(0xC8, 0x00, 0x00)},
        {"temperature distance", [] { set(off::setting224, 0x08); set(off::dryerStatus188, 0x40); setLe16(off::grainTempSetpoint, 120);
                                      // Setpoint less measured temperature: 120 - 111 = 9. The
                                      // minus sign before the number is part of the fixed text and
                                      // not the sign of the result.
                                      setLe16(93, 111); },
         8, "S308 [- 9 " + deg + "F]", "S308 [- 9 " + deg + "F]", kGreen},
        {"distance to the second setpoint", [] { set(off::setting224, 0x08); set(off::dryerStatus188, 0x40); set(off::modeBits257, 0x02);
                                                 set(148, 0x10); setLe16(off::grainTempSetpoint2, 150); setLe16(93, 100); },
         8, "S308 [- 50 " + deg + "F]", "S308 [- 50 " + deg + "F]", kGreen},
        {"distance to the third setpoint", [] { set(off::setting224, 0x08); set(off::dryerStatus188, 0x40); set(off::modeBits257, 0x02);
                                                // Unlike the case above, bit 0x10 of byte 148 is
                                                // clear, which selects the third setpoint. Here 90 -
                                                // 100 = -10, and as the fixed minus sign stays, the
                                                // text reads "- -10".
                                                setLe16(off::grainTempSetpoint3, 90); setLe16(93, 100); },
         8, "S308 [- -10 " + deg + "F]", "S308 [- -10 " + deg + "F]", kGreen},
        {"distance of sensor 2", [] { set(off::setting224, 0x08); set(off::dryerStatus188, 0x40); set(off::grainTempSelect, 2);
                                      // Sensor 2 is read at offset 89, giving 120 - 100 = 20. The
                                      // 0 at offset 93 would give 120 if the default sensor were
                                      // used by mistake.
                                      setLe16(off::grainTempSetpoint, 120); setLe16(89, 100); setLe16(93, 0); },
         8, "S308 [- 20 " + deg + "F]", "S308 [- 20 " + deg + "F]", kGreen},
        {"distance with unknown sensor", [] { set(off::setting224, 0x08); set(off::dryerStatus188, 0x40); set(off::grainTempSelect, 3); },
         8, "", "", kGreen},
        {"out of grain, half left", [] { set(off::outOfGrainSetpoint, 10); set(off::outOfGrainRemaining, 5); }, 9, "S307", "S307", kYellow},
        {"out of grain, just over half", [] { set(off::outOfGrainSetpoint, 10); set(off::outOfGrainRemaining, 5);
                                              set(off::outOfGrainRemaining + 1, 1); },
         9, "S307", "S307", kGreen},
        {"out of grain, quarter", [] { set(off::outOfGrainSetpoint, 4); set(off::outOfGrainRemaining, 1); }, 9, "S307", "S307", kRed},
        {"out of grain running", [] { set(off::outOfGrainSetpoint, 10); set(off::outOfGrainRemaining, 7); set(off::outOfGrainState, 1); },
         9, "S307  3:00", "S307  3:00", kGreen},
        {"out of grain, no setpoint", [] { set(off::outOfGrainRemaining, 7); set(off::outOfGrainState, 1); }, 9, "S307  -7:00",
         "S307  -7:00", kRed},
        {"unloading", [] { set(off::dryerStatus171, 0xE0); }, 10, "S306", "S306", kBlue},
        {"unload delay", [] { set(off::dryerStatus171, 0xA0); set(off::dryerStatus172, 0x01); set(off::unloadDelayState, 1);
                              set(off::unloadDelayRemaining, 2); set(off::unloadDelayRemaining + 1, 5); },
         10, "S306  2:05", "S306  2:05", kBlue},
        {"batch running", [] { set(off::dryerStatus171, 0xA0); set(off::dryerStatus188, 0x40); set(off::modeBits257, 1);
                               set(off::dryingMode, 1); },
         11, "S305", "S305", kRed},
        {"running", [] { set(off::dryerStatus171, 0xA0); set(off::dryerStatus188, 0x40); }, 12, "S303", "S303", kGreen},
        {"ready", [] { set(off::dryerStatus171, 0xA0); set(off::value271, 0xFD); }, 13, "S304", "S304", kBlue},
        {"stopped", [] { set(off::dryerStatus171, 0xA0); set(off::value271, 2); }, 14, "S302", "S302", kRed},
    };
    for (const auto& c : cases) {
        // SetUp runs once for the whole test, so the image must be cleared here or the bytes of
        // one case would leak into the next.
        s().reset();
        c.setUp();
        // Both views are taken from the same state and differ only in the blink argument. Row,
        // colour and alignment are checked in the on phase, the text in both.
        const StatusBarView on = statusBarView(s(), false, true);
        const StatusBarView offPhase = statusBarView(s(), false, false);
        EXPECT_EQ(on.row, c.row) << c.name;
        EXPECT_EQ(on.text().text, c.blinkOn) << c.name;
        EXPECT_EQ(offPhase.text().text, c.blinkOff) << c.name;
        EXPECT_EQ(on.text().colour, c.colour) << c.name;
        EXPECT_EQ(on.text().align, c.align) << c.name;
        EXPECT_EQ(on.text().rect, rectLTRB(5, 0, 390, 45));
        // Row 7 has the longer learning text and uses a smaller, lighter font than the other rows.
        EXPECT_EQ(on.text().font, c.row == 7 ? (FontSpec{Face::tahoma, 25, 500}) : (FontSpec{Face::tahoma, 28, 700})) << c.name;
    }
}

TEST_F(StatusBar, FanHeaterAlarmOverridesEverything)
{
    // Sets every bit in bytes that other rows depend on, so that many rows compete with the alarm.
    for (int offset : {off::autoStartBits, off::dryerStatus171, off::dryerStatus188, off::setting224, off::meterRollStatus})
        set(offset, 0xFF);
    set(118, 0x20);
    EXPECT_EQ(statusBarView(s(), false, true).row, 1);
    // Only fan/heater #1's entry counts.
    set(118, 0);
    set(117, 0x20);
    // The 0xFF bytes are still in place; only the alarm bit has moved from offset 118 to 117, so
    // some other row must win.
    EXPECT_NE(statusBarView(s(), false, true).row, 1);
}

TEST_F(StatusBar, MoistureControlEndNeedsFewerThan180Seconds)
{
    set(off::dryerStatus188, 0x40);
    set(off::setting224, 0x80);
    set(off::moistureControlMode, 0x05);
    // The time left is 3600 less this value. 3420 leaves exactly 180 seconds, which is not yet
    // fewer than 180; 3421 leaves 179, shown as 02:59.
    setLe16(off::value290, 3420);
    EXPECT_NE(statusBarView(s(), false, true).row, 6);
    setLe16(off::value290, 3421);
    EXPECT_EQ(statusBarView(s(), false, true).text().text, "S310 [02:59]");
    // 3600 - 3700 = -100 seconds, which splits into -1 minute and -40 seconds, each printed with
    // its own sign.
    setLe16(off::value290, 3700); // beyond the hour: the remaining time is negative
    EXPECT_EQ(statusBarView(s(), false, true).text().text, "S310 [-1:-40]");
}

TEST_F(StatusBar, DistanceInCelsius)
{
    set(off::setting224, 0x08);
    set(off::dryerStatus188, 0x40);
    // A distance is scaled by 5/9 without the offset of 32 that a temperature needs: 120 - 111 = 9
    // °F becomes 5 °C.
    setLe16(off::grainTempSetpoint, 120);
    setLe16(93, 111);
    EXPECT_EQ(statusBarView(s(), true, true).text().text, "S308 [- 5 " + deg + "C]");
}

// The arguments are remaining and setpoint in seconds. Of 600, half is 300 and a quarter is 150; a
// value exactly on a limit takes the lower colour, so 300 is yellow and 150 is red.
TEST_F(StatusBar, OutOfGrainColourBoundaries)
{
    EXPECT_EQ(outOfGrainColour(301, 600), kGreen);
    EXPECT_EQ(outOfGrainColour(300, 600), kYellow);
    EXPECT_EQ(outOfGrainColour(151, 600), kYellow);
    EXPECT_EQ(outOfGrainColour(150, 600), kRed);
    EXPECT_EQ(outOfGrainColour(0, 600), kRed);
    EXPECT_EQ(outOfGrainColour(0, 0), kRed);
    // With no setpoint the result is red whatever remains. Comparing with half of 0 would make
    // 3599 green, so zero has to be handled on its own.
    EXPECT_EQ(outOfGrainColour(3599, 0), kRed);
}

} // namespace
