// Key rules of the timer and temperature editors, ACCEPT with its range check and the
// Celsius entry, the request filling, and the word wrap.
#include "setup/KeypadEditors.h"
#include "setup/KeypadRules.h"

#include "tests/setup/SetupFixture.h"

#include <QStringList>

#include <random>
#include <string>
#include <vector>

using namespace setup;
namespace off = dryer::off;

namespace {

// Keys as tokens: "L7" left digit 7, "R3" right digit 3, "LD"/"RD" the DELETE keys,
// "DEF" DEFAULT.
void pressTimerKeys(TimerEditRequest& r, const std::string& keys)
{
    // Splits the string at blanks and applies one token at a time to the same request, so digit
    // counts and the first-key flag carry over from key to key as in a real session.
    size_t i = 0;
    while (i < keys.size()) {
        while (i < keys.size() && keys[i] == ' ')
            ++i;
        size_t j = keys.find(' ', i);
        if (j == std::string::npos)
            j = keys.size();
        const std::string k = keys.substr(i, j - i);
        i = j;
        // Blanks at the end of the string leave an empty token; without this check k[0] would
        // match no key and be reported as a bad one.
        if (k.empty())
            continue;
        // The whole-word tokens must be tested before the prefixes. Otherwise "LD" would reach the
        // 'L' branch and pass 'D' - '0' = 20 as a digit.
        if (k == "DEF")
            timerDefault(r);
        else if (k == "LD")
            timerDelete(r, TimerField::left);
        else if (k == "RD")
            timerDelete(r, TimerField::right);
        else if (k[0] == 'L')
            timerDigit(r, TimerField::left, k[1] - '0');
        else if (k[0] == 'R')
            timerDigit(r, TimerField::right, k[1] - '0');
        else
            ADD_FAILURE() << "bad key " << k;
    }
}

// "7" a digit, "D" DELETE, "C" CLEAR, "F" DEFAULT.
void pressTemperatureKeys(TemperatureEditRequest& r, const std::string& keys, bool si = false)
{
    // Each key is one character, so blanks are optional here. The unit matters to DEFAULT alone,
    // since the default is kept in Fahrenheit while digits are taken in the unit being shown.
    for (char c : keys) {
        if (c == ' ')
            continue;
        if (c >= '0' && c <= '9')
            temperatureDigit(r, c - '0');
        else if (c == 'D')
            temperatureDelete(r);
        else if (c == 'C')
            temperatureClear(r);
        else if (c == 'F')
            temperatureDefault(r, si);
        else
            ADD_FAILURE() << "bad key " << c;
    }
}

// The expected digit counts are part of the rules, not a detail: they decide whether the next
// digit is appended, replaces the field or is refused.
struct TimerCase {
    const char* name;
    uint8_t left, right;           // values when the editor opens
    uint8_t leftDefault, rightDefault;
    const char* keys;
    int expectLeft, expectRight, expectLeftDigits, expectRightDigits;
};

} // namespace

