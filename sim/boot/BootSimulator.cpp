// dryer-sim --boot: the Display I/O's boot-loader side on a pseudo-terminal.
#include "sim/boot/BootNetwork.h"

#include "platform/SerialPort.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <time.h>
#include <unistd.h>

namespace {

// Written by the signal handler and read by the main loop; this type is what the language allows a
// handler to set.
volatile std::sig_atomic_t stopRequested = 0;

// Does no more than set the flag, because logging or freeing memory is not allowed in a handler.
// The cleanup follows once the loop has ended.
void onSignal(int) { stopRequested = 1; }

void usage()
{
    std::printf(
        "usage: dryer-sim --boot PATH [options]\n"
        "  Answers the boot loader on a pseudo-terminal whose slave is linked at PATH.\n"
        "  --node NODE        a node of the network (repeatable); NODE is TYPE[:ADDRESS][:key=value]...\n"
        "                     TYPE di, mi, mc, fh, fhi or a type number; keys boot=1.05, prog=2.10,\n"
        "                     gen=G, status=ok|invalid|conflict|N. Fan/heaters take addresses 2, 3, ...\n"
        "  --nodes LIST       several SPECs separated by commas\n"
        "                     (default: di,mi,fh,fh,mc)\n"
        "  --fault NODE:WHAT  refuse-open, silent-open, fail-erase, silent-erase, refuse-address,\n"
        "                     silent-address, fail-write=K, silent-write=K (from block K on),\n"
        "                     drop-write=K, corrupt-write=K (block K's first answer), refuse-close,\n"
        "                     silent-close; or scan:silent, scan:drop=N\n"
        "  --image-dir DIR    write each node's rebuilt image as DIR/node-N.bin when it is closed\n"
        "  --expect N=FILE    compare node N's rebuilt image at close (logged) with a HEX file,\n"
        "                     read by the boot loader's reader, or with FILE.bin, the image itself\n"
        "  --log FILE         log every request and answer\n");
}

// Null means that logging is off. It is set before the network is created and closed at the end of
// runBootSimulator().
FILE* logFile = nullptr;

// One line per request received, as the link side logs its frames:
//   MONO_MS WALLCLOCK KIND [details] hex=FRAMEBYTES
// and "# ..." lines for the simulator's own notes (answers, faults, images).
void logLine(const std::string& line)
{
    if (!logFile)
        return;
    // Searching backwards from position 0 can match only at the start, so a "#" later in the line
    // does not count.
    if (line.rfind("#", 0) == 0) {
        std::fprintf(logFile, "%s\n", line.c_str());
    } else {
        // Two clocks for two uses: the monotonic one gives intervals that a clock change cannot
        // disturb, the other gives the local time of day. 12 s and 345000000 ns print as 12345.
        timespec mono, wall;
        clock_gettime(CLOCK_MONOTONIC, &mono);
        clock_gettime(CLOCK_REALTIME, &wall);
        struct tm t;
        localtime_r(&wall.tv_sec, &t);
        std::fprintf(logFile, "%lld %04d-%02d-%02dT%02d:%02d:%02d.%03ld %s\n",
                     static_cast<long long>(mono.tv_sec) * 1000 + mono.tv_nsec / 1000000, t.tm_year + 1900, t.tm_mon + 1,
                     t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, wall.tv_nsec / 1000000, line.c_str());
    }
    // Flushed after each line, so the log can be followed while the simulator runs and loses
    // nothing if it is killed.
    std::fflush(logFile);
}

// Monotonic, because the idle test subtracts two of these and a change of the wall clock must not
// look like a quiet line.
long long nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

} // namespace

