#!/usr/bin/env python3
"""Flash writes of a normal day's logging: TervelDryer against a running dryer-sim in
accelerated time (the data logger on, the default 10-minute sample time), its file
calls recorded by libpowercut.so; then, per hour of panel time, the log writes, the
syncs the terminal asks for, and the 4 KiB flash pages they cost under a model of
Linux's writeback (a dirty page is written once it has been dirty 30 s, looked at
every 5 s; a journal commit of 3 blocks every 5 s in which a file grew, and with each
sync). "before" is the same run without the terminal's syncs (what the terminal did
before it synced its logs), "after" with them.

  bench/logs/flash_writes.py [--bin build/bin] [--hours 24]
"""
import argparse
import collections
import datetime
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
import disktrace as dt  # noqa: E402

PAGE = 4096
EXPIRE_S, WAKE_S, COMMIT_BLOCKS = 30, 5, 3


def load_power_loss():
    import importlib.util
    found = importlib.util.spec_from_file_location("power_loss", os.path.join(HERE, "..", "..", "scripts",
                                                                             "power-loss.py"))
    m = importlib.util.module_from_spec(found)
    found.loader.exec_module(m)
    return m


def panel_time_of_write(path, data, year, pl):
    if path.endswith("LongTermDataLog.dat"):
        return pl.panel_time_longterm(data.decode("latin-1"))
    if len(data) >= 18:
        return pl.panel_time_record(data[:18], year)
    return None


def model(events, with_syncs):
    """events: (panel time, kind, path, pages) in time order; flash pages programmed."""
    dirty = {}          # (path, page) -> first dirty time
    grew = False
    pages = commits = 0
    next_wake = None
    for t, kind, path, touched in events:
        if next_wake is None:
            next_wake = t
        while next_wake <= t:
            for key in [k for k, since in dirty.items() if next_wake - since >= EXPIRE_S]:
                del dirty[key]
                pages += 1
            if grew:
                commits += 1
                grew = False
            next_wake += WAKE_S
        if kind == "write":
            for p in touched:
                dirty.setdefault((path, p), t)
            grew = True
        elif kind == "sync" and with_syncs:
            mine = [k for k in dirty if k[0] == path]
            for k in mine:
                del dirty[k]
            pages += len(mine)
            commits += 1
            grew = False
    return pages + commits * COMMIT_BLOCKS


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", default=os.path.join(HERE, "..", "..", "build", "bin"))
    ap.add_argument("--hours", type=float, default=24)
    ap.add_argument("--speed", type=float, default=1000)
    args = ap.parse_args()
    pl = load_power_loss()
    bindir = os.path.abspath(args.bin)
    work = tempfile.mkdtemp(prefix="flash-writes-")
    card = os.path.join(work, "card")
    pl.mini_card(os.path.join(bindir, "..", "card"), card)
    root, trace = os.path.join(work, "root"), os.path.join(work, "trace")
    os.makedirs(os.path.join(root, "Hard Disk2"))
    sim = pl.Sim(os.path.join(bindir, "dryer-sim"), work, args.speed)
    try:
        sim.command("set 289 1")
        env = {"LD_PRELOAD": os.path.join(bindir, "libpowercut.so"), "POWERCUT_ROOT": root,
               "POWERCUT_TRACE": trace}
        term = pl.Terminal(bindir, root, sim.link, card, args.speed, env, remote=False)
        if term.ask("state", timeout=30) is None:
            print("the terminal did not start", file=sys.stderr)
            return 1
        time.sleep(args.hours * 3600 / args.speed + 1)
        term.stop()
    finally:
        sim.stop()
    recs = dt.read_trace(trace)
    shutil.rmtree(work, ignore_errors=True)
    year = datetime.date.today().year
    rootlen = len(os.path.realpath(root)) + 1
    fds, events, last_t = {}, [], None
    calls = collections.Counter()
    for r in recs:
        if r.op == dt.OP_OPEN:
            fds[(r.pid, r.fd)] = r.path1[rootlen:]
        elif r.op == dt.OP_WRITE:
            path = fds.get((r.pid, r.fd), "")
            if not pl.is_log(path):
                continue
            t = panel_time_of_write(path, r.data, year, pl)
            if t is None:
                continue
            last_t = t
            first, last = r.offset // PAGE, (r.offset + len(r.data) - 1) // PAGE
            events.append((t, "write", path, range(first, last + 1)))
            calls["write"] += 1
            calls["bytes"] += len(r.data)
        elif r.op == dt.OP_FSYNC and last_t is not None:
            path = r.path1[rootlen:]
            if pl.is_log(path) or path.rstrip("/").endswith(("DataLog", "ShortTermDataLog", "GraphDataLog")):
                events.append((last_t, "sync", path, ()))
                calls["sync"] += 1
    if not events:
        print("no log writes recorded", file=sys.stderr)
        return 1
    events.sort(key=lambda e: e[0])
    hours = (events[-1][0] - events[0][0]) / 3600 or 1
    before, after = model(events, False), model(events, True)
    print("a day's logging: %.1f panel hours at speed %g" % (hours, args.speed))
    print("  log writes: %.0f/h (%.0f bytes/h); syncs the terminal asked for: %.0f/h" % (
        calls["write"] / hours, calls["bytes"] / hours, calls["sync"] / hours))
    print("  flash pages programmed (model): before %.0f/h, after %.0f/h" % (before / hours, after / hours))
    return 0


if __name__ == "__main__":
    sys.exit(main())
