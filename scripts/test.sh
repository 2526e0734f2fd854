#!/usr/bin/env bash
# Builds the project and runs every test:
#   1. the normal build and all tests;
#   2. ThreadSanitizer: the link tests (labels link and link-e2e);
#   3. AddressSanitizer with UndefinedBehaviorSanitizer: all other tests;
#   4. a short libFuzzer run of every fuzz target (clang).
# Each stage runs even when an earlier one failed; the exit code says whether all passed.
# Environment: JOBS (default: number of processors), FUZZ_SECONDS per target (30),
# STAGES (default "normal tsan asan fuzz").
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup-deps.sh || exit 1

JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}
STAGES=${STAGES:-normal tsan asan fuzz}
export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1
# Sanitizer reports fail the test that caused them.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp ${TSAN_OPTIONS:-}"
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=0 ${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp ${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 ${UBSAN_OPTIONS:-}"

summary=()
failed=0

stage() { echo; echo "==== $* ===="; }
record() { # name, status, detail
  if [ "$2" -eq 0 ]; then summary+=("PASS  $1  $3"); else summary+=("FAIL  $1  $3"); failed=1; fi
}

# Runs ctest and keeps its summary line ("100% tests passed, 0 tests failed out of N").
run_ctest() { # name, build dir, ctest arguments...
  local name=$1 dir=$2; shift 2
  local log="$dir/ctest-summary.log"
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
  stage "normal build"
  if configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build -j"$JOBS"; then
    if [[ " $STAGES " == *" normal "* ]]; then
      stage "all tests"
      run_ctest "all tests" build
    fi
  else
    record "normal build" 1 "build failed"
  fi
fi

if [[ " $STAGES " == *" tsan "* ]]; then
  stage "ThreadSanitizer build: link tests"
  mapfile -t targets < <(test_targets '^link')
  if [ ${#targets[@]} -eq 0 ]; then
    record "tsan" 1 "no link tests found"
  elif configure build-tsan -DSANITIZE=thread -DBUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build build-tsan -j"$JOBS" --target "${targets[@]}"; then
    run_ctest "tsan (link)" build-tsan -L '^link' -E '_NOT_BUILT$'
  else
    record "tsan" 1 "build failed"
  fi
fi

if [[ " $STAGES " == *" asan "* ]]; then
  stage "AddressSanitizer + UndefinedBehaviorSanitizer build: the other tests"
  mapfile -t targets < <(test_targets '^link' ON)
  if [ ${#targets[@]} -eq 0 ]; then
    record "asan" 0 "no other tests"
  elif configure build-asan -DSANITIZE=address -DBUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build build-asan -j"$JOBS" --target "${targets[@]}"; then
    run_ctest "asan+ubsan (others)" build-asan -LE '^link' -E '_NOT_BUILT$'
  else
    record "asan" 1 "build failed"
  fi
fi

if [[ " $STAGES " == *" fuzz "* ]]; then
  stage "libFuzzer: every fuzz target for ${FUZZ_SECONDS} s"
  if CC=clang CXX=clang++ configure build-fuzz -DFUZZ=ON -DBUILD_TESTS=OFF -DBUILD_BENCH=OFF \
       -DCMAKE_BUILD_TYPE=RelWithDebInfo; then
    # Fuzz targets are the executables linked from objects under fuzz/.
    mapfile -t fuzzers < <(grep -oE '^build bin/[^:]+: CXX_EXECUTABLE_LINKER__[^ ]+ fuzz/' build-fuzz/build.ninja |
                           sed -E 's#^build bin/([^:]+):.*#\1#' | sort -u)
    if [ ${#fuzzers[@]} -eq 0 ]; then
      record "fuzz" 0 "no fuzz targets"
    elif cmake --build build-fuzz -j"$JOBS" --target "${fuzzers[@]}"; then
      for f in "${fuzzers[@]}"; do
        corpus="build-fuzz/corpus/$f"
        mkdir -p "$corpus"
        # Seeds kept beside the target's sources, if any.
        src=$(grep -oE "^build bin/$f: CXX_EXECUTABLE_LINKER__[^ ]+ fuzz/[^ ]+/CMakeFiles" build-fuzz/build.ninja |
              head -1 | sed -E 's#.* (fuzz/[^ ]+)/CMakeFiles#\1#')
        seeds=()
        [ -n "$src" ] && [ -d "$src/corpus" ] && seeds=("$src/corpus")
        echo "--- $f"
        "build-fuzz/bin/$f" -max_total_time="$FUZZ_SECONDS" -max_len=4096 -print_final_stats=1 \
          -artifact_prefix="build-fuzz/$f-" \
          "$corpus" "${seeds[@]}" > "build-fuzz/$f.log" 2>&1
        status=$?
        tail -3 "build-fuzz/$f.log"
        [ $status -ne 0 ] && tail -60 "build-fuzz/$f.log"
        record "fuzz $f" $status "$(grep -oE 'Done [0-9]+ runs in [0-9]+ second' "build-fuzz/$f.log" | tail -1)"
      done
    else
      record "fuzz" 1 "build failed"
    fi
  else
    record "fuzz" 1 "configure failed"
  fi
fi

echo
echo "==== summary ===="
for line in "${summary[@]}"; do echo "$line"; done
exit $failed
