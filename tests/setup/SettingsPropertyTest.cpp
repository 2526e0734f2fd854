// Every settings dialog under any DryerState and any button sequence: nothing crashes,
// every queued value lies within its limits, and no item is queued that the buttons
// pressed (or the opening and paint rules) do not queue. The logic runs with a host that
// answers questions at random; a share of the runs also paints the real widgets.
#include "setup/BurnerSettings.h"
#include "setup/DryingModes.h"
#include "setup/MeterRoll.h"
#include "setup/SettingsDialogs.h"
#include "setup/UnloadSettings.h"

#include "tests/setup/SettingsHostFake.h"
#include "tests/setup/SetupFixture.h"

#include <QImage>

#include <map>
#include <random>
#include <set>

using namespace setup;
using setuptest::FakeHost;
namespace off = dryer::off;
using dryer::Item;

namespace {

// Used like a button id. It is put into the pressed set before the first press, so items that
// opening or painting may queue are allowed in each run.
constexpr int kOpening = 0; // the opening and paint rules

// mayQueue gives permission and makes no demand: a press listed here need not raise the item. An
// item without an entry may not be raised by that dialog at all, so a new rule in a dialog needs
// its entry here.
struct DialogRules {
    int id;
    std::vector<int> buttons;
    // Which presses may raise which item.
    std::map<Item, std::set<int>> mayQueue;
};

// Each dialog has its own block because the id namespaces share names such as accept and help.
// Names that would also clash with system functions, such as time and select, are qualified.
std::vector<DialogRules> rules()
{
    using namespace dryer;
    std::vector<DialogRules> r;
    {
        using namespace dryingModeId;
        r.push_back({512,
                     {continuousFlow, stagedBatch, accept, moistureControlSetup, help},
                     {{itemMoistureControlMode, {continuousFlow, stagedBatch}},
                      {itemModeBits257, {continuousFlow, stagedBatch, accept, moistureControlSetup}},
                      {itemDryingMode, {accept, moistureControlSetup}},
                      {itemSetting224, {accept, moistureControlSetup}}}});
    }
    {
        using namespace flowId;
        // Opening counts among the causes here: a control mode that this setup does not offer may
        // be replaced before a button is touched.
        const std::set<int> schemes{kOpening, temperature, moisture, twoSpeed, tempFiveSpeed, variable, moistureFiveSpeed, accept};
        r.push_back({515,
                     {temperature, moisture, twoSpeed, tempFiveSpeed, variable, moistureFiveSpeed, autoCentering,
                      fiveSpeedSetup, sensorSelect, safetyToggle, maxGrainTemp, accept, help, moistureToTemp},
                     {{itemMoistureControlMode, schemes},
                      {itemSetting224, {accept}},
                      {itemUserOptions, {accept}},
                      {itemSetting277, {accept}}}});
    }
    {
        using namespace batchId;
        r.push_back({516,
                     {batchId::time, temperature, moisture, single, dual, full, twoThirds, half, safetyToggle, maxTime,
                      maxGrainTemp, accept, help},
                     {{itemMoistureControlMode, {batchId::time, temperature, moisture}},
                      {itemSetting224, {moisture, full, twoThirds, half, accept}},
                      {itemModeBits257, {accept}},
                      {itemUserOptions, {accept}},
                      {itemSetting274, {accept}},
                      {itemSetting277, {accept}}}});
    }
    {
        using namespace burnerModeId;
        // The buttons for the six fan/heaters are added in the loop. Their items are consecutive,
        // from fan/heater 6 down to 1, and ACCEPT alone may queue them: marking a mode changes the
        // dialog and nothing else.
        DialogRules b{177, {allHiLo, allOnOff, allAuto, accept, cancel}, {}};
        for (int i = 0; i < 6; ++i) {
            b.buttons.insert(b.buttons.end(), {burnerModeId::select[i], hiLo[i], onOff[i], automatic[i]});
            b.mayQueue[static_cast<Item>(itemBurnerMode6 + i)] = {accept};
        }
        r.push_back(b);
    }
    {
        using namespace differentialId;
        // Plenum and step buttons can be pressed but appear in no permission. A step writes the
        // pending value at once, yet the item is raised at ACCEPT.
        DialogRules b{170, {help, accept}, {}};
        for (int id : plenum)
            b.buttons.push_back(id);
        for (int id : step)
            b.buttons.push_back(id);
        for (int i = 0; i < 6; ++i)
            b.mayQueue[static_cast<Item>(itemBurnerDifferential6 + i)] = {accept};
        r.push_back(b);
    }
    {
        using namespace plenumManagerId;
        r.push_back({514,
                     {onOff, timeIncrease, timeDecrease, sizeIncrease, sizeDecrease, accept, cancel, help},
                     {{itemPlenumManagerMode, {accept}}}});
    }
    {
        using namespace unloadId;
        r.push_back({513,
                     {maxIncrease, maxDecrease, minIncrease, minDecrease, accept, cancel, help},
                     {{itemUnloadRateMax, {accept}}, {itemUnloadRateMin, {accept}}}});
    }
    {
        using namespace meterRollId;
        // The one dialog in this table whose CANCEL may queue something, and where buttons other
        // than ACCEPT act on the dryer at once.
        r.push_back({166,
                     {accept, cancel, increase, decrease, meterRollId::select, mode},
                     {{itemMeterRollSetpoint2FromBracket, {kOpening}},
                      {itemMeterRollModeBits, {kOpening, meterRollId::select, mode}},
                      {itemMoistureControlMode, {mode}},
                      {itemMeterRollSetpoints, {mode}},
                      {itemSetting224, {accept}},
                      {itemMeterRollSpeed1, {accept}},
                      {itemMeterRollSpeed2, {accept}},
                      {itemMeterRollSpeed3, {accept}},
                      {itemMeterRollSetpointsFromSpeeds, {accept}},
                      {itemMeterRollSetpointsFromSpeeds3, {cancel}}}});
    }
    return r;
}

// The limits of the values these dialogs send; "" when the queued value is fine.
std::string limitProblem(const dryer::DryerState& s, Item item)
{
    using namespace dryer;
    // Items that are not sent from the pending bytes get 0 here, which passes the setpoint and
    // drying mode limits further down.
    const int v = kItems[item].source == ValueSource::pending ? s.pendingU8(kItems[item].sourceOffset) : 0;
    if (item >= itemBurnerDifferential6 && item <= itemBurnerDifferential1 && (v < 1 || v > 5))
        return "burner differential " + std::to_string(v);
    // The low two bits are the mode and the value 2 has no button. The upper six belong to the
    // dryer and must come back as reported: with 0xFC in the status, 0xFF passes, while 0x03
    // fails.
    if (item >= itemBurnerMode6 && item <= itemBurnerMode1) {
        const int offset = kItems[item].sourceOffset;
        if ((v & 3) == 2)
            return "burner mode 2";
        if ((v & ~3) != (s.u8(offset) & ~3))
            return "burner mode's other bits changed";
    }
    // Rates are two bytes, high byte first: 0x00 0x50 is 80. Both are read even when one item is
    // queued, because the minimum has to lie below the maximum; so the dialog has to store both
    // pending rates.
    if (item == itemUnloadRateMax || item == itemUnloadRateMin) {
        const int max = s.pendingU8(off::unloadRateMax) << 8 | s.pendingU8(off::unloadRateMax + 1);
        const int min = s.pendingU8(off::unloadRateMin) << 8 | s.pendingU8(off::unloadRateMin + 1);
        const int rate = item == itemUnloadRateMax ? max : min;
        if (rate > 100 || min >= max)
            return "unload rates " + std::to_string(max) + "/" + std::to_string(min);
    }
    if (item >= itemMeterRollSpeed1 && item <= itemMeterRollSpeed3 && v > 100)
        return "meter-roll setpoint " + std::to_string(v);
    if (item == itemDryingMode && v > 1)
        return "drying mode " + std::to_string(v);
    return "";
}

using setuptest::resetState;
class SettingsPropertyTest : public setuptest::SetupFixture {};

} // namespace

