/*
 * Holds the program's one Hooks object, made on the first call.
 */
#include "shell/Hooks.h"

namespace shell {

Hooks& hooks()
{
    static Hooks instance;
    return instance;
}

} // namespace shell
