#!/usr/bin/env python3
"""Measures the terminal on its main screen against dryer-sim.

Starts dryer-sim on a pseudo-terminal and TervelDryer on it (offscreen by default, or
in a window of a private Xvfb server with --xvfb), then reports:
  - start to first painted main screen (the terminal prints the monotonic time of
    its first paint when TERVEL_REPORT_FIRST_PAINT is set),
  - steady CPU use over the measuring period (user + system time of the process),
  - resident memory at the end and its peak,
  - the pixels the widgets painted per second over the measuring period (the terminal
    reports its running count when TERVEL_REPORT_PAINTED_PIXELS is set; an older build
    that does not report it shows "not reported").

With --watcher the terminal serves its remote view (--remote on loopback) and a
watcher does what the page does in a browser: every second the values
(/api/state) and the rendered screen (/api/screen.png). With --remote alone the view
is served but nobody watches (the baseline for the watcher's cost).

Usage: bench/shell/measure_terminal.py [--build build] [--seconds 60] [--xvfb] [--remote | --watcher]
       bench/shell/measure_terminal.py --build build --baseline OLD/build [--rounds 3] [--xvfb] [--floor]
With --baseline the two builds are measured in turn, round after round (the machine's
other load falls on both alike), and the medians of CPU and painted pixels are compared.
With --floor each round also measures build/bin/wakeup_floor: a bare Qt program with
the terminal's three timers and a tiny repaint on each fast tick, the least any build
can use for those wake-ups on this machine; and the same with --fast-only, painting on
the 100 ms tick alone (the fan frames) while the 175 ms tick only wakes.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request


def wait_for(cond, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if cond():
            return True
        time.sleep(0.02)
    return cond()


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the whole line (1-based).
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def memory_kb(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0])
    return values


def painted_pixels(err_path):
    """The last running count of painted pixels the terminal reported: (pixels, ms)."""
    with open(err_path) as f:
        found = re.findall(r"painted (\d+) pixels at (\d+) ms", f.read())
    return (int(found[-1][0]), int(found[-1][1])) if found else None


def knows_window_option(bindir):
    shown = subprocess.run([os.path.join(bindir, "TervelDryer"), "--help"], capture_output=True, text=True,
                           env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    return "--window" in shown.stdout + shown.stderr


def watch(port, token, stop, counts):
    """Polls like the page: the values and the screen once a second."""
    headers = {"Authorization": "Bearer " + token}
    while not stop.is_set():
        for path in ("/api/state", "/api/screen.png"):
            try:
                req = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), headers=headers)
                with urllib.request.urlopen(req, timeout=5) as r:
                    r.read()
                    counts[path] = counts.get(path, 0) + 1
            except Exception:
                counts["failed"] = counts.get("failed", 0) + 1
        stop.wait(1.0)


def platform_env(args, procs):
    """The environment for a program under test: offscreen, or on a private Xvfb (started
    and added to procs)."""
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    if args.xvfb:
        display = ":%d" % (90 + os.getpid() % 9)
        xvfb = subprocess.Popen(["Xvfb", display, "-nolisten", "tcp", "-screen", "0", "800x600x24"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(xvfb)
        env["DISPLAY"] = display
        time.sleep(1.0)
    return env


def stop_all(procs):
    for p in reversed(procs):
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


def measure(build, args, quiet=False):
    """One run of `build`; prints its report unless quiet, returns (cpu %, pixels per second or None)."""
    bindir = os.path.join(build, "bin")
    work = tempfile.mkdtemp(prefix="measure-terminal-")
    procs = []
    try:
        env = platform_env(args, procs)
        if args.xvfb:
            # The desktop's 640 x 480 window, as measured before (a build from before
            # the full-screen default shows that window without being asked).
            platform_args = ["--window"] if knows_window_option(bindir) else []
        else:
            platform_args = ["-platform", "offscreen"]

        link = os.path.join(work, "tty")
        sim = subprocess.Popen([os.path.join(bindir, "dryer-sim"), "--link", link, "--log",
                                os.path.join(work, "frames.log")],
                               stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "sim.err"), "w"))
        procs.append(sim)
        if not wait_for(lambda: os.path.exists(link), 5):
            sys.exit("dryer-sim did not create its link")

        env["TERVEL_REPORT_FIRST_PAINT"] = "1"
        env["TERVEL_REPORT_PAINTED_PIXELS"] = "1"
        err_path = os.path.join(work, "terminal.err")
        err = open(err_path, "w")
        started = time.monotonic()
        remote_args = ["--remote", "127.0.0.1:0"] if args.remote or args.watcher else []
        if getattr(args, "mqtt", None):
            remote_args += ["--mqtt", args.mqtt]
        term = subprocess.Popen([os.path.join(bindir, "TervelDryer")] + platform_args + remote_args +
                                ["--port", link, "--root", os.path.join(work, "root")],
                                env=env, stdout=subprocess.DEVNULL, stderr=err)
        procs.append(term)

        first_paint = None

        def painted():
            nonlocal first_paint
            with open(err_path) as f:
                m = re.search(r"first paint at (\d+) ms", f.read())
            if m:
                first_paint = int(m.group(1)) / 1000.0
            return first_paint is not None

        if not wait_for(painted, 10):
            sys.exit("the terminal never painted its main screen:\n" + open(err_path).read())
        startup_ms = (first_paint - started) * 1000.0

        stop = threading.Event()
        counts = {}
        watcher = None
        if args.watcher:
            m = None
            if wait_for(lambda: re.search(r"listening on 127\.0\.0\.1 port (\d+)", open(err_path).read()), 5):
                m = re.search(r"listening on 127\.0\.0\.1 port (\d+)", open(err_path).read())
            if not m:
                sys.exit("the terminal serves no remote view:\n" + open(err_path).read())
            token = open(os.path.join(work, "root", "remote-token")).read().strip()
            watcher = threading.Thread(target=watch, args=(int(m.group(1)), token, stop, counts), daemon=True)
            watcher.start()

        time.sleep(args.warmup)
        if term.poll() is not None:
            sys.exit("the terminal ended:\n" + open(err_path).read())
        cpu0, t0 = cpu_seconds(term.pid), time.monotonic()
        painted0 = painted_pixels(err_path)
        time.sleep(args.seconds)
        cpu1, t1 = cpu_seconds(term.pid), time.monotonic()
        painted1 = painted_pixels(err_path)
        stop.set()
        if watcher:
            watcher.join(10)
        mem = memory_kb(term.pid)
        frames = sum(1 for line in open(os.path.join(work, "frames.log")) if not line.startswith("#"))

        cpu = 100.0 * (cpu1 - cpu0) / (t1 - t0)
        pixels = None
        if painted0 and painted1 and painted1[1] > painted0[1]:
            pixels = (painted1[0] - painted0[0]) * 1000.0 / (painted1[1] - painted0[1])
        if not quiet:
            print("platform:                %s" % ("xcb on Xvfb" if args.xvfb else "offscreen"))
            print("start to first paint:    %.0f ms (target < 1000 ms)" % startup_ms)
            print("CPU on the main screen:  %.2f %% of one core over %.0f s (target < 3 %%)" % (cpu, t1 - t0))
            print("resident memory:         %.1f MB now, %.1f MB peak (target < 80 MB)" %
                  (mem.get("VmRSS", 0) / 1024.0, mem.get("VmHWM", 0) / 1024.0))
            print("pixels painted:          %s" % ("%.0f per second" % pixels if pixels is not None else "not reported"))
            print("frames the dryer got:    %d" % frames)
            if args.watcher:
                print("watcher's answers:       %s" % counts)
            elif args.remote:
                print("remote view:             served, nobody watching")
        return cpu, pixels
    finally:
        stop_all(procs)
        shutil.rmtree(work, ignore_errors=True)


def measure_floor(build, args, fast_only=False):
    """CPU % of the bare timer program of `build` on the chosen platform; with fast_only
    only its 100 ms tick repaints."""
    procs = []
    try:
        env = platform_env(args, procs)
        floor = subprocess.Popen([os.path.join(build, "bin", "wakeup_floor")] + ([] if args.xvfb else ["-platform", "offscreen"]) +
                                 (["--fast-only"] if fast_only else []),
                                 env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(floor)
        time.sleep(args.warmup)
        if floor.poll() is not None:
            sys.exit("wakeup_floor ended")
        cpu0, t0 = cpu_seconds(floor.pid), time.monotonic()
        time.sleep(args.seconds)
        cpu1, t1 = cpu_seconds(floor.pid), time.monotonic()
        return 100.0 * (cpu1 - cpu0) / (t1 - t0)
    finally:
        stop_all(procs)


def median(values):
    values = sorted(values)
    n = len(values)
    return values[n // 2] if n % 2 else (values[n // 2 - 1] + values[n // 2]) / 2.0


def compare(args):
    runs = {args.baseline: [], args.build: []}
    floors, fast_floors = [], []
    for r in range(args.rounds):
        for build in (args.baseline, args.build):
            cpu, pixels = measure(build, args, quiet=True)
            runs[build].append((cpu, pixels))
            print("round %d  %-34s CPU %.2f %%  pixels %s per second" %
                  (r + 1, build, cpu, "%.0f" % pixels if pixels is not None else "not reported"), flush=True)
        if args.floor:
            floors.append(measure_floor(args.build, args))
            print("round %d  %-34s CPU %.2f %%" % (r + 1, "wakeup_floor", floors[-1]), flush=True)
            fast_floors.append(measure_floor(args.build, args, fast_only=True))
            print("round %d  %-34s CPU %.2f %%" % (r + 1, "wakeup_floor --fast-only", fast_floors[-1]), flush=True)
    print("platform: %s, %d rounds of %.0f s, medians:" % ("xcb on Xvfb" if args.xvfb else "offscreen", args.rounds, args.seconds))
    medians = {}
    for build, results in runs.items():
        cpu = median([c for c, _ in results])
        known = [p for _, p in results if p is not None]
        pixels = median(known) if known else None
        medians[build] = (cpu, pixels)
        print("  %-34s CPU %.2f %%  pixels %s per second" %
              (build, cpu, "%.0f" % pixels if pixels is not None else "not reported"))
    if floors:
        print("  %-34s CPU %.2f %%  (the timers and a tiny repaint alone)" % ("wakeup_floor", median(floors)))
        print("  %-34s CPU %.2f %%  (the same, painting on the 100 ms tick only)" %
              ("wakeup_floor --fast-only", median(fast_floors)))
    old, new = medians[args.baseline], medians[args.build]
    if old[0] > 0:
        print("  CPU: %.0f %% of the baseline's (target at most a third, and under 0.6 %% of one core)" %
              (100.0 * new[0] / old[0]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--baseline", help="another build measured in turn with --build")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=60.0)
    ap.add_argument("--warmup", type=float, default=5.0)
    ap.add_argument("--xvfb", action="store_true", help="a real window on a private Xvfb display")
    ap.add_argument("--remote", action="store_true", help="serve the remote view, nobody watching")
    ap.add_argument("--watcher", action="store_true", help="serve the remote view and watch it as a page does")
    ap.add_argument("--mqtt", metavar="CONFIG", help="publish to the MQTT broker that CONFIG names")
    ap.add_argument("--floor", action="store_true", help="with --baseline, also the bare timer program")
    args = ap.parse_args()
    if args.baseline:
        compare(args)
    else:
        measure(args.build, args)


if __name__ == "__main__":
    main()
