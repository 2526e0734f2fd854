#include "Registry.h"
#include "DurableFile.h"
#include "VolumeRoot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The file keeps the INI layout QSettings gave it ("[Software]", then one line
// "Dav\TervelDryer\NAME=VALUE" a value), so files of earlier versions read the same.
// It is read and written here, not by QSettings: Qt's save commits the file even when
// a write into it failed (an empty file is every preference lost), and its cache of
// the file misses a rewrite of the same size within the same millisecond.
const char* const kSection = "[Software]";
const char* const kKeyPrefix = "Dav\\TervelDryer\\";
constexpr size_t kMostBytes = 64 * 1024;

std::string trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    const size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The values of the file: name -> number, those that parse as one.
std::map<std::string, unsigned long> readValues()
{
    std::map<std::string, unsigned long> values;
    const int fd = ::open(registryFilePath().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return values;
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[4096];
        while (text.size() < kMostBytes) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    bool inSection = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size(); // a last line without its end is read as it is
        const std::string line = trimmed(text.substr(at, end - at));
        at = end + 1;
        if (!line.empty() && line[0] == '[') {
            inSection = line == kSection;
            continue;
        }
        const size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos || line.compare(0, std::strlen(kKeyPrefix), kKeyPrefix) != 0)
            continue;
        const std::string name = trimmed(line.substr(std::strlen(kKeyPrefix), eq - std::strlen(kKeyPrefix)));
        const std::string number = trimmed(line.substr(eq + 1));
        char* stop = nullptr;
        const unsigned long v = std::strtoul(number.c_str(), &stop, 10);
        // Digits only, as QSettings took them ("-1" was no number to it).
        if (!name.empty() && !number.empty() && number[0] >= '0' && number[0] <= '9' && stop && *stop == 0)
            values[name] = v;
    }
    return values;
}

} // namespace

std::string registryFilePath()
{
    return volumeRoot() + "/Registry/HKEY_CURRENT_USER.ini";
}

std::optional<uint8_t> registryReadByte(const std::string& valueName)
{
    const auto values = readValues();
    const auto it = values.find(valueName);
    if (it == values.end())
        return std::nullopt;
    return static_cast<uint8_t>(it->second & 0xFF);
}

bool registryWriteByte(const std::string& valueName, uint8_t value)
{
    std::map<std::string, unsigned long> values = readValues();
    values[valueName] = value;
    std::string text = std::string(kSection) + "\n";
    for (const auto& [name, v] : values)
        text += kKeyPrefix + name + "=" + std::to_string(v) + "\n";
    const std::string folder = volumeRoot() + "/Registry";
    if (::mkdir(folder.c_str(), 0755) == 0)
        syncFolder(volumeRoot());
    // Whole under a temporary name, then renamed: a cut leaves the old file or the new.
    return replaceFileDurably(registryFilePath(), text);
}

} // namespace platform
