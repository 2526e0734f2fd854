// The status frame decoder: the general rule, held fields, partial confirmation, the
// refresh table and the thirteen special rules.
#include "link/Decoder.h"
#include "link/DryerState.h"
#include "link/Effects.h"
#include "tests/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <set>
#include <vector>

using namespace dryer;
using linktest::Frame;
using W = WindowId;

namespace {

// Fixture with one terminal state, one decoder state and one frame. The frame keeps its bytes from
// one decode to the next, so a test sets only what the dryer changes, and every byte it leaves
// alone arrives again as an unchanged field. The references s and d are bound from t, so t must
// stay declared before them.
class Decode : public ::testing::Test {
protected:
    linktest::States t;
    DryerState& s = *t.state;
    DecoderState& d = *t.decoder;
    Frame f; // the frame the dryer sends next; tests change it and decode

    // Sealed anew on each call, because tests alter bytes of the same frame between decodes.
    DecodeEffects decode() { return decodeStatusFrame(f.seal().data(), s, d); }
    uint8_t st(int k) const { return s.status[k].load(); }
    uint8_t pe(int k) const { return s.pending[k].load(); }
};

std::vector<WindowRefresh> refreshes(const DecodeEffects& fx) { return fx.refreshList(); }

} // namespace

// --- the walk itself ---------------------------------------------------------------

TEST(DecodeTable, CoversEveryDecodedOffsetOnceAndSkipsTheOthers)
{
    const std::set<int> notDecoded = {33, 34, 35, 36, 37, 38, 48, 53, 54, 55, 56, 57, 107, 108, 109, 110, 111, 112,
                                      119, 120, 121, 122, 123, 124, 170, 204, 205, 210, 211, 212, 213, 214, 215,
                                      231, 256, 276, 286};
    // For each offset, the index of the unit that covers it, or -1 for none. The array reaches
    // past the last field at 328, so that a unit running over the end into 329 is caught below.
    std::vector<int> owner(331, -1);
    for (int u = 0; u < decodeUnitCount(); ++u) {
        const DecodeUnit unit = decodeUnit(u);
        for (int k = unit.offset; k < unit.offset + unit.width; ++k) {
            // Checked before the entry is written: a second unit over the same byte would
            // otherwise just replace the first and go unnoticed.
            ASSERT_EQ(owner[k], -1) << "offset " << k << " in two units";
            owner[k] = u;
        }
    }
    // The comparison works both ways. A listed offset that some unit covers fails, and so does an
    // unlisted offset that no unit covers, so this list and the unit table have to be changed
    // together.
    for (int k = 3; k <= 328; ++k)
        EXPECT_EQ(owner[k] == -1, notDecoded.count(k) == 1) << "offset " << k;
    EXPECT_EQ(owner[0], -1);
    EXPECT_EQ(owner[329], -1);
}

TEST(DecodeTable, ObjectNamesAreTheClassNames)
{
    EXPECT_EQ(objectName(W::DRYER_PIC_WINDOW), "DRYER_PIC_WINDOW");
    EXPECT_EQ(objectName(W::GRAIN_TEMP_SETPOINT_CHILD_WINDOW), "GRAIN_TEMP_SETPOINT_CHILD_WINDOW");
    EXPECT_EQ(objectName(W::DIALOG_612), "DIALOG_612");
    // Two windows with the same name would leave the set smaller than kWindowCount.
    std::set<std::string_view> names;
    for (int w = 0; w < kWindowCount; ++w)
        names.insert(objectName(static_cast<W>(w)));
    EXPECT_EQ(names.size(), static_cast<size_t>(kWindowCount));
}

// --- general rule ------------------------------------------------------------------

TEST_F(Decode, CopiesChangedFieldsAndLeavesHeaderUndecodedBytesAlone)
{
    // Neighbouring bytes differ by 7, so a value taken from the wrong offset shows: byte 71 is 498
    // mod 256 = 242 and byte 72 is 249.
    for (int k = 0; k < 329; ++k)
        f.set(k, static_cast<uint8_t>(k * 7 + 1));
    decode();
    EXPECT_EQ(st(0), 0);
    EXPECT_EQ(st(2), 0);
    EXPECT_EQ(st(3), f.bytes[3]);
    EXPECT_EQ(st(33), 0) << "not a field";
    EXPECT_EQ(st(170), 0);
    EXPECT_EQ(st(328), f.bytes[328]);
    EXPECT_EQ(st(71), f.bytes[71]);
    EXPECT_EQ(st(72), f.bytes[72]);
    EXPECT_EQ(st(160), 0) << "meter-roll setpoints go to the pending image";
    EXPECT_EQ(pe(160), f.bytes[160]);
    // Every byte of every field, not a sample: a field copied one byte short shows.
    const std::set<int> notDecoded = {33, 34, 35, 36, 37, 38, 48, 53, 54, 55, 56, 57, 107, 108, 109, 110, 111, 112,
                                      119, 120, 121, 122, 123, 124, 170, 204, 205, 210, 211, 212, 213, 214, 215,
                                      231, 256, 276, 286};
    for (int k = 3; k <= 328; ++k) {
        // Byte 159 is 0x5A in this frame. The pending image gets it without bits 6 and 7, which is
        // 0x1A. Bytes 160 to 162 reach the pending image whole, and the remaining fields go to the
        // status image.
        if (k == 159)
            EXPECT_EQ(pe(k), f.bytes[k] & 0x3F) << "the meter-roll mode, bits 0 to 5";
        else if (k >= 160 && k <= 162)
            EXPECT_EQ(pe(k), f.bytes[k]) << "offset " << k;
        else
            EXPECT_EQ(st(k), notDecoded.count(k) ? 0 : f.bytes[k]) << "offset " << k;
    }
}

