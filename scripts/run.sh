#!/usr/bin/env bash
# Builds the terminal and runs it against the simulated dryer: the terminal's
# 640 x 480 window on a live simulated Display I/O. Without a display the terminal
# says so and how to run it headless. Arguments go to TervelDryer; those after "--"
# go to dryer-sim (scripts/run.sh -- --stopped --speed 60).
set -euo pipefail
cd "$(dirname "$0")/.."

terminal_args=()
sim_args=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then
    shift
    for a in "$@"; do sim_args+=(--sim-option "$a"); done
    break
  fi
  terminal_args+=("$1")
  shift
done

# Only what running needs; the tests' libraries are built when they are there.
scripts/setup-deps.sh --run
tests=OFF
if dpkg-query -W -f='${Status}\n' libgtest-dev libgmock-dev libbenchmark-dev 2>/dev/null |
     grep -c '^install ok installed$' | grep -qx 3; then
  tests=ON
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=$tests -DBUILD_BENCH=$tests > /dev/null
cmake --build build -j"$(nproc)" --target TervelDryer dryer-sim card_layout

echo "Terminal and simulated dryer running; close the window or press Ctrl-C to end both."
exec build/bin/TervelDryer --window --simulate ${terminal_args[@]+"${terminal_args[@]}"} ${sim_args[@]+"${sim_args[@]}"}
