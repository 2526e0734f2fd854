// A language text used as a prompt pattern: never a format string.
#include "text/Text.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const QString pattern = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const long long a = static_cast<std::int8_t>(data[0]) * 1000003LL, b = data[0];
    const QString out = text::formatNumbers(pattern, {a, b});
    // Two numbers of at most 40 characters each is all a pattern can add.
    if (out.size() > pattern.size() + 2 * 40)
        std::abort();
    return 0;
}