TEST(TimerKeys, FollowTheirRules)
{
    // A digit that would carry a field past its width is dropped and the field is closed by
    // setting its count to the maximum. Left 2 5 3 would give 253, so 25 stays with count 3; right
    // 6 5 would give 65, so 6 stays with count 2. A leading zero does not count, which is why left
    // 0 0 5 ends as 5 with count 1. DELETE divides by ten, except as the first key, when it
    // empties the field: 37 becomes 0, not 3.
    const TimerCase cases[] = {
        // The examples of the editor's description.
        {"left 2 5 3 refuses the third digit", 0, 0, 1, 0, "L2 L5 L3", 25, 0, 3, 0},
        {"left 2 4 9", 0, 0, 1, 0, "L2 L4 L9", 249, 0, 3, 0},
        {"right 6 5 refuses the second digit", 0, 0, 1, 0, "R6 R5", 0, 6, 0, 2},
        {"right 5 9", 0, 0, 1, 0, "R5 R9", 0, 59, 0, 2},
        {"right 0 0 leaves 00 and no digit", 0, 17, 1, 0, "R0 R0", 0, 0, 0, 0},
        {"DELETE first clears the left field", 37, 12, 1, 0, "LD", 0, 12, 0, 0},
        {"DELETE first clears the right field", 37, 45, 1, 0, "RD", 37, 0, 0, 0},
        // Boundaries of the fields.
        {"left 1 0 0", 0, 0, 1, 0, "L1 L0 L0", 100, 0, 3, 0},
        {"left 9 9 9 stops at two digits", 0, 0, 1, 0, "L9 L9 L9", 99, 0, 3, 0},
        {"left 2 4 9 1: a fourth digit is ignored", 0, 0, 1, 0, "L2 L4 L9 L1", 249, 0, 3, 0},
        {"left 2 4 DELETE", 0, 0, 1, 0, "L2 L4 LD", 2, 0, 1, 0},
        {"left 2 4 9 DELETE DELETE DELETE", 0, 0, 1, 0, "L2 L4 L9 LD LD LD", 0, 0, 0, 0},
        {"left 0 keeps the digit count at 0", 0, 0, 1, 0, "L0 L0 L5", 5, 0, 1, 0},
        {"right 5 9 1: a third digit is ignored", 0, 0, 1, 0, "R5 R9 R1", 0, 59, 0, 2},
        {"right 0 5", 0, 0, 1, 0, "R0 R5", 0, 5, 0, 1},
        {"right 5 DELETE", 0, 0, 1, 0, "R5 RD", 0, 0, 0, 0},
        {"right 5 9 DELETE", 0, 0, 1, 0, "R5 R9 RD", 0, 5, 0, 1},
        // One first-key flag for both fields: only the first key clears.
        {"a left key first leaves the right field", 7, 30, 1, 0, "L1", 1, 30, 1, 0},
        {"the right field is not cleared after a left key", 7, 30, 1, 0, "L1 RD", 1, 3, 1, 0},
        {"the left field is not cleared after a right key", 7, 30, 1, 0, "R1 LD", 0, 1, 0, 1},
        // DEFAULT.
        {"DEFAULT 8:00", 3, 3, 8, 0, "DEF", 8, 0, 1, 0},
        {"DEFAULT 8:00 then a digit appends", 3, 3, 8, 0, "DEF L5", 85, 0, 2, 0},
        {"DEFAULT 60:00 then a digit is refused", 3, 3, 60, 0, "DEF L1", 60, 0, 3, 0},
        {"DEFAULT 0:30 then a right digit is refused", 3, 3, 0, 30, "DEF R5", 0, 30, 1, 2},
        {"DEFAULT as the first key: the next key still clears", 3, 3, 0, 0, "DEF R5", 0, 5, 1, 1},
        {"DEFAULT 120 gives three left digits", 3, 3, 120, 0, "DEF LD", 12, 0, 2, 0},
    };
    // Each case starts from a new request, so digit counts and the first-key flag begin at their
    // initial values. The limits stay unset because the key rules do not apply them; that is left
    // to ACCEPT.
    for (const TimerCase& c : cases) {
        TimerEditRequest r;
        r.leftValue = c.left;
        r.rightValue = c.right;
        r.leftDefault = c.leftDefault;
        r.rightDefault = c.rightDefault;
        pressTimerKeys(r, c.keys);
        EXPECT_EQ(r.leftValue, c.expectLeft) << c.name;
        EXPECT_EQ(r.rightValue, c.expectRight) << c.name;
        EXPECT_EQ(r.leftDigits, c.expectLeftDigits) << c.name;
        EXPECT_EQ(r.rightDigits, c.expectRightDigits) << c.name;
    }
}

namespace {

// expectDigits is the editor's internal count, which stops at 2 even when three digits are shown:
// 185 ends with count 2.
struct TemperatureCase {
    const char* name;
    uint16_t start, defaultValue;
    const char* keys;
    int expectValue, expectDigits;
};

} // namespace

