#!/usr/bin/env python3
"""Power loss: what the panel's disk holds after a cut at any of the terminal's file
calls, and how the terminal meets a disk that fails.

Cuts. TervelDryer runs against dryer-sim in accelerated time with libpowercut.so
(tests/powercut/interpose.c) recording its file calls, through a first start that
installs the storage card and makes the remote view's token, the three logs, the
shutdown history (warnings raised on the simulated dryer), language switches,
preference saves and the copies to the stick. The boot loader's copy of the program
files (program_copy) is traced the same way. Then, for many call indexes,
scripts/disktrace.py rebuilds the disk as a power cut there may leave it (only what
was durable, and durable plus a random prefix of the later writes, the last one
maybe torn), and the terminal's own readers (log_check, disk_check) read it back:
  - nothing older than the promise is lost: a history record once committed, a log
    record a minute (panel time) after it was written, a preference, the language,
    a copy on the stick once the terminal said it was done, the token once made,
    the card once installed, a program file once copied;
  - nothing torn reads as data (log_check's "bad"), the history store is never found
    damaged, the choice file always names a language, a stick copy is whole or absent;
  - the terminal starts on the rebuilt disk (on every cut of the card's install, where
    it must finish the install, and on a share of the others) and ends cleanly.
With --plant the preferences are written without the rename (the interposer rewrites
the file in place): the run must find that.

Errors. The same library makes every Nth write, sync, rename or open below the root
fail with EIO or ENOSPC while the terminal runs; it must keep answering, end cleanly,
and leave nothing unreadable: the checks above on what is left.

  scripts/power-loss.py --short       a few hundred cuts and injected errors (the test)
  scripts/power-loss.py [--cuts N]    the long run (default 3000 cuts)

Python 3 standard library only. Exit code 0 when every check held (with --plant:
when the planted fault was found).
"""
import argparse
import collections
import datetime
import os
import queue
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import disktrace as dt  # noqa: E402
import reliability as rel  # noqa: E402

LOG_PROMISE_S = 60 + 2      # panel seconds: the logs' sync rhythm and one second of slack
PREFS = {"GRAPH_TRACES_ON_OFF": [0, 5, 63], "GRAPH_HORIZONTAL_SCALE": [0, 1, 2, 3],
         "TEMP_DATA_LOG_SAMPLE_TIME": [1, 5], "SCREEN_VIEW_SELECTION": [0, 1]}
LANGUAGES = {0: "English", 6: "German", 5: "French"}
HISTORY_FILES = ("Hard Disk/ShutdownHistoryDB", "Hard Disk/ShutdownHistoryDB-wal")
EXPORT = "Hard Disk2/DryerShutdownHistory.txt"
PROGRAMS = ("Dryer.exe", "StartDryer.exe", "TervelDryer.exe")


Failure = rel.Failure


def parse_args():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--short", action="store_true", help="the test's short run")
    p.add_argument("--cuts", type=int, help="cut points (default 3000, 240 with --short)")
    p.add_argument("--error-runs", type=int, help="runs with injected errors (default 24, 8 with --short)")
    p.add_argument("--seconds", type=float, help="length of the traced run (default 40, 9 with --short)")
    p.add_argument("--bin", default=os.path.join(here, "..", "build", "bin"))
    p.add_argument("--card", help="the built storage card (default BIN/../card)")
    p.add_argument("--speed", type=float, default=1000)
    p.add_argument("--seed", type=int)
    p.add_argument("--jobs", type=int, default=2)
    p.add_argument("--plant", action="store_true", help="plant a preferences write without the rename")
    p.add_argument("--keep", action="store_true", help="keep the work folder")
    p.add_argument("--only", choices=("cuts", "boot", "errors"), help="one part only")
    return p.parse_args()


# ---- the programs

Sim = rel.Sim


