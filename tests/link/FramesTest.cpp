// The checksum, the fixed frames and the command frames, byte for byte.
#include "link/CommandBuilder.h"
#include "link/Crc16.h"
#include "link/DryerState.h"
#include "link/Link.h"
#include "tests/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <iterator>
#include <vector>

using namespace dryer;
using linktest::bytes;
using linktest::hex;

namespace {

// Runs the builder and then appends the CRC, returning the finished frame. Byte 0 of the buffer is
// the builder's own total length, CRC included, so the checksum covers tx[0] - 2 bytes and the
// vector takes tx[0]. The optional any receives the builder's result, whether an item was packed.
std::vector<uint8_t> build(DryerState& s, bool* any = nullptr)
{
    // Sixteen spare bytes follow the real transmit buffer, so a builder that runs over its end
    // lands on the 0xEE fill instead of on the stack.
    uint8_t tx[kTransmitBufferSize + 16];
    std::memset(tx, 0xEE, sizeof tx);
    const bool result = buildCommandFrame(tx, s);
    if (any)
        *any = result;
    // Checked before the CRC is appended, so a changed byte can only come from the builder.
    EXPECT_EQ(tx[kTransmitBufferSize], 0xEE) << "builder wrote past the transmit buffer";
    appendCrc(tx, tx[0] - 2);
    return std::vector<uint8_t>(tx, tx + tx[0]);
}

} // namespace

// Pins the CRC parameters with the customary "123456789" input: a different polynomial, start
// value or bit order would give another result than 0x4B37.
TEST(Checksum, CheckValueOf123456789)
{
    const char* text = "123456789";
    EXPECT_EQ(crc16(reinterpret_cast<const uint8_t*>(text), 9), 0x4B37);
    // Nine text bytes plus two for the CRC; the copy leaves out the string's terminator.
    uint8_t buf[11];
    std::memcpy(buf, text, 9);
    appendCrc(buf, 9);
    EXPECT_EQ(buf[9], 0x37); // low byte first
    EXPECT_EQ(buf[10], 0x4B);
    // The length given is that of the data alone; the two CRC bytes are read from just behind it.
    EXPECT_TRUE(crcMatches(buf, 9));
    // One flipped bit in the high CRC byte is enough for a mismatch, so both stored bytes must
    // take part in the comparison.
    buf[10] ^= 0x01;
    EXPECT_FALSE(crcMatches(buf, 9));
}

// In the keep-alive the first byte equals the frame's size, 7. The resync is four bytes long yet
// starts with 06, so byte 0 can't be read as a length there, unlike in a command frame.
TEST(FixedFrames, KeepAliveAndResyncToTheByte)
{
    uint8_t frame[8];
    ASSERT_EQ(makeKeepAliveFrame(frame), 7u);
    EXPECT_EQ(hex({frame, frame + 7}), "07 00 00 00 00 91 C0");
    ASSERT_EQ(makeResyncFrame(frame), 4u);
    EXPECT_EQ(hex({frame, frame + 4}), "06 00 02 10");
}

TEST(CommandFrame, NothingRaisedBuildsNoFrame)
{
    linktest::States t;
    // Starts as true so that the false below must have come from the builder.
    bool any = true;
    const auto frame = build(*t.state, &any);
    EXPECT_FALSE(any);
    EXPECT_EQ(frame.size(), 4u); // header and CRC only; the link sends a keep-alive instead
}

// Shows the layout of a command frame: total length 08, item count 01, address 00 08 high byte
// first, value length 01, then the value 01. The two CRC bytes complete the eight.
TEST(CommandFrame, DryingModeExample)
{
    linktest::States t;
    t.state->queueItem(itemDryingMode, 1);
    bool any = false;
    const auto frame = build(*t.state, &any);
    EXPECT_TRUE(any);
    ASSERT_EQ(frame.size(), 8u);
    EXPECT_EQ(hex({frame.begin(), frame.begin() + 6}), "08 01 00 08 01 01");
    EXPECT_TRUE(crcMatches(frame.data(), 6));
    EXPECT_TRUE(t.state->flag(itemDryingMode)) << "an ordinary item stays raised until its echo";
}