TEST(TemperatureKeys, FollowTheirRules)
{
    // The count is not simply the number of digits on display. After 1 2 DELETE DELETE the value
    // is 0 but the count is 2, and a following 3 still gives 3. A default of 7 leaves the count at
    // 0, so the next digit replaces it (4, not 74), while a default of 50 counts as one digit and
    // the 4 is appended, giving 504.
    const TemperatureCase cases[] = {
        {"DEFAULT 180, DELETE, 5", 150, 180, "FD5", 185, 2},
        {"the first digit clears the value", 180, 180, "185", 185, 2},
        {"a fourth digit is refused", 180, 180, "2537", 253, 2},
        {"999", 180, 180, "9999", 999, 2},
        {"DELETE first clears", 180, 180, "D", 0, 1},
        {"DELETE first, then three digits", 180, 180, "D555", 555, 2},
        {"two DELETEs after two digits", 180, 180, "12DD", 0, 2},
        {"a digit after a DELETE at the end", 180, 180, "12DD3", 3, 2},
        {"CLEAR first keeps the first-key flag", 180, 180, "C7", 7, 1},
        {"CLEAR after digits", 180, 180, "12C", 0, 0},
        {"DEFAULT below 10 keeps the count at 0", 180, 7, "F4", 4, 1},
        {"DEFAULT 50 gives one digit", 180, 50, "F4", 504, 2},
        {"DEFAULT 105 gives two", 180, 105, "FD", 10, 1},
    };
    for (const TemperatureCase& c : cases) {
        TemperatureEditRequest r;
        r.value = c.start;
        r.defaultValue = c.defaultValue;
        // No unit is passed, so DEFAULT takes defaultValue unchanged, in Fahrenheit.
        pressTemperatureKeys(r, c.keys);
        EXPECT_EQ(r.value, c.expectValue) << c.name;
        EXPECT_EQ(r.digits, c.expectDigits) << c.name;
    }
}

class AcceptTest : public setuptest::SetupFixture {};

TEST_F(AcceptTest, TimerStoresOnlyWithinTheLimits)
{
    // The limits are listed as maximum, default and minimum, each as left then right. They are
    // compared as one total: 9:59 is 599 and passes a maximum of 10:00, or 600, although its right
    // field 59 is above the right maximum of 0.
    struct Case {
        const char* name;
        TimerLimits limits;
        int left, right;
        bool stored;
    } cases[] = {
        {"load delay 0:00 is refused", {10, 0, 1, 0, 0, 1}, 0, 0, false},
        {"load delay 0:01", {10, 0, 1, 0, 0, 1}, 0, 1, true},
        {"load delay 10:00", {10, 0, 1, 0, 0, 1}, 10, 0, true},
        {"load delay 10:01 is refused", {10, 0, 1, 0, 0, 1}, 10, 1, false},
        {"load delay 9:59", {10, 0, 1, 0, 0, 1}, 9, 59, true},
        {"out of grain 0:00", {30, 0, 8, 0, 0, 0}, 0, 0, true},
        {"fan delay 0:25", {0, 25, 0, 3, 0, 1}, 0, 25, true},
        {"fan delay 0:26 is refused", {0, 25, 0, 3, 0, 1}, 0, 26, false},
        {"fan delay 1:00 is refused", {0, 25, 0, 3, 0, 1}, 1, 0, false},
        {"cool 60:00", {60, 0, 20, 0, 0, 0}, 60, 0, true},
        {"cool 61:00 is refused", {60, 0, 20, 0, 0, 0}, 61, 0, false},
        {"batch 200:00", {200, 0, 60, 0, 0, 0}, 200, 0, true},
        {"batch 200:01 is refused", {200, 0, 60, 0, 0, 0}, 200, 1, false},
    };
    for (const Case& c : cases) {
        setuptest::resetState();
        // Puts 7 in both pending bytes so that the check after a refusal means something. Opening
        // the request replaces them with the status value 0, and a refused ACCEPT must leave that
        // 0 alone.
        state().setPending(off::loadDelaySetpoint, 7);
        state().setPending(off::loadDelaySetpoint + 1, 7);
        TimerEditRequest r = timerRequestFor(state(), off::loadDelaySetpoint, dryer::itemLoadDelaySetpoint, c.limits);
        // Sets the fields directly, bypassing the digit rules, so this test depends on nothing but
        // the range check and the store.
        r.leftValue = static_cast<uint8_t>(c.left);
        r.rightValue = static_cast<uint8_t>(c.right);
        EXPECT_EQ(acceptTimer(r, state()), c.stored) << c.name;
        // The flag is what queues the item for the dryer, so it must follow the result exactly:
        // set with a stored value, clear after a refusal.
        EXPECT_EQ(state().flag(dryer::itemLoadDelaySetpoint), c.stored) << c.name;
        EXPECT_EQ(state().pendingU8(off::loadDelaySetpoint), c.stored ? c.left : 0) << c.name;
        EXPECT_EQ(state().pendingU8(off::loadDelaySetpoint + 1), c.stored ? c.right : 0) << c.name;
    }
}

