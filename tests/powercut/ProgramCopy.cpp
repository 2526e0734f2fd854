// program_copy: the boot loader's copy of the program files at the end of an upload
// (boot::copyProgramFile for each of them, in its order), for the power-loss script.
//   program_copy FROM_FOLDER TO_FOLDER      prints "copied NAME" or "failed NAME"
#include "bootloader/ProgramFiles.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: program_copy FROM_FOLDER TO_FOLDER\n");
        return 2;
    }
    int failed = 0;
    for (std::string_view name : boot::kProgramFiles) {
        const bool ok = boot::copyProgramFile(argv[1], argv[2], name);
        std::printf("%s %.*s\n", ok ? "copied" : "failed", static_cast<int>(name.size()), name.data());
        std::fflush(stdout);
        failed += ok ? 0 : 1;
    }
    return failed == 0 ? 0 : 1;
}
