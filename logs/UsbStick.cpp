#include "UsbStick.h"

#include "VolumeRoot.h"

namespace logs {

std::string usbStickPath() { return platform::hostPath("\\Hard Disk2"); }

bool usbStickPresent() { return platform::directoryExists(usbStickPath()); }

} // namespace logs
