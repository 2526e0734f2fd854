// The drying mode dialogs' rules without widgets: what opening copies, the enabling
// tables, which items a button queues at once and which ACCEPT queues.
#include "setup/DryingModes.h"

#include "tests/setup/SettingsHostFake.h"
#include "tests/setup/SetupFixture.h"

#include "screen/Dialogs.h"

#include <map>

using namespace setup;
using setuptest::FakeHost;
using setuptest::raisedItems;
using setuptest::resetState;
namespace off = dryer::off;
using Items = std::vector<dryer::Item>;

namespace {

// Each test sets the dryer's status bytes, opens a dialog logic on them, presses buttons by id and
// then looks at two things: the pending bytes, which hold the edited values, and the raised items,
// which are what would be sent. The host records the editors, helps and questions asked for.
class DryingModesTest : public setuptest::SetupFixture {
protected:
    // The refresh belongs to opening here, because some rules act during it: a round bin's mode,
    // for one, is corrected on paint. Tests that press a button must refresh again before they
    // read a control's state.
    template <typename Logic> std::unique_ptr<Logic> open()
    {
        auto logic = std::make_unique<Logic>(state(), host);
        logic->open();
        logic->refresh();
        return logic;
    }
    uint8_t pe(int offset) { return state().pendingU8(offset); }
    FakeHost host;
};

} // namespace

// ---------------------------------------------------------------------------------
// Drying mode selection (512)

TEST_F(DryingModesTest, SelectionCopiesTheDryersModeAndShowsIt)
{
    // Three different values, so that a byte copied to the wrong offset would be noticed.
    setStatus(off::dryingMode, 1);
    setStatus(off::modeBits257, 0x5A);
    setStatus(off::setting224, 0x91);
    auto d = open<DryingModeSelection>();
    EXPECT_EQ(pe(off::dryingMode), 1);
    EXPECT_EQ(pe(off::modeBits257), 0x5A);
    EXPECT_EQ(pe(off::setting224), 0x91);
    EXPECT_FALSE(d->control(dryingModeId::continuousFlowRadio).checked);
    EXPECT_TRUE(d->control(dryingModeId::stagedBatchRadio).checked);
    EXPECT_TRUE(d->control(dryingModeId::stagedBatch).enabled);
    // Nothing is sent for merely looking.
    d->command(dryingModeId::accept);
    EXPECT_TRUE(d->finished());
    EXPECT_EQ(raisedItems(state()), Items{});
}

TEST_F(DryingModesTest, SelectionKeepsAnUnconfirmedChangeWhenItOpens)
{
    setStatus(off::dryingMode, 0);
    // The raised flag is what protects the pending 1. Were the status copied over it on opening,
    // the operator's unconfirmed choice would fall back to the dryer's old 0.
    state().queueItem(dryer::itemDryingMode, 1); // sent, not yet echoed
    auto d = open<DryingModeSelection>();
    EXPECT_EQ(pe(off::dryingMode), 1);
    EXPECT_TRUE(d->control(dryingModeId::stagedBatchRadio).checked);
}

TEST_F(DryingModesTest, ARoundBinCannotChooseStagedBatch)
{
    // Bit 5 of this byte is what makes the dryer a round bin for the dialog. The status also
    // reports staged batch, a combination the dialog has to correct.
    setStatus(off::dryerType225, 0x20);
    setStatus(off::dryingMode, 1);
    auto d = open<DryingModeSelection>();
    EXPECT_EQ(pe(off::dryingMode), 0) << "forced to continuous flow on paint";
    EXPECT_TRUE(d->control(dryingModeId::continuousFlowRadio).checked);
    EXPECT_FALSE(d->control(dryingModeId::stagedBatch).enabled);
    EXPECT_FALSE(d->control(dryingModeId::stagedBatchRadio).enabled);
    // The command is sent although the button is disabled, so the rule has to hold in the logic
    // and not merely in the greyed control.
    d->command(dryingModeId::stagedBatch);
    EXPECT_EQ(pe(off::dryingMode), 0);
    d->command(dryingModeId::accept);
    // The dryer still reports mode 1 and the pending mode is 0, so ACCEPT finds a difference even
    // though the operator changed nothing.
    EXPECT_EQ(raisedItems(state()), Items{dryer::itemDryingMode}) << "the forced mode goes to the dryer";
}