// The clock value is five bytes: minute 05, hour 0E (14), day 07, month 03 and year 10 (2016 as
// 16). The total is 2 header bytes, 3 for address and length, 5 of value and 2 of CRC, which makes
// 12. The flag drops on packing, so the second build finds nothing.
TEST(CommandFrame, ClockExampleIsOneShot)
{
    linktest::States t;
    sendClock(platform::LocalTime{2016, 3, 7, 14, 5, 0, 1}, *t.state);
    const auto frame = build(*t.state);
    ASSERT_EQ(frame.size(), 12u);
    EXPECT_EQ(hex({frame.begin(), frame.begin() + 10}), "0C 01 00 35 05 05 0E 07 03 10");
    EXPECT_TRUE(crcMatches(frame.data(), 10));
    EXPECT_FALSE(t.state->flag(itemClock));
    bool any = true;
    build(*t.state, &any);
    EXPECT_FALSE(any) << "the clock goes once per queueing";
}

// Two items in one frame with different lifetimes: 0x10A with value 80 loses its flag as soon as
// it is packed, while 0x121 stays raised. The count byte is 02 and the length is 2 + 4 + 4 + 2 =
// 12.
TEST(CommandFrame, UserOptionsIsClearedWhenPacked)
{
    linktest::States t;
    t.state->queueItem(itemUserOptions, 0x80);
    t.state->queueItem(itemSetting289, 1);
    const auto frame = build(*t.state);
    EXPECT_EQ(hex({frame.begin(), frame.end() - 2}), "0C 02 01 0A 01 80 01 21 01 01");
    EXPECT_FALSE(t.state->flag(itemUserOptions));
    EXPECT_TRUE(t.state->flag(itemSetting289));
}

TEST(CommandFrame, ItemsFromTheStatusImageCarryTheDryersValues)
{
    linktest::States t;
    for (int k = 155; k <= 158; ++k)
        t.state->status[k] = static_cast<uint8_t>(0x50 + k - 155);
    // 0x42 is 66, below the cap of 100 that applies to this item, so it goes out unchanged.
    t.state->status[230] = 0x42;
    t.state->pending[159] = 2;
    t.state->pending[160] = 0x11;
    t.state->pending[161] = 0x22;
    t.state->pending[162] = 0x33;
    t.state->raise(itemMeterRollModeBits);
    t.state->raise(itemMeterRollSetpointsFromSpeeds);
    t.state->raise(itemMeterRollSetpoint2FromBracket);
    t.state->raise(itemMeterRollSetpointsFromSpeeds3);
    t.state->raise(itemMeterRollSetpoints);
    const auto frame = build(*t.state);
    // Three items share 0x09F; all go, in table order. The one from the speeds carries
    // the selection where byte 159 lands, not the speed of byte 155.
    EXPECT_EQ(hex({frame.begin() + 2, frame.end() - 2}),
              "00 9F 01 02 "
              "00 9F 04 02 51 52 53 "
              "00 A1 01 42 "
              "00 A0 03 51 52 53 "
              "00 9F 04 02 11 22 33");
    EXPECT_EQ(frame[1], 5);
}

