// dryer-sim: plays the dryer's Display I/O on a pseudo-terminal.
#include <cstdio>
#include <cstring>

// The link side; weak until it is built into this program, so the boot side builds alone.
[[gnu::weak]] int runLinkSimulator(int argc, char** argv);
int runBootSimulator(int argc, char** argv);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--boot") == 0)
            return runBootSimulator(argc, argv);
    if (!runLinkSimulator) {
        std::fprintf(stderr, "dryer-sim: the link side is not built into this program; use --boot PATH\n");
        return 2;
    }
    return runLinkSimulator(argc, argv);
}
