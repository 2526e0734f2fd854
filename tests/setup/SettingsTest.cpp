// Burner mode, burner differential, plenum temperature manager and unload rates: the
// rules without widgets, and which items ACCEPT queues.
#include "setup/BurnerSettings.h"
#include "setup/UnloadSettings.h"

#include "tests/setup/SettingsHostFake.h"
#include "tests/setup/SetupFixture.h"

#include "screen/Helpers.h"
#include "screen/Palette.h"

using namespace setup;
using setuptest::FakeHost;
using setuptest::raisedItems;
using setuptest::resetState;
namespace off = dryer::off;
using Items = std::vector<dryer::Item>;

namespace {

// The logic runs here without widgets or a dryer: tests write the dryer's side with setStatus(),
// press with command(), and compare the pending bytes and raised flags. Nothing is echoed, so the
// status stays as the test set it.
class SettingsTest : public setuptest::SetupFixture {
protected:
    void SetUp() override
    {
        setuptest::SetupFixture::SetUp();
        // The live unload check asks once per process, so each test has to start with the question
        // unasked or its outcome would depend on the test order.
        unloadRateWarningShown() = false;
    }
    // The status has to be set before this call, as the dialog takes its starting values from it.
    // The logic works on the fixture's host itself, so answers and recorded questions can be
    // reached while the dialog is open.
    template <typename Logic> std::unique_ptr<Logic> open()
    {
        auto logic = std::make_unique<Logic>(state(), host);
        logic->open();
        logic->refresh();
        return logic;
    }
    // The pending byte, which is what would be sent. It may change before ACCEPT; whether it goes
    // out is decided by the item's flag.
    uint8_t pe(int offset) { return state().pendingU8(offset); }
    // High byte first, as the rates are stored: 300 becomes 0x01 and 0x2C.
    void setStatusBe16(int offset, int v)
    {
        setStatus(offset, static_cast<uint8_t>(v >> 8));
        setStatus(offset + 1, static_cast<uint8_t>(v & 0xFF));
    }
    FakeHost host;
};

// Fan/heaters count from 1 here, while the arrays of button ids count from 0: burnerByte(4)
// belongs to hiLo[3].
int burnerByte(int n) { return off::fanHeaterEntry(off::burnerMode, n, 1); }
int differentialByte(int n) { return off::fanHeaterEntry(off::burnerDifferential, n, 1); }

} // namespace

// ---------------------------------------------------------------------------------
// Burner mode (177)

