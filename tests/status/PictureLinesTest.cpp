/*
 * Checks the functions that turn raw dryer state into the single text lines of the picture. The
 * plain number formats come first; the later tests write bytes into the shared state, pass it to a
 * line function through s() and compare the whole text, so wording, unit and rounding are pinned
 * together. An expected text such as "S291" stands for string number 291, followed by a value
 * where the line has one. What a test writes stays in the state until it is overwritten, so the
 * order of the writes matters.
 */
#include "status/PictureLines.h"
#include "tests/status/StateFixture.h"

using namespace status;
using namespace screen;
namespace off = dryer::off;

namespace {

class PictureLines : public StateTest {};


// Celsius is five ninths of the distance from 32, cut toward zero: 33 gives 0.55 and shows 0,
// while 0 gives -17.8 and shows -17, not -18. 32767 is the largest signed 16-bit value, and the
// multiplication by 5 needs more than 16 bits.
TEST_F(PictureLines, TemperatureTextInBothUnits)
{
    struct Case {
        int f;
        QString fahrenheit, celsius;
    } cases[] = {
        {212, "212" + deg + "F", "100" + deg + "C"}, {-40, "-40" + deg + "F", "-40" + deg + "C"},
        {33, "33" + deg + "F", "0" + deg + "C"},     {0, "0" + deg + "F", "-17" + deg + "C"},
        {32767, "32767" + deg + "F", "18186" + deg + "C"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(temperatureText(c.f, false), c.fahrenheit);
        EXPECT_EQ(temperatureText(c.f, true), c.celsius);
    }
    // The degree sign is character 176.
    EXPECT_EQ(temperatureText(1, false).at(1).unicode(), 176);
}

TEST_F(PictureLines, TenthsAndTwoDigitFormats)
{
    EXPECT_EQ(tenthsPercent(0), "0.0%");
    EXPECT_EQ(tenthsPercent(1234), "123.4%");
    EXPECT_EQ(tenthsPercent(65535), "6553.5%");
    EXPECT_EQ(twoDigits(5), "05");
    EXPECT_EQ(twoDigits(40), "40");
    // The minus sign counts toward the width of two, so no zero is put in front of the 5.
    EXPECT_EQ(twoDigits(-5), "-5");
    EXPECT_EQ(tenthsFahrenheitToCelsius(2120), 1000);
    // Input and result are both tenths of a degree: (1000 - 320) x 5 / 9 is 377.7, cut to 377.
    EXPECT_EQ(tenthsFahrenheitToCelsius(1000), 377);
}

// Drying modes 1 and 3 have names of their own. In mode 0 the control mode chooses, and values
// without a name, here 0, 6 and 7, share string 290.
TEST_F(PictureLines, ModeNameLine)
{
    struct Case {
        uint8_t dryingMode, controlMode;
        QString expected;
    } cases[] = {
        {1, 2, "S291"}, {3, 4, "S292"}, {0, 2, "3 SPEED"}, {0, 0xC4, "S77"}, {0, 3, "S79"},
        {0, 1, "S265"}, {0, 5, "S289"}, {0, 0, "S290"},   {0, 6, "S290"},  {0, 7, "S290"},
    };
    for (const auto& c : cases) {
        set(off::dryingMode, c.dryingMode);
        set(off::moistureControlMode, c.controlMode);
        EXPECT_EQ(modeNameLine(s()), c.expected) << int(c.dryingMode) << "/" << int(c.controlMode);
    }
}

// In drying mode 1 the batch bits choose among strings 264 to 268. In mode 0 the top bit of the
// control mode matters: 0x81 gives green string 269, 0x01 red string 270. Under control mode 2
// value201 decides instead: 6 is green, 4 is red.
TEST_F(PictureLines, DryingStateLineTextAndColour)
{
    const QColor green(0, 255, 0), red(255, 0, 0);
    struct Case {
        uint8_t dryingMode, controlMode, batchBits, setting224, value201, status179;
        QString text;
        QColor colour;
    } cases[] = {
        {1, 0, 0x30, 0, 0, 0, "S264", green},    {1, 0, 0x20, 0, 0, 0, "S265", green},
        {1, 0, 0x10, 0, 0, 0, "S266", green},    {1, 0, 0x40, 0, 0, 0, "S267", green},
        {1, 0x81, 0x00, 0, 0, 0, "S268", green}, {0, 0xC1, 0, 0, 0, 0, "S33", green},
        {0, 0x81, 0, 0, 0, 0, "S269", green},    {0, 0x01, 0, 0, 0, 0, "S270", red},
        {0, 0x84, 0, 0x80, 0, 0, "S271", green}, {0, 0x85, 0, 0x80, 0, 0, "S34", green},
        {0, 0x84, 0, 0x00, 0, 0, "S34", green},  {0, 0x04, 0, 0x80, 0, 0, "S270", red},
        {0, 0x02, 0, 0, 6, 0, "S34", green},     {0, 0x02, 0, 0, 4, 0, "S270", red},
        {2, 0x00, 0, 0, 3, 0, "S34", green},     {0, 0x03, 0, 0, 5, 0, "S270", red},
        {3, 0x00, 0, 0, 0, 0x00, "S34", green},  {3, 0x06, 0, 0, 0, 0x02, "S270", red},
    };
    // Each row writes all six bytes, because the state is not reset between rows and a leftover
    // value could send the next row down another branch.
    for (const auto& c : cases) {
        set(off::dryingMode, c.dryingMode);
        set(off::moistureControlMode, c.controlMode);
        set(off::modeBits257, c.batchBits);
        set(off::setting224, c.setting224);
        set(off::value201, c.value201);
        set(off::dryerStatus179, c.status179);
        const ColouredText line = dryingStateLine(s());
        EXPECT_EQ(line.text, c.text) << int(c.dryingMode) << "/" << int(c.controlMode);
        EXPECT_EQ(line.colour, c.colour) << c.text.toStdString();
    }
}

// Bit 1 of autoStartStatus comes before the stage: the first two rows differ only in that bit and
// give "AS 42" and "S272 42". Control mode 0x03 adds value223 as a decimal, so 42 and 9 read
// "42.9", and 0x40 shows its string without a number.
TEST_F(PictureLines, StageLine)
{
    struct Case {
        uint8_t autoStatus, controlMode, value201, value220, speed155, value223;
        QString expected;
    } cases[] = {
        {0x02, 0x02, 5, 0, 0, 0, "AS 42"},    {0, 0x02, 5, 0, 0, 0, "S272 42"},   {0, 0x02, 6, 0, 0, 0, "S274 42"},
        {0, 0x02, 1, 0, 0, 0, "S273 42"},     {0, 0x84, 0, 4, 0, 0, "S272 42"},   {0, 0x85, 0, 0xFB, 0, 0, "S275 42"},
        {0, 0x84, 0, 1, 0, 0, "S276 42"},     {0, 0x84, 0, 0, 0, 0, "S274 42"},   {0, 0x84, 0, 6, 0, 0, "S273 42"},
        {0, 0x04, 0, 4, 0, 0, "S274 42"},     {0, 0x01, 0, 0, 2, 0, "S272 42"},   {0, 0x03, 0, 0, 7, 9, "S273 42.9"},
        {0, 0x40, 0, 0, 0, 0, "S277"},        {0, 0x00, 0, 0, 0, 0, "S278 42"},
    };
    set(off::value245, 42);
    for (const auto& c : cases) {
        set(off::autoStartStatus, c.autoStatus);
        set(off::moistureControlMode, c.controlMode);
        set(off::value201, c.value201);
        set(off::value220, c.value220);
        set(off::meterRollSpeed, c.speed155);
        set(off::value223, c.value223);
        EXPECT_EQ(stageLine(s()), c.expected);
    }
}

TEST_F(PictureLines, MeterRollSpeedCapacityAndTotals)
{
    setBe16(off::value197, 1234);
    EXPECT_EQ(meterRollSpeedLine(s()), "S282 123.4");
    set(off::dryerType225, 0x20);
    // Type bit 0x20 moves the decimal point: the same 1234 is now read as hundredths.
    EXPECT_EQ(meterRollSpeedLine(s()), "S282 12.34");
    setBe16(off::value197, 1205);
    // The remainder needs its leading zero. 1205 is 12 and 5 hundredths, and without the zero it
    // would read 12.5.
    EXPECT_EQ(meterRollSpeedLine(s()), "S282 12.05");

    setBe16(off::bushelsPerHour, 1000);
    EXPECT_EQ(capacityLine(s(), false), "S280 1000");
    // 1000 x 0.0254 is 25.4, cut to 25.
    EXPECT_EQ(capacityLine(s(), true), "S279 25");

    // The counter is stored low byte first, so these bytes are 0x0E10 = 3600, and 3600 counts make
    // one bushel.
    const uint8_t bytes[4] = {0x10, 0x0E, 0x00, 0x00};
    for (int i = 0; i < 4; ++i)
        set(off::totalBushelCounter + i, bytes[i]);
    EXPECT_EQ(totalBushelsLine(s(), false), "S284 1");
    for (int i = 0; i < 4; ++i)
        set(off::totalBushelCounter + i, (7199 >> (8 * i)) & 0xFF);
    // 7199 is one count short of two bushels; the division cuts and does not round.
    EXPECT_EQ(totalBushelsLine(s(), false), "S284 1");
    const uint32_t big = 3600u * 1000u;
    for (int i = 0; i < 4; ++i)
        set(off::totalBushelCounter + i, (big >> (8 * i)) & 0xFF);
    EXPECT_EQ(totalBushelsLine(s(), true), "S283 25");
    for (int i = 0; i < 4; ++i)
        set(off::totalBushelCounter + i, 0xFF);
    // The counter must be read as unsigned: 4294967295 / 3600 is 1193046, whereas a signed -1
    // would give 0.
    EXPECT_EQ(totalBushelsLine(s(), false), "S284 1193046");

    // The option bit hides all three behind string 281.
    set(off::optionBits49, 0x20);
    EXPECT_EQ(meterRollSpeedLine(s()), "S281");
    EXPECT_EQ(capacityLine(s(), true), "S281");
    EXPECT_EQ(totalBushelsLine(s(), false), "S281");
}

TEST_F(PictureLines, GrainOutMoistureOptionAndSetpointLines)
{
    setBe16(off::dischargeGrainTemp, 1009);
    EXPECT_EQ(grainOutLine(s(), false), "100 " + deg + "F");
    // The conversion runs before the tenths are dropped: 100.9 F is 38.2 C. Converting the
    // displayed 100 would give 37.
    EXPECT_EQ(grainOutLine(s(), true), "38 " + deg + "C");

    setBe16(off::moistureOut, 152);
    EXPECT_EQ(moistureOutLine(s()), "15.2%");
    setBe16(off::moistureSetpoint, 155);
    EXPECT_EQ(moistureSetpointLine(s()), "S288: 15.5%");
    setBe16(off::percent247, 12);
    setBe16(off::percent249, 1000);
    EXPECT_EQ(batchValueLines(s())[0], "1.2%");
    EXPECT_EQ(batchValueLines(s())[1], "100.0%");
    setBe16(off::batchCounter, 513);
    EXPECT_EQ(batchCounterLine(s()), "S296 513");

    EXPECT_EQ(optionTextLine(s()), "S287");
    set(off::value292, 0x02);
    EXPECT_EQ(optionTextLine(s()), "S286");
    set(off::value292, 0x03);
    // With both low bits set, bit 0 decides.
    EXPECT_EQ(optionTextLine(s()), "S285");
}

TEST_F(PictureLines, SelectedGrainTemperatureAndModeTests)
{
    setLe16(93, 100);
    setLe16(91, 110);
    setLe16(89, static_cast<uint16_t>(-5));
    // Selectors 0, 1 and 2 read offsets 93, 91 and 89, and 3 falls back to 93. The -5 proves the
    // word is read as signed; unsigned it would be 65531.
    const int expected[] = {100, 110, -5, 100};
    for (int sel = 0; sel < 4; ++sel) {
        set(off::grainTempSelect, sel);
        EXPECT_EQ(selectedGrainTemperature(s()), expected[sel]);
    }
    // T1 and T2 differ for control mode 0x0D and for drying mode 1 with batch bit 0x10 or 0x20,
    // which satisfy T1 only. 0x09 satisfies neither although its bit 0 is set, so a test of that
    // bit alone is not enough.
    struct Case {
        uint8_t controlMode, dryingMode, batchBits;
        bool t1, t2;
    } cases[] = {
        {0x01, 0, 0, true, true},      {0xC1, 0, 0, true, true},      {0x05, 0, 0, true, true},
        {0x0D, 0, 0, true, false},     {0x09, 0, 0, false, false},    {0x00, 1, 0x10, true, false},
        {0x00, 1, 0x20, true, false},  {0x00, 3, 0x30, false, false}, {0x04, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        set(off::moistureControlMode, c.controlMode);
        set(off::dryingMode, c.dryingMode);
        set(off::modeBits257, c.batchBits);
        EXPECT_EQ(temperatureControlT1(s()), c.t1) << int(c.controlMode);
        EXPECT_EQ(temperatureControlT2(s()), c.t2) << int(c.controlMode);
    }
}

} // namespace
