#!/usr/bin/env python3
"""Writes NAME.expect beside a recorded link log NAME.log.gz: what a terminal must make
of that exchange, worked out here from the frame layout alone (CRC-16/MODBUS, the
status bar's rows, the shutdown record rule, the long-term log's fields), without the
terminal's own decoder, so a misreading common to the terminal and the simulator shows.

  tests/recorded/expect.py NAME.log.gz ...

The cycles are the link log's reads in order (a write with no read before it is a
silent read). Lines of NAME.expect:
  ticks K N            N one-second ticks are due before cycle K is read (where the
                       recorded terminal's tick was: the cycle whose frame carried its
                       clock item)
  queue K ADDR HEX     the operator's setting, queued before cycle K (first sent there)
  bar K WALL ROW TEXT  the status bar after cycle K, when it changed (blink phase on)
  shutdown K WALL NODE CODE NAME   a shutdown record made by cycle K
  longterm N F3,...,F9 the long-term record of tick N (fields 3 to 9; the date and time
                       are the terminal's own clock)
  window K WALL STATE  the warning window after cycle K, when it changed: hidden,
                       warning (a warning in the frame) or lost (ten ticks without a
                       good frame)
  image K NAME         a named moment: the status bar as drawn after cycle K is
                       golden/SESSION-NAME.png, and the warning window, when it
                       shows, golden/SESSION-NAME-window.png (the first cycle of each
                       new row, a shutdown, the first warning window, the lost link,
                       the end; at most twelve)
  end K                the number of cycles
"""
import gzip
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
STRINGS = os.path.join(os.path.dirname(os.path.dirname(HERE)), "card", "languages", "EN", "strings.txt")

NODE_NAMES = {1: "DISPLAY I/O", 14: "MAIN I/O", 15: "MOISTURE CONT"}
NODE_NAMES.update({n: f"FAN/HEATER #{n - 1}" for n in range(2, 8)})
NODE_NAMES.update({n: f"FAN/HEATER INT #{n - 7}" for n in range(8, 14)})
CLOCK_ITEM = 0x035


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def good_status(b):
    return len(b) == 331 and crc16(b[:329]) == b[329] | b[330] << 8


def texts():
    t = {}
    with open(STRINGS, encoding="utf-8") as f:
        for line in f:
            number, _, text = line.rstrip("\n").partition("\t")
            if number.isdigit():
                t[int(number)] = text
    return t


def items_of(frame):
    """(address, value) pairs of a command frame, read from its layout; [] for others."""
    if len(frame) < 7 or frame[0] != len(frame) or crc16(frame[:-2]) != frame[-2] | frame[-1] << 8:
        return []
    out, pos = [], 2
    for _ in range(frame[1]):
        if pos + 3 > len(frame) - 2:
            return []
        addr, n = frame[pos] << 8 | frame[pos + 1], frame[pos + 2]
        out.append((addr, bytes(frame[pos + 3:pos + 3 + n])))
        pos += 3 + n
    return out


def cycles_of(text):
    """[(monoMs, wall, rx bytes, tx bytes or None)] as the replay plays them."""
    cycles = []
    for line in text.splitlines():
        if not (line.startswith("rx ") or line.startswith("tx ")):
            continue
        fields = line.split(" ")
        mono, wall = int(fields[1]), fields[2]
        data = bytes.fromhex(line[line.rindex(" hex=") + 5:])
        if line.startswith("rx "):
            cycles.append([mono, wall, data, None])
        elif not cycles or cycles[-1][3] is not None:
            cycles.append([mono, wall, b"", data])
        else:
            cycles[-1][3] = data
    return cycles


def bit(v, n):
    return (v >> n) & 1


def le16s(s, o):
    v = s[o] | s[o + 1] << 8
    return v - 65536 if v & 0x8000 else v


def ctrunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def status_bar(s, t):
    """(row, text) of the right status bar with the blink phase on."""
    s171, s172, s179, s188 = s[171], s[172], s[179], s[188]
    both = bit(s171, 7) and bit(s171, 5)
    running = bit(s188, 6)
    mc = s[187] & 7
    if bit(s[118], 5):
        return 1, t[311]
    if bit(s[279], 0):
        if not both:
            return 2, f"{t[301]} {t[307]}"
        if bit(s[280], 2):
            return 3, t.get(504, "")
        if bit(s[280], 1):
            sec = s[320] | s[321] << 8
            return 4, f"{t[301]} {sec // 60}:{sec % 60:02d}"
        return 5, t[301]
    r = 3600 - (s[290] | s[291] << 8)
    if r < 180 and running and bit(s[224], 7) and mc in (4, 5):
        return 6, f"{t[310]} [{r // 60:02d}:{r % 60:02d}]"
    if s[52] > 0 and bit(s179, 2) and bit(s171, 3) and mc == 3:
        return 7, f"{t[309]} {s[52]} Minutes"
    if bit(s[224], 3) and running:
        sel = s[184]
        if sel == 0:
            sp = le16s(s, 149)
            if bit(s[257], 1):
                sp = le16s(s, 151) if bit(s[148], 4) else le16s(s, 153)
            d = sp - le16s(s, 93)
        elif sel in (1, 2):
            d = le16s(s, 149) - le16s(s, 91 if sel == 1 else 89)
        else:
            return 8, ""
        si = bit(s[266], 7)
        if si:
            d = int(d * 0.5555555555555556)
        return 8, f"{t[308]} [- {d} \u00b0{'C' if si else 'F'}]"
    if not both:
        remaining = s[24] * 60 + s[25]
        setpoint = s[26] * 60 + s[27]
        if bit(s[28], 0):
            e = setpoint - remaining
            m = ctrunc_div(e, 60)
            return 9, f"{t[307]}  {m}:{e - m * 60:02d}"
        return 9, t[307]
    if bit(s172, 0) or bit(s171, 6):
        if bit(s[43], 0):
            return 10, f"{t[306]}  {s[39]}:{s[40]:02d}"
        return 10, t[306]
    if running and bit(s[257], 0) and s[8] == 1:
        return 11, t[305]
    if running:
        return 12, t[303]
    if s[271] & 3 == 1:
        return 13, t[304]
    return 14, t[302]


