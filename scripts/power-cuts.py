#!/usr/bin/env python3
"""Power cuts: TervelDryer killed with SIGKILL at random moments, restarted on the same
volume root each time, while dryer-sim runs in accelerated time and every log (the
long-term, 24-hour and graph logs) and the shutdown history are being written.

After every kill log_check (a program of the build) reads all of them back with the
terminal's own readers, and this script checks:
  - no record is torn or shifted: every short-term and graph record and every
    long-term line reads back as one the terminal writes (log_check's "bad");
  - every record there after the last kill is still there, unchanged, in its place:
    the first N records of each file are the ones seen last time (a file may go only
    when its log rotates, that is when a full newer file exists); the history holds
    every record it held before;
  - the counts never go down; the history store is never found damaged;
  - a torn tail (here put in by the script between two runs, as a power cut in the
    middle of a write leaves one) is cut off before the next record is appended.
Simulated shutdowns come often: the script raises a new warning on the simulated
dryer every few status frames through its control socket.

  scripts/power-cuts.py --short          a few dozen kills (the test, under 60 s)
  scripts/power-cuts.py [--kills 1000]   the full run, for the figures

Python 3 standard library only. Exit code 0 when every check held.
"""
import argparse
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading
import time
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reliability as rel  # noqa: E402

SHORT_CAPACITY = 144   # records in a full short-term file
GRAPH_CAPACITY = 8640  # records in a full graph file


def parse_args():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--short", action="store_true", help="the short run of the tests (30 kills)")
    p.add_argument("--kills", type=int, help="number of kills (default 1000, 40 with --short)")
    p.add_argument("--bin", default=os.path.join(here, "..", "build", "bin"),
                   help="folder with TervelDryer, dryer-sim and log_check (default build/bin)")
    p.add_argument("--speed", type=float, default=1000, help="accelerated time (default 1000)")
    p.add_argument("--seed", type=int, default=None, help="random seed (default: from the clock)")
    p.add_argument("--keep", action="store_true", help="keep the work folder")
    p.add_argument("--tear-every", type=int, default=4,
                   help="put a torn tail into a log after every Nth kill (default 4, 0: never)")
    return p.parse_args()


Failure = rel.Failure
Sim = rel.Sim


class Warnings(threading.Thread):
    """Raises a new warning every few status frames, and clears it in between."""

    def __init__(self, sim, rnd):
        super().__init__(daemon=True)
        self.sim, self.rnd = sim, rnd
        self.stop_flag = threading.Event()
        self.raised = 0

    def run(self):
        code = 0
        while not self.stop_flag.is_set():
            code = code % 60 + 1
            node = self.rnd.choice([1, 2, 3, 14, 15])
            try:
                self.sim.command("warn %d %d" % (node, code))
                self.raised += 1
                self.stop_flag.wait(self.rnd.uniform(0.3, 0.8))
                self.sim.command("clear")
            except OSError:
                pass
            self.stop_flag.wait(self.rnd.uniform(0.2, 0.5))


