"""What the fault matrix and the soak share: a dryer-sim and a TervelDryer on its
pseudo-terminal, each in a temporary folder, and the logs both of them write.

The terminal runs offscreen with its link monitor (--link-log) and the test hooks
(TERVEL_TEST_INPUT, TERVEL_REPORT_STATE; see shell/TestHooks.h): its standard
output carries "state ...", "link lost/restored ..." and the answers to "queue".
Python 3 standard library only.
"""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time


def mono_ms():
    """CLOCK_MONOTONIC in ms: the clock of every log line."""
    return int(time.clock_gettime(time.CLOCK_MONOTONIC) * 1000)


def default_bin_dir():
    return os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build", "bin")


def parse_fields(line):
    """The key=value fields of a line."""
    fields = {}
    for token in line.split():
        if "=" in token:
            key, _, value = token.partition("=")
            fields[key] = value
    return fields



def sim_command(control, line, timeout=3.0):
    """One command line to dryer-sim's control socket; its one answer line."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(timeout)
        s.connect(control)
        s.sendall((line + "\n").encode())
        answer = b""
        while not answer.endswith(b"\n"):
            chunk = s.recv(4096)
            if not chunk:
                break
            answer += chunk
    return answer.decode().strip()

class Failure(Exception):
    """What a reliability run found, or why it could not run."""


class Sim:
    """dryer-sim on a pseudo-terminal, with its control socket."""

    def __init__(self, binary, work, speed):
        self.link = os.path.join(work, "tty")
        self.control = os.path.join(work, "ctl")
        self.frames = os.path.join(work, "frames.log")
        self.proc = subprocess.Popen(
            [binary, "--link", self.link, "--log", self.frames, "--control", self.control,
             "--speed", str(speed)],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(work, "sim.err"), "wb"))
        deadline = time.monotonic() + 10
        while not (os.path.exists(self.link) and os.path.exists(self.control)):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise Failure("dryer-sim did not start (see sim.err)")
            time.sleep(0.02)
        self.lock = threading.Lock()

    def command(self, line):
        with self.lock:
            return sim_command(self.control, line, timeout=5)

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class Rig:
    """dryer-sim and TervelDryer on one pseudo-terminal."""

    def __init__(self, bin_dir, sim_args=(), terminal_args=(), report_ms=500, keep=False):
        self.bin_dir = bin_dir
        self.dir = tempfile.mkdtemp(prefix="tervel-reliability-")
        self.keep = keep
        self.sim = None
        self.terminal = None
        self.sim_args = list(sim_args)
        self.terminal_args = list(terminal_args)
        self.report_ms = report_ms
        self.lines = []          # (mono ms when read, line) from the terminal's stdout
        self.lines_lock = threading.Lock()
        self.answers = []
        self.answer_ready = threading.Condition(self.lines_lock)
        self.reader = None

    # ---- paths ----
    def path(self, name):
        return os.path.join(self.dir, name)

    @property
    def tty(self):
        return self.path("tty")

    @property
    def frame_log(self):
        return self.path("frames.log")

    @property
    def link_log(self):
        return self.path("link.log")

    # ---- processes ----
    def start(self):
        sim_bin = os.path.join(self.bin_dir, "dryer-sim")
        term_bin = os.path.join(self.bin_dir, "TervelDryer")
        self.sim = subprocess.Popen(
            [sim_bin, "--link", self.tty, "--log", self.frame_log, "--control", self.path("control")] + self.sim_args,
            stdout=open(self.path("sim.out"), "w"), stderr=open(self.path("sim.err"), "w"))
        deadline = time.time() + 10
        while not (os.path.exists(self.tty) and os.path.exists(self.path("control"))):
            if time.time() > deadline or self.sim.poll() is not None:
                raise RuntimeError("dryer-sim did not start: " + open(self.path("sim.err")).read())
            time.sleep(0.02)
        env = dict(os.environ)
        env.update({"QT_QPA_PLATFORM": "offscreen", "TERVEL_TEST_INPUT": "1",
                    "TERVEL_REPORT_STATE": str(self.report_ms)})
        self.terminal = subprocess.Popen(
            [term_bin, "--port", self.tty, "--root", self.path("root"), "--link-log", self.link_log]
            + self.terminal_args,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(self.path("terminal.err"), "w"), env=env,
            bufsize=0)
        self.reader = threading.Thread(target=self._read_terminal, daemon=True)
        self.reader.start()

    def _read_terminal(self):
        buffer = b""
        while True:
            chunk = self.terminal.stdout.read1(65536) if hasattr(self.terminal.stdout, "read1") else \
                os.read(self.terminal.stdout.fileno(), 65536)
            if not chunk:
                return
            buffer += chunk
            while b"\n" in buffer:
                raw, buffer = buffer.split(b"\n", 1)
                line = raw.decode(errors="replace")
                with self.lines_lock:
                    self.lines.append((mono_ms(), line))
                    if line == "ok" or line.startswith("error"):
                        self.answers.append(line)
                        self.answer_ready.notify_all()

    def stop(self):
        for p in (self.terminal, self.sim):
            if p and p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if not self.keep:
            shutil.rmtree(self.dir, ignore_errors=True)

    # ---- talking ----
    def sim_command(self, line, timeout=3.0):
        return sim_command(self.path("control"), line, timeout)

    def terminal_command(self, line, timeout=3.0):
        with self.lines_lock:
            count = len(self.answers)
        self.terminal.stdin.write((line + "\n").encode())
        self.terminal.stdin.flush()
        with self.answer_ready:
            self.answer_ready.wait_for(lambda: len(self.answers) > count, timeout)
            return self.answers[count] if len(self.answers) > count else "error no answer"

    def terminal_lines(self, since_ms=0):
        with self.lines_lock:
            return [(t, l) for (t, l) in self.lines if t >= since_ms]

    def states(self, since_ms=0):
        out = []
        for _, line in self.terminal_lines(since_ms):
            if line.startswith("state "):
                out.append(parse_fields(line))
        return out

    def link_events(self):
        """(mono ms, 'lost'|'restored') as the terminal reported them."""
        events = []
        for _, line in self.terminal_lines():
            if line.startswith("link lost ") or line.startswith("link restored "):
                events.append((int(parse_fields(line)["mono"]), line.split()[1]))
        return events


def read_link_log(path):
    """The link monitor's lines (rotated files included, oldest first) as
    (direction, mono ms, kind, line)."""
    files = [path + "." + str(k) for k in range(9, 0, -1)] + [path]
    rows = []
    for name in files:
        if not os.path.exists(name):
            continue
        with open(name, errors="replace") as f:
            for line in f:
                parts = line.split()
                if len(parts) < 4 or parts[0] not in ("rx", "tx"):
                    continue
                try:
                    rows.append((parts[0], int(parts[1]), parts[3], line.rstrip("\n")))
                except ValueError:
                    pass
    return rows


def read_frame_log(path):
    """The simulator's frame lines as (mono ms, kind, {address: value hex})."""
    rows = []
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith("#"):
                continue
            parts = line.split()
            if len(parts) < 3:
                continue
            items = {}
            if parts[2] == "command":
                for token in parts[5:]:
                    if ":" in token and not token.startswith("hex="):
                        address, _, value = token.partition(":")
                        items.setdefault(address, value)
            try:
                rows.append((int(parts[0]), parts[2], items))
            except ValueError:
                pass
    return rows


def proc_sample(pid):
    """RSS (KiB), open descriptors, threads and CPU time (s) of a process."""
    rss = threads = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
            elif line.startswith("Threads:"):
                threads = int(line.split()[1])
    fds = len(os.listdir("/proc/%d/fd" % pid))
    with open("/proc/%d/stat" % pid) as f:
        stat = f.read()
    fields = stat[stat.rindex(")") + 2:].split()
    ticks = os.sysconf("SC_CLK_TCK")
    cpu = (int(fields[11]) + int(fields[12])) / ticks
    return rss, fds, threads, cpu


def slope(xs, ys):
    """Least-squares slope of ys over xs."""
    n = len(xs)
    if n < 2:
        return 0.0
    mx = sum(xs) / n
    my = sum(ys) / n
    sxx = sum((x - mx) ** 2 for x in xs)
    if sxx == 0:
        return 0.0
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sxx


def print_table(header, rows):
    widths = [max(len(str(c)) for c in col) for col in zip(header, *rows)]
    line = "| " + " | ".join(str(h).ljust(w) for h, w in zip(header, widths)) + " |"
    print(line)
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print("| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |")
