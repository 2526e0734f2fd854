// TervelDryer: the grain dryer's operator terminal.
#include "shell/Terminal.h"

int main(int argc, char** argv)
{
    return shell::runTerminal(argc, argv);
}
