// The rules of the moisture dialogs as tables: the keypad's entry and the value modes,
// the calibration steps and limits, the bushel multiplier and the bracket buttons.
#include "moisture/MoistureRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace moisture;
namespace off = dryer::off;

namespace {

// Every test that touches the shared dryer state holds one of these for its whole scope. The
// constructor wipes what earlier tests left and the destructor wipes what this one wrote; the
// destructor also runs when an ASSERT returns early.
struct Fresh {
    Fresh() { dryer::dryerState().reset(); }
    ~Fresh() { dryer::dryerState().reset(); }
    dryer::DryerState& s = dryer::dryerState();
};

} // namespace

// Keys as the operator types them; -1 is DELETE. What field 1146 shows after the last
// key and what ACCEPT stores.
TEST(MoistureKeypad, EntryTable)
{
    struct Case {
        std::vector<int> keys;
        const char* shown;
        uint16_t stored;
    };
    // Each digit appends as value * 10 + digit, and DELETE drops the last digit: 1, 5, 5 gives
    // 155, then DELETE leaves 15, shown as 01.5. Deleting at 0 stays at 0. In the last row the
    // fourth 0 would make 70000, past 65535, so the entry stays at 7000.
    const Case cases[] = {
        {{}, "00.0 %", 0},
        {{1, 5, 5}, "15.5 %", 155},
        {{1, 5, 5, -1}, "01.5 %", 15},
        {{1, 5, 5, -1, -1, -1, -1}, "00.0 %", 0},
        {{0, 0, 7}, "00.7 %", 7},
        {{2, 0, 0, 0}, "200.0 %", 2000},
        // 16 bits: a digit that would overflow is not taken, so 6553.5 stays 6553.5.
        {{6, 5, 5, 3, 5}, "6553.5 %", 65535},
        {{6, 5, 5, 3, 5, 9}, "6553.5 %", 65535},
        {{7, 0, 0, 0, 0}, "700.0 %", 7000},
    };
    for (const Case& c : cases) {
        // A new entry per row, so no digits carry over; the row without keys checks the starting
        // value.
        KeypadEntry e;
        for (int k : c.keys)
            k < 0 ? e.erase() : e.digit(k);
        EXPECT_EQ(keypadText(e.value).toStdString(), c.shown) << testing::PrintToString(c.keys);
        EXPECT_EQ(e.value, c.stored) << testing::PrintToString(c.keys);
    }
}

// Mode 3 is the moisture setpoint (high byte first, item 0x0C7), mode 4 the incoming
// moisture assumed during auto-start (low byte first, item 0x119).
TEST(MoistureKeypad, ModesStoreTheirFieldInItsByteOrder)
{
    Fresh f;
    // The two bytes differ, so a swapped byte order cannot pass.
    storePending(f.s, mode::moistureSetpoint, 0x0102);
    EXPECT_EQ(f.s.pendingU8(199), 0x01);
    EXPECT_EQ(f.s.pendingU8(200), 0x02);
    // The item address is also the offset of the field's first byte: 0x0C7 is 199, and 0x119 below
    // is 281.
    EXPECT_EQ(dryer::kItems[itemOf(mode::moistureSetpoint)].address, 0x0C7);
    storePending(f.s, mode::autoStartMoistureIn, 0x0304);
    EXPECT_EQ(f.s.pendingU8(281), 0x04);
    EXPECT_EQ(f.s.pendingU8(282), 0x03);
    EXPECT_EQ(dryer::kItems[itemOf(mode::autoStartMoistureIn)].address, 0x119);
    // Read back only after both stores, which also shows that storing one mode leaves the other's
    // bytes alone.
    EXPECT_EQ(pendingValue(f.s, mode::moistureSetpoint), 0x0102);
    EXPECT_EQ(pendingValue(f.s, mode::autoStartMoistureIn), 0x0304);
    // The first element has to spell out std::pair, because the bare braces after it take their
    // type from it.
    for (const auto& [m, valid] : {std::pair{3, true}, {4, true}, {0, false}, {5, false}, {-1, false}})
        EXPECT_EQ(validEntryMode(m), valid) << m;

    // Received values come from status, not from the pending bytes written above. 155 sits in the
    // second byte of the setpoint and 200 in the first byte of the auto-start value, so each reads
    // correctly only in its own byte order.
    f.s.status[199] = 0;
    f.s.status[200] = 155;
    f.s.status[281] = 200;
    f.s.status[282] = 0;
    EXPECT_EQ(setpointText(receivedValue(f.s, mode::moistureSetpoint)), "15.5 %");
    EXPECT_EQ(setpointText(receivedValue(f.s, mode::autoStartMoistureIn)), "20.0 %");
}

