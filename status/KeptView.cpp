/*
 * Copies the status bytes, the unit flag and the text revision into one value, so that KeptView
 * can detect a change by plain comparison.
 */
#include "status/KeptView.h"

#include "text/Text.h"

namespace status {

ViewInputs currentViewInputs()
{
    const dryer::DryerState& s = dryer::dryerState();
    ViewInputs in;
    for (size_t i = 0; i < in.status.size(); ++i)
        in.status[i] = s.u8(static_cast<int>(i));
    in.si = dryer::decoderState().siUnits.load(std::memory_order_relaxed) != 0;
    in.texts = text::textsRevision();
    return in;
}

} // namespace status