TEST_F(AcceptTest, TemperatureInFahrenheitStoresTheValueLowByteFirst)
{
    // Both limits are inclusive: 50 and 250 are stored, 49 and 251 refused.
    struct Case {
        uint16_t min, max, value;
        bool stored;
    } cases[] = {
        {50, 250, 50, true}, {50, 250, 49, false}, {50, 250, 250, true}, {50, 250, 251, false},
        {50, 160, 161, false}, {50, 160, 160, true}, {50, 180, 180, true}, {50, 250, 999, false},
    };
    for (const Case& c : cases) {
        setuptest::resetState();
        // The status value of 180 is copied into the pending image on opening, so 180 is what
        // remains there after a refusal.
        setStatusLe16(69, 180);
        TemperatureEditRequest r = temperatureRequestFor(state(), 69, dryer::itemPlenumSetpoint1, c.min, c.max, 180);
        r.value = c.value;
        EXPECT_EQ(acceptTemperature(r, false, state()), c.stored) << c.value;
        EXPECT_EQ(state().flag(dryer::itemPlenumSetpoint1), c.stored) << c.value;
        EXPECT_EQ(pendingLe16(69), c.stored ? c.value : 180) << c.value;
    }
}

TEST_F(AcceptTest, CelsiusEntriesOfTheExamples)
{
    // 14 C shows why the plain conversion is not enough. It is 57.2 F, and 57 would read back as
    // (285 - 160) / 9 = 13, so 58 is stored. At the edges, 9 C is 48.2 F and 122 C is 251.6 F,
    // both outside 50..250. Zero can mark a refusal because no stored value can lie below the
    // minimum of 50.
    struct Case {
        uint16_t celsius;
        int storedF; // 0: refused
    } cases[] = {{121, 251}, {11, 53}, {14, 58}, {10, 50}, {12, 55}, {13, 57}, {9, 0}, {122, 0}, {0, 0}};
    for (const Case& c : cases) {
        TemperatureEditRequest r;
        r.min = 50;
        r.max = 250;
        r.value = c.celsius;
        // Calls the conversion and range check alone, with no shared state. An empty optional
        // means refused, and value_or(-1) turns an unexpected refusal into a mismatch instead of
        // an exception.
        const std::optional<int> f = temperatureToStore(r, true);
        if (c.storedF == 0)
            EXPECT_FALSE(f.has_value()) << c.celsius;
        else
            EXPECT_EQ(f.value_or(-1), c.storedF) << c.celsius;
    }
}

TEST_F(AcceptTest, EveryWholeCelsiusValueOfThePlenumRangeComesBack)
{
    // The plenum range 50..250 F is entered as 10..121 C; each must show again as the
    // same C once the dryer echoes the stored F.
    int accepted = 0;
    // Runs well past both ends of the range, so refusals are checked as closely as accepted
    // values.
    for (int c = 0; c <= 200; ++c) {
        setuptest::resetState();
        dryer::decoderState().siUnits.store(1);
        setStatusLe16(69, 180);
        TemperatureEditRequest r = temperatureRequestFor(state(), 69, dryer::itemPlenumSetpoint1, 50, 250, 180);
        r.value = static_cast<uint16_t>(c);
        const bool stored = acceptTemperature(r, true, state());
        // 10 C is exactly 50 F and 121 C is 249.8 F, so these are the outermost whole degrees that
        // fit.
        EXPECT_EQ(stored, c >= 10 && c <= 121) << c;
        if (!stored)
            continue;
        ++accepted;
        const int f = pendingLe16(69);
        EXPECT_EQ(dryer::fahrenheitToCelsius(f), c) << c << " C stored as " << f << " F";
        EXPECT_GE(f, 50);
        // The bound is the maximum of 250 plus the nudge, because the range check is made before
        // the nudge is added.
        EXPECT_LE(f, 252) << "the nudge adds at most 2";
        // And the editor shows that stored value as the same C when it opens again.
        EXPECT_EQ(temperatureOpeningValue(static_cast<uint16_t>(f), true), c);
    }
    // 10 to 121 inclusive is 112 values.
    EXPECT_EQ(accepted, 112);
}