TEST(MoistureCalibration, StepsAndLimits)
{
    struct Case {
        int16_t from;
        bool up;
        int16_t to;
    };
    // Offsets are tenths, limited to -100 to 100. The limit only blocks a step that leads further
    // out: 150 stays on up but goes to 149 on down, so a value beyond the range walks back one
    // step at a time and is not pulled in at once.
    const Case cases[] = {
        {0, true, 1},       {0, false, -1},     {99, true, 100},  {100, true, 100},  {-100, false, -100},
        {-99, false, -100}, {-100, true, -99},  {150, true, 150}, {150, false, 149}, {-300, false, -300},
        {-300, true, -299},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepOffset(c.from, c.up), c.to) << c.from << (c.up ? " >>>" : " <<<");
    EXPECT_EQ(offsetText(-100), "-10.0");
    EXPECT_EQ(offsetText(5), "0.5");
    // The sign must survive although the whole part is 0: -5 / 10 is 0 in integer arithmetic and
    // carries no minus.
    EXPECT_EQ(offsetText(-5), "-0.5");
    EXPECT_EQ(offsetText(100), "10.0");
}

// The offsets are signed tenths, high byte first; each field with its own buttons.
TEST(MoistureCalibration, OffsetTableAndByteOrder)
{
    Fresh f;
    // These arrays are read in parallel by the index of kOffsets, so each needs kOffsetCount
    // entries in that same order.
    const int fields[] = {1146, 1148, 1156, 1153};
    const int downs[] = {1150, 1046, 1155, 1048};
    const int ups[] = {1149, 1045, 1154, 1047};
    const int offsets[] = {234, 232, 243, 241};
    const int items[] = {0x0EA, 0x0E8, 0x0F3, 0x0F1};
    for (int i = 0; i < kOffsetCount; ++i) {
        EXPECT_EQ(kOffsets[i].field, fields[i]);
        EXPECT_EQ(kOffsets[i].down, downs[i]);
        EXPECT_EQ(kOffsets[i].up, ups[i]);
        EXPECT_EQ(kOffsets[i].offset, offsets[i]);
        EXPECT_EQ(dryer::kItems[kOffsets[i].item].address, items[i]);
        // Label strings are numbered consecutively from 40, which ties the order of the table to
        // the order of the strings.
        EXPECT_EQ(kOffsets[i].labelString, 40 + i);
    }
    // -2 is 0xFFFE in 16-bit two's complement, hence 0xFF at 232 and 0xFE at 233.
    storePendingOffset(f.s, off::setting232, -2);
    EXPECT_EQ(f.s.pendingU8(232), 0xFF);
    EXPECT_EQ(f.s.pendingU8(233), 0xFE);
    EXPECT_EQ(pendingOffset(f.s, off::setting232), -2);
    // 0xFF9C is 65436 unsigned, and minus 65536 that is -100.
    f.s.status[234] = 0xFF;
    f.s.status[235] = 0x9C;
    EXPECT_EQ(receivedOffset(f.s, off::setting234), -100);
}

