#include "CardInstall.h"

#include "DurableFile.h"
#include "VolumeRoot.h"

#include <filesystem>
#include <functional>
#include <system_error>

#include <fcntl.h>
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
fs::path installMarker() { return fs::path(platform::volumeRoot()) / ".card-installing"; }

// Each file arrives under a temporary name and takes its own only when whole, so a
// cut never leaves a file that looks installed but is cut short.
bool copyWhole(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    const fs::path temporary = to.parent_path() / (to.filename().string() + ".installing");
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(temporary, to, ec);
    if (ec)
        fs::remove(temporary, ec);
    return !ec;
}

// Copies what is missing under `to`; a name that exists there in any case is kept,
// unless `resuming` and its size is not the card's (a file an interrupted install
// left behind, its data lost with the power).
bool copyMissing(const fs::path& from, const fs::path& to, bool resuming)
{
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec)
        return false;
    bool ok = true;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        const std::string name = entry.path().filename().string();
        const fs::path target = to / platform::matchNameNoCase(to.string(), name);
        if (entry.is_directory(ec)) {
            ok = copyMissing(entry.path(), target, resuming) && ok;
            if (!ok)
                return false;
        } else if (entry.is_regular_file(ec)) {
            std::error_code sizeEc;
            const bool present = fs::exists(target, sizeEc) &&
                                 (!resuming || fs::file_size(target, sizeEc) == entry.file_size(sizeEc));
            if (present)
                continue;
            if (fileHook() && !fileHook()())
                return false;
            if (!copyWhole(entry.path(), target))
                return false;
        }
    }
    return ok && !ec;
}

} // namespace

void setCardInstallFileHook(std::function<bool()> hook) { fileHook() = std::move(hook); }

bool installCardIfMissing(const std::string& cardDir)
{
    std::error_code ec;
    const bool resuming = fs::exists(installMarker(), ec);
    if (cardDir.empty() || !fs::is_directory(cardDir, ec) || (languagesInstalled() && !resuming))
        return false;
    if (!resuming) {
        const int fd = ::open(installMarker().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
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
        const std::string root = platform::volumeRoot();
        ok = ok && copyMissing(from, fs::path(root) / platform::matchNameNoCase(root, top), resuming);
        copied = true;
    }
    if (!ok)
        return false; // the marker stays: the next start goes on
    // Everything on the card before the marker goes.
    const int rootFd = ::open(platform::volumeRoot().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd >= 0) {
        ::syncfs(rootFd);
        ::close(rootFd);
    }
    fs::remove(installMarker(), ec);
    return copied;
}

} // namespace text