TEST_F(AcceptTest, APlenumSetpointBelowFreezingOpensBelowZeroCelsius)
{
    // The conversion truncates toward zero, as C++ integer division does: 0 F gives -160 / 9 =
    // -17, and 31 F gives -5 / 9 = 0. Only -4 F divides evenly, to -20.
    const struct {
        int16_t fahrenheit;
        int celsius;
    } cases[] = {{0, -17}, {20, -6}, {31, 0}, {-4, -20}, {32, 0}};
    for (const auto& c : cases) {
        setuptest::resetState();
        // The status image holds 16 raw bits, so -4 is written as 0xFFFC. The request must read
        // them back as a signed number, or the setpoint would open as 65532.
        setStatusLe16(69, static_cast<uint16_t>(c.fahrenheit));
        const TemperatureEditRequest r = temperatureRequestFor(state(), 69, dryer::itemPlenumSetpoint1, 50, 250, 180);
        EXPECT_EQ(r.value, c.fahrenheit) << "in F the setpoint opens as it is";
        EXPECT_EQ(temperatureOpeningValue(r.value, true), c.celsius) << c.fahrenheit << " F";
        // Works on a copy whose value is replaced by the Celsius one, as the editor would hold it.
        // Even the warmest case, 0 C, is only 32 F and so below the minimum of 50.
        TemperatureEditRequest opened = r;
        opened.value = temperatureOpeningValue(r.value, true);
        EXPECT_FALSE(acceptTemperature(opened, true, state())) << "below the range: refused, not wrapped";
    }
    TemperatureEditRequest r;
    r.value = -17;
    bool shown = false;
    // Searches all drawn texts, so the test does not depend on drawing order. The blanks around
    // the number are part of the match, which rules out a longer number that merely begins with
    // -17.
    for (const auto& t : temperatureEditorDrawing(r, true).texts)
        shown = shown || t.text.startsWith(QStringLiteral(" -17 "));
    EXPECT_TRUE(shown) << "the editor shows -17 C";
}

TEST(TemperatureUnits, OpeningAndDefaultConvertToCelsius)
{
    // 180 F gives (900 - 160) / 9 = 82, and 33 F gives 5 / 9 = 0.
    EXPECT_EQ(temperatureOpeningValue(180, true), 82);
    EXPECT_EQ(temperatureOpeningValue(180, false), 180);
    EXPECT_EQ(temperatureOpeningValue(33, true), 0);
    TemperatureEditRequest r;
    r.defaultValue = 180;
    temperatureDefault(r, true);
    EXPECT_EQ(r.value, 82);
    // The digit count follows the converted value: 82 has two digits and counts as 1, whereas 180
    // in Fahrenheit would count as 2. Taking the count before the conversion would make the next
    // keys behave wrongly.
    EXPECT_EQ(r.digits, 1);
    r.defaultValue = 250; // 121 C
    temperatureDefault(r, true);
    EXPECT_EQ(r.value, 121);
    EXPECT_EQ(r.digits, 2);
}

class RequestTest : public setuptest::SetupFixture {};