TEST_F(DryingModesTest, ModeButtonsQueueTheControlModeAndModeBitsAtOnce)
{
    struct Case {
        int button;
        uint8_t mode, controlMode, bits257;
    } cases[] = {
        {dryingModeId::continuousFlow, 0, 1, 0xFF & ~0x0A},
        {dryingModeId::stagedBatch, 1, 6, 0xFF & ~0x08},
    };
    for (const Case& c : cases) {
        resetState();
        setStatus(off::modeBits257, 0xFF);
        // The dryer starts in the opposite mode, so the press makes a real change that ACCEPT can
        // find.
        setStatus(off::dryingMode, c.mode ^ 1);
        // Bit 7 is set beforehand to show that a mode button replaces the whole control mode: 0x84
        // becomes 1 or 6, with the bit gone. The scheme buttons of the continuous flow setup keep
        // it instead.
        setStatus(off::moistureControlMode, 0x84);
        auto d = open<DryingModeSelection>();
        d->command(c.button);
        // The drying mode itself is already pending but not raised; it joins the other two at
        // ACCEPT.
        EXPECT_EQ(raisedItems(state()), (Items{dryer::itemMoistureControlMode, dryer::itemModeBits257})) << c.button;
        EXPECT_EQ(pe(off::dryingMode), c.mode);
        EXPECT_EQ(pe(off::moistureControlMode), c.controlMode);
        EXPECT_EQ(pe(off::modeBits257), c.bits257);
        d->refresh();
        EXPECT_EQ(d->control(dryingModeId::stagedBatchRadio).checked, c.mode == 1);
        d->command(dryingModeId::accept);
        EXPECT_EQ(raisedItems(state()),
                  (Items{dryer::itemDryingMode, dryer::itemMoistureControlMode, dryer::itemModeBits257}));
    }
}

TEST_F(DryingModesTest, MoistureControlSetupOpensTheModesSetupAndClosesWithIt)
{
    // The child to open follows the drying mode, and the parent closes when the child was
    // accepted. A child that was merely closed returns the operator to the mode selection.
    struct Case {
        uint8_t mode;
        int childResult;
        int expectedChild;
        bool closes;
    } cases[] = {
        {0, settingsAccepted, screen::dialogId::continuousFlowSetup, true},
        {0, settingsClosed, screen::dialogId::continuousFlowSetup, false},
        {1, settingsAccepted, screen::dialogId::stagedBatchSetup, true},
    };
    for (const Case& c : cases) {
        resetState();
        // The host keeps every child it was asked for, so without a new one the second case would
        // still hold the first case's entry.
        host = FakeHost{};
        host.childResult = c.childResult;
        setStatus(off::dryingMode, c.mode);
        auto d = open<DryingModeSelection>();
        d->command(dryingModeId::moistureControlSetup);
        EXPECT_EQ(host.children, std::vector<int>{c.expectedChild});
        EXPECT_EQ(d->finished(), c.closes);
    }
}

TEST_F(DryingModesTest, HelpButtonsShowTheirFiles)
{
    // The factories return the common base, which lets one loop drive three different dialogs
    // through the same command.
    struct Case {
        std::function<std::unique_ptr<SettingsLogic>()> make;
        int button;
        const char* file;
        int characters, caption;
    } cases[] = {
        {[&] { return open<DryingModeSelection>(); }, dryingModeId::help, "DryingModeSelectionHelp.txt", 1999, 358},
        {[&] { return open<ContinuousFlowSetup>(); }, flowId::help, "SelectDryingCriteriaHelp.txt", 2998, 359},
        {[&] { return open<StagedBatchSetup>(); }, batchId::help, "AvailableDryingModesHelp.txt", 1999, 365},
    };
    for (const Case& c : cases) {
        // The new host comes before the dialog is made, so that exactly one help is on record
        // after the press.
        host = FakeHost{};
        auto d = c.make();
        d->command(c.button);
        ASSERT_EQ(host.helps.size(), 1u);
        EXPECT_EQ(host.helps[0].file, c.file);
        EXPECT_EQ(host.helps[0].characters, c.characters);
        EXPECT_EQ(host.helps[0].caption, c.caption);
        EXPECT_FALSE(d->finished());
    }
}

// ---------------------------------------------------------------------------------
// Continuous flow setup (515)

