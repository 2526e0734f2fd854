// The link thread's work per cycle: decoding a status frame and building the reply.
#include "link/CommandBuilder.h"
#include "link/Crc16.h"
#include "link/Decoder.h"
#include "link/DryerState.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

using namespace dryer;

namespace {

// Bytes 0 to 2 stay zero; the rest follow the seed, modulo 256: with seed 1, byte 3 is 3 * 31 + 1
// = 94.
std::array<uint8_t, kStatusFrameSize> frameWith(uint8_t seed)
{
    std::array<uint8_t, kStatusFrameSize> f{};
    for (size_t k = 3; k < 329; ++k)
        f[k] = static_cast<uint8_t>(k * 31 + seed);
    f[off::autoStartBits] = 0; // no moisture substitution
    // Must come last, since the CRC covers the 329 bytes before it, the cleared one included.
    appendCrc(f.data(), 329);
    return f;
}

void DecodeUnchangedFrame(benchmark::State& bench)
{
    auto state = std::make_unique<DryerState>();
    auto decoder = std::make_unique<DecoderState>();
    const auto frame = frameWith(1);
    // Decoded once untimed, so that even the first timed pass meets values already in the state.
    decodeStatusFrame(frame.data(), *state, *decoder);
    for (auto _ : bench)
        benchmark::DoNotOptimize(decodeStatusFrame(frame.data(), *state, *decoder));
}
BENCHMARK(DecodeUnchangedFrame);

void DecodeAllChangedFrame(benchmark::State& bench)
{
    auto state = std::make_unique<DryerState>();
    auto decoder = std::make_unique<DecoderState>();
    // Every byte differs between the two frames, so every field changes every time.
    const auto a = frameWith(1);
    // The seeds are 0x80 apart, so a seeded byte differs in its top bit: byte 3 is 94 in one frame
    // and 222 in the other.
    const auto b = frameWith(0x81);
    bool flip = false;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(decodeStatusFrame((flip ? a : b).data(), *state, *decoder));
        flip = !flip;
    }
}
BENCHMARK(DecodeAllChangedFrame);

void BuildAllItemsRaised(benchmark::State& bench)
{
    auto state = std::make_unique<DryerState>();
    for (int k = 0; k < static_cast<int>(kImageSize); ++k)
        state->setPending(k, static_cast<uint8_t>(k));
    uint8_t tx[kTransmitBufferSize];
    for (auto _ : bench) {
        bench.PauseTiming();
        // Raised again before each build, with the clock stopped, so that every timed build starts
        // with all items raised.
        for (int i = 0; i < kItemCount; ++i)
            state->raise(static_cast<Item>(i));
        bench.ResumeTiming();
        benchmark::DoNotOptimize(buildCommandFrame(tx, *state));
        // The first byte holds the frame's length with its two CRC bytes, so a length of 20 means
        // a CRC over 18.
        appendCrc(tx, tx[0] - 2);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BuildAllItemsRaised);

} // namespace
