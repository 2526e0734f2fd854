#pragma once
// Helpers for the boot loader's tests: HEX files written from known bytes, and a
// serial port whose far end is the simulator's node network in this process.
#include "sim/boot/BootNetwork.h"
#include "platform/SerialPort.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace boottest {

inline std::string hexRecord(int count, int address, int type, const uint8_t* data, bool lowerCase = false)
{
    std::string line = ":";
    char b[16];
    int sum = count + (address >> 8) + (address & 0xFF) + type;
    std::snprintf(b, sizeof b, lowerCase ? "%02x%04x%02x" : "%02X%04X%02X", count, address, type);
    line += b;
    for (int i = 0; i < count; ++i) {
        std::snprintf(b, sizeof b, lowerCase ? "%02x" : "%02X", data[i]);
        line += b;
        sum += data[i];
    }
    std::snprintf(b, sizeof b, lowerCase ? "%02x" : "%02X", (-sum) & 0xFF);
    return line + b + "\r\n";
}

// A HEX file that puts `bytes` at flash address `flashStart` (image offset
// flashStart - 0x10000), in records of `perRecord` bytes, with an end record.
inline std::string hexFile(const std::vector<uint8_t>& bytes, uint32_t flashStart = 0x10000, int perRecord = 16,
                           bool lowerCase = false, bool endRecord = true)
{
    std::string text;
    uint32_t page = 0xFFFFFFFF;
    for (size_t i = 0; i < bytes.size();) {
        const uint32_t address = flashStart + static_cast<uint32_t>(i);
        if (address >> 16 != page) {
            page = address >> 16;
            const uint8_t ela[2] = {static_cast<uint8_t>(page >> 8), static_cast<uint8_t>(page)};
            text += hexRecord(2, 0, 4, ela, lowerCase);
        }
        const uint32_t room = 0x10000 - (address & 0xFFFF);
        const int count = static_cast<int>(std::min<size_t>({static_cast<size_t>(perRecord), bytes.size() - i, room}));
        text += hexRecord(count, static_cast<int>(address & 0xFFFF), 0, bytes.data() + i, lowerCase);
        i += static_cast<size_t>(count);
    }
    if (endRecord)
        text += ":00000001FF\r\n";
    return text;
}

inline std::vector<uint8_t> randomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(gen());
    return v;
}

// What a node must have received for an image: whole blocks, padded with 0xFF.
inline std::vector<uint8_t> padToBlocks(std::vector<uint8_t> image)
{
    image.resize((image.size() + 255) / 256 * 256, 0xFF);
    return image;
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A port wired straight to a node network: what is written is answered at once and
// waits to be read, as a quick Display I/O would on a real line.
class NetworkPort : public platform::SerialPort {
public:
    explicit NetworkPort(bootsim::BootNetwork& network) : network_(network) {}
    long read(uint8_t* buffer, size_t capacity) override
    {
        size_t n = 0;
        while (n < capacity && !pending_.empty()) {
            buffer[n++] = pending_.front();
            pending_.pop_front();
        }
        return static_cast<long>(n);
    }
    void purge() override
    {
        pending_.clear();
        ++purges;
    }
    long write(const uint8_t* data, size_t length) override
    {
        written.emplace_back(data, data + length);
        const auto reply = network_.receive(data, length);
        pending_.insert(pending_.end(), reply.begin(), reply.end());
        return static_cast<long>(length);
    }

    std::vector<std::vector<uint8_t>> written;
    int purges = 0;

private:
    bootsim::BootNetwork& network_;
    std::deque<uint8_t> pending_;
};

} // namespace boottest
