#include "TerminalFrame.h"

#include "Crc16.h"
#include "DryerState.h"

#include <algorithm>
#include <cstdio>

namespace sim {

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
        break;
    }
    return "malformed";
}

namespace {

bool isResync(const uint8_t* data, size_t length)
{
    return length == 4 && data[0] == 0x06 && data[1] == 0x00 && dryer::crcMatches(data, 2);
}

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
    if (isResync(data, length)) {
        TerminalFrame frame;
        frame.kind = FrameKind::resync;
        frame.bytes.assign(data, data + length);
        return frame;
    }
    if (length < kMinCommandFrame)
        return malformed(data, length, "short");
    if (data[0] != length)
        return malformed(data, length, "length-byte");
    if (!dryer::crcMatches(data, length - 2))
        return malformed(data, length, "crc");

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
        if (pos + 3 > end)
            return malformed(data, length, "item-count");
        const uint16_t address = static_cast<uint16_t>(data[pos] << 8 | data[pos + 1]);
        const unsigned n = data[pos + 2];
        if (n < 1 || n > 5)
            return malformed(data, length, "item-length");
        if (pos + 3 + n > end)
            return malformed(data, length, "item-count");
        if (address < 3 || address + n > dryer::off::lastByte + 1)
            return malformed(data, length, "item-address");
        CommandItem item;
        item.address = address;
        item.value.assign(data + pos + 3, data + pos + 3 + n);
        frame.items.push_back(std::move(item));
        pos += 3 + n;
    }
    if (pos != end)
        return malformed(data, length, "trailing-bytes");
    return frame;
}

void FrameSplitter::push(const uint8_t* data, size_t length, int64_t nowMs)
{
    if (length == 0)
        return;
    // Bytes after a long quiet time cannot belong to what was waiting.
    if (!buffer_.empty() && nowMs - lastByteMs_ >= gapMs_)
        flushIfQuiet(nowMs);
    buffer_.insert(buffer_.end(), data, data + length);
    lastByteMs_ = nowMs;
    extract();
}

void FrameSplitter::extract()
{
    while (!buffer_.empty()) {
        const uint8_t first = buffer_[0];
        size_t want = 0;
        if (first == 0x06)
            want = 4;
        else if (first >= kMinCommandFrame && first <= kMaxCommandFrame)
            want = first;
        else
            return; // not the start of a frame: wait for the quiet time
        if (buffer_.size() < want)
            return;
        const bool good = first == 0x06 ? isResync(buffer_.data(), 4) : dryer::crcMatches(buffer_.data(), want - 2);
        if (!good)
            return;
        ready_.emplace_back(buffer_.begin(), buffer_.begin() + static_cast<long>(want));
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(want));
    }
}

void FrameSplitter::flushIfQuiet(int64_t nowMs)
{
    if (buffer_.empty() || nowMs - lastByteMs_ < gapMs_)
        return;
    ready_.push_back(std::move(buffer_));
    buffer_.clear();
}

bool FrameSplitter::pop(std::vector<uint8_t>* frame)
{
    if (ready_.empty())
        return false;
    *frame = std::move(ready_.front());
    ready_.erase(ready_.begin());
    return true;
}

int64_t FrameSplitter::deadline() const
{
    return buffer_.empty() ? -1 : lastByteMs_ + gapMs_;
}

} // namespace sim
