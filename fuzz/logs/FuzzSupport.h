#pragma once
// One volume root for the whole run (in memory where possible), emptied per input.
#include "VolumeRoot.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace logfuzz {

namespace fs = std::filesystem;

inline const fs::path& root()
{
    static const fs::path r = [] {
        std::string pattern = fs::is_directory("/dev/shm") ? "/dev/shm/logs-fuzz-XXXXXX" : "/tmp/logs-fuzz-XXXXXX";
        fs::path p = ::mkdtemp(pattern.data());
        platform::setVolumeRoot(p.string());
        return p;
    }();
    return r;
}

// A fresh, empty "Hard Disk".
inline void freshDisk()
{
    std::error_code ec;
    fs::remove_all(root() / "Hard Disk", ec);
    fs::create_directories(root() / "Hard Disk", ec);
}

inline void writeFile(const fs::path& p, const uint8_t* data, size_t size)
{
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace logfuzz
