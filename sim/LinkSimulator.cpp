// dryer-sim --link: the Display I/O on a pseudo-terminal.
#include "sim/DryerModel.h"
#include "sim/FrameLog.h"
#include "sim/Replayer.h"
#include "sim/ReplayLog.h"
#include "platform/SerialPort.h"
#include "sim/Simulator.h"
#include "sim/TerminalFrame.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

// Goes to standard output for --help and to standard error after an option that parseOptions
// refuses.
constexpr const char* kUsage =
    "usage: dryer-sim --link PATH [options]\n"
    "  --link PATH          create a pseudo-terminal and make PATH a symlink to it\n"
    "  --log FILE           append one line per frame received (see FrameLog.h)\n"
    "  --print              print the log lines on standard output too\n"
    "  --control PATH       line-based control socket (AF_UNIX stream) at PATH\n"
    "  --stdin              read control commands from standard input\n"
    "  --dryer NAME         tower1 (default), tower2, tower3 or roundbin\n"
    "  --fan-heaters N      1, 2, 3, 4 or 6 (default: the dryer's usual number)\n"
    "  --stopped            start with the dryer stopped\n"
    "  --still              start with the model frozen (values change only by command)\n"
    "  --speed X            run the model X times faster than real time\n"
    "  --seed N             seed of the model's and the faults' random numbers\n"
    "  --exec CMD           run control command CMD at start (repeatable)\n"
    "  --at SECONDS CMD     run control command CMD SECONDS after start (repeatable)\n"
    "  --replay FILE        play a link log of the terminal (TervelDryer --link-log FILE,\n"
    "                       and its rotated parts FILE.1 ...) back instead of the model\n"
    "  --from TIME          replay from TIME: HH:MM[:SS] or YYYY-MM-DDTHH:MM[:SS]\n"
    "  --until TIME         replay up to TIME\n"
    "  --on-error stop|skip a bad line of the log stops the replay (default) or is left out\n"
    "  --speed X            with --replay: X times the recorded pace, or 'max' (as fast\n"
    "                       as the terminal asks)\n"
    "  --help               this text\n"
    "or: dryer-sim --boot PATH [options]: the node network for the boot loader (firmware\n"
    "  upload) instead of the running dryer; dryer-sim --boot PATH --help lists its options\n"
    "Control commands (socket, standard input, --exec, --at): 'help' lists them;\n"
    "e.g. 'warn 14 5', 'clear', 'silence 12', 'bad-crc 10s', 'fragment 5 330',\n"
    "'noise 20', 'burst 5', 'unplug 3', 'dryer tower3', 'fan-heaters 4', 'set16 71 190', 'get 185 2'.\n";

// atMs is absolute, on the clock of sim::monotonicMs: --at 1.5 becomes start + 1500.
struct Scheduled {
    int64_t atMs;
    std::string command;
};

// from and until stay text here, because a bare time of day gets its date only from the first
// cycle of the loaded log. fanHeaters 0 means that no number was given.
struct Options {
    std::string link, log, control;
    bool useStdin = false, print = false, stopped = false, still = false;
    sim::DryerVariant variant = sim::DryerVariant::tower1;
    int fanHeaters = 0;
    double speed = 1.0;
    uint32_t seed = 1;
    std::vector<std::string> exec;
    std::vector<std::pair<double, std::string>> at;
    std::string replay, from, until;
    bool skipBad = false;
    bool speedMax = false;
};

