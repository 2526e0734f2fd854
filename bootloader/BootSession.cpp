#include "bootloader/BootSession.h"

#include "bootloader/NodeMessages.h"
#include "bootloader/ProgramFiles.h"
#include "platform/SerialPort.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace boot {

namespace {

// A HEX file of the largest image is under 3 MB; far larger files are not firmware.
constexpr size_t kMaxFirmwareFileSize = 16 * 1024 * 1024;

std::function<void(size_t)>& readHook()
{
    static std::function<void(size_t)> hook;
    return hook;
}

bool sameVersion(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Reads a whole regular file into memory from one descriptor; returns why it could not
// (empty when it could). A file that changed while it was read (its size or times
// moved, or fewer bytes came than it had) is refused: flashing a mix of two versions
// would leave a node with a program nobody wrote.
std::string readWholeFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    bytes->clear();
    struct stat before {};
    const int fd = openRegularFile(path, &before);
    if (fd < 0)
        return "the file could not be opened as a regular file";
    if (static_cast<uint64_t>(before.st_size) > kMaxFirmwareFileSize) {
        ::close(fd);
        return "the file is too large for firmware";
    }
    bytes->reserve(static_cast<size_t>(before.st_size));
    uint8_t chunk[65536];
    std::string error;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            if (n < 0)
                error = "the file could not be read whole";
            break;
        }
        if (bytes->size() + static_cast<size_t>(n) > kMaxFirmwareFileSize) {
            error = "the file is too large for firmware";
            break;
        }
        bytes->insert(bytes->end(), chunk, chunk + n);
        if (readHook())
            readHook()(bytes->size());
    }
    struct stat after {};
    if (error.empty() && (::fstat(fd, &after) != 0 || !sameVersion(before, after) ||
                          bytes->size() != static_cast<size_t>(before.st_size)))
        error = "the file changed while it was read";
    ::close(fd);
    if (!error.empty())
        bytes->clear();
    return error;
}

} // namespace

void setFirmwareReadHook(std::function<void(size_t)> hook) { readHook() = std::move(hook); }

// The port may be null: nothing is sent then, and each wait for a reply runs into its timeout.
BootSession::BootSession(platform::SerialPort* port) : port_(port) {}

void BootSession::status(const std::string& line)
{
    // An ordinary line ends a run of progress lines, so the next progress figure is added below it
    // instead of overwriting it.
    progressLineLast_ = false;
    if (statusList_)
        statusList_->addLine(line);
}

void BootSession::scanLine(const std::string& line)
{
    if (scanList_)
        scanList_->addLine(line);
}

// Keeps the request and its timeout so that resend() can repeat it unchanged. The failure count
// starts again here and not in resend(), so it counts the tries of one request.
void BootSession::send(const Request& request, int timeoutTicks)
{
    request_ = request;
    requestTimeout_ = timeoutTicks;
    failures_ = 0;
    resend();
}

void BootSession::resend()
{
    // The reader is told which reply to match before the request goes out, and the timeout starts
    // in full again for each try.
    reader_.expect(request_.command, request_.expectedResponse);
    awaiting_ = true;
    timeout_ = requestTimeout_;
    if (port_) {
        // Whatever is still on the line belongs to an earlier exchange.
        port_->purge();
        port_->write(request_.bytes.data(), request_.length);
    }
}

// Ignored while an upload runs, since both share the port, the reader and the phase. A scan is
// sent once only; tick() reports a timeout and goes back to Idle without trying again.
void BootSession::startScan(const std::string& networkProblem)
{
    if (uploading())
        return;
    if (scanList_)
        scanList_->clear();
    scanLine("Scan of Network in Progress...");
    const std::string problem = networkProblemText(networkProblem);
    if (!problem.empty()) {
        scanLine(problem);
        scanLine("");
        scanLine("    Searching for it now...");
        scanLine("");
    }
    phase_ = Phase::Scan;
    send(scanRequest(), kScanTimeoutTicks);
}

void BootSession::handleScan()
{
    // Besides making the lines, this fills presence_, on which missingFileLines and startUpload
    // depend.
    const auto lines = scanTableLines(reader_.payload(), reader_.payloadLength(), &presence_);
    for (const auto& line : lines)
        scanLine(line);
    phase_ = Phase::Idle;
}

// Uses the result of the last scan and changes nothing, so it can tell before an upload which
// present nodes startUpload would leave out.
std::vector<std::string> BootSession::missingFileLines(const std::string& folderHostPath) const
{
    std::vector<std::string> lines;
    const auto files = folderFiles(folderHostPath);
    for (const auto& target : kUploadOrder) {
        if (!presence_.present[static_cast<size_t>(target.node)])
            continue;
        if (findFirmware(files, firmwareFileName(target.node, presence_.moistureGeneration)).empty())
            lines.push_back(missingFileLine(target, presence_.moistureGeneration));
    }
    return lines;
}

