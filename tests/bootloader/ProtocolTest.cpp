#include "bootloader/Protocol.h"
#include "platform/SerialPort.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using namespace boot;

namespace {

std::vector<uint8_t> bytesOf(const Request& r) { return {r.bytes.begin(), r.bytes.begin() + static_cast<long>(r.length)}; }

// Hands out scripted chunks, one per read.
class ChunkPort : public platform::SerialPort {
public:
    std::deque<std::vector<uint8_t>> chunks;
    int reads = 0;
    long read(uint8_t* buffer, size_t capacity) override
    {
        ++reads;
        if (chunks.empty())
            return 0;
        auto& c = chunks.front();
        const size_t n = std::min(capacity, c.size());
        std::copy(c.begin(), c.begin() + static_cast<long>(n), buffer);
        c.erase(c.begin(), c.begin() + static_cast<long>(n));
        // A chunk longer than the capacity keeps its tail here for the next read. An empty chunk
        // is popped at once and gives a read of 0 bytes, the same as having no chunk left.
        if (c.empty())
            chunks.pop_front();
        return static_cast<long>(n);
    }
    void purge() override {}
    long write(const uint8_t*, size_t length) override { return static_cast<long>(length); }
};

// Answers checked against CRC-16/MODBUS values worked out by hand.
const std::vector<uint8_t> kOpenAccepted = {0x81, 0x02, 0x02, 0x01, 0x49, 0x78};
const std::vector<uint8_t> kWriteOk = {0x84, 0x01, 0x01, 0xF1, 0xB9};

} // namespace

TEST(Protocol, RequestsAreExactOnTheWire)
{
    EXPECT_EQ(bytesOf(scanRequest()), (std::vector<uint8_t>{0x05, 0x00, 0x02, 0xE0}));
    EXPECT_EQ(bytesOf(openRequest(2)), (std::vector<uint8_t>{0x01, 0x02, 0x02, 0x01, 0x60, 0xB8}));
    EXPECT_EQ(bytesOf(closeRequest(2)), (std::vector<uint8_t>{0x01, 0x02, 0x02, 0x00, 0xA1, 0x78}));
    EXPECT_EQ(bytesOf(eraseRequest()), (std::vector<uint8_t>{0x02, 0x02, 0x00, 0xFF, 0xE0, 0x1C}));
    EXPECT_EQ(bytesOf(flashAddressRequest()), (std::vector<uint8_t>{0x03, 0x01, 0x00, 0x80, 0x50}));
    // The expected length is the payload plus four bytes of command, length and CRC: 164 means a
    // 160-byte scan payload, and 6 a payload of two bytes.
    EXPECT_EQ(scanRequest().expectedResponse, 164u);
    EXPECT_EQ(openRequest(1).expectedResponse, 6u);
    EXPECT_EQ(eraseRequest().expectedResponse, 7u);
    EXPECT_EQ(flashAddressRequest().expectedResponse, 6u);
}

TEST(Protocol, WriteBlockCarriesSequenceAnd256Bytes)
{
    // Each byte holds its own index, so finding 0 at position 3 and 255 at position 258 shows the
    // block sitting straight after the three header bytes; two CRC bytes then make 261.
    uint8_t data[256];
    for (int i = 0; i < 256; ++i)
        data[i] = static_cast<uint8_t>(i);
    const Request r = writeBlockRequest(7, data);
    ASSERT_EQ(r.length, 261u);
    EXPECT_EQ(r.bytes[0], 0x04);
    EXPECT_EQ(r.bytes[1], 0x00);
    EXPECT_EQ(r.bytes[2], 7);
    EXPECT_EQ(r.bytes[3], 0);
    EXPECT_EQ(r.bytes[258], 255);
    EXPECT_EQ(r.expectedResponse, 5u);
}

