// dryer-sim: plays the dryer's Display I/O on a pseudo-terminal.
//   dryer-sim --link PATH ...   the link protocol (status frames, command items)
//   dryer-sim --boot PATH ...   the boot loader protocol (node network, firmware)
#include <cstring>

int runLinkSimulator(int argc, char** argv);
int runBootSimulator(int argc, char** argv);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--boot") == 0)
            return runBootSimulator(argc, argv);
    return runLinkSimulator(argc, argv);
}
