#pragma once
// The USB stick is the folder "\Hard Disk2" of the volume root (often a symlink to
// the stick's mount point).
#include <string>

namespace logs {

// True when "\Hard Disk2" exists as a folder (a dangling symlink counts as absent).
bool usbStickPresent();
// Host path of the stick's folder.
std::string usbStickPath();

} // namespace logs
