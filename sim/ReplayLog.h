#pragma once
// A link log of the terminal (TervelDryer --link-log, link/LinkMonitor.h) read back as
// the exchange it records, for dryer-sim --replay: one cycle per terminal read, with
// the bytes the read got (empty for a silent cycle) and the frame the terminal wrote
// after it.
//
// Every line is checked before it is used: the text a line shows (kind, lengths,
// items, warning, checksum reason) must be what its own bytes give, times must not
// run backwards, and a rotated set (FILE.N ... FILE.1, FILE) must have no part
// missing. A line that fails is named (file:line and why); with `skipBad` it is left
// out and noted, otherwise loading stops there. Files may be gzip-compressed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct ReplayCycle {
    std::vector<uint8_t> rx;  // what the terminal's read got; empty: nothing (silence)
    std::vector<uint8_t> tx;  // what it wrote after that read; empty: nothing logged
    bool hasTx = false;
    int64_t atMs = 0;         // replay time: the recording's monotonic clock, joined across restarts
    int64_t wallMs = 0;       // the read's local time, ms since 1970 as if it were UTC
    std::string wall;         // as written, 2026-12-20T01:28:30.976
    std::string where;        // file:line of the read (or of the write, for an inferred silence)
    std::string txWhere;
    bool afterGap = false;    // lines lost, a part missing or the terminal restarted before it
};

struct ReplayProblem {
    std::string where; // file:line, or the file
    std::string what;
};

struct ReplayLoadOptions {
    bool skipBad = false;
    std::string from, until; // "HH:MM[:SS]" (time of day) or "YYYY-MM-DDTHH:MM[:SS]"; empty: no limit
};

struct ReplayLog {
    std::vector<ReplayCycle> cycles;
    std::vector<ReplayProblem> skipped; // what skipBad left out
    std::vector<std::string> parts;     // the files read, oldest first
    size_t cyclesBeforeFrom = 0, cyclesAfterUntil = 0;
};

// Reads PATH and its rotated parts. False with *error ("FILE:LINE: why") on the first
// bad line unless skipBad, and when nothing is left to replay.
bool loadReplayLog(const std::string& path, const ReplayLoadOptions& options, ReplayLog* log, std::string* error);

// The checks of one line, for the loader and the fuzz target. True for a line to use
// or ignore (*isEvent says which); false with *why for a bad one.
struct ReplayLine {
    bool fromDryer = false;
    int64_t monoMs = 0;
    int64_t wallMs = 0;
    std::string wall;
    std::vector<uint8_t> bytes;
    bool linesLost = false; // a "# ... lines dropped" note
};
bool parseReplayLine(const std::string& line, ReplayLine* out, bool* isEvent, std::string* why);

// Builds cycles from the lines of one text (as one part named `name`); what
// loadReplayLog does per file. Exposed for the fuzz target and the tests.
bool parseReplayText(const std::string& text, const std::string& name, const ReplayLoadOptions& options, ReplayLog* log,
                     std::string* error);

// "2026-12-20T01:28:30.976" as ms since 1970 read as UTC; -1 when it is not such a time.
int64_t parseWallMs(const std::string& text);

} // namespace sim
