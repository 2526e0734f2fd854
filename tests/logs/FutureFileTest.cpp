// A file named in the future of the panel's clock (a planted name, a clock that was
// wrong or set back) and torn or overfull files must not break either ring: the newest
// records are kept, no file grows past its size, and a full newest file starts a new one.
#include "logs/GraphLog.h"
#include "tests/logs/LogTestSupport.h"
#include "logs/ShortTermLog.h"

#include <functional>

namespace {

using namespace logtest;

// What differs between the two logs, so that each test runs the same steps on both.
struct Ring {
    const char* name;
    const char* folder; // below "Hard Disk"
    const char* prefix;
    uint64_t fileBytes;
    // The step of the simulated clock from one record to the next; no test waits for real time.
    int secondsApart;
    std::function<bool(const logs::LogRecord&, const platform::LocalTime&)> write;
};

const Ring kRings[] = {
    {"24-hour", "ShortTermDataLog", logs::kShortTermPrefix, logs::kShortTermFileBytes, 600,
     [](const logs::LogRecord& r, const platform::LocalTime& t) { return logs::writeShortTermRecord(r, t); }},
    {"graph", "GraphDataLog", logs::kGraphPrefix, logs::kGraphFileBytes, 10,
     [](const logs::LogRecord& r, const platform::LocalTime& t) { return logs::writeGraphRecord(r, t); }},
};

class Rings : public VolumeFixture {
protected:
    fs::path dir(const Ring& ring) const { return root_ / "Hard Disk" / ring.folder; }
    // The files oldest first by name, and the records they hold joined.
    std::string joined(const Ring& ring) const
    {
        // Each file is cut to its counted records, so stray bytes behind them cannot shift the
        // records of the next file.
        std::string all;
        for (const logs::LogFile& f : logs::oldestFirst(logs::findLogFiles(dir(ring).string(), ring.prefix)))
            all += readAll(f.path).substr(0, f.records() * logs::kRecordSize);
        return all;
    }
};

std::string bytesOf(const logs::LogRecord& r)
{
    // The length is passed along because a record may contain zero bytes, which would end a C
    // string early.
    return std::string(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
}

TEST_F(Rings, AFileDated2099NeitherEatsTheNewFilesNorGrowsWithoutLimit)
{
    for (const Ring& ring : kRings) {
        SCOPED_TRACE(ring.name);
        const uint64_t perFile = ring.fileBytes / logs::kRecordSize;
        // The planted file has room left, is exactly full, or is already seven records too long;
        // the writer has to cope with its late name in each case.
        struct Planted {
            const char* what;
            uint64_t records;
        } planted[] = {{"one record", 1}, {"a full file", perFile}, {"an overfull file", perFile + 7}};
        for (const Planted& p : planted) {
            SCOPED_TRACE(p.what);
            // Each case starts with an empty folder, so the file count below covers only the
            // planted file and what this case writes. The planted records are numbered from 50000
            // and the written ones stay below 40000, which tells them apart.
            fs::remove_all(dir(ring));
            writeAll(dir(ring) / (std::string(ring.prefix) + "99_12_31_23_59_59.DAT"), recordsOf(50000, int(p.records)));
            // Two and a half files' worth, the clock in 2024.
            const int64_t start = logs::secondsFromLocal(at(2024, 3, 7, 6, 0, 0));
            // Enough to fill more than two files, so the ring has to change files during the run.
            // The division rounds down: 101 records per file would give 252.
            const int count = int(perFile * 5 / 2);
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE(ring.write(recordOf(i % 40000),
                                       logs::localFromSeconds(start + int64_t(i) * ring.secondsApart)));
            const auto files = logs::findLogFiles(dir(ring).string(), ring.prefix);
            // The ring holds two files at most, the planted one included.
            ASSERT_LE(files.size(), 2u);
            // An overfull planted file may remain at the size it was planted with, but nothing may
            // be added to it.
            for (const logs::LogFile& f : files)
                EXPECT_LE(f.size, std::max<uint64_t>(ring.fileBytes, p.records * logs::kRecordSize)) << f.name;
            // The newest records are all there and last, in order.
            const std::string all = joined(ring);
            // With less than one file's worth, the subtraction in the substr below would wrap
            // around.
            ASSERT_GE(all.size(), ring.fileBytes);
            std::string newest;
            // The last perFile records written, in writing order; they have to be the very end of
            // the joined files, so no planted record may come after them.
            for (int i = count - int(perFile); i < count; ++i)
                newest += bytesOf(recordOf(i % 40000));
            EXPECT_EQ(all.substr(all.size() - newest.size()), newest);
        }
    }
}

TEST_F(Rings, AFullNewestFileStartsANewOneWhateverTheOlderHolds)
{
    for (const Ring& ring : kRings) {
        SCOPED_TRACE(ring.name);
        fs::remove_all(dir(ring));
        const uint64_t perFile = ring.fileBytes / logs::kRecordSize;
        // The older file has room for more, but it must not be filled up in place of starting a
        // new file.
        writeAll(dir(ring) / (std::string(ring.prefix) + "24_03_06_00_00_00.DAT"), recordsOf(0, 10));
        writeAll(dir(ring) / (std::string(ring.prefix) + "24_03_07_00_00_00.DAT"), recordsOf(10, int(perFile)));
        ASSERT_TRUE(ring.write(recordOf(7777), at(2024, 3, 8, 0, 0, 0)));
        const auto files = logs::oldestFirst(logs::findLogFiles(dir(ring).string(), ring.prefix));
        ASSERT_EQ(files.size(), 2u);
        // The full file has become the older one, which means the ten-record file was removed to
        // make room.
        EXPECT_EQ(files[0].size, ring.fileBytes);
        EXPECT_EQ(readAll(files[1].path), bytesOf(recordOf(7777)));
    }
}

TEST_F(Rings, TheWriterCutsATornRecordInTheOlderFileToo)
{
    for (const Ring& ring : kRings) {
        SCOPED_TRACE(ring.name);
        fs::remove_all(dir(ring));
        const fs::path older = dir(ring) / (std::string(ring.prefix) + "24_03_06_00_00_00.DAT");
        const fs::path newer = dir(ring) / (std::string(ring.prefix) + "24_03_07_00_00_00.DAT");
        const uint64_t perFile = ring.fileBytes / logs::kRecordSize;
        // One record short of full, then 17 bytes of another, so the size is no whole number of
        // records.
        writeAll(older, recordsOf(0, int(perFile - 1)) + recordsOf(999, 1).substr(0, 17));
        writeAll(newer, recordsOf(200, 3));
        // The newer file holds three records and has room, so the write has no need to touch the
        // older file for space.
        ASSERT_TRUE(ring.write(recordOf(7777), at(2024, 3, 7, 1, 0, 0)));
        // The torn bytes must go, and the comparison after it shows that the whole records before
        // them were left alone.
        EXPECT_EQ(fs::file_size(older) % logs::kRecordSize, 0u);
        EXPECT_EQ(readAll(older).substr(0, (perFile - 1) * logs::kRecordSize), recordsOf(0, int(perFile - 1)));
    }
}

} // namespace