TEST_F(DryingModesTest, ContinuousFlowEnablingBySchemeTable)
{
    using namespace flowId;
    // The low three bits pick the scheme: 1 and 5 belong to temperature, 3 and 4 to moisture, and
    // 4 and 5 are the five-speed ones. 0x83 shows that bit 7 has no part in the choice, as it
    // enables the same controls as a plain 3.
    struct Case {
        uint8_t controlMode;
        int schemeRadio, optionRadio;
        bool tempOptions, moistureOptions, fiveSpeed;
    } cases[] = {
        {0x01, temperatureRadio, twoSpeedRadio, true, false, false},
        {0x05, temperatureRadio, tempFiveSpeedRadio, true, false, true},
        {0x83, moistureRadio, variableRadio, false, true, false},
        {0x04, moistureRadio, moistureFiveSpeedRadio, false, true, true},
    };
    for (const Case& c : cases) {
        resetState();
        setStatus(off::moistureControlMode, c.controlMode);
        auto d = open<ContinuousFlowSetup>();
        for (int radio : {temperatureRadio, moistureRadio})
            EXPECT_EQ(d->control(radio).checked, radio == c.schemeRadio) << int(c.controlMode);
        // The radios of both groups are checked together, so a mark left in the disabled group
        // would fail as well.
        for (int radio : {twoSpeedRadio, tempFiveSpeedRadio, variableRadio, moistureFiveSpeedRadio})
            EXPECT_EQ(d->control(radio).checked, radio == c.optionRadio) << int(c.controlMode) << " " << radio;
        for (int id : {twoSpeed, tempFiveSpeed, twoSpeedRadio, tempFiveSpeedRadio, tempGroup})
            EXPECT_EQ(d->control(id).enabled, c.tempOptions) << int(c.controlMode) << " " << id;
        for (int id : {variable, moistureFiveSpeed, variableRadio, moistureFiveSpeedRadio, moistureGroup})
            EXPECT_EQ(d->control(id).enabled, c.moistureOptions) << int(c.controlMode) << " " << id;
        for (int id : {autoCentering, autoCenteringRadio, fiveSpeedSetup})
            EXPECT_EQ(d->control(id).enabled, c.fiveSpeed) << int(c.controlMode) << " " << id;
        // The frame of the five-speed group stays enabled for every scheme, even when the controls
        // inside it are grey.
        EXPECT_TRUE(d->control(fiveSpeedGroup).enabled);
        EXPECT_EQ(raisedItems(state()), Items{}) << "a scheme of this dialog is not sent again";
    }
}

TEST_F(DryingModesTest, ContinuousFlowTurnsAForeignSchemeIntoTemperatureTwoSpeedAtOnce)
{
    // The scheme bits become 1; the bits beside them stay.
    struct Case {
        // The low three bits are replaced and the upper five kept. 0x7E, for instance, keeps 0x78
        // and gains 1, which gives 0x79, and 0x86 keeps 0x80 and becomes 0x81.
        uint8_t foreign, sent;
    } cases[] = {{0x00, 0x01}, {0x02, 0x01}, {0x86, 0x81}, {0x07, 0x01}, {0x7E, 0x79}};
    for (const auto [foreign, sent] : cases) {
        resetState();
        setStatus(off::moistureControlMode, foreign);
        auto d = open<ContinuousFlowSetup>();
        EXPECT_EQ(pe(off::moistureControlMode), sent) << int(foreign);
        // The correction is raised by opening alone, with no button pressed and no ACCEPT.
        EXPECT_EQ(raisedItems(state()), Items{dryer::itemMoistureControlMode});
        EXPECT_TRUE(d->control(flowId::temperatureRadio).checked);
        EXPECT_TRUE(d->control(flowId::twoSpeedRadio).checked);
        EXPECT_FALSE(d->control(flowId::variable).enabled);
    }
}

TEST_F(DryingModesTest, ContinuousFlowSchemeButtonsQueueTheSchemeAtOnce)
{
    using namespace flowId;
    // The two scheme buttons also choose an option: temperature selects 1, two speed, and moisture
    // selects 4, five speed. The option buttons set their own number. From 0xF9, temperature five
    // speed keeps 0xF8 and adds 5 for 0xFD.
    struct Case {
        uint8_t from;
        int button;
        uint8_t scheme, sent;
    } cases[] = {
        {0x83, temperature, 1, 0x81}, {0x01, moisture, 4, 0x04}, {0x05, twoSpeed, 1, 0x01},
        {0x01, tempFiveSpeed, 5, 0x05}, {0x04, variable, 3, 0x03}, {0x03, moistureFiveSpeed, 4, 0x04},
        {0xF9, tempFiveSpeed, 5, 0xFD}, {0x7C, variable, 3, 0x7B},
    };
    for (const Case& c : cases) {
        resetState();
        setStatus(off::moistureControlMode, c.from);
        auto d = open<ContinuousFlowSetup>();
        d->command(c.button);
        EXPECT_EQ(pe(off::moistureControlMode), c.sent) << c.button;
        EXPECT_EQ(pe(off::moistureControlMode) & 0x80, c.from & 0x80) << "the automatic bit stays";
        EXPECT_EQ(raisedItems(state()), Items{dryer::itemMoistureControlMode});
        d->refresh();
        // Auto centering is tied to the five-speed schemes, so it follows the button just pressed
        // and not the scheme the dryer still reports.
        EXPECT_EQ(d->control(autoCentering).enabled, c.scheme == 4 || c.scheme == 5);
    }
}

