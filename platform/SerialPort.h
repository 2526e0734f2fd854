#pragma once
// The one transport the link and the boot loader talk through. Reads never block:
// they return what has arrived, possibly nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Returns the number of bytes read (0 when nothing has arrived), or -1 on error.
    virtual long read(uint8_t* buffer, size_t capacity) = 0;
    // Discards everything not yet sent and everything received but not read.
    virtual void purge() = 0;
    // Returns the number of bytes handed to the driver, or -1 on error.
    virtual long write(const uint8_t* data, size_t length) = 0;
};

// Opens a serial device (or pseudo-terminal) at 38400 baud, 8 data bits, even parity,
// one stop bit, parity checked, raw, with reads that return at once. On failure
// returns null and puts the reason in *error.
std::unique_ptr<SerialPort> openSerialPort(const std::string& device, std::string* error);

// The same port, following its device path: when the line hangs up (a USB adapter
// pulled) or the path comes to name another device, it closes the descriptor and
// opens the path again on each later read until that succeeds. Always returns a
// port; when the first open fails, *error says why and the port keeps trying.
std::unique_ptr<SerialPort> openReopeningSerialPort(const std::string& device, std::string* error);

// Applies the link's line settings to an already open descriptor (used for the
// simulator's own end of a pseudo-terminal as well). Returns false on failure.
bool configureSerialDescriptor(int fd, std::string* error);

} // namespace platform
