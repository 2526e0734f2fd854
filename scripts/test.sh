#!/usr/bin/env bash
# Builds the project and runs every test:
#   1. the normal build (g++) and all tests;
#   2. ThreadSanitizer (g++): the link tests (labels link and link-e2e);
#   3. AddressSanitizer with UndefinedBehaviorSanitizer (clang): all other tests;
#   4. a short libFuzzer run of every fuzz target, from the same clang build;
#   5. the Debian package, made from the normal build and tried on this machine (as
#      root only: it installs and removes the package; packaging/test-package.py);
#   6. the arm64 cross build (scripts/cross.sh) and a choice of its tests under qemu.
# Each stage builds only the targets it runs, and each stage runs even when an earlier
# one failed; the exit code says whether all passed. The summary gives each stage's time.
# Environment: JOBS (default: number of processors), FUZZ_SECONDS per target (30),
# STAGES (default "normal tsan asan fuzz package arm64").
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup-deps.sh || exit 1

JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}
STAGES=${STAGES:-normal tsan asan fuzz package arm64}
export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1
# Sanitizer reports fail the test that caused them.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp ${TSAN_OPTIONS:-}"
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=0 ${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp ${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 ${UBSAN_OPTIONS:-}"

# ccache, where it is installed, only speeds up later runs on the same machine. The
# sloppiness lets it cache sources compiled with the precompiled headers.
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime${CCACHE_SLOPPINESS:+,$CCACHE_SLOPPINESS}"
fi
# The sanitizer builds carry line tables only: enough for the reports' stack traces,
# far cheaper to compile and link than full debug information.
gcc_sanitizer_flags="-O1 -g1"
# The normal build is optimised like a release but without debug information: the
# tests need none, and it is the longest compile and link of the run.
normal_flags="-O2 -DNDEBUG"
clang_sanitizer_flags="-O1 -gline-tables-only"

# Unity builds (one compile per few sources of a target) make each build about a
# quarter cheaper. UNITY=OFF builds source by source, as a developer's build does.
unity=(-DCMAKE_UNITY_BUILD="${UNITY:-ON}")

summary=()
failed=0
started=$(date +%s)

stage() { echo; echo "==== $* ===="; }
record() { # name, status, detail
  if [ "$2" -eq 0 ]; then summary+=("PASS  $1  $3"); else summary+=("FAIL  $1  $3"); failed=1; fi
}
stage_time() { # name, start second
  local s=$(( $(date +%s) - $2 ))
  summary+=("TIME  $1  $((s / 60)) min $((s % 60)) s")
}
# Runs ctest and keeps its summary line ("100% tests passed, 0 tests failed out of N").
run_ctest() { # name, build dir, ctest arguments...
  local name=$1 dir=$2; shift 2
  local log="$dir/ctest-summary.log"
  # A first run takes the long tests' durations from the seed, so it starts them first.
  if [ ! -f "$dir/Testing/Temporary/CTestCostData.txt" ]; then
    mkdir -p "$dir/Testing/Temporary"
    grep -v '^#' scripts/test-costs.txt > "$dir/Testing/Temporary/CTestCostData.txt"
  fi
  ctest --test-dir "$dir" -j"$JOBS" --timeout 600 "$@" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  local line
  line=$(grep -E 'tests passed|No tests were found' "$log" | tail -1)
  record "$name" "$status" "${line:-ctest did not run}"
}

# The test executables of the normal build whose labels match (or, with invert, do not).
test_targets() { # label regex, [invert]
  ctest --test-dir build --show-only=json-v1 > build/tests.json 2>/dev/null
  cmake -DJSON=build/tests.json -DLABELS="$1" -DINVERT="${2:-OFF}" -P scripts/test-targets.cmake 2>&1 | grep -v '_NOT_BUILT$'
}

configure() { # build dir, cmake arguments...
  local dir=$1; shift
  mkdir -p "$dir"
  cmake -S . -B "$dir" -G Ninja "$@" > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; return 1; }
}

if [[ " $STAGES " == *" normal "* || " $STAGES " == *" tsan "* || " $STAGES " == *" asan "* ]]; then
  t0=$(date +%s)
  stage "normal build"
  # The sanitizer stages take their list of test executables from this build's tests.
  if configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=ON -DBUILD_BENCH=ON \
       "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$normal_flags" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$normal_flags" \
       "${unity[@]}" "${launcher[@]}" && cmake --build build -j"$JOBS"; then
    if [[ " $STAGES " == *" normal "* ]]; then
      stage "all tests"
      run_ctest "all tests" build
    fi
  else
    record "normal build" 1 "build failed"
  fi
  stage_time "normal build and tests" "$t0"
fi

if [[ " $STAGES " == *" tsan "* ]]; then
  t0=$(date +%s)
  stage "ThreadSanitizer build: link tests"
  mapfile -t targets < <(test_targets '^link')
  if [ ${#targets[@]} -eq 0 ]; then
    record "tsan" 1 "no link tests found"
  elif configure build-tsan -DSANITIZE=thread -DBUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$gcc_sanitizer_flags" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$gcc_sanitizer_flags" \
         "${unity[@]}" "${launcher[@]}" &&
       cmake --build build-tsan -j"$JOBS" --target "${targets[@]}"; then
    run_ctest "tsan (link)" build-tsan -L '^link' -E '_NOT_BUILT$'
  else
    record "tsan" 1 "build failed"
  fi
  stage_time "ThreadSanitizer" "$t0"
fi

# One clang build serves both the AddressSanitizer tests and the fuzz targets: every
# object carries address, undefined and fuzzer coverage instrumentation; only the fuzz
# targets link libFuzzer.
asan_ready=0
asan_build() {
  [ $asan_ready -ne 0 ] && return $(( asan_ready == 1 ? 0 : 1 ))
  CC=clang CXX=clang++ configure build-asan -DSANITIZE=address -DFUZZ=ON -DBUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$clang_sanitizer_flags" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$clang_sanitizer_flags" \
    "${unity[@]}" "${launcher[@]}" || { asan_ready=2; return 1; }
  asan_ready=1
}

# Fuzz targets are the executables linked from objects under fuzz/.
fuzz_targets() {
  grep -oE '^build bin/[^:]+: CXX_EXECUTABLE_LINKER__[^ ]+ fuzz/' build-asan/build.ninja |
    sed -E 's#^build bin/([^:]+):.*#\1#' | sort -u
}

if [[ " $STAGES " == *" asan "* ]]; then
  t0=$(date +%s)
  stage "AddressSanitizer + UndefinedBehaviorSanitizer build (clang): the other tests"
  # The reliability scripts' short modes run in the normal stage only: they drive whole
  # programs for a minute each, which under the sanitizers would take several; so
  # does the service test (label service), a script rather than a test program, and
  # the power-cut scripts (label powercut), whose interposer cannot come before them,
  # and the include graph (label layers), which reads sources and runs no program of ours.
  mapfile -t targets < <(test_targets '^(link|reliability|service|powercut|layers)' ON)
  fuzzers=()
  if [[ " $STAGES " == *" fuzz "* ]] && asan_build; then
    mapfile -t fuzzers < <(fuzz_targets)
  fi
  if [ ${#targets[@]} -eq 0 ]; then
    record "asan" 0 "no other tests"
  elif asan_build && cmake --build build-asan -j"$JOBS" --target "${targets[@]}" "${fuzzers[@]}"; then
    run_ctest "asan+ubsan (others)" build-asan -LE '^(link|reliability|service|powercut|layers)' -E '_NOT_BUILT$'
  else
    record "asan" 1 "build failed"
  fi
  stage_time "AddressSanitizer" "$t0"
fi

# Runs one fuzz target for FUZZ_SECONDS with its seeds; writes its log.
run_fuzzer() { # target
  local f=$1
  local corpus="build-asan/corpus/$f"
  mkdir -p "$corpus"
  # Seeds kept beside the target's sources, if any.
  local src seeds=()
  src=$(grep -oE "^build bin/$f: CXX_EXECUTABLE_LINKER__[^ ]+ fuzz/[^ ]+/CMakeFiles" build-asan/build.ninja |
        head -1 | sed -E 's#.* (fuzz/[^ ]+)/CMakeFiles#\1#')
  [ -n "$src" ] && [ -d "$src/corpus" ] && seeds=("$src/corpus")
  "build-asan/bin/$f" -max_total_time="$FUZZ_SECONDS" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="build-asan/$f-" "$corpus" "${seeds[@]}" > "build-asan/$f.log" 2>&1
  echo $? > "build-asan/$f.status"
}

if [[ " $STAGES " == *" fuzz "* ]]; then
  t0=$(date +%s)
  stage "libFuzzer: every fuzz target for ${FUZZ_SECONDS} s, ${JOBS} at a time"
  if asan_build; then
    mapfile -t fuzzers < <(fuzz_targets)
    if [ ${#fuzzers[@]} -eq 0 ]; then
      record "fuzz" 0 "no fuzz targets"
    elif cmake --build build-asan -j"$JOBS" --target "${fuzzers[@]}"; then
      running=0
      for f in "${fuzzers[@]}"; do
        rm -f "build-asan/$f.status"
        run_fuzzer "$f" &
        running=$((running + 1))
        if [ $running -ge "$JOBS" ]; then
          wait -n
          running=$((running - 1))
        fi
      done
      wait
      for f in "${fuzzers[@]}"; do
        status=$(cat "build-asan/$f.status" 2>/dev/null || echo 1)
        echo "--- $f"
        tail -3 "build-asan/$f.log"
        [ "$status" -ne 0 ] && tail -60 "build-asan/$f.log"
        record "fuzz $f" "$status" "$(grep -oE 'Done [0-9]+ runs in [0-9]+ second' "build-asan/$f.log" | tail -1)"
      done
    else
      record "fuzz" 1 "build failed"
    fi
  else
    record "fuzz" 1 "configure failed"
  fi
  stage_time "libFuzzer" "$t0"
fi

# The package from the normal build (nothing is compiled again), installed, run as
# its service user and removed; about 25 s.
if [[ " $STAGES " == *" package "* ]]; then
  t0=$(date +%s)
  stage "Debian package: built from the normal build, installed, run, removed"
  if [ "$(id -u)" -ne 0 ]; then
    summary+=("SKIP  package  needs root (it installs the package)")
  elif [ ! -x build/bin/TervelDryer ]; then
    record "package" 1 "no normal build"
  else
    python3 packaging/test-package.py --build build 2>&1 | tee build/package-test.log
    status=${PIPESTATUS[0]}
    record "package" "$status" "$(grep -E '^package: ' build/package-test.log | tail -1)"
  fi
  stage_time "Debian package" "$t0"
fi

# The panels' processor: the cross build for arm64 and, under qemu-user, the tests of
# the link and its decoder, the texts and the built card, the logs and the history,
# the setup rules, the simulator, the recorded sessions replayed byte for byte, the
# boot loader's files, protocol bytes and window against the simulator, the shell, the remote view's answers, the
# program's start, and the end-to-end runs of the terminal against the simulator, both
# emulated, on a pseudo-terminal (a setpoint typed on the keypad reaches the wire).
# Left out (docs/arm64.md, "The arm64 stage"): the layout check and the golden images,
# the other end-to-end folders, the load test and the reliability scripts, and the one
# start test whose emulated terminal starts dryer-sim itself (this machine runs no arm64
# program without the emulator in front).
if [[ " $STAGES " == *" arm64 "* ]]; then
  t0=$(date +%s)
  stage "arm64 cross build, its tests under qemu"
  arm64_targets=(TervelDryer dryer-sim link_tests link_e2e_tests status_tests text_tests logs_tests history_tests
                 setup_tests setup_menus_tests setup_e2e_tests sim_tests recorded_tests recorded_program_tests
                 bootloader_unit_tests bootloader_gui_tests shell_tests remote_tests startup_tests)
  if scripts/cross.sh arm64 "${arm64_targets[@]}"; then
    run_ctest "arm64 (qemu)" build-arm64 \
      -L '^(link|link-e2e|status|text|logs|history|setup|setup-e2e|sim|recorded|bootloader|shell|remote|startup)$' \
      -E '(_NOT_BUILT$|^layout_check|^remote-browser$|^TerminalStart\.SimulatorOptionsReachTheSimulator$)'
  else
    record "arm64" 1 "cross build failed (scripts/cross.sh says why above)"
  fi
  stage_time "arm64" "$t0"
fi

stage_time "whole run" "$started"
echo
echo "==== summary ===="
for line in "${summary[@]}"; do echo "$line"; done
exit $failed
