#!/usr/bin/env python3
"""The soak: TervelDryer (offscreen) against dryer-sim in accelerated time (--speed for
both) with the model running, line faults and setpoint changes now and then, and the
terminal's resident memory, open descriptors (/proc/PID/fd), threads, CPU and
event-queue wait sampled as it goes; reported as a table.

It fails when memory, descriptors or threads grow, when the event queue's wait grows,
or when CPU climbs. After a warm-up (the first fifth), a measure grows when the
median of each quarter of the run lies above the one before and the last quarter's
above the first by more than its tolerance: noise and a single step (a cache filled
once) pass, growth that goes on does not.

The event-queue wait is measured by the terminal (TERVEL_REPORT_STATE, see
shell/TestHooks.h): every 100 ms it posts a call to its user-interface thread and
notes how long it waited there; each state line carries the longest since the last.

  scripts/soak.py [--short] [--hours H] [--speed X] [--bin DIR] [--keep]

--short: 6 simulated hours at 1000 times (under half a minute). The default: 24
simulated hours at 1000 times, the highest speed the model and the panel clock take.
"""

import argparse
import os
import random
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reliability as rel  # noqa: E402

FAULTS = ["noise 3", "bad-crc 3", "fragment 3", "split 2", "burst 3", "silence 2", "unplug 1", "silence 12"]


def thirds(values):
    n = len(values)
    k = max(1, n // 3)
    return values[:k], values[-k:]


def grows(xs, ys, tolerance):
    """Growth that goes on: the run (after its warm-up) in quarters, the median of
    each above the one before, and the last above the first by more than the
    tolerance. A leak rises in every quarter; a single step (a cache filled once,
    the lost-connection window's first paint) rises in one only and passes.
    Returns the verdict and the least-squares rise over the run, for the report."""
    if len(ys) < 8:
        return False, 0.0
    rise = rel.slope(xs, ys) * (xs[-1] - xs[0])
    k = len(ys) // 4
    medians = [statistics.median(ys[i * k:(i + 1) * k]) for i in range(4)]
    climbing = all(later > earlier + tolerance / 8 for earlier, later in zip(medians, medians[1:]))
    return climbing and medians[-1] - medians[0] > tolerance, rise


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--short", action="store_true", help="6 simulated hours")
    parser.add_argument("--hours", type=float, help="simulated hours (default 24, short 6)")
    parser.add_argument("--speed", type=float, default=1000.0, help="times real time (1 to 1000)")
    parser.add_argument("--samples", type=int, default=0, help="samples (default: 1 a second, at most 240)")
    parser.add_argument("--fault-every", type=float, default=0, help="real seconds between faults")
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--bin", default=rel.default_bin_dir(), help="where the programs are (default: build/bin)")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    hours = args.hours if args.hours else (6.0 if args.short else 24.0)
    real_s = hours * 3600.0 / args.speed
    samples = args.samples or int(max(12, min(240, real_s)))
    interval = real_s / samples
    fault_every = args.fault_every or max(8.0, real_s / 12.0)
    rng = random.Random(args.seed)

    speed = "%g" % args.speed
    rig = rel.Rig(args.bin, sim_args=["--speed", speed, "--dryer", "tower2"], terminal_args=["--speed", speed],
                  report_ms=int(max(200, min(1000, interval * 1000))), keep=args.keep)
    rows = []
    series = {"t": [], "rss": [], "fds": [], "threads": [], "cpu": [], "lag": []}
    faults = 0
    writes = 0
    try:
        rig.start()
        time.sleep(1.0)
        start = time.monotonic()
        pid = rig.terminal.pid
        last_cpu = rel.proc_sample(pid)[3]
        last_t = start
        next_fault = start + fault_every / 2
        if real_s >= 60:
            # The lost-connection window's first paint fills its caches once: let it
            # fall into the warm-up.
            rig.sim_command("silence 12")
            faults += 1
            next_fault = start + 14
        next_write = start + 1.0
        state_from = rel.mono_ms()
        for i in range(1, samples + 1):
            due = start + i * interval
            while time.monotonic() < due:
                now = time.monotonic()
                if now >= next_fault:
                    rig.sim_command(rng.choice(FAULTS))
                    faults += 1
                    next_fault = now + fault_every * rng.uniform(0.5, 1.5)
                if now >= next_write:
                    if rig.terminal_command("queue 03B %02X00" % rng.randrange(100, 230)) == "ok":
                        writes += 1
                    next_write = now + rng.uniform(1.0, 5.0)
                time.sleep(min(0.05, max(0.0, due - time.monotonic())))
            if rig.terminal.poll() is not None:
                raise RuntimeError("the terminal ended with %s" % rig.terminal.returncode)
            rss, fds, threads, cpu = rel.proc_sample(pid)
            now = time.monotonic()
            cpu_pct = 100.0 * (cpu - last_cpu) / max(1e-6, now - last_t)
            last_cpu, last_t = cpu, now
            states = rig.states(state_from)
            state_from = rel.mono_ms()
            lag = max([int(s.get("lag-max-ms", 0)) for s in states] or [0])
            t = now - start
            for key, value in (("t", t), ("rss", rss), ("fds", fds), ("threads", threads), ("cpu", cpu_pct),
                               ("lag", lag)):
                series[key].append(value)
        link = rel.read_link_log(rig.link_log)
        rx_good = sum(1 for r in link if r[0] == "rx" and r[2] == "status")
        tx_all = sum(1 for r in link if r[0] == "tx")
        dropped = (rig.states() or [{}])[-1].get("monitor-dropped", "?")
    finally:
        rig.stop()

    # The table: about a dozen rows of averages.
    n = len(series["t"])
    step = max(1, n // 12)
    for a in range(0, n, step):
        b = min(n, a + step)
        sim_h = series["t"][b - 1] * args.speed / 3600.0
        rows.append(["%.1f" % sim_h, "%.0f" % series["t"][b - 1], "%.1f" % (max(series["rss"][a:b]) / 1024.0),
                     max(series["fds"][a:b]), max(series["threads"][a:b]),
                     "%.0f" % statistics.mean(series["cpu"][a:b]), max(series["lag"][a:b])])

    # The verdicts, after the warm-up.
    w = n // 5
    xs = series["t"][w:]
    verdicts = []
    ok = True
    rss_mean = statistics.mean(series["rss"][w:]) if n > w else 0
    checks = [("memory (RSS KiB)", series["rss"][w:], max(1024.0, 0.03 * rss_mean)),
              ("open descriptors", series["fds"][w:], 0.5),
              ("threads", series["threads"][w:], 0.5),
              ("event-queue wait (ms)", series["lag"][w:], 50.0),
              ("CPU (%)", series["cpu"][w:], 10.0)]
    for name, ys, tolerance in checks:
        grew, rise = grows(xs, ys, tolerance)
        verdicts.append("%s: fitted rise over the run %+.1f (tolerance %.1f): %s" % (
            name, rise, tolerance, "GROWS" if grew else "flat"))
        ok = ok and not grew

    print()
    print("Soak: %.1f simulated hours at %s times real time (%.0f s), %d faults, %d setpoint writes." % (
        hours, speed, real_s, faults, writes))
    print()
    rel.print_table(["sim h", "real s", "RSS MiB", "fds", "threads", "CPU %", "queue wait max ms"], rows)
    print()
    for v in verdicts:
        print(v)
    print("link: %d good status frames taken, %d frames sent; link monitor lines dropped: %s" % (
        rx_good, tx_all, dropped))
    if args.keep:
        print("files in " + rig.dir)
    print("result: " + ("pass" if ok else "FAIL"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
