#!/usr/bin/env bash
# Builds the terminal and runs it against the simulated dryer. Until the main screen
# exists the terminal has no window of its own; what it sends to the dryer is shown
# here, one line per frame, from the simulator's log. Extra arguments go to TervelDryer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)" --target TervelDryer dryer-sim

platform=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  platform=(-platform offscreen)
fi
echo "Terminal and simulated dryer running; Ctrl-C ends both."
exec build/bin/TervelDryer "${platform[@]}" --simulate --sim-print "$@"