def tenths(v):
    return f"{v // 10}.{v % 10}"


def be16(s, o):
    return s[o] << 8 | s[o + 1]


def expect(path):
    t = texts()
    with gzip.open(path, "rt", encoding="ascii") as f:
        cycles = cycles_of(f.read())
    out = [f"# {os.path.basename(path)}: written by tests/recorded/expect.py from the frame layout"]
    s = bytearray(331)
    s[171] = 0xA0
    last_bar = None
    last_warning = (0, 0)
    holdoff = 0
    long_counter, logging_active, tick, last_grain = 12, False, 0, 0
    previous_items = set()
    rows_shown, moments = set(), []
    alive, last_window, windows_shown = 10, "hidden", set()
    last_tick = cycles[0][0]
    for k, (mono, wall, rx, tx) in enumerate(cycles):
        # The recorded terminal's one-second tick queued the clock item that this
        # cycle's frame carries; while a resync holds frames back the clock is not
        # sent, and the ticks are counted by the time.
        due = 0
        clock = any(a == CLOCK_ITEM for a, _ in items_of(tx or b""))
        if clock or mono - last_tick >= 1500:
            due = 1
            last_tick = mono if clock else last_tick + 1000
        for _ in range(due):
            tick += 1
            if holdoff > 0:
                holdoff -= 1
            if alive > 0:
                alive -= 1
            if long_counter < 11:
                long_counter += 1
            else:
                long_counter = 0
                if s[289] == 1 and logging_active:
                    sel = s[184]
                    if sel in (0, 1, 2):
                        lo = (93, 91, 89)[sel]
                        last_grain = s[lo + 1] << 8 | s[lo]
                    out.append(f"longterm {tick} {last_grain},{tenths(be16(s, 191))},{tenths(be16(s, 195))},"
                               f"{tenths(be16(s, 189))},{tenths(be16(s, 193))},{s[245]},{be16(s, 173)}")
            logging_active = bool(bit(s[172], 0) or bit(s[171], 6))
        if due:
            out.append(f"ticks {k} {due}")
        items = {(a, v) for a, v in items_of(tx or b"") if a != CLOCK_ITEM}
        for a, v in sorted(items - previous_items):
            # Settings the terminal queues by itself follow from the frames; the rest
            # is what the operator did.
            out.append(f"queue {k} {a:03X} {v.hex().upper()}")
        previous_items = items
        shut_here = False
        if good_status(rx):
            alive = 10
            old_warning = (s[185], s[186])
            new = bytearray(rx)
            if bit(new[279], 0):
                new[191], new[192] = new[282], new[281]
            for o in range(3, 329):
                if not (159 <= o <= 162):
                    s[o] = new[o]
            s[159] = rx[159]
            if (s[185], s[186]) != old_warning:
                code, node = s[185], s[186]
                if code != 0 and ((code, node) != last_warning or holdoff == 0):
                    holdoff = 100
                    out.append(f"shutdown {k} {wall} {node} {code} {NODE_NAMES.get(node, '')}")
                    shut_here = True
            if s[185] != 0:
                last_warning = (s[185], s[186])
        bar = status_bar(s, t)
        if bar != last_bar:
            out.append(f"bar {k} {wall} {bar[0]} {bar[1]}")
            if k > 0 and (last_bar is None or bar[0] != last_bar[0]) and bar[0] not in rows_shown:
                rows_shown.add(bar[0])
                moments.append((k, f"row{bar[0]:02d}"))
            last_bar = bar
        if shut_here:
            moments.append((k, f"shutdown{k}"))
        window = "lost" if alive == 0 else "warning" if (s[185], s[186]) != (0, 0) else "hidden"
        if window != last_window:
            out.append(f"window {k} {wall} {window}")
            if window != "hidden" and window not in windows_shown:
                windows_shown.add(window)
                moments.append((k, window))
            last_window = window
    moments = moments[:11] + [(len(cycles) - 1, "end")]
    taken = set()
    for k, name in moments:
        if k not in taken:  # one picture a cycle
            taken.add(k)
            out.append(f"image {k} {name}")
    out.append(f"end {len(cycles)}")
    target = path[:-len(".log.gz")] + ".expect"
    with open(target, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    for p in sys.argv[1:]:
        expect(p)
