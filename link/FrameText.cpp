/*
 * Checks and decodes the frames of the dryer link and renders them as log lines.
 * parseTerminalFrame sorts raw bytes into a TerminalFrame, whose kind decides what formatFrameLine
 * prints; formatStatusLine works on the dryer's raw answer directly. Both formatters take the two
 * times as arguments, so a caller can stamp a line with the moment of capture instead of the
 * moment of writing. No function here keeps state between calls.
 */
#include "link/FrameText.h"

#include "link/Crc16.h"
#include "link/DryerState.h"

#include <cstdio>
#include <ctime>
#include <sys/time.h>

namespace dryer {

const char* frameKindName(FrameKind kind)
{
    switch (kind) {
    case FrameKind::command:
        return "command";
    case FrameKind::keepAlive:
        return "keepalive";
    case FrameKind::resync:
        return "resync";
    case FrameKind::malformed:
        // Shares the return after the switch, which also covers a value outside the enum.
        break;
    }
    return "malformed";
}

bool isResyncFrame(const uint8_t* data, size_t length)
{
    return length == 4 && data[0] == 0x06 && data[1] == 0x00 && crcMatches(data, 2);
}

namespace {

// Builds a fresh frame, so items decoded before the fault was found are left behind, while the raw
// bytes stay available for the hex field.
TerminalFrame malformed(const uint8_t* data, size_t length, std::string problem)
{
    TerminalFrame frame;
    frame.kind = FrameKind::malformed;
    frame.bytes.assign(data, data + length);
    frame.problem = std::move(problem);
    return frame;
}

} // namespace

TerminalFrame parseTerminalFrame(const uint8_t* data, size_t length)
{
    // Must come first: a resync frame has four bytes, below kMinCommandFrame, and its first byte,
    // 6, is not its length, so the checks below would reject it.
    if (isResyncFrame(data, length)) {
        TerminalFrame frame;
        frame.kind = FrameKind::resync;
        frame.bytes.assign(data, data + length);
        return frame;
    }
    if (length < kMinCommandFrame)
        return malformed(data, length, "short");
    if (data[0] != length)
        return malformed(data, length, "length-byte");
    if (!crcMatches(data, length - 2))
        return malformed(data, length, "crc");

    // Items fill the space between the two header bytes and the two CRC bytes. One item with five
    // value bytes makes a frame of 12: end is 10, and pos runs from 2 to 2 + 3 + 5 = 10.
    const size_t end = length - 2;
    const unsigned count = data[1];
    if (count == 0) {
        // The keep-alive is the one frame without items: three zero bytes of padding.
        if (length == 7 && data[2] == 0 && data[3] == 0 && data[4] == 0) {
            TerminalFrame frame;
            frame.kind = FrameKind::keepAlive;
            frame.bytes.assign(data, data + length);
            return frame;
        }
        return malformed(data, length, "no-items");
    }

    TerminalFrame frame;
    frame.kind = FrameKind::command;
    frame.bytes.assign(data, data + length);
    size_t pos = 2;
    for (unsigned i = 0; i < count; ++i) {
        // The item's address and length bytes must lie before the CRC, or the next two reads would
        // take checksum bytes or run past the buffer.
        if (pos + 3 > end)
            return malformed(data, length, "item-count");
        const uint16_t address = static_cast<uint16_t>(data[pos] << 8 | data[pos + 1]);
        const unsigned n = data[pos + 2];
        if (n < 1 || n > 5)
            return malformed(data, length, "item-length");
        if (pos + 3 + n > end)
            return malformed(data, length, "item-count");
        // The item's last byte must lie in the image too. With 328 as the last offset, five bytes
        // at 324 pass (329 is not above 329), but at 325 they are refused.
        if (address < 3 || address + n > off::lastByte + 1)
            return malformed(data, length, "item-address");
        CommandItem item;
        item.address = address;
        item.value.assign(data + pos + 3, data + pos + 3 + n);
        frame.items.push_back(std::move(item));
        pos += 3 + n;
    }
    // Bytes left over mean the count byte names fewer items than the frame holds.
    if (pos != end)
        return malformed(data, length, "trailing-bytes");
    return frame;
}

std::string hexBytes(const uint8_t* data, size_t length)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        // High half first, so 0x3C becomes "3C".
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

std::string formatFrameLine(const TerminalFrame& frame, int64_t monoMs, const std::string& wallClock)
{
    std::string line = std::to_string(monoMs) + " " + wallClock + " " + frameKindName(frame.kind);
    if (frame.kind == FrameKind::command) {
        line += " len=" + std::to_string(frame.bytes.size()) + " items=" + std::to_string(frame.items.size());
        for (const CommandItem& item : frame.items) {
            char address[8];
            std::snprintf(address, sizeof address, "%03X", item.address);
            line += " ";
            line += address;
            line += ":" + hexBytes(item.value.data(), item.value.size());
        }
    } else if (frame.kind == FrameKind::malformed) {
        line += " len=" + std::to_string(frame.bytes.size()) + " reason=" + frame.problem;
    }
    line += " hex=" + hexBytes(frame.bytes.data(), frame.bytes.size());
    return line;
}

std::string formatStatusLine(const uint8_t* data, size_t length, int64_t monoMs, const std::string& wallClock)
{
    std::string line = std::to_string(monoMs) + " " + wallClock;
    // The length is compared before the CRC is computed, so a short read is never indexed at the
    // warning and dryer offsets.
    if (length == kStatusFrameSize && crcMatches(data, kStatusFrameSize - 2)) {
        char details[64];
        std::snprintf(details, sizeof details, " status len=%zu warning=%u/%u dryer=%02X", length,
                      unsigned{data[off::warningNode]}, unsigned{data[off::warningCode]}, unsigned{data[off::dryerStatus171]});
        line += details;
    } else {
        // A read of exactly the right size gets here only through a failed checksum.
        const char* reason = length < kStatusFrameSize ? "short" : length > kStatusFrameSize ? "long" : "crc";
        line += " garbled len=" + std::to_string(length) + " reason=" + reason;
    }
    line += " hex=" + hexBytes(data, length);
    return line;
}

std::string wallClockNow()
{
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    std::tm local{};
    const time_t seconds = tv.tv_sec;
    ::localtime_r(&seconds, &local);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    // Continues at the terminator strftime left after n characters. Microseconds are cut, not
    // rounded, and padded to three digits: 7999 gives ".007".
    std::snprintf(text + n, sizeof text - n, ".%03ld", static_cast<long>(tv.tv_usec / 1000));
    return text;
}

int64_t monotonicMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole milliseconds, rounded down: 2 s and 345678901 ns give 2345.
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace dryer
