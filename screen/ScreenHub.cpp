/*
 * Gives all callers the same Hub, built on the first call.
 */
#include "screen/ScreenHub.h"

namespace screens {

Hub& hub()
{
    static Hub instance;
    return instance;
}

} // namespace screens