TEST(CommandFrame, TwentyTwoByteItemsFillTheFrameToTheLimit)
{
    linktest::States t;
    // Picks the items from the table instead of naming them, in table order, which is also the
    // order in which the builder packs them. That lets item i of the frame be compared with entry
    // i here.
    std::vector<Item> twoByte;
    for (int i = 0; i < kItemCount; ++i)
        if (kItems[i].length == 2 && kItems[i].source == ValueSource::pending)
            twoByte.push_back(static_cast<Item>(i));
    // Stops the test here if the table has too few such items, because entries 20 and 21 are
    // indexed below.
    ASSERT_GE(twoByte.size(), 22u);
    // The high byte is 01 for each and the low byte is the index, so the last value byte tells
    // which item a slot holds.
    for (size_t i = 0; i < 22; ++i)
        t.state->queueItemBe16(twoByte[i], static_cast<uint16_t>(0x0100 + i));

    auto frame = build(*t.state);
    // Twenty items of 5 bytes: the twentieth starts at 97, below the limit; the
    // write position is then 102 and nothing ordinary starts any more.
    EXPECT_EQ(frame[1], 20);
    EXPECT_EQ(frame[0], 104);
    EXPECT_EQ(frame.size(), 104u);
    for (size_t i = 0; i < 20; ++i) {
        const size_t at = 2 + 5 * i;
        EXPECT_EQ(frame[at] << 8 | frame[at + 1], kItems[twoByte[i]].address) << "item " << i;
        EXPECT_EQ(frame[at + 4], static_cast<uint8_t>(i));
    }
    // Items left out for lack of room keep their flags, which is how they get into a later frame.
    EXPECT_TRUE(t.state->flag(twoByte[20]));
    EXPECT_TRUE(t.state->flag(twoByte[21]));

    // Once the first twenty are echoed, the waiting two go.
    for (size_t i = 0; i < 20; ++i)
        t.state->clearFlag(twoByte[i]);
    // With the first twenty flags cleared by hand, as an echo would do, the remaining two start at
    // bytes 2 and 7.
    frame = build(*t.state);
    EXPECT_EQ(frame[1], 2);
    EXPECT_EQ(frame[2] << 8 | frame[3], kItems[twoByte[20]].address);
    EXPECT_EQ(frame[7] << 8 | frame[8], kItems[twoByte[21]].address);
}

TEST(CommandFrame, ClockAndSetting285ArePackedRegardlessOfTheLimit)
{
    linktest::States t;
    std::vector<Item> twoByte;
    for (int i = 0; i < kItemCount; ++i)
        if (kItems[i].length == 2 && kItems[i].source == ValueSource::pending)
            twoByte.push_back(static_cast<Item>(i));
    // The twenty items are 12 timers, 6 plenum setpoints and 2 grain setpoints. The clock sits
    // between the first two groups in the table, and its 8 bytes push the grain setpoints out.
    for (size_t i = 0; i < 20; ++i)
        t.state->queueItemBe16(twoByte[i], 0x0102);
    sendClock(platform::LocalTime{2016, 3, 7, 14, 5, 0, 1}, *t.state);
    t.state->queueItem(itemSetting285, 7);
    t.state->queueItem(itemSetting289, 1);

    const auto frame = build(*t.state);
    // 12 timers (62), the clock (70), six plenum setpoints (100): the limit. The grain
    // setpoints and setting289 wait; setting285 goes anyway.
    EXPECT_EQ(frame[0], 106);
    EXPECT_EQ(frame[1], 12 + 1 + 6 + 1);
    EXPECT_EQ(hex({frame.begin() + 62, frame.begin() + 70}), "00 35 05 05 0E 07 03 10");
    // Address 0x11D, one byte, value 7, starting exactly at 100, where an ordinary item is no
    // longer allowed to start.
    EXPECT_EQ(hex({frame.begin() + 100, frame.begin() + 104}), "01 1D 01 07");
    EXPECT_TRUE(crcMatches(frame.data(), 104));
    EXPECT_TRUE(t.state->flag(itemGrainTempSetpoint));
    EXPECT_TRUE(t.state->flag(itemSetting289));
    EXPECT_FALSE(t.state->flag(itemClock));
}

// The worst case for the buffer. After the first twenty items the write position is 2 + 92 = 94;
// the clock takes it to 102, past the limit, so of the rest only setting285 is added, and the CRC
// brings 106 to 108.
TEST(CommandFrame, AllItemsRaisedStaysWithinTheLongestFrame)
{
    linktest::States t;
    for (int i = 0; i < kItemCount; ++i)
        t.state->raise(static_cast<Item>(i));
    const auto frame = build(*t.state);
    // Orders 1 to 20 take 92 bytes, the clock 8, setting285 4: items end at 106.
    EXPECT_EQ(frame[0], 108);
    EXPECT_EQ(frame[1], 20 + 1 + 1);
    EXPECT_LE(frame.size(), kMaxCommandFrameSize);
    EXPECT_TRUE(crcMatches(frame.data(), frame.size() - 2));
}

