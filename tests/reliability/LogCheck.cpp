// log_check: reads every log and the shutdown history of a volume root with the
// terminal's own readers and prints what it found, one line per file, for the
// power-cut script (scripts/power-cuts.py) to compare between kills.
//
//   log_check ROOT [PREFIXES]
//
// Lines printed:
//   file short|graph NAME records=N torn=B bad=K digest=D
//   longterm lines=N torn=B bad=K digest=D
//   history count=N kept-aside=0|1
//   record D                                 (one per history record, by date/time)
//   prefix KIND NAME same|changed|missing    (one per line of PREFIXES)
// PREFIXES holds lines "KIND NAME COUNT DIGEST" from an earlier run: the first COUNT
// records (lines) of that file must still be the ones digested then.
// Exit code 0 when it could read everything, 2 on a wrong command line.
#include "logs/GraphLog.h"
#include "logs/LogFiles.h"
#include "logs/LongTermLog.h"
#include "logs/ShortTermLog.h"
#include "logs/ShutdownHistory.h"
#include "logs/ShutdownStore.h"
#include "platform/VolumeRoot.h"

#include <QCoreApplication>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

uint64_t fnv(uint64_t h, const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}
constexpr uint64_t kFnvStart = 14695981039346656037ull;

// A record the tick could have written: a real time of day and date.
bool plausible(const logs::LogRecord& r)
{
    return r.hour() < 24 && r.minute() < 60 && r.second() < 60 && r.month() >= 1 && r.month() <= 12 &&
           r.day() >= 1 && r.day() <= 31 && r.bytes[12] == 0;
}

struct Items {
    std::vector<uint64_t> prefixDigest; // digest of the first i items, i = 0..n
    uint64_t torn = 0;
    int bad = 0;
};

Items recordFile(const logs::LogFile& f)
{
    Items items;
    items.prefixDigest.push_back(kFnvStart);
    const uint64_t n = f.records();
    std::vector<uint8_t> bytes(static_cast<size_t>(n * logs::kRecordSize));
    if (n > 0 && !logs::readRecords(f.path, 0, n, bytes.data())) {
        items.bad = -1;
        return items;
    }
    uint64_t h = kFnvStart;
    for (uint64_t i = 0; i < n; ++i) {
        logs::LogRecord r;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * logs::kRecordSize), logs::kRecordSize,
                    r.bytes.begin());
        if (!plausible(r))
            ++items.bad;
        h = fnv(h, r.bytes.data(), r.bytes.size());
        items.prefixDigest.push_back(h);
    }
    items.torn = f.size % logs::kRecordSize;
    return items;
}

// A long-term line is good when the terminal's own formatter gives it back byte for
// byte from the values read out of it.
bool goodLongTermLine(const std::string& line)
{
    int y, mo, d, h, mi, s, grain, min10, mfrac, tin, tinf, mout, moutf, tout, toutf, roll, bph;
    char ampm[3] = {};
    if (std::sscanf(line.c_str(), "%4d-%2d-%2d,%2d:%2d:%2d%2[AP]M,%d,%d.%1d,%d.%1d,%d.%1d,%d.%1d,%d,%d", &y, &mo, &d, &h,
                    &mi, &s, ampm, &grain, &min10, &mfrac, &tin, &tinf, &mout, &moutf, &tout, &toutf, &roll, &bph) != 18)
        return false;
    logs::LongTermValues v;
    const int hour = (h % 12) + (ampm[0] == 'P' ? 12 : 0);
    v.time = platform::LocalTime{y, mo, d, hour, mi, s, 0};
    v.dryerGrainTemp = static_cast<uint16_t>(grain);
    v.moistureIn = static_cast<uint16_t>(min10 * 10 + mfrac);
    v.incomingGrainTemp = static_cast<uint16_t>(tin * 10 + tinf);
    v.moistureOut = static_cast<uint16_t>(mout * 10 + moutf);
    v.dischargeGrainTemp = static_cast<uint16_t>(tout * 10 + toutf);
    v.meterRollSpeed = static_cast<uint8_t>(roll);
    v.bushelsPerHour = static_cast<uint16_t>(bph);
    return logs::longTermLine(v) == line;
}

Items longTermLines(const std::string& path)
{
    Items items;
    items.prefixDigest.push_back(kFnvStart);
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    uint64_t h = kFnvStart;
    size_t at = 0;
    for (;;) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            break;
        const std::string line = text.substr(at, end + 2 - at);
        if (!goodLongTermLine(line))
            ++items.bad;
        h = fnv(h, line.data(), line.size());
        items.prefixDigest.push_back(h);
        at = end + 2;
    }
    items.torn = text.size() - at;
    return items;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: log_check ROOT [PREFIXES]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    platform::setVolumeRoot(argv[1]);

    std::map<std::string, Items> seen; // "KIND NAME"
    const auto printFile = [&](const char* kind, const logs::LogFile& f) {
        Items items = recordFile(f);
        std::printf("file %s %s records=%zu torn=%" PRIu64 " bad=%d digest=%016" PRIx64 "\n", kind, f.name.c_str(),
                    items.prefixDigest.size() - 1, items.torn, items.bad, items.prefixDigest.back());
        seen[std::string(kind) + " " + f.name] = std::move(items);
    };
    for (const logs::LogFile& f : logs::findLogFiles(logs::shortTermFolder(), logs::kShortTermPrefix))
        printFile("short", f);
    for (const logs::LogFile& f : logs::findLogFiles(logs::graphFolder(), logs::kGraphPrefix))
        printFile("graph", f);
    {
        Items items = longTermLines(logs::longTermPath());
        std::printf("longterm lines=%zu torn=%" PRIu64 " bad=%d digest=%016" PRIx64 "\n", items.prefixDigest.size() - 1,
                    items.torn, items.bad, items.prefixDigest.back());
        seen["longterm -"] = std::move(items);
    }

    logs::ShutdownStore store(platform::hostPath(logs::kShutdownStorePath));
    const int count = store.open();
    const bool keptAside = !store.takeKeptAside().empty();
    std::printf("history count=%d kept-aside=%d\n", count, keptAside ? 1 : 0);
    store.read(logs::ShutdownSort::byDateTime, [](const logs::ShutdownRecord& r) {
        const QByteArray w = r.warningText.toUtf8(), n = r.nodeName.toUtf8();
        uint64_t h = fnv(kFnvStart, w.constData(), static_cast<size_t>(w.size()));
        h = fnv(h, "\0", 1);
        h = fnv(h, n.constData(), static_cast<size_t>(n.size()));
        h = fnv(h, &r.recorded, sizeof r.recorded);
        std::printf("record %016" PRIx64 "\n", h);
    });
    store.release();

    if (argc == 3) {
        std::ifstream prefixes(argv[2]);
        std::string line;
        while (std::getline(prefixes, line)) {
            std::istringstream fields(line);
            std::string kind, name, digest;
            size_t count = 0;
            if (!(fields >> kind >> name >> count >> digest))
                continue;
            const auto it = seen.find(kind + " " + name);
            const char* verdict = "missing";
            if (it != seen.end()) {
                char mine[17];
                const bool inRange = count < it->second.prefixDigest.size();
                if (inRange)
                    std::snprintf(mine, sizeof mine, "%016" PRIx64, it->second.prefixDigest[count]);
                verdict = inRange && digest == mine ? "same" : "changed";
            }
            std::printf("prefix %s %s %s\n", kind.c_str(), name.c_str(), verdict);
        }
    }
    return 0;
}