void BootSession::startUpload(const UploadJob& job)
{
    if (uploading())
        return;
    // Gives up a scan that is still waiting for its reply; the phase set below replaces it.
    awaiting_ = false;
    job_ = job;
    plan_.clear();
    results_.clear();
    planIndex_ = 0;
    const auto files = folderFiles(job.folderHostPath);
    for (const auto& target : kUploadOrder) {
        if (!presence_.present[static_cast<size_t>(target.node)])
            continue;
        // The name found on disk is kept for opening the file, the wanted name for the messages.
        const std::string_view wanted = firmwareFileName(target.node, presence_.moistureGeneration);
        const std::string onDisk = findFirmware(files, wanted);
        if (!onDisk.empty())
            plan_.push_back({target.node, onDisk, std::string(wanted), std::string(target.banner)});
    }
    if (progress_)
        progress_(0, static_cast<int>(plan_.size()));
    // With nothing to program, the upload still goes on to copy the program files on the next
    // tick.
    if (plan_.empty()) {
        status("Copying Dryer.exe, TervelDryer.exe, StartDryer.exe to Hard Disk...  Please Wait.");
        phase_ = Phase::CopyFiles;
        return;
    }
    phase_ = Phase::NodeWait;
    wait_ = kNodeWaitTicks;
}

// The file is read and parsed whole before anything is sent, so a node whose file cannot be used
// is never opened or erased.
void BootSession::beginNode()
{
    const Planned& p = plan_[planIndex_];
    if (progress_)
        progress_(static_cast<int>(planIndex_) + 1, static_cast<int>(plan_.size()));
    status(p.banner);
    status(" - Reading " + p.displayName + " File...");
    std::vector<uint8_t> text;
    const std::string readError = readWholeFile(job_.folderHostPath + "/" + p.fileName, &text);
    char count[64];
    std::snprintf(count, sizeof count, "     Number of Bytes Read:  %d", static_cast<int>(text.size()));
    status(count);

    HexImage hex;
    if (readError.empty())
        hex = parseIntelHex(text.data(), text.size());
    else
        hex.error = readError;
    if (!hex.ok) {
        status(" ** " + p.displayName + " NOT USED: " + hex.error + ".");
        status(" ** " + std::string(nodeName(p.node)) + " will not be programmed!");
        endNode(false);
        return;
    }
    image_ = std::move(hex.bytes);
    position_ = 0;
    sequence_ = 0;
    status(nodeMessage(NodeMessage::Begin, p.node));
    status(nodeMessage(NodeMessage::OpenSent, p.node));
    phase_ = Phase::Open;
    send(openRequest(p.node), kStepTimeoutTicks);
}

// Records the outcome of the current node and moves on, after a pause to the next node or, after
// the last, to the file copy. Success and failure both end here, so each planned node gets one
// result.
void BootSession::endNode(bool programmed)
{
    awaiting_ = false;
    results_.push_back({plan_[planIndex_].node, programmed});
    ++planIndex_;
    if (planIndex_ < plan_.size()) {
        phase_ = Phase::NodeWait;
        wait_ = kNodeWaitTicks;
        return;
    }
    status("Copying Dryer.exe, TervelDryer.exe, StartDryer.exe to Hard Disk...  Please Wait.");
    phase_ = Phase::CopyFiles;
}

void BootSession::sendBlock()
{
    uint8_t block[kBlockSize];
    // A short last block is filled up with 0xFF: with 10 bytes left, the block holds those 10 and
    // then only 0xFF. The test below also keeps the subtraction from wrapping round when nothing
    // is left.
    std::fill(block, block + kBlockSize, 0xFF);
    if (position_ < image_.size())
        std::copy_n(image_.data() + position_, std::min(kBlockSize, image_.size() - position_), block);
    send(writeBlockRequest(sequence_, block), kStepTimeoutTicks);
}

void BootSession::showProgress()
{
    // position_ moves in whole blocks and can pass the end of the image, so it is capped to keep
    // the figure at 100. With 250 of 1000 bytes done the line shows 25.0 %. An empty image counts
    // as done, which avoids a division by zero.
    const double done = image_.empty() ? 100.0 : 100.0 * static_cast<double>(std::min(position_, image_.size())) / static_cast<double>(image_.size());
    char line[64];
    std::snprintf(line, sizeof line, " >> File Upload Progress:  %3.1f %%", done);
    if (statusList_) {
        if (progressLineLast_)
            statusList_->replaceLastLine(line);
        else
            statusList_->addLine(line);
    }
    // Set here, with the line written straight to the list, because status() would clear the flag
    // and each figure would get a line of its own.
    progressLineLast_ = true;
}

void BootSession::stepTimedOut()
{
    ++failures_;
    // A request goes out at most kMaxStepFailures + 1 times: the first try, then one repeat for
    // each failure up to the limit.
    if (failures_ > kMaxStepFailures) {
        status("PROGRAMMING TERMINATED... MOVING ON TO NEXT NODE.");
        endNode(false);
        return;
    }
    status("No Response... Trying Again.");
    resend();
}