TEST(Protocol, ReaderCollectsAnAnswerAcrossTicks)
{
    ResponseReader reader;
    reader.expect(kOpenClose, 6);
    ChunkPort port;
    EXPECT_FALSE(reader.poll(port));
    port.chunks = {{0x81}, {}};
    EXPECT_FALSE(reader.poll(port));
    port.chunks = {{0x02, 0x02, 0x01}};
    EXPECT_FALSE(reader.poll(port));
    port.chunks = {{0x49, 0x78}};
    EXPECT_TRUE(reader.poll(port));
    EXPECT_EQ(reader.payloadLength(), 2);
    EXPECT_EQ(reader.status(), 1);
}

TEST(Protocol, ReaderDropsWhatIsNotTheAnswer)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> line;
        bool complete;
    };
    std::vector<uint8_t> badCrc = kOpenAccepted;
    badCrc[5] ^= 1;
    // The noise contains 0x81, the awaited command byte, followed by a length of 0xFF that cannot
    // belong to a 6-byte answer. The reader has to give up this false start and still find the
    // real one.
    std::vector<uint8_t> noiseThenAnswer = {0x00, 0x81, 0xFF, 0x13};
    noiseThenAnswer.insert(noiseThenAnswer.end(), kOpenAccepted.begin(), kOpenAccepted.end());
    std::vector<uint8_t> corruptThenAnswer = badCrc;
    corruptThenAnswer.insert(corruptThenAnswer.end(), kOpenAccepted.begin(), kOpenAccepted.end());
    const std::vector<Case> cases = {
        {"the answer", kOpenAccepted, true},
        {"bad CRC", badCrc, false},
        {"the answer to another request", kWriteOk, false},
        {"noise, then the answer", noiseThenAnswer, true},
        {"a corrupt answer, then a good one", corruptThenAnswer, true},
        {"announced longer than sent", {0x81, 0x40, 0x02, 0x01, 0x49, 0x78}, false},
        {"cut short", {0x81, 0x02, 0x02}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResponseReader reader;
        reader.expect(kOpenClose, 6);
        const size_t taken = reader.feed(c.line.data(), c.line.size());
        EXPECT_EQ(reader.complete(), c.complete);
        if (c.complete) {
            EXPECT_EQ(reader.status(), 1);
            EXPECT_LE(taken, c.line.size());
        }
    }
}

TEST(Protocol, EmptyPayloadHasNoStatus)
{
    // 0x84 0x00 and its CRC: an answer, but nothing in it says the write took.
    std::vector<uint8_t> frame = {0x84, 0x00, 0, 0};
    ResponseReader reader;
    // Five bytes are expected but the frame has four: the length it announces decides when it is
    // complete.
    reader.expect(kWriteBlock, 5);
    // The CRC is worked out here independently of the code under test: start from 0xFFFF, xor in a
    // byte, then shift right eight times, xoring 0xA001 whenever a 1 drops out.
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < 2; ++i) {
        crc ^= frame[static_cast<size_t>(i)];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    frame[2] = static_cast<uint8_t>(crc & 0xFF);
    frame[3] = static_cast<uint8_t>(crc >> 8);
    reader.feed(frame.data(), frame.size());
    ASSERT_TRUE(reader.complete());
    EXPECT_EQ(reader.status(), 0);
}

TEST(Protocol, BabblingLineDoesNotHoldTheReader)
{
    // A line that never stops delivering bytes: one poll takes a bounded number of reads.
    class Babble : public platform::SerialPort {
    public:
        int reads = 0;
        long read(uint8_t* buffer, size_t capacity) override
        {
            ++reads;
            // 0x85 is the scan command 0x05 with its top bit set, so each byte looks like the
            // start of an answer.
            std::fill(buffer, buffer + capacity, 0x85);
            return static_cast<long>(capacity);
        }
        void purge() override {}
        long write(const uint8_t*, size_t n) override { return static_cast<long>(n); }
    } port;
    ResponseReader reader;
    reader.expect(kScan, 164);
    for (int tick = 0; tick < 100; ++tick)
        EXPECT_FALSE(reader.poll(port));
    // This allows four reads a poll on average. A poll that read until the line fell silent would
    // not return at all.
    EXPECT_LE(port.reads, 400);
}
