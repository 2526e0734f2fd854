// Arbitrary firmware files: the image stays within its ceiling and a refusal leaves
// nothing behind.
#include "bootloader/HexImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const boot::HexImage image = boot::parseIntelHex(data, size);
    if (image.ok && (image.bytes.empty() || image.bytes.size() > boot::kImageCeiling || !image.error.empty()))
        __builtin_trap();
    if (!image.ok && (!image.bytes.empty() || image.error.empty()))
        __builtin_trap();
    return 0;
}