TEST_F(DryingModesTest, ContinuousFlowAcceptQueuesOnlyWhatDiffers)
{
    using namespace flowId;
    // A five-speed scheme, because auto centering is disabled in the others.
    setStatus(off::moistureControlMode, 0x04);
    setStatus(off::setting224, 0x00);
    setStatus(off::userOptions, 0x00);
    setStatusLe16(off::setting277, 150);
    auto d = open<ContinuousFlowSetup>();

    d->command(autoCentering);
    d->command(sensorSelect);
    d->refresh();
    // Auto centering sets bit 7 and the sensor choice sets bit 0. Both live in one byte, so each
    // toggle has to leave the other's bit alone.
    EXPECT_EQ(pe(off::setting224), 0x81);
    EXPECT_TRUE(d->control(autoCenteringRadio).checked);
    EXPECT_TRUE(d->control(sensorDisabled).checked);
    EXPECT_FALSE(d->control(sensorEnabled).checked);
    EXPECT_EQ(raisedItems(state()), Items{}) << "toggles wait for ACCEPT";

    EXPECT_FALSE(d->control(maxGrainTemp).enabled);
    d->command(safetyToggle);
    d->refresh();
    // The safety toggle sets bits 4 and 5 together, and the grain limit's button and field become
    // usable with them.
    EXPECT_EQ(pe(off::userOptions), 0x30);
    EXPECT_TRUE(d->control(maxGrainTemp).enabled);
    EXPECT_TRUE(d->control(maxGrainTempField).enabled);
    EXPECT_EQ(d->control(maxGrainTempField).text, "150 F");

    d->command(maxGrainTemp);
    ASSERT_EQ(host.temperatures.size(), 1u);
    // The editor is told which pending bytes to write and which item to raise, so a new limit is
    // handed on by the editor itself.
    const TemperatureEditRequest& r = host.temperatures[0];
    EXPECT_EQ(r.target, off::setting277);
    EXPECT_EQ(r.pendingFlag, dryer::itemSetting277);
    EXPECT_EQ(r.min, 100);
    EXPECT_EQ(r.max, 200);
    EXPECT_EQ(r.defaultValue, 150);
    EXPECT_EQ(r.value, 150);

    d->command(accept);
    EXPECT_TRUE(d->finished());
    EXPECT_EQ(d->result(), settingsAccepted);
    // The grain limit is absent because the fake editor changed nothing and both its bytes still
    // equal the dryer's.
    EXPECT_EQ(raisedItems(state()), (Items{dryer::itemSetting224, dryer::itemUserOptions}));

    // Off again: bits 4 and 5 go, the controls grey.
    d = open<ContinuousFlowSetup>();
    d->command(safetyToggle);
    d->refresh();
    EXPECT_EQ(pe(off::userOptions), 0x00);
    EXPECT_FALSE(d->control(maxGrainTemp).enabled);
}

// The upper moisture sensor's radios say enabled and disabled, not the group's title.
// The template's two buttons that do nothing are there, and do nothing.
TEST_F(DryingModesTest, ContinuousFlowButtonsThatDoNothing)
{
    setStatus(off::moistureControlMode, 0x04);
    setStatus(off::setting224, 0x81);
    auto d = open<ContinuousFlowSetup>();
    for (int id : {flowId::moistureToTemp, flowId::unused1410}) {
        // The button has to exist in the template as well; the command alone would also do nothing
        // for an id that no control has.
        bool found = false;
        for (const ControlDef& c : kContinuousFlowSetup.controls)
            found = found || (c.id == id && c.kind == ControlKind::button);
        EXPECT_TRUE(found) << id;
        d->command(id);
        d->refresh();
    }
    EXPECT_FALSE(d->finished());
    EXPECT_EQ(raisedItems(state()), Items{});
    // Both bytes are compared with their starting values, since a silent change would not show in
    // the raised items until ACCEPT.
    EXPECT_EQ(pe(off::moistureControlMode), 0x04);
    EXPECT_EQ(pe(off::setting224), 0x81);
}

TEST_F(DryingModesTest, ContinuousFlowSensorRadiosShowTheirOwnWords)
{
    // A lookup from control id to string number, so the template can be checked without drawing
    // any text.
    std::map<int, int> strings;
    for (const ControlDef& c : kContinuousFlowSetup.controls)
        strings[c.id] = c.stringNumber;
    EXPECT_EQ(strings[flowId::sensorEnabled], 83);
    EXPECT_EQ(strings[flowId::sensorDisabled], 525);
    EXPECT_NE(strings[flowId::sensorDisabled], strings[flowId::sensorGroup]);
}

