#!/usr/bin/env python3
"""The terminal as a systemd notify service, seen from a datagram socket of our own
in NOTIFY_SOCKET: READY=1 after the first paint, WATCHDOG=1 at least every half of
WATCHDOG_USEC while the user-interface thread runs, none while it is blocked (the
`freeze` test hook) although the link thread goes on cycling, STOPPING=1 on SIGTERM.

  watchdog.py --bin BUILD/bin
"""
import argparse
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

WATCHDOG_USEC = 4_000_000
FREEZE_S = 5.0


def mono_ms():
    return time.clock_gettime(time.CLOCK_MONOTONIC) * 1000.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="tervel-watchdog-")
    sock_path = os.path.join(work, "notify")
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    sock.bind(sock_path)
    link_log = os.path.join(work, "link.log")

    env = dict(os.environ)
    env.update(NOTIFY_SOCKET=sock_path, WATCHDOG_USEC=str(WATCHDOG_USEC), TERVEL_TEST_INPUT="1",
               TERVEL_REPORT_FIRST_PAINT="1", QT_QPA_PLATFORM="offscreen")
    env.pop("WATCHDOG_PID", None)
    proc = subprocess.Popen([os.path.join(args.bin, "TervelDryer"), "--simulate", "--root", os.path.join(work, "root"),
                             "--link-log", link_log, "-platform", "offscreen"],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, text=True)
    messages = []  # (ms, text)
    out_lines = []
    err_lines = []

    def reader(stream, into):
        for line in stream:
            into.append((mono_ms(), line.rstrip("\n")))
    threads = [threading.Thread(target=reader, args=(proc.stdout, out_lines), daemon=True),
               threading.Thread(target=reader, args=(proc.stderr, err_lines), daemon=True)]
    for t in threads:
        t.start()

    def collect(seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            if select.select([sock], [], [], left)[0]:
                data = sock.recv(4096).decode()
                for assignment in data.split("\n"):
                    if assignment:
                        messages.append((mono_ms(), assignment))

    def link_lines():
        try:
            with open(link_log) as f:
                return sum(1 for line in f if line.startswith("tx"))
        except FileNotFoundError:
            return 0

    failures = []
    try:
        collect(8.0)
        ready = [m for m in messages if m[1] == "READY=1"]
        painted = [int(l.split("first paint at ")[1].split()[0]) for _, l in err_lines if "first paint at" in l]
        if not ready:
            failures.append("no READY=1 within 8 s")
        elif not painted:
            failures.append("no first paint reported")
        elif ready[0][0] < painted[0]:
            failures.append(f"READY=1 at {ready[0][0]:.0f} ms before the first paint at {painted[0]} ms")
        if len(ready) > 1:
            failures.append(f"READY=1 sent {len(ready)} times")
        if not any(m.startswith("STATUS=running on ") for _, m in messages):
            failures.append("no STATUS= naming the line the terminal runs on")

        def gaps(msgs, start, end):
            times = [t for t, m in msgs if m == "WATCHDOG=1" and start <= t <= end]
            return times, [b - a for a, b in zip(times, times[1:])]

        first_ready = ready[0][0] if ready else 0
        times, g = gaps(messages, first_ready, mono_ms())
        half_ms = WATCHDOG_USEC / 2000
        if len(times) < 4:
            failures.append(f"only {len(times)} WATCHDOG=1 in the running terminal's first seconds")
        elif max(g) > half_ms:
            failures.append(f"WATCHDOG=1 gap of {max(g):.0f} ms, more than half of WATCHDOG_USEC ({half_ms:.0f} ms)")
        else:
            print(f"watchdog: {len(times)} WATCHDOG=1, gaps {min(g):.0f} to {max(g):.0f} ms (at most {half_ms:.0f})")

        before = link_lines()
        proc.stdin.write(f"freeze {FREEZE_S}\n")
        proc.stdin.flush()
        collect(FREEZE_S + 3.0)
        frozen = [t for t, l in out_lines if l.startswith("frozen")]
        thawed = [t for t, l in out_lines if l.startswith("thawed")]
        if not frozen or not thawed:
            failures.append("the freeze hook did not answer")
        else:
            during = [t for t, m in messages if m == "WATCHDOG=1" and frozen[0] + 50 < t < thawed[0] - 50]
            if during:
                failures.append(f"{len(during)} WATCHDOG=1 while the user-interface thread was blocked")
            after = [t for t, m in messages if m == "WATCHDOG=1" and t > thawed[0]]
            if not after:
                failures.append("no WATCHDOG=1 after the user-interface thread ran again")
            cycles = link_lines() - before
            # One frame every 350 ms: well over half of them while frozen.
            if cycles < FREEZE_S / 0.35 * 0.6:
                failures.append(f"the link thread sent only {cycles} frames around a {FREEZE_S} s freeze")
            print(f"freeze: {FREEZE_S} s, {len(during)} watchdog messages during it, {cycles} link frames sent")

        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            failures.append("no end within 15 s of SIGTERM")
        collect(0.5)
        if not any(m == "STOPPING=1" for _, m in messages):
            failures.append("no STOPPING=1 on SIGTERM")
        if proc.returncode != 0:
            failures.append(f"exit code {proc.returncode} after SIGTERM")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    print(f"{len(messages)} notify messages: " + ", ".join(sorted({m.split('=')[0] for _, m in messages})))
    failures += short_runs(args.bin, work, sock)
    if failures:
        for f in failures:
            print("FAIL:", f)
        for _, l in err_lines[-20:]:
            print("  stderr:", l)
        print("kept for a look:", work)
        return 1
    # The volume root holds the installed card (about 50 MB): one per run would fill /tmp.
    shutil.rmtree(work, ignore_errors=True)
    print("watchdog: all checks passed")
    return 0


def short_runs(bin_dir, work, sock):
    """A watchdog shorter than two ticks (fed by a faster timer on the same thread),
    and a WATCHDOG_PID that is not the terminal's (a child that inherited the
    environment feeds nothing)."""
    failures = []
    for name, usec, pid in (("short", 1_200_000, None), ("other pid", 3_000_000, "1")):
        env = dict(os.environ)
        env.update(NOTIFY_SOCKET=sock.getsockname(), WATCHDOG_USEC=str(usec), QT_QPA_PLATFORM="offscreen")
        env.pop("WATCHDOG_PID", None)
        if pid:
            env["WATCHDOG_PID"] = pid
        proc = subprocess.Popen([os.path.join(bin_dir, "TervelDryer"), "--simulate", "--root",
                                 os.path.join(work, "root-" + name.replace(" ", "-")), "-platform", "offscreen"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env,
                                text=True)
        got = []
        end = time.monotonic() + 5.0
        while time.monotonic() < end:
            if select.select([sock], [], [], max(0.0, end - time.monotonic()))[0]:
                for assignment in sock.recv(4096).decode().split("\n"):
                    if assignment:
                        got.append((mono_ms(), assignment))
        proc.send_signal(signal.SIGTERM)
        _, err = proc.communicate(timeout=15)
        ready = [t for t, m in got if m == "READY=1"]
        dogs = [t for t, m in got if m == "WATCHDOG=1" and ready and t >= ready[0]]
        if not ready:
            failures.append(f"{name}: no READY=1")
        elif pid:
            if dogs:
                failures.append(f"{name}: {len(dogs)} WATCHDOG=1 although WATCHDOG_PID names another process")
        else:
            gaps = [b - a for a, b in zip(dogs, dogs[1:])]
            if len(dogs) < 5 or max(gaps) > usec / 2000:
                failures.append(f"{name}: WATCHDOG_USEC {usec // 1000} ms, {len(dogs)} WATCHDOG=1, "
                                f"largest gap {max(gaps, default=0):.0f} ms")
            elif "feeding it every" not in err:
                failures.append(f"{name}: the journal does not say the watchdog is fed faster")
            else:
                print(f"{name} watchdog ({usec // 1000} ms): gaps {min(gaps):.0f} to {max(gaps):.0f} ms")
    return failures


if __name__ == "__main__":
    sys.exit(main())