// One pass from left to right: a repeated option overrides the earlier one, except --exec and
// --at, which collect. Checks that involve several options wait until after the loop, so the order
// on the command line does not matter.
bool parseOptions(int argc, char** argv, Options* o, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves the loop's own i past it, so the value is not read as
        // an option again. It is taken as it stands, even if it begins with dashes.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--link") {
            if (!value(&o->link))
                return false;
        } else if (arg == "--log") {
            if (!value(&o->log))
                return false;
        } else if (arg == "--control") {
            if (!value(&o->control))
                return false;
        } else if (arg == "--stdin") {
            o->useStdin = true;
        } else if (arg == "--print") {
            o->print = true;
        } else if (arg == "--stopped") {
            o->stopped = true;
        } else if (arg == "--still") {
            o->still = true;
        } else if (arg == "--dryer") {
            if (!value(&v))
                return false;
            if (!sim::parseVariant(v, &o->variant)) {
                *error = "unknown dryer " + v;
                return false;
            }
        } else if (arg == "--fan-heaters") {
            if (!value(&v))
                return false;
            o->fanHeaters = static_cast<int>(std::strtol(v.c_str(), nullptr, 10));
            if (sim::fanHeaterCodeFor(o->fanHeaters) < 0) {
                *error = "fan/heaters must be 1, 2, 3, 4 or 6";
                return false;
            }
        } else if (arg == "--replay") {
            if (!value(&o->replay))
                return false;
        } else if (arg == "--from") {
            if (!value(&o->from))
                return false;
        } else if (arg == "--until") {
            if (!value(&o->until))
                return false;
        } else if (arg == "--on-error") {
            if (!value(&v))
                return false;
            if (v != "stop" && v != "skip") {
                *error = "--on-error takes stop or skip";
                return false;
            }
            o->skipBad = v == "skip";
        } else if (arg == "--speed") {
            if (!value(&v))
                return false;
            // A number after an earlier 'max' clears speedMax again, so the last --speed wins.
            // 'max' itself leaves the numeric speed as it was.
            o->speedMax = v == "max";
            if (o->speedMax)
                continue;
            o->speed = std::strtod(v.c_str(), nullptr);
            // Written as a negated range so that NaN, for which both comparisons are false, is
            // refused too. Text without a number gives 0 and fails here as well.
            if (!(o->speed > 0.0 && o->speed <= 1000.0)) {
                *error = "speed must be above 0 and at most 1000";
                return false;
            }
        } else if (arg == "--seed") {
            if (!value(&v))
                return false;
            o->seed = static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
        } else if (arg == "--exec") {
            if (!value(&v))
                return false;
            o->exec.push_back(v);
        } else if (arg == "--at") {
            std::string seconds;
            // The seconds must be fetched before the command; || keeps that order and stops at the
            // first one that is missing.
            if (!value(&seconds) || !value(&v))
                return false;
            char* end = nullptr;
            const double at = std::strtod(seconds.c_str(), &end);
            // Three refusals: nothing numeric at the start, something left after the number
            // ("5s"), and a negative or NaN time.
            if (end == seconds.c_str() || *end != '\0' || !(at >= 0.0)) {
                *error = "--at needs a time in seconds, not " + seconds;
                return false;
            }
            o->at.emplace_back(at, v);
        } else {
            *error = "unknown option " + arg;
            return false;
        }
    }
    if (o->link.empty()) {
        *error = "--link PATH is required";
        return false;
    }
    // These three have a meaning only against recorded times, so they are refused when the model
    // runs.
    if (o->replay.empty() && (!o->from.empty() || !o->until.empty() || o->speedMax)) {
        *error = "--from, --until and --speed max go with --replay";
        return false;
    }
    return true;
}

// The pseudo-terminal and the symlink that publishes its slave end.
struct Pty {
    // -1 means not open. poll() ignores negative descriptors, so the main loop can keep polling
    // master while the line is unplugged.
    int master = -1;
    int slave = -1;
    std::string slavePath;
    std::string linkPath;

    // Covers the returns of runLinkSimulator after a Pty exists, so the symlink goes away on
    // errors too.
    ~Pty() { close(); }

    // Both ends and the symlink gone: the terminal's descriptor hangs up.
    void close()
    {
        // The link goes first, while we still hold the terminal: once the descriptors are closed,
        // the system may give the same slave name to another program. A second close() finds
        // nothing left to do.
        removeLink();
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
        slave = master = -1;
    }