// The grain temperature limits show in the units the terminal shows.
TEST_F(DryingModesTest, GrainLimitFieldsFollowTheUnits)
{
    // Conversion drops the fraction: 150 F is 65.56 C and shows as 65, and 32750 F is 18176.67 C
    // and shows as 18176. The -40 rows check that the stored 16 bits are read as a signed number.
    struct Case {
        int fahrenheit;
        bool celsius;
        const char* shown;
    } cases[] = {{150, false, "150 F"}, {150, true, "65 C"}, {32, true, "0 C"}, {-40, true, "-40 C"},
                 {-40, false, "-40 F"}, {32750, true, "18176 C"}};
    for (const Case& c : cases) {
        for (bool batch : {false, true}) {
            resetState();
            dryer::decoderState().siUnits.store(c.celsius ? 1 : 0);
            setStatus(off::moistureControlMode, 0x01);
            // Time criteria with the safety limits on. The staged batch dialog reads these, so the
            // same settings serve both dialogs.
            setStatus(off::modeBits257, 0x10);
            setStatus(off::userOptions, 0x30);
            // The cast stores -40 as 0xFFD8, and the field has to turn that back into a negative
            // number.
            setStatusLe16(off::setting277, static_cast<uint16_t>(c.fahrenheit));
            std::unique_ptr<SettingsLogic> d;
            if (batch)
                d = open<StagedBatchSetup>();
            else
                d = open<ContinuousFlowSetup>();
            EXPECT_EQ(d->control(batch ? batchId::maxGrainTempField : flowId::maxGrainTempField).text, c.shown)
                << c.fahrenheit << " " << c.celsius << " " << batch;
        }
    }
    // The last case leaves Celsius switched on, and this state outlives the test, so it goes back
    // to Fahrenheit for whatever runs next.
    dryer::decoderState().siUnits.store(0);
}

TEST_F(DryingModesTest, TheDryersSaveAndRestoreRequestsAreNeverSentBack)
{
    // The dryer reports a save or restore request in bits 0 and 1 of userOptions; the
    // safety toggle changes bits 4 and 5 beside them.
    struct Case {
        // The request bits are dropped first and the toggle works on the rest: 0x83 opens as 0x80
        // and becomes 0xB0. 0x33 opens as 0x30, so its toggle switches off; continuous flow then
        // clears both bits, while staged batch clears bit 5 and leaves 0x10.
        uint8_t dryerOptions;
        bool toggle;
        int sent, sentBatch; // -1: nothing queued
    } cases[] = {
        {0x01, true, 0x30, 0x30}, {0x02, true, 0x30, 0x30}, {0x83, true, 0xB0, 0xB0},
        {0x01, false, -1, -1},    {0x32, false, -1, -1},    {0x33, true, 0x00, 0x10},
    };
    for (bool batch : {false, true}) {
        for (const Case& c : cases) {
            resetState();
            setStatus(off::moistureControlMode, 0x01);
            setStatus(off::modeBits257, 0x10); // TIME
            setStatus(off::userOptions, c.dryerOptions);
            std::unique_ptr<SettingsLogic> d;
            if (batch)
                d = open<StagedBatchSetup>();
            else
                d = open<ContinuousFlowSetup>();
            EXPECT_EQ(pe(off::userOptions) & 0x03, 0) << "opening takes the options, not the requests";
            if (c.toggle)
                d->command(batch ? batchId::safetyToggle : flowId::safetyToggle);
            d->command(batch ? batchId::accept : flowId::accept);
            const int sent = batch ? c.sentBatch : c.sent;
            // With 0x01 and no toggle the pending byte is 0x00 and differs from the dryer's. That
            // difference is the request bit alone, so ACCEPT must not count it as a change.
            const bool queued = state().flag(dryer::itemUserOptions);
            EXPECT_EQ(queued, sent >= 0) << batch << " " << int(c.dryerOptions);
            if (queued)
                EXPECT_EQ(pe(off::userOptions), sent) << batch << " " << int(c.dryerOptions);
        }
    }
}

TEST_F(DryingModesTest, ContinuousFlowAcceptQueuesTheGrainLimitWhenEitherByteDiffers)
{
    // The limit is two separate bytes. 0x0297 differs from the dryer's value in both, and 0x0196 +
    // 0x100 is 0x0296, which has the same low byte and differs in the high one alone.
    for (int value : {0x0196, 0x0297, 0x0196 + 0x100}) {
        resetState();
        setStatusLe16(off::setting277, 0x0196);
        setStatus(off::moistureControlMode, 1);
        auto d = open<ContinuousFlowSetup>();
        // The bytes are written after opening, which would otherwise copy the dryer's limit over
        // them. No item is raised by this, so ACCEPT has to find the change by comparing.
        state().setPending(off::setting277, static_cast<uint8_t>(value & 0xFF));
        state().setPending(off::setting277 + 1, static_cast<uint8_t>(value >> 8));
        d->command(flowId::accept);
        EXPECT_EQ(state().flag(dryer::itemSetting277), value != 0x0196) << value;
    }
}

