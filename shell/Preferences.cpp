/*
 * Keeps four one-byte settings in memory and in the registry. Loading passes each stored byte
 * through its own FromStored function before it reaches preferences(). Saving writes the registry
 * only, and a refused value waits in a map for the next retry.
 */
#include "shell/Preferences.h"

#include "platform/Registry.h"
#include "platform/StorageTrouble.h"

#include <cerrno>
#include <map>
#include <string>

namespace shell {

uint8_t graphTracesFromStored(std::optional<uint8_t> stored)
{
    // Only the six trace bits survive: a stored 0xFF becomes 0x3F.
    return stored ? static_cast<uint8_t>(*stored & 0x3F) : 0;
}

uint8_t graphHorizontalScaleFromStored(std::optional<uint8_t> stored)
{
    return stored && *stored <= 3 ? *stored : 0;
}

uint8_t dataLogSampleTimeFromStored(std::optional<uint8_t> stored)
{
    if (!stored)
        return 10;
    // Bytes from 0 to 15 pass as they are and 200 becomes 5, while a missing one gave 10 above.
    return *stored <= 15 ? *stored : 5;
}

uint8_t graphViewSelectedFromStored(std::optional<uint8_t> stored)
{
    return stored && *stored == 1 ? 1 : 0;
}

Preferences& preferences()
{
    static Preferences prefs;
    return prefs;
}

void loadSettings()
{
    Preferences& p = preferences();
    p = Preferences{};
    p.graphTraces = graphTracesFromStored(platform::registryReadByte(kGraphTracesValue));
    p.graphHorizontalScale = graphHorizontalScaleFromStored(platform::registryReadByte(kGraphScaleValue));
    p.dataLogSampleTime = dataLogSampleTimeFromStored(platform::registryReadByte(kSampleTimeValue));
    p.graphViewSelected = graphViewSelectedFromStored(platform::registryReadByte(kScreenViewValue));
}

namespace {
// Values whose write the card refused, written again until it takes them.
std::map<std::string, uint8_t>& unsavedSettings()
{
    static std::map<std::string, uint8_t> values;
    return values;
}
} // namespace

void saveSetting(const char* valueName, uint8_t value)
{
    const bool ok = platform::registryWriteByte(valueName, value);
    // Copied at once, since the map operations below may change errno.
    const int err = errno;
    if (ok)
        unsavedSettings().erase(valueName);
    else
        unsavedSettings()[valueName] = value;
    // Success is reported only when no value is left waiting, so one good write does not hide
    // another's failure.
    platform::reportStoredWrite(platform::StoredFile::preferences, unsavedSettings().empty(), err);
}

void retryUnsavedSettings()
{
    // Walks a copy, because saveSetting erases from the map and would invalidate the loop's
    // iterator.
    const std::map<std::string, uint8_t> values = unsavedSettings();
    for (const auto& [name, value] : values)
        saveSetting(name.c_str(), value);
}

} // namespace shell
