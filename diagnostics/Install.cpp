/*
 * Gives the screen code its openers for four diagnostics dialogs, keyed by dialog id. Each opener
 * passes on the owner widget and ignores its int argument.
 */
#include "diagnostics/Diagnostics.h"

#include "screen/Dialogs.h"

namespace diagnostics {

void installDiagnostics()
{
    namespace id = screen::dialogId;
    screen::setDialogOpener(id::systemDiagnostics, [](QWidget* owner, int) { runDiagnostics(owner); });
    screen::setDialogOpener(id::setTimeDate, [](QWidget* owner, int) { runClock(owner); });
    screen::setDialogOpener(id::clearBatchCounter, [](QWidget* owner, int) { runBatchCounter(owner); });
    screen::setDialogOpener(id::cycledSampler, [](QWidget* owner, int) { runCycledSampler(owner); });
}

} // namespace diagnostics
