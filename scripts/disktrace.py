"""What a disk holds after a power cut: reads the trace that tests/powercut/interpose.c
(libpowercut.so, loaded with LD_PRELOAD) wrote of a program's file calls below a root,
and rebuilds that root as it may be after a cut at any chosen call.

The model is the one applications may rely on, no more:
  - a file's data and size are on the disk as of its last fsync/fdatasync; the writes
    and truncations after it may each have reached the disk in the order made, so any
    prefix of them survives, and the last one of that prefix may be cut short;
  - a name (a create, a rename, an unlink, a link, a folder made or removed) is on the
    disk once an fsync of the folder that holds it returned; the name changes after it
    may survive as any prefix of them, in the order made (a journal keeps that order);
  - sync/syncfs make everything durable.
A file whose name survived but none of whose data did is there, empty.

Python 3 standard library only.
"""
import os
import random
import shutil
import struct

OP_OPEN, OP_CLOSE, OP_WRITE, OP_TRUNC, OP_FSYNC, OP_RENAME, OP_UNLINK, OP_MKDIR, OP_RMDIR, OP_LINK, \
    OP_SYNCALL = range(1, 12)
OP_MARK = 100  # written by the test scripts themselves: a point the program reached

OP_NAMES = {0: "injected error", OP_OPEN: "open", OP_CLOSE: "close", OP_WRITE: "write", OP_TRUNC: "truncate", OP_FSYNC: "fsync",
            OP_RENAME: "rename", OP_UNLINK: "unlink", OP_MKDIR: "mkdir", OP_RMDIR: "rmdir", OP_LINK: "link",
            OP_SYNCALL: "sync", OP_MARK: "mark"}

HEADER = struct.Struct("<IB3xqiiqqqiiHHi")
O_TRUNC = 0o1000
O_ACCMODE = 3


class Record:
    __slots__ = ("op", "time_ns", "fd", "flags", "offset", "length", "ino", "created", "error", "path1", "path2",
                 "data", "pid")

    def __init__(self, op, path1="", path2="", fd=-1, flags=0, offset=0, length=0, ino=-1, created=0, error=0,
                 data=b"", time_ns=0, pid=0):
        self.op, self.path1, self.path2, self.fd, self.flags = op, path1, path2, fd, flags
        self.offset, self.length, self.ino, self.created, self.error = offset, length, ino, created, error
        self.data, self.time_ns, self.pid = data, time_ns, pid

    def pack(self):
        p1, p2 = self.path1.encode(), self.path2.encode()
        size = HEADER.size + len(p1) + len(p2) + len(self.data)
        return HEADER.pack(size, self.op, self.time_ns, self.fd, self.flags, self.offset, self.length, self.ino,
                           self.created, self.error, len(p1), len(p2), self.pid) + p1 + p2 + self.data

    def __repr__(self):
        return "%s(%s %s fd=%d ino=%d off=%d len=%d)" % (OP_NAMES.get(self.op, self.op), self.path1, self.path2,
                                                          self.fd, self.ino, self.offset, self.length)


def read_trace(path):
    """All records of a trace file, in the order they were made."""
    with open(path, "rb") as f:
        blob = f.read()
    out, at = [], 0
    while at + HEADER.size <= len(blob):
        (size, op, t, fd, flags, offset, length, ino, created, error, l1, l2, pid) = HEADER.unpack_from(blob, at)
        if size < HEADER.size or at + size > len(blob):
            break
        p = at + HEADER.size
        p1 = blob[p:p + l1].decode("utf-8", "replace")
        p2 = blob[p + l1:p + l1 + l2].decode("utf-8", "replace")
        data = blob[p + l1 + l2:at + size]
        out.append(Record(op, p1, p2, fd, flags, offset, length, ino, created, error, data, t, pid))
        at += size
    return out


