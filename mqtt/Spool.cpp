/*
 * Keeps a bounded queue of JSON events in memory and mirrors it in a text file. The constructor
 * loads that file, and add() appends an event and writes at once. A sender takes front(), and
 * hands its number to acknowledge() once the event is delivered. That only marks the queue as
 * changed, so flush() must follow to get it on disk. A count of lost events travels along: it is
 * stored in the file, sent with the front event and reduced when that event is acknowledged.
 */
#include "mqtt/Spool.h"

#include "platform/SafeFile.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mqtt {

namespace {

constexpr std::string_view kMagic = "tervel-mqtt-events 1";

bool readAll(const std::string& path, std::string* out)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO; the fstat check below then turns away
    // whatever is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 16 * 1024 * 1024) {
        ::close(fd);
        return false;
    }
    out->resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out->size()) {
        const ssize_t n = ::read(fd, out->data() + got, out->size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    // A read that stops early keeps the part it got, and load() judges that line by line.
    out->resize(got);
    ::close(fd);
    return true;
}


QByteArray withNumbers(const QByteArray& payload, uint64_t seq, uint64_t dropped)
{
    // The payload is a JSON object we wrote ourselves: the numbers go in front of its
    // first member.
    QByteArray head = "{\"seq\":" + QByteArray::number(static_cast<qulonglong>(seq));
    if (dropped)
        head += ",\"dropped\":" + QByteArray::number(static_cast<qulonglong>(dropped));
    // With seq 7 and dropped 2, {"a":1} becomes {"seq":7,"dropped":2,"a":1}. An empty object
    // leaves only the brace, so no comma is added.
    const QByteArray rest = payload.mid(1);
    return head + (rest.startsWith('}') ? rest : "," + rest);
}

} // namespace

// A capacity of at least 1 lets the loop in add() end: with 0 it would pop from an empty deque.
Spool::Spool(std::string path, size_t capacity) : path_(std::move(path)), capacity_(capacity ? capacity : 1) { load(); }

void Spool::load()
{
    std::string text;
    if (!readAll(path_, &text))
        return;
    size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size(); // a torn last line: read as any other, dropped when bad
        const std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (first) {
            first = false;
            if (line != kMagic) {
                ++dropped_;
                return; // not a spool of ours: start anew, counted once
            }
            continue;
        }
        if (line.empty())
            continue;
        unsigned long long a = 0, b = 0;
        if (line.rfind("next ", 0) == 0 && std::sscanf(std::string(line).c_str(), "next %llu dropped %llu", &a, &b) == 2) {
            // Numbering goes on from here even when no events were left; otherwise a restart would
            // hand out used numbers again.
            nextSeq_ = std::max<uint64_t>(nextSeq_, a);
            dropped_ += b;
            continue;
        }
        // "SEQ {json}"
        const size_t space = line.find(' ');
        QJsonParseError e{};
        const QByteArray json = space == std::string_view::npos
                                    ? QByteArray()
                                    : QByteArray(line.data() + space + 1, static_cast<qsizetype>(line.size() - space - 1));
        const QJsonDocument d = QJsonDocument::fromJson(json, &e);
        // Text without digits gives 0, which is rejected below because 0 means "none" in Outgoing.
        const uint64_t seq = std::strtoull(std::string(line.substr(0, space)).c_str(), nullptr, 10);
        if (e.error != QJsonParseError::NoError || !d.isObject() || seq == 0 || json.size() > kMaxPayload) {
            ++dropped_;
            continue;
        }
        // Compact form keeps the event on one line and starts it with the brace that withNumbers()
        // cuts off.
        entries_.push_back({seq, d.toJson(QJsonDocument::Compact)});
        nextSeq_ = std::max(nextSeq_, seq + 1);
    }
    while (entries_.size() > capacity_) {
        entries_.pop_front();
        ++dropped_;
    }
    droppedTotal_ = dropped_;
}

void Spool::add(const QByteArray& eventObject)
{
    QByteArray payload = eventObject.left(kMaxPayload);
    if (payload.size() < 2 || !payload.startsWith('{') || !payload.endsWith('}'))
        return;
    while (entries_.size() >= capacity_) {
        entries_.pop_front();
        ++dropped_;
        ++droppedTotal_;
        // The event that carried the count is gone and its acknowledgement will be ignored, so the
        // whole count stays for the next front().
        frontDropped_ = 0;
    }
    entries_.push_back({nextSeq_++, payload});
    dirty_ = true;
    // If the write fails, dirty_ stays set and a later flush() tries again.
    flush();
}

Spool::Outgoing Spool::front()
{
    if (entries_.empty())
        return {};
    frontDropped_ = dropped_;
    return {entries_.front().seq, withNumbers(entries_.front().payload, entries_.front().seq, dropped_)};
}

void Spool::acknowledge(uint64_t seq)
{
    if (entries_.empty() || entries_.front().seq != seq)
        return;
    entries_.pop_front();
    // Takes off only what the delivered event reported; without a front() call before, that is
    // nothing.
    dropped_ -= std::min(dropped_, frontDropped_);
    frontDropped_ = 0;
    dirty_ = true;
}

bool Spool::flush()
{
    if (!dirty_)
        return true;
    if (!write())
        return false;
    dirty_ = false;
    return true;
}

bool Spool::write()
{
    std::string text(kMagic);
    text += "\nnext " + std::to_string(nextSeq_) + " dropped " + std::to_string(dropped_) + "\n";
    for (const Entry& e : entries_) {
        text += std::to_string(e.seq);
        text += ' ';
        text.append(e.payload.constData(), static_cast<size_t>(e.payload.size()));
        text += '\n';
    }
    // A new file beside it, synced, then put in its place: a power cut leaves the old
    // list or the new one, never half of one.
    const std::string temporary = path_ + ".new";
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = platform::writeAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    // Saved now, since close() may overwrite errno.
    const int err = errno;
    if (::close(fd) != 0 || !ok || ::rename(temporary.c_str(), path_.c_str()) != 0) {
        error_ = "cannot write " + path_ + ": " + std::strerror(ok ? errno : err);
        ::unlink(temporary.c_str());
        return false;
    }
    const std::string folder = path_.find('/') == std::string::npos ? "." : path_.substr(0, path_.rfind('/'));
    // Syncing the folder makes the rename itself last through a power cut. For "/x" the folder
    // part is empty and stands for the root.
    const int dir = ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    error_.clear();
    return true;
}

} // namespace mqtt
