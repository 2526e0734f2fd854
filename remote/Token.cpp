#include "remote/Token.h"

#include "platform/DurableFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace remote {

namespace {

std::string systemError(const char* what, const std::string& path, int err)
{
    return std::string(what) + " " + path + ": " + std::strerror(err);
}

bool validToken(const std::string& t)
{
    if (t.size() < 2 * kTokenBytes || t.size() > 256)
        return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

TokenResult readExisting(int fd, const std::string& path)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return {{}, systemError("cannot inspect", path, errno)};
    if (!S_ISREG(st.st_mode))
        return {{}, path + " is not a regular file; refused"};
    if (st.st_uid != ::geteuid())
        return {{}, path + " belongs to another user; refused"};
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
        return {{}, path + " is open to the group or others (mode " + mode + "); refused: make it 600 or delete it"};
    }
    char buffer[300];
    ssize_t n;
    do
        n = ::read(fd, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return {{}, systemError("cannot read", path, errno)};
    std::string text(buffer, static_cast<size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (!validToken(text))
        return {{}, path + " holds no token (32 or more hex digits); refused"};
    return {text, {}};
}

} // namespace

std::string randomHex(size_t bytes)
{
    std::string raw(bytes, '\0');
    size_t got = 0;
    while (got < bytes) {
        const ssize_t n = ::getrandom(raw.data() + got, bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {};
        }
        got += static_cast<size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes);
    for (unsigned char c : raw) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

TokenResult loadOrCreateToken(const std::string& path)
{
    // Two tries: a file that appears between the failed open and the exclusive create
    // (another start on the same root) is read as it is.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Non-blocking, so that a FIFO put at the path cannot hold the start up.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            TokenResult r = readExisting(fd, path);
            ::close(fd);
            return r;
        }
        if (errno == ELOOP)
            return {{}, path + " is a symbolic link; refused"};
        if (errno != ENOENT)
            return {{}, systemError("cannot open", path, errno)};

        const std::string token = randomHex(kTokenBytes);
        if (token.empty())
            return {{}, "no random numbers from the kernel"};
        // Made whole under a temporary name and linked into place: a power cut never
        // leaves an empty token (refused at the next start), and the link, like an
        // exclusive create, never replaces a token another start made.
        const std::string temporary = path + ".new";
        ::unlink(temporary.c_str());
        const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0)
            return {{}, systemError("cannot create", temporary, errno)};
        // The umask may only take bits away; the mode is made sure of all the same.
        ::fchmod(out, 0600);
        const std::string line = token + "\n";
        const bool written = ::write(out, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                             ::fsync(out) == 0;
        const int err = errno;
        if (::close(out) != 0 || !written) {
            ::unlink(temporary.c_str());
            return {{}, systemError("cannot write", temporary, err)};
        }
        const bool linked = ::link(temporary.c_str(), path.c_str()) == 0;
        const int linkErr = errno;
        ::unlink(temporary.c_str());
        if (!linked) {
            if (linkErr == EEXIST)
                continue;
            return {{}, systemError("cannot create", path, linkErr)};
        }
        if (!platform::syncFolderOf(path))
            return {{}, systemError("cannot sync the folder of", path, errno)};
        return {token, {}};
    }
    return {{}, path + " keeps changing; refused"};
}

bool tokenEquals(std::string_view presented, std::string_view expected)
{
    // Every byte of the expected token is looked at whatever the presented one holds,
    // so the answer's time tells nothing of where the first difference is.
    unsigned diff = presented.size() == expected.size() ? 0u : 1u;
    for (size_t i = 0; i < expected.size(); ++i) {
        const unsigned char p = i < presented.size() ? static_cast<unsigned char>(presented[i]) : 0;
        diff |= p ^ static_cast<unsigned char>(expected[i]);
    }
    return diff == 0 && !expected.empty();
}

} // namespace remote
