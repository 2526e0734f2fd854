#!/usr/bin/env python3
"""Records (or renews) the sessions of tests/recorded/: for each one, dryer-sim in a
preset and fault mode and TervelDryer -platform offscreen --link-log on its
pseudo-terminal, for the session's length; the link log is kept gzip-compressed as
tests/recorded/NAME.log.gz, and its expectation is written beside it by
tests/recorded/expect.py (a decoder of the frame layout of its own, not the terminal's),
and the status bar at the moments expect.py names is drawn into tests/recorded/golden/
by recorded_tests (build it first).

  scripts/record-sessions.py [--build build] [NAME ...]

Standard library only. Takes about as long as the sessions together (some 4 minutes).
"""
import argparse
import gzip
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
RECORDED = os.path.join(TOP, "tests", "recorded")

# name: (seconds, dryer-sim arguments, [(second, line for the terminal's test input)])
# The data logger is on in every session (setting289 = 1), so long-term records are written.
SESSIONS = {
    "startup": (30, ["--dryer", "tower2", "--stopped", "--speed", "6", "--exec", "set 289 1", "--at", "6", "run on"], []),
    "warning-and-clear": (26, ["--dryer", "tower3", "--speed", "4", "--exec", "set 289 1",
                               "--at", "8", "warn 14 5", "--at", "16", "clear"], []),
    "shutdown": (22, ["--dryer", "tower1", "--speed", "4", "--exec", "set 289 1", "--at", "8", "shutdown 3 2"], []),
    "lost-link": (38, ["--dryer", "tower2", "--exec", "set 289 1", "--at", "5", "silence 20"], []),
    "line-noise": (30, ["--dryer", "tower3", "--exec", "set 289 1", "--at", "4", "noise 8s", "--at", "14", "bad-crc 6",
                        "--at", "18", "fragment 4", "--at", "22", "burst 4 600", "--at", "25", "split 3"], []),
    "setpoint-echo": (22, ["--dryer", "tower1", "--speed", "4", "--exec", "set 289 1"], [(8, "queue 045 C800"), (14, "queue 095 AA00")]),
    "staged-batch": (34, ["--dryer", "tower2", "--speed", "40", "--exec", "set 289 1"], [(4, "queue 008 01")]),
    # Walks the status bar through its rows with raw status bytes (the model keeps off them).
    "status-bar-rows": (30, ["--dryer", "tower2", "--exec", "set 289 1"] + [
        a for at, cmd in [
            (2, "set 118 0x20"),
            (4, "set 118 0"), (4, "set 171 0xA0"), (4, "set 279 1"), (4, "set 280 2"), (4, "set16 320 125"),
            (5, "set 280 4"), (6, "set 280 0"),
            (7, "set 279 0"), (7, "set 172 0"), (7, "set 188 0x40"),
            (8, "set 257 1"), (8, "set 8 1"),
            (10, "set 257 0"), (10, "set 8 0"), (10, "set 224 0x08"),
            (12, "set 266 0x80"),
            (14, "set 266 0"), (14, "set 224 0x80"), (14, "set 187 4"), (14, "set16 290 3500"),
            (16, "set16 290 0"), (16, "set 187 3"), (16, "set 52 6"), (16, "set 179 0x04"), (16, "set 171 0xA8"),
            (18, "set 52 3"),
            (20, "set 52 0"), (20, "set 188 0"), (20, "set 271 1"),
            (22, "set 271 0"),
            (24, "set 172 1"), (24, "set 43 1"), (24, "set 39 2"), (24, "set 40 5"),
            (26, "unpin all"),
        ] for a in ("--at", str(at), cmd)], []),
    "roundbin": (22, ["--dryer", "roundbin", "--speed", "4", "--exec", "set 289 1", "--at", "10", "warn 2 7"], []),
}


def record(name, build, seconds, sim_args, inputs):
    work = tempfile.mkdtemp(prefix="record-" + name + "-")
    try:
        tty = os.path.join(work, "tty")
        log = os.path.join(work, "link.log")
        sim = subprocess.Popen([os.path.join(build, "bin", "dryer-sim"), "--link", tty] + sim_args,
                               stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "sim.err"), "w"))
        for _ in range(100):
            if os.path.islink(tty):
                break
            time.sleep(0.05)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TERVEL_TEST_INPUT="1",
                   TERVEL_CARD_DIR=os.path.join(build, "card"))
        term = subprocess.Popen([os.path.join(build, "bin", "TervelDryer"), "-platform", "offscreen", "--root",
                                 os.path.join(work, "root"), "--port", tty, "--link-log", log],
                                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        start = time.monotonic()
        for at, line in sorted(inputs):
            time.sleep(max(0.0, start + at - time.monotonic()))
            term.stdin.write((line + "\n").encode())
            term.stdin.flush()
        time.sleep(max(0.0, start + seconds - time.monotonic()))
        term.send_signal(signal.SIGTERM)
        term.wait(10)
        sim.send_signal(signal.SIGTERM)
        sim.wait(10)
        target = os.path.join(RECORDED, name + ".log.gz")
        with open(log, "rb") as src, open(target, "wb") as raw:
            # No name and no time in the gzip header: a renewal changes only what changed.
            with gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0, compresslevel=9) as out:
                out.write(src.read())
        subprocess.check_call([sys.executable, os.path.join(RECORDED, "expect.py"), target])
        # The status bar (and main screen) at the named moments, drawn by the terminal: its golden images.
        tests = os.path.join(build, "bin", "recorded_tests")
        if os.path.exists(tests):
            subprocess.check_call([tests, "--gtest_filter=*/" + name.replace("-", "_")],
                                  env=dict(os.environ, RECORDED_RENEW="1", QT_QPA_PLATFORM="offscreen"),
                                  stdout=subprocess.DEVNULL)
        else:
            print(f"{name}: no {tests}: its golden images are not renewed")
        print(f"{name}: {os.path.getsize(target)} bytes")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(TOP, "build"))
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    names = args.names or list(SESSIONS)
    for name in names:
        if name not in SESSIONS:
            sys.exit(f"unknown session {name}; known: {' '.join(SESSIONS)}")
        seconds, sim_args, inputs = SESSIONS[name]
        record(name, args.build, seconds, sim_args, inputs)


if __name__ == "__main__":
    main()
