#!/usr/bin/env bash
# Long fuzzing, outside CI: builds the clang fuzz build (AddressSanitizer and
# UndefinedBehaviorSanitizer, like the test command's) in its own folder and runs every
# fuzz target for a set time, JOBS at a time, then prints one line per target:
# executions, executions per second, coverage (libFuzzer's cov: and ft:) and crashes.
#
# Environment:
#   FUZZ_SECONDS  time per target (default 600)
#   FUZZ_RUNS     stop a target once it has run this many inputs (default: no limit);
#                 with FUZZ_RUNS=10000000 fast targets finish early and free their slot
#   FUZZ_SECONDS_<target>  time for one target (slow targets need longer)
#   FUZZ_FORK     run each target with libFuzzer's -fork=N: N worker processes on one
#                 target, their corpus merged (default: none, one process);
#                 FUZZ_FORK_<target> for one target. Executions count over all workers.
#   FUZZ_MAX_LEN_<target>  longest input for one target (default: the table below)
#   FUZZ_UNTIL    a time (as `date -d` reads it, "21:10") by which every run ends: a
#                 target started late gets what is left, none starts with under a minute
#   JOBS          processes at a time (default 4); a forked target takes N of them
#   BUILD         build folder (default build-fuzz)
#   TARGETS       the targets to run (default: every fuzz target)
# The corpus each target grows is kept in BUILD/corpus/<target>; the seeds beside the
# target's sources (fuzz/<area>/corpus) are read too. Crash inputs land in
# BUILD/artifacts/<target>-crash-*; copy one into fuzz/<area>/corpus once it is fixed.
# Exit code 1 when a target crashed or failed to build.
set -uo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS=${FUZZ_SECONDS:-600}
FUZZ_RUNS=${FUZZ_RUNS:-}
JOBS=${JOBS:-4}
BUILD=${BUILD:-build-fuzz}
export ASAN_OPTIONS="detect_leaks=1 ${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp ${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 ${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen

launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime${CCACHE_SLOPPINESS:+,$CCACHE_SLOPPINESS}"
fi
flags="-O1 -gline-tables-only"

mkdir -p "$BUILD/artifacts"
if ! CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DSANITIZE=address -DFUZZ=ON \
     -DBUILD_BENCH=OFF -DBUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
     "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags" \
     "${launcher[@]}" > "$BUILD/configure.log" 2>&1; then
  cat "$BUILD/configure.log"; exit 1
fi

# Fuzz targets are the executables linked from objects under fuzz/.
all_targets() {
  grep -oE '^build bin/[^:]+: CXX_EXECUTABLE_LINKER__[^ ]+ fuzz/' "$BUILD/build.ninja" |
    sed -E 's#^build bin/([^:]+):.*#\1#' | sort -u
}
# The source folder of a target (where its seeds live).
source_dir() {
  grep -oE "^build bin/$1: CXX_EXECUTABLE_LINKER__[^ ]+ fuzz/[^ ]+/CMakeFiles" "$BUILD/build.ninja" |
    head -1 | sed -E 's#.* (fuzz/[^ ]+)/CMakeFiles#\1#'
}

if [ -n "${TARGETS:-}" ]; then read -ra targets <<< "$TARGETS"; else mapfile -t targets < <(all_targets); fi
[ ${#targets[@]} -eq 0 ] && { echo "no fuzz targets"; exit 1; }
cmake --build "$BUILD" -j"$JOBS" --target "${targets[@]}" || { echo "fuzz build failed"; exit 1; }

# The longest input worth trying: the status views read the 331-byte status image (and
# one byte more), the service dialogs that image, a clock record and key presses; the
# simulator's input is the terminal's frames (at most 112 bytes), the boot network's
# the boot loader's requests (at most 261): a thousand or two bytes hold several. Longer
# inputs only cost time (libFuzzer grows inputs towards the limit).
max_len() { # target
  local var="FUZZ_MAX_LEN_$1" len=4096
  case $1 in
    fuzz_moisture_views) len=331 ;;
    fuzz_status_views) len=332 ;;
    fuzz_diagnostics) len=640 ;;
    fuzz_sim_frames) len=1024 ;;
    fuzz_boot_requests) len=2048 ;;
  esac
  echo "${!var:-$len}"
}
forks() { # target
  local var="FUZZ_FORK_$1"
  echo "${!var:-${FUZZ_FORK:-0}}"
}