TEST_F(RequestTest, OpeningCopiesTheDryersValueIntoThePendingImage)
{
    setStatusLe16(off::grainTempSetpoint, 110);
    // A stale pending byte, with the item's flag clear, must give way to the dryer's value on
    // opening.
    state().setPending(off::grainTempSetpoint, 1);
    const TemperatureEditRequest r =
        temperatureRequestFor(state(), off::grainTempSetpoint, dryer::itemGrainTempSetpoint, 50, 160, 105);
    EXPECT_EQ(r.value, 110);
    EXPECT_EQ(pendingLe16(off::grainTempSetpoint), 110);
    EXPECT_EQ(r.target, off::grainTempSetpoint);
    EXPECT_EQ(r.pendingFlag, dryer::itemGrainTempSetpoint);
    EXPECT_EQ(r.digits, 0);
    EXPECT_EQ(r.firstKeyFlag, 0);
    EXPECT_EQ(r.min, 50);
    EXPECT_EQ(r.max, 160);
    EXPECT_EQ(r.defaultValue, 105);
    EXPECT_FALSE(state().flag(dryer::itemGrainTempSetpoint)) << "opening queues nothing";

    // The timer request follows the same rule with two separate bytes, left at the offset and
    // right at the one after it. The limits 0:25 and 0:01 arrive in rightMax and rightMin.
    setStatus(off::fanDelaySetpoint, 0);
    setStatus(off::fanDelaySetpoint + 1, 9);
    const TimerEditRequest t =
        timerRequestFor(state(), off::fanDelaySetpoint, dryer::itemFanDelaySetpoint, {0, 25, 0, 3, 0, 1});
    EXPECT_EQ(t.leftValue, 0);
    EXPECT_EQ(t.rightValue, 9);
    EXPECT_EQ(t.leftTarget, off::fanDelaySetpoint);
    EXPECT_EQ(t.rightTarget, off::fanDelaySetpoint + 1);
    EXPECT_EQ(state().pendingU8(off::fanDelaySetpoint + 1), 9);
    EXPECT_EQ(t.rightMax, 25);
    EXPECT_EQ(t.rightMin, 1);
}

TEST_F(RequestTest, AChangeStillOnItsWayIsNotOverwrittenByReopening)
{
    // Accepted 200 F, not yet echoed: reopening and cancelling must not put 180 back.
    setStatusLe16(69, 180);
    TemperatureEditRequest first = temperatureRequestFor(state(), 69, dryer::itemPlenumSetpoint1, 50, 250, 180);
    first.value = 200;
    // ACCEPT sets the item's flag, and this flag makes the second request below read the pending
    // image instead of the status, which still says 180. With the flag clear, opening copies the
    // status over the pending value.
    ASSERT_TRUE(acceptTemperature(first, false, state()));
    const TemperatureEditRequest again = temperatureRequestFor(state(), 69, dryer::itemPlenumSetpoint1, 50, 250, 180);
    EXPECT_EQ(again.value, 200) << "the editor starts from the operator's last entry";
    EXPECT_EQ(pendingLe16(69), 200);
    EXPECT_TRUE(state().flag(dryer::itemPlenumSetpoint1));
}

