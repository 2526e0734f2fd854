/*
 * Holds the one Hub, built on first use and shared by all callers.
 */
#include "ScreenHub.h"

namespace screens {

Hub& hub()
{
    static Hub instance;
    return instance;
}

} // namespace screens
