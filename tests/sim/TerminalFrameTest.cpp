/*
 * Checks how bytes from the terminal are cut into frames and how each frame is then classified.
 * The parser is run over a table of whole byte strings, each with its expected kind, items and
 * problem word. The splitter is fed chunks with made-up arrival times: a complete valid frame must
 * come out at once, and anything else only when a valid frame follows it or the line has been
 * quiet for 40 ms. Most frames get their CRC from withCrc, while a few are written out in full.
 */
#include "link/Crc16.h"
#include "sim/TerminalFrame.h"

#include <gtest/gtest.h>

using sim::FrameKind;
using Bytes = std::vector<uint8_t>;

namespace {

// Appends the CRC; with fixLength, byte 0 becomes the length including the CRC.
Bytes withCrc(Bytes frame, bool fixLength = true)
{
    // Has to happen before the CRC is computed, since the CRC covers byte 0. Six bytes of content
    // give a length of 8. Passing false keeps byte 0 as written, which the wrong-length cases
    // need.
    if (fixLength)
        frame[0] = static_cast<uint8_t>(frame.size() + 2);
    // Room for the two CRC bytes is made first; appendCrc is then given the length without them.
    frame.resize(frame.size() + 2);
    dryer::appendCrc(frame.data(), frame.size() - 2);
    return frame;
}

// One row of the parser table. A good frame has an empty problem; a malformed one has no items and
// names the first rule it breaks.
struct ParseCase {
    const char* name;
    Bytes bytes;
    FrameKind kind;
    std::vector<sim::CommandItem> items;
    const char* problem;
};

// A command is a length byte, an item count, the items and a CRC. An item is a two-byte address,
// high byte first, a length and that many value bytes, so 00 45 02 B4 00 puts B4 00 at 0x045.
// Lengths 1 and 5 pass, 0 and 6 fail. The last usable byte is 328: two bytes at 0x147 (327) just
// fit, two at 0x148 do not.
std::vector<ParseCase> parseCases()
{
    return {
        {"keep-alive", {0x07, 0x00, 0x00, 0x00, 0x00, 0x91, 0xC0}, FrameKind::keepAlive, {}, ""},
        {"resync", {0x06, 0x00, 0x02, 0x10}, FrameKind::resync, {}, ""},
        {"drying mode", withCrc({0x08, 0x01, 0x00, 0x08, 0x01, 0x01}, false), FrameKind::command, {{0x008, {0x01}}}, ""},
        {"clock 14:05 7 March 2016", withCrc({0, 0x01, 0x00, 0x35, 0x05, 0x05, 0x0E, 0x07, 0x03, 0x10}), FrameKind::command,
         {{0x035, {0x05, 0x0E, 0x07, 0x03, 0x10}}}, ""},
        {"three items up to the last address",
         withCrc({0, 0x03, 0x00, 0x45, 0x02, 0xB4, 0x00, 0x00, 0x64, 0x01, 0x0C, 0x01, 0x25, 0x01, 0x07}), FrameKind::command,
         {{0x045, {0xB4, 0x00}}, {0x064, {0x0C}}, {0x125, {0x07}}}, ""},
        {"item ending at byte 328", withCrc({0, 0x01, 0x01, 0x47, 0x02, 0xAA, 0xBB}), FrameKind::command,
         {{0x147, {0xAA, 0xBB}}}, ""},
        {"resync with a wrong CRC", {0x06, 0x00, 0x02, 0x11}, FrameKind::malformed, {}, "short"},
        {"keep-alive cut short", {0x07, 0x00, 0x00, 0x00, 0x00, 0x91}, FrameKind::malformed, {}, "short"},
        {"keep-alive with a wrong CRC", {0x07, 0x00, 0x00, 0x00, 0x00, 0x91, 0xC1}, FrameKind::malformed, {}, "crc"},
        {"length byte not the length", withCrc({0x09, 0x01, 0x00, 0x08, 0x01, 0x01}, false), FrameKind::malformed, {},
         "length-byte"},
        {"count larger than the items", withCrc({0, 0x02, 0x00, 0x08, 0x01, 0x01}), FrameKind::malformed, {}, "item-count"},
        {"count smaller than the items", withCrc({0, 0x01, 0x00, 0x08, 0x01, 0x01, 0x00, 0x03, 0x01, 0x02}),
         FrameKind::malformed, {}, "trailing-bytes"},
        {"item of no bytes", withCrc({0, 0x01, 0x00, 0x08, 0x00, 0x00}), FrameKind::malformed, {}, "item-length"},
        {"item of six bytes", withCrc({0, 0x01, 0x00, 0x35, 0x06, 1, 2, 3, 4, 5, 6}), FrameKind::malformed, {},
         "item-length"},
        {"item running past the data", withCrc({0, 0x01, 0x00, 0x45, 0x03, 0xB4, 0x00}), FrameKind::malformed, {},
         "item-count"},
        {"item beyond the image", withCrc({0, 0x01, 0x01, 0x48, 0x02, 0x00, 0x00}), FrameKind::malformed, {},
         "item-address"},
        {"item on the header", withCrc({0, 0x01, 0x00, 0x01, 0x01, 0x00}), FrameKind::malformed, {}, "item-address"},
        {"no items but longer than a keep-alive", withCrc({0, 0x00, 0x00, 0x00, 0x00, 0x00}), FrameKind::malformed, {},
         "no-items"},
        {"padding of a keep-alive not zero", withCrc({0, 0x00, 0x00, 0x01, 0x00}), FrameKind::malformed, {}, "no-items"},
        {"status frame echoed back", withCrc(Bytes(329, 0x00), false), FrameKind::malformed, {}, "length-byte"},
    };
}

} // namespace

