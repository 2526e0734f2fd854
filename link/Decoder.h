#pragma once
// The status frame decoder: runs on the link thread after a frame passed its CRC
// check, copies what changed into the status image, confirms pending writes the
// frame echoes, derives the terminal's own values and returns what the
// user-interface thread has to do about it.
#include "link/DryerState.h"
#include "link/Effects.h"

#include <cstdint>

namespace dryer {

// Decodes one status frame (kStatusFrameSize bytes; bytes 0 to 2 are the header and
// 329 to 330 the CRC, neither is looked at) into the process-wide state.
DecodeEffects decodeStatusFrame(const uint8_t* frame);

// The same on explicit state (tests, fuzzing, benchmarks).
DecodeEffects decodeStatusFrame(const uint8_t* frame, DryerState& state, DecoderState& decoder);

// The 1 s tick's step for the shutdown-record hold-off: decrement while above 0.
void shutdownRecordHoldoffSecond();
void shutdownRecordHoldoffSecond(DecoderState& decoder);

// How the decoder walks the frame: one unit per field (arrays are split into their
// entries), in ascending offset order. Exposed so that tests can check the table
// against the field layout.
struct DecodeUnit {
    uint16_t offset;
    uint8_t width;
};
// Number of units and the unit at index i.
int decodeUnitCount();
DecodeUnit decodeUnit(int index);

} // namespace dryer
