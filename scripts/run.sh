#!/usr/bin/env bash
# Builds the terminal and runs it against the simulated dryer: the terminal's
# 640 x 480 window on a live simulated Display I/O. Without a display the terminal
# says so and how to run it headless. Extra arguments go to TervelDryer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)" --target TervelDryer dryer-sim card_layout

echo "Terminal and simulated dryer running; close the window or press Ctrl-C to end both."
exec build/bin/TervelDryer --window --simulate "$@"