TEST_F(SettingsPropertyTest, RandomStatesAndButtons)
{
    // The seed is fixed, so a failure comes back in the same round and dialog on the next run.
    // Adding or removing a call to byte(rng) shifts everything drawn after it.
    std::mt19937 rng(20260612);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::vector<DialogRules> all = rules();
    const QMessageBox::StandardButton answers[] = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    int runs = 0, painted = 0;
    for (int round = 0; round < 400; ++round) {
        for (const DialogRules& d : all) {
            // Clears what the previous dialog raised; otherwise its items would be charged to this
            // one.
            resetState();
            // Odd rounds start as if the unload warning had been shown already, so the dialog runs
            // both with and without its question.
            unloadRateWarningShown() = (round & 1) != 0;
            auto& s = state();
            // Random bytes fill the image except for its first three and last two. The values need
            // not make sense: a dialog has to cope with whatever the dryer reports.
            for (size_t i = 3; i < dryer::kImageSize - 2; ++i) {
                s.status[i].store(static_cast<uint8_t>(byte(rng)));
                s.pending[i].store(static_cast<uint8_t>(byte(rng))); // stale leftovers of other screens
            }
            // Some states near the interesting values: small control modes and fan/heater codes.
            if (round % 3 == 0) {
                // Fully random bytes would seldom hit the ordinary cases. Here the mask clears two
                // bits of the control mode, the fan/heater code stays within 0 to 4 and the
                // maximum rate within 0 to 100, while the minimum stays random and often lies
                // above it.
                s.status[off::moistureControlMode].store(static_cast<uint8_t>(byte(rng) & 0xE7));
                s.status[off::fanHeaterCount].store(static_cast<uint8_t>(byte(rng) % 5));
                s.status[off::unloadRateMax + 1].store(static_cast<uint8_t>(byte(rng) % 101));
                s.status[off::unloadRateMax].store(0);
            }
            dryer::decoderState().meterRollScreenControl.store(round % 4 == 0);

            FakeHost host;
            // Twenty answers for up to 24 presses; once they are used up the host says NO.
            for (int k = 0; k < 20; ++k)
                host.answers.push_back(answers[byte(rng) % 3]);
            host.childResult = byte(rng) & 1 ? settingsAccepted : settingsClosed;
            auto logic = settingsLogicFactory(d.id)(s, host);
            // Opened and painted before the first press, because both may already queue items. The
            // drawing itself is dropped: it has to be built without crashing.
            logic->open();
            logic->refresh();
            (void)logic->drawing();
            std::set<int> pressed{kOpening};
            // From 0 to 24 presses. With none, just the opening rules are tested; a button that
            // finishes the dialog ends the run early.
            const int presses = byte(rng) % 25;
            for (int k = 0; k < presses && !logic->finished(); ++k) {
                // A random byte can reach 256 entries, and the longest list, that of dialog 177,
                // has 29.
                const int id = d.buttons[static_cast<size_t>(byte(rng)) % d.buttons.size()];
                if (!logic->control(id).enabled || !logic->control(id).visible)
                    continue; // a greyed or hidden button cannot be touched
                // Noted down for buttons really pressed, not for those skipped above, so a
                // disabled button cannot excuse an item.
                pressed.insert(id);
                logic->command(id);
                // After about half of the presses the repaint also meets a refresh request, as it
                // can come from outside the dialog at any moment.
                if (byte(rng) & 1)
                    dryer::decoderState().meterRollRefresh.store(1);
                logic->refresh();
                (void)logic->drawing();
            }
            for (int i = 0; i < dryer::kItemCount; ++i) {
                const Item item = static_cast<Item>(i);
                if (!s.flag(item))
                    continue;
                // One pressed button with permission is enough. The check runs after the last
                // press, so it does not tell which press raised the item, just that none of them
                // could have.
                auto allowed = d.mayQueue.find(item);
                bool byPress = false;
                if (allowed != d.mayQueue.end())
                    for (int id : pressed)
                        byPress = byPress || allowed->second.count(id) != 0;
                ASSERT_TRUE(byPress) << "dialog " << d.id << " queued item " << i << " round " << round;
                const std::string problem = limitProblem(s, item);
                ASSERT_EQ(problem, "") << "dialog " << d.id << " item " << i << " round " << round;
            }
            ++runs;

            // Now and then the real dialog paints that state.
            if (round % 40 == 0) {
                // The widget dialog is built on the state the logic has just left behind, with its
                // changed pending bytes and raised flags. What it queues itself is cleared by the
                // next resetState().
                SettingsDialog dialog(nullptr, *settingsTemplate(d.id), settingsLogicFactory(d.id));
                QImage image(dialog.size(), QImage::Format_RGB32);
                // Rendering into an image paints the dialog without showing a window or starting a
                // modal loop.
                dialog.render(&image);
                ++painted;
            }
        }
    }
    // Shared by the whole process, and the last round leaves it at 0 or 1 by chance of its number,
    // so later tests get a known value.
    dryer::decoderState().meterRollScreenControl.store(0);
    // The counts guard against loops that quietly do less: 400 rounds for 8 dialogs, and painting
    // in the rounds 0, 40 and so on to 360, which are 10.
    EXPECT_EQ(runs, 400 * 8);
    EXPECT_EQ(painted, 10 * 8);
}
