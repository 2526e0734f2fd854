#pragma once
// The boot loader's work on the 50 ms tick: the network scan and the firmware upload,
// one request at a time, with their time-outs, retries and messages. No widgets: the
// lists it writes and the message boxes it raises are handed in.
#include "bootloader/HexImage.h"
#include "bootloader/Protocol.h"
#include "bootloader/ScanTable.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {
class SerialPort;
}

namespace boot {

// A list box the session writes into.
class MessageList {
public:
    virtual ~MessageList() = default;
    virtual void addLine(const std::string& line) = 0;
    virtual void replaceLastLine(const std::string& line) = 0;
    virtual void clear() = 0;
};

// Ticks of 50 ms.
constexpr int kScanTimeoutTicks = 100;
constexpr int kStepTimeoutTicks = 50;
constexpr int kMaxStepFailures = 5;
constexpr int kNodeWaitTicks = 40;
constexpr int kSettleTicks = 50;
constexpr int kCopyWaitTicks = 40;

// Tests only: called after each piece of a firmware file is read, with the bytes read
// so far (a file rewritten during the read). Empty: nothing.
void setFirmwareReadHook(std::function<void(size_t)> hook);

struct UploadJob {
    std::string folderHostPath;
    std::string storageRootHostPath;
};

// How one node of the upload ended.
struct NodeResult {
    int node = 0;
    bool programmed = false;
};

class BootSession {
public:
    // port may be null (no link): requests then go nowhere and time out.
    explicit BootSession(platform::SerialPort* port = nullptr);

    void setPort(platform::SerialPort* port) { port_ = port; }
    void setScanList(MessageList* list) { scanList_ = list; }
    void setStatusList(MessageList* list) { statusList_ = list; }
    // A modal message box (caption, text); the tick that raises it is not re-entered.
    void setMessageBox(std::function<void(const std::string&, const std::string&)> show) { messageBox_ = std::move(show); }
    // The progress bar: value and maximum (number of nodes to program).
    void setProgress(std::function<void(int, int)> progress) { progress_ = std::move(progress); }
    // Called once the upload has written its last line.
    void setUploadFinished(std::function<void()> finished) { uploadFinished_ = std::move(finished); }

    // Sends the scan request; networkProblem is the start argument explained in the
    // scan list (empty for none).
    void startScan(const std::string& networkProblem = {});
    // Programs every node found present whose firmware the folder holds, then copies
    // the program files. Presence comes from the last scan.
    void startUpload(const UploadJob& job);
    void tick();

    bool scanning() const { return phase_ == Phase::Scan; }
    bool uploading() const { return phase_ != Phase::Idle && phase_ != Phase::Scan; }
    const NodePresence& presence() const { return presence_; }
    const std::vector<NodeResult>& results() const { return results_; }

    // The missing-file lines for a folder: present nodes whose firmware it lacks.
    std::vector<std::string> missingFileLines(const std::string& folderHostPath) const;

private:
    enum class Phase {
        Idle,
        Scan,
        NodeWait,
        Open,
        Erase,
        Address,
        AddressSettle,
        Write,
        WriteFailSettle,
        Close,
        CopyFiles,
        CopyWait,
    };

    struct Planned {
        int node;
        std::string fileName; // as on disk
        std::string displayName; // "DI.HEX"
        std::string banner;
    };

    void send(const Request& request, int timeoutTicks);
    void resend();
    void status(const std::string& line);
    void scanLine(const std::string& line);
    void handleScan();
    void stepTimedOut();
    void handleStep();
    void beginNode();
    void endNode(bool programmed);
    void nextNode();
    void sendBlock();
    void showProgress();
    void copyFiles();

    platform::SerialPort* port_;
    MessageList* scanList_ = nullptr;
    MessageList* statusList_ = nullptr;
    std::function<void(const std::string&, const std::string&)> messageBox_;
    std::function<void(int, int)> progress_;
    std::function<void()> uploadFinished_;

    Phase phase_ = Phase::Idle;
    bool inTick_ = false;
    Request request_;
    ResponseReader reader_;
    bool awaiting_ = false;
    int timeout_ = 0;
    int requestTimeout_ = kStepTimeoutTicks;
    int failures_ = 0;
    int wait_ = 0;

    NodePresence presence_;
    UploadJob job_;
    std::vector<Planned> plan_;
    size_t planIndex_ = 0;
    std::vector<NodeResult> results_;
    std::vector<uint8_t> image_;
    size_t position_ = 0;
    uint8_t sequence_ = 0;
    bool addressAccepted_ = false;
    bool progressLineLast_ = false;
};

} // namespace boot
