#pragma once
// The frames the terminal sends to the Display I/O, as the dryer side reads them
// (parsed by the link library's FrameText, shared with the terminal's link monitor),
// and the splitter that cuts the byte stream into them.
#include "link/FrameText.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

using dryer::CommandItem;
using dryer::FrameKind;
using dryer::frameKindName;
using dryer::kMaxCommandFrame;
using dryer::kMinCommandFrame;
using dryer::parseTerminalFrame;
using dryer::TerminalFrame;

constexpr size_t kMaxChunk = 1024; // junk released as one chunk at the latest at this size

// Cuts the byte stream from the terminal into frames. A frame that is complete by its
// own length and CRC is released at once, so the reply can go out promptly; junk in
// front of a good frame is cut off as a chunk of its own, and bytes that make no
// frame are released as one malformed chunk once the line has been quiet for the gap
// time.
class FrameSplitter {
public:
    explicit FrameSplitter(int64_t gapMs = 40) : gapMs_(gapMs) {}

    void push(const uint8_t* data, size_t length, int64_t nowMs);
    // Releases a chunk whose quiet time has run out (call when the line is idle).
    void flushIfQuiet(int64_t nowMs);
    // Takes the next released frame or chunk; false when there is none.
    bool pop(std::vector<uint8_t>* frame);
    // When the pending bytes will be released as a chunk, or -1 if nothing waits.
    int64_t deadline() const;

private:
    void extract();

    int64_t gapMs_;
    int64_t lastByteMs_ = 0;
    std::vector<uint8_t> buffer_;
    std::vector<std::vector<uint8_t>> ready_;
};

} // namespace sim