// ---------------------------------------------------------------------------------
// Staged batch setup (516)

TEST_F(DryingModesTest, StagedBatchExplainsTheCriteria)
{
    // Bits 4, 5 and 6 stand for time, temperature and moisture. Time and temperature together have
    // a text of their own, moisture wins over both, as 0x70 shows, and the other bits do not
    // count: 0x8F reads as no criteria at all.
    struct Case {
        uint8_t bits;
        int text;
    } cases[] = {{0x30, 227}, {0x20, 228}, {0x10, 229}, {0x40, 230}, {0x70, 230}, {0x00, 231}, {0x8F, 231}};
    for (const Case& c : cases)
        EXPECT_EQ(stagedBatchExplanation(c.bits), c.text) << int(c.bits);
}

TEST_F(DryingModesTest, StagedBatchTimeThenTemperatureKeepsBothAndMoistureReplacesThem)
{
    using namespace batchId;
    setStatus(off::dryingMode, 1);
    // The three presses move this byte down and up again: time takes 0x86 to 0x00, temperature
    // sets bit 7 for 0x80, and moisture adds bits 1 and 2 for 0x86.
    setStatus(off::moistureControlMode, 0x86);
    setStatus(off::userOptions, 0x20);
    setStatus(off::setting224, 0x21);
    setStatus(off::modeBits257, 0x01); // a bit these buttons leave alone
    auto d = open<StagedBatchSetup>();

    d->command(batchId::time);
    EXPECT_EQ(pe(off::moistureControlMode), 0x00);
    EXPECT_EQ(raisedItems(state()), Items{dryer::itemMoistureControlMode});
    d->command(temperature);
    d->refresh();
    // 0x11 after time and 0x31 after temperature, so the second criterion is added to the first.
    // Moisture then clears both and sets bit 6, which gives 0x41.
    EXPECT_EQ(pe(off::modeBits257), 0x31);
    EXPECT_EQ(pe(off::moistureControlMode), 0x80);
    EXPECT_TRUE(d->control(timeRadio).checked);
    EXPECT_TRUE(d->control(temperatureRadio).checked);
    // Bit 5 is the safety switch, set from the start. Bit 4 is the grain limit, which goes with
    // time, and bit 3 the maximum time, which goes with temperature; both criteria together give
    // 0x38.
    EXPECT_EQ(pe(off::userOptions), 0x38) << "both safety limits active";
    EXPECT_TRUE(d->control(maxTime).enabled);
    EXPECT_TRUE(d->control(maxGrainTemp).enabled);
    // The plenum choice goes with temperature and the heat choice with moisture, so the two sets
    // of buttons trade places after the next press.
    EXPECT_TRUE(d->control(single).enabled);
    EXPECT_FALSE(d->control(full).enabled);

    d->command(moisture);
    d->refresh();
    EXPECT_EQ(pe(off::modeBits257), 0x41);
    EXPECT_EQ(pe(off::moistureControlMode), 0x86);
    EXPECT_EQ(pe(off::userOptions), 0x30) << "the maximum time safety goes off with its controls";
    EXPECT_FALSE(d->control(timeRadio).checked);
    EXPECT_FALSE(d->control(temperatureRadio).checked);
    EXPECT_TRUE(d->control(moistureRadio).checked);
    EXPECT_FALSE(d->control(maxTime).enabled);
    EXPECT_TRUE(d->control(maxGrainTemp).enabled);
    EXPECT_TRUE(d->control(full).enabled);
    EXPECT_FALSE(d->control(single).enabled);
    EXPECT_EQ(pe(off::setting224), 0x11) << "full heat, the sensor bit kept";
    EXPECT_TRUE(d->control(fullRadio).checked);
    // The criteria and the safety options have changed in the pending bytes as well, but they are
    // not raised: those two wait for ACCEPT.
    EXPECT_EQ(raisedItems(state()), (Items{dryer::itemMoistureControlMode, dryer::itemSetting224}));
}

