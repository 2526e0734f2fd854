#pragma once
// The Display I/O's side of the link, without the port: takes the terminal's frames,
// logs and stores them, and says what to write back and when. Faults and the control
// commands live here so tests can drive them in-process.
//
// Control commands (one per line; the answer is one line, "ok ..." or "error ..."):
//   warn NODE ID            raise warning ID of node NODE (warningNode, warningCode)
//   clear                   clear the warning (same as warn 0 0)
//   shutdown NODE ID        raise the warning and stop the dryer
//   run on|off              start or stop the dryer
//   silence SECONDS         answer nothing for SECONDS (frames are still logged and stored)
//   bad-crc N|Ts|off        the next N status frames (or those of T seconds) have a wrong CRC
//   fragment N|Ts|off [LEN] send only the first LEN bytes of the status frame (default 330)
//   split N|Ts|off [MS]     send 330 bytes of the status frame, and its last byte MS ms
//                           later (default 500: after the terminal's next read)
//   noise N|Ts|off          1 to 16 random bytes on the line just before each status frame
//   burst N|Ts|off [LEN]    each status frame in the middle of LEN random bytes (default 400)
//   unplug SECONDS          the port vanishes (pty and symlink removed) and a new one
//                           appears at the same path SECONDS later, as a USB serial
//                           adapter pulled and plugged in again
//   dryer tower1|tower2|tower3|roundbin [FANHEATERS]
//   fan-heaters N           1, 2, 3, 4 or 6
//   model on|off            let the dryer model run, or freeze it
//   set OFFSET BYTE...      write raw image bytes and keep the model off them
//   set16 OFFSET VALUE      the same for a value sent low byte first (temperatures)
//   setbe16 OFFSET VALUE    the same for a value sent high byte first
//   unpin OFFSET [COUNT] | unpin all    give bytes back to the model
//   get OFFSET [COUNT]      answers "ok HH HH ..." with the image bytes
//   setup                   answers "ok modules=.. fan-heaters=.. fuel=.. load=.. length=..
//                           grain-inverter=.. cycled-sampler=.. dual-plenum=.. units=..
//                           metering-roll-reverse=.. saved-settings=.."
//   knob up|down [STEPS]    turns the control panel's knob: the selected meter-roll
//                           setpoint moves by STEPS (default 1), within 0 to 100
//   knob select             the knob adjusts the next setpoint (low, main, high)
//   settings                answers "ok mode=.. control=.. burner=.. differential=..
//                           manager=.. unload=MAX/MIN meterroll=HIGH/MAIN/LOW select=.."
//   stats                   answers "ok received=.. command=.. keepalive=.. resync=.. malformed=.. sent=.."
//   switch, switches, light, lights, voltage, voltages: the Display I/O's inputs and
//                           outputs (sim/DiagnosticsModel.h)
//   help                    lists the commands
//   quit                    stops the simulator
// Numbers are decimal or 0x-hexadecimal.
#include "sim/DryerModel.h"
#include "sim/FrameLog.h"
#include "sim/SetupModel.h"
#include "sim/TerminalFrame.h"

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace sim {

struct Outgoing {
    int64_t atMs = 0;
    std::vector<uint8_t> bytes;
};

struct LinkCounters {
    uint64_t received = 0, command = 0, keepAlive = 0, resync = 0, malformed = 0, sent = 0;
};

// A fault that lasts for a number of status frames or until a time.
struct FaultWindow {
    int64_t frames = 0;
    int64_t untilMs = 0;
    bool active(int64_t nowMs) const { return frames > 0 || nowMs < untilMs; }
    void consume()
    {
        if (frames > 0)
            --frames;
    }
};

class Simulator {
public:
    Simulator(DryerModel& model, FrameLog* log, uint32_t seed = 1);

    // One frame (or malformed chunk) from the terminal at nowMs.
    void onFrame(const std::vector<uint8_t>& bytes, int64_t nowMs);
    // Runs the model up to nowMs (real time times the speed factor).
    void tick(int64_t nowMs);

    // Runs one control command and returns the answer line (without newline).
    std::string execute(const std::string& line, int64_t nowMs);

    // Bytes due for the line at or before nowMs, in order.
    std::vector<Outgoing> takeDue(int64_t nowMs);
    // The time the next output is due, or -1.
    int64_t nextDueMs() const;

    bool quitRequested() const { return quit_; }
    const LinkCounters& counters() const { return counters_; }
    void setSpeed(double factor) { speed_ = factor; }
    DryerModel& model() { return model_; }
    // An unplug was asked for since the last call: *untilMs is when the port returns.
    bool takeUnplug(int64_t* untilMs)
    {
        if (!unplugRequested_)
            return false;
        unplugRequested_ = false;
        *untilMs = unpluggedUntilMs_;
        return true;
    }
    const SetupModel& setup() const { return setup_; }

private:
    void reply(int64_t nowMs);
    void enqueue(Outgoing out);
    std::string faultCommand(FaultWindow* fault, const std::vector<std::string>& args, int64_t nowMs);

    DryerModel& model_;
    SetupModel setup_{model_};
    FrameLog* log_;
    std::mt19937 rng_;
    std::deque<Outgoing> out_;
    LinkCounters counters_;
    int64_t lastTickMs_ = -1;
    double speed_ = 1.0;
    int64_t silentUntilMs_ = 0;
    FaultWindow badCrc_, fragment_, noise_, split_, burst_;
    size_t burstLength_ = 400;
    int64_t unpluggedUntilMs_ = 0;
    bool unplugRequested_ = false;
    size_t fragmentLength_ = 330;
    int64_t splitDelayMs_ = 500;
    bool quit_ = false;
};

} // namespace sim