// Returns the exit code: 0 after a normal stop or help, 1 when the log, terminal or link cannot be
// set up, 2 for bad arguments. Nothing is opened until all arguments have been read.
int runBootSimulator(int argc, char** argv)
{
    std::string linkPath, logPath;
    bootsim::NetworkConfig config;
    std::string error;
    bool nodesGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves i past it, so the loop does not read it as
        // an option. If there is none, the program ends here with code 2.
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "dryer-sim: %s needs %s\n", arg.c_str(), what);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (arg == "--boot") {
            linkPath = value("a path");
        } else if (arg == "--node") {
            // Set before parsing; naming any node replaces the default network instead of adding
            // to it.
            nodesGiven = true;
            if (!bootsim::parseNodeSpec(value("a node"), &config.nodes, &error)) {
                std::fprintf(stderr, "dryer-sim: %s\n", error.c_str());
                return 2;
            }
        } else if (arg == "--nodes") {
            nodesGiven = true;
            std::string list = value("a list");
            size_t start = 0;
            // The end of the list counts as a last comma. For "di,fh" the pieces start at 0 and 3,
            // then start becomes 6, past the size of 5, and the loop ends. Empty pieces are
            // skipped.
            while (start <= list.size()) {
                const size_t comma = std::min(list.find(',', start), list.size());
                const std::string setting = list.substr(start, comma - start);
                if (!setting.empty() && !bootsim::parseNodeSpec(setting, &config.nodes, &error)) {
                    std::fprintf(stderr, "dryer-sim: %s\n", error.c_str());
                    return 2;
                }
                start = comma + 1;
            }
        } else if (arg == "--fault") {
            if (!bootsim::parseFaultSpec(value("a fault"), &config, &error)) {
                std::fprintf(stderr, "dryer-sim: %s\n", error.c_str());
                return 2;
            }
        } else if (arg == "--image-dir") {
            config.imageDir = value("a folder");
        } else if (arg == "--expect") {
            const std::string e = value("N=FILE");
            const auto eq = e.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "dryer-sim: --expect needs N=FILE\n");
                return 2;
            }
            // Split at the first "=", so the file name may itself contain one. A second entry for
            // the same node replaces the first.
            config.expect[std::atoi(e.substr(0, eq).c_str())] = e.substr(eq + 1);
        } else if (arg == "--log") {
            logPath = value("a file");
        } else {
            std::fprintf(stderr, "dryer-sim: unknown option %s\n", arg.c_str());
            usage();
            return 2;
        }
    }
    if (linkPath.empty()) {
        usage();
        return 2;
    }
    if (!nodesGiven) {
        // The order decides the scan records and the addresses: the two "fh" entries become nodes
        // 2 and 3.
        for (const char* setting : {"di", "mi", "fh", "fh", "mc"})
            bootsim::parseNodeSpec(setting, &config.nodes, &error);
    }
    if (!logPath.empty()) {
        // Opened for appending, so earlier runs stay in the file.
        logFile = std::fopen(logPath.c_str(), "a");
        if (!logFile) {
            std::fprintf(stderr, "dryer-sim: cannot open log %s: %s\n", logPath.c_str(), std::strerror(errno));
            return 1;
        }
    }

    // O_NOCTTY keeps the new terminal from becoming the controlling one of this process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char slaveName[256];
    // The order matters: the slave must be granted and unlocked before anyone can open it, and its
    // name is asked for last.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0
        || ::ptsname_r(master, slaveName, sizeof slaveName) != 0) {
        std::fprintf(stderr, "dryer-sim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    // Raw line settings from the start, so nothing is echoed before the boot loader
    // opens its end.
    const int slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Closed again after the setup, so the simulator does not hold the slave end itself and can
    // tell when no one has it open.
    if (slave >= 0) {
        platform::configureSerialDescriptor(slave, &error);
        ::close(slave);
    }
    ::unlink(linkPath.c_str());
    // Gives the terminal a fixed name, since the system picks a new slave name for each run. The
    // old link has to go first, as symlink fails on an existing name.
    if (::symlink(slaveName, linkPath.c_str()) != 0) {
        std::fprintf(stderr, "dryer-sim: cannot link %s: %s\n", linkPath.c_str(), std::strerror(errno));
        return 1;
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // A failed write then comes back as an error code instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    logLine(std::string("# boot loader side listening on ") + slaveName + " as " + linkPath);

    bootsim::BootNetwork network(config, logLine);
    long long lastByte = nowMs();
    while (!stopRequested) {
        pollfd p{master, POLLIN, 0};
        // The 20 ms limit lets the loop look at the stop flag and the idle time even when no bytes
        // come.
        const int ready = ::poll(&p, 1, 20);
        // A signal interrupts poll with EINTR; that is no failure, and the loop condition then
        // sees the stop flag.
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && (p.revents & POLLIN)) {
            uint8_t buffer[1024];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                lastByte = nowMs();
                const auto reply = network.receive(buffer, static_cast<size_t>(n));
                // One write may take only part of a reply, such as the 164 bytes of a scan answer,
                // so it goes on from where it stopped. On an error the rest is given up.
                for (size_t done = 0; done < reply.size();) {
                    const ssize_t w = ::write(master, reply.data() + done, reply.size() - done);
                    if (w <= 0)
                        break;
                    done += static_cast<size_t>(w);
                }
                // Bytes have just arrived, so the idle test is left out for this round.
                continue;
            }
        } else if (ready > 0) {
            // No one has the line open: wait for the boot loader.
            ::usleep(20000);
        }
        // A 261-byte write request may come in several reads, each of which restarts the 200 ms.
        // Only a longer gap drops the unfinished part, so that the next request starts on an empty
        // buffer.
        if (network.partialRequest() && nowMs() - lastByte > 200)
            network.lineIdle();
    }
    // Reached by a signal or a poll error alike. The link is removed before the terminal closes,
    // so its name does not outlive what it points to.
    logLine("# stopped");
    ::unlink(linkPath.c_str());
    ::close(master);
    if (logFile)
        std::fclose(logFile);
    return 0;
}