// Called with a fresh reply in the reader. Each case either sends the next request, starts a
// settling wait or ends the node.
void BootSession::handleStep()
{
    const int node = plan_[planIndex_].node;
    const uint8_t result = reader_.status();
    switch (phase_) {
    case Phase::Open:
        if (result == 1) {
            status(nodeMessage(NodeMessage::OpenAccepted, node));
            status(nodeMessage(NodeMessage::EraseSent, node));
            phase_ = Phase::Erase;
            send(eraseRequest(), kStepTimeoutTicks);
        } else {
            status(nodeMessage(NodeMessage::OpenRefused, node));
            endNode(false);
        }
        break;
    case Phase::Erase:
        if (result == 1) {
            status(nodeMessage(NodeMessage::EraseDone, node));
            status(" << Sending Flash Starting Address...");
            phase_ = Phase::Address;
            send(flashAddressRequest(), kStepTimeoutTicks);
        } else {
            status(nodeMessage(NodeMessage::EraseFailed, node));
            endNode(false);
        }
        break;
    case Phase::Address:
        // The answer is only noted here; tick() acts on it once the settling time is over, whether
        // it was accepted or not.
        addressAccepted_ = result == 1;
        status(addressAccepted_ ? " >> Flash Start Address Accepted. [01]" : " >> Flash Start Address NOT Accepted. [02]");
        phase_ = Phase::AddressSettle;
        wait_ = kSettleTicks;
        break;
    case Phase::Write:
        // The position and sequence number advance only after the node has answered for the block,
        // so a timeout repeats the same block under the same number.
        if (result != 0) {
            position_ += kBlockSize;
            ++sequence_;
            showProgress();
            if (position_ >= image_.size()) {
                status(nodeMessage(NodeMessage::CloseSent, node));
                phase_ = Phase::Close;
                send(closeRequest(node), kStepTimeoutTicks);
            } else {
                sendBlock();
            }
        } else {
            status(" >> Flash Write Failed! [03]");
            // The node is not ended at once; tick() records the failure after the settling time.
            phase_ = Phase::WriteFailSettle;
            wait_ = kSettleTicks;
        }
        break;
    case Phase::Close:
        if (result == 1) {
            status(nodeMessage(NodeMessage::CloseConfirmed, node));
            endNode(true);
        } else {
            // The image went out but the node did not confirm it: not counted as done.
            status(nodeMessage(NodeMessage::OpenRefused, node));
            endNode(false);
        }
        break;
    default:
        break;
    }
}

// A file that fails to copy does not stop the others; each failure is shown in its own message box
// if there is one.
void BootSession::copyFiles()
{
    for (const auto name : kProgramFiles) {
        const std::string n(name);
        if (copyProgramFile(job_.folderHostPath, job_.storageRootHostPath, name))
            status(n + " successfully copied to Hard Disk.");
        else if (messageBox_)
            messageBox_(" FILE COPY FAILURE", "Failure to copy " + n + " to Hard Disk!");
    }
}

void BootSession::tick()
{
    // A message box raised here runs a nested event loop in which the timer goes on.
    if (inTick_)
        return;
    inTick_ = true;
    switch (phase_) {
    case Phase::Idle:
        break;
    case Phase::Scan:
        // The reader is polled before the timeout is counted down, so a reply that arrives on the
        // last tick is still taken.
        if (awaiting_ && port_ && reader_.poll(*port_)) {
            awaiting_ = false;
            handleScan();
        } else if (--timeout_ <= 0) {
            awaiting_ = false;
            phase_ = Phase::Idle;
            status("No Response From Display I/O.");
            scanLine("No Response From Display I/O.");
        }
        break;
    case Phase::NodeWait:
        // A wait of 3 ends on the third tick after it was set: 2, 1, then 0.
        if (--wait_ <= 0)
            beginNode();
        break;
    case Phase::Open:
    case Phase::Erase:
    case Phase::Address:
    case Phase::Write:
    case Phase::Close:
        // awaiting_ needs no test here, because each of these phases is entered together with a
        // send().
        if (port_ && reader_.poll(*port_)) {
            awaiting_ = false;
            handleStep();
        } else if (--timeout_ <= 0) {
            stepTimedOut();
        }
        break;
    case Phase::AddressSettle:
        if (--wait_ <= 0) {
            if (addressAccepted_) {
                phase_ = Phase::Write;
                // Writing starts at the beginning of the image with sequence number 0, and the
                // first block goes out in this same tick.
                position_ = 0;
                sequence_ = 0;
                sendBlock();
            } else {
                endNode(false);
            }
        }
        break;
    case Phase::WriteFailSettle:
        if (--wait_ <= 0)
            endNode(false);
        break;
    case Phase::CopyFiles:
        // The phase changes only after the copying. While a message box is open it is still
        // CopyFiles, and inTick_ is what keeps a nested tick from copying again.
        copyFiles();
        phase_ = Phase::CopyWait;
        wait_ = kCopyWaitTicks;
        break;
    case Phase::CopyWait:
        if (--wait_ <= 0) {
            status("");
            status("PROGRAM UPLOAD TO DRYER COMPLETE.");
            // The session is Idle before the callback runs. inTick_ is still set, however, so
            // ticks are ignored until the callback returns.
            phase_ = Phase::Idle;
            if (uploadFinished_)
                uploadFinished_();
        }
        break;
    }
    inTick_ = false;
}

} // namespace boot
