#pragma once
// Intel HEX firmware files turned into the flash image that is written to a node.
// The image maps flash address A to offset A - 0x10000: the nodes' code starts in the
// second 64 KB page, which therefore lands at offset 0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace boot {

// No node's flash is larger; anything that would land beyond is refused.
constexpr size_t kImageCeiling = 1024 * 1024;

struct HexImage {
    bool ok = false;
    // The image: offsets not written hold 0xFF; its length is the highest offset
    // written plus one.
    std::vector<uint8_t> bytes;
    // Why the file was refused, for the technician (empty when ok).
    std::string error;
};

// Reads a whole HEX file; types other than data, end of file and extended linear
// address are skipped, except the segment address records (02, 03), which refuse the
// file. A file is refused (ok false, the error naming the line) when a record is cut
// short, holds a character that is no hexadecimal digit or has a wrong checksum, when
// the end record is missing, when data would land below offset 0 or at or beyond
// kImageCeiling, when two data records fill the same offset, or when it holds no data
// at all.
HexImage parseIntelHex(const uint8_t* text, size_t length);

} // namespace boot
