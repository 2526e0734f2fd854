/*
 * Plays the nodes of a network whose programs are being replaced. receive cuts the incoming bytes
 * into requests, handle answers them, and written blocks are collected per node in images_. A
 * transfer runs open, erase, address, writes, close; erase, address and write carry no node number
 * and apply to the node in open_. A write is refused until an address request has prepared the
 * image, and a successful close saves and compares it. The nodes and the faults to play come from
 * config_, which the two text parsers help to fill.
 */
#include "sim/boot/BootNetwork.h"

#include "link/Crc16.h"
#include "bootloader/HexImage.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <strings.h>
#include <iterator>
#include <sstream>

namespace bootsim {

namespace {

constexpr size_t kBlock = 256;

std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    return parts;
}

// Base 0 lets the prefix choose the base, so 15, 0x0F and 017 are the same number. The limit is
// 255 because versions, addresses, types and statuses are one byte each.
bool parseNumber(const std::string& s, int* value)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 0);
    if (*end != '\0' || v < 0 || v > 255)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// "1.05" is 105, as the scan shows versions; a plain number is taken as it is.
bool parseVersion(const std::string& s, int* value)
{
    const auto dot = s.find('.');
    if (dot == std::string::npos)
        return parseNumber(s, value);
    int major = 0, minor = 0;
    if (!parseNumber(s.substr(0, dot), &major) || !parseNumber(s.substr(dot + 1), &minor))
        return false;
    *value = major * 100 + minor;
    return *value <= 255;
}

std::string hex(const uint8_t* data, size_t length)
{
    std::string out;
    char b[4];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(b, sizeof b, "%02X", data[i]);
        out += b;
    }
    return out;
}

// Total length of a request, CRC included, told from its first byte. 0 means that no request
// starts with this byte, which receive takes as junk. A write is 3 + 256 + 2 = 261 bytes.
size_t requestLength(uint8_t command)
{
    switch (command) {
    case 0x05: return 4;
    case 0x01: return 6;
    case 0x02: return 6;
    case 0x03: return 5;
    case 0x04: return 3 + kBlock + 2;
    default: return 0;
    }
}

// Builds an answer from the command with its top bit set, the payload length, the payload and two
// CRC bytes: answer(0x01, {3, 1}) starts 81 02 03 01. The frame is enlarged before appendCrc so
// that the CRC has room behind the payload.
std::vector<uint8_t> answer(uint8_t command, std::initializer_list<uint8_t> payload)
{
    std::vector<uint8_t> frame;
    frame.push_back(static_cast<uint8_t>(command | 0x80));
    frame.push_back(static_cast<uint8_t>(payload.size()));
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.resize(frame.size() + 2);
    dryer::appendCrc(frame.data(), frame.size() - 2);
    return frame;
}

struct FaultName {
    const char* name;
    Fault fault;
    bool takesBlock;
};

constexpr FaultName kFaultNames[] = {
    {"refuse-open", Fault::RefuseOpen, false},   {"silent-open", Fault::SilentOpen, false},
    {"fail-erase", Fault::FailErase, false},     {"silent-erase", Fault::SilentErase, false},
    {"refuse-address", Fault::RefuseAddress, false}, {"silent-address", Fault::SilentAddress, false},
    {"fail-write", Fault::FailWrite, true},      {"silent-write", Fault::SilentWrite, true},
    {"drop-write", Fault::DropWrite, true},      {"corrupt-write", Fault::CorruptWrite, true},
    {"refuse-close", Fault::RefuseClose, false}, {"silent-close", Fault::SilentClose, false},
};

} // namespace

