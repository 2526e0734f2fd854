#include "bootloader/Protocol.h"

#include "link/Crc16.h"
#include "platform/SerialPort.h"

#include <algorithm>
#include <cstring>

namespace boot {

namespace {

Request make(std::initializer_list<uint8_t> head, size_t expectedResponse)
{
    Request r;
    std::copy(head.begin(), head.end(), r.bytes.begin());
    r.length = head.size() + 2;
    r.command = *head.begin();
    r.expectedResponse = expectedResponse;
    dryer::appendCrc(r.bytes.data(), head.size());
    return r;
}

} // namespace

Request scanRequest() { return make({kScan, 0x00}, 164); }

Request openRequest(int node) { return make({kOpenClose, 0x02, static_cast<uint8_t>(node), 0x01}, 6); }

Request closeRequest(int node) { return make({kOpenClose, 0x02, static_cast<uint8_t>(node), 0x00}, 6); }

Request eraseRequest() { return make({kErase, 0x02, 0x00, 0xFF}, 7); }

Request flashAddressRequest() { return make({kFlashAddress, 0x01, 0x00}, 6); }

Request writeBlockRequest(uint8_t sequence, const uint8_t* data)
{
    Request r;
    r.bytes[0] = kWriteBlock;
    r.bytes[1] = 0x00;
    r.bytes[2] = sequence;
    std::memcpy(r.bytes.data() + 3, data, kBlockSize);
    dryer::appendCrc(r.bytes.data(), 3 + kBlockSize);
    r.length = 3 + kBlockSize + 2;
    r.command = kWriteBlock;
    r.expectedResponse = 5;
    return r;
}

void ResponseReader::expect(uint8_t command, size_t expectedLength)
{
    reset();
    answer_ = static_cast<uint8_t>(command | 0x80);
    expected_ = std::clamp<size_t>(expectedLength, 4, kMaxResponse);
}

void ResponseReader::reset()
{
    count_ = 0;
    complete_ = false;
}

void ResponseReader::scan()
{
    // Any byte equal to the answer's command may start the answer. A false start that
    // announces a long payload must not hide a real answer behind it, so every start
    // is tried, and only bytes before the first start still open are dropped.
    size_t keepFrom = count_;
    for (size_t start = 0; start < count_; ++start) {
        const uint8_t* frame = buffer_.data() + start;
        if (frame[0] != answer_)
            continue;
        const size_t have = count_ - start;
        if (have < 2 || have < static_cast<size_t>(frame[1]) + 4) {
            keepFrom = std::min(keepFrom, start);
            continue;
        }
        const size_t total = static_cast<size_t>(frame[1]) + 4;
        if (dryer::crcMatches(frame, total - 2)) {
            std::memmove(buffer_.data(), frame, total);
            count_ = total;
            complete_ = true;
            return;
        }
    }
    if (keepFrom > 0) {
        std::memmove(buffer_.data(), buffer_.data() + keepFrom, count_ - keepFrom);
        count_ -= keepFrom;
    }
}

size_t ResponseReader::feed(const uint8_t* data, size_t length)
{
    size_t taken = 0;
    while (!complete_ && taken < length) {
        // Room is always there: scan() keeps only the bytes from the first open
        // start on, fewer than kMaxResponse.
        const size_t room = buffer_.size() - count_;
        const size_t n = std::min(room, length - taken);
        std::memcpy(buffer_.data() + count_, data + taken, n);
        count_ += n;
        taken += n;
        scan();
    }
    return taken;
}

bool ResponseReader::poll(platform::SerialPort& port)
{
    for (int reads = 0; reads < 4 && !complete_; ++reads) {
        // Ask for the rest of the expected answer, or of the announced one.
        size_t want = expected_;
        if (count_ >= 2)
            want = static_cast<size_t>(buffer_[1]) + 4;
        want = want > count_ ? want - count_ : 1;
        want = std::min(want, buffer_.size() - count_);
        uint8_t chunk[kMaxResponse];
        const long got = port.read(chunk, std::min(want, sizeof chunk));
        if (got <= 0)
            break;
        feed(chunk, static_cast<size_t>(got));
    }
    return complete_;
}

} // namespace boot