TEST_F(Decode, UnchangedFrameRefreshesNothingAndChangesNothing)
{
    for (int k = 3; k < 329; ++k)
        f.set(k, static_cast<uint8_t>(k * 13 + 5));
    f.set(279, 0); // no auto-start substitution of the incoming moisture
    const DecodeEffects first = decode();
    EXPECT_FALSE(first.empty());

    std::vector<uint8_t> statusBefore, pendingBefore;
    for (int k = 0; k < 331; ++k) {
        statusBefore.push_back(st(k));
        pendingBefore.push_back(pe(k));
    }
    // The special rules also write to the decoder's own state, which neither image shows, so these
    // values are compared separately after the second frame.
    const uint32_t lowest = d.outOfGrainLowest, load = d.previousLoadTime, countdown = d.autoStartMoistureCountdown;
    // This frame is built from what the terminal now holds, so no field differs from the stored
    // state and a refresh can only come from a rule that acts without a change.
    f = linktest::frameFromStatus(s);
    const DecodeEffects again = decode();
    EXPECT_TRUE(again.empty()) << refreshes(again).size() << " refreshes";
    for (int k = 0; k < 331; ++k) {
        EXPECT_EQ(st(k), statusBefore[k]) << "status " << k;
        EXPECT_EQ(pe(k), pendingBefore[k]) << "pending " << k;
    }
    EXPECT_EQ(d.outOfGrainLowest, lowest);
    EXPECT_EQ(d.previousLoadTime, load);
    EXPECT_EQ(d.autoStartMoistureCountdown, countdown);
}

TEST_F(Decode, EchoOfBothBytesConfirmsPlenumSetpoint3)
{
    // The entries run from the last fan/heater to the first, two bytes each: in the refresh table
    // below, 59 belongs to #6 and 70 to #1, which puts #3 at 65.
    const int at = off::fanHeaterEntry(off::plenumSetpoint, 3, 2);
    ASSERT_EQ(at, 65);
    s.queueItemLe16(itemPlenumSetpoint3, 180);
    // The value is sent low byte first: 180 is {180, 0}, while {180, 1} reads 436. Confirming on
    // the first byte alone would drop the flag although the dryer holds another value.
    f.set(at, {180, 0x01}); // only the low byte agrees
    decode();
    EXPECT_TRUE(s.flag(itemPlenumSetpoint3));
    f.set(at, {180, 0x00});
    decode();
    EXPECT_FALSE(s.flag(itemPlenumSetpoint3));
}

TEST_F(Decode, StandingEchoConfirmsWithoutAChange)
{
    // The dryer already holds the value: the unchanged frame confirms the write.
    f.set(off::dryingMode, 1);
    // This decode stores the 1 in the status image, so the next frame brings no change. The
    // confirmation must therefore compare the frame with the pending value even for a field that
    // is not copied.
    decode();
    s.queueItem(itemDryingMode, 1);
    const DecodeEffects fx = decode();
    EXPECT_FALSE(s.flag(itemDryingMode));
    EXPECT_TRUE(fx.empty());
}

TEST_F(Decode, HeldBatchTimerIsNotCopiedUntilTheRestartShows)
{
    // Stage 1 has 5:30 remaining at offsets 9 and 10, and a setpoint of 20:00 at offsets 11 and
    // 12.
    f.set(9, {5, 30}).set(11, {20, 0});
    decode();
    // The stage restarts: its setpoint goes into the running value.
    s.setPending(11, 20);
    s.setPending(12, 0);
    const uint8_t restart[2] = {20, 0};
    s.queueItem(itemBatchTimer1Remaining, restart, 2);

    // The dryer has not yet seen the restart and keeps counting down. Copying 5:29 would put the
    // old countdown back on the screen, so the status bytes stay at 5:30 while the flag is raised.
    f.set(9, {5, 29});
    DecodeEffects fx = decode();
    EXPECT_EQ(st(9), 5);
    EXPECT_EQ(st(10), 30) << "held while the restart is pending";
    EXPECT_FALSE(fx.refreshesAny(W::BATCH_DRYING_WINDOW));
    EXPECT_TRUE(s.flag(itemBatchTimer1Remaining));

    f.set(9, {20, 0}); // the dryer restarted the timer
    decode();
    EXPECT_FALSE(s.flag(itemBatchTimer1Remaining));
    // With the flag down, the timer is an ordinary field again, and the next second is copied and
    // shown.
    f.set(9, {19, 59});
    fx = decode();
    EXPECT_EQ(st(9), 19);
    EXPECT_EQ(st(10), 59);
    EXPECT_TRUE(fx.refreshes(W::BATCH_DRYING_WINDOW));
}

TEST_F(Decode, HeldTimerComparesWithThePendingSetpointNotTheSentValue)
{
    s.setPending(254, 12);
    s.setPending(255, 0);
    const uint8_t sent[2] = {99, 99};
    s.queueItem(itemBatchTimer4Remaining, sent, 2);
    // The frame equals the bytes that were queued, yet the flag stays up: the pending setpoint at
    // 254 and 255 is 12:00, and only a timer showing that value counts as restarted.
    f.set(252, {99, 99});
    decode();
    EXPECT_TRUE(s.flag(itemBatchTimer4Remaining));
    f.set(252, {12, 0});
    decode();
    EXPECT_FALSE(s.flag(itemBatchTimer4Remaining));
}

TEST_F(Decode, AutoStartBitsConfirmOnBitsOutsideFourToSix)
{
    // Bits 4 to 6 are masked out on both sides. 0x71 without them is 0x01, so a frame of 0x00
    // leaves the item waiting and a frame of 0x01 confirms it.
    s.queueItem(itemAutoStartBits, 0x71);
    f.set(off::autoStartBits, 0x00);
    decode();
    EXPECT_TRUE(s.flag(itemAutoStartBits));
    f.set(off::autoStartBits, 0x01); // the dryer keeps bits 4 to 6 to itself
    decode();
    EXPECT_FALSE(s.flag(itemAutoStartBits));
}

TEST_F(Decode, AutoStartBitsConfirmWhileTheDryerReportsItsOwnBits)
{
    s.queueItem(itemAutoStartBits, 0x81);
    // Without bits 4 to 6 this is 0x81, the value queued. A comparison of the whole byte would
    // never match as long as the dryer keeps those bits set.
    f.set(off::autoStartBits, 0xF1); // bits 4 to 6 set by the dryer
    decode();
    EXPECT_FALSE(s.flag(itemAutoStartBits)) << "item 0x117 would go out in every cycle";
    s.queueItem(itemAutoStartBits, 0x80);
    decode();
    EXPECT_TRUE(s.flag(itemAutoStartBits)) << "bit 0 differs";
}

// --- a screen's store between the decoder's look and its action ---------------------

