#pragma once
// The terminal program's start-up, message loop and end.

namespace shell {

// Returns the exit code: that of the message loop, 0 when another terminal runs on the
// same root, 2 for a bad command line, 1 when the volume root cannot be used.
int runTerminal(int argc, char** argv);

} // namespace shell
