// A scan and a whole upload against a line that answers with the fuzzer's bytes:
// arbitrary, short, long and corrupted answers, cut into reads as a line would
// deliver them. The session must neither crash nor run past the longest upload the
// time-outs allow.
#include "bootloader/BootSession.h"
#include "link/Crc16.h"
#include "platform/SerialPort.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Each read takes one chunk: a length byte, then that many bytes; when the length
// byte's top bit is set the chunk's last two bytes become its CRC, so well-formed
// but strange answers get through the reader too.
class FuzzLine : public platform::SerialPort {
public:
    FuzzLine(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    long read(uint8_t* buffer, size_t capacity) override
    {
        if (pos_ >= size_)
            return 0;
        const uint8_t head = data_[pos_++];
        size_t n = std::min<size_t>({static_cast<size_t>(head & 0x7F), size_ - pos_, capacity});
        std::copy(data_ + pos_, data_ + pos_ + n, buffer);
        pos_ += n;
        if ((head & 0x80) && n >= 3)
            dryer::appendCrc(buffer, n - 2);
        return static_cast<long>(n);
    }
    void purge() override {}
    long write(const uint8_t*, size_t length) override { return static_cast<long>(length); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

class Sink : public boot::MessageList {
public:
    void addLine(const std::string& line) override { count += line.size() > 0; }
    void replaceLastLine(const std::string&) override {}
    void clear() override {}
    size_t count = 0;
};

struct Folder {
    std::string root, folder;
    Folder()
    {
        char pattern[] = "/tmp/boot-fuzz-XXXXXX";
        root = ::mkdtemp(pattern);
        folder = root + "/CAN_DRYER_P001";
        std::system(("mkdir -p '" + folder + "'").c_str());
        // Two blocks each, so every step of the sequence is reachable.
        std::string hex = ":020000040001F9\r\n";
        for (int i = 0; i < 20; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, ":10%04X00000102030405060708090A0B0C0D0E0F00\r\n", i * 16);
            hex += line;
        }
        hex += ":00000001FF\r\n";
        for (const char* name : {"DI.HEX", "FH.HEX", "MI.HEX", "MC.HEX", "MC_GEN2.HEX"})
            std::ofstream(folder + "/" + name) << hex;
    }
    ~Folder() { std::system(("rm -rf '" + root + "'").c_str()); }
};

// Presence of every programmable node, from a scan answer built here.
void scanEverything(boot::BootSession& session)
{
    uint8_t frame[164] = {0x85, 160};
    const uint8_t nodes[][2] = {{1, 8}, {2, 10}, {3, 10}, {4, 10}, {5, 10}, {6, 10}, {7, 10}, {14, 9}, {15, 0}};
    for (size_t i = 0; i < 9; ++i) {
        uint8_t* r = frame + 2 + i * 5;
        r[0] = 105;
        r[1] = 210;
        r[2] = nodes[i][0];
        r[3] = nodes[i][1];
        r[4] = 0x01;
    }
    dryer::appendCrc(frame, 162);
    class Once : public platform::SerialPort {
    public:
        explicit Once(const uint8_t* f) : f_(f) {}
        long read(uint8_t* b, size_t c) override
        {
            if (done_)
                return 0;
            done_ = true;
            const size_t n = std::min<size_t>(c, 164);
            std::copy(f_, f_ + n, b);
            return static_cast<long>(n);
        }
        void purge() override {}
        long write(const uint8_t*, size_t n) override { return static_cast<long>(n); }

    private:
        const uint8_t* f_;
        bool done_ = false;
    } once(frame);
    session.setPort(&once);
    session.startScan();
    for (int t = 0; t < 300 && session.scanning(); ++t)
        session.tick();
    session.setPort(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Folder folder;
    if (size == 0)
        return 0;
    Sink scanList, statusList;
    boot::BootSession session;
    session.setScanList(&scanList);
    session.setStatusList(&statusList);
    session.setMessageBox([](const std::string&, const std::string&) {});
    FuzzLine line(data + 1, size - 1);

    if (data[0] & 1) {
        // The scan answer itself.
        session.setPort(&line);
        session.startScan();
        for (int t = 0; t <= boot::kScanTimeoutTicks + 1 && session.scanning(); ++t)
            session.tick();
        if (session.scanning())
            __builtin_trap();
        return 0;
    }

    scanEverything(session);
    session.setPort(&line);
    bool finished = false;
    session.setUploadFinished([&] { finished = true; });
    session.startUpload({folder.folder, folder.root});
    // Nine nodes, each at worst waiting, settling and timing out every step.
    const int bound = 9 * (boot::kNodeWaitTicks + 5 * (boot::kMaxStepFailures + 1) * boot::kStepTimeoutTicks
                           + 2 * boot::kSettleTicks + 4 * boot::kStepTimeoutTicks)
                      + boot::kCopyWaitTicks + 10;
    for (int t = 0; t < bound && !finished; ++t)
        session.tick();
    if (!finished)
        __builtin_trap();
    return 0;
}
