/*
 * Builds status frames, resets the shared states and runs a pseudo-terminal pair, so that tests
 * can drive the link code through a real terminal device. Bytes sent into the master are read by
 * the port opened on the slave path, and what that port writes comes back through receive or
 * drain. PtyPair also keeps its own slave descriptor open, through which it counts the bytes the
 * port has not read yet. Waiting on that count between a send and a link cycle makes sure the
 * frame has arrived first.
 */
#include "tests/link/LinkTestSupport.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace linktest {

Frame frameFromStatus(const dryer::DryerState& state)
{
    // Bytes 159 to 162 are copied from the status image first and then overwritten. Byte 159 mixes
    // both: status 0x80 with pending 0x45 gives 0x85, bit 6 being cleared.
    Frame f;
    for (size_t i = 0; i < dryer::kStatusFrameSize - 2; ++i)
        f.bytes[i] = state.status[i].load();
    // The meter-roll bytes are decoded into the pending image.
    f.bytes[159] = static_cast<uint8_t>((state.status[159].load() & 0x80) | (state.pending[159].load() & 0x3F));
    for (int k = 160; k <= 162; ++k)
        f.bytes[k] = state.pending[k].load();
    // Sealing comes last because the CRC covers the bytes patched above.
    return f.seal();
}

void resetGlobalState()
{
    dryer::dryerState().reset();
    dryer::decoderState().reset();
    dryer::linkState().reset();
}

PtyPair::PtyPair()
{
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    slavePath_ = name;
    // Frames are binary, so raw mode must turn off echo, line buffering and newline translation.
    // The master is made non-blocking, which send relies on.
    termios tio{};
    ::tcgetattr(master_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(master_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair()
{
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

std::unique_ptr<platform::SerialPort> PtyPair::openTerminalPort()
{
    std::string error;
    auto port = platform::openSerialPort(slavePath_, &error);
    if (!port)
        throw std::runtime_error("cannot open " + slavePath_ + ": " + error);
    return port;
}

void PtyPair::send(const uint8_t* data, size_t size)
{
    // A write may take only part of the data, or fail with EAGAIN while the buffer is full; the
    // loop carries on from here.
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(master_, data + done, size - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw std::runtime_error("write to pty master failed");
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool PtyPair::waitTerminalHas(size_t n, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // FIONREAD counts the unread bytes without taking them from the port.
        int available = 0;
        ::ioctl(slave_, FIONREAD, &available);
        if (available >= static_cast<int>(n))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::vector<uint8_t> PtyPair::receive(size_t n, std::chrono::milliseconds timeout)
{
    std::vector<uint8_t> out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
        // Short polls let the loop look at the deadline again; the read size is capped so that
        // bytes beyond n stay for the next call.
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0)
            continue;
        uint8_t buf[512];
        const ssize_t got = ::read(master_, buf, std::min(sizeof buf, n - out.size()));
        if (got > 0)
            out.insert(out.end(), buf, buf + got);
    }
    return out;
}

std::vector<uint8_t> PtyPair::drain(std::chrono::milliseconds quiet)
{
    std::vector<uint8_t> out;
    // The quiet time starts anew after each chunk; with 0 ms only what is already there is taken.
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0)
            return out;
        uint8_t buf[512];
        const ssize_t got = ::read(master_, buf, sizeof buf);
        if (got <= 0)
            return out;
        out.insert(out.end(), buf, buf + got);
    }
}

std::vector<uint8_t> bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

std::string hex(const std::vector<uint8_t>& data)
{
    std::string s;
    char buf[4];
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", data[i]);
        s += buf;
    }
    return s;
}

} // namespace linktest
