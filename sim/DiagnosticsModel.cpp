/*
 * Simulates the board's diagnostics: which light outputs are on or shorted, how the switch inputs
 * stand, and what voltage the meter roll output has. publishDiagnostics() works the outputs out
 * from the running state and lays the overrides in diag_ over them. diagnosticsCommand() answers
 * text commands: the switch and voltage commands write image_ directly, while the light command
 * changes the masks in diag_ and then calls publish(). Outputs are handled throughout as an index
 * from 0 to 15, which two helpers translate into a byte and bit.
 */
#include "sim/DryerModel.h"

#include "link/DryerState.h"

#include <cstdio>
#include <cstdlib>

namespace sim {

namespace off = dryer::off;

namespace {

// Output k (0 = J1-01 .. 7 = J1-08, 8 = J2-01 .. 15 = J2-08): J1-0n drives bit n - 1
// of bytes 239 (activated) and 177 (shorted), J2-0n bit 8 - n of 240 and 178.
struct Bit {
    int byte;
    int bit;
};
// The second connector runs backwards: index 8 (J2-01) is bit 7 of the second byte and index 15
// (J2-08) is bit 0.
Bit activatedBit(int k) { return k < 8 ? Bit{off::lightOutputActivated, k} : Bit{off::lightOutputActivated + 1, 15 - k}; }
Bit shortedBit(int k) { return k < 8 ? Bit{off::lightOutputShorted, k} : Bit{off::lightOutputShorted + 1, 15 - k}; }

// Accepts exactly five characters and writes the index only on success. J2-03 gives 1 * 8 + 2 =
// 10.
bool parseOutput(const std::string& name, int* k)
{
    if (name.size() != 5 || name[0] != 'J' || (name[1] != '1' && name[1] != '2') || name[2] != '-' || name[3] != '0' ||
        name[4] < '1' || name[4] > '8')
        return false;
    *k = (name[1] - '1') * 8 + (name[4] - '1');
    return true;
}

// The inverse of parseOutput(): 10 / 8 + 1 = 2 and 10 % 8 + 1 = 3 give J2-03 again.
std::string outputName(int k)
{
    char s[8];
    std::snprintf(s, sizeof s, "J%d-0%d", k / 8 + 1, k % 8 + 1);
    return s;
}

// The switch inputs as the board wires them: per connector, pins 1 to 9.
struct Switch {
    const char* name;
    Bit at;
};
// clang-format off
constexpr Switch kSwitches[] = {
    {"J3-04", {182, 0}}, {"J3-05", {182, 7}}, {"J3-06", {182, 6}}, {"J3-07", {182, 5}}, {"J3-08", {182, 4}},
    {"J3-09", {182, 3}},
    {"J4-01", {182, 2}}, {"J4-02", {182, 1}}, {"J4-03", {181, 7}}, {"J4-04", {181, 6}}, {"J4-05", {181, 5}},
    {"J4-06", {181, 4}}, {"J4-07", {181, 3}}, {"J4-08", {181, 2}}, {"J4-09", {181, 1}},
    {"J5-01", {181, 0}}, {"J5-02", {180, 7}}, {"J5-03", {180, 6}}, {"J5-04", {180, 5}}, {"J5-05", {180, 4}},
    {"J5-06", {180, 3}}, {"J5-07", {180, 2}}, {"J5-08", {180, 1}}, {"J5-09", {180, 0}},
    {"J6-01", {179, 7}}, {"J6-02", {179, 6}}, {"J6-03", {179, 5}}, {"J6-04", {179, 4}}, {"J6-05", {179, 3}},
    {"J6-06", {179, 2}}, {"J6-07", {179, 1}}, {"J6-08", {179, 0}}, {"J6-09", {183, 0}},
    {"mr-push", {183, 4}}, {"mr-left", {183, 5}}, {"mr-right", {183, 6}},
    {"dip-manual", {183, 1}}, {"dip-aux", {183, 2}}, {"dip-defaults", {183, 3}},
};
// clang-format on

const Switch* findSwitch(const std::string& name)
{
    for (const Switch& s : kSwitches)
        if (name == s.name)
            return &s;
    return nullptr;
}

std::string joined(const std::string& acc, const std::string& name) { return acc.empty() ? name : acc + "," + name; }

} // namespace

void DryerModel::loadSwitchDefaults()
{
    // The selector switches of every fan/heater in AUTO (fan and burner).
    for (const char* pin : {"J6-03", "J5-07", "J5-09", "J5-03", "J5-05", "J4-03", "J4-07", "J4-09", "J4-05", "J3-07",
                            "J3-09", "J3-05"}) {
        // The result is used without a null test, so each pin listed above must also be in
        // kSwitches. The bits are ORed in, which leaves the other switches as they are.
        const Switch* s = findSwitch(pin);
        image_[static_cast<size_t>(s->at.byte)] |= static_cast<uint8_t>(1u << s->at.bit);
    }
}

void DryerModel::publishDiagnostics()
{
    const bool batch = byte(off::dryingMode) != 0;
    // Outside batch mode the dryer unloads whenever it runs; in batch mode only during stage 3.
    const bool unloading = running_ && (!batch || batchStage_ == 3);
    const bool filling = running_ && !batch && loading_;
    uint16_t on = 0;
    auto set = [&on](int k) { on = static_cast<uint16_t>(on | 1u << k); };
    const int count = fanHeaters();
    // A stopped dryer sets no fan or burner. The index falls by two per unit: n = 1 gives fan 12
    // (J2-05) and burner 11 (J2-04), n = 6 gives fan 2 (J1-03) and burner 1 (J1-02).
    for (int n = 1; n <= count && running_; ++n) {
        // FAN n and BURNER n: J2-05 / J2-04 for #1, J2-03 / J2-02 for #2, J2-01 / J1-08
        // for #3, then J1-07 / J1-06, J1-05 / J1-04, J1-03 / J1-02.
        const int fan = 14 - 2 * n;
        set(fan);
        if (burner_[n - 1])
            set(fan - 1);
    }
    // Indices 13, 14 and 15 are J2-06, J2-07 and J2-08.
    if (filling)
        set(13);
    if (unloading)
        set(14);
    if (running_)
        set(15);
    // The overrides come after the computed state, so they hold even while the dryer is stopped.
    // An output in neither mask keeps its computed value.
    on = static_cast<uint16_t>((on & ~diag_.forcedOff) | diag_.forcedOn);
    uint8_t activated[2] = {0, 0}, shorted[2] = {0, 0};
    for (int k = 0; k < 16; ++k) {
        // The same output can sit at different byte offsets for activated and shorted, so each is
        // looked up separately; subtracting the base offset leaves 0 or 1 as the array index.
        const Bit a = activatedBit(k), s = shortedBit(k);
        if (on >> k & 1)
            activated[a.byte - off::lightOutputActivated] |= static_cast<uint8_t>(1u << a.bit);
        if (diag_.shorted >> k & 1)
            shorted[s.byte - off::lightOutputShorted] |= static_cast<uint8_t>(1u << s.bit);
    }
    put(off::lightOutputActivated, activated[0]);
    put(off::lightOutputActivated + 1, activated[1]);
    put(off::lightOutputShorted, shorted[0]);
    put(off::lightOutputShorted + 1, shorted[1]);
}

// Converts a 0 to 255 setting to 0 to 10 V. With minimum 51, maximum 204 and speed 50 the value is
// 51 + 76.5, cut to 127, which gives about 4.98 V.
double DryerModel::outputVolts() const
{
    // While the terminal adjusts a limit the board drives the output at it.
    const int control = byte(off::counterControl);
    const int maximum = byte(off::meterRollVoltage236), minimum = byte(off::meterRollVoltage237);
    // Starting from the minimum also covers control 2, which neither branch below handles.
    int value = minimum;
    if (control == 1)
        value = maximum;
    else if (control != 2)
        value = static_cast<int>(minimum + (maximum - minimum) * byte(off::meterRollSpeed) / 100.0);
    return value * 10.0 / 255.0;
}

// Returns true when the command belongs here, even if its arguments are wrong and the answer is a
// usage error. False leaves the answer untouched. The caller must pass at least one argument,
// since args[0] is read at once.
bool DryerModel::diagnosticsCommand(const std::vector<std::string>& args, std::string* answer)
{
    const std::string& cmd = args[0];
    char buf[160];
    if (cmd == "switch") {
        // The lookup gives null unless there are exactly three arguments, so the test below stops
        // before it reads a missing args[2].
        const Switch* s = args.size() == 3 ? findSwitch(args[1]) : nullptr;
        if (!s || (args[2] != "on" && args[2] != "off" && args[2] != "toggle")) {
            *answer = "error usage: switch J3-04..J6-09|mr-push|mr-left|mr-right|dip-manual|dip-aux|dip-defaults on|off|toggle";
            return true;
        }
        uint8_t& b = image_[static_cast<size_t>(s->at.byte)];
        const uint8_t mask = static_cast<uint8_t>(1u << s->at.bit);
        // A set bit means closed; toggle takes the opposite of the present bit.
        const bool closed = args[2] == "toggle" ? !(b & mask) : args[2] == "on";
        b = static_cast<uint8_t>(closed ? b | mask : b & ~mask);
        *answer = "ok";
        return true;
    }
    if (cmd == "switches") {
        std::string closed;
        // Names come out in table order, not in the order of the bits.
        for (const Switch& s : kSwitches)
            if (byte(s.at.byte) >> s.at.bit & 1)
                closed = joined(closed, s.name);
        std::snprintf(buf, sizeof buf, "ok 179=%02X 180=%02X 181=%02X 182=%02X 183=%02X closed=", byte(179), byte(180),
                      byte(181), byte(182), byte(183));
        *answer = buf + closed;
        return true;
    }
    if (cmd == "light") {
        int k = 0;
        // The count is checked before any argument is read. Only activated accepts auto, because a
        // short has no computed state to fall back to.
        const bool ok = args.size() == 4 && parseOutput(args[1], &k) &&
                        ((args[2] == "activated" && (args[3] == "on" || args[3] == "off" || args[3] == "auto")) ||
                         (args[2] == "shorted" && (args[3] == "on" || args[3] == "off")));
        if (!ok) {
            *answer = "error usage: light J1-01..J2-08 activated on|off|auto | light J1-01..J2-08 shorted on|off";
            return true;
        }
        const uint16_t bit = static_cast<uint16_t>(1u << k);
        if (args[2] == "shorted") {
            diag_.shorted = static_cast<uint16_t>(args[3] == "on" ? diag_.shorted | bit : diag_.shorted & ~bit);
        } else {
            // Each word updates both masks: on sets forcedOn and clears forcedOff, off does the
            // reverse, and auto clears both. An output is therefore never in both masks.
            diag_.forcedOn = static_cast<uint16_t>(args[3] == "on" ? diag_.forcedOn | bit : diag_.forcedOn & ~bit);
            diag_.forcedOff = static_cast<uint16_t>(args[3] == "off" ? diag_.forcedOff | bit : diag_.forcedOff & ~bit);
        }
        publish();
        *answer = "ok";
        return true;
    }
    if (cmd == "lights") {
        std::string activated, shorted;
        // Reads the published bytes rather than diag_, so the list includes outputs the running
        // state switched on.
        for (int k = 0; k < 16; ++k) {
            const Bit a = activatedBit(k), s = shortedBit(k);
            if (byte(a.byte) >> a.bit & 1)
                activated = joined(activated, outputName(k));
            if (byte(s.byte) >> s.bit & 1)
                shorted = joined(shorted, outputName(k));
        }
        *answer = "ok activated=" + activated + " shorted=" + shorted;
        return true;
    }
    if (cmd == "voltage") {
        char* end = nullptr;
        // With a wrong argument count, end stays null and the test below fails. Trailing
        // characters as in 12x leave end short of the terminator, and a number too large for long
        // is capped by strtol and fails the range test.
        const long v = args.size() == 3 ? std::strtol(args[2].c_str(), &end, 10) : -1;
        if (args.size() != 3 || (args[1] != "min" && args[1] != "max") || !end || *end != '\0' || v < 0 || v > 255) {
            *answer = "error usage: voltage min|max 0..255";
            return true;
        }
        image_[args[1] == "min" ? off::meterRollVoltage237 : off::meterRollVoltage236] = static_cast<uint8_t>(v);
        *answer = "ok";
        return true;
    }
    if (cmd == "voltages") {
        std::snprintf(buf, sizeof buf, "ok min=%d max=%d control=%d output=%.2f", byte(off::meterRollVoltage237),
                      byte(off::meterRollVoltage236), byte(off::counterControl), outputVolts());
        *answer = buf;
        return true;
    }
    return false;
}

} // namespace sim