TEST_F(AcceptTest, RandomKeySequencesKeepEveryFieldInItsWidthAndStoreOnlyInRange)
{
    // The seed is fixed, so a failing run number can be reproduced with the same standard library.
    // The bounds given to pick are both inclusive.
    std::mt19937 rng(20260315);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int run = 0; run < 3000; ++run) {
        setuptest::resetState();
        // Timer editor.
        TimerEditRequest t;
        // Starting values may lie beyond what the keys can produce, as a byte from the dryer
        // might. The width is therefore required of a field only if it started within it or a key
        // has already changed it.
        t.leftValue = static_cast<uint8_t>(pick(0, 255));
        t.rightValue = static_cast<uint8_t>(pick(0, 255));
        const bool leftStartsInWidth = t.leftValue <= kTimerLeftWidth, rightStartsInWidth = t.rightValue <= kTimerRightWidth;
        t.leftMin = static_cast<uint8_t>(pick(0, 30));
        // The left maximum is never below the left minimum, but the right fields are drawn
        // independently. Limits such as 5:40 to 5:10 can occur; no time satisfies them, so ACCEPT
        // must then refuse everything.
        t.leftMax = static_cast<uint8_t>(pick(t.leftMin, 249));
        t.rightMin = static_cast<uint8_t>(pick(0, 59));
        t.rightMax = static_cast<uint8_t>(pick(0, 59));
        t.leftDefault = static_cast<uint8_t>(pick(0, 249));
        t.rightDefault = static_cast<uint8_t>(pick(0, 59));
        // The request is filled by hand, not by timerRequestFor, so nothing is copied from the
        // status and the pending bytes stay 0 until ACCEPT writes them.
        t.leftTarget = off::unloadDelaySetpoint;
        t.rightTarget = off::unloadDelaySetpoint + 1;
        t.pendingFlag = dryer::itemUnloadDelaySetpoint;
        bool leftTouched = false, rightTouched = false;
        const int keys = pick(0, 25);
        for (int k = 0; k < keys; ++k) {
            // 0 to 9 are left digits, 10 to 19 right digits, 20 is DELETE on a random side, and 21
            // and 22 are both DEFAULT.
            const int key = pick(0, 22);
            if (key < 10) {
                timerDigit(t, TimerField::left, key);
                leftTouched = true;
            } else if (key < 20) {
                timerDigit(t, TimerField::right, key - 10);
                rightTouched = true;
            } else if (key == 20) {
                const bool left = pick(0, 1);
                timerDelete(t, left ? TimerField::left : TimerField::right);
                (left ? leftTouched : rightTouched) = true;
            } else {
                timerDefault(t);
                // DEFAULT writes both fields, so from here on both must be within their widths.
                leftTouched = rightTouched = true;
            }
            if (leftTouched || leftStartsInWidth)
                ASSERT_LE(t.leftValue, kTimerLeftWidth) << "run " << run;
            if (rightTouched || rightStartsInWidth)
                ASSERT_LE(t.rightValue, kTimerRightWidth) << "run " << run;
            ASSERT_GE(t.leftDigits, 0);
            ASSERT_LE(t.leftDigits, 3);
            ASSERT_GE(t.rightDigits, 0);
            ASSERT_LE(t.rightDigits, 2);
        }
        const bool stored = acceptTimer(t, state());
        const int total = t.leftValue * 60 + t.rightValue;
        if (stored) {
            // Compares the stored bytes as a total with what the editor showed: an accepted time
            // is stored as typed, never clamped to a limit.
            const int got = state().pendingU8(t.leftTarget) * 60 + state().pendingU8(t.rightTarget);
            ASSERT_EQ(got, total);
            ASSERT_LE(got, t.leftMax * 60 + t.rightMax);
            ASSERT_GE(got, t.leftMin * 60 + t.rightMin);
            ASSERT_TRUE(state().flag(t.pendingFlag));
        } else {
            ASSERT_FALSE(state().flag(t.pendingFlag));
            // A refusal leaves the pending bytes as the reset made them, so no half-written time
            // can remain with only one field stored.
            ASSERT_EQ(state().pendingU8(t.leftTarget), 0);
            ASSERT_EQ(state().pendingU8(t.rightTarget), 0);
        }

        // Temperature editor, in both units.
        const bool si = pick(0, 1);
        TemperatureEditRequest r;
        // In Celsius the range 0..400 F opens as -17..204, so the value can start negative. That
        // is why only the upper bound is asserted after each key.
        r.value = temperatureOpeningValue(static_cast<uint16_t>(pick(0, 400)), si);
        r.min = static_cast<uint16_t>(pick(40, 120));
        r.max = static_cast<uint16_t>(pick(r.min, 260));
        r.defaultValue = static_cast<uint16_t>(pick(50, 250));
        // Uses another target and flag than the timer above, so one reset per run is enough and
        // the timer's result cannot affect these checks.
        r.target = off::plenumSetpointExtra1;
        r.pendingFlag = dryer::itemPlenumSetpointExtra1;
        const int tkeys = pick(0, 20);
        for (int k = 0; k < tkeys; ++k) {
            const int key = pick(0, 12);
            if (key < 10)
                temperatureDigit(r, key);
            else if (key == 10)
                temperatureDelete(r);
            else if (key == 11)
                temperatureClear(r);
            else
                temperatureDefault(r, si);
            ASSERT_LE(r.value, kTemperatureWidth) << "run " << run;
            ASSERT_GE(r.digits, 0);
            ASSERT_LE(r.digits, 2);
        }
        const bool tstored = acceptTemperature(r, si, state());
        ASSERT_EQ(state().flag(r.pendingFlag), tstored);
        if (tstored) {
            const int f = pendingLe16(r.target);
            // The limits hold for the check value, the Fahrenheit before the nudge. The stored
            // value may exceed it by up to 2, and so may pass r.max, as long as it reads back as
            // the Celsius shown.
            const int check = temperatureCheckValue(r.value, si);
            ASSERT_GE(check, r.min);
            ASSERT_LE(check, r.max);
            if (si) {
                ASSERT_EQ(dryer::fahrenheitToCelsius(f), r.value);
                ASSERT_LE(f - check, 2);
                ASSERT_GE(f, check);
            } else {
                // In Fahrenheit nothing is converted or nudged.
                ASSERT_EQ(f, r.value);
            }
        } else {
            ASSERT_EQ(pendingLe16(r.target), 0);
        }
    }
}

