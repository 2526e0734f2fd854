#include "Terminal.h"

#include "ChildWindows.h"
#include "Hooks.h"

namespace shell {

void installScreens()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
}

} // namespace shell
