#pragma once
// sim_harness: what every end-to-end test needs to put a simulated dryer on a
// pseudo-terminal and see what the terminal sent it.
//
//   simtest::SimProcess sim;
//   ASSERT_TRUE(sim.start({"--dryer", "tower2"})) << sim.stderrText();
//   // sim.linkPath() is the pty symlink: hand it to TervelDryer --port, or open a
//   // simtest::RawLink on it.
//   EXPECT_EQ(sim.command("warn 14 5"), "ok");          // control commands, see below
//   auto f = sim.waitForFrame(simtest::isCommandWith(0x008), 3s);
//   ASSERT_TRUE(f); EXPECT_EQ(f->item(0x008)->value, simtest::Bytes{1});
//   sim.stop();                                           // also done by the destructor
//
// SimProcess starts build/bin/dryer-sim (the path is compiled in; the environment
// variable DRYER_SIM overrides it) as its own process in a fresh temporary directory
// with --link DIR/tty --log DIR/frames.log --control DIR/control plus your arguments,
// and returns from start() once the symlink and the control socket exist. stop() sends
// SIGTERM and waits (SIGKILL after 3 s). The directory is removed afterwards unless
// the environment variable DRYER_SIM_KEEP is set; its standard output and standard
// error go to DIR/stdout and DIR/stderr.
//
// Control commands (answer "ok ..." or "error ..."): warn NODE ID, clear, shutdown
// NODE ID, run on|off, silence SECONDS, bad-crc N|Ts|off, fragment N|Ts|off [LEN],
// split N|Ts|off [MS], noise N|Ts|off, dryer tower1|tower2|tower3|roundbin [FANHEATERS], fan-heaters N,
// model on|off, set OFFSET BYTE..., set16 OFFSET VALUE (low byte first), setbe16
// OFFSET VALUE, unpin OFFSET [COUNT] | unpin all, get OFFSET [COUNT] ("ok HH HH"),
// knob up|down [STEPS], knob select, settings, stats, help, quit. The full list is in sim/Simulator.h.
//
// The frame log (one line per frame the simulator received) is described in
// sim/FrameLog.h; LoggedFrame is one parsed line. Its monoMs is CLOCK_MONOTONIC in
// milliseconds, the clock of std::chrono::steady_clock and of steadyNowMs().
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace simtest {

using Bytes = std::vector<uint8_t>;

// ---- the frame log -------------------------------------------------------------

enum class LoggedKind { command, keepAlive, resync, malformed };

struct LoggedItem {
    uint16_t address = 0;
    Bytes value;
};

struct LoggedFrame {
    LoggedKind kind = LoggedKind::malformed;
    int64_t monoMs = 0;
    std::string wallClock; // 2024-03-07T14:05:09.123, local time
    std::vector<LoggedItem> items;
    Bytes bytes;         // the frame as received
    std::string reason;  // malformed frames: why
    std::string line;    // the log line itself

    // The item with this address, or null. With several (0x09F), the first.
    const LoggedItem* item(uint16_t address) const;
};

// Parses one log line; false for notes ("# ..."), blank and unreadable lines.
bool parseLogLine(const std::string& line, LoggedFrame* frame);
// Every frame line of a log file (an unreadable file gives none).
std::vector<LoggedFrame> readLogFile(const std::string& path);

// Predicates for waitForFrame.
std::function<bool(const LoggedFrame&)> isKind(LoggedKind kind);
std::function<bool(const LoggedFrame&)> isCommandWith(uint16_t address);
std::function<bool(const LoggedFrame&)> isCommandWith(uint16_t address, const Bytes& value);

// ---- processes -----------------------------------------------------------------

int64_t steadyNowMs();

// A fresh directory under $TMPDIR (or /tmp); empty string on failure.
std::string makeTempDir(const std::string& prefix);

// A child process with its output in files. Usable for any program of the project.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program with args (argv[0] is added); extraEnv entries are "NAME=value".
    // Standard output and standard error go to the two files (empty: /dev/null), and
    // standard input comes from stdinPath (a FIFO the test writes, say).
    bool start(const std::string& program, const std::vector<std::string>& args, const std::string& stdoutPath,
               const std::string& stderrPath, const std::vector<std::string>& extraEnv = {},
               const std::string& stdinPath = "/dev/null");
    bool running();
    // SIGTERM, then SIGKILL after the grace time. Returns the wait status, or -1.
    int stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));
    // Waits for the process to end by itself; -1 on time-out.
    int wait(std::chrono::milliseconds timeout);
    bool signal(int signo);
    pid_t pid() const { return pid_; }
    // Wait status once ended (see waitpid), -1 while running or never started.
    int status() const { return status_; }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    static std::string binaryPath();

    // Starts dryer-sim with the standard --link/--log/--control and extraArgs, and
    // waits until its symlink and control socket exist.
    bool start(const std::vector<std::string>& extraArgs = {},
               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Stops the process (SIGTERM) and returns its wait status; keeps the directory
    // until destruction so its files can still be read.
    int stop();
    bool running();
    pid_t pid() const { return process_.pid(); }
    ChildProcess& process() { return process_; }

    const std::string& dir() const { return dir_; }
    std::string linkPath() const { return dir_ + "/tty"; }
    std::string logPath() const { return dir_ + "/frames.log"; }
    std::string controlPath() const { return dir_ + "/control"; }
    std::string stdoutText() const;
    std::string stderrText() const;

    // Sends one control command and returns the answer line, or "error <why>" when
    // the simulator cannot be reached or does not answer in time.
    std::string command(const std::string& line, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

    // The frames logged so far.
    std::vector<LoggedFrame> frames() const { return readLogFile(logPath()); }
    // Waits for the first logged frame at index >= from that matches; *index (if
    // given) receives its index so the next wait can start after it.
    std::optional<LoggedFrame> waitForFrame(const std::function<bool(const LoggedFrame&)>& match,
                                            std::chrono::milliseconds timeout, size_t from = 0, size_t* index = nullptr) const;

private:
    ChildProcess process_;
    std::string dir_;
};

// ---- a bare client of the line -------------------------------------------------

// A raw serial client on the simulator's pty, for tests that play the terminal by hand.
class RawLink {
public:
    RawLink() = default;
    ~RawLink();
    RawLink(const RawLink&) = delete;
    RawLink& operator=(const RawLink&) = delete;

    // Opens the device at 38400 8E1, raw, non-blocking.
    bool open(const std::string& path, std::string* error = nullptr);
    void close();
    bool write(const Bytes& frame);
    // Discards what was received and not read (as the terminal does before it writes).
    void purge();
    // Everything that arrives within the time.
    Bytes readFor(std::chrono::milliseconds time);
    // Reads until count bytes arrived or the time is up.
    Bytes readCount(size_t count, std::chrono::milliseconds timeout);
    // Reads one 331-byte status frame; true when it is complete and its CRC is good.
    bool readStatusFrame(Bytes* frame, std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
    // Writes a frame and reads the status frame that answers it.
    bool exchange(const Bytes& frame, Bytes* status, std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// ---- frames --------------------------------------------------------------------

Bytes keepAliveFrame();                                  // 07 00 00 00 00 91 C0
Bytes resyncFrame();                                     // 06 00 02 10
Bytes commandFrame(const std::vector<LoggedItem>& items); // length, count, items, CRC
bool statusCrcGood(const Bytes& frame);                  // 331 bytes with a good CRC
uint16_t statusLe16(const Bytes& frame, int offset);
uint16_t statusBe16(const Bytes& frame, int offset);

} // namespace simtest
