#!/usr/bin/env python3
"""The fault matrix: TervelDryer (offscreen) against dryer-sim on a pseudo-terminal,
one line fault after the other, and a table of what the terminal did.

For every fault:
  back      the link is back within one cycle after the fault ends: at most one
            frame of the terminal goes out after the end before a good status frame
            is taken (read from the terminal's own link monitor)
  writes    setpoints queued during the fault (plenum setpoint item 0x03B) reach the
            dryer in order, each once, the last one wins (the simulator's frame log
            and its parameter image); the time is when the last one landed, after
            the fault's end (after a lost link the terminal sends keep-alives for 8
            cycles behind its resync before commands again)
  screen    the lost connection is shown when the link was gone for more than 10 s,
            9 to 10.7 s after the last good frame (ten 1 s ticks, then the 100 ms
            tick that shows it), and taken away within 0.5 s of the
            link's return; never otherwise (the terminal's "link lost/restored"
            lines, from the same test that shows " CONNECTION TO DRYER LOST!")

  scripts/fault-matrix.py [--short] [--bin DIR] [--keep]

--short runs a few faults (under a minute); the default runs the whole matrix.
Exit status 0 when every row passes.
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reliability as rel  # noqa: E402

SETPOINT_ITEM = "03B"  # plenum setpoint, two bytes low first; the model leaves it alone
CYCLE_MS = 350

SHORT = [
    ("none", None, 1.5),
    ("silence 1 s", "silence 1", 1),
    ("silence 11 s", "silence 11", 11),
    ("line noise 2 s", "noise 2s", 2),
    ("fragments 2 s", "fragment 2s", 2),
    ("bad CRC 2 s", "bad-crc 2s", 2),
    ("split frames 2 s", "split 2s", 2),
    ("bursts 2 s", "burst 2s", 2),
    ("port unplugged 2 s", "unplug 2", 2),
]

FULL = [
    ("none", None, 5),
    ("silence 1 s", "silence 1", 1),
    ("silence 2 s", "silence 2", 2),
    ("silence 5 s", "silence 5", 5),
    ("silence 8 s", "silence 8", 8),
    ("silence 12 s", "silence 12", 12),
    ("silence 20 s", "silence 20", 20),
    ("silence 30 s", "silence 30", 30),
    ("silence 60 s", "silence 60", 60),
    ("line noise 5 s", "noise 5s", 5),
    ("line noise 15 s", "noise 15s", 15),
    ("line noise 3 frames", "noise 3", 1.5),
    ("fragments 5 s", "fragment 5s", 5),
    ("fragments 15 s (100 bytes)", "fragment 15s 100", 15),
    ("bad CRC 5 s", "bad-crc 5s", 5),
    ("bad CRC 15 s", "bad-crc 15s", 15),
    ("split frames 5 s", "split 5s", 5),
    ("split frames 5 s (100 ms)", "split 5s 100", 5),
    ("split frames 15 s", "split 15s", 15),
    ("bursts 5 s", "burst 5s", 5),
    ("bursts 15 s (2000 bytes)", "burst 15s 2000", 15),
    ("port unplugged 1 s", "unplug 1", 1),
    ("port unplugged 5 s", "unplug 5", 5),
    ("port unplugged 15 s", "unplug 15", 15),
    ("port unplugged 30 s", "unplug 30", 30),
]


def le16(value):
    return "%02X%02X" % (value & 0xFF, value >> 8)


def wait_until(ms):
    while rel.mono_ms() < ms:
        time.sleep(min(0.05, max(0.0, (ms - rel.mono_ms()) / 1000.0)))


def run_case(rig, name, command, seconds, base_value):
    """Runs one fault and returns its row (cells) and whether it passed."""
    problems = []
    start = rel.mono_ms()
    if command:
        answer = rig.sim_command(command)
        if not answer.startswith("ok"):
            return [name, "-", "-", "-", "-", "-", "FAIL: " + answer], False, (start, start)
    end = start + int(seconds * 1000)

    # Setpoints during the fault: early, in the middle, and shortly before its end.
    sent = []
    for at in sorted({start + 100, start + (end - start) // 2, max(start + 100, end - 300)}):
        wait_until(at)
        value = base_value + len(sent)
        if rig.terminal_command("queue 03B " + le16(value)) != "ok":
            problems.append("queue refused")
        sent.append(le16(value))
    wait_until(end + 2000)

    link = rel.read_link_log(rig.link_log)
    good = [t for (d, t, kind, _) in link if d == "rx" and kind == "status"]
    before = [t for t in good if t < start]
    after = [t for t in good if t >= end]
    # The answer to the frame before the fault may still be read one cycle into it.
    during = [t for t in good if start + CYCLE_MS + 50 <= t < end - 50]
    if not before or not after:
        return [name, "-", "-", "-", "-", "-", "FAIL: no link before or after"], False, (start, end)
    last_before, first_after = before[-1], after[0]
    tx_after_end = [t for (d, t, _, _) in link if d == "tx" and end <= t < first_after]
    back_ms = first_after - end
    if command and len(tx_after_end) > 1:
        problems.append("%d frames before the link was back" % len(tx_after_end))
    # Faults that spoil every frame: nothing good may get through while they last.
    # (Noise and bursts may leave a frame whole; a split frame's late last byte may
    # complete the next frame's first 330 when the dryer's image did not change.)
    if command and command.split()[0] in ("silence", "bad-crc", "fragment", "unplug") and during and seconds >= 1.5:
        problems.append("%d good frames during the fault" % len(during))

    # The writes, as the dryer got them. After a lost link the terminal holds its
    # commands back for 8 cycles behind the resync; wait for the last value to land.
    final = ""
    settle_deadline = rel.mono_ms() + 8000
    while True:
        final = "".join(rig.sim_command("get 59 2").split()[1:])
        if final == sent[-1] or rel.mono_ms() > settle_deadline:
            break
        time.sleep(0.1)
    landed = None
    arrived = []
    for (t, kind, items) in rel.read_frame_log(rig.frame_log):
        if t >= start and kind == "command" and SETPOINT_ITEM in items:
            value = items[SETPOINT_ITEM]
            if not arrived or arrived[-1] != value:
                arrived.append(value)
                if value == sent[-1] and landed is None:
                    landed = t
    positions = [sent.index(v) if v in sent else -1 for v in arrived]
    writes_ok = (arrived and -1 not in positions and positions == sorted(set(positions))
                 and arrived[-1] == sent[-1] and final == sent[-1])
    if not writes_ok:
        problems.append("writes sent %s arrived %s image %s" % (sent, arrived, final))
    writes = "%d sent, %d arrived, last wins, %+.1f s" % (len(sent), len(arrived), (landed - end) / 1000.0) \
        if writes_ok else "%d sent, %d arrived" % (
        len(sent), len(arrived))

    # What the screens showed.
    gap = first_after - last_before
    settled = max(rel.mono_ms(), end + 2000)
    events = [(t, e) for (t, e) in rig.link_events() if start <= t <= settled]
    lost = [t for (t, e) in events if e == "lost"]
    restored = [t for (t, e) in events if e == "restored"]
    if gap > 10100:
        shown = "lost %.1f s, back +%d ms" % ((lost[0] - last_before) / 1000.0, restored[-1] - first_after) \
            if lost and restored else "not shown"
        if len(lost) != 1 or len(restored) != 1:
            problems.append("lost shown %d times, restored %d times" % (len(lost), len(restored)))
        else:
            if not 8900 <= lost[0] - last_before <= 10700:
                problems.append("lost shown %d ms after the last good frame" % (lost[0] - last_before))
            if not 0 <= restored[0] - first_after <= 500:
                problems.append("restored %d ms after the link was back" % (restored[0] - first_after))
    elif gap < 8900:
        shown = "not shown" if not events else "SHOWN"
        if events:
            problems.append("lost connection shown for a gap of %d ms" % gap)
    else:
        shown = "either (gap %d ms)" % gap
        if len(lost) != len(restored):
            problems.append("lost and restored do not pair")

    status = "pass" if not problems else "FAIL: " + "; ".join(problems)
    row = [name, "%.1f" % (gap / 1000.0), "%d ms" % back_ms,
           "%d" % len(tx_after_end) if command else "-", writes, shown, status]
    return row, not problems, (start, settled)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--short", action="store_true", help="a few faults, under a minute")
    parser.add_argument("--bin", default=rel.default_bin_dir(), help="where the programs are (default: build/bin)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder and say where")
    args = parser.parse_args()

    rig = rel.Rig(args.bin, report_ms=1000, keep=args.keep)
    rows = []
    windows = []
    ok = True
    try:
        rig.start()
        # The link is up once the terminal has taken a few status frames.
        deadline = time.time() + 15
        while sum(1 for r in rel.read_link_log(rig.link_log) if r[0] == "rx" and r[2] == "status") < 3:
            if time.time() > deadline:
                raise RuntimeError("the link did not come up; see " + rig.dir)
            time.sleep(0.1)
        cases = SHORT if args.short else FULL
        for index, (name, command, seconds) in enumerate(cases):
            row, passed, window = run_case(rig, name, command, seconds, 1000 + 10 * index)
            rows.append(row)
            windows.append(window)
            ok = ok and passed
            print("%-28s %s" % (name, row[-1]), file=sys.stderr, flush=True)
        # Only then: no lost connection outside the faults.
        stray = [(t, e) for (t, e) in rig.link_events() if not any(a <= t <= b for (a, b) in windows)]
        if stray:
            ok = False
            rows.append(["(between faults)", "-", "-", "-", "-", "%d changes" % len(stray), "FAIL"])
        states = rig.states()
        dropped = states[-1].get("monitor-dropped", "?") if states else "?"
    finally:
        rig.stop()
    print()
    rel.print_table(["fault", "gap s", "back after end", "frames before back", "setpoints", "lost connection shown",
                     "result"], rows)
    print()
    print("gap: from the last good status frame before the fault to the first after it; "
          "one cycle is %d ms. Link monitor lines dropped: %s." % (CYCLE_MS, dropped))
    if args.keep:
        print("files in " + rig.dir)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
