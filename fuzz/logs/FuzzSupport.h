#pragma once
// One volume root for the whole run (in memory where possible); the log folder is
// emptied per input rather than removed and made again, which cost more than most of
// the code under test.
#include "VolumeRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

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

// Everything in `dir` goes; a folder inside is removed whole. The entries are read
// with getdents64 into a static buffer: opendir's buffer, allocated per call, cost more
// under AddressSanitizer than the reads of the code under test.
inline void emptyFolder(const fs::path& dir, const char* keep = nullptr)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    alignas(8) static char buffer[16384];
    for (long n; (n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;) {
        for (long at = 0; at < n;) {
            struct Entry {
                uint64_t ino;
                int64_t off;
                unsigned short reclen;
                unsigned char type;
                char name[1];
            };
            const auto* e = reinterpret_cast<const Entry*>(buffer + at);
            at += e->reclen;
            const std::string_view name(e->name);
            if (name == "." || name == ".." || (keep && name == keep))
                continue;
            if (::unlinkat(fd, e->name, 0) != 0) {
                std::error_code ec;
                fs::remove_all(dir / name, ec);
            }
        }
    }
    ::close(fd);
}

// "Hard Disk" holding only `folder`, empty: the same state for every input.
inline fs::path freshFolder(const char* folder)
{
    const fs::path disk = root() / "Hard Disk";
    const fs::path dir = disk / folder;
    emptyFolder(disk, folder);
    emptyFolder(dir);
    ::mkdir(disk.c_str(), 0755);
    ::mkdir(dir.c_str(), 0755);
    return dir;
}

inline void writeFile(const fs::path& p, const uint8_t* data, size_t size)
{
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

} // namespace logfuzz