class Terminal:
    """TervelDryer with its test hooks; lines of its standard output in a queue."""

    def __init__(self, bindir, root, port, card, speed, env_extra=None, remote=True, err=None):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TERVEL_TEST_INPUT="1", TERVEL_CARD_DIR=card)
        env.update(env_extra or {})
        args = [os.path.join(bindir, "TervelDryer"), "-platform", "offscreen", "--port", port, "--root", root,
                "--speed", str(speed)]
        if remote:
            args += ["--remote", "127.0.0.1:%d" % free_port()]
        self.proc = subprocess.Popen(args, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=err or subprocess.DEVNULL, bufsize=0)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put(raw.decode(errors="replace").strip())
        self.lines.put(None)

    def ask(self, line, timeout=10.0):
        """Sends a command; its answer ("ok ...", "error ...", "state ..."), or None."""
        try:
            self.proc.stdin.write((line + "\n").encode())
            self.proc.stdin.flush()
        except OSError:
            return None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                got = self.lines.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                return None
            if got is None:
                return None
            if got.startswith(("ok", "error", "state")):
                return got
        return None

    def stop(self, timeout=10):
        """SIGTERM; the exit code, or None when it had to be killed."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def mini_card(card, out):
    """English and German of the built card: enough for a language switch, small enough
    to rebuild hundreds of times."""
    src = os.path.join(card, "Hard Disk", "Languages")
    if not os.path.isdir(src):
        raise Failure("no built card at " + card)
    for code in ("EN", "DE"):
        shutil.copytree(os.path.join(src, code), os.path.join(out, "Hard Disk", "Languages", code))


def fresh_root(root):
    os.makedirs(os.path.join(root, "Registry"))
    os.makedirs(os.path.join(root, "Hard Disk2"))
    # A one-minute sample time, so the 24-hour log is written often.
    with open(os.path.join(root, "Registry", "HKEY_CURRENT_USER.ini"), "w") as fh:
        fh.write("[Software]\nDav\\TervelDryer\\TEMP_DATA_LOG_SAMPLE_TIME=1\n")
    os.sync()


# ---- reading a rebuilt disk

def read_logs(bindir, root):
    out = subprocess.run([os.path.join(bindir, "log_check"), root], capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        raise Failure("log_check failed: " + out.stderr)
    files, records, history = {}, collections.Counter(), None
    for line in out.stdout.splitlines():
        f = line.split()
        if f and f[0] == "file":
            files[(f[1], f[2])] = dict(x.split("=") for x in f[3:])
        elif f and f[0] == "longterm":
            files[("longterm", "-")] = dict(x.split("=") for x in f[1:])
        elif f and f[0] == "history":
            history = dict(x.split("=") for x in f[1:])
        elif f and f[0] == "record":
            records[f[1]] += 1
    return files, records, history


def read_small(bindir, root):
    out = subprocess.run([os.path.join(bindir, "disk_check"), root], capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        raise Failure("disk_check failed: " + out.stderr)
    prefs, language, token = {}, None, None
    for line in out.stdout.splitlines():
        f = line.split(" ", 3)
        if f[0] == "pref":
            prefs[f[1]] = None if f[2] == "none" else int(f[2])
        elif f[0] == "language":
            language = None if f[1] == "missing" else (int(f[1]), bytes.fromhex(f[2]) if f[2] != "-" else b"")
        elif f[0] == "token":
            token = (f[1], f[2] if len(f) > 2 else "")
    return prefs, language, token


def panel_time_longterm(line):
    try:
        d, t = line.split(",")[:2]
        h, m, s = int(t[0:2]), int(t[3:5]), int(t[6:8])
        h = h % 12 + (12 if t[8] == "P" else 0)
        return datetime.datetime(int(d[0:4]), int(d[5:7]), int(d[8:10]), h, m, s).timestamp()
    except (ValueError, IndexError):
        return None


def panel_time_record(rec, year):
    try:
        return datetime.datetime(year, rec[16], rec[17], rec[13], rec[14], rec[15]).timestamp()
    except ValueError:
        return None


def log_items(path, content, year):
    """(end offset, panel time) of each whole record of a log file's content."""
    items = []
    if path.endswith("LongTermDataLog.dat"):
        at = 0
        while True:
            end = content.find(b"\r\n", at)
            if end < 0:
                break
            items.append((end + 2, panel_time_longterm(content[at:end].decode("latin-1"))))
            at = end + 2
    else:
        for k in range(len(content) // 18):
            items.append(((k + 1) * 18, panel_time_record(content[k * 18:(k + 1) * 18], year)))
    return items


def is_log(path):
    return (path.endswith("LongTermDataLog.dat") or "/DATA_LOG_24HR" in path or "/GRAPH_DATA_LOG_24HR" in path) \
        and path.upper().endswith((".DAT",))


# ---- the cuts of one traced run

class Expectations:
    """What the disk must hold at a cut, from the program's calls and the script's marks
    before it."""

    def __init__(self):
        self.prefs_done = {}                     # name -> value
        self.prefs_sent = collections.defaultdict(list)
        self.language_done = None
        self.language_sent = []
        self.export_done = False
        self.export_contents = set()
        self.copies_done = []
        self.started = False
        self.history_ref = None                  # (index, {path: bytes}) at the last sync of the store

    def mark(self, text):
        f = text.split()
        if f[0] == "started":
            self.started = True
        elif f[:2] == ["send", "pref"]:
            self.prefs_sent[f[2]].append(int(f[3]))
        elif f[:2] == ["done", "pref"]:
            self.prefs_done[f[2]] = int(f[3])
            self.prefs_sent[f[2]] = []
        elif f[:2] == ["send", "language"]:
            self.language_sent.append(int(f[2]))
        elif f[:2] == ["done", "language"]:
            self.language_done = int(f[2])
            self.language_sent = []
        elif f[:2] == ["done", "export-history"]:
            self.export_done = True
        elif f[:2] == ["done", "copy-log"] and len(f) > 3:
            self.copies_done.append(f[3])

    def snapshot(self):
        c = Expectations()
        c.__dict__.update({k: (v.copy() if hasattr(v, "copy") else v) for k, v in self.__dict__.items()})
        c.prefs_sent = collections.defaultdict(list, {k: list(v) for k, v in self.prefs_sent.items()})
        return c


def check_cut(ctx, cut):
    """The checks of one rebuilt disk; a list of problems."""
    index, mode, folder, exp, latest_logs, final = cut
    bindir, year, initial_prefs = ctx["bin"], ctx["year"], ctx["initial_prefs"]
    problems = []
    files, records, history = read_logs(bindir, folder)
    for key, f in files.items():
        if int(f.get("bad", 0)):
            problems.append("%s %s: %s records that the terminal never writes" % (key[0], key[1], f["bad"]))
    if history is None or int(history.get("kept-aside", 0)):
        problems.append("the history store was found damaged and kept aside")
    # History: every record of the last commit before the cut.
    if exp.history_ref is not None:
        ref = ctx["history_records"](exp.history_ref)
        missing = ref - records
        if missing:
            problems.append("history: %d committed records lost (of %d)" % (sum(missing.values()),
                                                                            sum(ref.values())))
    # Logs: every record a promise's time older than the newest one written. The clock
    # is the long-term log's: its line carries the time of the logging second that wrote
    # it, while the 24-hour and graph records take the clock again a moment later, which
    # at a thousand times the speed can be a minute of panel time ahead.
    newest = max((t for p, items in latest_logs.items() if p.endswith("LongTermDataLog.dat")
                  for _, t in items if t), default=None)
    if newest is not None:
        for path, items in latest_logs.items():
            need = 0
            for end, t in items:
                if t is None or t > newest - LOG_PROMISE_S:
                    break
                need = end
            if need == 0:
                continue
            have = ctx["read"](folder, path)
            if have is None:
                problems.append("%s: missing, %d bytes of records older than the promise lost" % (path, need))
            elif have[:need] != ctx["latest_bytes"](index, path)[:need]:
                problems.append("%s: %d of %d bytes of records older than the promise kept" %
                                (path, len(have), need))
    # The small files.
    prefs, language, token = read_small(bindir, folder)
    for name in PREFS:
        allowed = {exp.prefs_done.get(name, initial_prefs.get(name))} | set(exp.prefs_sent.get(name, []))
        if prefs.get(name) not in allowed:
            problems.append("preference %s reads %s, not one of %s" % (name, prefs.get(name), sorted(
                allowed, key=str)))
    if exp.started:
        allowed = {exp.language_done if exp.language_done is not None else 0} | set(exp.language_sent)
        if language is None:
            problems.append("the language choice file is missing")
        else:
            names = {LANGUAGES[i].encode() for i in allowed}
            if language[1] not in names:
                problems.append("the language choice file holds %r, not one of %s" % (language[1], sorted(names)))
        if token is None or token[0] != "ok" or token[1] != final["token"]:
            problems.append("the remote view's token: %s" % (token,))
        card_missing = [p for p in ctx["card_files"] if ctx["read"](folder, p) != ctx["card_bytes"](p)]
        if card_missing:
            problems.append("card: %d files missing or not whole after its install (%s)" % (
                len(card_missing), card_missing[0]))
    export = ctx["read"](folder, EXPORT)
    if export is None:
        if exp.export_done:
            problems.append("the history's copy on the stick is gone after it was made")
    elif export not in exp.export_contents:
        problems.append("the history's copy on the stick is not a whole copy (%d bytes)" % len(export))
    for name in exp.copies_done:
        if ctx["read"](folder, "Hard Disk2/" + name) != final["copies"].get(name):
            problems.append("the log's copy %s on the stick is missing or not whole" % name)
    for name in os.listdir(os.path.join(folder, "Hard Disk2")) if os.path.isdir(
            os.path.join(folder, "Hard Disk2")) else []:
        if name.startswith("LongTermDataLog") and name.endswith(".TXT"):
            if ctx["read"](folder, "Hard Disk2/" + name) != final["copies"].get(name):
                problems.append("a log copy %s on the stick is not whole" % name)
    return problems


def start_check(bindir, folder, card, log):
    """The terminal starts on a rebuilt disk, answers and ends cleanly."""
    t = Terminal(bindir, folder, "/nonexistent/tty", card, 1, remote=False, err=log)
    answer = t.ask("state", timeout=20)
    code = t.stop()
    problems = []
    if answer is None or not answer.startswith("state"):
        problems.append("the terminal did not start on the rebuilt disk")
    if code != 0:
        problems.append("the terminal did not end cleanly (exit %s)" % code)
    return problems


def traced_run(args, work, bindir, card, rnd, plant):
    root, trace = os.path.join(work, "root"), os.path.join(work, "trace")
    fresh_root(root)
    snap = os.path.join(work, "snap")
    dt.snapshot_root(root, snap)
    sim = Sim(os.path.join(bindir, "dryer-sim"), work, args.speed)
    env = {"LD_PRELOAD": os.path.join(bindir, "libpowercut.so"), "POWERCUT_ROOT": root, "POWERCUT_TRACE": trace}
    if plant:
        env["POWERCUT_PLANT"] = "HKEY_CURRENT_USER.ini"
    actions = collections.Counter()
    try:
        if sim.command("set 289 1") != "ok":
            raise Failure("dryer-sim refused the data logger setting")
        term = Terminal(bindir, root, sim.link, card, args.speed, env, err=open(os.path.join(work, "t.err"), "wb"))
        if term.ask("state", timeout=30) is None:
            raise Failure("the traced terminal did not start (see t.err)")
        dt.append_mark(trace, "started")
        end = time.monotonic() + args.seconds
        code = 0
        while time.monotonic() < end:
            code = code % 60 + 1
            sim.command("warn %d %d" % (rnd.choice([1, 2, 14, 15]), code))
            kind = rnd.choice(["pref", "pref", "language", "export-history", "copy-log", "none"])
            if kind == "pref":
                name = rnd.choice(sorted(PREFS))
                line = "pref %s %d" % (name, rnd.choice(PREFS[name]))
            elif kind == "language":
                line = "language %d" % rnd.choice(sorted(LANGUAGES))
            else:
                line = kind
            if kind != "none":
                dt.append_mark(trace, "send " + line)
                answer = term.ask(line)
                if answer is None:
                    raise Failure("the traced terminal stopped answering")
                if answer.startswith("ok"):
                    dt.append_mark(trace, "done " + line + answer[2:])
                    actions[kind] += 1
            time.sleep(rnd.uniform(0.05, 0.25))
            sim.command("clear")
            time.sleep(rnd.uniform(0.05, 0.15))
        code = term.stop()
        if code != 0:
            raise Failure("the traced terminal did not end cleanly (exit %s)" % code)
    finally:
        sim.stop()
    return root, snap, trace, actions


def cut_points(recs, count, rnd, first_main):
    """Indexes to cut after: all renames, links and removals near the script's actions,
    the card's install and an even spread of the rest."""
    changing = [i for i, r in enumerate(recs) if r.op in (dt.OP_WRITE, dt.OP_TRUNC, dt.OP_FSYNC, dt.OP_RENAME,
                                                          dt.OP_UNLINK, dt.OP_LINK, dt.OP_MKDIR) or
                (r.op == dt.OP_OPEN and r.created)]
    card = [i for i in changing if i < first_main]
    main = [i for i in changing if i >= first_main]
    chosen = set(card[::max(1, len(card) // max(1, count // 12))][:max(1, count // 12)])
    names = [i for i in main if recs[i].op in (dt.OP_RENAME, dt.OP_LINK, dt.OP_UNLINK)]
    rnd.shuffle(names)
    chosen.update(names[:count // 3])
    rest = count - len(chosen)
    if rest > 0 and main:
        step = max(1, len(main) // rest)
        chosen.update(main[rnd.randrange(step)::step][:rest])
    return sorted(chosen)


def run_cuts(args, work, bindir, card, rnd, plant=False):
    t0 = time.monotonic()
    root, snap, trace, actions = traced_run(args, work, bindir, card, rnd, plant)
    recs = dt.read_trace(trace)
    started_at = next((i for i, r in enumerate(recs) if r.op == dt.OP_MARK and r.path1 == "started"), len(recs))
    cuts = cut_points(recs, args.cuts, rnd, started_at)
    print("  traced run: %.1f s, %d calls recorded, %s; %d cut points" % (
        time.monotonic() - t0, len(recs), ", ".join("%s %d" % kv for kv in sorted(actions.items())), len(cuts)))

    disk = dt.Disk(root, snap)
    exp = Expectations()
    year = datetime.date.today().year
    rootlen = len(os.path.realpath(root)) + 1
    final = {"token": open(os.path.join(root, "remote-token")).read().strip()
             if os.path.exists(os.path.join(root, "remote-token")) else None, "copies": {}}
    for name in os.listdir(os.path.join(root, "Hard Disk2")):
        with open(os.path.join(root, "Hard Disk2", name), "rb") as fh:
            final["copies"][name] = fh.read()
    card_files = []
    for dirpath, _, names in os.walk(os.path.join(card, "Hard Disk")):
        for n in names:
            card_files.append(os.path.relpath(os.path.join(dirpath, n), card))
    history_cache = {}
    latest_cache = {}

    def read(folder, rel_path):
        try:
            with open(os.path.join(folder, rel_path), "rb") as fh:
                return fh.read()
        except OSError:
            return None

    card_cache = {p: read(card, p) for p in card_files}

    def card_bytes(rel_path):
        return card_cache[rel_path]

    history_lock = threading.Lock()

    def history_records(ref):
        with history_lock:
            return history_records_locked(ref)

    def history_records_locked(ref):
        i, blobs = ref
        if i not in history_cache:
            folder = os.path.join(work, "hist-%d" % i)
            os.makedirs(os.path.join(folder, "Hard Disk"))
            for p, b in blobs.items():
                with open(os.path.join(folder, p), "wb") as fh:
                    fh.write(b)
            history_cache[i] = read_logs(bindir, folder)[1]
            shutil.rmtree(folder)
        return history_cache[i]

    ctx = {"bin": bindir, "year": year, "initial_prefs": {"TEMP_DATA_LOG_SAMPLE_TIME": 1}, "read": read,
           "card_files": card_files, "card_bytes": card_bytes, "history_records": history_records,
           "latest_bytes": lambda i, p: latest_cache[(i, p)]}
    problems = collections.Counter()
    examples = {}
    starts = 0
    todo = set(cuts)
    pool = ThreadPoolExecutor(max_workers=args.jobs)
    pending = []
    slot = 0

    def collect(block=False):
        nonlocal pending
        keep = []
        for fut, label in pending:
            if block or fut.done():
                for p in fut.result():
                    key = p.split(":")[0][:60]
                    problems[key] += 1
                    examples.setdefault(key, "%s: %s" % (label, p))
            else:
                keep.append((fut, label))
        pending = keep

    for i, r in enumerate(recs):
        if i and i % 5000 == 0:
            print("    %d of %d calls, %.0f s" % (i, len(recs), time.monotonic() - t0), flush=True)
        if r.op == dt.OP_MARK:
            exp.mark(r.path1)
        else:
            disk.step(r)
        if r.op == dt.OP_FSYNC and r.path1[rootlen:] in HISTORY_FILES:
            exp.history_ref = (i, {p: disk.latest_content(p) for p in HISTORY_FILES
                                   if disk.latest_content(p) is not None})
        if r.op in (dt.OP_RENAME, dt.OP_LINK) and r.path2[rootlen:] == EXPORT:
            if disk.latest_content(EXPORT) is not None:
                exp.export_contents.add(disk.latest_content(EXPORT))
        if i not in todo:
            continue
        latest_logs = {}
        for p in disk.latest_paths():
            if is_log(p):
                b = disk.latest_content(p)
                latest_cache[(i, p)] = b
                latest_logs[p] = log_items(p, b, year)
        for mode in ("durable", "random"):
            folder = os.path.join(work, "cut%d" % slot)
            slot = (slot + 1) % (args.jobs * 4)
            while len(pending) >= args.jobs * 3:
                collect()
                time.sleep(0.005)
            # The folder may still be read by a check of an earlier cut.
            while any(label.endswith(folder) for _, label in pending):
                collect()
                time.sleep(0.005)
            disk.materialize(folder, mode, random.Random(rnd.random()), link_under=("Hard Disk/Languages/",),
                             cache=os.path.join(work, "cache"))
            label = "cut after call %d (%s) %s" % (i, mode, folder)
            snap_exp = exp.snapshot()
            must_start = i < started_at or (mode == "random" and rnd.random() < 0.08)

            def job(i=i, mode=mode, folder=folder, snap_exp=snap_exp, latest_logs=latest_logs,
                    must_start=must_start):
                found = check_cut(ctx, (i, mode, folder, snap_exp, latest_logs, final)) if i >= started_at else []
                if must_start:
                    found += start_check(bindir, folder, card, subprocess.DEVNULL)
                    if i < started_at:
                        # The start finished the card's install.
                        missing = [p for p in card_files if read(folder, p) != card_bytes(p)]
                        if missing:
                            found.append("card: %d files missing or not whole after the restart (%s)" % (
                                len(missing), missing[0]))
                return found

            pending.append((pool.submit(job), label))
            if must_start:
                starts += 1
    collect(block=True)
    pool.shutdown()
    return len(cuts), starts, problems, examples, time.monotonic() - t0


def disk_bytes(content):
    if isinstance(content, str):
        with open(content, "rb") as fh:
            return fh.read()
    return content


# ---- the boot loader's copy

def run_boot(args, work, bindir, rnd):
    t0 = time.monotonic()
    root = os.path.join(work, "boot")
    src, dst = os.path.join(root, "CAN_DRYER_P001"), os.path.join(root, "Hard Disk")
    os.makedirs(src)
    os.makedirs(dst)
    old, new = {}, {}
    for n in PROGRAMS:
        old[n] = ("old %s\n" % n).encode() * 700
        new[n] = ("NEW %s build 2\n" % n).encode() * 3000
        with open(os.path.join(dst, n), "wb") as fh:
            fh.write(old[n])
        with open(os.path.join(src, n), "wb") as fh:
            fh.write(new[n])
    os.sync()
    snap = os.path.join(work, "boot-snap")
    dt.snapshot_root(root, snap)
    trace = os.path.join(work, "boot-trace")
    env = dict(os.environ, LD_PRELOAD=os.path.join(bindir, "libpowercut.so"), POWERCUT_ROOT=root,
               POWERCUT_TRACE=trace)
    proc = subprocess.Popen([os.path.join(bindir, "program_copy"), src, dst], env=env, stdout=subprocess.PIPE)
    for raw in proc.stdout:
        dt.append_mark(trace, raw.decode().strip())
    if proc.wait() != 0:
        raise Failure("program_copy failed")
    recs = dt.read_trace(trace)
    disk = dt.Disk(root, snap)
    problems, examples, cuts = collections.Counter(), {}, 0
    copied = set()
    for i, r in enumerate(recs):
        if r.op == dt.OP_MARK:
            copied.add(r.path1.split()[1])
            continue
        disk.step(r)
        for mode in ("durable", "random"):
            files, _ = disk.state(mode, random.Random(rnd.random()))
            cuts += 1
            for n in PROGRAMS:
                have = disk_bytes(files.get("Hard Disk/" + n)) if "Hard Disk/" + n in files else None
                allowed = [new[n]] if n in copied else [old[n], new[n]]
                if have not in allowed:
                    what = "missing" if have is None else "%d bytes, neither program whole" % len(have)
                    key = "%s %s" % (n, "missing" if have is None else "not whole")
                    if n in copied and have == old[n]:
                        what, key = "the old program again after its copy was reported", n + " old again"
                    problems[key] += 1
                    examples.setdefault(key, "cut after call %d (%s): %s %s" % (i, mode, n, what))
    return cuts, problems, examples, time.monotonic() - t0


# ---- disks that fail

def run_errors(args, work, bindir, card, rnd):
    t0 = time.monotonic()
    runs = []
    plans = [("write", "ENOSPC"), ("write", "EIO"), ("sync", "EIO"), ("rename", "EIO"), ("open", "ENOSPC"),
             ("write", "ENOSPC:sticky"), ("sync", "EIO"), ("rename", "ENOSPC")]
    problems, examples = collections.Counter(), {}
    injected = notices = 0
    for k in range(args.error_runs):
        cls, err = plans[k % len(plans)]
        every = rnd.choice([2, 3, 5, 7, 11])
        fault = "%s:%d:%s" % (cls, every, err if ":" in err else err + ":every")
        if err.endswith("sticky"):
            fault = "%s:%d:%s" % (cls, rnd.randint(20, 400), err)
        w = os.path.join(work, "err%d" % k)
        os.makedirs(w)
        root, trace = os.path.join(w, "root"), os.path.join(w, "trace")
        fresh_root(root)
        snap = os.path.join(w, "snap")
        dt.snapshot_root(root, snap)
        sim = Sim(os.path.join(bindir, "dryer-sim"), w, args.speed)
        found = []
        try:
            sim.command("set 289 1")
            env = {"LD_PRELOAD": os.path.join(bindir, "libpowercut.so"), "POWERCUT_ROOT": root,
                   "POWERCUT_TRACE": trace, "POWERCUT_FAIL": fault}
            term = Terminal(bindir, root, sim.link, card, args.speed, env, err=open(os.path.join(w, "t.err"), "wb"))
            if term.ask("state", timeout=30) is None:
                found.append("the terminal did not start")
            else:
                end = time.monotonic() + (2.0 if args.short else 6.0)
                code = 0
                while time.monotonic() < end and not found:
                    code = code % 60 + 1
                    sim.command("warn 14 %d" % code)
                    for line in ("pref SCREEN_VIEW_SELECTION %d" % (code % 2), "language %d" % rnd.choice([0, 6]),
                                 "export-history", "copy-log", "state"):
                        if term.ask(line, timeout=10) is None:
                            found.append("the terminal stopped answering (%s)" % line)
                            break
                    time.sleep(0.1)
                    sim.command("clear")
                shown = term.ask("modal") or ""
                notices += "STORAGE CARD WRITE FAILED" in shown
                if cls in ("write", "open") and "STORAGE CARD WRITE FAILED" not in shown:
                    found.append("the screen did not say what could not be written (%s)" % shown)
            code = term.stop()
            if code != 0:
                found.append("the terminal did not end cleanly (exit %s)" % code)
        finally:
            sim.stop()
        recs = dt.read_trace(trace) if os.path.exists(trace) else []
        n = sum(1 for r in recs if r.op == 0 and r.error)
        injected += n
        # What is left must read back whole.
        files, records, history = read_logs(bindir, root)
        # And hold everything that had been durable at some point of the run: the model
        # of the run's calls, at its end, against the disk itself.
        disk = dt.Disk(root, snap)
        for r in recs:
            disk.step(r)
        durable, _ = disk.state("durable")
        for path, content in durable.items():
            if not is_log(path):
                continue
            items = log_items(path, disk_bytes(content), datetime.date.today().year)
            whole = items[-1][0] if items else 0
            try:
                with open(os.path.join(root, path), "rb") as fh:
                    have = fh.read()
            except OSError:
                have = b""  # a log may go only when it rotates: then it is not in `durable` either
            if have[:whole] != disk_bytes(content)[:whole]:
                found.append("%s: records that were on the disk are gone" % path)
        kept = os.path.join(w, "durable")
        disk.materialize(kept, "durable")
        lost = read_logs(bindir, kept)[1] - records
        if lost:
            found.append("history: %d committed records gone" % sum(lost.values()))
        for key, f in files.items():
            if int(f.get("bad", 0)):
                found.append("%s %s: records that the terminal never writes" % key)
        if history is None or int(history.get("kept-aside", 0)):
            found.append("the history store was kept aside as damaged")
        prefs, language, token = read_small(bindir, root)
        if prefs.get("TEMP_DATA_LOG_SAMPLE_TIME") != 1:
            found.append("a preference written long before was lost")
        if language is not None and language[1] not in {v.encode() for v in LANGUAGES.values()}:
            found.append("the language choice file holds %r" % (language[1],))
        # A copy on the stick under its own name is whole, whatever failed.
        for name in os.listdir(os.path.join(root, "Hard Disk2")):
            with open(os.path.join(root, "Hard Disk2", name), "rb") as fh:
                text = fh.read()
            if name.startswith("LongTermDataLog") and name.endswith(".TXT"):
                # (a tail without its line end may be the panel log's own, when the
                # failing card did not let the writer cut it back)
                lines = text.split(b"\r\n")
                if any(panel_time_longterm(x.decode("latin-1")) is None for x in lines[:-1]):
                    found.append("the log's copy %s on the stick is not whole" % name)
            elif name == os.path.basename(EXPORT) and text and not text.endswith(b";\n"):
                found.append("the history's copy on the stick is not whole")
        for p in found:
            key = "%s: %s" % (fault.split(":")[0], p.split("(")[0])
            problems[key] += 1
            examples.setdefault(key, "%s (%d errors injected): %s" % (fault, n, p))
        runs.append((fault, n))
        if not args.keep:
            shutil.rmtree(w, ignore_errors=True)
    return runs, injected, notices, problems, examples, time.monotonic() - t0


def report(title, problems, examples):
    if not problems:
        print("  %s: no loss found" % title)
        return
    print("  %s: %d problems" % (title, sum(problems.values())))
    for key, n in problems.most_common():
        print("    %5d x %s" % (n, examples[key]))


def main():
    args = parse_args()
    args.cuts = args.cuts or (240 if args.short else 3000)
    args.error_runs = args.error_runs if args.error_runs is not None else (8 if args.short else 24)
    args.seconds = args.seconds or (9 if args.short else 40)
    seed = args.seed if args.seed is not None else int(time.time())
    rnd = random.Random(seed)
    bindir = os.path.abspath(args.bin)
    for b in ("TervelDryer", "dryer-sim", "log_check", "disk_check", "program_copy", "libpowercut.so"):
        if not os.path.exists(os.path.join(bindir, b)):
            print("missing: " + os.path.join(bindir, b), file=sys.stderr)
            return 2
    card_src = os.path.abspath(args.card or os.path.join(bindir, "..", "card"))
    work = tempfile.mkdtemp(prefix="power-loss-")
    print("power loss: seed %d, speed %g, work folder %s%s" % (seed, args.speed, work,
                                                               ", planted fault" if args.plant else ""))
    failed = False
    try:
        card = os.path.join(work, "card")
        mini_card(card_src, card)
        if args.only in (None, "cuts"):
            cuts, starts, problems, examples, secs = run_cuts(args, work, bindir, card, rnd, args.plant)
            print("  cuts: %d points, each rebuilt twice (durable only; durable and a random prefix), "
                  "terminal started on %d, %.0f s" % (cuts, starts, secs))
            report("cuts", problems, examples)
            if args.plant:
                found = any(k.startswith("preference") for k in problems)
                print("  planted fault (preferences rewritten in place): %s" % ("found" if found else "NOT found"))
                return 0 if found else 1
            failed = failed or bool(problems)
        if args.only in (None, "boot"):
            cuts, problems, examples, secs = run_boot(args, work, bindir, rnd)
            print("  boot loader's program copy: %d cuts, %.1f s" % (cuts, secs))
            report("program copy", problems, examples)
            failed = failed or bool(problems)
        if args.only in (None, "errors"):
            runs, injected, notices, problems, examples, secs = run_errors(args, work, bindir, card, rnd)
            print("  disks that fail: %d runs, %d errors injected (%s), the screen said so in %d, %.0f s" % (
                len(runs), injected, ", ".join("%s %d" % r for r in runs), notices, secs))
            report("errors", problems, examples)
            failed = failed or bool(problems)
    except Failure as e:
        print("FAILED: %s" % e)
        failed = True
    finally:
        if args.keep:
            print("work folder kept: " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    print("result: %s" % ("FAILED" if failed else "passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
