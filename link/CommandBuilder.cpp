#include "link/CommandBuilder.h"

#include "link/Crc16.h"

#include <algorithm>

namespace dryer {

namespace {
// Items end at 110 at most: ordinary items start below 100 and take at most 7 bytes,
// the clock comes after at most 92 bytes, and setting285 adds 4 regardless.
constexpr int kMaxItemsEnd = static_cast<int>(kMaxCommandFrameSize) - 2;
} // namespace

uint8_t valueByte(const DryerState& state, const ItemDef& def, int b)
{
    const int k = def.sourceOffset + b;
    switch (def.source) {
    case ValueSource::pending:
        return state.pending[k].load(std::memory_order_relaxed);
    case ValueSource::status:
        return state.status[k].load(std::memory_order_relaxed);
    case ValueSource::selectionThenStatus:
        if (b == 0) // bits 6 and 7 are the knob's, the dryer's own
            return state.pending[off::meterRollModeBits].load(std::memory_order_relaxed) & 0x3F;
        return state.status[k].load(std::memory_order_relaxed);
    case ValueSource::statusPercent:
        return std::min<uint8_t>(state.status[k].load(std::memory_order_relaxed), 100);
    }
    return 0;
}

bool buildCommandFrame(uint8_t* tx, DryerState& state)
{
    int pos = 2;
    int count = 0;
    for (int i = 0; i < kItemCount; ++i) {
        const Item item = static_cast<Item>(i);
        const ItemDef& def = kItems[i];
        if (!state.flag(item)) // acquire: the value bytes were stored before the flag
            continue;
        if (pos >= kPackingLimit && !def.packRegardless)
            continue; // stays raised for a later cycle
        if (pos + 3 + def.length > kMaxItemsEnd)
            continue; // cannot happen with this table; keeps the buffer safe regardless
        tx[pos++] = static_cast<uint8_t>(def.address >> 8);
        tx[pos++] = static_cast<uint8_t>(def.address & 0xFF);
        tx[pos++] = def.length;
        for (int b = 0; b < def.length; ++b)
            tx[pos++] = valueByte(state, def, b);
        ++count;
        if (def.oneShot)
            state.clearFlag(item);
    }
    tx[0] = static_cast<uint8_t>(pos + 2);
    tx[1] = static_cast<uint8_t>(count);
    return count != 0;
}

bool buildCommandFrame(uint8_t* tx)
{
    return buildCommandFrame(tx, dryerState());
}

size_t makeKeepAliveFrame(uint8_t* out)
{
    // A command frame without items, padded to the shortest length the dryer takes.
    out[0] = static_cast<uint8_t>(kKeepAliveFrameSize);
    out[1] = 0;
    out[2] = 0;
    out[3] = 0;
    out[4] = 0;
    appendCrc(out, 5);
    return kKeepAliveFrameSize;
}

size_t makeResyncFrame(uint8_t* out)
{
    out[0] = 0x06;
    out[1] = 0x00;
    appendCrc(out, 2);
    return kResyncFrameSize;
}

} // namespace dryer
