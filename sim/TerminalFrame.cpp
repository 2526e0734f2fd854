#include "sim/TerminalFrame.h"

#include "link/Crc16.h"

namespace sim {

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
    const bool good = first == 0x06 ? dryer::isResyncFrame(data, 4) : dryer::crcMatches(data, want - 2);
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
