#pragma once
// The Display I/O's own inputs and outputs as the service dialogs see them: the
// switch inputs (bytes 179 to 183), the light outputs (activated 239-240, shorted
// 177-178) and the meter-roll output voltage.
//
// Light outputs follow the model (fan and burner relays of the fan/heaters that run,
// LOAD while filling, UNLOAD while unloading, START while running) unless a command
// forces one; shorted outputs and the switches change only by command.
//
// Commands (answers "ok ..." / "error ..."):
//   switch PIN on|off|toggle   a switch input: J3-04 .. J6-09, mr-push, mr-left, mr-right,
//                              dip-manual, dip-aux, dip-defaults
//   switches                   "ok 179=HH 180=HH 181=HH 182=HH 183=HH closed=PIN,PIN,..."
//   light OUTPUT activated on|off|auto, light OUTPUT shorted on|off
//                              OUTPUT: J1-01 .. J1-08, J2-01 .. J2-08
//   lights                     "ok activated=J1-02,.. shorted=.."
//   voltage min|max VALUE      the board's stored limits (bytes 237 / 236), 0 to 255
//   voltages                   "ok min=N max=N control=N output=V.VV"
#include <cstdint>

namespace sim {

struct DiagnosticsState {
    uint16_t forcedOn = 0;  // light outputs forced on, bit per output (J1-01 = bit 0 .. J2-08 = bit 15)
    uint16_t forcedOff = 0; // forced off
    uint16_t shorted = 0;   // reported shorted
};

} // namespace sim