    // May be called again after close(), which is how a replug gets a new terminal. On failure,
    // what was opened so far stays in the fields until close() or the destructor releases it.
    bool open(const std::string& link, std::string* error)
    {
        // O_NOCTTY keeps the new terminal from becoming our controlling terminal. The slave cannot
        // be opened before grantpt and unlockpt have succeeded.
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            *error = std::string("posix_openpt: ") + std::strerror(errno);
            return false;
        }
        char name[256];
        if (::ptsname_r(master, name, sizeof name) != 0) {
            *error = std::string("ptsname: ") + std::strerror(errno);
            return false;
        }
        slavePath = name;
        // We hold the slave open ourselves: the line settings then stay as we set
        // them, and the master never sees a hang-up while the terminal reopens it.
        slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (slave < 0) {
            *error = "open " + slavePath + ": " + std::strerror(errno);
            return false;
        }
        std::string why;
        if (!platform::configureSerialDescriptor(slave, &why)) {
            *error = "configure " + slavePath + ": " + why;
            return false;
        }
        // The main loop reads the master until nothing is left and writes answers to it; a
        // blocking descriptor would stall it in either place.
        const int flags = ::fcntl(master, F_GETFL);
        ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
        return publish(link, error);
    }

    bool publish(const std::string& link, std::string* error)
    {
        struct stat st{};
        // lstat looks at the link itself, not its target, so a dangling link left by an earlier
        // run can be replaced while a real file or folder under that name is kept.
        if (::lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
            *error = link + " exists and is not a symlink";
            return false;
        }
        // Symlink under a temporary name, then rename: a reader never sees a half-made link.
        const std::string temp = link + ".tmp" + std::to_string(::getpid());
        ::unlink(temp.c_str());
        // symlink() refuses an existing name, hence the unlink of the temporary one just before.
        // The temporary name lies in the same folder as the link, so the rename stays within one
        // file system and replaces the old link in one step.
        if (::symlink(slavePath.c_str(), temp.c_str()) != 0 || ::rename(temp.c_str(), link.c_str()) != 0) {
            *error = "symlink " + link + ": " + std::strerror(errno);
            ::unlink(temp.c_str());
            return false;
        }
        linkPath = link;
        return true;
    }

    // Removes the link only if it still points at our own slave; another process may have
    // published its terminal under the same path meanwhile.
    void removeLink()
    {
        if (linkPath.empty())
            return;
        char target[256];
        // readlink does not add a terminating zero, so the comparison below builds its string from
        // the returned length.
        const ssize_t n = ::readlink(linkPath.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == slavePath)
            ::unlink(linkPath.c_str());
        linkPath.clear();
    }
};

// Reads newline-terminated commands from one descriptor.
struct LineReader {
    int fd = -1;
    // The start of a line whose newline has not arrived yet; it is kept from one read() to the
    // next.
    std::string pending;
    bool overlong = false;

    // Returns false when the peer has gone.
    bool read(std::vector<std::string>* lines)
    {
        char buffer[1024];
        // Reads until the descriptor is empty, so it must be non-blocking. Lines completed before
        // the end of input are still in *lines when this returns false; a last piece without a
        // newline is not delivered.
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0)
                return false;
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            for (ssize_t i = 0; i < n; ++i) {
                const char c = buffer[i];
                if (c == '\n') {
                    // The marker stands in for the dropped line, so the sender still gets one
                    // answer per line; runCommand turns it into an error.
                    if (overlong)
                        lines->push_back("\x01"); // answered as an error
                    else
                        lines->push_back(pending);
                    pending.clear();
                    overlong = false;
                } else if (c != '\r' && !overlong) {
                    pending += c;
                    // 1024 characters still pass. The 1025th empties the buffer, and the rest is
                    // ignored up to the newline, so a peer that sends no newline cannot make
                    // pending grow without end.
                    if (pending.size() > 1024) {
                        pending.clear();
                        overlong = true;
                    }
                }
            }
        }
    }
};

// Writes everything unless the peer fails or stops reading. There is no result: the caller goes on
// either way, and a vanished client shows up at its next read.
void writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            // Each wait for room lasts at most a second, then the rest of the text is dropped, so
            // that a client which does not read cannot hold up the simulation for good.
            if (::poll(&p, 1, 1000) <= 0)
                return;
        } else {
            return;
        }
    }
}

