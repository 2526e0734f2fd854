#pragma once
// A fresh volume root with a "Hard Disk" for each test, and small file helpers.
#include "logs/LogRecord.h"
#include "platform/VolumeRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace logtest {

namespace fs = std::filesystem;

class VolumeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In memory where the machine has it: a day of records is many small writes.
        std::string pattern = fs::is_directory("/dev/shm") ? "/dev/shm/logs-test-XXXXXX" : "/tmp/logs-test-XXXXXX";
        root_ = ::mkdtemp(pattern.data());
        fs::create_directories(root_ / "Hard Disk");
        platform::setVolumeRoot(root_.string());
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

inline std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeAll(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A record whose bytes tell it apart: value v in every field, time from v.
inline logs::LogRecord recordOf(int v)
{
    logs::LogRecord r;
    for (size_t i = 0; i < 12; i += 2) {
        r.bytes[i] = static_cast<uint8_t>(v >> 8);
        r.bytes[i + 1] = static_cast<uint8_t>(v);
    }
    r.bytes[10] = 0;
    r.bytes[12] = 0;
    r.bytes[13] = static_cast<uint8_t>(v / 60 % 24);
    r.bytes[14] = static_cast<uint8_t>(v % 60);
    r.bytes[16] = 1;
    r.bytes[17] = 1;
    return r;
}

inline std::string recordsOf(int from, int count)
{
    std::string s;
    for (int v = from; v < from + count; ++v) {
        const logs::LogRecord r = recordOf(v);
        s.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
    }
    return s;
}

inline platform::LocalTime at(int year, int month, int day, int hour, int minute, int second)
{
    return platform::LocalTime{year, month, day, hour, minute, second, 0};
}

inline std::vector<std::string> namesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace logtest