// Reads one node such as "fh:3:gen=2:status=ok": the type first, then an address and key=value
// settings in any order. The node is added only when the whole text was good, so a failed call
// leaves *nodes alone and puts the reason in *error.
bool parseNodeSpec(const std::string& setting, std::vector<SimNode>* nodes, std::string* error)
{
    const auto parts = split(setting, ':');
    if (parts.empty() || parts[0].empty()) {
        *error = "empty node";
        return false;
    }
    SimNode node;
    const std::string& type = parts[0];
    int generation = 1;
    int status = -1;
    bool rawStatus = false;
    // Gives repeated nodes of a type successive default addresses by counting those already in the
    // list: the first "fh" gets 2, the second 3.
    auto countOf = [&](uint8_t t) {
        return std::count_if(nodes->begin(), nodes->end(), [t](const SimNode& n) { return n.type == t; });
    };
    if (type == "di") {
        node.type = 8;
        node.address = 1;
    } else if (type == "mi") {
        node.type = 9;
        node.address = 14;
    } else if (type == "mc") {
        node.type = 0;
        node.address = 15;
    } else if (type == "fh") {
        node.type = 10;
        node.address = static_cast<uint8_t>(2 + countOf(10));
    } else if (type == "fhi") {
        node.type = 11;
        node.address = static_cast<uint8_t>(8 + countOf(11));
    } else {
        int t = 0;
        if (!parseNumber(type, &t)) {
            *error = "unknown node type " + type;
            return false;
        }
        node.type = static_cast<uint8_t>(t);
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        const auto eq = p.find('=');
        int v = 0;
        if (eq == std::string::npos) {
            if (!parseNumber(p, &v)) {
                *error = "bad address " + p;
                return false;
            }
            node.address = static_cast<uint8_t>(v);
            continue;
        }
        const std::string key = p.substr(0, eq), value = p.substr(eq + 1);
        if (key == "boot" && parseVersion(value, &v)) {
            node.bootVersion = static_cast<uint8_t>(v);
        } else if (key == "prog" && parseVersion(value, &v)) {
            node.programVersion = static_cast<uint8_t>(v);
        } else if (key == "gen" && parseNumber(value, &v) && v >= 1 && v <= 16) {
            generation = v;
        } else if (key == "status" && value == "ok") {
            status = 0x01;
        } else if (key == "status" && value == "invalid") {
            status = 0x02;
        } else if (key == "status" && value == "conflict") {
            status = 0x04;
        } else if (key == "status" && parseNumber(value, &v)) {
            status = v;
            rawStatus = true; // taken as it is, generation included
        } else {
            *error = "bad node setting " + p;
            return false;
        }
    }
    // The low four bits carry the state and the high four the generation less one: conflict with
    // gen=3 gives 0x04 | (2 << 4) = 0x24. Without a status setting the state is 0x01. Generation
    // 16 is the highest that still fits.
    if (rawStatus)
        node.status = static_cast<uint8_t>(status);
    else
        node.status = static_cast<uint8_t>((status < 0 ? 0x01 : status) | ((generation - 1) << 4));
    nodes->push_back(node);
    return true;
}

// Reads "NODE:WHAT" or "NODE:WHAT=N". For "scan:drop" N is the number of scans left unanswered, 1
// if not given; for write faults it is the block, 0 if not given. So "3:fail-write=4" strikes
// block 4 of node 3.
bool parseFaultSpec(const std::string& setting, NetworkConfig* config, std::string* error)
{
    const auto colon = setting.find(':');
    if (colon == std::string::npos) {
        *error = "fault needs NODE:WHAT";
        return false;
    }
    const std::string who = setting.substr(0, colon);
    std::string what = setting.substr(colon + 1);
    int block = 0;
    const auto eq = what.find('=');
    bool haveBlock = false;
    if (eq != std::string::npos) {
        char* end = nullptr;
        block = static_cast<int>(std::strtol(what.c_str() + eq + 1, &end, 10));
        if (*end != '\0' || block < 0) {
            *error = "bad count in " + setting;
            return false;
        }
        haveBlock = true;
        what = what.substr(0, eq);
    }
    if (who == "scan") {
        if (what == "silent") {
            config->scanSilent = true;
            return true;
        }
        if (what == "drop") {
            config->scanDrops = haveBlock ? block : 1;
            return true;
        }
        *error = "unknown scan fault " + what;
        return false;
    }
    int node = 0;
    if (!parseNumber(who, &node) || node < 1 || node > 15) {
        *error = "bad node " + who;
        return false;
    }
    for (const auto& f : kFaultNames) {
        if (what == f.name) {
            config->faults.push_back({node, f.fault, f.takesBlock ? block : -1});
            return true;
        }
    }
    *error = "unknown fault " + what;
    return false;
}

BootNetwork::BootNetwork(NetworkConfig config, std::function<void(const std::string&)> log)
    : config_(std::move(config)), log_(std::move(log))
{
}

// Only the low four bits of the address count, so a node set up with address 0x13 is found as node
// 3.
bool BootNetwork::nodePresent(int node) const
{
    return std::any_of(config_.nodes.begin(), config_.nodes.end(),
                       [node](const SimNode& n) { return (n.address & 0x0F) == node; });
}