TEST_F(DryingModesTest, StagedBatchDualPlenumOnlyWithOneFanHeater)
{
    using namespace batchId;
    struct Case {
        uint8_t fanHeaterCode;
        bool dual;
    } cases[] = {{0, true}, {1, false}, {4, false}};
    for (const Case& c : cases) {
        resetState();
        host = FakeHost{};
        setStatus(off::fanHeaterCount, c.fanHeaterCode);
        setStatus(off::modeBits257, 0x10); // TIME
        auto d = open<StagedBatchSetup>();
        // The press comes through even where dual plenum is not possible, since the dialog answers
        // it with a question instead of greying the button.
        d->command(dual);
        d->refresh();
        EXPECT_EQ(bool(pe(off::modeBits257) & 0x02), c.dual) << int(c.fanHeaterCode);
        EXPECT_EQ(d->control(dualRadio).checked, c.dual);
        EXPECT_EQ(d->control(singleRadio).checked, !c.dual);
        // The question is asked just when the choice is refused, and the bit stays clear whatever
        // the screen showed before.
        EXPECT_EQ(host.questions.size(), c.dual ? 0u : 1u);
        if (!c.dual) {
            EXPECT_EQ(host.questions[0].caption, "INVALID SELECTION");
            EXPECT_EQ(host.questions[0].text,
                      "Dual-Plenum Temperature Mode is only available on single fan/heater models.");
            EXPECT_EQ(host.questions[0].buttons, QMessageBox::Retry | QMessageBox::Cancel);
        }
        // Single is allowed for any number of fan/heaters and clears bit 1, whether or not dual
        // had set it.
        d->command(single);
        EXPECT_FALSE(pe(off::modeBits257) & 0x02);
    }
}

// Dual Plenum is marked by the pending fan/heater code: a hardware change to two
// fan/heaters that the dryer has not echoed yet already unmarks it.
TEST_F(DryingModesTest, StagedBatchMarksDualPlenumByThePendingFanHeaterCode)
{
    using namespace batchId;
    for (const uint8_t pendingCode : {0, 1}) {
        resetState();
        setStatus(off::fanHeaterCount, 0);
        setStatus(off::modeBits257, 0x12); // TIME, dual plenum
        // Raising the item keeps this code through the opening, while the status goes on saying
        // one fan/heater. The two sources therefore disagree in the second round.
        state().queueItem(dryer::itemFanHeaterCount, pendingCode);
        auto d = open<StagedBatchSetup>();
        EXPECT_EQ(d->control(dualRadio).checked, pendingCode == 0) << int(pendingCode);
        EXPECT_EQ(d->control(singleRadio).checked, pendingCode != 0) << int(pendingCode);
    }
}

TEST_F(DryingModesTest, StagedBatchDropsDualPlenumReportedForSeveralFanHeaters)
{
    setStatus(off::fanHeaterCount, 2);
    setStatus(off::modeBits257, 0x22); // TEMPERATURE, dual plenum
    auto d = open<StagedBatchSetup>();
    EXPECT_FALSE(pe(off::modeBits257) & 0x02);
    EXPECT_TRUE(d->control(batchId::singleRadio).checked);
    d->command(batchId::accept);
    // The opening turned 0x22 into 0x20 in the pending byte, so ACCEPT sees a difference and
    // corrects the dryer without a press on the plenum buttons.
    EXPECT_EQ(raisedItems(state()), Items{dryer::itemModeBits257});
}

TEST_F(DryingModesTest, StagedBatchSafetyToggleEnablesTheLimitsOfTheCriteria)
{
    using namespace batchId;
    // Bit 5 is always part of the result; bit 4 comes with time or moisture and bit 3 with
    // temperature. Time and temperature together therefore make 0x20 + 0x10 + 0x08, which is 0x38.
    struct Case {
        uint8_t criteria;
        uint8_t options; // after switching the safety limits on
        bool maxTimeOn, maxGrainOn;
    } cases[] = {{0x10, 0x30, false, true}, {0x20, 0x28, true, false}, {0x30, 0x38, true, true},
                 {0x40, 0x30, false, true}};
    for (const Case& c : cases) {
        resetState();
        setStatus(off::modeBits257, c.criteria);
        auto d = open<StagedBatchSetup>();
        // The button's text names what the next press will do, so it says ENABLE while the limits
        // are off.
        EXPECT_EQ(d->control(safetyToggle).text, "ENABLE");
        EXPECT_FALSE(d->control(maxTime).enabled);
        EXPECT_FALSE(d->control(maxGrainTemp).enabled);
        d->command(safetyToggle);
        d->refresh();
        EXPECT_EQ(pe(off::userOptions), c.options) << int(c.criteria);
        EXPECT_EQ(d->control(maxTime).enabled, c.maxTimeOn);
        EXPECT_EQ(d->control(maxTimeField).enabled, c.maxTimeOn);
        EXPECT_EQ(d->control(maxGrainTemp).enabled, c.maxGrainOn);
        EXPECT_EQ(d->control(safetyToggle).text, "DISABLE");
        d->command(safetyToggle);
        d->refresh();
        // Bit 5 alone is checked, because switching off may leave a limit's own bit behind. The
        // controls must be grey all the same.
        EXPECT_FALSE(pe(off::userOptions) & 0x20);
        EXPECT_FALSE(d->control(maxTime).enabled);
        EXPECT_FALSE(d->control(maxGrainTemp).enabled);
    }
}

