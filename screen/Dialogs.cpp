/*
 * Keeps one process-wide table from dialog id to opener, filled by setDialogOpener and read by the
 * other functions; an id whose opener is an empty function counts as absent.
 */
#include "screen/Dialogs.h"

#include <map>

namespace screen {

namespace {
std::map<int, DialogOpener>& openers()
{
    // Built on first use, so a registration made during another source file's static
    // initialisation finds it ready.
    static std::map<int, DialogOpener> map;
    return map;
}
} // namespace

void setDialogOpener(int dialogId, DialogOpener opener)
{
    openers()[dialogId] = std::move(opener);
}

bool dialogExists(int dialogId)
{
    auto it = openers().find(dialogId);
    return it != openers().end() && it->second;
}

std::vector<int> dialogIds()
{
    std::vector<int> ids;
    for (const auto& [id, opener] : openers())
        if (opener)
            ids.push_back(id);
    return ids;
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

} // namespace screen
