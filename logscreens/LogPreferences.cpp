/*
 * Each getter returns the bound byte when its pointer is set and otherwise a default kept here.
 * The choice is made anew at every call, so a reference taken before bindPreferences() goes on
 * pointing at the old byte.
 */
#include "logscreens/LogPreferences.h"

#include "platform/Registry.h"

namespace logscreens {

namespace {
struct Own {
    uint8_t traces = 0, scale = 0, sampleTime = 10;
};
Own& own()
{
    static Own o;
    return o;
}
LogPreferences& bound()
{
    static LogPreferences p;
    return p;
}
} // namespace

void bindPreferences(const LogPreferences& prefs)
{
    bound() = prefs;
}

uint8_t& graphTraces()
{
    return bound().graphTraces ? *bound().graphTraces : own().traces;
}

uint8_t& graphHorizontalScale()
{
    return bound().graphHorizontalScale ? *bound().graphHorizontalScale : own().scale;
}

uint8_t& dataLogSampleTime()
{
    return bound().dataLogSampleTime ? *bound().dataLogSampleTime : own().sampleTime;
}

void savePreference(const char* valueName, uint8_t value)
{
    if (bound().save)
        bound().save(valueName, value);
    else
        platform::registryWriteByte(valueName, value);
}

} // namespace logscreens
