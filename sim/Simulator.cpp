/*
 * Answers the terminal in the dryer's place. A chunk handed to onFrame is parsed, counted and
 * logged, its items go into the model, and a status frame built from the model is queued in out_,
 * from which takeDue hands over what is due. Text commands go through execute, which changes the
 * model or sets the fault windows and time limits that reply later reads. No clock is read here:
 * callers pass nowMs, and they must all use one time base, because a deadline set in one call is
 * compared in another.
 */
#include "sim/Simulator.h"

#include "link/DryerState.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace sim {

namespace {

std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// Decimal, or hexadecimal with 0x. No octal: "010" is ten.
bool parseNumber(const std::string& text, long long* value)
{
    if (text.empty())
        return false;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.c_str() + (hex ? 2 : 0);
    if (*begin == '\0')
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value left here
    // would make a good number look bad.
    errno = 0;
    const long long v = std::strtoll(begin, &end, hex ? 16 : 10);
    if (*end != '\0' || errno != 0)
        return false;
    *value = v;
    return true;
}

// Both limits are themselves allowed. *value is written before they are checked, so after a false
// return it may hold the number that was out of range.
bool parseInt(const std::string& text, long long low, long long high, long long* value)
{
    return parseNumber(text, value) && *value >= low && *value <= high;
}

bool parseSeconds(const std::string& text, double* seconds)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Written as !(v >= 0.0) because strtod accepts "nan", for which that comparison is false. The
    // upper limit also refuses "inf" and keeps the later conversion to milliseconds far inside
    // int64_t.
    if (end == text.c_str() || *end != '\0' || !(v >= 0.0) || v > 1e6)
        return false;
    *seconds = v;
    return true;
}

constexpr const char* kHelp =
    "ok commands: warn NODE ID | clear | shutdown NODE ID | run on|off | silence SECONDS | "
    "bad-crc N|Ts|off | fragment N|Ts|off [LEN] | split N|Ts|off [MS] | noise N|Ts|off | "
    "burst N|Ts|off [LEN] | unplug SECONDS | "
    "dryer tower1|tower2|tower3|roundbin [FANHEATERS] | fan-heaters N | model on|off | "
    "set OFFSET BYTE... | set16 OFFSET VALUE | setbe16 OFFSET VALUE | unpin OFFSET [COUNT]|all | "
    "get OFFSET [COUNT] | setup | stats | switch PIN on|off|toggle | switches | "
    "light OUTPUT activated on|off|auto | light OUTPUT shorted on|off | lights | voltage min|max VALUE | voltages | "
    "knob up|down [STEPS] | knob select | settings | help | quit";

} // namespace

Simulator::Simulator(DryerModel& model, FrameLog* log, uint32_t seed) : model_(model), log_(log), rng_(seed) {}

void Simulator::onFrame(const std::vector<uint8_t>& bytes, int64_t nowMs)
{
    // The model is brought up to date first, so that the items are applied to the state at nowMs
    // and not to that of the previous call.
    tick(nowMs);
    const TerminalFrame frame = parseTerminalFrame(bytes.data(), bytes.size());
    ++counters_.received;
    switch (frame.kind) {
    case FrameKind::command:
        ++counters_.command;
        break;
    case FrameKind::keepAlive:
        ++counters_.keepAlive;
        break;
    case FrameKind::resync:
        ++counters_.resync;
        break;
    case FrameKind::malformed:
        ++counters_.malformed;
        break;
    }
    if (log_)
        log_->frame(frame, nowMs);
    // A frame that fails its checks is not ours to answer: the terminal's next one is.
    if (frame.kind == FrameKind::malformed)
        return;
    const std::array<uint8_t, DryerModel::kFrameSize> before = model_.image();
    for (const CommandItem& item : frame.items)
        model_.applyItem(item.address, item.value.data(), item.value.size());
    // afterItems also carries out the save and restore requests, so it has to run even when log_
    // is null; only the noting depends on the log.
    for (const std::string& note : setup_.afterItems(frame.items, before))
        if (log_)
            log_->note(note);
    reply(nowMs);
}

