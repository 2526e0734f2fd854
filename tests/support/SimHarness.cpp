/*
 * Runs the dryer simulator as a child process and gives tests three ways to reach it: the serial
 * line behind a link, a control socket for text commands, and the frame log it writes. SimProcess
 * keeps all of these in one temporary directory and starts the program through ChildProcess;
 * start() must have succeeded before the line or the socket is used. A test then sends bytes
 * through RawLink, usually built by the frame functions at the end, and checks the status frame
 * that comes back or waits for a matching entry in the log. Waits are bounded by deadlines on the
 * steady clock.
 */
#include "tests/support/SimHarness.h"

#include "link/Crc16.h"
#include "platform/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. The child's environment is copied from it.
extern char** environ;

namespace simtest {

using namespace std::chrono_literals;

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads two digits per byte without separators, in either case: "0A1f" gives 0A 1F. An odd length
// or another character fails; an empty text succeeds with no bytes. After a bad digit the output
// holds the bytes before it, so it counts only on success.
bool parseHex(const std::string& text, Bytes* out)
{
    if (text.size() % 2 != 0)
        return false;
    out->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexValue(text[i]), lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out->push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

// A file that cannot be opened reads as an empty string.
std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// ---- the frame log -------------------------------------------------------------

const LoggedItem* LoggedFrame::item(uint16_t address) const
{
    // The first item with the address wins. The pointer leads into this frame and is valid only as
    // long as its items are.
    for (const LoggedItem& i : items)
        if (i.address == address)
            return &i;
    return nullptr;
}

// Takes a line of the form time, wall clock, kind, then tokens in any order. Blank lines,
// comments, unknown kinds and lines without "hex=" give false, and the caller's frame is then left
// untouched.
bool parseLogLine(const std::string& line, LoggedFrame* frame)
{
    if (line.empty() || line[0] == '#')
        return false;
    std::istringstream in(line);
    std::string mono, wall, kind;
    if (!(in >> mono >> wall >> kind))
        return false;
    LoggedFrame f;
    f.line = line;
    char* end = nullptr;
    f.monoMs = std::strtoll(mono.c_str(), &end, 10);
    // The whole word must be a number, so "12x" is refused and not read as 12.
    if (*end != '\0')
        return false;
    f.wallClock = wall;
    if (kind == "command")
        f.kind = LoggedKind::command;
    else if (kind == "keepalive")
        f.kind = LoggedKind::keepAlive;
    else if (kind == "resync")
        f.kind = LoggedKind::resync;
    else if (kind == "malformed")
        f.kind = LoggedKind::malformed;
    else
        return false;
    bool haveHex = false;
    std::string token;
    while (in >> token) {
        // rfind() with position 0 tests for a prefix without searching the rest of the token.
        if (token.rfind("hex=", 0) == 0) {
            if (!parseHex(token.substr(4), &f.bytes))
                return false;
            haveHex = true;
        } else if (token.rfind("reason=", 0) == 0) {
            f.reason = token.substr(7);
        } else if (token.rfind("len=", 0) == 0 || token.rfind("items=", 0) == 0) {
            continue;
        } else if (token.size() > 4 && token[3] == ':') {
            // An item is three hex digits, a colon and its value: "05A:0102" is address 0x5A with
            // the bytes 01 02. A token of any other shape is passed over.
            LoggedItem item;
            item.address = static_cast<uint16_t>(std::strtoul(token.substr(0, 3).c_str(), nullptr, 16));
            if (!parseHex(token.substr(4), &item.value))
                return false;
            f.items.push_back(std::move(item));
        }
    }
    if (!haveHex)
        return false;
    *frame = std::move(f);
    return true;
}

// Reads the log from its start on each call and skips lines that do not parse, so an index into
// the result counts frames and not lines.
std::vector<LoggedFrame> readLogFile(const std::string& path)
{
    std::vector<LoggedFrame> frames;
    std::ifstream in(path);
    std::string line;
    // A line still being written has no newline yet; getline then hits the end.
    while (std::getline(in, line)) {
        // The unfinished line is dropped here and picked up whole by a later read.
        if (in.eof())
            break;
        LoggedFrame f;
        if (parseLogLine(line, &f))
            frames.push_back(std::move(f));
    }
    return frames;
}

std::function<bool(const LoggedFrame&)> isKind(LoggedKind kind)
{
    return [kind](const LoggedFrame& f) { return f.kind == kind; };
}

std::function<bool(const LoggedFrame&)> isCommandWith(uint16_t address)
{
    // Matches the address with any value.
    return [address](const LoggedFrame& f) { return f.kind == LoggedKind::command && f.item(address); };
}

std::function<bool(const LoggedFrame&)> isCommandWith(uint16_t address, const Bytes& value)
{
    return [address, value](const LoggedFrame& f) {
        if (f.kind != LoggedKind::command)
            return false;
        // Looks through the items itself, as item() would stop at the first with this address. If
        // a command carries an address twice, with 01 and then 02, asking for 02 still matches.
        for (const LoggedItem& i : f.items)
            if (i.address == address && i.value == value)
                return true;
        return false;
    };
}

// ---- processes -----------------------------------------------------------------

int64_t steadyNowMs()
{
    // Only differences between two results mean something; changes of the wall clock do not affect
    // them.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string makeTempDir(const std::string& prefix)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp() writes the final name over the six X, so it needs a writable buffer with its own
    // terminator. A failure is reported as an empty string.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        return {};
    return buffer.data();
}

// Ends a child that is still held, so a test that returns early leaves no process behind.
ChildProcess::~ChildProcess()
{
    if (pid_ > 0)
        stop();
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args, const std::string& stdoutPath,
                         const std::string& stderrPath, const std::vector<std::string>& extraEnv,
                         const std::string& stdinPath)
{
    // One child at a time. The pid stays set until running() or wait() has noticed the exit, even
    // if the program is already gone.
    if (pid_ > 0)
        return false;
    std::vector<std::string> argStrings;
#ifdef CHILD_EMULATOR
    // A cross-built test runs under an emulator, and so must the programs it starts:
    // the host kernel cannot run them by itself.
    for (std::string_view rest = CHILD_EMULATOR; !rest.empty();) {
        // The setting holds the emulator and its arguments, split at '|': "emu|-L|/root" gives
        // three. Without a further '|', find() returns npos and min() turns that into the end of
        // the text.
        const size_t end = std::min(rest.find('|'), rest.size());
        argStrings.emplace_back(rest.substr(0, end));
        // The step past the separator is limited to what is left, since remove_prefix() must not
        // go beyond the end.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
#endif
    // Under an emulator, the emulator is what gets executed and the program is one of its
    // arguments. Otherwise the program is executed and is also argv[0].
    const std::string executable = argStrings.empty() ? program : argStrings.front();
    argStrings.push_back(program);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    // These pointers lead into argStrings, which must not change from here until the spawn.
    std::vector<char*> argv;
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        envStrings.emplace_back(*e);
    for (const std::string& extra : extraEnv) {
        // The '=' is part of the name compared, so setting "TZ=UTC" replaces TZ and leaves TZDIR
        // alone. The old entry is removed first, because a name that appears twice has no certain
        // value.
        const std::string name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(envStrings, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        envStrings.push_back(extra);
    }
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The files are opened in the child, so the test's own input and output stay as they are. An
    // empty output path discards the stream.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.empty() ? "/dev/null" : stdoutPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.empty() ? "/dev/null" : stderrPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A fresh signal mask and default dispositions: the child must see SIGTERM.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Without these flags the mask and the default set above are ignored, and the child would
    // inherit signals that the test blocks or ignores.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // posix_spawn() returns the error number itself. It does not search PATH, so the program needs
    // a usable path.
    const int rc = ::posix_spawn(&pid, executable.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return false;
    pid_ = pid;
    // -1 stands for no exit status yet; running() replaces it.
    status_ = -1;
    return true;
}

// Checks without blocking and collects the child once it has ended. The system hands out an exit
// status only once, so it is kept in status_. The pid is cleared at the same time, as its number
// may soon belong to another process.
bool ChildProcess::running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        status_ = status;
        pid_ = -1;
        return false;
    }
    return true;
}

// Returns the raw waitpid() status, or -1 when the time runs out first. Exit code 3 comes back as
// 3 * 256 = 768, so callers need WIFEXITED and WEXITSTATUS to read it.
int ChildProcess::wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(10ms);
    }
    return status_;
}

// The check on the pid matters: kill() takes 0 and negative numbers as groups of processes, and -1
// as every process it may signal.
bool ChildProcess::signal(int signo) { return pid_ > 0 && ::kill(pid_, signo) == 0; }

// Asks with SIGTERM first, so that the program can end in its own way, and uses SIGKILL after the
// grace period because that cannot be caught. A child already collected just gives its stored
// status, so calling this twice is fine.
int ChildProcess::stop(std::chrono::milliseconds grace)
{
    if (!running())
        return status_;
    signal(SIGTERM);
    if (wait(grace) != -1)
        return status_;
    signal(SIGKILL);
    return wait(3000ms);
}

SimProcess::~SimProcess()
{
    // The process must be gone before its directory is removed, or it could still be writing
    // there.
    stop();
    if (!dir_.empty() && !std::getenv("DRYER_SIM_KEEP")) {
        std::error_code ignored;
        // The overload with an error code is used because a destructor must not throw.
        std::filesystem::remove_all(dir_, ignored);
    }
}

std::string SimProcess::binaryPath()
{
    // The environment can name another simulator than the one built in; an empty value counts as
    // unset.
    if (const char* path = std::getenv("DRYER_SIM"); path && *path)
        return path;
    return DRYER_SIM_BINARY;
}

// Returns true once the serial link leads somewhere and the control socket exists, not merely once
// the program was spawned. After a timeout the child is still held, and stop() or the destructor
// ends it.
bool SimProcess::start(const std::vector<std::string>& extraArgs, std::chrono::milliseconds timeout)
{
    // The directory is made once and reused, so the paths stay the same when the simulator is
    // started again.
    if (dir_.empty())
        dir_ = makeTempDir("dryer-sim");
    if (dir_.empty())
        return false;
    std::vector<std::string> args{"--link", linkPath(), "--log", logPath(), "--control", controlPath()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    if (!process_.start(binaryPath(), args, dir_ + "/stdout", dir_ + "/stderr"))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        struct stat st{};
        // stat (not lstat) follows the link: it must lead to the live pty.
        if (::stat(linkPath().c_str(), &st) == 0 && ::lstat(controlPath().c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            return true;
        // A program that exits early ends the wait at once; stderrText() may then tell why.
        if (!process_.running())
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

int SimProcess::stop() { return process_.stop(); }

bool SimProcess::running() { return process_.running(); }

std::string SimProcess::stdoutText() const { return readWholeFile(dir_ + "/stdout"); }

std::string SimProcess::stderrText() const { return readWholeFile(dir_ + "/stderr"); }

// Opens a connection for each command and returns the first line of the answer without its
// newline. Local failures come back as text starting with "error", so the caller checks the
// answer's text.
std::string SimProcess::command(const std::string& line, std::chrono::milliseconds timeout)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return "error socket";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = controlPath();
    // The address holds the path in a fixed array that also needs the terminating null, hence >=
    // and the extra byte in the copy below.
    if (path.size() >= sizeof addr.sun_path) {
        ::close(fd);
        return "error control path too long";
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return "error cannot connect to the simulator";
    }
    const std::string text = line + "\n";
    // MSG_NOSIGNAL turns a connection closed by the simulator into an error result; otherwise
    // SIGPIPE would end the test program.
    if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
        ::close(fd);
        return "error cannot send";
    }
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Recomputed each round, so an answer that arrives in small pieces cannot stretch the
        // timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // The other side closed, or the read failed, before a newline came. What has arrived so
        // far is not returned.
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<size_t>(n));
        const size_t newline = answer.find('\n');
        if (newline != std::string::npos) {
            ::close(fd);
            return answer.substr(0, newline);
        }
    }
    ::close(fd);
    return "error no answer";
}

// Looks at the log again every 20 ms. `from` skips frames already dealt with, and passing the
// found index plus one next time continues behind it. The log is searched before the time is
// checked, so a timeout of 0 still looks once.
std::optional<LoggedFrame> SimProcess::waitForFrame(const std::function<bool(const LoggedFrame&)>& match,
                                                    std::chrono::milliseconds timeout, size_t from, size_t* index) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::vector<LoggedFrame> all = frames();
        for (size_t i = from; i < all.size(); ++i) {
            if (match(all[i])) {
                if (index)
                    *index = i;
                return all[i];
            }
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

// ---- a bare client of the line -------------------------------------------------

RawLink::~RawLink() { close(); }

bool RawLink::open(const std::string& path, std::string* error)
{
    close();
    // O_NOCTTY keeps the line from becoming the test's controlling terminal. O_NONBLOCK makes an
    // empty read return at once, which the deadline in readCount() depends on.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    if (!platform::configureSerialDescriptor(fd_, error)) {
        // Leaves no half-configured line open: after a failure the object is closed again.
        close();
        return false;
    }
    return true;
}

void RawLink::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// The system may take only part of a frame, so the rest is sent from where it stopped. A full
// buffer or an interrupted call is tried again.
bool RawLink::write(const Bytes& frame)
{
    size_t done = 0;
    while (done < frame.size()) {
        const ssize_t n = ::write(fd_, frame.data() + done, frame.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (!(n < 0 && (errno == EINTR || errno == EAGAIN)))
            return false;
    }
    return true;
}

void RawLink::purge() { ::tcflush(fd_, TCIOFLUSH); }

// Returns up to `count` bytes, fewer when the time runs out, so callers must check the size.
Bytes RawLink::readCount(size_t count, std::chrono::milliseconds timeout)
{
    Bytes data;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (data.size() < count) {
        uint8_t buffer[512];
        // Never asks for more than is still wanted; the bytes of a following frame stay in the
        // line for the next read.
        const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - data.size()));
        if (n > 0) {
            data.insert(data.end(), buffer, buffer + n);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
    return data;
}

// The count can never be reached, so only the time ends the read.
Bytes RawLink::readFor(std::chrono::milliseconds time) { return readCount(SIZE_MAX, time); }

// Takes the next 331 bytes as the frame without looking for its start, so the line must be at a
// frame boundary. After a timeout `frame` holds the partial data and the result is false.
bool RawLink::readStatusFrame(Bytes* frame, std::chrono::milliseconds timeout)
{
    *frame = readCount(331, timeout);
    return statusCrcGood(*frame);
}

bool RawLink::exchange(const Bytes& frame, Bytes* status, std::chrono::milliseconds timeout)
{
    // Old bytes must go before the request is sent: a single one left over would shift the whole
    // status frame and spoil its CRC.
    purge();
    return write(frame) && readStatusFrame(status, timeout);
}

// ---- frames --------------------------------------------------------------------

Bytes keepAliveFrame() { return {0x07, 0x00, 0x00, 0x00, 0x00, 0x91, 0xC0}; }

// Fixed bytes: unlike in commandFrame(), the first is not the size of the frame, which is 4.
Bytes resyncFrame() { return {0x06, 0x00, 0x02, 0x10}; }

// Lays out the total length, the item count, then for each item its address high byte first, its
// value's size and the value, and last the CRC. Address 0x05A with the value 01 gives 08 01 00 5A
// 01 01 and two CRC bytes. The length is a single byte, so the frame may have at most 255 bytes.
Bytes commandFrame(const std::vector<LoggedItem>& items)
{
    Bytes frame{0, static_cast<uint8_t>(items.size())};
    for (const LoggedItem& i : items) {
        frame.push_back(static_cast<uint8_t>(i.address >> 8));
        frame.push_back(static_cast<uint8_t>(i.address & 0xFF));
        frame.push_back(static_cast<uint8_t>(i.value.size()));
        frame.insert(frame.end(), i.value.begin(), i.value.end());
    }
    // Counts the two CRC bytes not yet there. It must be set before the CRC is computed, which
    // covers it.
    frame[0] = static_cast<uint8_t>(frame.size() + 2);
    frame.resize(frame.size() + 2);
    // The room for the CRC has been added already, so the length passed leaves it out.
    dryer::appendCrc(frame.data(), frame.size() - 2);
    return frame;
}

// 329 bytes of content and 2 of CRC. The size is tested first, so a short frame is refused before
// its bytes are read.
bool statusCrcGood(const Bytes& frame) { return frame.size() == 331 && dryer::crcMatches(frame.data(), 329); }

uint16_t statusLe16(const Bytes& frame, int offset)
{
    // Low byte first: 34 12 gives 0x1234. at() throws for an offset outside the frame.
    return static_cast<uint16_t>(frame.at(offset) | frame.at(offset + 1) << 8);
}

uint16_t statusBe16(const Bytes& frame, int offset)
{
    // High byte first: the same 34 12 gives 0x3412.
    return static_cast<uint16_t>(frame.at(offset) << 8 | frame.at(offset + 1));
}

} // namespace simtest
