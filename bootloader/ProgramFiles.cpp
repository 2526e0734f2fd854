/*
 * Finds the panel's files on the host file system and copies program files into the storage root.
 * Paths start from storageRootHostPath(), which looks for the Hard Disk folder anew at each call,
 * so no result is remembered between calls. Folder and file lists are sorted without regard to
 * case, and wanted names are matched against what is on disk. A copy runs from openRegularFile()
 * through a temporary file in the target folder to a rename, so the target's name stands for the
 * old file or the finished new one.
 */
#include "bootloader/ProgramFiles.h"

#include "platform/SafeFile.h"

#include "platform/VolumeRoot.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <random>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace boot {

namespace {

bool lessNoCase(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) < 0; }

bool isProgramFolderName(const char* name)
{
    // Eleven fixed characters plus exactly three free ones: "can_dryer_p012" passes,
    // "CAN_DRYER_P12" with its 13 characters does not.
    return std::strlen(name) == 14 && ::strncasecmp(name, "CAN_DRYER_P", 11) == 0;
}

bool endsWithNoCase(const std::string& s, std::string_view suffix)
{
    // The size test comes first, as a name shorter than the suffix would put the start pointer
    // before the string.
    return s.size() >= suffix.size()
           && ::strncasecmp(s.c_str() + s.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

// A temporary file of our own beside the target. A fixed name could be a symlink that
// someone planted there, and opening it with O_CREAT|O_TRUNC would write through it.
int createTemporary(int dirFd, std::string_view name, std::string* partial)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        *partial = "." + std::string(name) + "." + suffix + ".partial";
        // O_EXCL fails with EEXIST when the name is taken, and the loop then tries another random
        // one. Another error would only repeat itself, so it is returned at once. Mode 0600 holds
        // until copyProgramFile() sets the source's mode.
        const int fd = ::openat(dirFd, partial->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The folder the program files go to. Under the volume root no folder is entered
// through a link ("Hard Disk" made a link to elsewhere would carry the copy there).
int openTargetFolder(const std::string& toDir)
{
    std::string root = platform::volumeRoot();
    // A trailing slash would spoil the comparisons below: "/srv/panel/" and "/srv/panel" are the
    // same folder. A lone "/" is kept.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    std::string dir = toDir;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    if (!root.empty() && dir == root)
        return platform::openFolderUnderRoot(root, "", false, nullptr);
    // The slash after root keeps "/srv/panel2" from counting as a folder inside "/srv/panel".
    if (!root.empty() && dir.rfind(root + "/", 0) == 0)
        return platform::openFolderUnderRoot(root, dir.substr(root.size() + 1), false, nullptr);
    return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool copyBytes(int in, int out)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        // write() may take fewer bytes than it was given, so the rest is offered again from done
        // on.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

} // namespace

bool storageRootIsHardDisk()
{
    return platform::directoryExists(platform::hostPath("\\Hard Disk"));
}

std::string storageRootHostPath()
{
    return storageRootIsHardDisk() ? platform::hostPath("\\Hard Disk") : platform::hostPath("\\");
}

std::vector<std::string> programFolders()
{
    std::vector<std::string> names;
    const std::string root = storageRootHostPath();
    if (DIR* dir = ::opendir(root.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            if (isProgramFolderName(entry->d_name) && platform::directoryExists(root + "/" + entry->d_name))
                names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end(), lessNoCase);
    // Cut after the sort, so the folders kept are the first in name order and not those readdir()
    // happened to deliver first.
    if (names.size() > kMaxProgramFolders)
        names.resize(kMaxProgramFolders);
    return names;
}

std::string programFolderHostPath(const std::string& folderName)
{
    return storageRootHostPath() + "/" + folderName;
}

std::vector<FolderFile> folderFiles(const std::string& hostDir)
{
    std::vector<FolderFile> files;
    if (DIR* dir = ::opendir(hostDir.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            struct stat st;
            const std::string path = hostDir + "/" + entry->d_name;
            // stat() follows links, so a link to a regular file is listed with the size of its
            // target; folders, pipes and dangling links are left out.
            if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                files.push_back({entry->d_name, static_cast<uint64_t>(st.st_size)});
        }
        ::closedir(dir);
    }
    std::sort(files.begin(), files.end(), [](const FolderFile& a, const FolderFile& b) { return lessNoCase(a.name, b.name); });
    return files;
}

std::string findFirmware(const std::vector<FolderFile>& files, std::string_view name)
{
    if (name.empty())
        return {};
    // Equal lengths make the prefix comparison one of whole names, and name needs no terminating
    // zero. Of two names that differ only in case, the first in the list is returned.
    for (const auto& f : files)
        if (endsWithNoCase(f.name, ".hex") && f.name.size() == name.size()
            && ::strncasecmp(f.name.c_str(), name.data(), name.size()) == 0)
            return f.name;
    return {};
}

bool languageInstalled()
{
    const std::string root = storageRootHostPath();
    return platform::directoryExists(root + "/" + platform::matchNameNoCase(root, "Languages"));
}

std::vector<std::string> programListingLines(const std::string& folderName, const std::vector<FolderFile>& files)
{
    std::vector<std::string> lines = {
        "Starting Program Upload...  Please Wait.",
        "   ",
        "Program Selection is " + folderName,
        "   ",
        "  This Program File Contains:",
    };
    for (const auto& f : files) {
        std::string name = f.name;
        // Dots fill the name to 40 characters so that the sizes line up: "DI.HEX" gets 34. A
        // longer name is not cut and pushes its size to the right.
        if (name.size() < 40)
            name.append(40 - name.size(), '.');
        char size[32];
        // The precision pads with zeros to six digits, 1234 becoming "001234"; larger sizes are
        // printed in full.
        std::snprintf(size, sizeof size, "%.6llu", static_cast<unsigned long long>(f.size));
        lines.push_back("         " + name + size);
    }
    lines.emplace_back(60, '-');
    return lines;
}

const std::string_view kProgramFiles[3] = {"Dryer.exe", "StartDryer.exe", "TervelDryer.exe"};

int openRegularFile(const std::string& path, struct stat* st)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat own;
    if (!st)
        st = &own;
    // The check is made on the open descriptor, so it judges the very file that will be read, even
    // if the path is given to another file meanwhile.
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool copyProgramFile(const std::string& fromDir, const std::string& toDir, std::string_view name)
{
    const std::string from = fromDir + "/" + platform::matchNameNoCase(fromDir, std::string(name));
    struct stat st;
    const int in = openRegularFile(from, &st);
    if (in < 0)
        return false;
    // A target already on disk keeps its own spelling, so "DRYER.EXE" is replaced and does not get
    // a "Dryer.exe" beside it.
    const std::string to = platform::matchNameNoCase(toDir, std::string(name));
    const int dirFd = openTargetFolder(toDir);
    if (dirFd < 0) {
        ::close(in);
        return false;
    }
    // The old program stays in place until the new one is whole.
    std::string partial;
    const int out = createTemporary(dirFd, name, &partial);
    if (out < 0) {
        ::close(in);
        ::close(dirFd);
        return false;
    }
    // The data is flushed before the rename; otherwise a power cut could leave the final name on a
    // file whose contents never reached the disk.
    bool ok = copyBytes(in, out) && ::fchmod(out, st.st_mode & 07777) == 0 && ::fsync(out) == 0;
    // close() stands first so that it runs after a failed copy too, and an error it reports late
    // still counts as a failure.
    ok = ::close(out) == 0 && ok;
    ::close(in);
    // rename() replaces whatever has the name (a planted link too) without following it.
    if (!ok || ::renameat(dirFd, partial.c_str(), dirFd, to.c_str()) != 0) {
        ::unlinkat(dirFd, partial.c_str(), 0);
        ::close(dirFd);
        return false;
    }
    ::fsync(dirFd);
    ::close(dirFd);
    return true;
}

std::string storageProgramPath(std::string_view name)
{
    const std::string root = storageRootHostPath();
    const std::string path = root + "/" + platform::matchNameNoCase(root, std::string(name));
    return platform::fileExists(path) ? path : std::string();
}

} // namespace boot