TEST(NextWrappedLine, BreaksAtTheLastBlankOfEachWindow)
{
    // Collects lines until the function reports the end, resetting its position on the first call
    // only. The cap of 20 keeps a function that never reports the end from hanging the test.
    auto lines = [](const QString& text, int width, int max = 20) {
        QStringList out;
        QString l;
        for (int i = 0; i < max && nextWrappedLine(i == 0, width, text, &l); ++i)
            out << l;
        return out;
    };
    // The window is the first three characters, "ab ", and the line ends at its last blank. That
    // blank is consumed, so the next line starts at "cd".
    EXPECT_EQ(lines(QStringLiteral("ab cd"), 3), (QStringList{"ab", "cd"}));
    EXPECT_EQ(lines(QStringLiteral("short"), 40), (QStringList{"short"}));
    // An empty text yields no line at all, not one empty line.
    EXPECT_EQ(lines(QString(), 40), QStringList());
    // A text exactly as long as the window does not end inside it.
    EXPECT_EQ(lines(QStringLiteral("abc def"), 7), (QStringList{"abc", "def"}));
    // A window without a blank gives an empty line and skips one character.
    EXPECT_EQ(lines(QStringLiteral("abcdefgh"), 3), (QStringList{"", "", "", "", "", "", "gh"}));
    // A last word of one letter is not lost.
    EXPECT_EQ(lines(QStringLiteral("ab c"), 3), (QStringList{"ab", "c"}));

    const QString sentence =
        QStringLiteral("The fan delay is the time between starting the fans and lighting the burners of the dryer.");
    const QStringList wrapped = lines(sentence, 40);
    // Joining with single blanks gives the sentence back, so each break drops exactly the one
    // blank it falls on and loses no letter.
    EXPECT_EQ(wrapped.join(QLatin1Char(' ')), sentence);
    // Strictly shorter than the window, because the blank a line breaks at lies inside it. A final
    // remainder must be shorter too, or it would be broken once more.
    for (const QString& l : wrapped)
        EXPECT_LT(l.size(), 40) << l.toStdString();
    // The lines end after "between" (33 characters) and after "lighting the" (34); the remaining
    // 21 characters form the last.
    EXPECT_EQ(wrapped.size(), 3);
}

TEST(NextWrappedLine, ContinuesFromTheSharedPositionUntilReset)
{
    QString l;
    // The reading position is kept between calls and not in the caller's string, so two texts
    // cannot be wrapped in turns: each has to be read to its end, or restarted with reset. Here
    // the window "one tw" breaks after "one".
    ASSERT_TRUE(nextWrappedLine(true, 6, QStringLiteral("one two three"), &l));
    EXPECT_EQ(l, "one");
    ASSERT_TRUE(nextWrappedLine(false, 6, QStringLiteral("one two three"), &l));
    EXPECT_EQ(l, "two");
    ASSERT_TRUE(nextWrappedLine(true, 6, QStringLiteral("one two three"), &l));
    EXPECT_EQ(l, "one") << "reset starts again";
    ASSERT_TRUE(nextWrappedLine(false, 6, QStringLiteral("one two three"), &l));
    ASSERT_TRUE(nextWrappedLine(false, 6, QStringLiteral("one two three"), &l));
    EXPECT_EQ(l, "three");
    // Once the last word has been returned, a further call without reset reports the end rather
    // than starting over.
    EXPECT_FALSE(nextWrappedLine(false, 6, QStringLiteral("one two three"), &l));
}