TEST_F(DryingModesTest, StagedBatchHeatButtonsQueueAtOnce)
{
    using namespace batchId;
    struct Case {
        int button;
        uint8_t bits;
    } cases[] = {{batchId::full, 0x10}, {batchId::twoThirds, 0x20}, {batchId::half, 0x40}};
    for (const Case& c : cases) {
        resetState();
        setStatus(off::modeBits257, 0x40);
        // All three heat bits are set together with the sensor bit, so each press has to clear two
        // of them and keep bit 0. Full heat, for instance, turns 0x71 into 0x11.
        setStatus(off::setting224, 0x71);
        auto d = open<StagedBatchSetup>();
        d->command(c.button);
        EXPECT_EQ(pe(off::setting224), c.bits | 0x01);
        EXPECT_EQ(raisedItems(state()), Items{dryer::itemSetting224});
        d->refresh();
        EXPECT_EQ(d->control(fullRadio).checked, c.bits == 0x10) << c.button;
        EXPECT_EQ(d->control(twoThirdsRadio).checked, c.bits == 0x20) << c.button;
        EXPECT_EQ(d->control(halfRadio).checked, c.bits == 0x40) << c.button;
    }
}

TEST_F(DryingModesTest, StagedBatchLimitsOpenTheEditorsWithTheirRanges)
{
    using namespace batchId;
    // Time and temperature together with all three safety bits, so both limit editors can be
    // opened from one dialog.
    setStatus(off::modeBits257, 0x30);
    setStatus(off::userOptions, 0x38);
    setStatus(off::setting274, 12);
    setStatus(off::setting274 + 1, 30);
    auto d = open<StagedBatchSetup>();
    EXPECT_EQ(d->control(maxTimeField).text, "012:30");
    d->command(maxTime);
    ASSERT_EQ(host.timers.size(), 1u);
    const TimerEditRequest& t = host.timers[0];
    EXPECT_EQ(t.leftTarget, off::setting274);
    EXPECT_EQ(t.rightTarget, off::setting274 + 1);
    // The two halves of the timer are separate bytes with a range each. A right maximum of 0 makes
    // 255:00 the top value, although the current one is 12:30.
    EXPECT_EQ(t.leftMax, 255);
    EXPECT_EQ(t.leftDefault, 255);
    EXPECT_EQ(t.rightMax, 0);
    EXPECT_EQ(t.rightDefault, 0);
    EXPECT_EQ(t.pendingFlag, dryer::itemSetting274);
    // DEFAULT gives 255:00, which the keys alone cannot reach.
    TimerEditRequest r = t;
    timerDefault(r);
    EXPECT_EQ(r.leftValue, 255);
    EXPECT_TRUE(timerInRange(r));
    d->command(maxGrainTemp);
    ASSERT_EQ(host.temperatures.size(), 1u);
    EXPECT_EQ(host.temperatures[0].pendingFlag, dryer::itemSetting277);
}

TEST_F(DryingModesTest, StagedBatchWithoutCriteriaStaysOpenWithItsHelp)
{
    auto d = open<StagedBatchSetup>();
    // No criteria are set in a fresh state. ACCEPT then shows the help and keeps the dialog open,
    // and nothing is raised.
    d->command(batchId::accept);
    EXPECT_FALSE(d->finished());
    ASSERT_EQ(host.helps.size(), 1u);
    EXPECT_EQ(host.helps[0].file, "NoDryingCriteriaSelectedHelp.txt");
    EXPECT_EQ(host.helps[0].caption, 450);
    EXPECT_EQ(raisedItems(state()), Items{});

    d->command(batchId::time);
    // Time raised the control mode at once. Its flag is cleared so that the list below shows what
    // ACCEPT adds by itself.
    state().clearFlag(dryer::itemMoistureControlMode);
    d->command(batchId::accept);
    EXPECT_TRUE(d->finished());
    EXPECT_EQ(raisedItems(state()), Items{dryer::itemModeBits257});
}

TEST_F(DryingModesTest, StagedBatchStartsTheControlModeFromTheDryers)
{
    // The pending image may hold anything from an earlier dialog.
    state().setPending(off::moistureControlMode, 0x00);
    setStatus(off::moistureControlMode, 0x21);
    auto d = open<StagedBatchSetup>();
    d->command(batchId::time);
    EXPECT_EQ(pe(off::moistureControlMode), 0x21);
}
