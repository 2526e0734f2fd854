// No sequence of bytes on the serial line may crash the terminal, stall its cycle or
// change DryerState except through an accepted frame, and every cycle must put exactly
// one well-formed frame on the line.
//
// The input is a script: each chunk is [control byte][length byte][bytes]. The control
// byte's low bits choose what the user-interface side does before the cycle (raise
// items, ask for a resync, count the watchdog down); the bytes are what the port's
// read returns in that cycle. A chunk whose bytes are short of 331 may be completed
// into a frame with a good CRC so the decoder is reached often.
#include "link/CommandBuilder.h"
#include "link/Crc16.h"
#include "link/Decoder.h"
#include "link/DryerState.h"
#include "link/Link.h"
#include "platform/SerialPort.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

using namespace dryer;

namespace {

class ScriptedPort final : public platform::SerialPort {
public:
    std::vector<uint8_t> pendingRead;
    std::vector<uint8_t> written; // the last frame written
    int writes = 0;
    int purges = 0;

    long read(uint8_t* buffer, size_t capacity) override
    {
        const size_t n = pendingRead.size() < capacity ? pendingRead.size() : capacity;
        if (n > 0)
            std::memcpy(buffer, pendingRead.data(), n);
        pendingRead.clear(); // the purge drops the rest
        return static_cast<long>(n);
    }
    void purge() override { ++purges; }
    long write(const uint8_t* data, size_t length) override
    {
        written.assign(data, data + length);
        ++writes;
        return static_cast<long>(length);
    }
};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The one frame written in a cycle is a keep-alive, a resync or a command frame whose
// length byte, item count, items and CRC agree.
void checkWrittenFrame(const std::vector<uint8_t>& f)
{
    static const uint8_t keepAlive[] = {0x07, 0x00, 0x00, 0x00, 0x00, 0x91, 0xC0};
    static const uint8_t resync[] = {0x06, 0x00, 0x02, 0x10};
    if (f.size() == sizeof keepAlive && std::memcmp(f.data(), keepAlive, sizeof keepAlive) == 0)
        return;
    if (f.size() == sizeof resync && std::memcmp(f.data(), resync, sizeof resync) == 0)
        return;
    check(f.size() >= 8 && f.size() <= kMaxCommandFrameSize);
    check(f[0] == f.size());
    check(crcMatches(f.data(), f.size() - 2));
    size_t pos = 2;
    int items = 0;
    while (pos < f.size() - 2) {
        check(pos + 3 <= f.size() - 2);
        const uint8_t length = f[pos + 2];
        check(length >= 1 && length <= 5);
        pos += 3 + length;
        ++items;
    }
    check(pos == f.size() - 2);
    check(items == f[1] && items > 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Fresh states per input, built where the last ones were: allocating them and the
    // buffers below for every input and cycle cost as much as the cycle itself.
    static std::optional<DryerState> state;
    static std::optional<DecoderState> decoder;
    static std::optional<LinkState> link;
    static ScriptedPort port;
    static std::vector<uint8_t> read;
    state.emplace();
    decoder.emplace();
    link.emplace();
    port.purges = 0;
    const EffectsSink sink = [](const DecodeEffects& fx) {
        fx.forEachRefresh([](WindowRefresh r) { check(static_cast<int>(r.window) < kWindowCount); });
    };

    size_t at = 0;
    int cycles = 0;
    while (at + 2 <= size && cycles < 64) {
        const uint8_t control = data[at];
        size_t length = data[at + 1];
        at += 2;
        if (control & 0x80)
            length = length * 2; // room for whole frames
        if (length > size - at)
            length = size - at;
        read.assign(data + at, data + at + length);
        at += length;

        // A frame's worth of input with a good CRC reaches the decoder.
        if ((control & 0x40) && read.size() >= kStatusFrameSize - 2) {
            read.resize(kStatusFrameSize);
            appendCrc(read.data(), kStatusFrameSize - 2);
        }
        if (control & 0x01)
            state->raise(static_cast<Item>((control * 7u + length) % kItemCount));
        if (control & 0x02)
            link->resyncRequest = 1;
        if (control & 0x04) {
            uint32_t v = link->linkAliveCounter;
            if (v > 0)
                link->linkAliveCounter = v - 1;
        }
        if (control & 0x08)
            sendClock(platform::LocalTime{2000 + (control & 0x3F), 1 + control % 12, 1 + control % 28, control % 24,
                                          control % 60, 0, 0},
                      *state);
        decoder->meterRollScreenControl = (control >> 4) & 1;

        std::array<uint8_t, kImageSize> statusBefore;
        for (size_t k = 0; k < kImageSize; ++k)
            statusBefore[k] = state->status[k].load();
        const bool wholeFrame = read.size() >= kStatusFrameSize && crcMatches(read.data(), kStatusFrameSize - 2);

        port.pendingRead.assign(read.begin(), read.end());
        port.writes = 0;
        const CycleResult result = runLinkCycle(port, *state, *decoder, *link, sink);
        ++cycles;

        check(port.writes == 1);
        check(result.bytesWritten == port.written.size());
        checkWrittenFrame(port.written);
        check(result.accepted == wholeFrame);
        if (!result.accepted) {
            for (size_t k = 0; k < kImageSize; ++k)
                check(state->status[k].load() == statusBefore[k]);
        } else {
            check(link->linkAliveCounter == 10);
        }
        check(link->resyncHold <= 10);
    }
    return 0;
}
