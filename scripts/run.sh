#!/usr/bin/env bash
# Builds the terminal and runs it against the simulated dryer: in a window of its own
# when there is a display; without one headless, showing what it sends the dryer, one
# line per frame from the simulator's log. Extra arguments go to TervelDryer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)" --target TervelDryer dryer-sim

options=(--simulate)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  options=(-platform offscreen --simulate --sim-print)
  echo "No display: the terminal runs headless; the frames it sends the dryer follow."
fi
echo "Terminal and simulated dryer running; Ctrl-C (or closing the window) ends both."
exec build/bin/TervelDryer "${options[@]}" "$@"