// Builds one answer in line order: noise, first half of the burst, status frame, second half of
// the burst. Faults combine, so a frame can have a bad CRC and be cut short as well. A fault given
// as a count loses one per answer it touches; one given as a duration just runs out.
void Simulator::reply(int64_t nowMs)
{
    // Leaving before the faults are looked at keeps their counts: "bad-crc 3" followed by ten
    // silent seconds still spoils the next three answers.
    if (nowMs < silentUntilMs_ || nowMs < unpluggedUntilMs_)
        return;
    uint8_t frame[DryerModel::kFrameSize];
    model_.statusFrame(frame);
    Outgoing out;
    out.atMs = nowMs;
    if (noise_.active(nowMs)) {
        noise_.consume();
        std::uniform_int_distribution<int> count(1, 16), value(0, 255);
        for (int i = count(rng_); i > 0; --i)
            out.bytes.push_back(static_cast<uint8_t>(value(rng_)));
    }
    size_t burstAfter = 0;
    if (burst_.active(nowMs)) {
        burst_.consume();
        // The frame in the middle of the burst: the terminal's read gets junk and a
        // cut frame, and junk follows it on the line.
        std::uniform_int_distribution<int> value(0, 255);
        // The halves add up for odd lengths too: 401 gives 200 bytes before the frame and 201
        // after it.
        const size_t before = burstLength_ / 2;
        burstAfter = burstLength_ - before;
        for (size_t i = 0; i < before; ++i)
            out.bytes.push_back(static_cast<uint8_t>(value(rng_)));
    }
    if (badCrc_.active(nowMs)) {
        badCrc_.consume();
        frame[329] ^= 0x5A;
    }
    size_t length = DryerModel::kFrameSize;
    if (fragment_.active(nowMs)) {
        fragment_.consume();
        length = fragmentLength_;
    }
    // A cut frame has no end to delay, so fragment wins over split, whose count is then left for a
    // later answer. The length test works because fragmentLength_ is at most 330 and a whole frame
    // has 331 bytes.
    const bool splitting = length == DryerModel::kFrameSize && split_.active(nowMs);
    if (splitting) {
        split_.consume();
        length = DryerModel::kFrameSize - 1;
    }
    out.bytes.insert(out.bytes.end(), frame, frame + length);
    // With a split frame this junk goes out with the first 330 bytes, ahead of the delayed last
    // byte.
    if (burstAfter > 0) {
        std::uniform_int_distribution<int> value(0, 255);
        for (size_t i = 0; i < burstAfter; ++i)
            out.bytes.push_back(static_cast<uint8_t>(value(rng_)));
    }
    enqueue(std::move(out));
    if (splitting) {
        Outgoing last;
        last.atMs = nowMs + splitDelayMs_;
        last.bytes.push_back(frame[DryerModel::kFrameSize - 1]);
        enqueue(std::move(last));
    }
    ++counters_.sent;
}

// upper_bound places an entry behind those with the same time, so a split with delay 0 still sends
// its last byte second. With a last byte waiting for 1500, an answer due at 1200 goes in front of
// it.
void Simulator::enqueue(Outgoing out)
{
    // In time order: the delayed end of a split frame may wait behind later answers.
    auto at = std::upper_bound(out_.begin(), out_.end(), out.atMs, [](int64_t t, const Outgoing& o) { return t < o.atMs; });
    out_.insert(at, std::move(out));
}

void Simulator::tick(int64_t nowMs)
{
    // The first call, and a clock that went backwards, only set the starting point, so the model
    // is never advanced by a negative step.
    if (lastTickMs_ < 0 || nowMs < lastTickMs_) {
        lastTickMs_ = nowMs;
        return;
    }
    // Milliseconds to model seconds: 250 ms at speed 4 advance the model by 1.0 s.
    model_.advance(static_cast<double>(nowMs - lastTickMs_) / 1000.0 * speed_);
    lastTickMs_ = nowMs;
}

std::vector<Outgoing> Simulator::takeDue(int64_t nowMs)
{
    std::vector<Outgoing> due;
    while (!out_.empty() && out_.front().atMs <= nowMs) {
        due.push_back(std::move(out_.front()));
        out_.pop_front();
    }
    return due;
}

int64_t Simulator::nextDueMs() const { return out_.empty() ? -1 : out_.front().atMs; }

// Sets one fault from its argument: "3" gives three frames, "2.5s" at nowMs 10000 gives untilMs
// 12500, and "off" clears both. Each form resets the other field, because active() is true when
// either one holds. On an error the fault keeps its earlier setting.
std::string Simulator::faultCommand(FaultWindow* fault, const std::vector<std::string>& args, int64_t nowMs)
{
    if (args.size() < 2)
        return "error " + args[0] + " needs N, Ts or off";
    const std::string& what = args[1];
    if (what == "off") {
        *fault = FaultWindow{};
        return "ok";
    }
    if (what.back() == 's') {
        double seconds = 0;
        if (!parseSeconds(what.substr(0, what.size() - 1), &seconds))
            return "error bad duration " + what;
        fault->frames = 0;
        fault->untilMs = nowMs + static_cast<int64_t>(seconds * 1000.0);
        return "ok";
    }
    long long frames = 0;
    if (!parseInt(what, 0, 1000000, &frames))
        return "error bad count " + what;
    fault->frames = frames;
    fault->untilMs = 0;
    return "ok";
}