bool BootNetwork::displayIoPresent() const
{
    return std::any_of(config_.nodes.begin(), config_.nodes.end(), [](const SimNode& n) { return n.type == 8; });
}

bool BootNetwork::hasFault(int node, Fault what, int block) const
{
    for (const auto& f : config_.faults) {
        if (f.node != node || f.what != what)
            continue;
        // silent-write matches its block and every later one, as if the node had gone dead there.
        // The others match just their own block, or any block when f.block is negative.
        if (what == Fault::SilentWrite ? block >= f.block : (f.block < 0 || f.block == block))
            return true;
    }
    return false;
}

// One-shot faults strike the first time only.
bool BootNetwork::takeOnce(int node, Fault what, int block)
{
    if (!hasFault(node, what, block))
        return false;
    for (const auto& s : spent_)
        if (s.node == node && s.what == what && s.block == block)
            return false;
    // The record is per node, fault and block, and opening the node again does not remove it, so a
    // later transfer is not struck a second time.
    spent_.push_back({node, what, block});
    return true;
}

// Takes bytes in pieces of any size and returns the answers to all requests they complete, joined
// in order. When the first byte starts no request or the CRC is wrong, just one byte is dropped
// before trying again, so a good request behind junk is still found.
std::vector<uint8_t> BootNetwork::receive(const uint8_t* data, size_t length)
{
    pending_.insert(pending_.end(), data, data + length);
    std::vector<uint8_t> out;
    while (!pending_.empty()) {
        const size_t need = requestLength(pending_[0]);
        if (need == 0) {
            pending_.erase(pending_.begin());
            ++dropped_;
            continue;
        }
        // Waits for the rest. A junk byte that looks like a command can hold up what follows:
        // after a stray 0x04, a 4-byte scan request waits for 261 bytes or until lineIdle clears
        // the line.
        if (pending_.size() < need)
            break;
        if (!dryer::crcMatches(pending_.data(), need - 2)) {
            pending_.erase(pending_.begin());
            ++dropped_;
            continue;
        }
        if (dropped_) {
            log("malformed len=" + std::to_string(dropped_) + " reason=no-request-or-bad-crc");
            dropped_ = 0;
        }
        const auto reply = handle(pending_.data(), need);
        out.insert(out.end(), reply.begin(), reply.end());
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(need));
    }
    return out;
}

// For when the line has gone quiet: what is still pending can no longer complete, and is reported
// together with the bytes dropped before it.
void BootNetwork::lineIdle()
{
    dropped_ += pending_.size();
    pending_.clear();
    if (dropped_) {
        log("malformed len=" + std::to_string(dropped_) + " reason=incomplete");
        dropped_ = 0;
    }
}

std::vector<uint8_t> BootNetwork::image(int node) const
{
    const auto it = images_.find(node);
    return it == images_.end() ? std::vector<uint8_t>{} : it->second.bytes;
}

// Run by a successful close. The file is written only if imageDir is set and the comparison made
// only if a file is expected for this node. The outcome goes to the log and does not change the
// answer to the close.
void BootNetwork::finishImage(int node)
{
    const Image& img = images_[node];
    const size_t blocks = img.bytes.size() / kBlock;
    if (!config_.imageDir.empty()) {
        const std::string path = config_.imageDir + "/node-" + std::to_string(node) + ".bin";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(img.bytes.data()), static_cast<std::streamsize>(img.bytes.size()));
        log("# image node=" + std::to_string(node) + " blocks=" + std::to_string(blocks) + " written to " + path);
    }
    const auto expected = config_.expect.find(node);
    if (expected == config_.expect.end())
        return;
    std::ifstream in(expected->second, std::ios::binary);
    const std::vector<uint8_t> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A ".bin" file is the image itself, so that a test can hold the boot loader's own
    // HEX reader to bytes it knows; a HEX file goes through that reader.
    const std::string& path = expected->second;
    const bool raw = path.size() >= 4 && ::strcasecmp(path.c_str() + path.size() - 4, ".bin") == 0;
    boot::HexImage hex;
    if (raw) {
        // Without this check an unreadable file would pass as an empty image, which equals a
        // transfer in which nothing was written.
        hex.ok = in.is_open();
        hex.bytes = text;
        if (!hex.ok)
            hex.error = "cannot be read";
    } else {
        hex = boot::parseIntelHex(text.data(), text.size());
    }
    std::vector<uint8_t> want = hex.bytes;
    // Rounds up to whole blocks filled with 0xFF: 300 bytes become (300 + 255) / 256 * 256 = 512.
    // The received image has whole blocks only, so a file ending inside a block could not match it
    // otherwise.
    want.resize((want.size() + kBlock - 1) / kBlock * kBlock, 0xFF);
    const std::string who = "image node=" + std::to_string(node) + " ";
    if (!hex.ok) {
        log("# " + who + "cannot compare: " + expected->second + " refused (" + hex.error + ")");
    } else if (want == img.bytes) {
        log("# " + who + "matches " + expected->second + " (" + std::to_string(blocks) + " blocks)");
    } else {
        size_t i = 0;
        // If one image is merely longer, the loop stops at the end of the shorter one, and the
        // first block missing there is reported: 512 bytes against 768 gives block 2.
        while (i < want.size() && i < img.bytes.size() && want[i] == img.bytes[i])
            ++i;
        log("# " + who + "DIFFERS from " + expected->second + " at block " + std::to_string(i / kBlock) + " (got "
            + std::to_string(img.bytes.size()) + " bytes, file gives " + std::to_string(want.size()) + ")");
    }
}

