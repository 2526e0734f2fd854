/*
 * Turns the text of a link log, plain or gzip-compressed, into timed cycles: what one read from
 * the dryer gave and the frame the terminal wrote after it. The lines come from one text or from a
 * file with its numbered parts, oldest first, and go through a single Builder, which carries the
 * open cycle, the clock and a pending gap from part to part. Its finish() must come last, as it
 * stores the last cycle and applies the time limits. A line counts only if formatting its bytes
 * again gives the same text. Bad lines, missing parts and damaged files either stop the load or
 * are noted in skipped, depending on skipBad.
 */
#include "sim/ReplayLog.h"

#include "link/Crc16.h"
#include "link/DryerState.h"
#include "link/FrameText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <zlib.h>

namespace sim {

namespace {

constexpr size_t kMaxLine = 4096;       // a status line is some 760 characters
constexpr size_t kMaxTerminalFrame = 112;
// Parts are looked for from .1 to .99.
constexpr int kMaxParts = 99;

// Also guards the length, so a short text gives false instead of a read past its end.
bool isDigits(const std::string& s, size_t from, size_t count)
{
    if (from + count > s.size())
        return false;
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// Expects digits that isDigits has already accepted; it checks nothing itself.
int number(const std::string& s, size_t from, size_t count)
{
    int v = 0;
    for (size_t i = from; i < from + count; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int y, int m, int d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the year counted from 1 March; the 153/5 step yields the uneven month lengths. April
    // is month 1 here: (153 + 2) / 5 = 31 days before it.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For the first day of 1970: year 1969, era 4, yoe 369, doy 306, doe 135080. 4 * 146097 +
    // 135080 is 719468, so the result is 0.
    return era * 146097 + doe - 719468;
}

// Accepts upper-case digits only. Empty text is valid and gives no bytes, which is how a silent
// read is logged.
bool parseHex(const std::string& text, std::vector<uint8_t>* out)
{
    if (text.size() % 2 != 0)
        return false;
    out->clear();
    out->reserve(text.size() / 2);
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out->push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

// "HH:MM[:SS]" as ms into the day, or -1.
int64_t timeOfDayMs(const std::string& t)
{
    // The length is checked first, so the fixed positions below exist.
    if (!(t.size() == 5 || t.size() == 8) || !isDigits(t, 0, 2) || t[2] != ':' || !isDigits(t, 3, 2))
        return -1;
    int seconds = 0;
    if (t.size() == 8) {
        if (t[5] != ':' || !isDigits(t, 6, 2))
            return -1;
        seconds = number(t, 6, 2);
    }
    const int h = number(t, 0, 2), m = number(t, 3, 2);
    if (h > 23 || m > 59 || seconds > 59)
        return -1;
    // "21:30" gives (75600 + 1800) * 1000 = 77400000.
    return (static_cast<int64_t>(h) * 3600 + m * 60 + seconds) * 1000;
}

// --from/--until as a wall time in ms: a time of day is its first occurrence at or
// after `notBefore`.
bool limitMs(const std::string& text, int64_t notBefore, int64_t* out)
{
    const int64_t tod = timeOfDayMs(text);
    if (tod >= 0) {
        const int64_t day = 86400000;
        // Wall times are counted without a time zone, so a multiple of a day is local midnight. If
        // notBefore is 22:00, "06:00" first lands 16 hours too early and is moved to the next
        // morning.
        int64_t t = (notBefore / day) * day + tod;
        if (t < notBefore)
            t += day;
        *out = t;
        return true;
    }
    std::string full = text;
    // Missing seconds and milliseconds are filled in with zeros, because parseWallMs takes the
    // full 23 characters only.
    if (full.size() == 16)
        full += ":00";
    if (full.size() == 19)
        full += ".000";
    const int64_t t = parseWallMs(full);
    if (t < 0)
        return false;
    *out = t;
    return true;
}

// The cycles of the exchange, built line by line over all parts.
class Builder {
public:
    // Keeps a reference and a pointer, so the options and the log must outlive the Builder.
    Builder(const ReplayLoadOptions& options, ReplayLog* log) : options_(options), log_(log) {}

    // False: stop (error set).
    bool part(const std::string& name)
    {
        // Only the name for messages changes. Clock, gap and open cycle stay, so a tx at the start
        // of one part can complete the rx at the end of the one before.
        name_ = name;
        log_->parts.push_back(name);
        return true;
    }

    // A rotated part that is not there: the next cycle comes after a gap.
    bool missing(const std::string& name, std::string* error)
    {
        if (!bad(name, "missing from the rotated set", error))
            return false;
        // Held until open() marks the next cycle with it.
        gap_ = true;
        return true;
    }

    // The file ends before its last line does (a compressed file cut short).
    bool cutShort(const std::string& where, const std::string& why, std::string* error)
    {
        if (!bad(where, why, error))
            return false;
        gap_ = true;
        return true;
    }

    bool line(const std::string& text, size_t number, std::string* error)
    {
        const std::string where = name_ + ":" + std::to_string(number);
        ReplayLine l;
        bool isEvent = false;
        std::string why;
        // A bad line that is skipped returns before any field changes, so the next line is
        // compared with the last good one.
        if (!parseReplayLine(text, &l, &isEvent, &why))
            return bad(where, why, error);
        // Blank and comment lines make no cycle, but a note about dropped lines counts as a gap.
        if (!isEvent) {
            if (l.linesLost)
                gap_ = true;
            return true;
        }
        if (seen_) {
            if (l.monoMs < lastMono_) {
                // A new boot starts the monotonic clock again; the local time runs on.
                if (l.wallMs < lastWall_)
                    return bad(where, "out of time order (" + l.wall + " after " + lastWallText_ + ")", error);
                gap_ = true;
                // The two monotonic clocks cannot be subtracted across a restart, so a fixed 350
                // ms is used. From 1000 to 1400 adds 400; from 1400 to 20 after a restart adds
                // 350.
                rt_ += 350;
            } else {
                rt_ += l.monoMs - lastMono_;
            }
        }
        seen_ = true;
        lastMono_ = l.monoMs;
        lastWall_ = l.wallMs;
        lastWallText_ = l.wall;

        // Each rx opens a new cycle; a tx joins the open one if that has no tx yet. The lines rx,
        // tx, tx give two cycles, the second with an empty rx; rx, rx gives a first cycle without
        // a tx.
        if (l.fromDryer) {
            open(where, l);
            current_.rx = std::move(l.bytes);
            return true;
        }
        if (!haveCurrent_ || current_.hasTx)
            open(where, l); // a write without a read before it: the read got nothing
        current_.tx = std::move(l.bytes);
        current_.hasTx = true;
        current_.txWhere = where;
        return true;
    }

    bool finish(std::string* error)
    {
        // The last cycle is still open and must be stored before the limits are applied.
        close();
        std::vector<ReplayCycle>& c = log_->cycles;
        if (!options_.from.empty() || !options_.until.empty()) {
            const int64_t first = c.empty() ? 0 : c.front().wallMs;
            int64_t from = INT64_MIN, until = INT64_MAX;
            if (!options_.from.empty() && !limitMs(options_.from, first, &from)) {
                *error = "--from " + options_.from + ": not a time (HH:MM[:SS] or YYYY-MM-DDTHH:MM[:SS])";
                return false;
            }
            // Counted from --from if that is given: with --from 23:00 and --until 01:00, the end
            // is 01:00 on the following day.
            if (!options_.until.empty() && !limitMs(options_.until, from == INT64_MIN ? first : from, &until)) {
                *error = "--until " + options_.until + ": not a time (HH:MM[:SS] or YYYY-MM-DDTHH:MM[:SS])";
                return false;
            }
            // A linear search, because local times need not rise throughout: line() compares them
            // only at a restart. The range ends at the first later cycle past the limit; one
            // exactly at the limit is kept.
            const auto begin = std::find_if(c.begin(), c.end(), [&](const ReplayCycle& x) { return x.wallMs >= from; });
            const auto end = std::find_if(begin, c.end(), [&](const ReplayCycle& x) { return x.wallMs > until; });
            // Both counts need the iterators into the old list, so they come before it is
            // replaced.
            log_->cyclesBeforeFrom = static_cast<size_t>(begin - c.begin());
            log_->cyclesAfterUntil = static_cast<size_t>(c.end() - end);
            c = std::vector<ReplayCycle>(begin, end);
        }
        if (c.empty()) {
            *error = log_->cyclesBeforeFrom + log_->cyclesAfterUntil > 0 ? "no exchange between --from and --until"
                                                                          : "no exchange to replay (no rx or tx lines)";
            return false;
        }
        return true;
    }

private:
    // The single place that decides between stopping and leaving out. True means carry on, with
    // the problem recorded in skipped.
    bool bad(const std::string& where, const std::string& why, std::string* error)
    {
        if (!options_.skipBad) {
            *error = where + ": " + why;
            return false;
        }
        log_->skipped.push_back({where, why});
        return true;
    }

    void open(const std::string& where, const ReplayLine& l)
    {
        // Stores the cycle before it, so at most one is open at a time.
        close();
        current_ = ReplayCycle();
        current_.atMs = rt_;
        current_.wallMs = l.wallMs;
        current_.wall = l.wall;
        current_.where = where;
        // The gap belongs to the first cycle after it only, hence the reset on the next line.
        current_.afterGap = gap_;
        gap_ = false;
        haveCurrent_ = true;
    }

    void close()
    {
        // Does nothing without an open cycle, so an empty log is fine. The moved-from current_ is
        // made anew in open().
        if (haveCurrent_)
            log_->cycles.push_back(std::move(current_));
        haveCurrent_ = false;
    }

    const ReplayLoadOptions& options_;
    ReplayLog* log_;
    std::string name_;
    ReplayCycle current_;
    bool haveCurrent_ = false;
    bool seen_ = false;
    bool gap_ = false;
    // rt_ is the time in ms since the first event line; it keeps growing across restarts, unlike
    // the logged monotonic time.
    int64_t lastMono_ = 0, lastWall_ = 0, rt_ = 0;
    std::string lastWallText_;
};

// Counts blank lines too, so the numbers in messages match an editor. A last line without a
// newline is still handed on.
bool feedText(Builder& b, const std::string& text, std::string* error, size_t* lines = nullptr)
{
    size_t number = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        ++number;
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!b.line(line, number, error))
            return false;
        pos = end + 1;
    }
    if (lines)
        *lines = number;
    return true;
}

// The whole file; a compressed file that is cut short or damaged gives what could be
// read up to its last whole line, and *damage says what is wrong.
bool readWhole(const std::string& path, std::string* text, std::string* error, std::string* damage)
{
    damage->clear();
    // gzopen also reads files that are not compressed, so plain and .gz parts take the same path.
    gzFile f = ::gzopen(path.c_str(), "rb");
    if (!f) {
        *error = path + ": cannot be opened: " + std::strerror(errno);
        return false;
    }
    text->clear();
    char buffer[65536];
    for (;;) {
        const int n = ::gzread(f, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text->append(buffer, static_cast<size_t>(n));
        // The limit is on the unpacked text, so a small compressed file cannot fill the memory
        // either.
        if (text->size() > (256u << 20)) {
            *error = path + ": larger than 256 MiB, not a link log";
            ::gzclose(f);
            return false;
        }
    }
    // gzread stops the loop both at the end and on an error; only gzerror tells the two apart.
    int code = 0;
    const char* message = ::gzerror(f, &code);
    if (code != Z_OK && code != Z_STREAM_END) {
        *damage = std::string("the compressed file is damaged or cut short here (") + message + ")";
        // Drops the broken last line: "a", newline, "b" keeps "a" and its newline. Without any
        // newline nothing is left.
        text->resize(text->rfind('\n') == std::string::npos ? 0 : text->rfind('\n') + 1);
    }
    ::gzclose(f);
    return true;
}

bool exists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

// Takes exactly YYYY-MM-DDTHH:MM:SS.mmm and gives -1 for anything else. No time zone is applied,
// so results are fit for comparing local times with each other. Second 60 is let through for leap
// seconds.
int64_t parseWallMs(const std::string& t)
{
    if (t.size() != 23 || !isDigits(t, 0, 4) || t[4] != '-' || !isDigits(t, 5, 2) || t[7] != '-' || !isDigits(t, 8, 2) ||
        t[10] != 'T' || !isDigits(t, 11, 2) || t[13] != ':' || !isDigits(t, 14, 2) || t[16] != ':' || !isDigits(t, 17, 2) ||
        t[19] != '.' || !isDigits(t, 20, 3))
        return -1;
    const int y = number(t, 0, 4), mo = number(t, 5, 2), d = number(t, 8, 2);
    const int h = number(t, 11, 2), mi = number(t, 14, 2), s = number(t, 17, 2), ms = number(t, 20, 3);
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
        return -1;
    return ((daysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60000 + s * 1000 + ms;
}

// True with *isEvent false means a valid line without an exchange: blank, or a comment. On false,
// *why holds the reason and *out may be half filled.
bool parseReplayLine(const std::string& line, ReplayLine* out, bool* isEvent, std::string* why)
{
    *isEvent = false;
    *out = ReplayLine();
    if (line.size() > kMaxLine) {
        *why = "line too long (" + std::to_string(line.size()) + " characters)";
        return false;
    }
    if (line.find_first_not_of(" \t") == std::string::npos)
        return true;
    if (line[0] == '#') {
        out->linesLost = line.find(" lines dropped") != std::string::npos;
        return true;
    }
    const bool rx = line.rfind("rx ", 0) == 0;
    if (!rx && line.rfind("tx ", 0) != 0) {
        // The simulator's frame log: the terminal's side alone, nothing of the dryer's.
        if (!line.empty() && line[0] >= '0' && line[0] <= '9')
            *why = "a frame line without rx/tx: this is dryer-sim's frame log, not a link log (TervelDryer --link-log)";
        else
            *why = "not a link-log line";
        return false;
    }
    // rx|tx MONO WALL REST
    const size_t monoEnd = line.find(' ', 3);
    // The number starts at 3, after "rx " or "tx ". At most 18 digits are allowed, which always
    // fit into 64 bits, so stoll below cannot overflow.
    if (monoEnd == std::string::npos || monoEnd == 3 || monoEnd - 3 > 18 || !isDigits(line, 3, monoEnd - 3)) {
        *why = "no monotonic time after " + line.substr(0, 2);
        return false;
    }
    const size_t wallEnd = line.find(' ', monoEnd + 1);
    if (wallEnd == std::string::npos) {
        *why = "cut short after the time";
        return false;
    }
    out->wall = line.substr(monoEnd + 1, wallEnd - monoEnd - 1);
    out->wallMs = parseWallMs(out->wall);
    if (out->wallMs < 0) {
        *why = "not a local time: " + out->wall.substr(0, 40);
        return false;
    }
    out->monoMs = std::stoll(line.substr(3, monoEnd - 3));
    // The last " hex=" is taken, since the bytes end the line; it may start no earlier than the
    // space after the local time.
    const size_t hexAt = line.rfind(" hex=");
    if (hexAt == std::string::npos || hexAt < wallEnd) {
        *why = "no hex= bytes (cut short?)";
        return false;
    }
    if (!parseHex(line.substr(hexAt + 5), &out->bytes)) {
        *why = "hex= is not whole bytes in upper-case hex (cut short or edited?)";
        return false;
    }
    out->fromDryer = rx;
    const std::string text = line.substr(3);
    std::string expected;
    if (rx) {
        // A read that got nothing has no bytes to format, so its line is put together here.
        if (out->bytes.empty()) {
            expected = std::to_string(out->monoMs) + " " + out->wall + " silence len=0 hex=";
        } else if (out->bytes.size() > dryer::kStatusFrameSize) {
            *why = "more bytes than one read takes (" + std::to_string(out->bytes.size()) + ")";
            return false;
        } else {
            expected = dryer::formatStatusLine(out->bytes.data(), out->bytes.size(), out->monoMs, out->wall);
        }
    } else {
        if (out->bytes.empty() || out->bytes.size() > kMaxTerminalFrame) {
            *why = "a terminal frame of " + std::to_string(out->bytes.size()) + " bytes";
            return false;
        }
        const dryer::TerminalFrame frame = dryer::parseTerminalFrame(out->bytes.data(), out->bytes.size());
        expected = dryer::formatFrameLine(frame, out->monoMs, out->wall);
    }
    // The check that finds edited or cut lines: everything after "rx " or "tx " must be what the
    // bytes and the two times give.
    if (expected != text) {
        // Say where the text leaves what the bytes give.
        size_t at = 0;
        while (at < text.size() && at < expected.size() && text[at] == expected[at])
            ++at;
        // Goes back to the start of the word that differs, so the message shows "len=1" and not
        // just "1". The min() calls below keep substr from throwing when one text ends early.
        const size_t from = text.rfind(' ', at);
        const size_t start = from == std::string::npos ? 0 : from + 1;
        const std::string shown = text.substr(start, std::min<size_t>(40, text.size() - std::min(start, text.size())));
        const std::string wanted = expected.substr(std::min(start, expected.size()), 40);
        *why = "its text and its bytes disagree at \"" + shown + "\", the bytes give \"" + wanted +
               "\" (cut short or edited by hand?)";
        return false;
    }
    *isEvent = true;
    return true;
}

bool parseReplayText(const std::string& text, const std::string& name, const ReplayLoadOptions& options, ReplayLog* log,
                     std::string* error)
{
    *log = ReplayLog();
    Builder b(options, log);
    b.part(name);
    // finish() runs only if all lines were taken; after a failure the error already set is kept.
    return feedText(b, text, error) && b.finish(error);
}

bool loadReplayLog(const std::string& path, const ReplayLoadOptions& options, ReplayLog* log, std::string* error)
{
    *log = ReplayLog();
    // FILE.1 is the newest of the old parts; a number missing below the highest one
    // is a hole in the night.
    // Parts compressed one by one: link.log.gz beside link.log.1.gz ...
    const bool gz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
    // For link.log, part 2 is link.log.2. For link.log.gz it is link.log.gz.2 if that exists,
    // otherwise link.log.2.gz.
    auto partName = [&](int k) {
        if (k == 0)
            return path;
        const std::string plain = path + "." + std::to_string(k);
        if (gz && !exists(plain))
            return path.substr(0, path.size() - 3) + "." + std::to_string(k) + ".gz";
        return plain;
    };
    int highest = 0;
    // Tries every number instead of stopping at the first one missing, so that a hole is noticed
    // and reported.
    for (int k = 1; k <= kMaxParts; ++k)
        if (exists(partName(k)))
            highest = k;
    // The newest file may be absent if older parts exist; it is then treated as a missing part in
    // the loop.
    if (!exists(path) && highest == 0) {
        *error = path + ": cannot be opened: " + std::strerror(ENOENT);
        return false;
    }
    Builder b(options, log);
    std::string text;
    // From the highest number down to 0, the path itself: oldest first, as the Builder needs the
    // lines in time order.
    for (int k = highest; k >= 0; --k) {
        const std::string name = partName(k);
        if (!exists(name)) {
            if (!b.missing(name, error))
                return false;
            continue;
        }
        struct stat st{};
        if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            *error = name + ": a folder, not a link log";
            return false;
        }
        std::string damage;
        if (!readWhole(name, &text, error, &damage))
            return false;
        b.part(name);
        size_t lines = 0;
        if (!feedText(b, text, error, &lines))
            return false;
        if (!damage.empty() && !b.cutShort(name + ":" + std::to_string(lines + 1), damage, error))
            return false;
    }
    // Errors from finish() name no file, so the path is put in front here.
    if (!b.finish(error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

} // namespace sim
