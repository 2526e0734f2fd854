#pragma once
// The terminal's four one-byte preferences (key "Software\Dav\TervelDryer"), kept in
// an INI file under the volume root so that one root is one whole panel.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Returns the stored byte, or nothing when the value does not exist.
std::optional<uint8_t> registryReadByte(const std::string& valueName);
// Returns false when the value could not be written.
bool registryWriteByte(const std::string& valueName, uint8_t value);

// The INI file that holds the key (host path).
std::string registryFilePath();

} // namespace platform
