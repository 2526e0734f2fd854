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
    // A line that never goes quiet: do not collect its junk for ever.
    if (buffer_.size() > kMaxChunk) {
        ready_.push_back(std::move(buffer_));
        buffer_.clear();
    }
}

namespace {

enum class Start { frame, incomplete, none };

// What the bytes at data[0..] are: a whole good frame (its length in *length), the
// beginning of one that may still complete, or no frame at all.
Start frameAt(const uint8_t* data, size_t available, size_t* length)
{
    const uint8_t first = data[0];
    size_t want = 0;
    if (first == 0x06)
        want = 4;
    else if (first >= kMinCommandFrame && first <= kMaxCommandFrame)
        want = first;
    else
        return Start::none;
    if (available < want)
        return Start::incomplete;
    const bool good = first == 0x06 ? isResync(data, 4) : dryer::crcMatches(data, want - 2);
    if (!good)
        return Start::none;
    *length = want;
    return Start::frame;
}

} // namespace

void FrameSplitter::extract()
{
    while (!buffer_.empty()) {
        size_t length = 0;
        const Start start = frameAt(buffer_.data(), buffer_.size(), &length);
        if (start == Start::incomplete)
            return;
        if (start == Start::none) {
            // Junk in front of a good frame: release the junk as a chunk of its own so
            // the frame behind it is answered without waiting for the quiet time.
            size_t k = 1;
            for (; k < buffer_.size(); ++k)
                if (frameAt(buffer_.data() + k, buffer_.size() - k, &length) == Start::frame)
                    break;
            if (k == buffer_.size())
                return; // wait for the quiet time
            length = k;
        }
        ready_.emplace_back(buffer_.begin(), buffer_.begin() + static_cast<long>(length));
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(length));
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
