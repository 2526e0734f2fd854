#pragma once
// The frames the terminal sends to the Display I/O, as the dryer side reads them:
// a command frame (length incl. CRC, item count, items), the keep-alive
// 07 00 00 00 00 91 C0, the resync 06 00 02 10, or anything else (malformed).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

enum class FrameKind { command, keepAlive, resync, malformed };

const char* frameKindName(FrameKind kind);

struct CommandItem {
    uint16_t address = 0;
    std::vector<uint8_t> value;
};

struct TerminalFrame {
    FrameKind kind = FrameKind::malformed;
    std::vector<CommandItem> items; // command frames only
    std::vector<uint8_t> bytes;     // the frame as received
    std::string problem;            // why a frame is malformed
};

constexpr size_t kMaxCommandFrame = 112;
constexpr size_t kMinCommandFrame = 7;
constexpr size_t kMaxChunk = 1024; // junk released as one chunk at the latest at this size

// Classifies and decodes one complete frame. A command frame is accepted only when
// its length byte, CRC, item count and item lengths all agree and every item lies
// inside the parameter image (offsets 3 to 328); otherwise it is malformed and none
// of its items is used.
TerminalFrame parseTerminalFrame(const uint8_t* data, size_t length);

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