def check_logs(log_check, root, prefixes_path):
    out = subprocess.run([log_check, root, prefixes_path], capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        raise Failure("log_check failed: " + out.stderr)
    files, prefixes, records = {}, {}, []
    longterm, history = None, None
    for line in out.stdout.splitlines():
        f = line.split()
        if not f:
            continue
        if f[0] == "file":
            v = dict(x.split("=") for x in f[3:])
            files[(f[1], f[2])] = {"records": int(v["records"]), "torn": int(v["torn"]),
                                   "bad": int(v["bad"]), "digest": v["digest"]}
        elif f[0] == "longterm":
            v = dict(x.split("=") for x in f[1:])
            longterm = {"records": int(v["lines"]), "torn": int(v["torn"]), "bad": int(v["bad"]),
                        "digest": v["digest"]}
            files[("longterm", "-")] = longterm
        elif f[0] == "history":
            v = dict(x.split("=") for x in f[1:])
            history = {"count": int(v["count"]), "kept_aside": int(v["kept-aside"])}
        elif f[0] == "record":
            records.append(f[1])
        elif f[0] == "prefix":
            prefixes[(f[1], f[2])] = f[3]
    if history is None or longterm is None:
        raise Failure("log_check printed no history or long-term line:\n" + out.stdout)
    history["records"] = Counter(records)
    return files, prefixes, history


def tear(root, rnd, files):
    """Leaves a torn tail in one log, as a power cut during a write does."""
    # Only where the terminal may write next: a file that is not full and has no torn
    # tail yet (a power cut tears one write, never two).
    capacity = {"short": SHORT_CAPACITY, "graph": GRAPH_CAPACITY, "longterm": 1 << 30}
    choices = [k for k, f in files.items()
               if 0 < f["records"] < capacity[k[0]] - 1 and f["torn"] == 0]
    if not choices:
        return None
    kind, name = rnd.choice(choices)
    if kind == "longterm":
        path = os.path.join(root, "Hard Disk", "DataLog", "LongTermDataLog.dat")
        if not os.path.exists(path):
            return None
        with open(path, "rb") as fh:
            fh.seek(max(0, os.path.getsize(path) - 100))
            tail = fh.read()
        line = tail[tail.rfind(b"\r\n", 0, len(tail) - 2) + 2:] if b"\r\n" in tail[:-2] else tail
        piece = line[:rnd.randint(1, max(1, len(line) - 1))]
    else:
        path = next((os.path.join(d, name) for d, _, names in os.walk(root) if name in names), None)
        if path is None:
            return None
        with open(path, "rb") as fh:
            fh.seek(-18, os.SEEK_END)
            last = fh.read(18)
        piece = last[:rnd.randint(1, 17)]
    with open(path, "ab") as fh:
        fh.write(piece)
    return (kind, name)


def verify(kill, before, now, prefixes, hist_before, hist_now, torn_left):
    problems = []
    for key, f in now.items():
        if f["bad"] != 0:
            problems.append("%s %s: %d records that the terminal never writes (torn or shifted)" % (key + (f["bad"],)))
    for kind, capacity in (("short", SHORT_CAPACITY), ("graph", GRAPH_CAPACITY)):
        if sum(1 for k in now if k[0] == kind) > 2:
            problems.append("%s log: more than two files" % kind)
        for k, f in now.items():
            if k[0] == kind and f["records"] > capacity:
                problems.append("%s %s: %d records, more than a file holds" % (k[0], k[1], f["records"]))
    for key, verdict in prefixes.items():
        if verdict == "same":
            continue
        if verdict == "missing" and key[0] in ("short", "graph"):
            capacity = SHORT_CAPACITY if key[0] == "short" else GRAPH_CAPACITY
            # Rotation: the oldest file goes once a newer one is full.
            if any(k[0] == key[0] and k[1] > key[1] and f["records"] >= capacity for k, f in now.items()):
                continue
        problems.append("%s %s: the records seen before the kill are %s" % (key[0], key[1], verdict))
    for key, f in before.items():
        if key in now and now[key]["records"] < f["records"]:
            problems.append("%s %s: records went down from %d to %d" % (key[0], key[1], f["records"], now[key]["records"]))
    # A torn tail seen before must be gone once the file has grown.
    for key in torn_left:
        if key in now and key in before and now[key]["records"] > before[key]["records"] and now[key]["torn"] != 0:
            problems.append("%s %s: a record was appended after a torn tail" % key)
    if hist_now["kept_aside"]:
        problems.append("history: the store was found damaged and kept aside")
    if hist_now["count"] < hist_before["count"]:
        problems.append("history: count went down from %d to %d" % (hist_before["count"], hist_now["count"]))
    missing = hist_before["records"] - hist_now["records"]
    if missing:
        problems.append("history: %d records written before the kill are gone" % sum(missing.values()))
    if hist_now["count"] != sum(hist_now["records"].values()):
        problems.append("history: count %d but %d records read" % (hist_now["count"], sum(hist_now["records"].values())))
    if problems:
        raise Failure("after kill %d:\n  " % kill + "\n  ".join(problems))


def check_card(card, root):
    """The card the first start installed (and a cut interrupted) is whole."""
    import filecmp
    problems = []
    source = os.path.join(card, "Hard Disk")
    for folder, _, names in os.walk(source):
        for name in names:
            rel = os.path.relpath(os.path.join(folder, name), source)
            mine = os.path.join(root, "Hard Disk", rel)
            if not os.path.exists(mine):
                problems.append("missing: " + rel)
            elif not filecmp.cmp(os.path.join(folder, name), mine, shallow=False):
                problems.append("differs: " + rel)
    for folder, _, names in os.walk(root):
        problems += ["left over: " + os.path.join(folder, n) for n in names
                     if n.endswith(".installing") or n == ".card-installing"]
    return problems


def follow_renames(log_check, root, prefixes_path, before, now, prefixes):
    """With --speed the panel's clock starts again from the machine's time at each start,
    so a file the last run named is in the future of the new clock, and the writer renames
    it to the present. Such a file is not lost when every record seen before the kill is
    under a new, earlier name of the same log. Returns how many were found so."""
    found = 0
    for key, verdict in list(prefixes.items()):
        if verdict != "missing" or key not in before:
            continue
        for new in sorted(k for k in now if k[0] == key[0] and k not in before and k[1] < key[1]):
            write_prefixes(prefixes_path, {new: before[key]})
            _, renamed, _ = check_logs(log_check, root, prefixes_path)
            if renamed.get(new) == "same":
                prefixes[key] = "same"
                found += 1
                break
    return found


def write_prefixes(path, files):
    with open(path, "w") as fh:
        for (kind, name), f in sorted(files.items()):
            fh.write("%s %s %d %s\n" % (kind, name, f["records"], f["digest"]))


def write_registry(root):
    # A one-minute sample time, so the 24-hour log fills and rotates within the run.
    folder = os.path.join(root, "Registry")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "HKEY_CURRENT_USER.ini"), "w") as fh:
        fh.write("[Software]\nDav\\TervelDryer\\TEMP_DATA_LOG_SAMPLE_TIME=1\n")


