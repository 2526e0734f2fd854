#pragma once
// The dryer link: the link thread that owns the serial port and runs one cycle per
// wake-up (read, accept, decode, build, purge, write), and the operations the
// user-interface ticks call.
#include "link/Decoder.h"
#include "link/DryerState.h"
#include "link/Effects.h"

#include "platform/Clock.h"
#include "platform/SerialPort.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace dryer {

// Receives the effects of every decoded frame that has any. Runs on the link thread:
// it must not touch widgets; the shell's sink posts to the user-interface thread.
using EffectsSink = std::function<void(const DecodeEffects&)>;
void setEffectsSink(EffectsSink sink);

// Starts the link thread on an open port. Returns false (and starts nothing) for a
// null port; the caller may ignore that: the terminal then runs without a link and
// shows the lost connection after 10 s.
bool openLink(std::unique_ptr<platform::SerialPort> port);
// Opens the device and starts the link; on failure *error says why.
bool openLink(const std::string& device, std::string* error);
bool linkIsOpen();
// Stops and joins the link thread and closes the port. The panel never does this
// (the link ends with the process); tests and an orderly exit do. While command items
// are pending the thread runs one last cycle first, so they are sent once more.
void closeLink();

// The 175 ms tick: every second call wakes the link thread for one cycle.
void linkPulse();
// The 1 s tick's watchdog step: count linkAliveCounter down while above 0.
void linkAliveSecond();
// The 1 s tick's clock step: queue the clock item with this time.
void sendClock(const platform::LocalTime& time);
void sendClock(const platform::LocalTime& time, DryerState& state);

// What one cycle did (tests).
struct CycleResult {
    long bytesRead = 0;
    bool accepted = false;  // a good status frame was decoded
    enum class Sent : uint8_t { keepAlive, command, resync } sent = Sent::keepAlive;
    size_t bytesWritten = 0;
};

// One cycle of the link thread on the given port and state. openLink's thread runs
// exactly this on the process-wide state.
CycleResult runLinkCycle(platform::SerialPort& port, DryerState& state, DecoderState& decoder, LinkState& link,
                         const EffectsSink& sink);

} // namespace dryer