TEST(TerminalFrame, ParsesEveryKindOfFrame)
{
    for (const ParseCase& c : parseCases()) {
        SCOPED_TRACE(c.name);
        const sim::TerminalFrame f = sim::parseTerminalFrame(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.problem, c.problem);
        // The raw bytes must be kept for malformed frames too, not just for those that parse.
        EXPECT_EQ(f.bytes, c.bytes);
        // An assertion rather than an expectation, because the loop below indexes both lists by
        // the same count.
        ASSERT_EQ(f.items.size(), c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(f.items[i].address, c.items[i].address);
            EXPECT_EQ(f.items[i].value, c.items[i].value);
        }
    }
}

TEST(TerminalFrame, DryingModeExampleHasTheKnownCrc)
{
    // The eight-byte frame that queues drying mode 1, CRC included.
    const Bytes frame = withCrc({0x08, 0x01, 0x00, 0x08, 0x01, 0x01});
    ASSERT_EQ(frame.size(), 8u);
    EXPECT_EQ(sim::parseTerminalFrame(frame.data(), frame.size()).kind, FrameKind::command);
    // The digits 1 to 9 are the customary check input for CRC routines, and 0x4B37 is the Modbus
    // CRC-16 result. This ties the routine to an outside value; withCrc uses the project's own CRC
    // code, so an error there could go unnoticed.
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(dryer::crc16(check, 9), 0x4B37);
}

class FrameSplitterTest : public ::testing::Test {
protected:
    // The quiet time in milliseconds, from which the 1040 and the +39 and +40 below follow.
    sim::FrameSplitter splitter{40};
    // Pops until the splitter has nothing more to release, so a second call returns only frames
    // completed since.
    std::vector<Bytes> drain()
    {
        std::vector<Bytes> out;
        Bytes f;
        while (splitter.pop(&f))
            out.push_back(f);
        return out;
    }
    void push(const Bytes& b, int64_t now) { splitter.push(b.data(), b.size(), now); }
};