def main():
    args = parse_args()
    kills = args.kills if args.kills is not None else (30 if args.short else 1000)
    seed = args.seed if args.seed is not None else int(time.time())
    rnd = random.Random(seed)
    bindir = os.path.abspath(args.bin)
    terminal, sim_bin, log_check = (os.path.join(bindir, n) for n in ("TervelDryer", "dryer-sim", "log_check"))
    for b in (terminal, sim_bin, log_check):
        if not os.access(b, os.X_OK):
            print("missing program: " + b, file=sys.stderr)
            return 2
    work = tempfile.mkdtemp(prefix="power-cuts-")
    root = os.path.join(work, "root")
    os.makedirs(os.path.join(root, "Hard Disk"))
    write_registry(root)
    prefixes_path = os.path.join(work, "prefixes")
    open(prefixes_path, "w").close()
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    # The logging steps run on the one-second tick: lives from a few milliseconds (a cut
    # during the start) to a few ticks.
    life = (0.05, 1.4) if args.short else (0.05, 3.0)

    print("power cuts: %d kills, speed %g, seed %d, work folder %s" % (kills, args.speed, seed, work))
    started = time.monotonic()
    sim = Sim(sim_bin, work, args.speed)
    ok = False
    stats = Counter()
    proc = None
    try:
        if sim.command("set 289 1") != "ok":  # the data logger on
            raise Failure("dryer-sim refused the data logger setting")
        warnings = Warnings(sim, rnd)
        warnings.start()
        files, _, history = check_logs(log_check, root, prefixes_path)
        torn_left = set()
        term_log = open(os.path.join(work, "terminal.log"), "ab")
        for kill in range(1, kills + 1):
            proc = subprocess.Popen([terminal, "-platform", "offscreen", "--port", sim.link, "--root", root,
                                     "--speed", str(args.speed)], env=env, stdin=subprocess.DEVNULL,
                                    stdout=term_log, stderr=term_log)
            # The first cut comes while the new root gets its card.
            time.sleep(0.15 if kill == 1 else rnd.uniform(*life))
            if proc.poll() is not None:
                raise Failure("the terminal ended by itself with %d before kill %d (see terminal.log)"
                              % (proc.returncode, kill))
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            write_prefixes(prefixes_path, files)
            now, prefixes, hist_now = check_logs(log_check, root, prefixes_path)
            stats["renamed"] += follow_renames(log_check, root, prefixes_path, files, now, prefixes)
            verify(kill, files, now, prefixes, history, hist_now, torn_left)
            stats["history added"] += max(0, hist_now["count"] - history["count"])
            torn_left = {k for k, f in now.items() if f["torn"]}
            files, history = now, hist_now
            if args.tear_every and kill % args.tear_every == 0:
                torn = tear(root, rnd, files)
                if torn:
                    stats["torn tails put in"] += 1
                    torn_left.add(torn)
                    files, _, history = check_logs(log_check, root, prefixes_path)
            if kill % 100 == 0:
                print("  %d kills, %.0f s" % (kill, time.monotonic() - started), flush=True)
        # One last start after all the cuts: the terminal runs and writes again, and ends
        # cleanly.
        proc = subprocess.Popen([terminal, "-platform", "offscreen", "--port", sim.link, "--root", root,
                                 "--speed", str(args.speed)], env=env, stdin=subprocess.DEVNULL,
                                stdout=term_log, stderr=term_log)
        time.sleep(3)
        proc.send_signal(signal.SIGTERM)
        code = proc.wait(20)
        write_prefixes(prefixes_path, files)
        now, prefixes, hist_now = check_logs(log_check, root, prefixes_path)
        stats["renamed"] += follow_renames(log_check, root, prefixes_path, files, now, prefixes)
        verify(kills + 1, files, now, prefixes, history, hist_now, torn_left)
        if code != 0:
            raise Failure("the last start ended with %d on SIGTERM" % code)
        card_problems = check_card(os.environ.get("TERVEL_CARD_DIR") or os.path.join(bindir, "..", "card"), root)
        if card_problems:
            raise Failure("the card on the root is not the built card:\n  " + "\n  ".join(card_problems[:10]))
        warnings.stop_flag.set()
        repaired = sum(1 for k in torn_left if now.get(k, {}).get("torn", 1) == 0)
        totals = {kind: sum(f["records"] for k, f in now.items() if k[0] == kind)
                  for kind in ("short", "graph", "longterm")}
        print("kills: %d in %.0f s (seed %d)" % (kills, time.monotonic() - started, seed))
        print("warnings raised on the dryer: %d; history records: %d (%d kept aside)"
              % (warnings.raised, hist_now["count"], hist_now["kept_aside"]))
        print("records at the end: long-term %d lines, 24-hour %d, graph %d (files: %s)"
              % (totals["longterm"], totals["short"], totals["graph"],
                 ", ".join("%s %s %d" % (k[0], k[1], f["records"]) for k, f in sorted(now.items()) if k[0] != "longterm")))
        print("files named in the future of a restarted clock, renamed whole: %d" % stats["renamed"])
        print("torn tails put in between runs: %d; every one cut off before the next record (%d still waiting for one)"
              % (stats["torn tails put in"], len({k for k, f in now.items() if f["torn"]})))
        print("torn or shifted records: 0; records lost after a kill: 0; store kept aside: 0; "
              "card installed whole after the first cut (at 150 ms, during its copy)")
        if min(totals.values()) == 0 or hist_now["count"] == 0:
            raise Failure("a log or the history was never written: the run proves nothing")
        del repaired
        ok = True
    except Failure as e:
        print("FAILED: %s" % e, file=sys.stderr)
    finally:
        if proc is not None and proc.poll() is None:
            proc.kill()
            proc.wait()
        sim.stop()
        if ok and not args.keep:
            subprocess.run(["rm", "-rf", work])
        else:
            print("work folder kept: " + work, file=sys.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
