// Any bytes as the short-term log's files, read as the status chart reads them and
// then written to: nothing may crash, read past a buffer or shift a whole record.
#include "fuzz/logs/FuzzSupport.h"

#include "logs/ShortTermLog.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int count = data[0] % 12;
    const int skip = data[1] * 2 - 40;
    const size_t split = size == 4 ? 0 : data[2] % (size - 3);
    const bool two = data[3] & 1;
    const uint8_t* body = data + 4;
    const size_t bodySize = size - 4;
    const auto dir = logfuzz::freshFolder("ShortTermDataLog");
    logfuzz::writeFile(dir / "DATA_LOG_24HR24_03_07_00_00_00.DAT", body, two ? std::min(split, bodySize) : bodySize);
    if (two && split < bodySize)
        logfuzz::writeFile(dir / "DATA_LOG_24HR24_03_08_00_00_00.DAT", body + split, bodySize - split);

    std::vector<logs::LogRecord> out(12);
    const int got = logs::readShortTermRecords(count, out.data(), skip);
    if (got != logs::kReadOpenFailed && got != logs::kReadFailed && (got < 0 || got > count))
        std::abort();
    const int n = logs::shortTermRecordCount();
    if (n < 0 || n > logs::kShortTermMaxCount)
        std::abort();
    // Whatever was there, the record appended lands on a record boundary of some file.
    logs::LogRecord mark;
    mark.bytes.fill(0xA5);
    if (!logs::writeShortTermRecord(mark, platform::LocalTime{2024, 3, 9, 0, 0, 0, 0}))
        std::abort();
    bool found = false;
    for (const auto& f : logs::findLogFiles(dir.string(), logs::kShortTermPrefix)) {
        if (f.size < logs::kRecordSize || f.size % logs::kRecordSize != 0)
            continue;
        logs::LogRecord last;
        if (logs::readRecords(f.path, f.records() - 1, 1, last.bytes.data()) && last.bytes == mark.bytes)
            found = true;
    }
    if (!found)
        std::abort();
    return 0;
}
