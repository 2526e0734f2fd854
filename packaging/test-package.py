#!/usr/bin/env python3
"""The Debian package on this machine, as root: built from an existing build folder
(scripts/package.sh, nothing compiled again), lintian without errors, installed with
dpkg -i, its systemd units accepted by systemd-analyze verify, its udev rule tried by
udevadm test on the first serial port, the installed terminal run as the service user
through the service's start script against the installed dryer-sim (live values, and
files written only under the state directory), the bad inputs (settings missing or
unreadable, a serial device that is not there yet, a read-only state directory), then
dpkg -r (the state directory stays) and dpkg --purge (it goes).

  test-package.py [--build BUILD] [--keep]

Ends with the line "package: N passed, N failed". Needs root, dpkg, lintian, systemd
(systemd-analyze, udevadm) and runuser; scripts/setup-deps.sh installs them.
"""
import argparse
import json
import os
import pwd
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
import urllib.request

PKG = "tervel-dryer"
STATE = "/var/lib/tervel-dryer"
USER = "tervel-dryer"
SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Written into the state directory by this test, so that a later run knows the
# installed package is its own leftover (a failed run) and not a panel's.
MARKER = ".package-test"

results = []
# The folders this test made for the service user (its temporary and runtime folders).
test_folders = []


def check(name, ok, detail=""):
    results.append((name, bool(ok)))
    print(("PASS  " if ok else "FAIL  ") + name + (f": {detail}" if detail and not ok else ""), flush=True)
    return bool(ok)


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def installed():
    r = run(["dpkg-query", "-W", "-f=${Status}", PKG])
    return r.returncode == 0 and "installed" in r.stdout and "not-installed" not in r.stdout


def purge():
    run(["dpkg", "--purge", PKG])


