#pragma once
// The USB stick is the folder "\Hard Disk2" of the volume root (often a symlink to
// the stick's mount point).
#include <functional>
#include <string>

namespace logs {

// True when "\Hard Disk2" exists as a folder (a dangling symlink counts as absent).
bool usbStickPresent();
// Host path of the stick's folder.
std::string usbStickPath();

// Why a copy to the stick failed, as the operator is told.
enum class StickFailure { none, removed, full, writeProtected, nameTaken, notWritten };
// The failure that the error `err` of a write into `folder` means. A folder that is no
// longer there is a stick that was pulled, whatever the error said.
StickFailure stickFailureOf(int err, const std::string& folder);
// The string number of the failure's text (0 for none).
int stickFailureText(StickFailure failure);

// Tests only: called after every block written to the stick, so that a test can pull
// the stick, fill it or make it read-only in the middle of a copy. Empty: nothing.
void setStickBlockHook(std::function<void()> hook);
void stickBlockWritten();
// The size of the blocks copies write.
constexpr size_t kStickBlockBytes = 65536;

} // namespace logs
