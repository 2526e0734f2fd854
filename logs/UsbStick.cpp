/*
 * Locates the stick's folder and turns the errno of a failed copy first into a kind of failure,
 * then into the number of the text to show.
 */
#include "logs/UsbStick.h"

#include "platform/VolumeRoot.h"

#include <cerrno>

namespace logs {

namespace {
std::function<void()>& blockHook()
{
    // Created on the first call, so a hook set during another file's static initialisation still
    // finds it constructed.
    static std::function<void()> hook;
    return hook;
}
} // namespace

std::string usbStickPath() { return platform::hostPath("\\Hard Disk2"); }

bool usbStickPresent() { return platform::directoryExists(usbStickPath()); }

StickFailure stickFailureOf(int err, const std::string& folder)
{
    if (!platform::directoryExists(folder))
        return StickFailure::removed;
    switch (err) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return StickFailure::full;
    case EROFS:
    case EACCES:
    case EPERM:
        return StickFailure::writeProtected;
    case EEXIST:
        return StickFailure::nameTaken;
    // A mount point can outlive its stick, so these errors count as removed even while the folder
    // exists.
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EIO:
    case ESTALE:
        return StickFailure::removed;
    // An err of 0 also ends here: with the folder present the result is notWritten, not none.
    default:
        return StickFailure::notWritten;
    }
}

int stickFailureText(StickFailure failure)
{
    switch (failure) {
    case StickFailure::none:
        return 0;
    case StickFailure::removed:
        return 519;
    case StickFailure::full:
        return 520;
    case StickFailure::writeProtected:
        return 521;
    case StickFailure::nameTaken:
        return 522;
    case StickFailure::notWritten:
        return 523;
    }
    return 523;
}

void setStickBlockHook(std::function<void()> hook) { blockHook() = std::move(hook); }

void stickBlockWritten()
{
    if (blockHook())
        blockHook()();
}

} // namespace logs
