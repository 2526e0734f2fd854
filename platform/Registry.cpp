/*
 * Stores single bytes as decimal text in one INI section, working on the whole file at each call.
 * Both directions load the file through currentFile and split it into lines; a read scans for the
 * key, while a write changes or inserts one line, joins the lines again and replaces the file.
 * Nothing is cached between calls, so a change made to the file by hand is seen at the next read.
 */
#include "platform/Registry.h"
#include "platform/SafeFile.h"
#include "platform/VolumeRoot.h"

#include <string_view>
#include <vector>

namespace platform {

namespace {

// The file keeps QSettings' INI layout ("[Software]", then "Dav\TervelDryer\NAME=5"),
// read and written here from bytes: QSettings would open a planted pipe and block,
// and its save follows a link to wherever it points.
const char* const kRelativePath = "Registry/HKEY_CURRENT_USER.ini";
const std::string_view kSection = "[Software]";
const std::string kKeyPrefix = "Dav\\TervelDryer\\";
constexpr size_t kReadLimit = 64 * 1024;

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The lines come without their '\n', and a final newline adds no empty line: "a\nb\n" gives two
// lines, so rewriting does not make the file grow.
std::vector<std::string> linesOf(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t nl = bytes.find('\n', start);
        if (nl == std::string::npos)
            nl = bytes.size();
        lines.push_back(bytes.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

bool isSection(std::string_view line) { return !line.empty() && line.front() == '['; }

// The key of a "key=value" line (QSettings writes "/" in a key as "\"), or empty.
std::string keyOf(std::string_view line)
{
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return {};
    std::string key(trimmed(line.substr(0, eq)));
    for (char& c : key)
        if (c == '/')
            c = '\\';
    return key;
}

// A file that is missing or cannot be read counts as empty: a read then finds no value, and a
// write starts from no lines.
std::string currentFile()
{
    FileRead r = readRegularFileReporting(registryFilePath(), kReadLimit);
    return r.ok() ? r.bytes : std::string();
}

} // namespace

std::string registryFilePath()
{
    return volumeRoot() + "/" + kRelativePath;
}

std::optional<uint8_t> registryReadByte(const std::string& valueName)
{
    const std::string wanted = kKeyPrefix + valueName;
    bool inSection = false;
    for (const std::string& raw : linesOf(currentFile())) {
        const std::string_view line = trimmed(raw);
        if (isSection(line)) {
            inSection = line == kSection;
            continue;
        }
        if (!inSection || keyOf(line) != wanted)
            continue;
        const std::string_view value = trimmed(line.substr(line.find('=') + 1));
        // Nine digits at most, 999999999, fit in 32 bits, so the sum below cannot overflow.
        if (value.empty() || value.size() > 9)
            return std::nullopt;
        uint32_t v = 0;
        for (char c : value) {
            if (c < '0' || c > '9')
                return std::nullopt;
            v = v * 10 + static_cast<uint32_t>(c - '0');
        }
        // Larger numbers keep their low byte: 261 gives 5.
        return static_cast<uint8_t>(v & 0xFF);
    }
    return std::nullopt;
}

bool registryWriteByte(const std::string& valueName, uint8_t value)
{
    const std::string wanted = kKeyPrefix + valueName;
    const std::string entry = wanted + "=" + std::to_string(value);
    std::vector<std::string> lines = linesOf(currentFile());
    bool inSection = false, written = false;
    size_t sectionEnd = std::string::npos;
    for (size_t i = 0; i < lines.size() && !written; ++i) {
        const std::string_view line = trimmed(lines[i]);
        if (isSection(line)) {
            if (inSection)
                break;
            inSection = line == kSection;
            if (inSection)
                sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (keyOf(line) == wanted) {
            lines[i] = entry;
            written = true;
        } else if (!line.empty()) {
            // Blank lines do not move the insertion point, so a new entry lands right after the
            // section's last text, before the gap that separates the next section.
            sectionEnd = i + 1;
        }
    }
    if (!written) {
        // No section was found: it is added at the end, after a blank line if the last line has
        // text.
        if (sectionEnd == std::string::npos) {
            if (!lines.empty() && !trimmed(lines.back()).empty())
                lines.emplace_back();
            lines.emplace_back(kSection);
            sectionEnd = lines.size();
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), entry);
    }
    std::string bytes;
    for (const std::string& l : lines)
        bytes += l + "\n";
    std::string why;
    return replaceFileUnderRoot(volumeRoot(), kRelativePath, bytes, &why, true);
}

} // namespace platform
