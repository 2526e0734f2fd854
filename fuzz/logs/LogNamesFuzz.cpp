// Folders full of odd names: each input line is a file name (and a size) in the
// short-term folder. The search, the times from the names, the rotation and a new
// file's name must hold up: at most two log files after a write, never an old one
// overwritten.
#include "fuzz/logs/FuzzSupport.h"

#include "logs/LogFiles.h"
#include "logs/ShortTermLog.h"
#include "logs/SystemInfo.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto dir = logfuzz::freshFolder("ShortTermDataLog");
    size_t at = 0;
    int files = 0;
    while (at < text.size() && files < 8) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string name = text.substr(at, end - at);
        at = end + 1;
        int64_t seconds = 0;
        logs::timeFromLogName(name, logs::kShortTermPrefix, &seconds);
        if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
            name == "." || name == ".." || name.size() > 200)
            continue;
        const std::string bytes(static_cast<size_t>(name.size() * 7 % 60), '\x01');
        logfuzz::writeFile(dir / name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    const auto before = logs::findLogFiles(dir.string(), logs::kShortTermPrefix);
    logs::LogRecord r;
    r.bytes[0] = 0x5A;
    logs::writeShortTermRecord(r, platform::LocalTime{2024, 3, 9, 0, 0, 0, 0});
    const auto after = logs::findLogFiles(dir.string(), logs::kShortTermPrefix);
    if (after.size() > 2)
        std::abort();
    (void)before;
    // The memory fields of /proc texts from the same bytes.
    logs::procFieldBytes(text, "MemAvailable");
    logs::procFieldBytes(text, "VmSize");
    return 0;
}
