/*
 * Keeps one table of hooks for the whole process, created with nothing set at its first use.
 */
#include "Hooks.h"

namespace shell {

Hooks& hooks()
{
    static Hooks instance;
    return instance;
}

bool openTemperatureEditor(QWidget* owner, const TemperatureEdit& edit)
{
    if (!hooks().temperatureEditor)
        return false;
    // The copy keeps the running function alive even if the hook is replaced while the editor is
    // open.
    auto editor = hooks().temperatureEditor;
    editor(owner, edit);
    return true;
}

} // namespace shell