// Expects a whole request with a good CRC, as receive passes it. An empty return means that
// nothing is sent, which is how the silent faults work; a refusal is an answer with status 0.
std::vector<uint8_t> BootNetwork::handle(const uint8_t* frame, size_t length)
{
    const uint8_t command = frame[0];
    const std::string wire = " hex=" + hex(frame, length);
    // Without the Display I/O there is nobody to answer.
    if (!displayIoPresent()) {
        log("request command=" + std::to_string(command) + wire);
        log("# no Display I/O: no answer");
        return {};
    }
    const int node = open_;
    const std::string at = " node=" + std::to_string(node);
    switch (command) {
    case 0x05: {
        ++scans_;
        log("scan" + wire);
        // scans_ was just increased, so "scan:drop=2" leaves the first and second scan unanswered
        // and answers the third.
        if (config_.scanSilent || scans_ <= config_.scanDrops) {
            log("# scan: no answer");
            return {};
        }
        // 160 is 32 records of 5 bytes. At most 15 come from the node list and the rest are zero,
        // so the answer is 164 bytes long however many nodes there are.
        std::vector<uint8_t> reply = {0x85, 160};
        for (int i = 0; i < 32; ++i) {
            if (i < 15 && static_cast<size_t>(i) < config_.nodes.size()) {
                const SimNode& n = config_.nodes[static_cast<size_t>(i)];
                reply.insert(reply.end(), {n.bootVersion, n.programVersion, n.address, n.type, n.status});
            } else {
                reply.insert(reply.end(), 5, 0);
            }
        }
        reply.resize(reply.size() + 2);
        dryer::appendCrc(reply.data(), reply.size() - 2);
        log("# answer scan records=" + std::to_string(std::min<size_t>(config_.nodes.size(), 15)));
        return reply;
    }
    case 0x01: {
        const int target = frame[2];
        const bool opening = frame[3] == 0x01;
        const std::string who = " node=" + std::to_string(target);
        log(std::string(opening ? "open" : "close") + who + wire);
        if (opening) {
            if (hasFault(target, Fault::SilentOpen)) {
                log("# open: no answer (silent-open)");
                return {};
            }
            const bool ok = nodePresent(target) && !hasFault(target, Fault::RefuseOpen);
            // A refused open changes nothing, so a node opened earlier stays open. A good one
            // discards the node's image and its old .bin file, so that a file found later comes
            // from this transfer.
            if (ok) {
                open_ = target;
                images_[target] = Image{};
                if (!config_.imageDir.empty())
                    std::remove((config_.imageDir + "/node-" + std::to_string(target) + ".bin").c_str());
            }
            log("# answer open" + who + " status=" + (ok ? "1" : "0"));
            return answer(0x01, {static_cast<uint8_t>(target), static_cast<uint8_t>(ok ? 1 : 0)});
        }
        if (hasFault(target, Fault::SilentClose)) {
            log("# close: no answer (silent-close)");
            return {};
        }
        // Only the node that is open can be closed. After a refused close open_ stays set, and the
        // request can be sent again.
        const bool ok = target == open_ && open_ != 0 && !hasFault(target, Fault::RefuseClose);
        log("# answer close" + who + " status=" + (ok ? "1" : "0"));
        if (ok) {
            finishImage(target);
            open_ = 0;
        }
        return answer(0x01, {static_cast<uint8_t>(target), static_cast<uint8_t>(ok ? 1 : 0)});
    }
    case 0x02: {
        log("erase" + at + wire);
        if (node && hasFault(node, Fault::SilentErase)) {
            log("# erase: no answer (silent-erase)");
            return {};
        }
        const bool ok = node != 0 && !hasFault(node, Fault::FailErase);
        log("# answer erase" + at + " ready=" + (ok ? "1" : "0"));
        return answer(0x02, {0x00, 0xFF, static_cast<uint8_t>(ok ? 1 : 0)});
    }
    case 0x03: {
        log("address" + at + wire);
        if (node && hasFault(node, Fault::SilentAddress)) {
            log("# address: no answer (silent-address)");
            return {};
        }
        const bool ok = node != 0 && !hasFault(node, Fault::RefuseAddress);
        // Starting over with an empty Image resets the sequence as well, so the data that follows
        // is numbered from 0 again.
        if (ok) {
            images_[node] = Image{};
            images_[node].addressed = true;
        }
        log("# answer address" + at + " status=" + (ok ? "1" : "0"));
        return answer(0x03, {0x00, static_cast<uint8_t>(ok ? 1 : 0)});
    }
    case 0x04: {
        const int sequence = frame[2];
        log("write seq=" + std::to_string(sequence) + at + wire);
        if (node == 0 || !images_[node].addressed) {
            log("# answer write" + at + " status=0 (no node open for writing)");
            return answer(0x04, {0});
        }
        Image& img = images_[node];
        size_t index;
        // sequence is one byte and wraps, while index keeps counting: block 255 has sequence 255
        // and block 256 has sequence 0 again. A repeat of the last number rewrites the last block;
        // anything but the last or the next number is refused.
        if (img.lastSequence == sequence) {
            index = img.lastIndex; // the same block again: its answer was lost
        } else if ((img.lastSequence < 0 && sequence == 0) || (img.lastSequence >= 0 && sequence == ((img.lastSequence + 1) & 0xFF))) {
            index = img.nextIndex;
        } else {
            log("# answer write" + at + " status=0 (sequence " + std::to_string(sequence) + " out of order)");
            return answer(0x04, {0});
        }
        const int block = static_cast<int>(index);
        // This fault and the next act before the block is stored, so the sequence does not move on
        // and the same block can be sent again.
        if (hasFault(node, Fault::SilentWrite, block)) {
            log("# write block=" + std::to_string(block) + ": no answer (silent-write)");
            return {};
        }
        if (hasFault(node, Fault::FailWrite, block)) {
            log("# answer write" + at + " block=" + std::to_string(block) + " status=0 (fail-write)");
            return answer(0x04, {0});
        }
        if (img.bytes.size() < (index + 1) * kBlock)
            img.bytes.resize((index + 1) * kBlock, 0xFF);
        std::copy(frame + 3, frame + 3 + kBlock, img.bytes.begin() + static_cast<long>(index * kBlock));
        img.lastSequence = sequence;
        img.lastIndex = index;
        // A repeated block has an index below nextIndex and must not advance it, or the following
        // block would leave a gap in the image.
        if (index == img.nextIndex)
            ++img.nextIndex;
        // The block is already stored, so a repeat takes the lastSequence branch above and, with
        // the fault spent, gets its normal answer. If drop-write and corrupt-write name the same
        // block, the first try gets no answer, the second a bad CRC and the third a good one.
        if (takeOnce(node, Fault::DropWrite, block)) {
            log("# write block=" + std::to_string(block) + ": stored, answer lost (drop-write)");
            return {};
        }
        auto reply = answer(0x04, {1});
        if (takeOnce(node, Fault::CorruptWrite, block)) {
            reply[reply.size() - 1] ^= 0x5A;
            log("# answer write" + at + " block=" + std::to_string(block) + " status=1 with a bad CRC (corrupt-write)");
            return reply;
        }
        log("# answer write" + at + " block=" + std::to_string(block) + " status=1");
        return reply;
    }
    default:
        return {};
    }
}

} // namespace bootsim
