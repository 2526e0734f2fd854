// The upload's pace is the protocol's; reading a firmware file and cutting it into
// blocks must not add to it.
#include "bootloader/HexImage.h"
#include "bootloader/Protocol.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// A HEX file of `size` image bytes from flash address 0x10000, `perRecord` per record.
std::string makeHex(size_t size, int perRecord, bool lowerCase)
{
    // The fixed seed gives each run the same digits to parse.
    std::mt19937 gen(42);
    std::string text;
    // Enough for the whole text without growing: a 16-byte record takes 9 characters of head, 32
    // digits, 2 of checksum and CR LF, 45 in all or about 2.8 per image byte.
    text.reserve(size * 3);
    char b[16];
    const char* head = lowerCase ? ":%02x%04x00" : ":%02X%04X00";
    const char* digit = lowerCase ? "%02x" : "%02X";
    // The first address, 0x10000, is on page 1, so starting from 0 makes the text open with an
    // address record.
    uint32_t page = 0;
    for (size_t i = 0; i < size;) {
        const uint32_t address = 0x10000 + static_cast<uint32_t>(i);
        if (address >> 16 != page) {
            page = address >> 16;
            std::snprintf(b, sizeof b, ":02000004%04X", page);
            text += b;
            // The checksum brings the record's byte sum to 0 modulo 256: page 1 gives 2 + 4 + 0 +
            // 1 = 7, hence F9.
            std::snprintf(b, sizeof b, "%02X\r\n", (-(2 + 4 + (page >> 8) + (page & 0xFF))) & 0xFF);
            text += b;
        }
        // The last record may be shorter. Both 16 and 32 divide 65536, so no record straddles two
        // pages.
        const int count = static_cast<int>(std::min<size_t>(perRecord, size - i));
        std::snprintf(b, sizeof b, head, count, address & 0xFFFF);
        text += b;
        for (int k = 0; k < count; ++k) {
            std::snprintf(b, sizeof b, digit, static_cast<unsigned>(gen() & 0xFF));
            text += b;
        }
        text += "00\r\n";
        i += static_cast<size_t>(count);
    }
    text += ":00000001FF\r\n";
    return text;
}

void ParseMegabyteHex(benchmark::State& state)
{
    const std::string text = makeHex(boot::kImageCeiling, static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        auto image = boot::parseIntelHex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        if (!image.ok || image.bytes.size() != boot::kImageCeiling)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(image.bytes.data());
    }
    // The rate counts characters of HEX text, so it falls with longer records even at equal time
    // per image.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(ParseMegabyteHex)->ArgsProduct({{16, 32}, {0, 1}})->ArgNames({"per_record", "lower"})->Unit(benchmark::kMillisecond);

void BuildAllBlocksOfAMegabyte(benchmark::State& state)
{
    std::vector<uint8_t> image(boot::kImageCeiling, 0x5A);
    for (auto _ : state) {
        // Starts again at 0 on each pass and, being one byte, wraps from 255 to 0.
        uint8_t sequence = 0;
        for (size_t at = 0; at < image.size(); at += boot::kBlockSize) {
            const boot::Request r = boot::writeBlockRequest(sequence++, image.data() + at);
            benchmark::DoNotOptimize(r.bytes.data());
        }
    }
}
BENCHMARK(BuildAllBlocksOfAMegabyte)->Unit(benchmark::kMillisecond);

} // namespace