// Takes its expectations from kItems, so it checks that the builder follows the table; the
// contents of the table are pinned by the next test.
TEST(CommandFrame, LengthByteMatchesTheFrameForEveryItemAlone)
{
    for (int i = 0; i < kItemCount; ++i) {
        linktest::States t;
        t.state->raise(static_cast<Item>(i));
        const auto frame = build(*t.state);
        EXPECT_EQ(frame.size(), 2u + 3u + kItems[i].length + 2u) << "item " << i;
        EXPECT_EQ(frame[0], frame.size());
        EXPECT_EQ(frame[2] << 8 | frame[3], kItems[i].address);
        EXPECT_EQ(frame[4], kItems[i].length);
    }
}

// The item table as the Display I/O knows it, row by row in packing order: address,
// length, where the value bytes come from, and whether packing clears the flag.
TEST(CommandFrame, EveryItemGoesOnTheWireAsTheDryerExpects)
{
    // One expected table entry. For 'p' rows the image index equals the wire address; the rows fed
    // from the status image are the ones that differ, such as 0x0A1 taken from index 230. The
    // codes 'm' and 'c' are worked out in the value loop.
    struct Row {
        int address, length;
        char source; // 'p' pending image, 's' status image
        int from;
        bool oneShot;
    };
    // The row number is the Item value, so a new item needs its row at the same position as in
    // kItems.
    const Row rows[] = {
        {0x003, 1, 'p', 3, false},   {0x004, 1, 'p', 4, false},   {0x005, 1, 'p', 5, false},
        {0x006, 1, 'p', 6, false},   {0x007, 1, 'p', 7, false},   {0x008, 1, 'p', 8, false},
        {0x00B, 2, 'p', 11, false},  {0x009, 2, 'p', 9, false},   {0x0FE, 2, 'p', 254, false},
        {0x0FC, 2, 'p', 252, false}, {0x010, 2, 'p', 16, false},  {0x00E, 2, 'p', 14, false},
        {0x015, 2, 'p', 21, false},  {0x013, 2, 'p', 19, false},  {0x01A, 2, 'p', 26, false},
        {0x01F, 2, 'p', 31, false},  {0x029, 2, 'p', 41, false},  {0x02E, 2, 'p', 46, false},
        {0x031, 1, 'p', 49, false},  {0x032, 1, 'p', 50, false},  {0x035, 5, 'p', 53, true},
        {0x03B, 2, 'p', 59, false},  {0x03D, 2, 'p', 61, false},  {0x03F, 2, 'p', 63, false},
        {0x041, 2, 'p', 65, false},  {0x043, 2, 'p', 67, false},  {0x045, 2, 'p', 69, false},
        {0x05F, 1, 'p', 95, false},  {0x060, 1, 'p', 96, false},  {0x061, 1, 'p', 97, false},
        {0x062, 1, 'p', 98, false},  {0x063, 1, 'p', 99, false},  {0x064, 1, 'p', 100, false},
        {0x065, 1, 'p', 101, false}, {0x066, 1, 'p', 102, false}, {0x067, 1, 'p', 103, false},
        {0x068, 1, 'p', 104, false}, {0x069, 1, 'p', 105, false}, {0x06A, 1, 'p', 106, false},
        {0x095, 2, 'p', 149, false}, {0x097, 2, 'p', 151, false}, {0x099, 2, 'p', 153, false},
        {0x09F, 1, 'p', 159, false}, {0x09C, 1, 'p', 156, false}, {0x09D, 1, 'p', 157, false},
        {0x09E, 1, 'p', 158, false}, {0x09F, 4, 'm', 155, false}, {0x0A1, 1, 'c', 230, false},
        {0x0A3, 1, 'p', 163, false}, {0x0BB, 1, 'p', 187, false}, {0x0A0, 3, 's', 156, false},
        {0x09F, 4, 'p', 159, false}, {0x0C7, 2, 'p', 199, false}, {0x0CE, 2, 'p', 206, false},
        {0x0D0, 2, 'p', 208, false}, {0x0DD, 2, 'p', 221, false}, {0x0E0, 1, 'p', 224, false},
        {0x0E2, 1, 'p', 226, false}, {0x0E3, 1, 'p', 227, false}, {0x0E4, 1, 'p', 228, false},
        {0x0E5, 1, 'p', 229, false}, {0x0E8, 2, 'p', 232, false}, {0x0EA, 2, 'p', 234, false},
        {0x0EC, 1, 'p', 236, false}, {0x0ED, 1, 'p', 237, false}, {0x0EE, 1, 'p', 238, false},
        {0x0F1, 2, 'p', 241, false}, {0x0F3, 2, 'p', 243, false}, {0x101, 1, 'p', 257, false},
        {0x102, 2, 'p', 258, false}, {0x104, 2, 'p', 260, false}, {0x10A, 1, 'p', 266, true},
        {0x10D, 2, 'p', 269, false}, {0x112, 2, 'p', 274, false}, {0x115, 2, 'p', 277, false},
        {0x117, 1, 'p', 279, false}, {0x119, 2, 'p', 281, false}, {0x11D, 1, 'p', 285, false},
        {0x121, 1, 'p', 289, false}, {0x125, 1, 'p', 293, false},
    };
    // Catches an added or removed item at compile time, but not two swapped ones; those fail in
    // the loop.
    static_assert(std::size(rows) == kItemCount);
    for (int i = 0; i < kItemCount; ++i) {
        const Row& r = rows[i];
        // A fresh state for each row, so that a flag still raised from the row before can't add a
        // second item.
        linktest::States t;
        // Distinct values in both images, so a byte from the wrong image or offset shows.
        for (int k = 0; k < static_cast<int>(kImageSize); ++k) {
            t.state->status[k] = static_cast<uint8_t>(k);
            // The XOR makes the two images differ at every index: at 0x35 status holds 0x35 and
            // pending 0x90.
            t.state->pending[k] = static_cast<uint8_t>(k ^ 0xA5);
        }
        t.state->raise(static_cast<Item>(i));
        const auto frame = build(*t.state);
        // Must hold before the loop below indexes the value bytes.
        ASSERT_EQ(frame.size(), static_cast<size_t>(2 + 3 + r.length + 2)) << "order " << i + 1;
        EXPECT_EQ(frame[0], frame.size());
        EXPECT_EQ(frame[1], 1);
        EXPECT_EQ(frame[2], r.address >> 8) << "order " << i + 1;
        EXPECT_EQ(frame[3], r.address & 0xFF) << "order " << i + 1;
        EXPECT_EQ(frame[4], r.length);
        for (int b = 0; b < r.length; ++b) {
            const int k = r.from + b;
            // 'm': the pending selection (bits 0 to 5) lands on 159, then status bytes;
            // 'c': a status byte sent as a percentage, at most 100.
            uint8_t expected = static_cast<uint8_t>(r.source == 's' ? k : (k ^ 0xA5));
            // For index 159 the first byte is (0x9F ^ 0xA5) & 0x3F = 0x3A; the other three are
            // status bytes 156 to 158, hence plain k.
            if (r.source == 'm')
                expected = static_cast<uint8_t>(b == 0 ? (off::meterRollModeBits ^ 0xA5) & 0x3F : k);
            // Status byte 230 holds 230 here, so this row exercises the cap and expects 100.
            if (r.source == 'c')
                expected = static_cast<uint8_t>(std::min(k, 100));
            EXPECT_EQ(frame[5 + b], expected) << "order " << i + 1 << " value byte " << b;
        }
        // Only the clock and 0x10A are marked one-shot; any other item must still be raised after
        // packing.
        EXPECT_EQ(t.state->flag(static_cast<Item>(i)), !r.oneShot) << "order " << i + 1;
    }
}
