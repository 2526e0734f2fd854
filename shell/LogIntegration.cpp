/*
 * Connects the data log screens to the shell: hands them the shell's preferences and a way to save
 * them, then registers the factories for the status chart and graph windows and the log dialogs.
 */
#include "shell/LogIntegration.h"

#include "shell/ChildWindows.h"
#include "shell/Preferences.h"

#include "logscreens/GraphScreen.h"
#include "logscreens/LogDialogs.h"
#include "logscreens/LogPreferences.h"
#include "logscreens/LogScreens.h"

namespace shell {

void installLogScreens()
{
    logscreens::LogPreferences prefs;
    // Pointers, not copies: the preferences object must live as long as the screens use them.
    prefs.graphTraces = &preferences().graphTraces;
    prefs.graphHorizontalScale = &preferences().graphHorizontalScale;
    prefs.dataLogSampleTime = &preferences().dataLogSampleTime;
    prefs.save = [](const char* name, uint8_t value) { saveSetting(name, value); };
    logscreens::bindPreferences(prefs);

    setWindowFactory(QLatin1String(cls::averageValues),
                     [](const ChildWindowDef&, QWidget* parent) { return logscreens::createStatusChart(parent); });
    setWindowFactory(QLatin1String(cls::graph),
                     [](const ChildWindowDef&, QWidget* parent) { return logscreens::createGraphWindow(parent); });
    logscreens::registerLogDialogs();
}

} // namespace shell
