#pragma once
// Wires the data log screens in: the status chart and graph windows, the log dialogs
// and the logging steps of the one-second tick.
namespace shell {

void installLogScreens();

} // namespace shell