std::string Simulator::execute(const std::string& line, int64_t nowMs)
{
    const std::vector<std::string> args = split(line);
    if (args.empty())
        return "error empty command";
    const std::string& cmd = args[0];
    // Questions leave no trace; everything that changes the dryer is noted in the log.
    if (log_ && cmd != "get" && cmd != "stats" && cmd != "setup" && cmd != "help" && cmd != "switches" && cmd != "lights" &&
        cmd != "voltages" && cmd != "settings")
        log_->note("control " + line);
    long long a = 0, b = 0;

    if (cmd == "help")
        return kHelp;
    if (cmd == "quit") {
        quit_ = true;
        return "ok";
    }
    if (cmd == "warn" || cmd == "shutdown") {
        if (args.size() != 3 || !parseInt(args[1], 0, 255, &a) || !parseInt(args[2], 0, 255, &b))
            return "error usage: " + cmd + " NODE ID";
        model_.setWarning(static_cast<uint8_t>(a), static_cast<uint8_t>(b));
        if (cmd == "shutdown")
            model_.setRunning(false);
        return "ok";
    }
    if (cmd == "clear") {
        model_.setWarning(0, 0);
        return "ok";
    }
    if (cmd == "run" || cmd == "model") {
        if (args.size() != 2 || (args[1] != "on" && args[1] != "off"))
            return "error usage: " + cmd + " on|off";
        if (cmd == "run")
            model_.setRunning(args[1] == "on");
        else
            model_.setFrozen(args[1] == "off");
        return "ok";
    }
    if (cmd == "silence") {
        double seconds = 0;
        if (args.size() != 2 || !parseSeconds(args[1], &seconds))
            return "error usage: silence SECONDS";
        // Counted from now and replacing the earlier limit, so "silence 0" ends a running silence
        // at once.
        silentUntilMs_ = nowMs + static_cast<int64_t>(seconds * 1000.0);
        return "ok";
    }
    if (cmd == "unplug") {
        double seconds = 0;
        if (args.size() != 2 || !parseSeconds(args[1], &seconds) || seconds > 3600)
            return "error usage: unplug SECONDS (up to 3600)";
        unpluggedUntilMs_ = nowMs + static_cast<int64_t>(seconds * 1000.0);
        unplugRequested_ = true;
        out_.clear(); // what was on its way goes with the cable
        return "ok";
    }
    if (cmd == "burst") {
        size_t length = 400;
        if (args.size() >= 3) {
            if (!parseInt(args[2], 1, 4096, &a))
                return "error burst length must be 1 to 4096";
            length = static_cast<size_t>(a);
        }
        // Only the name and first argument are passed on; min covers a bare "burst", for which
        // faultCommand reports the missing argument. The length is stored only after an "ok", so a
        // refused command changes nothing. Without LEN it goes back to 400.
        const std::string answer = faultCommand(&burst_, {args.begin(), args.begin() + std::min<size_t>(2, args.size())}, nowMs);
        if (answer == "ok")
            burstLength_ = length;
        return answer;
    }
    if (cmd == "bad-crc")
        return faultCommand(&badCrc_, args, nowMs);
    if (cmd == "noise")
        return faultCommand(&noise_, args, nowMs);
    if (cmd == "fragment") {
        size_t length = 330;
        if (args.size() >= 3) {
            if (!parseInt(args[2], 1, 330, &a))
                return "error fragment length must be 1 to 330";
            length = static_cast<size_t>(a);
        }
        const std::string answer = faultCommand(&fragment_, {args.begin(), args.begin() + std::min<size_t>(2, args.size())}, nowMs);
        if (answer == "ok")
            fragmentLength_ = length;
        return answer;
    }
    if (cmd == "split") {
        int64_t delay = 500;
        if (args.size() >= 3) {
            if (!parseInt(args[2], 0, 10000, &a))
                return "error split delay must be 0 to 10000 ms";
            delay = a;
        }
        const std::string answer = faultCommand(&split_, {args.begin(), args.begin() + std::min<size_t>(2, args.size())}, nowMs);
        if (answer == "ok")
            splitDelayMs_ = delay;
        return answer;
    }
    if (cmd == "dryer") {
        DryerVariant variant;
        if (args.size() < 2 || args.size() > 3 || !parseVariant(args[1], &variant))
            return "error usage: dryer tower1|tower2|tower3|roundbin [FANHEATERS]";
        if (args.size() == 3 && (!parseNumber(args[2], &a) || fanHeaterCodeFor(static_cast<int>(a)) < 0))
            return "error fan/heaters must be 1, 2, 3, 4 or 6";
        model_.setVariant(variant, args.size() == 3 ? static_cast<int>(a) : 0);
        return "ok";
    }
    if (cmd == "fan-heaters") {
        if (args.size() != 2 || !parseNumber(args[1], &a) || !model_.setFanHeaters(static_cast<int>(a)))
            return "error fan/heaters must be 1, 2, 3, 4 or 6";
        return "ok";
    }
    if (cmd == "set" || cmd == "set16" || cmd == "setbe16") {
        if (args.size() < 3 || !parseInt(args[1], 0, dryer::off::lastByte, &a))
            return "error usage: " + cmd + " OFFSET VALUE";
        std::vector<uint8_t> bytes;
        if (cmd == "set") {
            for (size_t i = 2; i < args.size(); ++i) {
                if (!parseInt(args[i], 0, 255, &b))
                    return "error bad byte " + args[i];
                bytes.push_back(static_cast<uint8_t>(b));
            }
        } else {
            // The range takes signed and unsigned 16-bit values alike: -1 and 65535 both give the
            // bytes FF FF.
            if (args.size() != 3 || !parseInt(args[2], -32768, 65535, &b))
                return "error bad value " + (args.size() > 2 ? args[2] : "");
            // 300 is 0x012C, so lo is 2C and hi is 01: set16 stores 2C 01 and setbe16 stores 01
            // 2C.
            const uint8_t lo = static_cast<uint8_t>(b & 0xFF), hi = static_cast<uint8_t>((b >> 8) & 0xFF);
            bytes = cmd == "set16" ? std::vector<uint8_t>{lo, hi} : std::vector<uint8_t>{hi, lo};
        }
        if (!model_.setBytes(static_cast<int>(a), bytes.data(), bytes.size(), true))
            return "error beyond the image";
        return "ok";
    }
    if (cmd == "unpin") {
        if (args.size() == 2 && args[1] == "all") {
            model_.unpinAll();
            return "ok";
        }
        b = 1;
        if (args.size() < 2 || args.size() > 3 || !parseInt(args[1], 0, dryer::off::lastByte, &a) ||
            (args.size() == 3 && !parseInt(args[2], 1, 331, &b)))
            return "error usage: unpin OFFSET [COUNT] | unpin all";
        model_.unpin(static_cast<int>(a), static_cast<size_t>(b));
        return "ok";
    }
    if (cmd == "get") {
        b = 1;
        // The order of the tests matters: the limit for COUNT uses a, which the test before it has
        // filled in. At the last offset the limit is 1, so the loop below stays inside the image.
        if (args.size() < 2 || args.size() > 3 || !parseInt(args[1], 0, dryer::off::lastByte, &a) ||
            (args.size() == 3 && !parseInt(args[2], 1, dryer::off::lastByte + 1 - a, &b)))
            return "error usage: get OFFSET [COUNT]";
        std::string answer = "ok";
        char hex[4];
        for (long long i = 0; i < b; ++i) {
            std::snprintf(hex, sizeof hex, " %02X", model_.byte(static_cast<int>(a + i)));
            answer += hex;
        }
        return answer;
    }
    if (cmd == "setup")
        return setup_.report();
    if (cmd == "knob")
        return model_.knob(args);
    if (cmd == "settings")
        return model_.settingsReport();
    if (cmd == "stats") {
        const LinkCounters& c = counters_;
        return "ok received=" + std::to_string(c.received) + " command=" + std::to_string(c.command) +
               " keepalive=" + std::to_string(c.keepAlive) + " resync=" + std::to_string(c.resync) +
               " malformed=" + std::to_string(c.malformed) + " sent=" + std::to_string(c.sent);
    }
    // Tried last, so a name handled above never gets here. A true result means the command was
    // taken and its reply is in answer.
    if (std::string answer; model_.diagnosticsCommand(args, &answer))
        return answer;
    return "error unknown command " + cmd;
}

} // namespace sim
