// Runs browser_test.py with this build's terminal and simulator. A program of the
// build, so that the test command's stages find the test's executable among the
// targets they build.
#include <cstdio>
#include <unistd.h>

int main()
{
    execl(PYTHON3, PYTHON3, BROWSER_TEST_SCRIPT, "--terminal", TERVEL_DRYER_BINARY, "--sim", DRYER_SIM_BINARY,
          static_cast<char*>(nullptr));
    std::perror("cannot run " PYTHON3);
    return 127;
}