TEST_F(FrameSplitterTest, CompleteFramesAreReleasedAtOnceEvenBackToBack)
{
    // Seven bytes of keep-alive and four of resync in one chunk, with an eight-byte command added
    // below. Nothing but the content marks the borders.
    Bytes two = {0x07, 0x00, 0x00, 0x00, 0x00, 0x91, 0xC0, 0x06, 0x00, 0x02, 0x10};
    const Bytes command = withCrc({0, 0x01, 0x00, 0x08, 0x01, 0x01});
    two.insert(two.end(), command.begin(), command.end());
    push(two, 1000);
    const auto frames = drain();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].size(), 7u);
    EXPECT_EQ(frames[1], (Bytes{0x06, 0x00, 0x02, 0x10}));
    EXPECT_EQ(frames[2], command);
    // -1 means no bytes are left waiting, so there is no quiet time to watch.
    EXPECT_EQ(splitter.deadline(), -1);
}

TEST_F(FrameSplitterTest, FrameInPiecesIsReleasedWhenItsLastByteArrives)
{
    const Bytes command = withCrc({0, 0x02, 0x00, 0x45, 0x02, 0xB4, 0x00, 0x00, 0x08, 0x01, 0x01});
    // Five of the thirteen bytes arrive at 1000, so the deadline is 1040. The rest comes at 1010,
    // before it, and must join them.
    push(Bytes(command.begin(), command.begin() + 5), 1000);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(splitter.deadline(), 1040);
    push(Bytes(command.begin() + 5, command.end()), 1010);
    const auto frames = drain();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], command);
}

TEST_F(FrameSplitterTest, BytesThatMakeNoFrameWaitForTheQuietTime)
{
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // None of these is a valid frame. The wrong-CRC row has the full seven bytes of a keep-alive,
    // so reaching the right length is not enough for release.
    const Case cases[] = {
        {"noise", {0xFF, 0x13, 0x00, 0x42}},
        {"fragment of a keep-alive", {0x07, 0x00, 0x00, 0x00, 0x00}},
        {"keep-alive with a wrong CRC", {0x07, 0x00, 0x00, 0x00, 0x00, 0x91, 0xC1}},
        {"half a resync", {0x06, 0x00}},
    };
    int64_t now = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        push(c.bytes, now);
        // Pins the limit to the millisecond: after 39 ms of quiet the bytes are held, after 40
        // they come out as one piece.
        splitter.flushIfQuiet(now + 39);
        EXPECT_TRUE(drain().empty());
        splitter.flushIfQuiet(now + 40);
        const auto frames = drain();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], c.bytes);
        // Keeps the cases well apart, as they share one splitter.
        now += 1000;
    }
}

TEST_F(FrameSplitterTest, JunkInFrontOfAFrameIsCutOffAtOnce)
{
    // The junk contains 07 00, which looks like the start of a keep-alive; the splitter must not
    // hold back the valid command behind it. No flush is called, so the command itself triggers
    // the cut.
    Bytes line = {0xFF, 0x07, 0x00, 0x13};
    const Bytes command = withCrc({0, 0x01, 0x00, 0x08, 0x01, 0x01});
    line.insert(line.end(), command.begin(), command.end());
    push(line, 1000);
    const auto frames = drain();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], (Bytes{0xFF, 0x07, 0x00, 0x13}));
    EXPECT_EQ(frames[1], command);
}

TEST_F(FrameSplitterTest, NewBytesAfterQuietDoNotJoinAnOldFragment)
{
    // The gap of 100 ms exceeds the quiet time, and flushIfQuiet is not called in between. The
    // second push itself has to release the old three bytes before taking in the new ones.
    push({0x07, 0x00, 0x00}, 1000);
    push({0x07, 0x00, 0x00, 0x00, 0x00, 0x91, 0xC0}, 1100);
    const auto frames = drain();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], (Bytes{0x07, 0x00, 0x00}));
    EXPECT_EQ(frames[1].size(), 7u);
}
