// The keypad editors' logic objects without widgets: the keys typed, and the command
// frame the link then builds for the dryer (or none), the warning asked, the result.
#include "setup/KeypadEditors.h"

#include "tests/setup/SettingsHostFake.h"
#include "tests/setup/SetupFixture.h"

#include "link/CommandBuilder.h"

#include <cstring>
#include <string>
#include <vector>

using namespace setup;
namespace off = dryer::off;

namespace {

// Runs each keypad through its whole path: keys go into the logic object, ACCEPT writes the shared
// state, and the link's own frame builder reads that state. What is checked is therefore the bytes
// for the dryer, not only the editor's fields.
class KeypadLogic : public setuptest::SetupFixture {
protected:
    // The items of the command frame the link would send now, in hex; empty when none.
    std::string itemsSent()
    {
        uint8_t tx[dryer::kTransmitBufferSize];
        std::memset(tx, 0, sizeof tx);
        // With nothing queued no frame is built, and the empty string returned here is what a Case
        // with an empty sent field expects.
        if (!dryer::buildCommandFrame(tx, state()))
            return {};
        std::string hex;
        // tx[0] bounds the frame. Two bytes at the front and two at the end are left out, so the
        // five item bytes "00 1F 02 07 2D" come from a frame whose tx[0] is 9.
        for (int i = 2; i < tx[0] - 2; ++i)
            hex += QString::asprintf(i == 2 ? "%02X" : " %02X", tx[i]).toStdString();
        return hex;
    }
    template <typename Logic> void type(Logic& logic, const std::vector<int>& keys)
    {
        // open() comes before the first key, as in a real session; the keys then go through
        // command() in the order listed.
        logic.open();
        for (int k : keys)
            logic.command(k);
    }
    setuptest::FakeHost host;
};

struct Case {
    const char* name;
    std::vector<int> keys;
    bool siUnits;
    std::string sent; // item code and value bytes the dryer receives; empty: nothing
    bool warned;
    int result;
};

} // namespace

TEST_F(KeypadLogic, TimerKeysSendTheTypedTimeOrWarnAndSendNothing)
{
    using namespace timerKey;
    // The keypad opens at 1:30, so a field that is typed wrongly or not at all shows up in the
    // bytes. For 7:45 the fields travel as separate bytes, 07 and 2D (45), not as a total of
    // minutes.
    const Case cases[] = {
        // Load delay 0x01F, two value bytes, left field (minutes) first.
        {"typed 7:45", {leftDigit[7], rightDigit[4], rightDigit[5], accept}, false, "00 1F 02 07 2D", false, accept},
        {"default 1:00", {leftDigit[9], defaults, accept}, false, "00 1F 02 01 00", false, accept},
        {"right 6,5 gives 0:06", {leftDigit[0], rightDigit[6], rightDigit[5], accept}, false, "00 1F 02 00 06", false,
         accept},
        {"0:00 below the minimum", {leftDigit[0], rightDigit[0], rightDigit[0], accept}, false, "", true, accept},
        {"typed then cancelled", {leftDigit[7], rightDigit[4], cancel}, false, "", false, cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setuptest::resetState();
        // A fresh host drops the questions recorded by the previous case; otherwise the count
        // below would add up over the table.
        host = {};
        setStatus(off::loadDelaySetpoint, 1);
        setStatus(off::loadDelaySetpoint + 1, 30);
        TimerKeypadLogic logic(state(), host,
                               timerRequestFor(state(), off::loadDelaySetpoint, dryer::itemLoadDelaySetpoint,
                                               {10, 0, 1, 0, 0, 1}));
        type(logic, c.keys);
        EXPECT_EQ(itemsSent(), c.sent);
        // This must be an ASSERT, because questions[0] is read next and an empty list has no such
        // element.
        ASSERT_EQ(host.questions.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(host.questions[0].caption, "WARNING!");
            EXPECT_EQ(host.questions[0].text, "The value entered is out of range.");
            EXPECT_EQ(host.questions[0].buttons, QMessageBox::Ok);
        }
        // A refused value also finishes the keypad, with accept as its result. Only the warning
        // and the absent frame tell it from a stored one.
        EXPECT_TRUE(logic.finished());
        EXPECT_EQ(logic.result(), c.result);
    }
}

TEST_F(KeypadLogic, TemperatureKeysSendDegreesFahrenheitLowByteFirst)
{
    using namespace temperatureKey;
    // In the first row 180 loses its last digit to become 18, and 5 makes it 185, or 0xB9. The 251
    // F row exceeds the limit of 250 and is still sent: the limits apply to the converted value
    // before it is adjusted to read back as 121 C.
    const Case cases[] = {
        // Plenum setpoint 1, item 0x045; limits 50..250 F, default 180 F.
        {"default, delete, 5 gives 185", {defaults, del, digit[5], accept}, false, "00 45 02 B9 00", false, accept},
        {"260 above the maximum", {digit[2], digit[6], digit[0], accept}, false, "", true, accept},
        {"clear then 9 is below the minimum", {digit[1], clear, digit[9], accept}, false, "", true, accept},
        {"11 C stores 53 F", {digit[1], digit[1], accept}, true, "00 45 02 35 00", false, accept},
        {"121 C stores 251 F", {digit[1], digit[2], digit[1], accept}, true, "00 45 02 FB 00", false, accept},
        {"default 82 C stores 181 F", {defaults, accept}, true, "00 45 02 B5 00", false, accept},
        {"typed then cancelled", {digit[2], digit[0], digit[0], cancel}, false, "", false, cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setuptest::resetState();
        host = {};
        setStatusLe16(off::fanHeaterEntry(off::plenumSetpoint, 1, 2), 150);
        TemperatureKeypadLogic logic(state(), host,
                                     temperatureRequestFor(state(), off::fanHeaterEntry(off::plenumSetpoint, 1, 2),
                                                           dryer::itemPlenumSetpoint1, 50, 250, 180),
                                     c.siUnits);
        type(logic, c.keys);
        EXPECT_EQ(itemsSent(), c.sent);
        EXPECT_EQ(host.questions.size(), c.warned ? 1u : 0u);
        EXPECT_TRUE(logic.finished());
        EXPECT_EQ(logic.result(), c.result);
    }
}

TEST_F(KeypadLogic, TemperatureOpensInTheOperatorsUnits)
{
    setStatusLe16(off::fanHeaterEntry(off::plenumSetpoint, 1, 2), 150);
    const auto request = temperatureRequestFor(state(), off::fanHeaterEntry(off::plenumSetpoint, 1, 2),
                                               dryer::itemPlenumSetpoint1, 50, 250, 180);
    // The constructor already converts the value, so request() can be read without open(). The
    // division drops the fraction: 590 / 9 gives 65.
    EXPECT_EQ(TemperatureKeypadLogic(state(), host, request, false).request().value, 150);
    EXPECT_EQ(TemperatureKeypadLogic(state(), host, request, true).request().value, 65); // (750 - 160) / 9
    // Accepting the untouched Celsius value stores the Fahrenheit that reads back as it.
    TemperatureKeypadLogic untouched(state(), host, request, true);
    // ACCEPT queues a frame even when no digit was typed. 149 F reads back as (745 - 160) / 9 =
    // 65, so the operator sees no change although the setpoint was 150 F.
    untouched.open();
    untouched.command(temperatureKey::accept);
    EXPECT_EQ(itemsSent(), "00 45 02 95 00") << "65 C goes back as 149 F";
}
