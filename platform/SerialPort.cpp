#include "platform/SerialPort.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

class TermiosPort final : public SerialPort {
public:
    explicit TermiosPort(int fd) : fd_(fd) {}
    ~TermiosPort() override { ::close(fd_); }

    long read(uint8_t* buffer, size_t capacity) override
    {
        size_t total = 0;
        // One call may return a partial burst; keep reading what is already there,
        // as the panel driver's read with MAXDWORD interval time-out does.
        while (total < capacity) {
            ssize_t n = ::read(fd_, buffer + total, capacity - total);
            if (n > 0) {
                total += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EIO && total == 0)
                return -1;
            break;
        }
        return static_cast<long>(total);
    }

    void purge() override { ::tcflush(fd_, TCIOFLUSH); }

    long write(const uint8_t* data, size_t length) override
    {
        size_t total = 0;
        while (total < length) {
            ssize_t n = ::write(fd_, data + total, length - total);
            if (n > 0) {
                total += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break; // a full or closed line: short writes are not retried
        }
        return static_cast<long>(total);
    }

    int fd() const { return fd_; }

private:
    int fd_;
};

// Unix98 pseudo-terminals: the slaves /dev/pts/N (majors 136 to 143) and the
// multiplexer /dev/ptmx (5, 2) for the master end.
bool isPseudoTerminal(int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned maj = major(st.st_rdev);
    return (maj >= 136 && maj <= 143) || (maj == 5 && minor(st.st_rdev) == 2);
}

std::unique_ptr<TermiosPort> openTermios(const std::string& device, std::string* error);

// Follows its device path: a USB serial adapter pulled and plugged in again (or the
// far end of a pseudo-terminal gone and made anew at the same path) hangs the old
// descriptor up for good, so the port closes it and opens the path again on a later
// read, until it is there. Until then reads find nothing and writes fail, as on a
// cut wire.
class ReopeningPort final : public SerialPort {
public:
    ReopeningPort(std::string device, std::unique_ptr<TermiosPort> port) : device_(std::move(device)), port_(std::move(port))
    {
        noteDevice();
    }

    long read(uint8_t* buffer, size_t capacity) override
    {
        if (port_ && gone())
            port_.reset();
        if (!port_) {
            std::string ignored;
            port_ = openTermios(device_, &ignored);
            if (!port_)
                return 0;
            noteDevice();
        }
        const long n = port_->read(buffer, capacity);
        return n < 0 ? 0 : n;
    }

    void purge() override
    {
        if (port_)
            port_->purge();
    }

    long write(const uint8_t* data, size_t length) override { return port_ ? port_->write(data, length) : -1; }

private:
    void noteDevice()
    {
        struct stat st{};
        if (port_ && ::fstat(port_->fd(), &st) == 0)
            rdev_ = st.st_rdev;
    }

    // The line hung up, or the path is missing or names another device now.
    bool gone() const
    {
        pollfd p{port_->fd(), 0, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return true;
        struct stat st{};
        return ::stat(device_.c_str(), &st) != 0 || st.st_rdev != rdev_;
    }

    std::string device_;
    std::unique_ptr<TermiosPort> port_;
    dev_t rdev_ = 0;
};

} // namespace

bool configureSerialDescriptor(int fd, std::string* error)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B38400);
    ::cfsetospeed(&tio, B38400);
    tio.c_cflag &= ~(CSIZE | CSTOPB | PARODD | CRTSCTS);
    tio.c_cflag |= CS8 | PARENB | CREAD | CLOCAL;
    // Parity is checked: a byte with a parity error reads as NUL, so its frame fails
    // the CRC and is ignored. NUL bytes themselves are data and are kept.
    tio.c_iflag |= INPCK;
    tio.c_iflag &= ~(IGNBRK | PARMRK | ISTRIP | IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        // A pseudo-terminal carries no parity: the kernel keeps PARENB clear and then
        // refuses a request for it once the rest is already set. Take the line
        // without parity there; a real port still fails.
        const int saved = errno;
        tio.c_cflag &= ~PARENB;
        tio.c_iflag &= ~INPCK;
        if (saved == EINVAL && isPseudoTerminal(fd) && ::tcsetattr(fd, TCSANOW, &tio) == 0)
            return true;
        if (error)
            *error = std::strerror(saved);
        return false;
    }
    return true;
}

namespace {

std::unique_ptr<TermiosPort> openTermios(const std::string& device, std::string* error)
{
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = std::strerror(errno);
        return nullptr;
    }
    // No sharing, as the panel opens its port. TIOCEXCL gives a second opener EBUSY,
    // but root passes it; the advisory lock holds for root too, between the terminal
    // and the boot loader alike. It comes before the line settings, which would change
    // the holder's line.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int saved = errno;
        ::close(fd);
        if (error)
            *error = saved == EWOULDBLOCK ? std::string("the device is in use by another program (it holds its lock)")
                                          : std::strerror(saved);
        return nullptr;
    }
    ::ioctl(fd, TIOCEXCL);
    if (!configureSerialDescriptor(fd, error)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<TermiosPort>(fd);
}

} // namespace

std::unique_ptr<SerialPort> openSerialPort(const std::string& device, std::string* error)
{
    return openTermios(device, error);
}

std::unique_ptr<SerialPort> openReopeningSerialPort(const std::string& device, std::string* error)
{
    std::unique_ptr<TermiosPort> port = openTermios(device, error);
    return std::make_unique<ReopeningPort>(device, std::move(port));
}

} // namespace platform
