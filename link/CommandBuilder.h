#pragma once
// The command builder: packs every raised command item into the reply frame, in the
// order of the item table, up to the size limit. And the two fixed frames.
#include "link/DryerState.h"

#include <cstddef>
#include <cstdint>

namespace dryer {

// An item is only started while the write position is below this (except the items
// packed regardless: fanHeaterCount, clock and setting285).
constexpr int kPackingLimit = 100;
// The longest frame the table allows, CRC included.
constexpr size_t kMaxCommandFrameSize = 112;
constexpr size_t kTransmitBufferSize = kMaxCommandFrameSize;

// Fills tx (kTransmitBufferSize bytes) with a command frame without its CRC: byte 0 is
// the total length with the CRC, byte 1 the number of items. Clears the flags of the
// one-shot items it packs. Returns true when the frame holds at least one item.
bool buildCommandFrame(uint8_t* tx);
bool buildCommandFrame(uint8_t* tx, DryerState& state);

// Value byte b of an item as the builder packs it now; the decoder compares echoes with it.
uint8_t valueByte(const DryerState& state, const ItemDef& def, int b);

// The keep-alive frame 07 00 00 00 00 91 C0 and the resync frame 06 00 02 10 (its
// first byte says 6 though it is 4 bytes long; the Display I/O expects exactly that).
constexpr size_t kKeepAliveFrameSize = 7;
constexpr size_t kResyncFrameSize = 4;
// Write the frame into out (room for its size) and return the number of bytes.
size_t makeKeepAliveFrame(uint8_t* out);
size_t makeResyncFrame(uint8_t* out);

} // namespace dryer
