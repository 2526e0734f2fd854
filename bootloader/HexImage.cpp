#include "bootloader/HexImage.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace boot {

namespace {

constexpr int kNotHex = -1;

constexpr std::array<int8_t, 256> makeDigitTable()
{
    std::array<int8_t, 256> table{};
    for (auto& v : table)
        v = kNotHex;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = static_cast<int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        table[c] = static_cast<int8_t>(c - 'A' + 10);
    // Lower-case digits are ordinary digits: reading them any other way would put
    // wrong bytes into a node's flash, and nothing downstream would notice.
    for (int c = 'a'; c <= 'f'; ++c)
        table[c] = static_cast<int8_t>(c - 'a' + 10);
    return table;
}

constexpr std::array<int8_t, 256> kDigit = makeDigitTable();

class Reader {
public:
    Reader(const uint8_t* text, size_t length) : text_(text), length_(length) {}

    // Reads one byte written as two digits at pos_; false when cut short or not hex.
    bool byte(int* value, bool* truncated)
    {
        if (length_ - pos_ < 2) {
            *truncated = true;
            return false;
        }
        const int hi = kDigit[text_[pos_]];
        const int lo = kDigit[text_[pos_ + 1]];
        if (hi == kNotHex || lo == kNotHex) {
            *truncated = false;
            return false;
        }
        pos_ += 2;
        *value = hi * 16 + lo;
        return true;
    }

    bool findColon()
    {
        if (pos_ >= length_)
            return false;
        const uint8_t* found = static_cast<const uint8_t*>(memchr(text_ + pos_, ':', length_ - pos_));
        if (!found)
            return false;
        pos_ = static_cast<size_t>(found - text_) + 1;
        return true;
    }

    size_t position() const { return pos_; }

    int lineAt(size_t pos) const { return 1 + static_cast<int>(std::count(text_, text_ + std::min(pos, length_), '\n')); }

private:
    const uint8_t* text_;
    size_t length_;
    size_t pos_ = 0;
};

} // namespace

HexImage parseIntelHex(const uint8_t* text, size_t length)
{
    HexImage result;
    if (!text)
        length = 0;
    // Grown as records arrive: a small file does not cost a megabyte.
    result.bytes.reserve(std::min(kImageCeiling, length / 2));
    size_t imageLength = 0;
    std::vector<bool> written; // the offsets a data record has filled
    // Offset of flash address 0 of the current 64 KB page in the image.
    long long base = 0;
    if (!text)
        length = 0; // no text is an empty file, refused below
    Reader in(text, length);

    auto refuse = [&](size_t pos, const std::string& why) {
        result.ok = false;
        result.bytes.clear();
        result.error = "line " + std::to_string(in.lineAt(pos)) + ": " + why;
        return result;
    };

    bool ended = false;
    while (in.findColon()) {
        const size_t start = in.position();
        int count = 0, addressHigh = 0, addressLow = 0, type = 0;
        bool truncated = false;
        const auto broken = [&] {
            return refuse(start, truncated ? "record cut short" : "character that is no hexadecimal digit");
        };
        if (!in.byte(&count, &truncated) || !in.byte(&addressHigh, &truncated) || !in.byte(&addressLow, &truncated)
            || !in.byte(&type, &truncated))
            return broken();
        uint8_t data[255];
        int sum = count + addressHigh + addressLow + type;
        for (int i = 0; i < count; ++i) {
            int value = 0;
            if (!in.byte(&value, &truncated))
                return broken();
            data[i] = static_cast<uint8_t>(value);
            sum += value;
        }
        int checksum = 0;
        if (!in.byte(&checksum, &truncated))
            return broken();
        // A damaged file must never reach a burner controller's flash.
        if (((sum + checksum) & 0xFF) != 0)
            return refuse(start, "record checksum wrong");

        if (type == 1) {
            ended = true;
            break;
        }

        const int address = addressHigh * 256 + addressLow;
        if (type == 4) {
            if (count < 2)
                return refuse(start, "extended address record without its address");
            // Page 1 is offset 0. Page 0 gives a negative base and pages from 16 on
            // lie beyond the ceiling; data under either is refused when it comes.
            base = (static_cast<long long>(data[0]) * 256 + data[1]) * 0x10000LL - 0x10000LL;
            continue;
        }
        // A segment address moves the records after it somewhere this loader does not
        // map; skipping it would flash them at the wrong offset.
        if (type == 2 || type == 3)
            return refuse(start, type == 2 ? "extended segment address record (type 02) not supported"
                                           : "start segment address record (type 03) not supported");
        if (type != 0)
            continue;

        const long long offset = base + address;
        if (offset < 0)
            return refuse(start, "data below the program start (extended address 0000)");
        if (offset + count > static_cast<long long>(kImageCeiling))
            return refuse(start, "data beyond the 1 MB flash image");
        const size_t end = static_cast<size_t>(offset) + static_cast<size_t>(count);
        if (result.bytes.size() < end) {
            result.bytes.resize(end, 0xFF);
            written.resize(end, false);
        }
        // Two records for the same flash bytes: which one the author meant is unknown.
        if (std::find(written.begin() + offset, written.begin() + static_cast<long long>(end), true) !=
            written.begin() + static_cast<long long>(end))
            return refuse(start, "data overlaps an earlier record");
        std::fill(written.begin() + offset, written.begin() + static_cast<long long>(end), true);
        std::copy(data, data + count, result.bytes.begin() + offset);
        if (count > 0)
            imageLength = std::max(imageLength, end);
    }

    // A file cut off on its way to the stick still parses; only its end record says
    // that it is whole.
    if (!ended)
        return refuse(length > 0 && text[length - 1] == '\n' ? length - 1 : length, "the file ends without its end record");
    if (imageLength == 0) {
        result.bytes.clear();
        result.error = "no program data in the file";
        return result;
    }
    result.bytes.resize(imageLength);
    result.ok = true;
    return result;
}

} // namespace boot
