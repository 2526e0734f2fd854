#include "DryerState.h"

namespace link {

DryerState& dryerState()
{
    static DryerState state;
    return state;
}

DecoderState& decoderState()
{
    static DecoderState state;
    return state;
}

LinkState& linkState()
{
    static LinkState state;
    return state;
}

} // namespace link