TEST(UnloadBushels, MultiplierLimitsAndTexts)
{
    struct Case {
        uint8_t from;
        bool up;
        uint8_t to;
    };
    // The range is 50 to 150, again blocking only steps that lead outward: 200 can go down to 199
    // and 10 up to 11.
    const Case cases[] = {{100, true, 101}, {149, true, 150}, {150, true, 150}, {50, false, 50},
                          {51, false, 50},  {200, true, 200}, {200, false, 199}, {10, true, 11}, {10, false, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(stepMultiplier(c.from, c.up), c.to) << int(c.from);
    EXPECT_EQ(multiplierText(100), "  100 %");
    // Whole units of 3600, truncated: 7199 is still 1. The largest 32-bit value gives 1193046, so
    // the argument must not pass through a signed type.
    EXPECT_EQ(totalBushelsText(7199), " 1");
    EXPECT_EQ(totalBushelsText(3600), " 1");
    EXPECT_EQ(totalBushelsText(0xFFFFFFFFu), " 1193046");
}

// Every button of the bracket setup on both pairs in both modes.
TEST(BracketedControl, ButtonTable)
{
    struct Case {
        const char* what;
        Bracket from;
        Pair pair;
        bool moisture;
        char button; // L limit up, l limit down, S step up, s step down
        Bracket to;
    };
    // Brackets read outer limit, inner limit, outer step, inner step. With moisture the limits run
    // 3 to 30 outside and 1 to 6 inside, with temperature 2 to 5 and up to 2. The inner limit may
    // equal the outer but not pass it. The outer step runs 3 to 30 and, going down, must stay
    // above the inner: 6 over 4 becomes 5, but 5 over 4 is blocked.
    const Case cases[] = {
        {"inner INC blocked by outer", {5, 5, 6, 3}, Pair::inner, true, 'L', {5, 5, 6, 3}},
        {"outer DEC blocked by inner", {5, 5, 6, 3}, Pair::outer, true, 'l', {5, 5, 6, 3}},
        {"outer INC", {6, 3, 6, 3}, Pair::outer, true, 'L', {7, 3, 6, 3}},
        {"outer INC at 30", {30, 3, 6, 3}, Pair::outer, true, 'L', {30, 3, 6, 3}},
        {"outer DEC to 3", {4, 2, 6, 3}, Pair::outer, true, 'l', {3, 2, 6, 3}},
        {"outer DEC at 3", {3, 2, 6, 3}, Pair::outer, true, 'l', {3, 2, 6, 3}},
        {"inner INC to 6", {10, 5, 6, 3}, Pair::inner, true, 'L', {10, 6, 6, 3}},
        {"inner INC at 6", {10, 6, 6, 3}, Pair::inner, true, 'L', {10, 6, 6, 3}},
        {"inner DEC at 1", {6, 1, 6, 3}, Pair::inner, true, 'l', {6, 1, 6, 3}},
        {"temp outer INC at 5", {5, 1, 6, 3}, Pair::outer, false, 'L', {5, 1, 6, 3}},
        {"temp outer INC", {4, 1, 6, 3}, Pair::outer, false, 'L', {5, 1, 6, 3}},
        {"temp outer DEC at 2", {2, 1, 6, 3}, Pair::outer, false, 'l', {2, 1, 6, 3}},
        {"temp outer DEC", {3, 1, 6, 3}, Pair::outer, false, 'l', {2, 1, 6, 3}},
        {"temp inner INC at 2", {5, 2, 6, 3}, Pair::inner, false, 'L', {5, 2, 6, 3}},
        {"temp inner INC", {5, 1, 6, 3}, Pair::inner, false, 'L', {5, 2, 6, 3}},
        {"temp inner INC blocked by outer", {2, 2, 6, 3}, Pair::inner, false, 'L', {2, 2, 6, 3}},
        {"outer step INC at 30", {6, 3, 30, 3}, Pair::outer, true, 'S', {6, 3, 30, 3}},
        {"outer step INC", {6, 3, 6, 3}, Pair::outer, true, 'S', {6, 3, 7, 3}},
        {"outer step DEC at 3", {6, 3, 3, 1}, Pair::outer, true, 's', {6, 3, 3, 1}},
        {"outer step DEC blocked by inner + 1", {6, 3, 5, 4}, Pair::outer, true, 's', {6, 3, 5, 4}},
        {"outer step DEC", {6, 3, 6, 4}, Pair::outer, true, 's', {6, 3, 5, 4}},
        {"inner step INC", {6, 3, 6, 3}, Pair::inner, true, 'S', {6, 3, 6, 4}},
        {"inner step INC above outer", {6, 3, 6, 7}, Pair::inner, true, 'S', {6, 3, 6, 7}},
        {"inner step INC at 10", {6, 3, 20, 10}, Pair::inner, true, 'S', {6, 3, 20, 10}},
        {"inner step DEC at 1", {6, 3, 6, 1}, Pair::inner, true, 's', {6, 3, 6, 1}},
    };
    for (const Case& c : cases) {
        Bracket b = c.from;
        // Only the limit buttons take the moisture flag; the steps have the same range in both
        // modes.
        switch (c.button) {
        case 'L': b = limitUp(b, c.pair, c.moisture); break;
        case 'l': b = limitDown(b, c.pair, c.moisture); break;
        case 'S': b = stepUp(b, c.pair); break;
        case 's': b = stepDown(b, c.pair); break;
        }
        // Compares the whole bracket, so a button that also changes a neighbouring value fails
        // too.
        EXPECT_EQ(b, c.to) << c.what;
    }
    // The steps default to 6 and 3 in both modes; only the limits differ. The extra parentheses
    // keep the macro from splitting the braces at their commas.
    EXPECT_EQ(bracketDefaults({}, true), (Bracket{6, 3, 6, 3}));
    EXPECT_EQ(bracketDefaults({}, false), (Bracket{3, 1, 6, 3}));
}

// Bits 0 to 2 are the scheme; bit 7 (automatic) and bit 6 do not change it.
TEST(BracketedControl, TheSchemeBitsChooseMoistureOrTemperature)
{
    // The three bits are compared as one number: 0xC4 and 0x0C both reduce to 4, while 6 matches
    // neither scheme although it shares bit 2 with 4 and 5.
    struct Case {
        uint8_t mode;
        bool moisture, temperatureFive;
    } cases[] = {{4, true, false},     {0x84, true, false},  {0xC4, true, false}, {0x0C, true, false},
                 {5, false, true},     {0x85, false, true},  {1, false, false},   {0x83, false, false},
                 {6, false, false},    {0, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(moistureBrackets(c.mode), c.moisture) << int(c.mode);
        EXPECT_EQ(temperatureFiveSpeeds(c.mode), c.temperatureFive) << int(c.mode);
    }
}

// What a dryer reports beyond the buttons' ranges comes to the nearest value they allow.
TEST(BracketedControl, ValuesFromTheDryerComeIntoRange)
{
    // The inner limit is held to its own maximum and to the outer limit: with 4 outside, an inner
    // 9 ends at 4, not 6.
    struct Case {
        Bracket from;
        bool moisture;
        Bracket to;
    } cases[] = {
        {{0, 0, 0, 0}, true, {3, 1, 3, 1}},          {{0, 0, 0, 0}, false, {2, 1, 3, 1}},
        {{200, 9, 40, 20}, true, {30, 6, 30, 10}},   {{200, 9, 40, 20}, false, {5, 2, 30, 10}},
        {{5, 5, 6, 3}, true, {5, 5, 6, 3}},          {{4, 9, 6, 3}, true, {4, 4, 6, 3}},
        {{6, 3, 6, 3}, false, {5, 2, 6, 3}},         {{3, 1, 6, 3}, false, {3, 1, 6, 3}},
    };
    for (const Case& c : cases) {
        const Bracket b = bracketIntoRange(c.from, c.moisture);
        EXPECT_EQ(b, c.to) << int(c.from.outer) << " " << c.moisture;
        EXPECT_TRUE(bracketWithinLimits(b, c.moisture));
    }
    // Unlike stepMultiplier, which moves a stray value by one, this goes straight to the nearest
    // bound: 151 becomes 150 and 0 becomes 50.
    for (const auto& [from, to] : {std::pair{0, 50}, {49, 50}, {50, 50}, {120, 120}, {150, 150}, {151, 150}, {255, 150}})
        EXPECT_EQ(multiplierIntoRange(static_cast<uint8_t>(from)), to) << from;
}

// A long walk of random presses never leaves the limits the buttons define.
TEST(BracketedControl, RandomPressesStayWithinLimits)
{
    // A fixed seed repeats the same presses on every run, so the index in a failure message can be
    // reproduced. The product wraps modulo 2^32, and the result is taken from the upper bits
    // because the low bits of such a generator repeat quickly.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (bool moisture : {true, false}) {
        // The walk has to begin within the limits, since the buttons block outward steps but do
        // not pull a stray value in.
        Bracket b = bracketDefaults({}, moisture);
        for (int i = 0; i < 20000; ++i) {
            const Pair pair = next() % 2 ? Pair::outer : Pair::inner;
            switch (next() % 4) {
            case 0: b = limitUp(b, pair, moisture); break;
            case 1: b = limitDown(b, pair, moisture); break;
            case 2: b = stepUp(b, pair); break;
            default: b = stepDown(b, pair); break;
            }
            ASSERT_TRUE(bracketWithinLimits(b, moisture)) << i;
            ASSERT_LE(b.inner, b.outer) << i;
        }
    }
}

TEST(BracketedControl, ColumnTexts)
{
    Fresh f;
    f.s.status[199] = 0;
    f.s.status[200] = 155;
    f.s.status[off::grainTempSetpoint] = 105;
    // The base shows as ten times its byte, 5 as 50, and the steps as five times theirs: 6 as +30
    // and 3 as -15.
    f.s.status[off::mcBracketBase] = 5;
    const BracketTexts m = bracketTexts(f.s, {6, 3, 6, 3}, true, false);
    EXPECT_EQ(m.setpoint, "15.5 %");
    EXPECT_EQ(m.plusOuter, "+0.6 %");
    EXPECT_EQ(m.minusInner, "-0.3 %");
    EXPECT_EQ(m.stepPlusOuter, "+30");
    EXPECT_EQ(m.stepMinusInner, "-15");
    EXPECT_EQ(m.base, "50");
    // The same limits now count whole degrees instead of tenths of a percent, so 3 reads +3 and
    // not +0.3.
    const BracketTexts t = bracketTexts(f.s, {3, 1, 6, 3}, false, false);
    EXPECT_EQ(t.setpoint, QString::fromUtf8("105 \u00B0F"));
    EXPECT_EQ(t.plusOuter, QString::fromUtf8("+3 \u00B0F"));
    EXPECT_EQ(t.minusInner, QString::fromUtf8("-1 \u00B0F"));
    // The last argument selects the unit without the degree sign.
    EXPECT_EQ(bracketTexts(f.s, {3, 1, 6, 3}, false, true).plusOuter, "+3 F");
}
