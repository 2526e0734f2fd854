#pragma once
// What happens to a USB stick in the field, made to happen in a test on real files:
// pulled (its folder vanishes), full, write-protected, or made read-only in the middle
// of a copy. A full stick is a file size limit (RLIMIT_FSIZE: no root needed); a
// write-protected one a read-only bind mount as root, permissions otherwise.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sticktest {

enum class Fault { pulledMidCopy, fullMidCopy, readOnlyMidCopy, writeProtected };

inline const char* faultName(Fault f)
{
    switch (f) {
    case Fault::pulledMidCopy:
        return "pulled during the copy";
    case Fault::fullMidCopy:
        return "full during the copy";
    case Fault::readOnlyMidCopy:
        return "read-only during the copy";
    case Fault::writeProtected:
        return "write-protected";
    }
    return "?";
}

// Files may not grow past `bytes` while it lives (the writes then fail with EFBIG, as
// on a full stick with ENOSPC).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit tight = old_;
        tight.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &tight) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

// A folder that cannot be written: as root a read-only bind mount over it (the
// kernel's EROFS, as a write-protected stick gives), otherwise mode 0555 (EACCES).
// `why()` says why it could not be done (then the test is skipped).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string folder) : folder_(std::move(folder)) {}
    ~ReadOnlyFolder() { undo(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool apply()
    {
        if (::geteuid() == 0) {
            if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                why_ = std::string("a bind mount needs CAP_SYS_ADMIN: ") + std::strerror(errno);
                return false;
            }
            mounted_ = true;
            if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
                why_ = std::string("read-only remount refused: ") + std::strerror(errno);
                return false;
            }
            return true;
        }
        chmodded_ = ::chmod(folder_.c_str(), 0555) == 0;
        if (!chmodded_)
            why_ = std::string("chmod: ") + std::strerror(errno);
        return chmodded_;
    }
    void undo()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
        if (chmodded_)
            ::chmod(folder_.c_str(), 0755);
        mounted_ = chmodded_ = false;
    }
    const std::string& why() const { return why_; }

private:
    std::string folder_;
    std::string why_;
    bool mounted_ = false;
    bool chmodded_ = false;
};

} // namespace sticktest
