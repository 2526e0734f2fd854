#pragma once
// The dryer's node network as the boot loader sees it through the Display I/O: the
// scan answer, and nodes that open, erase, take a start address, take blocks and
// close, each able to refuse, stay silent or fail on demand. It rebuilds what each
// node was sent so a test can hold it against the firmware file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bootsim {

struct SimNode {
    uint8_t bootVersion = 105;
    uint8_t programVersion = 210;
    uint8_t address = 1;
    uint8_t type = 8;
    uint8_t status = 0x01;
};

enum class Fault {
    RefuseOpen,
    SilentOpen,
    FailErase,
    SilentErase,
    RefuseAddress,
    SilentAddress,
    FailWrite,    // block K answers "failed"
    SilentWrite,  // no answer from block K on
    DropWrite,    // block K's first answer is lost
    CorruptWrite, // block K's first answer has a bad CRC
    RefuseClose,
    SilentClose,
};

struct FaultSpec {
    int node = 0;
    Fault what = Fault::RefuseOpen;
    int block = 0;
};

struct NetworkConfig {
    std::vector<SimNode> nodes;
    std::vector<FaultSpec> faults;
    bool scanSilent = false;
    int scanDrops = 0;
    // Where each node's rebuilt image goes as node-N.bin when it is closed (none if empty).
    std::string imageDir;
    // Node number -> the file its rebuilt image is compared with at close: a HEX file,
    // or a ".bin" file that holds the image itself.
    std::map<int, std::string> expect;
};

// Parses "di", "fh:3", "mc:gen=2", "fh:3:status=conflict", "9:14:boot=1.07:prog=2.11";
// false with a reason when it cannot.
bool parseNodeSpec(const std::string& setting, std::vector<SimNode>* nodes, std::string* error);
// Parses "3:silent-write=2", "1:refuse-open", "scan:silent", "scan:drop=1".
bool parseFaultSpec(const std::string& setting, NetworkConfig* config, std::string* error);

class BootNetwork {
public:
    BootNetwork(NetworkConfig config, std::function<void(const std::string&)> log);

    // Takes bytes from the line and returns what the network answers (possibly nothing).
    std::vector<uint8_t> receive(const uint8_t* data, size_t length);
    // The line went quiet in the middle of a request: forget the part received.
    void lineIdle();
    bool partialRequest() const { return !pending_.empty(); }

    // What node n was sent since its last accepted start address (blocks in order).
    std::vector<uint8_t> image(int node) const;
    int openNode() const { return open_; }

private:
    std::vector<uint8_t> handle(const uint8_t* frame, size_t length);
    bool hasFault(int node, Fault what, int block = -1) const;
    bool takeOnce(int node, Fault what, int block);
    bool nodePresent(int node) const;
    bool displayIoPresent() const;
    void finishImage(int node);
    void log(const std::string& line) { if (log_) log_(line); }

    struct Image {
        std::vector<uint8_t> bytes;
        int lastSequence = -1;
        size_t lastIndex = 0;
        size_t nextIndex = 0;
        bool addressed = false;
    };

    NetworkConfig config_;
    std::function<void(const std::string&)> log_;
    std::vector<uint8_t> pending_;
    size_t dropped_ = 0;
    int scans_ = 0;
    int open_ = 0;
    std::map<int, Image> images_;
    std::vector<FaultSpec> spent_;
};

} // namespace bootsim