// Gives a listening, non-blocking descriptor, or -1 with *error set. The caller closes it and
// removes the socket file.
int openControlSocket(const std::string& path, std::string* error)
{
    sockaddr_un addr{};
    // Equal length is refused too, because the terminating zero must also fit into sun_path.
    if (path.size() >= sizeof addr.sun_path) {
        *error = "control path too long: " + path;
        return -1;
    }
    struct stat st{};
    // bind() fails on an existing name, so a socket file left over from an earlier run is removed
    // first. Anything that is not a socket is left alone.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            *error = path + " exists and is not a socket";
            return -1;
        }
        ::unlink(path.c_str());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // Only this user may drive the dryer.
    const mode_t old = ::umask(0077);
    // The file's permissions are set while bind() creates it, so the umask has to be narrowed
    // around this call; it is restored at once because it applies to the whole process.
    const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (bound != 0 || ::listen(fd, 8) != 0) {
        *error = "control socket " + path + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Returns 2 for bad options, 1 when the log, the recording, the control socket or the terminal
// cannot be set up, 3 when a replay found differences, otherwise 0.
int runLinkSimulator(int argc, char** argv)
{
    // Looked for ahead of the real parsing, so help appears even when --link is missing or another
    // option is wrong.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "dryer-sim: %s\n%s", error.c_str(), kUsage);
        return 2;
    }

    // The signals are blocked and then read through a descriptor, so they arrive as an event in
    // poll() and the loop ends in the normal way, with the link and the socket removed. Without
    // the block, their default action would end the process on the spot.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = ::signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    // A client may close before its answer is written; write() must then return an error, which
    // writeAll handles, instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    sim::FrameLog log;
    if (!options.log.empty() && !log.open(options.log, &error)) {
        std::fprintf(stderr, "dryer-sim: cannot open log %s: %s\n", options.log.c_str(), error.c_str());
        return 1;
    }
    log.echoToStdout(options.print);

    // Set only with --replay. From here on, a non-null replayer means that it answers the frames
    // instead of the model.
    std::unique_ptr<sim::Replayer> replayer;
    if (!options.replay.empty()) {
        sim::ReplayLog recording;
        // Loaded before the terminal is published: a log that cannot be used ends the run without
        // the link ever appearing.
        if (!sim::loadReplayLog(options.replay, {options.skipBad, options.from, options.until}, &recording, &error)) {
            std::fprintf(stderr, "dryer-sim: replay %s\n", error.c_str());
            return 1;
        }
        for (const sim::ReplayProblem& p : recording.skipped)
            std::fprintf(stderr, "dryer-sim: replay: left out %s: %s\n", p.where.c_str(), p.what.c_str());
        // 'max' is handed over as speed 0.0, a value parseOptions does not accept as a number.
        replayer = std::make_unique<sim::Replayer>(std::move(recording), options.speedMax ? 0.0 : options.speed, &log);
    }

    sim::DryerModel model(options.variant, options.fanHeaters, options.seed);
    model.setRunning(!options.stopped);
    model.setFrozen(options.still);
    // With --seed 7 the model gets 7 and the simulator 8, so the two do not start from the same
    // number.
    sim::Simulator simulator(model, &log, options.seed + 1);
    simulator.setSpeed(options.speed);

    int controlFd = -1;
    if (!options.control.empty()) {
        // The socket listens before the link is published, so a script that waits for the link can
        // connect to the socket right away.
        controlFd = openControlSocket(options.control, &error);
        if (controlFd < 0) {
            std::fprintf(stderr, "dryer-sim: %s\n", error.c_str());
            return 1;
        }
    }

    Pty pty;
    if (!pty.open(options.link, &error)) {
        std::fprintf(stderr, "dryer-sim: %s\n", error.c_str());
        if (controlFd >= 0)
            ::unlink(options.control.c_str());
        return 1;
    }

    // The common zero for --exec and --at.
    const int64_t start = sim::monotonicMs();
    if (replayer)
        log.note("start link=" + options.link + " pty=" + pty.slavePath + " replay=" + options.replay);
    else
        log.note("start link=" + options.link + " pty=" + pty.slavePath + " dryer=" + sim::variantName(model.variant()) +
                 " fan-heaters=" + std::to_string(model.fanHeaters()));
    // Run in the order given, before the first frame is read. A command that fails is reported but
    // does not end the run.
    for (const std::string& command : options.exec) {
        const std::string answer = simulator.execute(command, start);
        if (answer.rfind("ok", 0) != 0)
            std::fprintf(stderr, "dryer-sim: --exec %s: %s\n", command.c_str(), answer.c_str());
    }
    std::vector<Scheduled> scheduled;
    for (const auto& [seconds, command] : options.at)
        scheduled.push_back({start + static_cast<int64_t>(seconds * 1000.0), command});
    // The loop only looks at the front, so the list must be in time order. The stable sort keeps
    // commands for the same time in the order of the command line.
    std::stable_sort(scheduled.begin(), scheduled.end(), [](const Scheduled& a, const Scheduled& b) { return a.atMs < b.atMs; });

    std::vector<LineReader> clients;
    LineReader stdinReader;
    // LineReader::read goes on until no input is left, so a blocking standard input would hang the
    // loop.
    if (options.useStdin) {
        stdinReader.fd = STDIN_FILENO;
        ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    }
    sim::FrameSplitter splitter;

    // Control clients waiting for "sync N": answered once N frames are answered.
    struct Sync {
        int fd;
        uint64_t frames;
    };
    std::vector<Sync> syncs;

    bool stop = false;
    int64_t replugAtMs = -1;
    // One pass: replug if due, wait, read frames, run commands, apply an unplug, send what is due,
    // answer waiting syncs. The order matters: commands act after the frames that arrived in the
    // same pass, and syncs come after the bytes are written.
    while (!stop && !simulator.quitRequested() && !(replayer && replayer->finished())) {
        int64_t now = sim::monotonicMs();
        if (replugAtMs >= 0 && now >= replugAtMs) {
            replugAtMs = -1;
            if (!pty.open(options.link, &error)) {
                std::fprintf(stderr, "dryer-sim: replug: %s\n", error.c_str());
                break;
            }
            // A fresh splitter, so that half a frame from before the unplug is not joined to the
            // first bytes after it.
            splitter = sim::FrameSplitter();
            log.note("replugged pty=" + pty.slavePath);
        }
        int64_t wake = now + 100; // the model's own pace
        const int64_t due = replayer ? replayer->nextDueMs() : simulator.nextDueMs();
        // Negative means nothing is pending. With now 5000, an answer due at 5030 and nothing
        // earlier, wake drops from 5100 to 5030 and poll waits 30 ms. A time already past gives a
        // timeout of 0 below.
        for (int64_t t : {splitter.deadline(), due, scheduled.empty() ? -1 : scheduled.front().atMs, replugAtMs})
            if (t >= 0)
                wake = std::min(wake, t);

        // The places are fixed: 0 terminal, 1 signals, 2 control socket, 3 standard input, clients
        // from 4 on. Unused ones are entered as -1 rather than left out, because the code below
        // goes by these numbers.
        std::vector<pollfd> fds;
        fds.push_back({pty.master, POLLIN, 0});
        fds.push_back({signalFd, POLLIN, 0});
        fds.push_back({controlFd, POLLIN, 0});
        fds.push_back({stdinReader.fd, POLLIN, 0});
        for (const LineReader& c : clients)
            fds.push_back({c.fd, POLLIN, 0});
        const int timeout = static_cast<int>(std::max<int64_t>(0, wake - now));
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        // Taken again because poll may have slept; frames, commands and answers of this pass share
        // this time.
        now = sim::monotonicMs();

        // The signal is not read from the descriptor, as the loop ends after this pass anyway; the
        // rest of the pass still runs.
        if (fds[1].revents & POLLIN)
            stop = true;

        if (fds[0].revents & POLLIN) {
            uint8_t buffer[4096];
            for (;;) {
                const ssize_t n = ::read(pty.master, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                splitter.push(buffer, static_cast<size_t>(n), now);
            }
        }
        // Comes after the push, so bytes that have just arrived count before the line is judged
        // quiet. The deadline in the wake time above makes poll return for this.
        splitter.flushIfQuiet(now);
        std::vector<uint8_t> frame;
        while (splitter.pop(&frame)) {
            if (replayer)
                replayer->onFrame(frame, now);
            else
                simulator.onFrame(frame, now);
        }

        // The one way in for --at, the control socket and standard input. In a replay 'quit' is
        // handled here; otherwise the simulator takes it and the loop sees quitRequested().
        auto runCommand = [&](const std::string& line) {
            if (line == "\x01")
                return std::string("error line too long");
            if (replayer) {
                if (line == "quit") {
                    stop = true;
                    return std::string("ok");
                }
                return replayer->execute(line);
            }
            return simulator.execute(line, now);
        };
        while (!scheduled.empty() && scheduled.front().atMs <= now) {
            const std::string answer = runCommand(scheduled.front().command);
            if (answer.rfind("ok", 0) != 0)
                std::fprintf(stderr, "dryer-sim: --at %s: %s\n", scheduled.front().command.c_str(), answer.c_str());
            scheduled.erase(scheduled.begin());
        }

        if (controlFd >= 0 && (fds[2].revents & POLLIN)) {
            for (;;) {
                const int client = ::accept4(controlFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (client < 0)
                    break;
                // The 17th connection is accepted only to be told why it is closed.
                if (clients.size() >= 16) {
                    writeAll(client, "error too many control connections\n");
                    ::close(client);
                    continue;
                }
                clients.push_back(LineReader{client, {}, false});
            }
        }
        for (size_t i = 0; i < clients.size();) {
            // Client i sits at 4 + i in fds as long as both lists shrink together. If client 0
            // leaves, both erases below move client 1 to place 4. A client accepted in this pass
            // has no entry yet, so the size check leaves it for the next poll.
            const size_t index = 4 + i;
            bool alive = true;
            if (index < fds.size() && fds[index].fd == clients[i].fd && (fds[index].revents & (POLLIN | POLLHUP | POLLERR))) {
                std::vector<std::string> lines;
                // The lines are run even when the client has gone, so a script can send a command
                // and close at once.
                alive = clients[i].read(&lines);
                for (const std::string& line : lines) {
                    if (line.find_first_not_of(" \t") == std::string::npos)
                        continue;
                    // No answer yet: "sync 20" is held until 20 frames are answered. Other
                    // commands on the same connection are still answered straight away.
                    if (replayer && line.rfind("sync ", 0) == 0) {
                        syncs.push_back({clients[i].fd, std::strtoull(line.c_str() + 5, nullptr, 10)});
                        continue;
                    }
                    writeAll(clients[i].fd, runCommand(line) + "\n");
                }
            }
            if (!alive) {
                // Must happen before the descriptor is closed: its number can be given to the next
                // client, who would then receive this one's answer.
                syncs.erase(std::remove_if(syncs.begin(), syncs.end(), [&](const Sync& s) { return s.fd == clients[i].fd; }),
                            syncs.end());
                ::close(clients[i].fd);
                clients.erase(clients.begin() + static_cast<long>(i));
                fds.erase(fds.begin() + static_cast<long>(index));
            } else {
                ++i;
            }
        }
        if (stdinReader.fd >= 0 && (fds[3].revents & (POLLIN | POLLHUP))) {
            std::vector<std::string> lines;
            const bool alive = stdinReader.read(&lines);
            for (const std::string& line : lines) {
                if (line.find_first_not_of(" \t") == std::string::npos)
                    continue;
                const std::string answer = runCommand(line) + "\n";
                writeAll(STDOUT_FILENO, answer);
            }
            if (!alive)
                stdinReader.fd = -1; // end of input: keep running
        }

        int64_t unplugUntil = 0;
        // Asked after all the commands of this pass, so an 'unplug' takes effect at once. The time
        // it returns is when the top of the loop opens a new terminal.
        if (simulator.takeUnplug(&unplugUntil)) {
            pty.close();
            replugAtMs = unplugUntil;
            log.note("unplugged");
        }

        if (!replayer)
            simulator.tick(now);
        for (const sim::Outgoing& out : replayer ? replayer->takeDue(now) : simulator.takeDue(now)) {
            // Answers that fall due while unplugged are taken and dropped, so they do not pour out
            // after the replug.
            if (pty.master < 0)
                continue;
            size_t done = 0;
            while (done < out.bytes.size()) {
                const ssize_t n = ::write(pty.master, out.bytes.data() + done, out.bytes.size() - done);
                if (n > 0)
                    done += static_cast<size_t>(n);
                else if (!(n < 0 && errno == EINTR))
                    break; // nobody reads the line: the rest is lost, as on a wire
            }
        }
        // After the answer is on the line: a test that cycles the terminal itself
        // reads only once the bytes are there.
        if (replayer) {
            for (size_t k = 0; k < syncs.size();) {
                // The end of the recording releases a sync as well, since its count may never be
                // reached.
                if (replayer->answered() >= syncs[k].frames || replayer->finished()) {
                    writeAll(syncs[k].fd, "ok answered=" + std::to_string(replayer->answered()) +
                                              (replayer->finished() ? " finished" : "") + "\n");
                    syncs.erase(syncs.begin() + static_cast<long>(k));
                } else {
                    ++k;
                }
            }
        }
    }
    if (replayer) {
        // The loop can also end by a signal or 'quit'. Clients still waiting get their line here,
        // before their descriptors are closed.
        for (const Sync& s : syncs)
            writeAll(s.fd, "ok answered=" + std::to_string(replayer->answered()) + " finished\n");
        const std::string report = replayer->report();
        std::fputs(report.c_str(), stdout);
        std::fflush(stdout);
        log.note("replay end: " + std::to_string(replayer->differences()) + " differences");
    }

    log.note("stop");
    for (const LineReader& c : clients)
        ::close(c.fd);
    // The socket file has to be removed by name; the terminal and its link are left to the
    // destructor of Pty.
    if (controlFd >= 0) {
        ::close(controlFd);
        ::unlink(options.control.c_str());
    }
    if (replayer)
        return replayer->differences() == 0 ? 0 : 3;
    return 0;
}
