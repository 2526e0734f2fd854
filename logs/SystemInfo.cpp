/*
 * Reads /proc/meminfo once as text and looks up each field by name at the start of a line; a file
 * that cannot be opened reads as empty text, so both figures become -1.
 */
#include "logs/SystemInfo.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace logs {

namespace {
std::string slurp(const char* path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

int64_t procFieldBytes(const std::string& text, const std::string& field)
{
    const std::string key = field + ":";
    for (size_t at = 0; at < text.size();) {
        // A last line without a newline ends at the text's size, and the step past it then ends
        // the loop.
        const size_t end = std::min(text.find('\n', at), text.size());
        if (text.compare(at, key.size(), key) == 0) {
            size_t i = at + key.size();
            while (i < end && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            int64_t value = 0;
            bool digits = false;
            while (i < end && std::isdigit(static_cast<unsigned char>(text[i])) && value < (int64_t(1) << 50)) {
                value = value * 10 + (text[i] - '0');
                digits = true;
                ++i;
            }
            // A field without a number gives -1, which keeps it apart from a real 0.
            if (!digits)
                return -1;
            while (i < end && text[i] == ' ')
                ++i;
            const bool kB = text.compare(i, 2, "kB") == 0;
            // "MemTotal:   2048 kB" gives 2048 * 1024 = 2097152; without the unit the number is
            // returned as it stands.
            return kB ? value * 1024 : value;
        }
        at = end + 1;
    }
    return -1;
}

MemoryStatus readMemoryStatus()
{
    MemoryStatus m;
    // Total and available of the same memory, so the total is never the smaller.
    const std::string meminfo = slurp("/proc/meminfo");
    m.totalPhysicalBytes = procFieldBytes(meminfo, "MemTotal");
    m.availablePhysicalBytes = procFieldBytes(meminfo, "MemAvailable");
    return m;
}

} // namespace logs
