#include "text/CardInstall.h"

#include "platform/DurableFile.h"
#include "platform/SafeFile.h"
#include "platform/VolumeRoot.h"

#include <filesystem>
#include <functional>
#include <system_error>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace text {

namespace fs = std::filesystem;

namespace {

bool languagesInstalled()
{
    return platform::directoryExists(platform::hostPath("\\Hard Disk\\Languages")) ||
           platform::directoryExists(platform::hostPath("\\Languages"));
}

std::function<bool()>& fileHook()
{
    static std::function<bool()> hook;
    return hook;
}

// Set while a card goes onto the root: a start that finds it finishes the install
// that a power cut interrupted.
const char* const kMarker = ".card-installing";

bool copyBytes(int in, int out)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

// Each file arrives under a temporary name and takes its own only when whole, so a
// cut never leaves a file that looks installed but is cut short. Whatever has the
// temporary name (a leftover, a planted link) is removed by name first, and neither
// it nor the final name is ever followed.
bool copyWhole(const fs::path& from, int dirFd, const std::string& name)
{
    const int in = platform::openForReading(from.string());
    if (in < 0)
        return false;
    const std::string temporary = name + ".installing";
    ::unlinkat(dirFd, temporary.c_str(), 0);
    const int out = ::openat(dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = copyBytes(in, out);
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (ok && ::renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) == 0)
        return true;
    ::unlinkat(dirFd, temporary.c_str(), 0);
    return false;
}

void sayOnce(const std::string& why)
{
    static bool said = false;
    if (!said)
        std::fprintf(stderr, "TervelDryer: the storage card cannot be installed: %s\n", why.c_str());
    said = true;
}

// Copies what is missing under the root's folder `to`; a name that exists there in any
// case is kept, unless `resuming` and its size is not the card's (a file an interrupted
// install left behind, its data lost with the power). No folder of the root is entered
// through a link.
bool copyMissing(const fs::path& from, const std::string& to, bool resuming)
{
    const std::string root = platform::volumeRoot();
    std::string why;
    const int dirFd = platform::openFolderUnderRoot(root, to, true, &why);
    if (dirFd < 0) {
        sayOnce(why);
        return false;
    }
    std::error_code ec;
    bool ok = true;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        const std::string name = platform::matchNameNoCase(root + "/" + to, entry.path().filename().string());
        if (entry.is_directory(ec)) {
            ok = copyMissing(entry.path(), to + "/" + name, resuming);
        } else if (entry.is_regular_file(ec)) {
            struct stat st {};
            std::error_code sizeEc;
            const bool present = ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                                 S_ISREG(st.st_mode) &&
                                 (!resuming || static_cast<uintmax_t>(st.st_size) == entry.file_size(sizeEc));
            if (present)
                continue;
            if (fileHook() && !fileHook()())
                ok = false;
            else
                ok = copyWhole(entry.path(), dirFd, name);
        }
        if (!ok)
            break;
    }
    ::close(dirFd);
    return ok && !ec;
}

} // namespace

void setCardInstallFileHook(std::function<bool()> hook) { fileHook() = std::move(hook); }

bool installCardIfMissing(const std::string& cardDir)
{
    std::error_code ec;
    const std::string root = platform::volumeRoot();
    struct stat markerStat {};
    // Whatever has the marker's name counts as the marker; it is never written through.
    const bool resuming = ::lstat((root + "/" + kMarker).c_str(), &markerStat) == 0;
    if (cardDir.empty() || !fs::is_directory(cardDir, ec) || (languagesInstalled() && !resuming))
        return false;
    if (!resuming) {
        std::string why;
        const int fd = platform::openForWritingUnderRoot(root, kMarker, O_WRONLY | O_CREAT | O_EXCL, 0644, &why);
        if (fd < 0) {
            sayOnce(why);
            return false;
        }
        ::fsync(fd);
        ::close(fd);
        // The marker is on the disk before any file it guards.
        platform::syncFolder(platform::volumeRoot());
    }
    // Only the panel's own folders: the card folder of a build holds build files too.
    bool copied = false, ok = true;
    for (const char* top : {"Hard Disk", "Languages"}) {
        const fs::path from = fs::path(cardDir) / platform::matchNameNoCase(cardDir, top);
        if (!fs::is_directory(from, ec))
            continue;
        ok = ok && copyMissing(from, platform::matchNameNoCase(root, top), resuming);
        copied = true;
    }
    if (!ok)
        return false; // the marker stays: the next start goes on
    // Everything on the card before the marker goes.
    const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd >= 0) {
        ::syncfs(rootFd);
        ::unlinkat(rootFd, kMarker, 0);
        ::close(rootFd);
    }
    return copied;
}

} // namespace text