namespace {

// What the screen does at the decoder's interleaving point, played once on the
// decoder's thread: deterministic, and the same under ThreadSanitizer.
struct ScreenStore {
    Item at;
    std::function<void()> store;
    int calls = 0;
    // A static function, so that it fits the decoder's plain function pointer; the object comes
    // back through the context pointer.
    static void play(void* context, Item item)
    {
        auto* self = static_cast<ScreenStore*>(context);
        // Calls for other items are not counted, so calls above zero means the decoder reached the
        // point for this item. The store runs on the first such call only, so one decode sees
        // exactly one new write.
        if (item == self->at && self->calls++ == 0)
            self->store();
    }
};

} // namespace

// In the first four cases the frame confirms an earlier write while the screen stores the next
// one. If the decoder then cleared the flag it had looked at before, the new value would stay in
// the pending image and never be sent. In the last case nothing is waiting and the frame's
// setpoints are about to be copied, so here the danger is overwriting the new pending bytes. Each
// case requires the flag raised and the new bytes intact.
TEST_F(Decode, AWriteQueuedWhileTheDecoderConfirmsTheLastOneIsStillSent)
{
    constexpr int plenum3 = off::fanHeaterEntry(off::plenumSetpoint, 3, 2);
    struct Case {
        const char* what;
        Item item;
        std::function<void(DryerState&, Frame&)> before; // a write the frame confirms
        std::function<void(DryerState&)> screen;           // the next write, stored meanwhile
        int offset;                                        // where the next value sits
        std::vector<uint8_t> next;
    };
    // Declared outside the table because the lambdas hold it by reference and run later, in the
    // loop.
    const uint8_t echoedSetpoints[4] = {2, 30, 50, 70};
    const std::vector<Case> cases = {
        {"echoed item", itemPlenumSetpoint3,
         [&](DryerState& st, Frame& fr) {
             st.queueItemLe16(itemPlenumSetpoint3, 150);
             fr.set(plenum3, {150, 0});
         },
         [](DryerState& st) { st.queueItemLe16(itemPlenumSetpoint3, 160); }, plenum3, {160, 0}},
        {"held timer", itemBatchTimer1Remaining,
         [](DryerState& st, Frame& fr) {
             // A held timer is confirmed against its pending setpoint, so the case prepares that
             // setpoint and raises the flag without queueing a value for the timer itself.
             st.setPending(off::batchTimer1Setpoint, 10);
             st.raise(itemBatchTimer1Remaining);
             fr.set(off::batchTimer1Remaining, {10, 0});
         },
         [](DryerState& st) {
             st.setPending(off::batchTimer1Setpoint, 20);
             st.raise(itemBatchTimer1Remaining);
         },
         off::batchTimer1Setpoint, {20, 0}},
        {"auto-start bits", itemAutoStartBits,
         [](DryerState& st, Frame& fr) {
             st.queueItem(itemAutoStartBits, 0x01);
             fr.set(off::autoStartBits, 0x01);
         },
         [](DryerState& st) { st.queueItem(itemAutoStartBits, 0x00); }, off::autoStartBits, {0x00}},
        {"meter-roll setpoints", itemMeterRollSetpoints,
         [&](DryerState& st, Frame& fr) {
             st.queueItem(itemMeterRollSetpoints, echoedSetpoints, 4);
             fr.set(off::meterRollModeBits, {2, 30, 50, 70});
         },
         [](DryerState& st) {
             const uint8_t mine[4] = {2, 35, 55, 75};
             st.queueItem(itemMeterRollSetpoints, mine, 4);
         },
         off::meterRollModeBits, {2, 35, 55, 75}},
        {"meter-roll setpoints copied from the frame", itemMeterRollSetpoints,
         [&](DryerState&, Frame& fr) { fr.set(off::meterRollModeBits, {2, 31, 51, 71}); }, // the knob moved
         [](DryerState& st) {
             const uint8_t mine[4] = {2, 35, 55, 75};
             st.queueItem(itemMeterRollSetpoints, mine, 4);
         },
         off::meterRollModeBits, {2, 35, 55, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own state, so that flags and pending bytes from one cannot confirm or
        // hold anything in the next.
        linktest::States fresh;
        DryerState& st = *fresh.state;
        DecoderState& dec = *fresh.decoder;
        Frame fr;
        c.before(st, fr);
        ScreenStore screen{c.item, [&] { c.screen(st); }};
        dec.interleave = &ScreenStore::play;
        dec.interleaveContext = &screen;
        decodeStatusFrame(fr.seal().data(), st, dec);
        ASSERT_EQ(screen.calls > 0, true) << "the decoder never reached the interleaving point";
        EXPECT_TRUE(st.flag(c.item)) << "the new value would never be sent";
        // All bytes are compared, since a decoder that overwrote part of the write would leave a
        // mixture, such as 35, 51, 71 in place of 35, 55, 75.
        for (size_t i = 0; i < c.next.size(); ++i)
            EXPECT_EQ(st.pendingU8(c.offset + static_cast<int>(i)), c.next[i]) << "pending byte " << c.offset + i;
    }
}

// --- refresh table -----------------------------------------------------------------

struct RefreshCase {
    int offset;
    std::vector<WindowRefresh> expected;
};

// GoogleTest uses this to describe the parameter in its messages; without it a failing row would
// appear as raw bytes.
void PrintTo(const RefreshCase& c, std::ostream* os) { *os << "offset " << c.offset; }

class RefreshTable : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(RefreshTable, ChangingOneFieldRefreshesItsWindows)
{
    linktest::States t;
    Frame f;
    // The state starts out equal to an empty frame, so this byte is the only change. The rows that
    // expect no refresh at all, such as offset 4, depend on that.
    f.set(GetParam().offset, 0x01);
    const DecodeEffects fx = decodeStatusFrame(f.seal().data(), *t.state, *t.decoder);
    EXPECT_EQ(fx.refreshList(), GetParam().expected);
}

const WindowRefresh kPic{W::DRYER_PIC_WINDOW, area::whole};
const WindowRefresh kBar{W::DRYER_RIGHT_STATUS_BAR_WINDOW, area::whole};
// The same window as kBar but a smaller area. The two are not interchangeable: a row that expects
// the text fails if the whole bar is repainted, and the other way round.
const WindowRefresh kBarText{W::DRYER_RIGHT_STATUS_BAR_WINDOW, area::rightBarText};
const WindowRefresh kPlenum{W::CUSTOM_VIEW_WINDOW, area::whole};
const WindowRefresh kBatch{W::BATCH_DRYING_WINDOW, area::whole};

// An empty list is an expectation as well: offsets such as 4 and 13 are decoded fields, and their
// change must not repaint any window. Where a field has several bytes, a row may name any of them,
// as 70 does for the plenum setpoint of fan/heater #1. When an entry of the decoder's table gains
// a window, the row here has to gain it at the same position.
INSTANTIATE_TEST_SUITE_P(
    Fields, RefreshTable,
    ::testing::Values(
        RefreshCase{3, {kPlenum}}, RefreshCase{4, {}}, RefreshCase{13, {}}, RefreshCase{10, {kBatch}},
        RefreshCase{25, {kBarText}}, RefreshCase{28, {kBarText}},
        RefreshCase{27,
                    {{W::OUT_OF_GRAIN_CHILD_WINDOW, area::timerFirst}, {W::OUT_OF_GRAIN_CHILD_WINDOW, area::timerSecond}}},
        RefreshCase{46, {{W::FAN_DELAY_CHILD_WINDOW, area::timerFirst}, {W::FAN_DELAY_CHILD_WINDOW, area::timerSecond}}},
        RefreshCase{29, {}}, RefreshCase{43, {kBarText}},
        RefreshCase{52, {kPic, kBar, {W::DIALOG_166, 0}}},
        // plenum setpoint of fan/heater #1 is the last entry
        RefreshCase{70, {{W::CUSTOM_VIEW_WINDOW, area::fanHeater(1)}, {W::PLENUM_SETPOINT_CHILD_WINDOW, area::fanHeater(1)}}},
        RefreshCase{59, {{W::CUSTOM_VIEW_WINDOW, area::fanHeater(6)}, {W::PLENUM_SETPOINT_CHILD_WINDOW, area::fanHeater(6)}}},
        RefreshCase{79, {{W::CUSTOM_VIEW_WINDOW, area::fanHeater(2)}}}, RefreshCase{90, {}}, RefreshCase{97, {}},
        RefreshCase{104, {{W::DIALOG_168, 0}}}, RefreshCase{116, {kBar}}, RefreshCase{133, {kPlenum, {W::DIALOG_612, 0}}},
        RefreshCase{150, {{W::GRAIN_TEMP_SETPOINT_CHILD_WINDOW, area::grainSetpoint(1)}}},
        RefreshCase{153, {kPic, {W::GRAIN_TEMP_SETPOINT_CHILD_WINDOW, area::grainSetpoint(3)}}},
        RefreshCase{155, {}}, RefreshCase{157, {{W::DIALOG_166, 0}}},
        RefreshCase{166, {{W::DIALOG_226, 0}, {W::DIALOG_479, 0}}}, RefreshCase{169, {kPic, {W::DIALOG_612, 0}}},
        RefreshCase{171, {kBar, {W::AVERAGE_VALUES_WINDOW, 0}, kBatch, {W::DIALOG_612, 0}}},
        RefreshCase{174, {}}, RefreshCase{178, {{W::DIALOG_202, 0}}}, RefreshCase{182, {{W::DIALOG_203, 0}}},
        RefreshCase{184, {}}, RefreshCase{190, {{W::DIALOG_223, 0}}},
        RefreshCase{199, {{W::AUTO_START_CONFIG_WINDOW, 0}, {W::DIALOG_225, 0}}},
        RefreshCase{201, {{W::DIALOG_166, 0}, {W::DIALOG_225, 0}}}, RefreshCase{207, {}},
        RefreshCase{219, {{W::DIALOG_223, 0}}}, RefreshCase{222, {kBatch}},
        RefreshCase{225, {kPlenum, {W::DIALOG_203, 0}}}, RefreshCase{228, {}}, RefreshCase{230, {{W::DIALOG_435, 0}}},
        RefreshCase{240, {{W::DIALOG_202, 0}}}, RefreshCase{244, {{W::DIALOG_223, 0}}},
        RefreshCase{248, {kPic, kBatch}}, RefreshCase{250, {kPic}}, RefreshCase{255, {kBatch}},
        RefreshCase{259, {{W::PLENUM_SETPOINT_CHILD_WINDOW, area::plenumExtra1}}},
        RefreshCase{261, {{W::PLENUM_SETPOINT_CHILD_WINDOW, area::plenumExtra2}}}, RefreshCase{263, {kPic, kBatch}},
        RefreshCase{265, {kBatch}}, RefreshCase{268, {}}, RefreshCase{270, {{W::FAN_DELAY_CHILD_WINDOW, 0}}},
        RefreshCase{271, {kBar}}, RefreshCase{273, {{W::DIALOG_516, 0}}}, RefreshCase{278, {{W::DIALOG_516, 0}}},
        RefreshCase{282, {{W::AUTO_START_CONFIG_WINDOW, 0}, {W::DIALOG_612, 0}}}, RefreshCase{285, {}},
        RefreshCase{289, {}}, RefreshCase{291, {kBar}}, RefreshCase{292, {}}, RefreshCase{300, {{W::DIALOG_612, 0}}},
        RefreshCase{321, {{W::DIALOG_612, area::autoStartCursor}}}, RefreshCase{327, {{W::DIALOG_612, 0}}}, RefreshCase{328, {}}));

// --- special rules -----------------------------------------------------------------

TEST_F(Decode, Rule1_LowestOutOfGrainRemainingTime)
{
    d.outOfGrainLowest = 1000;
    // 7:30 is 450 s, below the 1000 set above, so it is taken over. The 8:00 that follows is 480 s
    // and changes nothing.
    f.set(24, {7, 30});
    decode();
    EXPECT_EQ(d.outOfGrainLowest, 450u);
    f.set(24, {8, 0});
    decode();
    EXPECT_EQ(d.outOfGrainLowest, 450u) << "only ever lowered";
}

// Starts each test with load in auto already in the status image, because rule 2 looks at that bit
// as it was before the frame being decoded. The helpers then play one load cycle: start() sets bit
// 7 of byte 58, remaining() sends the countdown, and stop() clears the bit.
class PreviousLoad : public Decode {
protected:
    void SetUp() override
    {
        f.set(off::dryerStatus179, 0x10).set(26, {10, 0}); // load in auto, setpoint 10:00
        decode();
    }
    void start()
    {
        f.set(58, 0x80);
        decode();
    }
    void remaining(int m, int sec)
    {
        f.set(24, {static_cast<uint8_t>(m), static_cast<uint8_t>(sec)});
        decode();
    }
    DecodeEffects stop()
    {
        f.set(58, 0x00);
        return decode();
    }
};

TEST_F(PreviousLoad, Rule2_IsSetpointMinusLowestRemaining)
{
    start();
    // The setpoint of 600 s plus one: any remaining time up to the full setpoint is lower and so
    // gets recorded.
    EXPECT_EQ(d.outOfGrainLowest, 601u);
    remaining(9, 59);
    remaining(7, 30);
    remaining(9, 0); // refilled: the lowest stays
    const DecodeEffects fx = stop();
    // The remaining times are 599, 450 and 540 s. The lowest is 450, and 600 - 450 gives 150 s.
    EXPECT_EQ(d.previousLoadTime, 150u);
    EXPECT_TRUE(fx.refreshes(W::OUT_OF_GRAIN_CHILD_WINDOW));
}

TEST_F(PreviousLoad, Rule2_SetpointLoweredBelowTheLowestGivesOneDay)
{
    start();
    remaining(7, 30);
    // The setpoint drops to 300 s while the lowest seen is 450 s. The difference would be
    // negative, and the rule gives 86400 s, one day, instead.
    f.set(26, {5, 0});
    decode();
    stop();
    EXPECT_EQ(d.previousLoadTime, 86400u);
}

TEST_F(PreviousLoad, Rule2_ZeroStaysZero)
{
    start();
    // 600 - 600 is 0. This is the border to the case above: only a difference below zero turns
    // into one day.
    d.outOfGrainLowest = 600; // the lowest seen equals the setpoint
    stop();
    EXPECT_EQ(d.previousLoadTime, 0u);
}

TEST_F(Decode, Rule2_NeedsLoadInAutoBeforeThisFrame)
{
    f.set(26, {10, 0});
    decode();
    // A marker: if the coming start counted, it would be replaced by 601, the setpoint plus one.
    d.outOfGrainLowest = 5;
    // Bit 4 of dryerStatus179 arrives in the same frame as the start: not yet counted.
    f.set(off::dryerStatus179, 0x10).set(58, 0x80);
    decode();
    EXPECT_EQ(d.outOfGrainLowest, 5u);
    // The stop and the end of load in auto arrive together. The bit from before the frame decides,
    // so the stop counts: 600 - 5 = 595.
    f.set(58, 0x00).set(off::dryerStatus179, 0x00); // bit 4 still set before this frame
    decode();
    EXPECT_EQ(d.previousLoadTime, 595u);
}

// One situation for the button lock. The field named by changed arrives last, which matters
// because the rule looks at different fields depending on which of them changed.
struct LockCase {
    uint8_t dryingMode, modeBits257, status179;
    int changed; // offset of the field that changes last
    uint8_t locked;
};

void PrintTo(const LockCase& c, std::ostream* os)
{
    *os << "mode " << int(c.dryingMode) << " bits257 " << int(c.modeBits257) << " status179 " << int(c.status179)
        << " changing " << c.changed;
}

class MiscButtonLock : public ::testing::TestWithParam<LockCase> {};

TEST_P(MiscButtonLock, Rule3_RecomputedWhenItsFieldsChange)
{
    const LockCase c = GetParam();
    linktest::States t;
    Frame f;
    // First a frame with everything but the changing field, then the change.
    f.set(off::dryingMode, c.changed == off::dryingMode ? uint8_t(c.dryingMode ^ 0x02) : c.dryingMode)
        .set(off::modeBits257, c.changed == off::modeBits257 ? uint8_t(c.modeBits257 ^ 0x01) : c.modeBits257)
        .set(off::dryerStatus179, c.changed == off::dryerStatus179 ? uint8_t(c.status179 ^ 0x80) : c.status179);
    decodeStatusFrame(f.seal().data(), *t.state, *t.decoder);
    t.decoder->miscButtonLocked = 0x55; // only a recomputation gives 0 or 1
    f.set(off::dryingMode, c.dryingMode).set(off::modeBits257, c.modeBits257).set(off::dryerStatus179, c.status179);
    const DecodeEffects fx = decodeStatusFrame(f.seal().data(), *t.state, *t.decoder);
    EXPECT_EQ(t.decoder->miscButtonLocked, c.locked);
    // For a change of the drying mode the button's refresh is left unchecked; the other two fields
    // must cause it.
    if (c.changed != off::dryingMode) {
        EXPECT_TRUE(fx.refreshes(W::MC_BUTTON));
    }
}

// In drying mode 1 the lock follows bits 4 and 5 of modeBits257 when they read 01: 0x10 and 0x9F
// lock, 0x20 and 0x30 do not. Bit 1 of dryerStatus179 locks as well when that is the field that
// changed. Drying modes 0 and 3 never lock here, whatever the other bits say.
INSTANTIATE_TEST_SUITE_P(
    Cases, MiscButtonLock,
    ::testing::Values(LockCase{1, 0x10, 0x00, off::dryingMode, 1}, LockCase{1, 0x30, 0x00, off::dryingMode, 0},
                      LockCase{0, 0x10, 0x00, off::dryingMode, 0}, LockCase{3, 0x10, 0x00, off::dryingMode, 0},
                      // a drying-mode change does not look at dryerStatus179
                      LockCase{1, 0x00, 0x02, off::dryingMode, 0}, LockCase{1, 0x9F, 0x00, off::modeBits257, 1},
                      LockCase{1, 0x20, 0x00, off::modeBits257, 0}, LockCase{1, 0x00, 0x02, off::dryerStatus179, 1},
                      LockCase{1, 0x10, 0x00, off::dryerStatus179, 1}, LockCase{0, 0x10, 0x02, off::dryerStatus179, 0},
                      LockCase{1, 0x00, 0x01, off::dryerStatus179, 0}));

TEST_F(Decode, Rule3_DryerStatus179AlsoFlagsTheMeterRollRefresh)
{
    f.set(off::dryerStatus179, 0x04);
    decode();
    EXPECT_EQ(d.meterRollRefresh, 1);
}

TEST_F(Decode, Rule4_OperatorAdjustmentRequestsTheMeterRollDialog)
{
    // Bit 7 asks for the dialog and the low bits carry the selection. The status image keeps the
    // whole 0x81, while the pending image takes 0x01, so the dryer's own bit is not sent back as
    // part of a write.
    f.set(159, 0x81);
    DecodeEffects fx = decode();
    EXPECT_EQ(d.meterRollDialogRequest, 1);
    EXPECT_TRUE(fx.requests & request::meterRollDialog);
    EXPECT_EQ(st(159), 0x81);
    EXPECT_EQ(pe(159), 0x01) << "mode bits only";
    EXPECT_TRUE(fx.refreshes(W::DIALOG_166));

    d.meterRollDialogRequest = 0;
    d.meterRollDialogOpen = 1;
    f.set(159, 0x01);
    fx = decode();
    EXPECT_EQ(d.meterRollDialogRequest, 0) << "the dialog is already open";
    EXPECT_EQ(st(159), 0x01);
}

TEST_F(Decode, Rule4_SetpointsFollowTheDryerUnlessTheTerminalIsWriting)
{
    // Nothing is waiting to be sent, so the pending setpoints simply follow the frame.
    f.set(159, {0x02, 30, 50, 70});
    decode();
    EXPECT_EQ(pe(159), 2);
    EXPECT_EQ(pe(160), 30);
    EXPECT_EQ(pe(161), 50);
    EXPECT_EQ(pe(162), 70);

    const uint8_t mine[4] = {2, 35, 55, 75};
    s.queueItem(itemMeterRollSetpoints, mine, 4);
    // Copying 31, 51, 71 now would overwrite the operator's 35, 55, 75 before they were sent. The
    // pending bytes therefore stay, the flag stays up and the dialog is not refreshed.
    f.set(160, {31, 51, 71}); // knob moved meanwhile; our write is pending
    DecodeEffects fx = decode();
    EXPECT_EQ(pe(160), 35);
    EXPECT_EQ(pe(162), 75);
    EXPECT_TRUE(s.flag(itemMeterRollSetpoints));
    EXPECT_FALSE(fx.refreshes(W::DIALOG_166));

    // Byte 159 still holds 2 from the first frame, so now all four bytes equal the queued ones and
    // the write is confirmed.
    f.set(160, {35, 55, 75});
    decode();
    EXPECT_FALSE(s.flag(itemMeterRollSetpoints));
}

TEST_F(Decode, Rule4_ScreenControlTakesNothingOver)
{
    d.meterRollScreenControl = 1;
    s.pending[159] = 1;
    s.pending[160] = 10;
    s.pending[161] = 20;
    s.pending[162] = 30;
    s.raise(itemMeterRollSetpointsFromSpeeds);
    // Byte 159 and the first setpoint both differ from the pending image. Under screen control
    // neither is copied, no dialog is requested, and even the status byte 159 stays 0.
    f.set(159, {0x81, 11, 20, 30});
    const DecodeEffects fx = decode();
    EXPECT_EQ(pe(159), 1);
    EXPECT_EQ(pe(160), 10);
    EXPECT_EQ(st(159), 0);
    EXPECT_EQ(d.meterRollDialogRequest, 0);
    EXPECT_TRUE(s.flag(itemMeterRollSetpointsFromSpeeds));
    EXPECT_TRUE(fx.empty());

    // The item sends the selection and the speeds 156 to 158: it is done when the dryer
    // holds exactly those, with the knob's bits 6 and 7 its own.
    struct Case {
        std::array<uint8_t, 3> speeds;
        std::array<uint8_t, 4> echo;
        bool done;
    } cases[] = {
        {{40, 60, 80}, {0x01, 10, 20, 30}, false}, // the setpoints, not the speeds
        {{40, 60, 80}, {0x02, 40, 60, 80}, false}, // another selection
        {{40, 60, 80}, {0x34, 40, 60, 80}, false}, // a speed in the selection byte
        {{40, 60, 80}, {0xC1, 40, 60, 80}, true},  // the knob's bits
        {{40, 60, 80}, {0x01, 40, 60, 80}, true},
    };
    for (const Case& c : cases) {
        // Raised again for each case, since a confirmed case has lowered it.
        s.raise(itemMeterRollSetpointsFromSpeeds);
        for (int k = 0; k < 3; ++k)
            f.set(156 + k, c.speeds[k]);
        for (int k = 0; k < 4; ++k)
            f.set(159 + k, c.echo[k]);
        decode();
        EXPECT_EQ(s.flag(itemMeterRollSetpointsFromSpeeds), !c.done) << int(c.echo[0]) << " " << int(c.echo[1]);
    }
    // Speeds that still wait for their echo are not yet what the setpoints are to copy.
    s.raise(itemMeterRollSetpointsFromSpeeds);
    // The frame still holds 40, 60, 80 in both places, which would confirm the copy. But speed 2
    // is on its way to 61, so the setpoints the dryer holds now will be out of date.
    s.queueItem(itemMeterRollSpeed2, 61);
    decode();
    EXPECT_TRUE(s.flag(itemMeterRollSetpointsFromSpeeds));
    // One frame can settle both: the echo at 157 confirms speed 2, and the same 61 at 161 then
    // confirms the copied setpoints.
    f.set(157, 61).set(161, 61);
    decode();
    EXPECT_FALSE(s.flag(itemMeterRollSpeed2));
    EXPECT_FALSE(s.flag(itemMeterRollSetpointsFromSpeeds));
}

TEST_F(Decode, Rule4_BracketSetpointConfirmedByByte161)
{
    s.pending[161] = 44;
    s.raise(itemMeterRollSetpoint2FromBracket);
    s.raise(itemMeterRollSetpoints); // keeps the pending 161 from following the frame
    f.set(161, 43);
    decode();
    EXPECT_TRUE(s.flag(itemMeterRollSetpoint2FromBracket));
    f.set(161, 44);
    decode();
    EXPECT_FALSE(s.flag(itemMeterRollSetpoint2FromBracket));
}

TEST_F(Decode, Rule4_SelectionConfirmedByTheDryersByte159)
{
    // The selection must be confirmed with and without screen control. Bits 6 and 7 are left out
    // of the comparison: 0x82 gives 2, the pending selection, while 0x81 gives 1 and leaves the
    // item waiting.
    for (uint8_t control : {0, 1}) {
        d.meterRollScreenControl = control;
        s.pending[159] = 2;
        s.raise(itemMeterRollModeBits);
        f.set(159, {0x81});
        if (control) {
            decode();
            EXPECT_TRUE(s.flag(itemMeterRollModeBits)) << "not yet echoed";
        }
        f.set(159, {0x82}); // the knob's bit 7 is the dryer's
        decode();
        EXPECT_FALSE(s.flag(itemMeterRollModeBits)) << int(control);
    }
}

TEST_F(Decode, Rule5_ZeroedCounterWithdrawsTheRequest)
{
    f.set(164, {0x10, 0x0E, 0, 0});
    decode();
    s.queueItem(itemCounterControl, 0x09);
    // Lowering the flag by hand leaves 0x09 in the pending image with nothing to send, the state
    // after a finished write.
    s.clearFlag(itemCounterControl); // sent and echoed
    f.set(off::counterControl, 0x09);
    decode();
    EXPECT_EQ(pe(off::counterControl), 0x09) << "counter not yet zero";
    EXPECT_FALSE(s.flag(itemCounterControl));

    // All four counter bytes are zero, so bit 3 of the request is taken back: 0x09 becomes 0x01,
    // with bit 0 untouched. The flag goes up again so that the dryer receives the cleared bit.
    f.set(164, {0, 0, 0, 0});
    decode();
    EXPECT_EQ(pe(off::counterControl), 0x01);
    EXPECT_TRUE(s.flag(itemCounterControl));
}

TEST_F(Decode, Rule6_SpeedsCopiedToSetpointsAreConfirmed)
{
    f.set(156, {40, 60, 80});
    decode();
    s.raise(itemMeterRollSetpointsFromSpeeds3);
    s.raise(itemMeterRollSetpoints); // hold the pending setpoints
    // The third setpoint is 79 against a speed of 80, so the copy is not complete. All three have
    // to agree before the flag drops.
    f.set(160, {40, 60, 79});
    decode();
    EXPECT_TRUE(s.flag(itemMeterRollSetpointsFromSpeeds3));
    f.set(160, {40, 60, 80});
    decode();
    EXPECT_FALSE(s.flag(itemMeterRollSetpointsFromSpeeds3));
}

TEST_F(Decode, Rule7_OneRecordPerWarningWithHoldOff)
{
    int records = 0;
    auto frame = [&](uint8_t code, uint8_t node) {
        f.set(off::warningCode, {code, node});
        const DecodeEffects fx = decode();
        if (fx.shutdown) {
            ++records;
            EXPECT_EQ(fx.shutdownNode, node);
            EXPECT_EQ(fx.shutdownCode, code);
        }
    };
    for (int i = 0; i < 20; ++i)
        frame(5, 14);
    EXPECT_EQ(records, 1) << "a warning that stays is recorded once";
    EXPECT_EQ(d.shutdownRecordHoldoff, 100u);

    // The hold-off counts down only through this call, not by frames or by the clock, so the test
    // decides how much time passes. Fifty calls leave half of the 100 s.
    for (int sec = 0; sec < 50; ++sec)
        shutdownRecordHoldoffSecond(d);
    frame(0, 0);
    frame(5, 14);
    EXPECT_EQ(records, 1) << "back within 100 s";

    // The hold-off is still running, but it applies to the same warning coming back. A different
    // code and node make a record regardless.
    frame(7, 2);
    EXPECT_EQ(records, 2) << "another warning is recorded at once";

    frame(0, 0);
    for (int sec = 0; sec < 100; ++sec)
        shutdownRecordHoldoffSecond(d);
    EXPECT_EQ(d.shutdownRecordHoldoff, 0u);
    frame(7, 2);
    EXPECT_EQ(records, 3) << "anew after 100 s";
    shutdownRecordHoldoffSecond(d);
    // The third record set the hold-off to 100 again, and one second has been taken off it.
    EXPECT_EQ(d.shutdownRecordHoldoff, 99u);
}

TEST_F(Decode, Rule8_LeavingAutomaticThreeSpeedCopiesSpeedsToSetpoints)
{
    struct Case {
        uint8_t from, to;
        bool queued;
    };
    // The copy is queued when bit 7 goes from set to clear while the low three bits were 3. 0x8B
    // counts because bit 3 is ignored. 0x83 to 0x82 keeps bit 7, 0x84 is another mode, and 0x03
    // never had bit 7, so these queue nothing.
    for (const Case c : {Case{0x83, 0x03, true}, Case{0x83, 0x43, true}, Case{0x83, 0x82, false},
                         Case{0x84, 0x04, false}, Case{0x03, 0x04, false}, Case{0x8B, 0x0B, true}}) {
        linktest::States t;
        Frame g;
        g.set(off::moistureControlMode, c.from);
        decodeStatusFrame(g.seal().data(), *t.state, *t.decoder);
        g.set(off::moistureControlMode, c.to);
        const DecodeEffects fx = decodeStatusFrame(g.seal().data(), *t.state, *t.decoder);
        EXPECT_EQ(t.state->flag(itemMeterRollSetpointsFromSpeeds3), c.queued) << int(c.from) << " -> " << int(c.to);
        EXPECT_EQ(t.state->status[off::moistureControlMode].load(), c.to);
        EXPECT_TRUE(fx.refreshes(W::DIALOG_166));
    }
}

TEST_F(Decode, Rule9_DefaultsDipswitchRequest)
{
    f.set(off::dryerStatus188, 0x20);
    DecodeEffects fx = decode();
    EXPECT_EQ(d.defaultsSwitchRequest, 1);
    EXPECT_TRUE(fx.requests & request::defaultsSwitch);
    f.set(off::dryerStatus188, 0x00);
    decode();
    EXPECT_EQ(d.defaultsSwitchRequest, 0);
    d.defaultsSwitchAcknowledged = 1;
    // Bit 5 comes on once more, but the request has been acknowledged, so it is not raised again.
    f.set(off::dryerStatus188, 0x21);
    fx = decode();
    EXPECT_EQ(d.defaultsSwitchRequest, 0);
    EXPECT_FALSE(fx.requests & request::defaultsSwitch);
}

TEST_F(Decode, Rule10_AutoStartReplacesTheIncomingMoisture)
{
    f.set(off::autoStartBits, 0x01).set(off::autoStartMoistureIn, {0x2C, 0x01}); // 30.0 %, low byte first
    decode();
    // The two fields have opposite byte order: the auto-start value 300 arrives as 0x2C, 0x01 but
    // is stored here as 0x01, 0x2C, high byte first like the sensor's own value.
    f.set(off::moistureIn, {0x00, 0xC8}); // the sensor says 20.0 %
    DecodeEffects fx = decode();
    EXPECT_EQ(st(191), 0x01);
    EXPECT_EQ(st(192), 0x2C);
    EXPECT_EQ(d.autoStartMoistureCountdown, 2700u) << "the dryer is not running";
    EXPECT_TRUE(fx.refreshes(W::DIALOG_223));

    f.set(off::dryerStatus172, 0x01).set(off::moistureIn, {0x00, 0xC9});
    decode();
    EXPECT_EQ(d.autoStartMoistureCountdown, 2699u);
    // Running is bit 0 of dryerStatus172 or bit 6 of dryerStatus171; no other bit.
    f.set(off::dryerStatus172, 0xFE).set(off::dryerStatus171, 0x40).set(off::moistureIn, {0x00, 0xC8});
    decode();
    EXPECT_EQ(d.autoStartMoistureCountdown, 2698u);
    // 0xBF is every bit except bit 6, and dryerStatus172 still lacks bit 0, so neither running bit
    // is set and the countdown stands still.
    f.set(off::dryerStatus171, 0xBF).set(off::moistureIn, {0x00, 0xC9});
    decode();
    EXPECT_EQ(d.autoStartMoistureCountdown, 2698u) << "not running";

    d.autoStartMoistureCountdown = 0; // used up: the sensor's value again
    f.set(off::moistureIn, {0x00, 0xCA});
    decode();
    EXPECT_EQ(st(191), 0x00);
    EXPECT_EQ(st(192), 0xCA);
}

TEST_F(Decode, Rule11_AutoStartStatusRequestFollowsBit4)
{
    f.set(off::statusBits251, 0x10);
    DecodeEffects fx = decode();
    EXPECT_EQ(d.autoStartStatusRequest, 1);
    EXPECT_TRUE(fx.requests & request::autoStartStatus);
    f.set(off::statusBits251, 0x11); // bit 4 unchanged
    // Cleared by hand, so that a decoder acting on the level of bit 4 and not on its change would
    // raise it again and fail.
    d.autoStartStatusRequest = 0;
    decode();
    EXPECT_EQ(d.autoStartStatusRequest, 0);
    d.autoStartStatusRequest = 1;
    f.set(off::statusBits251, 0x01);
    decode();
    EXPECT_EQ(d.autoStartStatusRequest, 0);
}

TEST_F(Decode, Rule12_UnitsAndGraphView)
{
    f.set(off::userOptions, 0x80);
    DecodeEffects fx = decode();
    EXPECT_EQ(d.siUnits, 1);
    EXPECT_FALSE(fx.refreshRightPanel) << "only bit 7 changed";
    f.set(off::userOptions, 0xC0);
    fx = decode();
    EXPECT_TRUE(fx.refreshRightPanel);
    EXPECT_EQ(d.lastUserOptions, 0xC0);
    // From 0xC0 to 0x40 only bit 7 falls: the units switch back, but the right panel is left
    // alone. It was bit 6 coming on, from 0x80 to 0xC0, that refreshed it.
    f.set(off::userOptions, 0x40);
    fx = decode();
    EXPECT_EQ(d.siUnits, 0);
    EXPECT_FALSE(fx.refreshRightPanel);
}

TEST_F(Decode, Rule12_PendingUnitsRefreshTheDryingModeDialogsEveryFrame)
{
    s.queueItem(itemUserOptions, 0x80);
    DecodeEffects fx = decode();
    EXPECT_TRUE(fx.refreshes(W::DIALOG_515));
    EXPECT_TRUE(fx.refreshes(W::DIALOG_516));
    fx = decode();
    EXPECT_TRUE(fx.refreshes(W::DIALOG_515)) << "unchanged frame, flag still raised";
    f.set(off::userOptions, 0x80);
    decode();
    EXPECT_FALSE(s.flag(itemUserOptions)) << "also cleared on echo";
    // One more frame is needed, because the refresh stops only once the flag is down at the start
    // of a decode.
    fx = decode();
    EXPECT_TRUE(fx.empty());
}

TEST_F(Decode, Rule13_EndOfAutoStartClearsItsBit)
{
    // setPending stores the value without raising the flag, so a raised flag at the end can only
    // come from the rule.
    s.setPending(off::autoStartBits, 0x05);
    f.set(off::autoStartStatus, 0x01);
    decode();
    EXPECT_FALSE(s.flag(itemAutoStartBits));
    // Bit 7 of the status comes on. Bit 0 is taken out of the pending value, 0x05 to 0x04, the
    // other bits are kept, and the flag is raised so that the change is sent.
    f.set(off::autoStartStatus, 0x81);
    const DecodeEffects fx = decode();
    EXPECT_EQ(pe(off::autoStartBits), 0x04);
    EXPECT_TRUE(s.flag(itemAutoStartBits));
    EXPECT_TRUE(fx.refreshes(W::DIALOG_612));
    EXPECT_TRUE(fx.refreshes(W::DRYER_PIC_WINDOW));
}

TEST_F(Decode, DryingModeChangeRunsTheRightPanelOnlyWhileLayoutIsEnabled)
{
    f.set(off::dryingMode, 1);
    DecodeEffects fx = decode();
    EXPECT_TRUE(fx.refreshRightPanel);
    EXPECT_TRUE(fx.stageButtons);
    EXPECT_TRUE(fx.refreshes(W::BATCH_DRYING_WINDOW));
    EXPECT_TRUE(fx.refreshes(W::SETUP_SELECTION_WINDOW));

    // The drying mode still changes and the stage buttons are still updated; only the refresh of
    // the right panel is held back.
    d.layoutEnabled = 0; // the setup screen is open
    f.set(off::dryingMode, 0);
    fx = decode();
    EXPECT_FALSE(fx.refreshRightPanel);
    EXPECT_TRUE(fx.stageButtons);
}