TEST_F(SettingsTest, BurnerMarksToModeBits)
{
    // More than one mark is settled by rank: ON / OFF goes before the others, and HI / LO before
    // AUTO. No mark gives 0, the same as HI / LO.
    struct Case {
        bool hiLo, onOff, automatic;
        int mode;
    } cases[] = {
        {true, false, false, 0}, {false, true, false, 1}, {false, false, true, 3}, {true, false, true, 0},
        {true, true, true, 1},   {false, true, true, 1},  {false, false, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(burnerModeFromMarks(c.hiLo, c.onOff, c.automatic), c.mode) << c.hiLo << c.onOff << c.automatic;
}

TEST_F(SettingsTest, BurnerModeMarksTheDryersModesAndStepsThem)
{
    using namespace burnerModeId;
    // The low two bits decide the mark: 0xFC ends in 0 and is HI / LO, 0x41 ends in 1 and is ON /
    // OFF, 0x02 matches no button.
    const uint8_t modes[6] = {0x00, 0x01, 0x03, 0x02, 0xFC, 0x41}; // fan/heaters 1 to 6
    for (int n = 1; n <= 6; ++n)
        setStatus(burnerByte(n), modes[n - 1]);
    auto d = open<BurnerModeSettings>();
    EXPECT_TRUE(d->control(hiLo[0]).checked);
    EXPECT_TRUE(d->control(onOff[1]).checked);
    EXPECT_TRUE(d->control(automatic[2]).checked);
    EXPECT_FALSE(d->control(hiLo[3]).checked || d->control(onOff[3]).checked || d->control(automatic[3]).checked)
        << "mode 2 marks nothing";

    // SELECT: HI / LO -> ON / OFF -> AUTO -> HI / LO; nothing marked: nothing happens.
    d->command(burnerModeId::select[0]);
    EXPECT_TRUE(d->control(onOff[0]).checked);
    EXPECT_FALSE(d->control(hiLo[0]).checked);
    d->command(burnerModeId::select[0]);
    EXPECT_TRUE(d->control(automatic[0]).checked);
    d->command(burnerModeId::select[0]);
    EXPECT_TRUE(d->control(hiLo[0]).checked);
    EXPECT_FALSE(d->control(automatic[0]).checked);
    d->command(burnerModeId::select[3]);
    EXPECT_FALSE(d->control(hiLo[3]).checked || d->control(onOff[3]).checked || d->control(automatic[3]).checked);

    // A repaint keeps the operator's marks.
    d->command(hiLo[0]);
    d->command(automatic[0]);
    d->refresh();
    EXPECT_FALSE(d->control(hiLo[0]).checked);
    EXPECT_TRUE(d->control(automatic[0]).checked);

    d->command(accept);
    EXPECT_TRUE(d->finished());
    // The mark replaces the low two bits: 0x00 with AUTO gives 0x03, while 0xFC and 0x41 come out
    // as they were.
    EXPECT_EQ(pe(burnerByte(1)), 0x03);
    EXPECT_EQ(pe(burnerByte(5)), 0xFC) << "HI / LO, other bits kept";
    EXPECT_EQ(pe(burnerByte(6)), 0x41);
    EXPECT_EQ(pe(burnerByte(4)), 0x00) << "no mark stores 0";
    // Just two bytes differ from the status: fan/heater 1 went from 0 to 3, and fan/heater 4 from
    // 2 to 0 because it has no mark. Fan/heater 4 comes first because the items run from 6 down to
    // 1.
    EXPECT_EQ(raisedItems(state()), (Items{dryer::itemBurnerMode4, dryer::itemBurnerMode1}));
}

TEST_F(SettingsTest, BurnerModeAllButtonsAndCancel)
{
    using namespace burnerModeId;
    struct Case {
        int button;
        int mode;
    } cases[] = {{allHiLo, 0}, {allOnOff, 1}, {allAuto, 3}};
    for (const Case& c : cases) {
        resetState();
        for (int n = 1; n <= 6; ++n)
            setStatus(burnerByte(n), 0x01);
        auto d = open<BurnerModeSettings>();
        d->command(c.button);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(d->control(hiLo[i]).checked, c.mode == 0);
            EXPECT_EQ(d->control(onOff[i]).checked, c.mode == 1);
            EXPECT_EQ(d->control(automatic[i]).checked, c.mode == 3);
        }
        d->command(accept);
        EXPECT_EQ(raisedItems(state()).size(), c.mode == 1 ? 0u : 6u) << c.button;
    }
    resetState();
    auto d = open<BurnerModeSettings>();
    d->command(allAuto);
    d->command(cancel);
    EXPECT_TRUE(d->finished());
    EXPECT_EQ(raisedItems(state()), Items{});
}

// ---------------------------------------------------------------------------------
// Burner differential (170)

TEST_F(SettingsTest, BurnerDifferentialStepsTheSelectedPlenum)
{
    using namespace differentialId;
    // This gives plenums 1 to 6 the values 2, 3, 4, 5, 1 and 2. Plenum 4 starts at 5, so setting
    // it to 3 is a real change.
    for (int n = 1; n <= 6; ++n)
        setStatus(differentialByte(n), static_cast<uint8_t>(n % 5 + 1));
    auto d = open<BurnerDifferentialSettings>();
    EXPECT_EQ(d->selectedPlenum(), 1);
    d->command(plenum[3]); // PLENUM #4
    d->command(step[2]);   // +/- 3 DEGREES
    // The step is in the pending byte before ACCEPT, so the drawing below can show it at once; the
    // flag follows with ACCEPT.
    EXPECT_EQ(pe(differentialByte(4)), 3);

    const screen::DrawList list = d->drawing();
    ASSERT_EQ(list.texts.size(), 6u);
    // Texts are looked up by their string number. 88 is the selected plenum and therefore red; 91
    // is not selected and stays blue.
    const auto plenum4 = list.withString(88);
    ASSERT_EQ(plenum4.size(), 1u);
    EXPECT_EQ(plenum4[0]->text, QStringLiteral("PLENUM #4:   3 ") + screen::degreeSign() + "F ");
    EXPECT_EQ(plenum4[0]->colour, screen::colour::red);
    EXPECT_EQ(plenum4[0]->rect.topLeft(), QPoint(197, 205));
    EXPECT_EQ(plenum4[0]->font, screen::tahoma(15, 700));
    EXPECT_EQ(list.withString(91)[0]->colour, screen::colour::blue);
    EXPECT_EQ(list.withString(91)[0]->rect.topLeft(), QPoint(15, 205));
    EXPECT_EQ(list.withString(86)[0]->rect.topLeft(), QPoint(197, 20));

    d->command(accept);
    EXPECT_EQ(raisedItems(state()), Items{dryer::itemBurnerDifferential4}) << "item 0x061 only";
}

TEST_F(SettingsTest, BurnerDifferentialStepButtonsSetOneToFive)
{
    using namespace differentialId;
    // The state is not reset between the rounds. That is harmless because a step button sets its
    // value outright: step[0] gives 1 and step[4] gives 5, whatever was there before.
    for (int k = 0; k < 5; ++k) {
        auto d = open<BurnerDifferentialSettings>();
        d->command(plenum[5]);
        d->command(step[k]);
        EXPECT_EQ(pe(differentialByte(6)), k + 1);
        // Pressed once a round, which gives the five recorded helps checked after the loop; help
        // leaves the dialog open and the value as it is.
        d->command(help);
    }
    ASSERT_EQ(host.helps.size(), 5u);
    EXPECT_EQ(host.helps[0].file, "PlenumDiffHelp.txt");
    EXPECT_EQ(host.helps[0].caption, 364);
}

// ---------------------------------------------------------------------------------
// Plenum temperature manager (514)

TEST_F(SettingsTest, PlenumManagerStepsWrapAndShowTheirEntries)
{
    using namespace plenumManagerId;
    // The byte holds three things: the size entry in the low three bits, the time entry in the
    // next three, and on/off in 0x80. In 0x4A the time entry is 1 and the size entry 2; one step
    // up in time adds 8 and gives 0x52. Stepping past the end wraps within its own three bits:
    // 0x07 goes to 0x00 without a carry into the time, and the bit 0x40 is kept.
    struct Case {
        uint8_t from;
        int button;
        uint8_t to;
        const char* time;
        const char* size;
    } cases[] = {
        {0x00, timeDecrease, 0x38, "240 MIN", "1 \xB0" "F"},
        {0x07, sizeIncrease, 0x00, "15  MIN", "1 \xB0" "F"},
        {0x38, timeIncrease, 0x00, "15  MIN", "1 \xB0" "F"},
        {0x00, sizeDecrease, 0x07, "15  MIN", "25 \xB0" "F"},
        {0x9B, onOff, 0x1B, "60  MIN", "5 \xB0" "F"},
        {0x1B, onOff, 0x9B, "60  MIN", "5 \xB0" "F"},
        {0x4A, timeIncrease, 0x52, "45  MIN", "3 \xB0" "F"},
    };
    for (const Case& c : cases) {
        resetState();
        setStatus(off::plenumManagerMode, c.from);
        auto d = open<PlenumTemperatureManager>();
        d->command(c.button);
        d->refresh();
        EXPECT_EQ(pe(off::plenumManagerMode), c.to) << int(c.from) << " " << c.button;
        EXPECT_EQ(d->control(timeField).text, QString::fromLatin1(c.time));
        // The expected text is Latin-1, where 0xB0 is the degree sign, so it has to be converted
        // as such. In the table the literal is split before the F because a hex escape would
        // otherwise swallow it as another digit.
        EXPECT_EQ(d->control(sizeField).text, QString::fromLatin1(c.size));
        EXPECT_EQ(d->control(onRadio).checked, bool(c.to & 0x80));
        EXPECT_EQ(d->control(offRadio).checked, !(c.to & 0x80));
        d->command(accept);
        // Each row changes the byte, so one item is due even where a single bit differs, as in
        // 0x9B to 0x1B.
        EXPECT_EQ(raisedItems(state()), Items{dryer::itemPlenumManagerMode});
    }
    resetState();
    auto d = open<PlenumTemperatureManager>();
    d->command(timeIncrease);
    d->command(cancel);
    EXPECT_EQ(raisedItems(state()), Items{});
    // ACCEPT compares the result with the dryer's byte and does not remember that buttons were
    // pressed, so a step there and back sends nothing.
    d = open<PlenumTemperatureManager>();
    d->command(timeIncrease);
    d->command(timeDecrease);
    d->command(accept);
    EXPECT_EQ(raisedItems(state()), Items{}) << "back where it was";
}

// ---------------------------------------------------------------------------------
// Unload parameters (513)

TEST_F(SettingsTest, UnloadBphFigures)
{
    // Without the bit 0x20 the figure is length x percent x factor, rounded to the nearest whole
    // number: 24 x 0.8 x 140.6202 = 2699.9 gives 2700. With 0x20 alone it is a share of a capacity
    // chosen by the size code: code 5 stands for 4000, and 10 % of it is 400. A code beyond the
    // table, such as 200, takes the largest capacity, 8000.
    struct Case {
        uint8_t type, sizeCode, inputs183;
        int percent;
        const char* bph;
    } cases[] = {
        {0x80, 8, 0x00, 80, "2700"},  // 24 ft x 0.8 x 140.6202
        {0x80, 8, 0x02, 80, "2488"},  // 24 ft x 0.8 x 129.6
        {0x00, 14, 0x00, 100, "5625"}, // 40 ft
        {0x80, 15, 0x00, 100, "0"},   // a code without a length
        {0x20, 6, 0x00, 50, "3200"},  // 6400 BPH capacity
        {0x20, 3, 0x00, 100, "3000"},
        {0x20, 5, 0x00, 10, "400"},
        {0x20, 8, 0x00, 100, "7000"},
        {0x20, 200, 0x00, 25, "2000"},
        {0xA0, 0, 0x00, 0, "0"},
    };
    for (const Case& c : cases) {
        resetState();
        setStatus(off::dryerType225, c.type);
        setStatus(off::setupByte7, c.sizeCode);
        // Bit 0x02 of this input byte switches the factor from 140.6202 to 129.6, which is the
        // difference between the first two rows.
        setStatus(off::switchInputs180 + 3, c.inputs183);
        EXPECT_EQ(unloadBphText(state(), c.percent), c.bph) << int(c.type) << " " << int(c.sizeCode);
    }
}

TEST_F(SettingsTest, UnloadNotes)
{
    // Bit 0x80 is looked at first, so 0xA0 still gets the note with the length. Next 0x20 gives
    // the capacity note, and with neither bit there is no note.
    struct Case {
        uint8_t type, sizeCode;
        const char* note;
    } cases[] = {
        {0x80, 8, "*Based upon 24ft dryer @ 17.5 RPM."}, {0xA0, 8, "*Based upon 24ft dryer @ 17.5 RPM."},
        {0x20, 0, "*Based upon 3000 BPH capacity."},     {0x20, 4, "*Based upon 4000 BPH capacity."},
        {0x20, 6, "*Based upon 6400 BPH capacity."},     {0x20, 7, "*Based upon 7000 BPH capacity."},
        {0x20, 9, "*Based upon 8000 BPH capacity."},     {0x00, 8, ""},
    };
    for (const Case& c : cases) {
        resetState();
        setStatus(off::dryerType225, c.type);
        setStatus(off::setupByte7, c.sizeCode);
        auto d = open<UnloadParameters>();
        EXPECT_EQ(d->control(unloadId::note1).text, c.note);
        EXPECT_EQ(d->control(unloadId::note2).text, c.note);
    }
}

TEST_F(SettingsTest, UnloadRatesStepWithinTheirRangeAndShowAtOnce)
{
    using namespace unloadId;
    setStatus(off::dryerType225, 0x80);
    setStatus(off::setupByte7, 8);
    // Both rates start at the ends of their range, so the first two presses must leave them at 100
    // and 0 and must not wrap.
    setStatusBe16(off::unloadRateMax, 100);
    setStatusBe16(off::unloadRateMin, 0);
    auto d = open<UnloadParameters>();
    d->command(maxIncrease);
    d->command(minDecrease);
    EXPECT_EQ(d->maximum(), 100);
    EXPECT_EQ(d->minimum(), 0);
    d->command(maxDecrease);
    d->refresh();
    EXPECT_EQ(d->control(maxPercent).text, "99");
    // 24 ft x 0.99 x 140.6202 = 3341.1, shown as 3341.
    EXPECT_EQ(d->control(maxBph).text, "3341");
    d->command(accept);
    EXPECT_EQ(pe(off::unloadRateMax), 0);
    EXPECT_EQ(pe(off::unloadRateMax + 1), 99);
    // The minimum is back at the value the dryer has, so the maximum goes out alone.
    EXPECT_EQ(raisedItems(state()), Items{dryer::itemUnloadRateMax});
}

TEST_F(SettingsTest, UnloadLiveCheckAsksOncePerRun)
{
    using namespace unloadId;
    // The rates are one apart: the maximum goes to 21 and back to 20, which is still above 19, and
    // the next press on the minimum makes them equal.
    setStatusBe16(off::unloadRateMax, 20);
    setStatusBe16(off::unloadRateMin, 19);
    auto d = open<UnloadParameters>();
    d->command(maxIncrease);
    d->command(maxDecrease); // 20 > 19: fine
    EXPECT_TRUE(host.questions.empty());
    d->command(minIncrease); // 20 = 20
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].caption, " ERROR SETTING MAX / MIN UNLOAD RATES");
    EXPECT_EQ(host.questions[0].text,
              "The MAXIMUM unload rate must be greater than MINIMUM unload rate.  Set defaults?.");
    EXPECT_EQ(host.questions[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(host.questions[0].icon, QMessageBox::Critical);
    // No answer was scripted, so the fake host said NO.
    EXPECT_EQ(d->minimum(), 20) << "NO keeps the values";
    // The rates are still not in order after this press, yet the operator is not asked again.
    d->command(minIncrease);
    EXPECT_EQ(host.questions.size(), 1u) << "asked once since the terminal started";
    d->command(cancel);
    EXPECT_EQ(raisedItems(state()), Items{});

    // Stands for a restart of the terminal. CANCEL queued nothing, so the dialog opens on 20 and
    // 19 again and a single decrease makes them equal.
    unloadRateWarningShown() = false;
    host.answers = {QMessageBox::Yes};
    d = open<UnloadParameters>();
    d->command(maxDecrease); // 19 = 19: YES sets the defaults
    EXPECT_EQ(d->maximum(), 80);
    EXPECT_EQ(d->minimum(), 10);
}

TEST_F(SettingsTest, UnloadAcceptRefusesAMinimumNotBelowTheMaximum)
{
    using namespace unloadId;
    struct Case {
        QMessageBox::StandardButton answer;
        bool stored;
    } cases[] = {{QMessageBox::No, false}, {QMessageBox::Yes, true}};
    for (const Case& c : cases) {
        resetState();
        // A fresh host drops the questions of the previous round, so the checks below cannot be
        // met by an old one.
        host = FakeHost{};
        host.answers = {c.answer};
        setStatusBe16(off::unloadRateMax, 50);
        setStatusBe16(off::unloadRateMin, 50);
        auto d = open<UnloadParameters>();
        d->command(accept);
        // Either answer closes the dialog: NO drops the operator's values, and YES stores the
        // defaults in their place.
        EXPECT_TRUE(d->finished());
        ASSERT_FALSE(host.questions.empty());
        const QString tabs(11, QLatin1Char('\t'));
        // The text is compared to the last tab. It is a different and longer question than that of
        // the live check, and looking at the last one makes sure that it is ACCEPT's.
        EXPECT_EQ(host.questions.back().text,
                  "The MAXIMUM unload rate must be greater than MINIMUM unload rate.  " + tabs +
                      "Set defaults?  Pressing YES will set defaults (Hi = 80% and Low = 10%).   " + tabs +
                      "Pressing NO will not change the previous settings.");
        if (c.stored) {
            // The dryer's own value is still 50 while the pending bytes hold 80 and 10: the status
            // changes with the dryer's report, not with ACCEPT.
            EXPECT_EQ(state().be16(off::unloadRateMax), 50);
            EXPECT_EQ(pe(off::unloadRateMax) << 8 | pe(off::unloadRateMax + 1), 80);
            EXPECT_EQ(pe(off::unloadRateMin) << 8 | pe(off::unloadRateMin + 1), 10);
            // Both defaults differ from the reported 50, so both rates are queued.
            EXPECT_EQ(raisedItems(state()), (Items{dryer::itemUnloadRateMax, dryer::itemUnloadRateMin}));
        } else {
            EXPECT_EQ(raisedItems(state()), Items{});
        }
    }
}

TEST_F(SettingsTest, UnloadRateAboveTheRangeFromTheDryerComesDownWithDecrease)
{
    // 300 needs both bytes (0x012C), so this also shows that the high byte is read.
    setStatusBe16(off::unloadRateMax, 300);
    setStatusBe16(off::unloadRateMin, 10);
    auto d = open<UnloadParameters>();
    // Above the range INCREASE does nothing, and it does not pull the value down either. DECREASE
    // goes straight to 100 and not to 299, so one press is enough to get back into range.
    d->command(unloadId::maxIncrease);
    EXPECT_EQ(d->maximum(), 300);
    d->command(unloadId::maxDecrease);
    EXPECT_EQ(d->maximum(), 100);
}
