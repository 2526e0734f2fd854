#!/usr/bin/env python3
"""The power-cut rebuilder (scripts/disktrace.py) on small hand-made call sequences,
and the interposer (libpowercut.so) on the calls of powercut_probe.

  test_disktrace.py --bin BUILD/bin
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
import disktrace as dt  # noqa: E402

BIN = None
ROOT = "/panel"


def R(op, p1="", p2="", **kw):
    return dt.Record(op, ROOT + "/" + p1 if p1 else (ROOT if op == dt.OP_FSYNC and kw.get("dir") else ""),
                     ROOT + "/" + p2 if p2 else "", **{k: v for k, v in kw.items() if k != "dir"})


def opened(path, fd, ino, created=1, flags=0o101):
    return R(dt.OP_OPEN, path, fd=fd, ino=ino, created=created, flags=flags)


def wrote(fd, ino, off, data):
    return R(dt.OP_WRITE, fd=fd, ino=ino, offset=off, length=len(data), data=data)


def synced(fd, ino=-1, path=""):
    return R(dt.OP_FSYNC, path, fd=fd, ino=ino)


def opendir(path, fd):
    return dt.Record(dt.OP_OPEN, ROOT + ("/" + path if path else ""), fd=fd, ino=900 + fd, created=0)


def closed(fd):
    return R(dt.OP_CLOSE, fd=fd)


class Base(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.snap = os.path.join(self.tmp.name, "snap")
        os.makedirs(self.snap)

    def tearDown(self):
        self.tmp.cleanup()

    def snapfile(self, rel, content):
        p = os.path.join(self.snap, rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(content)

    def disk(self, records):
        d = dt.Disk(ROOT, self.snap)
        for r in records:
            d.step(r)
        return d

    def content(self, files, path):
        c = files.get(path)
        if isinstance(c, str):
            with open(c, "rb") as f:
                return f.read()
        return c

    def outcomes(self, d, path, tries=300):
        """Every content `path` can have after a cut (None: missing)."""
        seen = set()
        for seed in range(tries):
            files, _ = d.state("random", random.Random(seed))
            seen.add(self.content(files, path))
        files, _ = d.state("durable")
        seen.add(self.content(files, path))
        return seen


class Rebuild(Base):
    def test_new_file_needs_its_folder_synced(self):
        # (calls, what a cut after them must leave in "f" in durable mode)
        cases = [
            ([opened("f", 3, 10), wrote(3, 10, 0, b"abc"), closed(3)], None),
            ([opened("f", 3, 10), wrote(3, 10, 0, b"abc"), synced(3, 10), closed(3)], None),
            ([opened("f", 3, 10), wrote(3, 10, 0, b"abc"), synced(3, 10), closed(3), opendir("", 4), synced(4)],
             b"abc"),
            # The name is durable, its data not: an empty file.
            ([opened("f", 3, 10), wrote(3, 10, 0, b"abc"), closed(3), opendir("", 4), synced(4)], b""),
        ]
        for calls, want in cases:
            with self.subTest(calls=calls):
                files, _ = self.disk(calls).state("durable")
                self.assertEqual(self.content(files, "f"), want)

    def test_replace_by_rename(self):
        self.snapfile("pref.ini", b"old")
        calls = [opened("pref.ini.tmp", 3, 11), wrote(3, 11, 0, b"new!"), synced(3, 11), closed(3),
                 R(dt.OP_RENAME, "pref.ini.tmp", "pref.ini", ino=11)]
        d = self.disk(calls)
        # Until the folder is synced, a cut leaves the old or the new file, whole.
        self.assertEqual(self.outcomes(d, "pref.ini"), {b"old", b"new!"})
        self.assertEqual(self.content(d.state("durable")[0], "pref.ini"), b"old")
        d.step(opendir("", 4))
        d.step(synced(4))
        self.assertEqual(self.outcomes(d, "pref.ini"), {b"new!"})
        self.assertNotIn("pref.ini.tmp", d.state("random", random.Random(1))[0])

    def test_rewrite_in_place_can_leave_empty_or_torn(self):
        # The planted fault's pattern: truncate and write over the file itself.
        self.snapfile("lang", b"German")
        calls = [opened("lang", 3, 12, created=0, flags=0o1101), wrote(3, 12, 0, b"English"), closed(3)]
        seen = self.outcomes(self.disk(calls), "lang")
        self.assertIn(b"", seen)
        self.assertIn(b"German", seen)
        self.assertIn(b"English", seen)
        self.assertTrue(any(s and b"English".startswith(s) and s != b"English" for s in seen), seen)

    def test_rename_without_data_sync_leaves_empty_target(self):
        self.snapfile("token", b"0123")
        calls = [opened("token.tmp", 3, 13), wrote(3, 13, 0, b"4567"), closed(3),
                 R(dt.OP_RENAME, "token.tmp", "token", ino=13), opendir("", 4), synced(4)]
        self.assertEqual(self.content(self.disk(calls).state("durable")[0], "token"), b"")

    def test_appends_survive_as_prefix(self):
        self.snapfile("log", b"")
        calls = [opened("log", 3, 14, created=0), wrote(3, 14, 0, b"r1\r\n"), wrote(3, 14, 4, b"r2\r\n"),
                 synced(3, 14), wrote(3, 14, 8, b"r3\r\n"), wrote(3, 14, 12, b"r4\r\n"), closed(3)]
        d = self.disk(calls)
        seen = self.outcomes(d, "log", 500)
        self.assertTrue(all(s.startswith(b"r1\r\nr2\r\n") for s in seen), seen)
        self.assertTrue(all(b"r1\r\nr2\r\nr3\r\nr4\r\n".startswith(s) for s in seen), seen)
        self.assertIn(b"r1\r\nr2\r\n", seen)
        self.assertIn(b"r1\r\nr2\r\nr3\r\nr4\r\n", seen)
        self.assertTrue(any(len(s) % 4 for s in seen), "no torn tail among %r" % seen)
        self.assertEqual(self.content(d.state("latest")[0], "log"), b"r1\r\nr2\r\nr3\r\nr4\r\n")

    def test_truncation_is_a_data_change(self):
        self.snapfile("log", b"r1\r\nr2\r\nxx")
        calls = [opened("log", 3, 15, created=0), R(dt.OP_TRUNC, fd=3, ino=15, length=8), closed(3)]
        d = self.disk(calls)
        self.assertEqual(self.outcomes(d, "log"), {b"r1\r\nr2\r\nxx", b"r1\r\nr2\r\n"})
        d.step(opened("log", 5, 15, created=0))
        d.step(synced(5, 15))
        self.assertEqual(self.outcomes(d, "log"), {b"r1\r\nr2\r\n"})

    def test_unlink_and_folders(self):
        self.snapfile("a/old", b"x")
        calls = [R(dt.OP_UNLINK, "a/old", ino=16), R(dt.OP_MKDIR, "b"), opened("b/new", 3, 17),
                 wrote(3, 17, 0, b"y"), synced(3, 17), closed(3), opendir("b", 4), synced(4)]
        d = self.disk(calls)
        files, dirs = d.state("durable")
        self.assertEqual(self.content(files, "a/old"), b"x")  # its folder never synced
        self.assertNotIn("b", dirs)                           # nor the root that holds b
        self.assertNotIn("b/new", files)
        d.step(opendir("a", 5))
        d.step(synced(5))
        d.step(opendir("", 6))
        d.step(synced(6))
        files, dirs = d.state("durable")
        self.assertNotIn("a/old", files)
        self.assertEqual(self.content(files, "b/new"), b"y")

    def test_syncfs_makes_everything_durable(self):
        calls = [R(dt.OP_MKDIR, "c"), opened("c/f", 3, 18), wrote(3, 18, 0, b"zz"), closed(3),
                 R(dt.OP_SYNCALL)]
        self.assertEqual(self.outcomes(self.disk(calls), "c/f"), {b"zz"})

    def test_unnamed_file_linked_in(self):
        calls = [dt.Record(dt.OP_OPEN, ROOT, fd=3, ino=19, created=2), wrote(3, 19, 0, b"qt"), synced(3, 19),
                 R(dt.OP_LINK, "", "s.ini", fd=3, ino=19), closed(3)]
        d = self.disk(calls)
        self.assertEqual(self.outcomes(d, "s.ini"), {None, b"qt"})
        d.step(opendir("", 4))
        d.step(synced(4))
        self.assertEqual(self.outcomes(d, "s.ini"), {b"qt"})

    def test_materialize_writes_the_state(self):
        self.snapfile("Languages/EN/s.txt", b"strings")
        self.snapfile("keep", b"k")
        d = self.disk([opened("n", 3, 20), wrote(3, 20, 0, b"n"), synced(3, 20), closed(3), opendir("", 4),
                       synced(4)])
        out = os.path.join(self.tmp.name, "out")
        d.materialize(out)
        self.assertEqual(sorted(os.listdir(out)), ["Languages", "keep", "n"])
        st = os.stat(os.path.join(out, "Languages/EN/s.txt"))
        self.assertEqual(st.st_ino, os.stat(os.path.join(self.snap, "Languages/EN/s.txt")).st_ino)
        with open(os.path.join(out, "n"), "rb") as f:
            self.assertEqual(f.read(), b"n")

    def test_trace_round_trip(self):
        path = os.path.join(self.tmp.name, "t")
        recs = [opened("f", 3, 21), wrote(3, 21, 5, b"\0\1\2"), R(dt.OP_RENAME, "f", "g", ino=21)]
        with open(path, "wb") as f:
            for r in recs:
                f.write(r.pack())
        dt.append_mark(path, "done", 77)
        back = dt.read_trace(path)
        self.assertEqual([(r.op, r.path1, r.path2, r.offset, r.data) for r in back],
                         [(r.op, r.path1, r.path2, r.offset, r.data) for r in recs] + [(dt.OP_MARK, "done", "", 0,
                                                                                         b"")])


class Interposer(Base):
    def setUp(self):
        if not BIN:
            self.skipTest("needs --bin")
        super().setUp()

    def run_probe(self, *calls, fail=None):
        root = os.path.join(self.tmp.name, "root")
        os.makedirs(root, exist_ok=True)
        trace = os.path.join(self.tmp.name, "trace")
        env = dict(os.environ, LD_PRELOAD=os.path.join(BIN, "libpowercut.so"), POWERCUT_ROOT=root,
                   POWERCUT_TRACE=trace)
        if fail:
            env["POWERCUT_FAIL"] = fail
        p = subprocess.run([os.path.join(BIN, "powercut_probe")] + list(calls), cwd=root, env=env,
                           capture_output=True)
        return root, (dt.read_trace(trace) if os.path.exists(trace) else []), p

    def test_records_the_calls_of_a_program(self):
        outside = os.path.join(self.tmp.name, "outside")
        with open(outside, "wb") as f:
            f.write(b"from outside")
        root, recs, p = self.run_probe(
            "mkdir", "d", "create", "d/a.tmp", "hello", "fsync", "d/a.tmp", "rename", "d/a.tmp", "d/a",
            "fsync", "d", "append", "log", "r1", "writev", "log", "r2", "r3", "pwrite", "log", "1", "X",
            "truncate", "log", "4", "fdatasync", "log", "tmpfile", "d", "t", "qt", "copy", outside, "d/c",
            "create", outside + ".2", "not recorded", "unlink", "d/c", "syncfs", ".")
        self.assertEqual(p.returncode, 0, p.stderr)
        names = [dt.OP_NAMES[r.op] for r in recs if r.op != dt.OP_CLOSE]
        self.assertEqual(names, ["mkdir", "open", "write", "open", "fsync", "rename", "open", "fsync", "open",
                                 "write", "open", "write", "open", "write", "open", "truncate", "open", "fsync",
                                 "open", "write", "link", "open", "write", "unlink", "open", "sync"])
        d = dt.Disk(root, self.snap)
        for r in recs:
            d.step(r)
        files, dirs = d.state("latest")
        self.assertEqual(self.content(files, "d/a"), b"hello")
        self.assertEqual(self.content(files, "log"), b"rXr2")
        self.assertEqual(self.content(files, "d/t"), b"qt")
        self.assertNotIn("d/c", files)
        # The model of the run agrees with the disk it left.
        for rel in ("d/a", "log", "d/t"):
            with open(os.path.join(root, rel), "rb") as f:
                self.assertEqual(f.read(), self.content(files, rel), rel)
        # Everything was synced at the end.
        self.assertEqual(d.state("durable")[0].keys(), files.keys())

    def test_injected_errors(self):
        cases = [("write:2:ENOSPC", "append", 28), ("sync:1:EIO", "fsync", 5), ("rename:1:EIO", "rename", 5)]
        for fail, call, errno_ in cases:
            with self.subTest(fail=fail):
                root, recs, p = self.run_probe("append", "f", "a", "append", "f", "b", "fsync", "f",
                                               "rename", "f", "g", fail=fail)
                self.assertEqual(p.returncode, 1)
                self.assertIn(call, p.stderr.decode())
                self.assertIn(os.strerror(errno_), p.stderr.decode())


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin")
    args, rest = ap.parse_known_args()
    if args.bin:
        BIN = os.path.abspath(args.bin)
        os.environ["POWERCUT_BIN"] = BIN
    unittest.main(argv=[sys.argv[0]] + rest)
