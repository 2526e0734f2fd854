#include "DryerState.h"

namespace dryer {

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

} // namespace dryer
