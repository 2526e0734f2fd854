/*
 * Maps panel paths to host paths below one root shared by the whole process. hostPath reduces the
 * text to a list of names, then walks down from the root while matchNameNoCase settles each name
 * against the disk; storagePath builds on that result. Until setVolumeRoot is called, the root is
 * the current directory.
 */
#include "platform/VolumeRoot.h"

#include <QDir>
#include <QStandardPaths>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <mutex>
#include <vector>

namespace platform {

namespace {
std::mutex rootMutex;
std::string rootDir = ".";
} // namespace

void setVolumeRoot(const std::string& hostDir)
{
    std::lock_guard lock(rootMutex);
    rootDir = hostDir;
    // "/data//" becomes "/data", while a lone "/" is kept.
    while (rootDir.size() > 1 && rootDir.back() == '/')
        rootDir.pop_back();
}

const std::string& volumeRoot()
{
    return rootDir;
}

std::string matchNameNoCase(const std::string& hostDir, const std::string& name)
{
    struct stat st;
    // An exact match wins without a scan, which also decides between "Log" and "log" when both
    // exist.
    if (::stat((hostDir + "/" + name).c_str(), &st) == 0)
        return name;
    DIR* dir = ::opendir(hostDir.c_str());
    if (!dir)
        return name;
    std::string found = name;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::string hostPath(const std::string& panelPath)
{
    std::vector<std::string> parts;
    std::string current;
    auto flush = [&] {
        if (current.empty() || current == ".") {
        } else if (current == "..") {
            // For "\a\..\..\b" the first ".." removes "a", the second finds nothing to remove, and
            // "b" lands directly under the root.
            if (!parts.empty())
                parts.pop_back();
        } else {
            parts.push_back(current);
        }
        current.clear();
    };
    for (char c : panelPath) {
        if (c == '\\' || c == '/')
            flush();
        else
            current += c;
    }
    // The last name has no separator after it, so it is still in current.
    flush();

    std::string path = volumeRoot();
    // Each lookup searches the folder resolved so far, so names must be taken in order. Below a
    // missing folder opendir fails and the names stay as written.
    for (const std::string& part : parts) {
        path += "/" + matchNameNoCase(path, part);
    }
    return path;
}

std::string defaultVolumeRoot()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return (base + QStringLiteral("/TervelDryer/panel")).toStdString();
}

bool fileExists(const std::string& hostPathName)
{
    struct stat st;
    return ::stat(hostPathName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directoryExists(const std::string& hostPathName)
{
    struct stat st;
    return ::stat(hostPathName.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string storagePath(const std::string& relativePath)
{
    if (directoryExists(hostPath("\\Hard Disk")))
        return hostPath("\\Hard Disk\\" + relativePath);
    return hostPath(relativePath);
}

} // namespace platform
