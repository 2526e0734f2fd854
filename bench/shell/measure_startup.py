#!/usr/bin/env python3
"""Start-up and memory of the terminal against a bare Qt window.

Runs build/bin/startup_floor (a Qt Widgets program that opens a 640 x 480 window and
reports its first paint), the same with --text (one line of text in the panel's font:
the floor of a program that must show text, with fontconfig and the font file), and
TervelDryer (its card installed, on dryer-sim, the dryer running so the logs write) in
alternating rounds on one display, and reports for each:
  - start to first paint (both print the monotonic time of their first paint when
    TERVEL_REPORT_FIRST_PAINT is set),
  - resident memory (VmRSS) and proportional memory (Pss of /proc/PID/smaps_rollup)
    2 s after the start,
then the medians and the terminal's ratios to both floors. The terminal's first-install
start (an empty volume root: the card is copied on that run) is measured beside it.

With --long SECONDS (600 for ten minutes) the text floor and the terminal run that long
side by side and the memory is read at 2 s and at the end: the terminal's growth shows
whether it stays flat.

With --cpus 4,5 the programs measured run on those processors only, and dryer-sim and
Xvfb on --helper-cpus, so that the other work of a shared machine moves them less.

Usage: bench/shell/measure_startup.py [--build build] [--rounds 7] [--platform offscreen|xvfb|both]
                                      [--long 600] [--floor-build build] [--cpus 4,5 --helper-cpus 6]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure_terminal import median, platform_env, stop_all, wait_for  # noqa: E402


def memory(pid):
    """(VmRSS, Pss) in kB."""
    rss = pss = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                pss = int(line.split()[1])
    return rss, pss


def first_paint_ms(err_path):
    with open(err_path) as f:
        m = re.search(r"first paint at (\d+) ms", f.read())
    return int(m.group(1)) if m else None


class Run:
    """One program started on the display; the caller reads it and stops it."""

    def __init__(self, argv, env, work, name, cpus=None):
        self.err_path = os.path.join(work, name + ".err")
        self.procs = []
        env = dict(env, TERVEL_REPORT_FIRST_PAINT="1")
        self.started = time.monotonic()
        self.proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=open(self.err_path, "w"),
                                     preexec_fn=pinned(cpus))
        self.procs.append(self.proc)
        self.paint = None
        if wait_for(lambda: first_paint_ms(self.err_path) is not None, 15):
            self.paint = first_paint_ms(self.err_path)
        if self.paint is None:
            stop_all(self.procs)
            sys.exit("%s never painted:\n%s" % (name, open(self.err_path).read()))
        self.startup_ms = self.paint - self.started * 1000.0

    def memory_at(self, seconds):
        """The memory once `seconds` have passed since the start."""
        delay = self.started + seconds - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        if self.proc.poll() is not None:
            sys.exit("ended early:\n" + open(self.err_path).read())
        return memory(self.proc.pid)

    def stop(self):
        stop_all(self.procs)


def pinned(cpus):
    """A preexec_fn that keeps the child on `cpus` (None: anywhere)."""
    if not cpus:
        return None
    return lambda: os.sched_setaffinity(0, cpus)


def run_floor(bindir, env, work, platform_args, cpus, text=False):
    return Run([os.path.join(bindir, "startup_floor")] + platform_args + (["--text"] if text else []), env, work,
               "text-floor" if text else "floor", cpus)


def floor_bindir(args):
    return os.path.join(args.floor_build or args.build, "bin")


def run_terminal(bindir, env, work, platform_args, root, sim_procs, cpus, helper_cpus):
    link = os.path.join(work, "tty")
    if os.path.exists(link):
        os.unlink(link)
    sim = subprocess.Popen([os.path.join(bindir, "dryer-sim"), "--link", link],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=pinned(helper_cpus))
    sim_procs.append(sim)
    if not wait_for(lambda: os.path.exists(link), 5):
        sys.exit("dryer-sim did not create its link")
    return Run([os.path.join(bindir, "TervelDryer")] + platform_args + ["--port", link, "--root", root],
               env, work, "terminal", cpus)


def fresh_root(template, work):
    root = os.path.join(work, "root")
    shutil.rmtree(root, ignore_errors=True)
    if template:
        shutil.copytree(template, root, symlinks=True)
    return root


def measure_platform(args, xvfb):
    bindir = os.path.join(args.build, "bin")
    work = tempfile.mkdtemp(prefix="measure-startup-")
    display = []
    try:
        env = platform_env(argparse.Namespace(xvfb=xvfb), display)
        cpus, helpers = args.cpus, args.helper_cpus
        for p in display:
            if helpers:
                os.sched_setaffinity(p.pid, helpers)
        # The terminal's desktop window, 640 x 480 as the floor's (on the panel it would
        # fill the whole screen, offscreen 800 x 800).
        platform_args = ["--window"] if xvfb else ["-platform", "offscreen", "--window"]
        floor_args = [] if xvfb else ["-platform", "offscreen"]
        name = "xcb on Xvfb" if xvfb else "offscreen"

        # The card installed: what a first run leaves behind, copied afresh for each round.
        template = os.path.join(work, "template")
        installs = []
        for _ in range(args.install_rounds):
            sim_procs = []
            root = fresh_root(None, work)
            t = run_terminal(bindir, env, work, platform_args, root, sim_procs, cpus, helpers)
            installs.append(t.startup_ms)
            t.memory_at(args.settle)
            t.stop()
            stop_all(sim_procs)
        shutil.rmtree(template, ignore_errors=True)
        shutil.copytree(root, template, symlinks=True,
                        ignore=shutil.ignore_patterns("*.lock", "*.socket", "*instance*"))

        floor, text, term = [], [], []
        for r in range(args.rounds):
            row = []
            for rows, is_text in ((floor, False), (text, True)):
                f = run_floor(floor_bindir(args), env, work, floor_args, cpus, is_text)
                fm = f.memory_at(args.settle)
                f.stop()
                rows.append((f.startup_ms, fm))
                row.append("%.1f ms %.1f/%.1f MB" % (f.startup_ms, fm[0] / 1024, fm[1] / 1024))
            sim_procs = []
            t = run_terminal(bindir, env, work, platform_args, fresh_root(template, work), sim_procs, cpus, helpers)
            tm = t.memory_at(args.settle)
            t.stop()
            stop_all(sim_procs)
            term.append((t.startup_ms, tm))
            print("%s round %d: floor %s, text floor %s, terminal %.1f ms %.1f/%.1f MB (rss/pss)" %
                  (name, r + 1, row[0], row[1], t.startup_ms, tm[0] / 1024, tm[1] / 1024), flush=True)

        def med(rows, i, j=None):
            return median([row[i] if j is None else row[i][j] for row in rows])

        print("%s, %d alternating rounds, medians:" % (name, args.rounds))
        ts, trss, tpss = med(term, 0), med(term, 1, 0) / 1024, med(term, 1, 1) / 1024
        for label, rows in (("floor", floor), ("text floor", text)):
            fs, frss, fpss = med(rows, 0), med(rows, 1, 0) / 1024, med(rows, 1, 1) / 1024
            print("  against the %s:" % label)
            print("    start to first paint: %.1f ms, terminal %.1f ms: %.2f x (target at most 1.2 x)" %
                  (fs, ts, ts / fs))
            print("    resident after %.0f s:   %.1f MB, terminal %.1f MB: %.2f x (target at most 1.25 x)" %
                  (args.settle, frss, trss, trss / frss))
            print("    proportional (PSS):   %.1f MB, terminal %.1f MB: %.2f x" % (fpss, tpss, tpss / fpss))
        print("  first-install start (card copied on that run): %s ms" %
              ", ".join("%.1f" % s for s in installs))

        if args.long:
            f = run_floor(floor_bindir(args), env, work, floor_args, cpus, True)
            sim_procs = []
            t = run_terminal(bindir, env, work, platform_args, fresh_root(template, work), sim_procs, cpus, helpers)
            f0, t0 = f.memory_at(args.settle), t.memory_at(args.settle)
            f1, t1 = f.memory_at(args.long), t.memory_at(args.long)
            f.stop()
            t.stop()
            stop_all(sim_procs)
            print("  after %.0f s (both side by side, the dryer running):" % args.long)
            for label, a, b in (("text floor", f0, f1), ("terminal", t0, t1)):
                print("    %-10s resident %.1f -> %.1f MB (%+.2f MB), PSS %.1f -> %.1f MB (%+.2f MB)" %
                      (label, a[0] / 1024, b[0] / 1024, (b[0] - a[0]) / 1024, a[1] / 1024, b[1] / 1024,
                       (b[1] - a[1]) / 1024))
            print("    terminal/floor resident at the end: %.2f x" % (t1[0] / f1[0]))
    finally:
        stop_all(display)
        shutil.rmtree(work, ignore_errors=True)


def cpu_list(text):
    return {int(c) for c in text.split(",")}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--floor-build", help="where startup_floor is, when --build is an older build without it")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--install-rounds", type=int, default=3, help="first-install starts measured before the rounds")
    ap.add_argument("--platform", choices=("offscreen", "xvfb", "both"), default="both")
    ap.add_argument("--settle", type=float, default=2.0, help="seconds after the start at which memory is read")
    ap.add_argument("--long", type=float, default=0.0, help="also one pair of this many seconds (600: ten minutes)")
    ap.add_argument("--cpus", type=cpu_list, help="processors for the programs measured, e.g. 4,5")
    ap.add_argument("--helper-cpus", type=cpu_list, help="processors for dryer-sim and Xvfb")
    args = ap.parse_args()
    for xvfb in {"offscreen": [False], "xvfb": [True], "both": [False, True]}[args.platform]:
        measure_platform(args, xvfb)


if __name__ == "__main__":
    main()
