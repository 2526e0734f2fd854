// The hardware setup's rules on a DryerState of the test's own: SELECT stepping over
// every code and family, the fan/heater codes each module count allows, the labels of
// the three families, and exactly which items ACCEPT/EXIT queues.
#include "setup/HardwareSetupRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

using namespace setup::hardware;
namespace off = dryer::off;

namespace {

// Drives the setup rules without any window: a test writes the bytes the dryer reports, opens the
// setup, presses SELECT groups or boxes, and reads the pending image, the raised items or the
// view. The status bytes stand for the dryer and stay as they are, while presses change the
// pending copy. Opening has to follow the status writes because it makes that copy. ACCEPT then
// compares the two and queues the differences.
class Rules : public ::testing::Test {
protected:
    std::unique_ptr<dryer::DryerState> state = std::make_unique<dryer::DryerState>();
    // Bound to the object above, so the two members must keep this order: members are initialised
    // in the order of their declaration.
    dryer::DryerState& s = *state;
    // Writes what the dryer would report, past the pending image. The name is also that of the
    // namespace, but a name before :: is looked up without regard to functions, so dryer::Item
    // keeps working.
    void dryer(int offset, uint8_t v) { s.status[offset].store(v); }
    // The dryer's configuration, copied into the pending image as the dialog does.
    void opened(uint8_t fans, uint8_t modules, uint8_t type = 0x80)
    {
        // The bytes must be in place before open() copies them. The default type 0x80 has bit 5
        // clear, so the module count alone decides which fan/heater codes are allowed.
        dryer(off::fanHeaterCount, fans);
        dryer(off::setupByte4, modules);
        dryer(off::dryerType225, type);
        open(s);
    }
    uint8_t pending(int offset) const { return s.pendingU8(offset); }
    // Collects the addresses of the raised items, not their indexes, so that expectations can be
    // written as the link sends them: 0x005 is offset 5 and 0x125 is offset 293.
    std::set<int> raised() const
    {
        std::set<int> items;
        for (int i = 0; i < dryer::kItemCount; ++i)
            if (s.flag(static_cast<dryer::Item>(i)))
                items.insert(dryer::kItems[i].address);
        return items;
    }
};

TEST_F(Rules, OpeningCopiesTheDryersBytes)
{
    // Multiplying by 7 gives each offset a different byte, so a copy to the wrong place shows. The
    // cast keeps the low eight bits: 279 * 7 = 1953 becomes 161.
    for (int o : {3, 4, 5, 6, 7, 279, 293})
        dryer(o, static_cast<uint8_t>(o * 7));
    dryer(off::modeBits257, 0x55);
    open(s);
    for (int o : {3, 4, 5, 6, 7, 279, 293})
        EXPECT_EQ(pending(o), static_cast<uint8_t>(o * 7)) << o;
    // The mode byte is not part of the copy; it stays 0 here although the dryer reports 0x55.
    EXPECT_EQ(pending(off::modeBits257), 0);
    EXPECT_TRUE(raised().empty());
}

// A change still waiting for the dryer's echo stays as the operator left it.
TEST_F(Rules, OpeningKeepsChangesThatWaitForTheirEcho)
{
    const struct {
        int offset;
        dryer::Item item;
    } edited[] = {{3, dryer::itemFanHeaterCount}, {4, dryer::itemSetupByte4}, {5, dryer::itemSetupByte5},
                  {6, dryer::itemSetupByte6},     {7, dryer::itemSetupByte7}, {279, dryer::itemAutoStartBits},
                  {293, dryer::itemSetting293}};
    for (const auto& waiting : edited) {
        // Clears the flag and value left by the round before, so that exactly one item is waiting
        // each time.
        s.reset();
        for (const auto& e : edited)
            dryer(e.offset, 1);
        // The queued 2 differs from the 1 the dryer reports, so a copy over the waiting byte would
        // be noticed.
        s.queueItem(waiting.item, 2);
        open(s);
        for (const auto& e : edited)
            EXPECT_EQ(pending(e.offset), e.offset == waiting.offset ? 2 : 1) << waiting.offset << " " << e.offset;
        EXPECT_EQ(raised(), std::set<int>{waiting.offset}) << "the item of that byte alone is still raised";
    }
}

TEST_F(Rules, NumberModulesForcesTheFanHeatersIntoRange)
{
    // All four are codes and start at 0: modules 1 means two modules, fans 2 means three
    // fan/heaters.
    struct Case {
        uint8_t modules, fans, modulesAfter, fansAfter;
    };
    const Case cases[] = {
        // one -> two: three or four stay, anything else becomes three
        {0, 0, 1, 2}, {0, 1, 1, 2}, {0, 2, 1, 2}, {0, 3, 1, 3}, {0, 4, 1, 2},
        // two -> three: fewer than four become four
        {1, 0, 2, 3}, {1, 2, 2, 3}, {1, 3, 2, 3}, {1, 4, 2, 4},
        // three -> one: more than three become three
        {2, 0, 0, 0}, {2, 1, 0, 1}, {2, 2, 0, 2}, {2, 3, 0, 2}, {2, 4, 0, 2},
        // a code the dryer does not know wraps to one module
        {9, 4, 0, 2},
    };
    for (const Case& c : cases) {
        opened(c.fans, c.modules);
        select(s, Select::modules);
        EXPECT_EQ(pending(off::setupByte4), c.modulesAfter) << int(c.modules) << "/" << int(c.fans);
        EXPECT_EQ(pending(off::fanHeaterCount), c.fansAfter) << int(c.modules) << "/" << int(c.fans);
        // The function returns a mask in which bit n stands for code n. For two modules, bits 2
        // and 3 are set. The shift binds tighter than the &, so the lowest bit is tested after
        // shifting.
        EXPECT_TRUE(fanHeaterCodesFor(c.modulesAfter) >> c.fansAfter & 1u);
    }
}

TEST_F(Rules, OneModuleWithThreeFanHeatersThroughAllModuleCounts)
{
    opened(2, 0);
    // The setup is opened once and each press builds on the last: three fan/heaters stay with two
    // modules, become four with three, and drop back to three with one.
    const std::pair<int, int> steps[] = {{1, 2}, {2, 3}, {0, 2}};
    for (auto [modules, fans] : steps) {
        select(s, Select::modules);
        EXPECT_EQ(pending(off::setupByte4), modules);
        EXPECT_EQ(pending(off::fanHeaterCount), fans) << "modules " << modules;
    }
}

TEST_F(Rules, NumberFanHeatersStepsWithinTheModuleCount)
{
    struct Case {
        uint8_t modules, type;
        // The first entry is the starting code and not the result of a press; the checks begin at
        // index 1.
        std::vector<int> cycle; // codes from the first after a press of the starting code
    };
    const Case cases[] = {
        {0, 0x80, {0, 1, 2, 0}},
        {1, 0x80, {2, 3, 2}},
        {2, 0x80, {3, 4, 3}},
        {0, 0x20, {0, 2, 0}}, // round bin: one or three
        {2, 0xA0, {0, 2, 0}}, // bit 5 wins over the module count
    };
    for (const Case& c : cases) {
        opened(static_cast<uint8_t>(c.cycle.front()), c.modules, c.type);
        // With two modules, for instance, a start at 2 gives 3 and then 2 again.
        for (size_t i = 1; i < c.cycle.size(); ++i) {
            select(s, Select::fanHeaters);
            EXPECT_EQ(pending(off::fanHeaterCount), c.cycle[i]) << "modules " << int(c.modules) << " step " << i;
        }
    }
    // An invalid starting count comes into range at the first press.
    opened(4, 0);
    // Code 4 is too high for one module and goes to 0. With two modules, code 0 is too low and
    // goes to 2, the lowest allowed there.
    select(s, Select::fanHeaters);
    EXPECT_EQ(pending(off::fanHeaterCount), 0);
    opened(0, 1);
    select(s, Select::fanHeaters);
    EXPECT_EQ(pending(off::fanHeaterCount), 2);
}

TEST_F(Rules, FuelLoadAndLengthWrapAround)
{
    struct Case {
        Select group;
        int offset, codes;
    };
    for (const Case& c : {Case{Select::fuel, off::setupByte5, 4}, Case{Select::loadSystem, off::setupByte6, 3},
                          Case{Select::length, off::setupByte7, 15}}) {
        for (int start = 0; start < c.codes; ++start) {
            dryer(c.offset, static_cast<uint8_t>(start));
            // Opening again replaces the pending byte by the new start. This works because SELECT
            // does not raise the item of the byte it steps; a raised item would keep its old
            // value.
            open(s);
            for (int press = 1; press <= c.codes; ++press) {
                select(s, c.group);
                // After as many presses as there are codes, the group is back at its start. For
                // the length, a start at 14 gives 0 at the first press.
                EXPECT_EQ(pending(c.offset), (start + press) % c.codes) << c.offset << " from " << start;
            }
        }
    }
}

TEST_F(Rules, EveryLengthPressSendsTheSamplerByteAsItStands)
{
    dryer(off::setting293, 0x80);
    open(s);
    s.setPending(off::setting293, 0x00); // the operator switched the sampler off first
    select(s, Select::length);
    // The item is raised by the press itself, without ACCEPT, while the length's own item has to
    // wait for the comparison there.
    EXPECT_EQ(raised(), std::set<int>{0x125});
    EXPECT_EQ(pending(off::setting293), 0x00);
}

TEST_F(Rules, FanHeaterRadiosEnabledByModuleCount)
{
    const std::pair<uint8_t, std::vector<bool>> cases[] = {
        {0, {true, true, true, false, false}},
        {1, {false, false, true, true, false}},
        {2, {false, false, false, true, true}},
    };
    for (const auto& [modules, enabled] : cases) {
        // Code 0 is valid for one module, and code 3 for two as well as for three.
        opened(modules == 0 ? 0 : 3, modules);
        const View v = view(s, Family::lengths);
        // The radios stand in the order of their codes, so the index is the code.
        for (size_t i = 0; i < kFanHeaterRadios.size(); ++i)
            EXPECT_EQ(v.find(kFanHeaterRadios[i])->enabled, enabled[i]) << int(modules) << " radio " << i;
    }
}

TEST_F(Rules, RadiosMarkThePendingCodes)
{
    dryer(off::setupByte5, 2);
    dryer(off::setupByte6, 1);
    dryer(off::setupByte7, 12);
    // Opened last, since the three bytes above also have to be in the copy the radios are drawn
    // from.
    opened(3, 1);
    const View v = view(s, Family::lengths);
    // Gives the index of the marked radio, or -1 when none or more than one is marked. A group
    // with two marks therefore fails even if the right one is among them.
    auto marked = [&](const auto& ids) {
        int n = -1, count = 0;
        for (size_t i = 0; i < ids.size(); ++i)
            if (v.find(ids[i])->checked) {
                n = static_cast<int>(i);
                ++count;
            }
        return count == 1 ? n : -1;
    };
    EXPECT_EQ(marked(kModuleRadios), 1);
    EXPECT_EQ(marked(kFanHeaterRadios), 3);
    EXPECT_EQ(marked(kFuelRadios), 2);
    EXPECT_EQ(marked(kLoadRadios), 1);
    EXPECT_EQ(marked(kLengthRadios), 12);
}

TEST_F(Rules, LabelsOfTheThreeFamilies)
{
    struct Case {
        Family family;
        int code;
        // A null text means that the label comes from the numbered strings; a fixed label has the
        // string number 0.
        const char* text; // the fixed label, or null when a string stands there
        int stringNumber;
    };
    const Case cases[] = {
        {Family::lengths, 0, nullptr, 170},   {Family::lengths, 10, nullptr, 180}, {Family::lengths, 11, nullptr, 181},
        {Family::lengths, 14, nullptr, 184},  {Family::models, 0, "1008, 1010", 0}, {Family::models, 4, "1875, 20100", 0},
        {Family::models, 10, "7060", 0},      {Family::models, 11, nullptr, 147},  {Family::models, 14, nullptr, 147},
        {Family::other, 0, "8 ft", 0},        {Family::other, 10, "28 ft", 0},     {Family::other, 11, nullptr, 181},
        {Family::other, 14, nullptr, 184},
    };
    for (const Case& c : cases) {
        const View v = view(s, c.family);
        const Control* radio = v.find(kLengthRadios[c.code]);
        // In the lengths family the number is 170 plus the code, so code 14 gives 184. The other
        // family uses the same numbers at codes 11 and 14, where its fixed lengths have ended.
        EXPECT_EQ(radio->stringNumber, c.stringNumber) << c.code;
        if (c.text)
            EXPECT_EQ(radio->text, QString::fromLatin1(c.text)) << c.code;
    }
    EXPECT_EQ(view(s, Family::lengths).find(id::lengthGroup)->stringNumber, 169);
    EXPECT_EQ(view(s, Family::models).find(id::lengthGroup)->stringNumber, 191);
    EXPECT_EQ(view(s, Family::other).find(id::lengthGroup)->stringNumber, 191);
    EXPECT_EQ(view(s, Family::models).find(id::fanHeaterGroup)->stringNumber, 192);
    EXPECT_EQ(view(s, Family::lengths).find(id::fanHeaterGroup)->stringNumber, 158);
    // The family follows from the type byte alone, so no state is needed here.
    EXPECT_EQ(familyOf(0x2F), Family::models);
    EXPECT_EQ(familyOf(0x80), Family::lengths);
    EXPECT_EQ(familyOf(0x40), Family::other);
}

TEST_F(Rules, TheModelFamilyHidesWhatItDoesNotHave)
{
    const std::set<int> hidden = {id::modulesGroup, id::modulesSelect, 1056, 1055, 1054, id::loadGroup,
                                  id::loadSelect,   1057,              1058, 1059, 1049, 1053,
                                  1051,             id::meterRollGroup, id::meterRoll4Inch, id::meterRoll7Inch};
    for (Family f : {Family::models, Family::lengths, Family::other}) {
        const View v = view(s, f);
        for (const Control& c : v.controls) {
            // The list applies to the model family only; in the two others the same controls have
            // to be visible, which the same loop checks.
            const bool expectHidden = f == Family::models && hidden.count(c.id);
            if (c.id == id::grainInverter)
                continue; // its own rule
            EXPECT_EQ(c.visible, !expectHidden) << "control " << c.id;
        }
    }
}

TEST_F(Rules, OptionBoxes)
{
    struct Case {
        uint8_t modules, type, bits279, bits293;
        bool inverterShown;
        int inverterString, samplerString;
    };
    // The inverter box needs more than one module and a type without bit 5: the last row has two
    // modules but type 0xA0 and hides it. Bit 7 of each option byte picks the label, 488 against
    // 489 for the inverter and 486 against 487 for the sampler.
    const Case cases[] = {
        {0, 0x80, 0x80, 0x00, false, 488, 487},
        {1, 0x80, 0x00, 0x80, true, 489, 486},
        {2, 0x80, 0x80, 0x80, true, 488, 486},
        {1, 0xA0, 0x00, 0x00, false, 489, 487},
    };
    for (const Case& c : cases) {
        dryer(off::autoStartBits, c.bits279);
        dryer(off::setting293, c.bits293);
        opened(3, c.modules, c.type);
        const View v = view(s, familyOf(c.type));
        EXPECT_EQ(v.find(id::grainInverter)->visible, c.inverterShown) << int(c.modules);
        EXPECT_EQ(v.find(id::grainInverter)->stringNumber, c.inverterString);
        EXPECT_EQ(v.find(id::grainInverter)->checked, (c.bits279 & 0x80) != 0);
        EXPECT_EQ(v.find(id::cycledSampler)->stringNumber, c.samplerString);
    }
    // The box shows the dryer's module count, not a pending change.
    opened(3, 0);
    // The press makes the pending count two modules, while the dryer still reports one, and the
    // box stays hidden.
    select(s, Select::modules);
    EXPECT_FALSE(view(s, Family::lengths).find(id::grainInverter)->visible);
}

TEST_F(Rules, MeterRollSizeIsTheDryersSwitch)
{
    dryer(off::switchInputs180 + 3, 0x02);
    EXPECT_TRUE(view(s, Family::lengths).find(id::meterRoll4Inch)->checked);
    EXPECT_FALSE(view(s, Family::lengths).find(id::meterRoll7Inch)->checked);
    // 0xFD has every bit set except the one that 0x02 sets, so only that bit decides between the
    // two sizes.
    dryer(off::switchInputs180 + 3, 0xFD);
    EXPECT_TRUE(view(s, Family::lengths).find(id::meterRoll7Inch)->checked);
}

TEST_F(Rules, BoxPresses)
{
    // The extra lowest bit belongs to neither box; it must survive each press, which shows that
    // only bit 7 is changed.
    dryer(off::autoStartBits, 0x01);
    dryer(off::setting293, 0x81);
    open(s);
    toggleGrainInverter(s);
    EXPECT_EQ(pending(off::autoStartBits), 0x81);
    toggleGrainInverter(s);
    EXPECT_EQ(pending(off::autoStartBits), 0x01);
    EXPECT_FALSE(cycledSamplerPressed(s)) << "switching it off needs no dialog";
    EXPECT_EQ(pending(off::setting293), 0x01);
    // The return value asks the caller to open the sampler dialog. The pending byte stays as it is
    // until that dialog has decided.
    EXPECT_TRUE(cycledSamplerPressed(s)) << "switching it on is the sampler dialog's decision";
    EXPECT_EQ(pending(off::setting293), 0x01);
    // Box presses change pending bytes only; nothing is queued before ACCEPT.
    EXPECT_TRUE(raised().empty());
}

TEST_F(Rules, AcceptQueuesExactlyTheBytesThatDiffer)
{
    struct Case {
        const char* name;
        std::function<void(dryer::DryerState&)> change;
        // The exact set is compared, so an item too many fails just like a missing one. "length
        // round" ends where it began and still sends 0x125, because every length press raises that
        // item. The module press sends 0x003 as well, since one fan/heater is forced to three.
        std::set<int> items;
    };
    const Case cases[] = {
        {"nothing", [](dryer::DryerState&) {}, {}},
        {"fuel", [](dryer::DryerState& s) { select(s, Select::fuel); }, {0x005}},
        {"load", [](dryer::DryerState& s) { select(s, Select::loadSystem); }, {0x006}},
        {"fuel back to where it was", [](dryer::DryerState& s) { for (int i = 0; i < 4; ++i) select(s, Select::fuel); }, {}},
        {"modules and the forced count", [](dryer::DryerState& s) { select(s, Select::modules); }, {0x003, 0x004}},
        {"fan/heaters", [](dryer::DryerState& s) { select(s, Select::fanHeaters); }, {0x003}},
        {"length", [](dryer::DryerState& s) { select(s, Select::length); }, {0x007, 0x125}},
        {"length round", [](dryer::DryerState& s) { for (int i = 0; i < 15; ++i) select(s, Select::length); }, {0x125}},
        {"inverter", [](dryer::DryerState& s) { toggleGrainInverter(s); }, {0x117}},
        {"sampler off", [](dryer::DryerState& s) { cycledSamplerPressed(s); }, {0x125}},
    };
    for (const Case& c : cases) {
        // Removes the flags raised by the case before, which would otherwise count for this one.
        s.reset();
        // The sampler starts switched on, so the press in the last case switches it off and makes
        // a difference to send.
        dryer(off::setting293, 0x80);
        opened(0, 0); // one module, one fan/heater
        c.change(*state);
        accept(*state);
        EXPECT_EQ(raised(), c.items) << c.name;
    }
}

TEST_F(Rules, MoreThanOneFanHeaterTurnsTheDualPlenumModeOff)
{
    struct Case {
        // fansBefore is a code, so 0 means one fan/heater and 1 means two. Bit 1 of mode257 is the
        // dual plenum mode.
        uint8_t fansBefore, presses, mode257;
        bool queued;
    };
    const Case cases[] = {
        {0, 1, 0x43, true},  // two fan/heaters set with the mode on: off, other bits kept
        {0, 0, 0x43, false}, // one fan/heater: the mode stays
        {1, 0, 0x41, false}, // already off: nothing to send
        {1, 0, 0x02, true},  // the dryer reports two with the mode on: ACCEPT mends it
    };
    for (const Case& c : cases) {
        s.reset();
        dryer(off::modeBits257, c.mode257);
        opened(c.fansBefore, 0);
        for (int i = 0; i < c.presses; ++i)
            select(s, Select::fanHeaters);
        const auto items = accept(s);
        EXPECT_EQ(s.flag(dryer::itemModeBits257), c.queued) << int(c.mode257);
        // Only bit 1 is taken away: 0x43 becomes 0x41 and 0x02 becomes 0.
        if (c.queued)
            EXPECT_EQ(pending(off::modeBits257), c.mode257 & ~0x02);
        // The returned list has to agree with the flag and name the item once at most.
        EXPECT_EQ(std::count(items.begin(), items.end(), dryer::itemModeBits257), c.queued ? 1 : 0);
    }
}

// Any dryer state and any presses: no value out of its range is queued, and no item
// of a group the operator did not touch.
TEST_F(Rules, RandomStatesAndPresses)
{
    // The fixed seed repeats the same sequence on every run with the same library, so a failure
    // can be reproduced.
    std::mt19937 rng(20261220);
    // Presses 0 to 4 are the five SELECT groups, 5 is the inverter box and 6 the sampler box;
    // touched keeps the same numbers.
    std::uniform_int_distribution<int> byte(0, 255), press(0, 6), length(0, 20);
    for (int run = 0; run < 3000; ++run) {
        s.reset();
        for (int o : {3, 4, 5, 6, 7, 183, 225, 257, 279, 293})
            dryer(o, static_cast<uint8_t>(byte(rng)));
        // Mostly valid configurations, and some that are not.
        if (run % 4) {
            // Three runs in four get codes within their ranges. The two are drawn separately, so
            // they can still be a pair that does not fit, such as three modules with one
            // fan/heater.
            dryer(off::setupByte4, static_cast<uint8_t>(byte(rng) % 3));
            dryer(off::fanHeaterCount, static_cast<uint8_t>(byte(rng) % 5));
        }
        open(s);
        std::set<int> touched;
        const int n = length(rng);
        for (int i = 0; i < n; ++i) {
            const int p = press(rng);
            touched.insert(p);
            if (p < 5)
                select(s, static_cast<Select>(p));
            else if (p == 5)
                toggleGrainInverter(s);
            else
                cycledSamplerPressed(s);
            (void)view(s, familyOf(s.u8(off::dryerType225)));
        }
        // The checks below ask only about items that were sent. A byte that was out of range from
        // the start and never touched may stay so, as long as it is not queued.
        accept(s);
        auto sent = [&](dryer::Item item) { return s.flag(item); };
        const uint8_t modules = pending(off::setupByte4), fans = pending(off::fanHeaterCount);
        const bool bit5 = singleModuleType(s.u8(off::dryerType225));
        // Relies on the numeric values of Select being the press numbers recorded above.
        auto touchedAny = [&](std::initializer_list<Select> g) {
            for (Select x : g)
                if (touched.count(static_cast<int>(x)))
                    return true;
            return false;
        };
        if (sent(dryer::itemSetupByte4)) {
            EXPECT_TRUE(touchedAny({Select::modules}));
            EXPECT_LE(modules, 2);
        }
        if (sent(dryer::itemFanHeaterCount)) {
            // Two groups can change this byte, because a module press also forces the fan/heater
            // count.
            EXPECT_TRUE(touchedAny({Select::modules, Select::fanHeaters}));
            // A type with bit 5 may also have the codes 0 and 2 whatever the module count is. For
            // the others the mask of the pending module count decides.
            const bool valid = (fanHeaterCodesFor(modules) >> fans & 1u) || (bit5 && (fans == 0 || fans == 2));
            EXPECT_TRUE(valid) << "modules " << int(modules) << " fans " << int(fans);
        }
        if (sent(dryer::itemSetupByte5)) {
            EXPECT_TRUE(touchedAny({Select::fuel}));
            EXPECT_LE(pending(off::setupByte5), 3);
        }
        if (sent(dryer::itemSetupByte6)) {
            EXPECT_TRUE(touchedAny({Select::loadSystem}));
            EXPECT_LE(pending(off::setupByte6), 2);
        }
        if (sent(dryer::itemSetupByte7)) {
            EXPECT_TRUE(touchedAny({Select::length}));
            EXPECT_LE(pending(off::setupByte7), 14);
        }
        if (sent(dryer::itemAutoStartBits))
            EXPECT_TRUE(touched.count(5));
        // The sampler byte goes out after a sampler press or after any length press, even if it
        // did not change.
        if (sent(dryer::itemSetting293))
            EXPECT_TRUE(touched.count(6) || touchedAny({Select::length}));
        if (sent(dryer::itemModeBits257)) {
            // The mode is only switched off when more than one fan/heater is set, that is from
            // code 1 upwards.
            EXPECT_GT(fans, 0);
            EXPECT_EQ(pending(off::modeBits257), s.u8(off::modeBits257) & ~0x02);
        }
        // Goes through the whole item table, so an item from another part of the program raised by
        // mistake is caught too.
        for (int i = 0; i < dryer::kItemCount; ++i) {
            const auto item = static_cast<dryer::Item>(i);
            const bool ours = item == dryer::itemFanHeaterCount || item == dryer::itemSetupByte4 ||
                              item == dryer::itemSetupByte5 || item == dryer::itemSetupByte6 ||
                              item == dryer::itemSetupByte7 || item == dryer::itemAutoStartBits ||
                              item == dryer::itemSetting293 || item == dryer::itemModeBits257;
            if (!ours)
                EXPECT_FALSE(s.flag(item)) << "item " << i;
        }
        // Stops at the first failing run; the remaining ones would bury its messages.
        if (testing::Test::HasFailure())
            break;
    }
}

} // namespace
