#include "Hooks.h"

#include <map>

namespace shell {

Hooks& hooks()
{
    static Hooks instance;
    return instance;
}

namespace {
std::map<int, DialogOpener>& openers()
{
    static std::map<int, DialogOpener> map;
    return map;
}
} // namespace

void setDialogOpener(int dialogId, DialogOpener opener)
{
    openers()[dialogId] = std::move(opener);
}

bool openDialog(int dialogId, QWidget* owner, int argument)
{
    auto it = openers().find(dialogId);
    if (it == openers().end() || !it->second)
        return false;
    // A copy: the opener may replace itself while its dialog runs.
    DialogOpener opener = it->second;
    opener(owner, argument);
    return true;
}

bool openTemperatureEditor(QWidget* owner, const TemperatureEdit& edit)
{
    if (!hooks().temperatureEditor)
        return false;
    auto editor = hooks().temperatureEditor;
    editor(owner, edit);
    return true;
}

} // namespace shell
