#pragma once
// The panel's file system lives under one host folder, the volume root. A panel path
// such as "\Hard Disk\DataLog\x.dat" maps to <root>/Hard Disk/DataLog/x.dat.
// "\Hard Disk2" (the USB stick) may be a symlink to a mount point.
#include <string>

namespace platform {

// Sets and returns the volume root (absolute host path, no trailing slash).
void setVolumeRoot(const std::string& hostDir);
const std::string& volumeRoot();

// Maps a panel path ("\Hard Disk\a\b.txt", "Hard Disk\a", "\x") to a host path under
// the root. Separators may be "\" or "/". A ".." component never climbs above the
// root: it is dropped. Components are matched without regard to case against what
// exists on disk, as the panel's file system does; missing ones are kept as written.
std::string hostPath(const std::string& panelPath);

// Case-insensitive lookup of one name inside a host directory; returns the name as it
// is on disk, or the name unchanged when nothing matches.
std::string matchNameNoCase(const std::string& hostDir, const std::string& name);

// The volume root both programs use when none is given: a folder under the user's
// data directory, so the terminal and the boot loader see the same panel.
std::string defaultVolumeRoot();

bool fileExists(const std::string& hostPathName);
bool directoryExists(const std::string& hostPathName);

// Host path of a path relative to the storage root ("\Hard Disk\" when it exists,
// otherwise the volume root).
std::string storagePath(const std::string& relativePath);

} // namespace platform
