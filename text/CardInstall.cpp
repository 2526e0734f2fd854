#include "CardInstall.h"

#include "VolumeRoot.h"

#include <filesystem>
#include <system_error>

namespace text {

namespace fs = std::filesystem;

namespace {

bool languagesInstalled()
{
    return platform::directoryExists(platform::hostPath("\\Hard Disk\\Languages")) ||
           platform::directoryExists(platform::hostPath("\\Languages"));
}

// Copies what is missing under `to`; a name that exists there in any case is kept.
bool copyMissing(const fs::path& from, const fs::path& to)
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
            ok = copyMissing(entry.path(), target) && ok;
        } else if (entry.is_regular_file(ec) && !fs::exists(target, ec)) {
            fs::copy_file(entry.path(), target, fs::copy_options::skip_existing, ec);
            ok = !ec && ok;
        }
    }
    return ok && !ec;
}

} // namespace

bool installCardIfMissing(const std::string& cardDir)
{
    std::error_code ec;
    if (cardDir.empty() || !fs::is_directory(cardDir, ec) || languagesInstalled())
        return false;
    // Only the panel's own folders: the card folder of a build holds build files too.
    bool copied = false, ok = true;
    for (const char* top : {"Hard Disk", "Languages"}) {
        const fs::path from = fs::path(cardDir) / platform::matchNameNoCase(cardDir, top);
        if (!fs::is_directory(from, ec))
            continue;
        const std::string root = platform::volumeRoot();
        ok = copyMissing(from, fs::path(root) / platform::matchNameNoCase(root, top)) && ok;
        copied = true;
    }
    return copied && ok;
}

} // namespace text