run_one() { # target
  local f=$1 seconds var="FUZZ_SECONDS_$1" fork=()
  seconds=${!var:-$FUZZ_SECONDS}
  if [ -n "${FUZZ_UNTIL:-}" ]; then
    local left=$(($(date -d "$FUZZ_UNTIL" +%s) - $(date +%s)))
    [ "$left" -lt "$seconds" ] && seconds=$left
    if [ "$seconds" -lt 60 ]; then echo "no time left" > "$BUILD/$f.log"; echo 1 > "$BUILD/$f.status"; return; fi
  fi
  [ "$(forks "$f")" -gt 0 ] && fork=(-fork="$(forks "$f")")
  local corpus="$BUILD/corpus/$f" src seeds=() runs=()
  mkdir -p "$corpus"
  src=$(source_dir "$f")
  [ -n "$src" ] && [ -d "$src/corpus" ] && seeds=("$src/corpus")
  [ -n "$FUZZ_RUNS" ] && runs=(-runs="$FUZZ_RUNS")
  "$BUILD/bin/$f" -max_total_time="$seconds" "${runs[@]}" "${fork[@]}" -max_len="$(max_len "$f")" -print_final_stats=1 \
    -artifact_prefix="$BUILD/artifacts/$f-" "$corpus" "${seeds[@]}" > "$BUILD/$f.log" 2>&1
  echo $? > "$BUILD/$f.status"
}

echo "fuzzing ${#targets[@]} targets, $JOBS processes at a time, ${FUZZ_SECONDS} s each${FUZZ_RUNS:+ or $FUZZ_RUNS runs}"
# Processes in use: a forked target's workers count, and the next target waits for room.
declare -A slots=()
used() {
  local n=0 pid
  for pid in "${!slots[@]}"; do
    if kill -0 "$pid" 2> /dev/null; then n=$((n + slots[$pid])); else unset "slots[$pid]"; fi
  done
  echo $n
}
for f in "${targets[@]}"; do
  need=$(forks "$f")
  [ "$need" -lt 1 ] && need=1
  [ "$need" -gt "$JOBS" ] && need=$JOBS
  while [ $(($(used) + need)) -gt "$JOBS" ]; do wait -n; done
  rm -f "$BUILD/$f.status" "$BUILD/artifacts/$f-"*
  run_one "$f" &
  slots[$!]=$need
done
wait

failed=0
printf '%-28s %12s %9s %7s %8s %8s %5s  %s\n' target executions exec/s seconds cov ft fork crashes
for f in "${targets[@]}"; do
  log="$BUILD/$f.log"
  status=$(cat "$BUILD/$f.status" 2>/dev/null || echo 1)
  # The last status line that carries the coverage counters.
  last=$(grep -E '^#[0-9]+.*cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+' <<< "$last" | grep -oE '[0-9]+')
  ft=$(grep -oE 'ft: [0-9]+' <<< "$last" | grep -oE '[0-9]+')
  fork=$(forks "$f")
  if [ "$fork" -gt 0 ]; then
    # The fork driver's lines: "#executions: cov: .. ft: .. corp: .. exec/s .. time: Ns".
    execs=$(grep -oE '^#[0-9]+' <<< "$last" | grep -oE '[0-9]+')
    secs=$(grep -oE 'time: [0-9]+s' <<< "$last" | grep -oE '[0-9]+')
    rate=
    [ -n "$execs" ] && [ -n "$secs" ] && [ "$secs" -gt 0 ] && rate=$((execs / secs))
  else
    fork=-
    execs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | tail -1 | grep -oE '[0-9]+$')
    rate=$(grep -oE 'stat::average_exec_per_sec: *[0-9]+' "$log" | tail -1 | grep -oE '[0-9]+$')
    secs=$(grep -oE 'Done [0-9]+ runs in [0-9]+ second' "$log" | grep -oE 'in [0-9]+' | grep -oE '[0-9]+')
    if [ -z "$secs" ] && [ -n "$execs" ] && [ -n "$rate" ] && [ "$rate" -gt 0 ]; then secs=$((execs / rate)); fi
  fi
  crashes=$(find "$BUILD/artifacts" -name "$f-*" 2>/dev/null | wc -l)
  note=$crashes
  if grep -q '^no time left$' "$log"; then
    note="not run: no time left"
  elif [ "$status" -ne 0 ]; then
    failed=1
    note="$crashes ($(grep -oE 'ERROR: [A-Za-z]+: [^ ]+|deadly signal|out-of-memory|timeout' "$log" | head -1))"
  fi
  printf '%-28s %12s %9s %7s %8s %8s %5s  %s\n' "$f" "${execs:-?}" "${rate:-?}" "${secs:-?}" "${cov:-?}" "${ft:-?}" "$fork" "$note"
done
[ $failed -ne 0 ] && echo "logs: $BUILD/<target>.log, crash inputs: $BUILD/artifacts/"
exit $failed