def append_mark(trace_path, text, time_ns=None):
    """Puts a mark into a trace from outside the traced program (same clock)."""
    import time
    rec = Record(OP_MARK, path1=text, time_ns=time_ns if time_ns is not None else time.monotonic_ns())
    fd = os.open(trace_path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
    try:
        os.write(fd, rec.pack())
    finally:
        os.close(fd)


def parent(path):
    return path.rsplit("/", 1)[0] if "/" in path else ""


def apply_data(content, ops, torn=None):
    """content (bytes) with the data ops applied; the last one cut to `torn` bytes."""
    buf = bytearray(content)
    for i, op in enumerate(ops):
        if op[0] == "w":
            _, off, data = op
            if torn is not None and i == len(ops) - 1:
                data = data[:torn]
            if len(buf) < off:
                buf.extend(b"\0" * (off - len(buf)))
            buf[off:off + len(data)] = data
        else:
            del buf[op[1]:]
            if len(buf) < op[1]:
                buf.extend(b"\0" * (op[1] - len(buf)))
    return bytes(buf)


class Inode:
    __slots__ = ("origin", "durable", "pending", "latest", "mode")

    def __init__(self, origin=None, content=b"", mode=0o644):
        self.mode = mode           # as created (fchmod is not traced)
        self.origin = origin       # a file of the snapshot, read when first needed
        self.durable = None if origin else content
        self.pending = []          # data ops since the last sync
        self.latest = None if origin else bytearray(content)

    def load(self):
        if self.durable is None:
            with open(self.origin, "rb") as f:
                self.durable = f.read()
            self.latest = bytearray(self.durable)


class Disk:
    """The state of a root as a trace goes on: what the program sees (latest) and what
    a cut would leave (durable plus pending)."""

    def __init__(self, root, snapshot=None):
        self.root = os.path.realpath(root).rstrip("/")
        self.inodes = {}      # our id -> Inode
        self.by_ino = {}      # real inode number -> our id
        self.next_id = 1
        self.fds = {}         # (pid, fd) -> our id, or ("dir", path)
        self.durable_ns, self.latest_ns = {}, {}     # path -> id
        self.durable_dirs, self.latest_dirs = {""}, {""}
        self.pending_ns = []  # name changes since they were last made durable
        self.applied = 0
        self.changed = set()  # ids whose data ever changed
        if snapshot is not None:
            self._load_snapshot(snapshot)

    # The snapshot is the root as it was on the disk when the trace began: all durable.
    def _load_snapshot(self, snapshot):
        for dirpath, dirnames, filenames in os.walk(snapshot):
            rel = os.path.relpath(dirpath, snapshot)
            rel = "" if rel == "." else rel
            for d in dirnames:
                p = (rel + "/" + d).lstrip("/")
                self.durable_dirs.add(p)
                self.latest_dirs.add(p)
            for name in filenames:
                p = (rel + "/" + name).lstrip("/")
                full = os.path.join(dirpath, name)
                live = os.path.join(self.root, p)
                try:
                    ino = os.lstat(live).st_ino
                except OSError:
                    ino = None
                i = self._new(Inode(origin=full, mode=os.lstat(full).st_mode & 0o7777), ino)
                self.durable_ns[p] = self.latest_ns[p] = i

    def _new(self, inode, ino):
        i = self.next_id
        self.next_id += 1
        self.inodes[i] = inode
        if ino is not None and ino >= 0:
            self.by_ino[ino] = i
        return i

    def rel(self, path):
        if path == self.root:
            return ""
        if path.startswith(self.root + "/"):
            return path[len(self.root) + 1:]
        return None

    def _id_for(self, rec):
        key = (rec.pid, rec.fd)
        i = self.fds.get(key)
        if isinstance(i, int):
            return i
        return self.by_ino.get(rec.ino)

    def _ns(self, op):
        self.pending_ns.append(op)
        apply_ns(self.latest_ns, self.latest_dirs, op)

    def step(self, rec):
        """Applies one record."""
        self.applied += 1
        op = rec.op
        if rec.error:
            return
        if op == OP_OPEN:
            p = self.rel(rec.path1)
            if p is None:
                return
            if rec.created == 2:           # O_TMPFILE: an inode without a name
                self.fds[(rec.pid, rec.fd)] = self._new(Inode(mode=rec.offset or 0o644), rec.ino)
                return
            if p in self.latest_dirs and rec.created == 0 and p not in self.latest_ns:
                self.fds[(rec.pid, rec.fd)] = ("dir", p)
                return
            if rec.created == 0 and p not in self.latest_ns:
                return  # written by no traced call: not ours to rebuild
            if rec.created == 1:
                i = self._new(Inode(mode=rec.offset or 0o644), rec.ino)
                self._ns(("link", p, i))
            else:
                i = self.latest_ns[p]
                self.by_ino[rec.ino] = i
                if rec.flags & O_TRUNC and (rec.flags & O_ACCMODE) != 0:
                    self._data(i, ("t", 0))
            self.fds[(rec.pid, rec.fd)] = i
        elif op == OP_CLOSE:
            self.fds.pop((rec.pid, rec.fd), None)
        elif op == OP_WRITE:
            i = self._id_for(rec)
            if i is not None:
                self._data(i, ("w", rec.offset, rec.data))
        elif op == OP_TRUNC:
            i = self._id_for(rec)
            if i is not None:
                self._data(i, ("t", rec.length))
        elif op == OP_FSYNC:
            target = self.fds.get((rec.pid, rec.fd))
            if isinstance(target, tuple):
                self._sync_dir(target[1])
            elif target is not None:
                self._sync_file(target)
            else:
                p = self.rel(rec.path1)
                if p is not None and p in self.latest_dirs:
                    self._sync_dir(p)
        elif op == OP_RENAME:
            a, b = self.rel(rec.path1), self.rel(rec.path2)
            if a is None or b is None:
                return
            if a in self.latest_dirs:
                self._ns(("renamedir", a, b))
                return
            i = self.latest_ns.get(a)
            if i is None:
                return
            self._ns(("rename", a, b, i))
        elif op == OP_UNLINK:
            p = self.rel(rec.path1)
            if p is not None and p in self.latest_ns:
                self._ns(("unlink", p, self.latest_ns[p]))
        elif op == OP_MKDIR:
            p = self.rel(rec.path1)
            if p is not None:
                self._ns(("mkdir", p))
        elif op == OP_RMDIR:
            p = self.rel(rec.path1)
            if p is not None:
                self._ns(("rmdir", p))
        elif op == OP_LINK:
            b = self.rel(rec.path2)
            if b is None:
                return
            i = None
            if rec.fd >= 0:
                i = self.fds.get((rec.pid, rec.fd))
            if not isinstance(i, int):
                a = self.rel(rec.path1) if rec.path1 else None
                i = self.latest_ns.get(a) if a is not None else self.by_ino.get(rec.ino)
            if i is not None:
                self._ns(("link", b, i))
        elif op == OP_SYNCALL:
            for i in list(self.inodes):
                if self.inodes[i].durable is not None:
                    self._sync_file(i)
            for op_ in self.pending_ns:
                apply_ns(self.durable_ns, self.durable_dirs, op_)
            self.pending_ns = []

    def _data(self, i, op):
        inode = self.inodes[i]
        inode.load()
        inode.pending.append(op)
        buf = inode.latest
        if op[0] == "w":
            _, off, data = op
            if len(buf) < off:
                buf.extend(b"\0" * (off - len(buf)))
            buf[off:off + len(data)] = data
        else:
            del buf[op[1]:]
            if len(buf) < op[1]:
                buf.extend(b"\0" * (op[1] - len(buf)))
        self.changed.add(i)

    def _sync_file(self, i):
        inode = self.inodes[i]
        if inode.durable is None:
            return
        inode.durable = bytes(inode.latest)
        inode.pending = []

    def _sync_dir(self, d):
        keep = []
        for op in self.pending_ns:
            if d in ns_folders(op):
                apply_ns(self.durable_ns, self.durable_dirs, op)
            else:
                keep.append(op)
        self.pending_ns = keep

    # ---- what the program sees now

    def latest_content(self, path):
        """The bytes the program would read at `path` now, or None."""
        i = self.latest_ns.get(path)
        if i is None:
            return None
        inode = self.inodes[i]
        if inode.durable is None:
            with open(inode.origin, "rb") as f:
                return f.read()
        return bytes(inode.latest)

    def latest_paths(self):
        return list(self.latest_ns)

    # ---- what a cut leaves

    def state(self, mode="durable", rng=None):
        """The root's files after a cut now: {path: bytes or id}, set of folders.

        mode "durable": only what was made durable; "latest": everything the program
        wrote (what a killed process leaves); "random": durable plus a random prefix of
        the name changes and of each file's later writes, the last one maybe torn."""
        rng = rng or random.Random(0)
        if mode == "latest":
            ns, dirs = dict(self.latest_ns), set(self.latest_dirs)
        else:
            ns, dirs = dict(self.durable_ns), set(self.durable_dirs)
            if mode == "random" and self.pending_ns:
                for op in self.pending_ns[:rng.randint(0, len(self.pending_ns))]:
                    apply_ns(ns, dirs, op)
        files = {}
        self.modes = {}
        for p, i in ns.items():
            if not _all_parents(p, dirs):
                continue  # its folder did not survive
            inode = self.inodes[i]
            self.modes[p] = inode.mode
            if inode.durable is None:
                files[p] = inode.origin   # untouched since the snapshot
                continue
            if mode == "latest":
                files[p] = bytes(inode.latest)
            elif mode == "random" and inode.pending:
                k = rng.randint(0, len(inode.pending))
                ops = inode.pending[:k]
                torn = None
                if ops and ops[-1][0] == "w" and rng.random() < 0.5:
                    torn = rng.randint(0, len(ops[-1][2]))
                files[p] = apply_data(inode.durable, ops, torn)
            else:
                files[p] = inode.durable
        return files, {d for d in dirs if _all_parents(d, dirs)}

    def materialize(self, out, mode="durable", rng=None, link_under=("Languages/",), cache=None,
                    never_link=(".installing",)):
        """Writes the state of a cut now into the folder `out` (made afresh). Files below
        `link_under` (which the program only reads) are hard links: to the snapshot when
        untouched since, else to one copy per content in the folder `cache`; files whose
        names end in `never_link` (temporary files a program may open again) never are."""
        files, dirs = self.state(mode, rng)
        if os.path.exists(out):
            shutil.rmtree(out)
        os.makedirs(out)
        for d in sorted(dirs, key=len):
            if d:
                os.makedirs(os.path.join(out, d), exist_ok=True)
        for p, content in files.items():
            target = os.path.join(out, p)
            linkable = any(p.startswith(u) for u in link_under) and not p.endswith(tuple(never_link))
            if isinstance(content, str):
                if linkable:
                    os.link(content, target)
                else:
                    shutil.copyfile(content, target)
            elif cache and linkable:
                kept = os.path.join(cache, "%x-%d" % (hash(content) & 0xFFFFFFFFFFFF, len(content)))
                if not os.path.exists(kept):
                    os.makedirs(cache, exist_ok=True)
                    with open(kept + ".part", "wb") as f:
                        f.write(content)
                    os.replace(kept + ".part", kept)
                os.link(kept, target)
            else:
                with open(target, "wb") as f:
                    f.write(content)
                os.chmod(target, self.modes.get(p, 0o644) & 0o7777)
        return files


def _all_parents(path, dirs):
    d = parent(path)
    while d:
        if d not in dirs:
            return False
        d = parent(d)
    return True


def ns_folders(op):
    kind = op[0]
    if kind in ("rename", "renamedir"):
        return {parent(op[1]), parent(op[2])}
    return {parent(op[1])}


def apply_ns(ns, dirs, op):
    kind = op[0]
    if kind == "link":
        ns[op[1]] = op[2]
    elif kind == "unlink":
        if ns.get(op[1]) == op[2]:
            del ns[op[1]]
    elif kind == "rename":
        _, a, b, i = op
        ns[b] = i
        if ns.get(a) == i:
            del ns[a]
    elif kind == "mkdir":
        dirs.add(op[1])
    elif kind == "rmdir":
        dirs.discard(op[1])
    elif kind == "renamedir":
        _, a, b = op
        if a in dirs:
            for d in [d for d in dirs if d == a or d.startswith(a + "/")]:
                dirs.discard(d)
                dirs.add(b + d[len(a):])
            for p in [p for p in ns if p.startswith(a + "/")]:
                ns[b + p[len(a):]] = ns.pop(p)


def snapshot_root(root, snapshot):
    """Copies the root (before the traced program starts) as the trace's starting point."""
    if os.path.exists(snapshot):
        shutil.rmtree(snapshot)
    shutil.copytree(root, snapshot, symlinks=True)
