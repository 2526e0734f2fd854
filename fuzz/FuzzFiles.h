#pragma once
// File helpers of the fuzz targets that give the code under test a folder of files per
// input: cheap enough that the time goes into the code, not into making the files.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fuzzfiles {

namespace fs = std::filesystem;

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

// The file holds exactly these bytes (a failed write ends the run).
inline void writeFile(const fs::path& p, const void* bytes, size_t size)
{
    const auto* data = static_cast<const uint8_t*>(bytes);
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

} // namespace fuzzfiles
