#!/usr/bin/env python3
"""Instructions per operation of chosen benchmarks, x86-64 and arm64 side by side.

x86-64: valgrind's callgrind counts the instructions of the normal build's benchmark.
arm64: qemu-user runs the cross build's benchmark with bench/cross/insn_count.c, a
plugin that counts the guest instructions executed (Debian's qemu ships no plugins).

Each benchmark runs twice, the second time longer and repeated; Google Benchmark's
--v=2 lists every run it made with its iterations. Per operation is the difference of
the two instruction counts over the difference of the iterations, so the program's
start-up drops out; what a benchmark sets up before its loop is counted once per run.

  bench/cross/insns-per-op.py --x86 build --arm64 build-arm64 \
      --sysroot build-cross/arm64/sysroot [--only link_bench:Decode]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# (program, benchmark name as Google Benchmark prints it, what it is)
BENCHMARKS = [
    ("link_bench", "DecodeUnchangedFrame", "decoder: a status frame like the last"),
    ("link_bench", "DecodeAllChangedFrame", "decoder: a status frame with every field changed"),
    ("link_bench", "BuildAllItemsRaised", "link: the command frame with every item raised"),
    ("shell_bench", "BM_Tick175", "link pulse tick (175 ms) on the UI thread"),
    ("shell_bench", "BM_Tick100WithPictureRepaint", "main screen: 100 ms tick and its paint"),
    ("shell_bench", "BM_WholeMainScreen", "main screen: a whole paint"),
    ("history_bench", "RecordShutdown_HandOver", "history: a shutdown handed to the writer"),
    ("history_bench", "StoreAppendOne", "history: one record committed to SQLite"),
    ("history_bench", "FillList_10000_Rows/0", "history: 10 000 rows into the list"),
]

# (min_time, repetitions) of the two runs: the longer has more iterations. The main
# screen's paints take milliseconds, so their second run is longer, to keep what the
# running terminal's own timers add between runs small against the iterations.
RUNS = [("0.01", "1"), ("0.05", "2")]
LONG_RUNS = [("0.05", "1"), ("2", "2")]
LONG = {"BM_Tick100WithPictureRepaint", "BM_WholeMainScreen", "FillList_10000_Rows/0", "StoreAppendOne"}


def run_counted(command, env, pattern):
    proc = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, errors="replace", timeout=1800)
    if proc.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} exited with {proc.returncode}:\n{proc.stderr[-2000:]}")
    counts = re.findall(pattern, proc.stderr)
    if not counts:
        raise RuntimeError(f"no instruction count from {' '.join(command)}:\n{proc.stderr[-2000:]}")
    return int(counts[-1].replace(",", "")), proc.stderr


# A benchmark with a fixed count is named NAME/iterations:N.
def name_pattern(name):
    return re.escape(name) + r"(?:/iterations:\d+)?"


def iterations(log, name):
    return sum(int(n) for n in re.findall(r"Running " + name_pattern(name) + r" for (\d+)", log))


def measure(prefix, program, name, env, pattern, runs):
    points = []
    for min_time, reps in runs:
        args = [program, "--benchmark_filter=^" + re.escape(name) + "(/iterations:[0-9]+)?$", "--benchmark_min_time=" + min_time,
                "--benchmark_repetitions=" + reps, "--v=2"]
        count, log = run_counted(prefix + args, env, pattern)
        points.append((count, iterations(log, name)))
    (c1, i1), (c2, i2) = points
    print(f"{program} {name}: {c1} instructions in {i1} iterations, {c2} in {i2}", file=sys.stderr)
    if i2 <= i1:
        raise RuntimeError(f"{name}: the longer run made no more iterations ({i1}, {i2})")
    return (c2 - c1) / (i2 - i1)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--x86", help="normal build folder (its bin/ has the benchmarks)")
    parser.add_argument("--arm64", help="arm64 cross build folder")
    parser.add_argument("--sysroot", help="the arm64 sysroot (scripts/cross.sh lays it out)")
    parser.add_argument("--only", help="PROGRAM:NAME-PREFIX, one benchmark family")
    opts = parser.parse_args()
    if not opts.x86 and not opts.arm64:
        parser.error("give --x86, --arm64 or both")
    if opts.arm64 and not opts.sysroot:
        parser.error("--arm64 needs --sysroot")

    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    chosen = BENCHMARKS
    if opts.only:
        program, _, prefix = opts.only.partition(":")
        chosen = [b for b in BENCHMARKS if b[0] == program and b[1].startswith(prefix)]

    with tempfile.TemporaryDirectory() as tmp:
        arm_prefix = None
        if opts.arm64:
            plugin = os.path.join(tmp, "insn_count.so")
            subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", plugin, os.path.join(HERE, "insn_count.c")],
                           check=True)
            sysroot = os.path.abspath(opts.sysroot)
            plugins = os.path.join(sysroot, "usr/lib/aarch64-linux-gnu/qt6/plugins")
            arm_prefix = ["qemu-aarch64", "-L", sysroot, "-E", "QT_PLUGIN_PATH=" + plugins, "-plugin", plugin,
                          "-d", "plugin"]
        print(f"| benchmark | what | x86-64 (callgrind) | arm64 (qemu, guest) | arm64 / x86-64 |")
        print(f"|---|---|---:|---:|---:|")
        for program, name, what in chosen:
            x86 = arm = None
            try:
                if opts.x86:
                    x86 = measure(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"],
                                  os.path.join(opts.x86, "bin", program), name, env, r"Collected : ([\d,]+)",
                                  LONG_RUNS if name in LONG else RUNS)
                if opts.arm64:
                    arm = measure(arm_prefix, os.path.join(opts.arm64, "bin", program), name, env,
                                  r"guest instructions: (\d+)", LONG_RUNS if name in LONG else RUNS)
            except (RuntimeError, subprocess.TimeoutExpired) as e:
                print(f"{program} {name}: {e}", file=sys.stderr)
            ratio = f"{arm / x86:.2f}" if x86 and arm else ""
            fmt = lambda v: f"{v:,.0f}".replace(",", " ") if v is not None else "-"
            print(f"| `{program} {name}` | {what} | {fmt(x86)} | {fmt(arm)} | {ratio} |", flush=True)


if __name__ == "__main__":
    main()