class Terminal:
    """The installed start script as the service user, with its own settings file."""

    def __init__(self, work, settings_text, env_extra=None, wrap=None, name="run", args=()):
        self.work = work
        user = pwd.getpwnam(USER)
        self.tmp = os.path.join(work, f"{name}-tmp")
        self.runtime = os.path.join(work, f"{name}-runtime")
        for d in (self.tmp, self.runtime):
            test_folders.append(d)
            os.makedirs(d, mode=0o700, exist_ok=True)
            os.chown(d, user.pw_uid, user.pw_gid)
        settings = os.path.join(work, f"{name}-settings")
        if settings_text is not None:
            with open(settings, "w") as f:
                f.write(settings_text)
        env = ["HOME=" + STATE, "PATH=/usr/bin:/bin", "LANG=C.UTF-8", "STATE_DIRECTORY=" + STATE,
               "TERVEL_DRYER_SETTINGS=" + settings, "TMPDIR=" + self.tmp, "XDG_RUNTIME_DIR=" + self.runtime,
               "TERVEL_REPORT_STATE=500"] + (env_extra or [])
        cmd = ["runuser", "-u", USER, "--", "env", "-i"] + env + ["/usr/lib/tervel-dryer/start"] + list(args)
        if wrap:
            cmd = wrap + cmd
        self.err_path = os.path.join(work, f"{name}.stderr")
        self.err = open(self.err_path, "w")
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=self.err, text=True, start_new_session=True)
        os.set_blocking(self.proc.stdout.fileno(), False)
        self.out = ""

    def lines(self):
        try:
            chunk = self.proc.stdout.read()
        except (BlockingIOError, TypeError):
            chunk = None
        if chunk:
            self.out += chunk
        return self.out.splitlines()

    def stderr(self):
        with open(self.err_path) as f:
            return f.read()

    def wait_for(self, predicate, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if predicate(self):
                return True
            if self.proc.poll() is not None:
                return predicate(self)
            time.sleep(0.2)
        return False

    def link_up(self):
        return any(" link=up " in line for line in self.lines())

    def program_pid(self):
        """The terminal itself: runuser's child (env and the start script exec it;
        unshare and its sh exec runuser)."""
        try:
            with open(f"/proc/{self.proc.pid}/task/{self.proc.pid}/children") as f:
                children = [int(p) for p in f.read().split()]
        except OSError:
            children = []
        return children[0] if children else None

    def stop(self):
        if self.proc.poll() is None:
            # As systemd stops it: SIGTERM to the terminal, whose exit code runuser
            # hands on.
            pid = self.program_pid()
            if pid:
                os.kill(pid, signal.SIGTERM)
            try:
                self.proc.wait(timeout=15)
                self.err.close()
                return self.proc.returncode
            except subprocess.TimeoutExpired:
                pass
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self.err.close()
        return self.proc.returncode


class Simulator:
    def __init__(self, work):
        self.link = os.path.join(work, "com1")
        self.control = os.path.join(work, "sim-control")
        self.proc = subprocess.Popen(["/usr/bin/dryer-sim", "--link", self.link, "--control", self.control, "--still",
                                      "--exec", "setbe16 193 1234"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 10
        while time.monotonic() < end and not (os.path.islink(self.link) and os.path.exists(self.control)):
            time.sleep(0.05)
        # The service user opens the line as it would the panel's port (group dialout).
        user = pwd.getpwnam(USER)
        os.chown(os.path.realpath(self.link), user.pw_uid, user.pw_gid)

    def command(self, line):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(5)
            s.connect(self.control)
            s.sendall((line + "\n").encode())
            return s.recv(200).decode().strip()

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def api_state(port):
    with open(os.path.join(STATE, "remote-token")) as f:
        token = f.read().strip()
    req = urllib.request.Request(f"http://127.0.0.1:{port}/api/state", headers={"Authorization": "Bearer " + token})
    with urllib.request.urlopen(req, timeout=5) as r:
        return json.load(r)


def discharge_shown(state, tenths_f):
    f = tenths_f / 10.0
    return abs(state["dischargeGrainTemperature"] - f) < 0.05 or \
        abs(state["dischargeGrainTemperature"] - int((tenths_f - 320) * 5 / 9) / 10.0) < 0.15


def owned_outside(allowed):
    """Every file of the service user outside the state directory and `allowed`: what
    it made anywhere else (it can write nowhere it does not own but world-writable
    folders such as /tmp)."""
    r = run(["find", "/", "(", "-path", "/proc", "-o", "-path", "/sys", "-o", "-path", STATE, ")", "-prune",
             "-o", "-user", USER, "-print"])
    return [p for p in r.stdout.splitlines() if not any(p == a or p.startswith(a + "/") for a in allowed)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(SRC, "build"))
    ap.add_argument("--keep", action="store_true", help="keep the work folder")
    args = ap.parse_args()
    if os.geteuid() != 0:
        print("package test: needs root (dpkg -i, a system user); not run")
        print("package: 0 passed, 1 failed")
        return 1
    started = time.monotonic()
    if installed():
        if not os.path.exists(os.path.join(STATE, MARKER)) and os.path.exists(STATE):
            print(f"package test: {PKG} is installed here with a state directory of its own ({STATE}); "
                  "not touching it")
            print("package: 0 passed, 1 failed")
            return 1
        purge()

    work = tempfile.mkdtemp(prefix="tervel-package-")
    os.chmod(work, 0o755)
    try:
        steps(args, work)
    finally:
        if installed() and os.path.exists(os.path.join(STATE, MARKER)):
            purge()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    passed = sum(1 for _, ok in results if ok)
    print(f"package test: {time.monotonic() - started:.0f} s")
    print(f"package: {passed} passed, {len(results) - passed} failed")
    return 0 if passed == len(results) else 1


def steps(args, work):
    r = run([os.path.join(SRC, "scripts/package.sh"), "--build", args.build, "--out", work])
    if not check("package built from the build folder", r.returncode == 0, r.stderr.strip()[-400:]):
        return
    deb = r.stdout.strip().splitlines()[-1]

    r = run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", deb])
    errors = [l for l in r.stdout.splitlines() if l.startswith("E:")]
    check("lintian shows no error", r.returncode == 0 and not errors, "; ".join(errors) or r.stderr.strip()[-300:])

    r = run(["dpkg", "-i", deb])
    if not check("dpkg -i", r.returncode == 0, r.stderr.strip()[-400:]):
        return
    os.makedirs(STATE, mode=0o750, exist_ok=True)  # as StateDirectory= makes it
    user = pwd.getpwnam(USER)
    os.chown(STATE, user.pw_uid, user.pw_gid)
    open(os.path.join(STATE, MARKER), "w").close()

    groups = run(["id", "-nG", USER]).stdout.split()
    check("service user in dialout, never root", "dialout" in groups and user.pw_uid != 0, " ".join(groups))
    for path in ("/usr/bin/TervelDryer", "/usr/bin/Bootloader", "/usr/bin/dryer-sim",
                 "/usr/share/tervel-dryer/card/Hard Disk/Languages/EN", "/usr/share/doc/tervel-dryer/copyright",
                 "/etc/default/tervel-dryer", "/etc/systemd/system/multi-user.target.wants/tervel-dryer.service"):
        check(f"installed: {path}", os.path.lexists(path))

    units = ["/usr/lib/systemd/system/tervel-dryer.service", "/usr/lib/systemd/system/tervel-dryer-bootloader.service",
             "tervel-dryer-stick@sdb1.service"]
    r = run(["systemd-analyze", "verify"] + units, cwd=work)
    # It exits 0 on unknown keys and bad values too; anything it says is a fault.
    said = (r.stdout + r.stderr).strip()
    check("systemd-analyze verify accepts the units", r.returncode == 0 and not said, said[-600:])

    udev_checks()
    stick_checks(work)
    bad_input(work)
    installed_run(work)

    r = run(["dpkg", "-r", PKG])
    check("dpkg -r", r.returncode == 0 and not os.path.exists("/usr/bin/TervelDryer"), r.stderr.strip()[-300:])
    check("dpkg -r leaves the state directory",
          os.path.exists(os.path.join(STATE, "Hard Disk/ShutdownHistoryDB")) and os.path.exists("/etc/default/tervel-dryer"))
    r = run(["dpkg", "--purge", PKG])
    check("dpkg --purge removes the state directory and the settings",
          r.returncode == 0 and not os.path.exists(STATE) and not os.path.exists("/etc/default/tervel-dryer"),
          r.stderr.strip()[-300:])


def udev_checks():
    # udevadm verify came with systemd 253; Debian 12's udev has only udevadm test.
    if run(["udevadm", "verify", "--help"]).returncode == 0:
        r = run(["udevadm", "verify", "/usr/lib/udev/rules.d/60-tervel-dryer.rules",
                 "/usr/share/doc/tervel-dryer/examples/61-tervel-dryer-adapter.rules"])
        check("udevadm verify accepts the rules", r.returncode == 0, (r.stdout + r.stderr).strip()[-400:])
    if not os.path.exists("/sys/class/tty/ttyS0"):
        check("udevadm test: no /sys/class/tty/ttyS0 on this machine to try the rule on", True)
        return
    had_link = os.path.lexists("/dev/dryer-link")
    os.makedirs("/run/udev/rules.d", exist_ok=True)
    example = "/run/udev/rules.d/61-tervel-dryer-adapter.rules"
    shutil.copy("/usr/share/doc/tervel-dryer/examples/61-tervel-dryer-adapter.rules", example)
    try:
        r = run(["udevadm", "test", "/sys/class/tty/ttyS0"])
    finally:
        os.remove(example)
        if not had_link and os.path.lexists("/dev/dryer-link"):
            os.remove("/dev/dryer-link")  # udevadm test makes the links it finds
    out = r.stdout + r.stderr
    ours = [l for l in out.splitlines() if "tervel-dryer" in l and "rules" in l and "Reading rules file" not in l]
    complaints = [l for l in ours if not any(k in l for k in (" GROUP ", " MODE ", " LINK ", " SYMLINK", " OPTIONS"))]
    check("udevadm test reads the rules without a complaint", r.returncode == 0 and not complaints
          and "Reading rules file: /usr/lib/udev/rules.d/60-tervel-dryer.rules" in out, "; ".join(complaints))
    check("udevadm test: the first serial port is /dev/dryer-link, group dialout",
          "60-tervel-dryer.rules:" in out and "LINK 'dryer-link'" in out and "DEVLINKS=" in out
          and any("60-tervel-dryer.rules" in l and " GROUP 20" in l for l in out.splitlines()))


def stick_checks(work):
    """The stick's mount helper on a vfat image through a loop device, in a mount
    namespace of its own so that nothing stays mounted."""
    if not shutil.which("losetup") or not shutil.which("mkfs.vfat") or not os.path.exists("/dev/loop-control"):
        check("stick helper: no loop devices or mkfs.vfat here to try it on", True)
        return
    images = []
    for name, make in (("vfat", ["mkfs.vfat"]), ("blank", None)):
        image = os.path.join(work, f"stick-{name}.img")
        with open(image, "wb") as f:
            f.truncate(8 * 1024 * 1024)
        if make:
            run(make + [image])
        images.append(image)
    loops = []
    try:
        for image in images:
            r = run(["losetup", "-f", "--show", image])
            if r.returncode != 0:
                check("stick helper: cannot attach a loop device here", True, r.stderr.strip())
                return
            loops.append(r.stdout.strip())
        folder = os.path.join(STATE, "Hard Disk2")
        script = f"""
set -u
helper=/usr/lib/tervel-dryer/stick
$helper mount {loops[1]}; echo "blank=$?"; [ -e "{folder}" ] && echo blank-folder
$helper mount {loops[0]}; echo "mount=$?"
runuser -u {USER} -- sh -c 'echo copied > "{folder}/DryerShutdownHistory.txt"' && echo user-wrote
stat -c 'owner=%U mode=%a' "{folder}/DryerShutdownHistory.txt"
$helper mount {loops[0]}; echo "again=$?"
$helper unmount {loops[1]}; mountpoint -q "{folder}" && echo still-mounted-after-other
$helper unmount {loops[0]}; echo "unmount=$?"; [ -e "{folder}" ] && echo folder-left
"""
        r = run(["unshare", "-m", "--propagation", "private", "--", "sh", "-c", script])
        out = r.stdout + r.stderr
        check("stick helper: a blank stick is not mounted", "blank=0" in out and "blank-folder" not in out
              and "no known file system" in out, out[-400:])
        with open("/proc/filesystems") as f:
            vfat = any(line.split()[-1] == "vfat" for line in f if line.strip())
        if not vfat:
            print("  stick helper: this kernel has no vfat; mounting a stick is not tried here")
            return
        check("stick helper: a vfat stick becomes the stick folder, writable by the service user only",
              "mount=0" in out and "user-wrote" in out and f"owner={USER} mode=600" in out, out[-400:])
        check("stick helper: one stick at a time, and only its own is unmounted",
              "again=0" in out and "already mounted" in out and "still-mounted-after-other" in out, out[-400:])
        check("stick helper: unmounting takes the folder away", "unmount=0" in out and "folder-left" not in out,
              out[-400:])
    finally:
        for loop in loops:
            run(["losetup", "-d", loop])


def bad_input(work):
    # An unreadable settings file (the service user may not read it), and the default
    # line /dev/dryer-link not there: the terminal says so and waits, it does not end.
    settings = os.path.join(work, "secret-settings")
    with open(settings, "w") as f:
        f.write("DRYER_PLATFORM=offscreen\n")
    os.chmod(settings, 0o600)
    absent = not os.path.lexists("/dev/dryer-link")
    # The platform's default (linuxfb) comes from the environment here: no framebuffer.
    t = Terminal(work, None, env_extra=["TERVEL_DRYER_SETTINGS=" + settings, "DRYER_PLATFORM=offscreen"],
                 name="unreadable")
    waiting = t.wait_for(lambda t: "waiting for the dryer line /dev/dryer-link" in t.stderr(), 20)
    time.sleep(2)
    alive = t.proc.poll() is None
    code = t.stop()
    err = t.stderr()
    check("unreadable settings: the journal says so and the defaults are used",
          f"cannot read {settings}; using the defaults" in err and "starting on /dev/dryer-link" in err, err[-300:])
    if absent:
        check("a line not there yet: the terminal says so, waits and does not end",
              waiting and alive and code == 0, f"waiting={waiting} alive={alive} code={code} {err[-300:]}")

    t = Terminal(work, None, env_extra=["TERVEL_DRYER_SETTINGS=" + os.path.join(work, "no-such-file"),
                                        "DRYER_PLATFORM=offscreen"], name="missing")
    started = t.wait_for(lambda t: "starting on" in t.stderr(), 20)
    t.stop()
    check("missing settings: the journal says so and the defaults are used",
          started and "no-such-file is missing; using the defaults" in t.stderr(), t.stderr()[-300:])


def installed_run(work):
    sim = Simulator(work)
    port = free_port()
    settings = (f"# the test's line\nDRYER_PORT={sim.link}\nDRYER_PLATFORM=\"offscreen\"\n"
                f"DRYER_OPTIONS=\"--remote 127.0.0.1:{port}\"\nUNKNOWN=1\n")
    t = Terminal(work, settings)
    try:
        up = t.wait_for(Terminal.link_up, 30)
        check("installed terminal, as the service user, against dryer-sim: link up", up, t.stderr()[-400:])
        live = False
        detail = ""
        if up:
            try:
                deadline = time.monotonic() + 10
                first = None
                while time.monotonic() < deadline:
                    first = api_state(port)
                    if discharge_shown(first, 1234):
                        break
                    time.sleep(0.3)
                answer = sim.command("setbe16 193 987")
                deadline = time.monotonic() + 10
                second = None
                while time.monotonic() < deadline:
                    second = api_state(port)
                    if discharge_shown(second, 987):
                        break
                    time.sleep(0.3)
                live = (first is not None and discharge_shown(first, 1234) and answer == "ok"
                        and second is not None and discharge_shown(second, 987)
                        and second["link"]["state"] == "ok")
                detail = f"before {first and first['dischargeGrainTemperature']}, after " \
                         f"{second and second['dischargeGrainTemperature']}, link {second and second['link']}"
            except (OSError, ValueError, KeyError) as e:
                detail = repr(e)
        check("it shows the dryer's live values (123.4 then 98.7 from the simulator)", live, detail)
        err = t.stderr()
        check("the start script reports what it took and what it ignored",
              f"starting on {sim.link}, platform offscreen" in err and "unknown setting UNKNOWN; ignored" in err,
              err[-300:])
    finally:
        code = t.stop()
        sim.stop()
    check("SIGTERM ends it cleanly", code == 0, f"exit code {code}")
    # --simulate finds the installed dryer-sim beside the installed terminal.
    t = Terminal(work, "DRYER_PLATFORM=offscreen\nDRYER_OPTIONS=--simulate\n", name="simulate")
    try:
        up = t.wait_for(Terminal.link_up, 30)
    finally:
        code = t.stop()
    check("with --simulate it starts the installed dryer-sim and links", up and code == 0, t.stderr()[-300:])

    # The boot loader's service: the same start script, the same line and root.
    sim = Simulator(work)
    t = Terminal(work, f"DRYER_PORT={sim.link}\nDRYER_PLATFORM=offscreen\n", name="bootloader", args=["bootloader"])
    try:
        started = t.wait_for(lambda t: "starting the boot loader on " + sim.link in t.stderr(), 20)
        time.sleep(3)
        alive = t.proc.poll() is None
    finally:
        t.stop()
        sim.stop()
    check("start bootloader runs the installed boot loader on the same line and root", started and alive,
          t.stderr()[-300:])

    check("the card was installed from /usr/share/tervel-dryer/card",
          os.path.isdir(os.path.join(STATE, "Hard Disk/Languages/EN")))
    outside = owned_outside(test_folders)
    check("it wrote nothing of its own outside the state directory", not outside, " ".join(outside[:10]))
    print("  in its temporary folder (private under systemd):", ", ".join(os.listdir(t.tmp)) or "nothing")

    # A read-only state directory: the terminal runs, links and says so.
    sim = Simulator(work)
    script = (f"mount --bind {STATE} {STATE} && mount -o remount,bind,ro {STATE} && exec \"$@\"")
    t = Terminal(work, f"DRYER_PORT={sim.link}\nDRYER_PLATFORM=offscreen\n", name="readonly",
                 wrap=["unshare", "-m", "--propagation", "private", "--", "sh", "-c", script, "sh"])
    try:
        up = t.wait_for(lambda t: t.link_up() and "READ-ONLY" in t.stderr(), 30)
        time.sleep(1)
        alive = t.proc.poll() is None
    finally:
        code = t.stop()
        sim.stop()
    err = t.stderr()
    check("a read-only state directory: the terminal runs with the link and says so",
          up and alive and "THE PANEL'S STORAGE IS READ-ONLY" in err and code == 0, err[-400:])

    # A full state directory: a small tmpfs over it holding a copy of it and a filler.
    copy = os.path.join(work, "state-copy")
    run(["cp", "-a", STATE, copy])  # owners kept
    user = pwd.getpwnam(USER)
    sim = Simulator(work)
    script = (f"mount -t tmpfs -o size=64m,mode=0750,uid={user.pw_uid},gid={user.pw_gid} full {STATE} && "
              f"cp -a {copy}/. {STATE}/ && (dd if=/dev/zero of={STATE}/filler bs=1M 2>/dev/null; true) && "
              f"exec \"$@\"")
    t = Terminal(work, f"DRYER_PORT={sim.link}\nDRYER_PLATFORM=offscreen\n", name="full",
                 wrap=["unshare", "-m", "--propagation", "private", "--", "sh", "-c", script, "sh"])
    try:
        up = t.wait_for(lambda t: t.link_up() and "FULL" in t.stderr(), 30)
        time.sleep(1)
        alive = t.proc.poll() is None
    finally:
        code = t.stop()
        sim.stop()
    err = t.stderr()
    check("a full state directory: the terminal runs with the link and says so",
          up and alive and "THE PANEL'S STORAGE IS FULL" in err and code == 0, err[-400:])


if __name__ == "__main__":
    sys.exit(main())
