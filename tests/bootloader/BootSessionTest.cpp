// The scan and the upload against the simulator's node network in this process,
// tick by tick, so time-outs and retries are counted exactly.
#include "bootloader/BootSession.h"
#include "tests/bootloader/BootTestSupport.h"
#include "bootloader/NodeMessages.h"
#include "bootloader/ProgramFiles.h"
#include "platform/VolumeRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <filesystem>
#include <sys/stat.h>

using namespace boot;
using boottest::NetworkPort;

namespace {

// Records what the session writes to a message list. `lines` is what the list would show now,
// while `replaced` keeps the progress texts that overwrite one another there; clear() leaves
// `replaced` as it is.
class Lines : public MessageList {
public:
    void addLine(const std::string& line) override { lines.push_back(line); }
    void replaceLastLine(const std::string& line) override
    {
        replaced.push_back(line);
        // Requires an earlier addLine, as back() on an empty vector is undefined.
        lines.back() = line;
    }
    void clear() override { lines.clear(); }
    size_t count(const std::string& line) const { return static_cast<size_t>(std::count(lines.begin(), lines.end(), line)); }
    // The lines from the first that equals `from` up to (not including) the next one
    // that starts with "*****" or "Copying".
    std::vector<std::string> section(const std::string& from) const
    {
        auto it = std::find(lines.begin(), lines.end(), from);
        std::vector<std::string> out;
        if (it == lines.end())
            return out;
        // The first line is taken before the loop, because `from` may itself start with "*****"
        // and would end its section at once. When a heading occurs twice, the section of its first
        // occurrence is returned.
        out.push_back(*it++);
        // rfind with position 0 can match just at the start of the line, which makes it a prefix
        // test.
        for (; it != lines.end() && it->rfind("*****", 0) != 0 && it->rfind("Copying", 0) != 0; ++it)
            out.push_back(*it);
        return out;
    }
    std::vector<std::string> lines;
    std::vector<std::string> replaced;
};

class TempDir {
public:
    TempDir()
    {
        // mkdtemp writes the unique name over the X characters, so the pattern has to be a
        // writable array and not a literal.
        char pattern[] = "/tmp/boot-session-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string path;
};

// Joins a session to a simulated network and records its lists, boxes and completion. Members are
// destroyed in reverse order, so the session goes before the port it points to, and the port
// before its network. The usual sequence is firmware files, scan, upload, then checks on the
// lists, the written requests and the flash images.
struct Harness {
    explicit Harness(const std::vector<std::string>& nodes, const std::vector<std::string>& faults = {})
    {
        std::string error;
        // Specs without a number take their address from type and order: in {"di", "fh", "fh"}
        // Display I/O is node 1 and the fan/heaters are nodes 2 and 3.
        for (const auto& n : nodes)
            EXPECT_TRUE(bootsim::parseNodeSpec(n, &config.nodes, &error)) << error;
        for (const auto& f : faults)
            EXPECT_TRUE(bootsim::parseFaultSpec(f, &config, &error)) << error;
        // This callback and those below capture `this`, so a Harness has to stay where it was
        // built.
        network = std::make_unique<bootsim::BootNetwork>(config, [this](const std::string& l) { simLog.push_back(l); });
        port = std::make_unique<NetworkPort>(*network);
        session.setPort(port.get());
        session.setScanList(&scan);
        session.setStatusList(&status);
        session.setMessageBox([this](const std::string& c, const std::string& t) { boxes.push_back(c + "|" + t); });
        session.setUploadFinished([this] { finished = true; });
        folder = dir.path + "/CAN_DRYER_P001";
        root = dir.path + "/root";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(root);
    }

    // Ticks first and tests afterwards, so a condition that already holds still costs one tick.
    // The result is the number of ticks used, counted from 1, or -1 when maxTicks did not suffice;
    // callers can compare it directly with a tick constant.
    int runUntil(const std::function<bool()>& done, int maxTicks)
    {
        for (int t = 1; t <= maxTicks; ++t) {
            session.tick();
            if (done())
                return t;
        }
        return -1;
    }

    void scanNow()
    {
        session.startScan();
        // A fatal failure in a helper leaves the helper alone; the calling test goes on.
        ASSERT_GT(runUntil([this] { return !session.scanning(); }, 200), 0);
    }

    void upload()
    {
        // `finished` is not reset here, so a Harness is good for one upload: a second would count
        // as complete after its first tick.
        session.startUpload({folder, root});
        ASSERT_GT(runUntil([this] { return finished; }, 200000), 0);
    }

    void firmware(const std::string& name, const std::vector<uint8_t>& image)
    {
        boottest::writeFile(folder + "/" + name, boottest::hexFile(image));
    }

    // Every write-block request sent to the node whose open came last before it.
    std::vector<std::vector<uint8_t>> blocksSent() const
    {
        std::vector<std::vector<uint8_t>> out;
        // Write requests are recognised by their length of 261 bytes: three leading bytes, the
        // last of them the block number, then 256 data bytes and two more.
        for (const auto& w : port->written)
            if (w.size() == 261)
                out.push_back(w);
        return out;
    }

    bootsim::NetworkConfig config;
    std::unique_ptr<bootsim::BootNetwork> network;
    std::unique_ptr<NetworkPort> port;
    BootSession session;
    Lines scan, status;
    std::vector<std::string> boxes, simLog;
    bool finished = false;
    TempDir dir;
    std::string folder, root;
};

} // namespace

TEST(BootSession, UploadsDisplayIoAndFanHeatersExactlyWithTheirMessages)
{
    Harness h({"di", "fh", "fh"});
    // 2048 bytes make 8 blocks of 256, so a block is worth 12.5 %. The first block's progress is
    // added as a new line, which is why the replaced texts begin at 25.0 %.
    const auto di = boottest::randomBytes(2048, 1);
    const auto fh = boottest::randomBytes(300, 2);
    h.firmware("DI.HEX", di);
    h.firmware("FH.HEX", fh);
    h.scanNow();
    h.upload();

    // The message counts the characters of the HEX text, not the 2048 bytes of the image, so the
    // number comes from the file itself.
    const auto diText = std::filesystem::file_size(h.folder + "/DI.HEX");
    const std::vector<std::string> expected = {
        "***** UPLOADING PROGRAM TO DISPLAY I/O NODE *****",
        " - Reading DI.HEX File...",
        "     Number of Bytes Read:  " + std::to_string(diText),
        "Beginning Upload to Display I/O Node...",
        " << Attempting to Open Link to Display I/O...",
        " >> Link with Display I/O Open.",
        " << Attempting to Erase Display I/O Flash Memory...",
        " >> Erasing of Display I/O Done.",
        " << Sending Flash Starting Address...",
        " >> Flash Start Address Accepted. [01]",
        " >> File Upload Progress:  100.0 %",
        " << Attempting to Close Link to Display I/O...",
        " >> Link with Display I/O Closed.",
    };
    EXPECT_EQ(h.status.section(expected[0]), expected);
    // The heading does not carry the fan/heater's number, so it appears twice; the messages after
    // it tell the two nodes apart.
    EXPECT_EQ(h.status.count("***** UPLOADING PROGRAM TO FAN/HEATER NODE *****"), 2u);
    EXPECT_EQ(h.status.count(" >> Link with Fan/Heater #1 Closed."), 1u);
    EXPECT_EQ(h.status.count(" >> Link with Fan/Heater #2 Closed."), 1u);
    // The progress line is one line, rewritten after every block of the 8-block image.
    EXPECT_EQ(std::vector<std::string>(h.status.replaced.begin(), h.status.replaced.begin() + 7),
              (std::vector<std::string>{" >> File Upload Progress:  25.0 %", " >> File Upload Progress:  37.5 %",
                                        " >> File Upload Progress:  50.0 %", " >> File Upload Progress:  62.5 %",
                                        " >> File Upload Progress:  75.0 %", " >> File Upload Progress:  87.5 %",
                                        " >> File Upload Progress:  100.0 %"}));
    EXPECT_EQ(h.status.lines.back(), "PROGRAM UPLOAD TO DRYER COMPLETE.");
    EXPECT_EQ(h.status.lines[h.status.lines.size() - 2], "");

    EXPECT_EQ(h.network->image(1), di);
    // Flash is written in whole blocks, so the 300-byte image is compared in its padded form.
    EXPECT_EQ(h.network->image(2), boottest::padToBlocks(fh));
    EXPECT_EQ(h.network->image(3), boottest::padToBlocks(fh));
    ASSERT_EQ(h.session.results().size(), 3u);
    for (const auto& r : h.session.results())
        EXPECT_TRUE(r.programmed) << r.node;

    // 300 bytes go as two blocks, the second padded with 212 bytes of 0xFF; each node
    // numbers its blocks from 0.
    const auto blocks = h.blocksSent();
    // Blocks 0 to 7 belong to Display I/O, 8 and 9 to the first fan/heater, 10 and 11 to the
    // second.
    ASSERT_EQ(blocks.size(), 8u + 2u + 2u);
    EXPECT_EQ(blocks[8][2], 0);
    EXPECT_EQ(blocks[9][2], 1);
    EXPECT_EQ(blocks[10][2], 0);
    // The second block holds 300 - 256 = 44 data bytes, so the padding starts 44 bytes after the
    // three leading ones and runs to the end of the data.
    EXPECT_TRUE(std::all_of(blocks[9].begin() + 3 + 44, blocks[9].begin() + 3 + 256, [](uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(std::equal(fh.begin() + 256, fh.end(), blocks[9].begin() + 3));

    // Nodes in order, each opened and closed once; every request after a purge.
    std::vector<std::vector<uint8_t>> opens;
    // Open and close share one request of 6 bytes that starts with 0x01: byte 2 is the node, byte
    // 3 is 1 for open and 0 for close.
    for (const auto& w : h.port->written)
        if (w.size() == 6 && w[0] == 0x01)
            opens.push_back({w[2], w[3]});
    EXPECT_EQ(opens, (std::vector<std::vector<uint8_t>>{{1, 1}, {1, 0}, {2, 1}, {2, 0}, {3, 1}, {3, 0}}));
    // The scan request is part of both counts.
    EXPECT_EQ(h.port->purges, static_cast<int>(h.port->written.size()));
}

// Measures the pauses by counting requests on the port, so the expected values are exact numbers
// of ticks and no clock is involved.
TEST(BootSession, WaitsBeforeEachNodeAndAfterTheStartAddress)
{
    Harness h({"di"});
    h.firmware("DI.HEX", boottest::randomBytes(256, 3));
    h.scanNow();
    h.session.startUpload({h.folder, h.root});
    // At this point the scan is the one request written; startUpload itself sends nothing.
    const size_t before = h.port->written.size();
    // 2 s before the node: the open goes out on the 40th tick.
    EXPECT_EQ(h.runUntil([&] { return h.port->written.size() > before; }, 100), kNodeWaitTicks);
    // Open and erase are answered on the next ticks; then the start address.
    const int addressTick = h.runUntil([&] { return h.port->written.size() == before + 3; }, 100);
    // The tick that takes an answer also sends the next request: the first sends the erase, the
    // second the start address.
    EXPECT_EQ(addressTick, 2);
    // Ticked separately, so that the count below begins at the answer and not at the request.
    h.session.tick(); // its answer
    // 2.5 s after the answer the first block goes out.
    EXPECT_EQ(h.runUntil([&] { return h.port->written.size() == before + 4; }, 100), kSettleTicks);
}

// The fault makes node 2 fall silent at block 1, after block 0 went through. Both fan/heaters read
// the same file, so the second shows that the failure stays with the first.
TEST(BootSession, NodeThatStopsAnsweringIsRetriedThenAbandoned)
{
    Harness h({"di", "fh", "fh"}, {"2:silent-write=1"});
    const auto fh = boottest::randomBytes(1000, 4);
    h.firmware("FH.HEX", fh);
    h.scanNow();
    h.upload();

    const auto section = h.status.section("***** UPLOADING PROGRAM TO FAN/HEATER NODE *****");
    // Seven lines: the last progress, five retries and the termination. The progress is 256 of
    // 1000 bytes, 25.6 %, so it is measured against the unpadded image.
    const std::vector<std::string> tail(section.end() - 7, section.end());
    EXPECT_EQ(tail, (std::vector<std::string>{" >> File Upload Progress:  25.6 %", "No Response... Trying Again.",
                                              "No Response... Trying Again.", "No Response... Trying Again.",
                                              "No Response... Trying Again.", "No Response... Trying Again.",
                                              "PROGRAMMING TERMINATED... MOVING ON TO NEXT NODE."}));
    // Block 1 went out once and was sent again five times, unchanged.
    const auto blocks = h.blocksSent();
    // The first node accounts for 7 requests, block 0 once and block 1 six times. The count stops
    // there because the next node gets the same firmware, and its block 1 could match as well.
    const auto block1 = std::count_if(blocks.begin(), blocks.begin() + 7, [&](const auto& b) { return b == blocks[1]; });
    EXPECT_EQ(block1, 6);
    // The next node is programmed all the same, and the first was never closed.
    EXPECT_EQ(h.network->image(3), boottest::padToBlocks(fh));
    ASSERT_EQ(h.session.results().size(), 2u);
    EXPECT_FALSE(h.session.results()[0].programmed);
    EXPECT_TRUE(h.session.results()[1].programmed);
    // A node that stopped answering is left without a close request, which would run into the same
    // silence.
    EXPECT_EQ(h.status.count(" << Attempting to Close Link to Fan/Heater #1..."), 0u);
    EXPECT_EQ(h.status.count(" >> Link with Fan/Heater #2 Closed."), 1u);
}

TEST(BootSession, RetryAfterSilenceTakesFiftyTicks)
{
    Harness h({"di"}, {"1:silent-open"});
    h.firmware("DI.HEX", boottest::randomBytes(256, 5));
    h.scanNow();
    h.session.startUpload({h.folder, h.root});
    // The limit of 100 covers the wait before the node. Stopping on the very tick that sends the
    // open makes the next count the pure time-out.
    h.runUntil([&] { return h.port->written.size() == 2; }, 100); // scan + first open
    EXPECT_EQ(h.runUntil([&] { return h.port->written.size() == 3; }, 200), kStepTimeoutTicks);
    EXPECT_EQ(h.status.lines.back(), "No Response... Trying Again.");
}

// Runs one fault per case against node 2, while node 3 has none and has to be programmed in each
// case. Refusals and failures end the node at once; a dropped or corrupted block is repaired by a
// single retry, so that node still counts as programmed.
TEST(BootSession, RefusalsAndFailuresEndTheNodeAndTheUploadGoesOn)
{
    struct Case {
        const char* fault;
        std::vector<std::string> lastLines; // of Fan/Heater #1's section
        bool programmed;
    };
    // A refused close counts as not programmed, even though the blocks before it were accepted.
    // With fail-write=1 the progress stays at 50.0 %, as one of two blocks was written.
    const std::vector<Case> cases = {
        {"2:refuse-open", {" << Attempting to Open Link to Fan/Heater #1...", " >> Link with Fan/Heater #1 Failed."}, false},
        {"2:fail-erase",
         {" << Attempting to Erase Fan/Heater #1 Flash Memory...", " >> Erasing of Fan/Heater #1 Failed."},
         false},
        {"2:refuse-address", {" << Sending Flash Starting Address...", " >> Flash Start Address NOT Accepted. [02]"}, false},
        {"2:fail-write=1", {" >> File Upload Progress:  50.0 %", " >> Flash Write Failed! [03]"}, false},
        {"2:refuse-close",
         {" << Attempting to Close Link to Fan/Heater #1...", " >> Link with Fan/Heater #1 Failed."},
         false},
        {"2:drop-write=1",
         {" >> File Upload Progress:  100.0 %", " << Attempting to Close Link to Fan/Heater #1...",
          " >> Link with Fan/Heater #1 Closed."},
         true},
        {"2:corrupt-write=0",
         {" >> File Upload Progress:  100.0 %", " << Attempting to Close Link to Fan/Heater #1...",
          " >> Link with Fan/Heater #1 Closed."},
         true},
    };
    // 512 bytes are exactly two blocks, so the flash image can be compared without padding.
    const auto fh = boottest::randomBytes(512, 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // A new Harness per case keeps lists, requests and simulated flash from carrying over.
        Harness h({"di", "fh", "fh"}, {c.fault});
        h.firmware("FH.HEX", fh);
        h.scanNow();
        h.upload();
        const auto section = h.status.section("Beginning Upload to Fan/Heater #1 Node...");
        // Fatal, because a shorter section would put the iterator below in front of its beginning.
        ASSERT_GE(section.size(), c.lastLines.size());
        EXPECT_EQ(std::vector<std::string>(section.end() - static_cast<long>(c.lastLines.size()), section.end()), c.lastLines);
        // Two results for three nodes: there is no DI.HEX, so Display I/O gets no entry.
        ASSERT_EQ(h.session.results().size(), 2u);
        EXPECT_EQ(h.session.results()[0].programmed, c.programmed);
        EXPECT_TRUE(h.session.results()[1].programmed);
        EXPECT_EQ(h.network->image(3), fh);
        if (c.programmed) {
            EXPECT_EQ(h.network->image(2), fh);
            EXPECT_EQ(h.status.count("No Response... Trying Again."), 1u);
        }
    }
}

TEST(BootSession, ScanWithoutAnswerReportsInBothListsAfterFiveSeconds)
{
    Harness h({"di"}, {"scan:silent"});
    // The argument adds the lines that explain why the scan runs; a scan started without one goes
    // straight from the first line to its result.
    h.session.startScan("MAIN_IO_MISSING");
    EXPECT_EQ(h.scan.lines, (std::vector<std::string>{"Scan of Network in Progress...", "Could not locate Main I/O.", "",
                                                      "    Searching for it now...", ""}));
    EXPECT_EQ(h.runUntil([&] { return !h.session.scanning(); }, 1000), kScanTimeoutTicks);
    EXPECT_EQ(h.scan.lines.back(), "No Response From Display I/O.");
    // The status list gets the failure alone, without the progress text of the scan list.
    EXPECT_EQ(h.status.lines, (std::vector<std::string>{"No Response From Display I/O."}));
}

TEST(BootSession, ScanAnswerFillsTheTableAndPresence)
{
    // Two specs claim address 3 on purpose. The line with the conflict mark is expected exactly
    // once, and the node still counts as present.
    Harness h({"di", "fh", "fh:3", "fh:3", "mi", "mc:gen=2"});
    h.scanNow();
    EXPECT_EQ(h.scan.lines[0], "Scan of Network in Progress...");
    EXPECT_EQ(h.scan.lines[1], "Scan Complete... Results Listed Below.");
    EXPECT_EQ(h.scan.count("1.05 .... 2.10 ........ 02 ....... FAN/HEATER (GEN1) .......... ** CONFLICTING ADDRESS"), 1u);
    const auto& p = h.session.presence();
    EXPECT_TRUE(p.present[1] && p.present[2] && p.present[3] && p.present[14] && p.present[15]);
    EXPECT_FALSE(p.present[4]);
    EXPECT_EQ(p.moistureGeneration, 2);
}

// Presence of a file is what counts here: the content "x" is no valid HEX text and is accepted.
// Lower-case di.hex is found, so the names are matched without regard to case.
TEST(BootSession, MissingFirmwareIsListedPerNode)
{
    Harness h({"di", "fh", "fh", "mi", "mc:gen=2"});
    h.scanNow();
    boottest::writeFile(h.folder + "/di.hex", "x");
    boottest::writeFile(h.folder + "/MC.HEX", "x");
    // MC.HEX is there, yet the Moisture Control is still listed, because generation 2 needs
    // MC_GEN2.HEX. The fan/heaters get a line each, although one FH.HEX later satisfies both.
    EXPECT_EQ(h.session.missingFileLines(h.folder),
              (std::vector<std::string>{
                  "Fan/Heater #1 Program File Not present... Fan/Heater #1 will not be progammed!",
                  "Fan/Heater #2 Program File Not present... Fan/Heater #2 will not be progammed!",
                  "Main IO Program File Not present... Main IO will not be programmed!",
                  "Moisture Control Program File Not present... Moisture Control will not be programmed!",
              }));
    boottest::writeFile(h.folder + "/FH.HEX", "x");
    boottest::writeFile(h.folder + "/MI.hex", "x");
    boottest::writeFile(h.folder + "/MC_GEN2.HEX", "x");
    EXPECT_TRUE(h.session.missingFileLines(h.folder).empty());
    // With its file gone again, Display I/O is the one node left to report.
    std::filesystem::remove(h.folder + "/di.hex");
    EXPECT_EQ(h.session.missingFileLines(h.folder),
              (std::vector<std::string>{"Display IO Program File Not present... Display IO will not be programmed!"}));
}

// Generation 3 has no program file name of its own. Both existing Moisture Control files are
// present to show that neither is taken in its place.
TEST(BootSession, AMoistureControlOfALaterGenerationIsNamedWithItsGeneration)
{
    Harness h({"di", "mc:gen=3"});
    h.scanNow();
    boottest::writeFile(h.folder + "/DI.HEX", "x");
    boottest::writeFile(h.folder + "/MC.HEX", "x");
    boottest::writeFile(h.folder + "/MC_GEN2.HEX", "x");
    EXPECT_EQ(h.session.missingFileLines(h.folder),
              (std::vector<std::string>{
                  "No Program File exists for Moisture Control GEN3... Moisture Control will not be programmed!"}));
}

TEST(BootSession, RefusedFirmwareFileIsNotSentAndTheUploadGoesOn)
{
    Harness h({"di", "fh"});
    const uint8_t page0[2] = {0, 0}, data[4] = {1, 2, 3, 4};
    boottest::writeFile(h.folder + "/DI.HEX", boottest::hexRecord(2, 0, 4, page0) + boottest::hexRecord(4, 0, 0, data));
    const auto fh = boottest::randomBytes(256, 8);
    h.firmware("FH.HEX", fh);
    h.scanNow();
    h.upload();
    const auto section = h.status.section("***** UPLOADING PROGRAM TO DISPLAY I/O NODE *****");
    // Heading, reading, byte count, reason and consequence; the "Beginning Upload" line is missing
    // because the node is not opened.
    ASSERT_EQ(section.size(), 5u);
    EXPECT_EQ(section[3], " ** DI.HEX NOT USED: line 2: data below the program start (extended address 0000).");
    EXPECT_EQ(section[4], " ** Display I/O will not be programmed!");
    for (const auto& w : h.port->written)
        EXPECT_FALSE(w.size() == 6 && w[0] == 0x01 && w[2] == 1) << "Display I/O was opened";
    EXPECT_EQ(h.network->image(2), fh);
}

// Both damages leave most of the file readable. The whole file has to be checked before the node
// is opened, since an erase would already cost the node its program.
TEST(BootSession, DamagedFirmwareFileIsNotFlashedAndTheNodeKeepsItsProgram)
{
    const std::string whole = boottest::hexFile(boottest::randomBytes(600, 9)); // ELA, 38 data records, end
    std::string flipped = whole;
    size_t line3 = 0;
    // After two rounds line3 is the offset just behind the second newline, where the third line
    // starts.
    for (int n = 0; n < 2; ++n)
        line3 = flipped.find('\n', line3) + 1;
    // A record begins with a colon, two digits of length, four of address and two of type, so
    // offset 9 is the first data digit. Swapping 0 and 1 keeps it a valid digit, which leaves the
    // checksum as the one thing wrong.
    flipped[line3 + 9] = flipped[line3 + 9] == '0' ? '1' : '0'; // one data digit of line 3
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"one digit changed", flipped, " ** DI.HEX NOT USED: line 3: record checksum wrong."},
        {"cut off before its end", whole.substr(0, whole.rfind(":00000001FF")),
         " ** DI.HEX NOT USED: line 39: the file ends without its end record."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h({"di"});
        boottest::writeFile(h.folder + "/DI.HEX", c.text);
        h.scanNow();
        h.upload();
        const auto section = h.status.section("***** UPLOADING PROGRAM TO DISPLAY I/O NODE *****");
        ASSERT_EQ(section.size(), 5u);
        EXPECT_EQ(section[3], c.message);
        EXPECT_EQ(section[4], " ** Display I/O will not be programmed!");
        for (const auto& w : h.port->written)
            EXPECT_FALSE(w.size() == 6 && w[0] == 0x01 && w[2] == 1) << "Display I/O was opened";
        // The simulated flash starts empty, so an empty image shows that no block arrived.
        EXPECT_TRUE(h.network->image(1).empty());
    }
}

TEST(BootSession, AFirmwareFileRewrittenWhileItIsReadIsNotFlashed)
{
    // Two versions of the same layout (same length, every record in the same place):
    // rewritten in place after the first piece, the read would hold half of each.
    const std::string first = boottest::hexFile(boottest::randomBytes(40000, 21));
    const std::string second = boottest::hexFile(boottest::randomBytes(40000, 22));
    // Equal lengths matter: a change of size must not be what gives the rewrite away.
    ASSERT_EQ(first.size(), second.size());
    // The file has to be longer than the first piece of 65536 bytes, or nothing would be left to
    // read after the rewrite. 40000 bytes make 2500 records of more than 40 characters, over
    // 100000 in all.
    ASSERT_GT(first.size(), 65536u);
    Harness h({"di"});
    const std::string path = h.folder + "/DI.HEX";
    boottest::writeFile(path, first);
    int rewrites = 0;
    boot::setFirmwareReadHook([&](size_t read) {
        // The counter is raised just when the first test passes, so it counts the visits at 65536
        // bytes. The final value of 1 proves that the rewrite took place.
        if (read != 65536 || rewrites++ > 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // a later file time
        // Opened without truncation and overwritten in place: the reader keeps the same file and
        // its length does not drop. Replacing the file by a rename would leave the reader with the
        // old content.
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, second.data(), second.size(), 0), static_cast<ssize_t>(second.size()));
        ::close(fd);
    });
    h.scanNow();
    h.upload();
    // The hook outlives this test unless it is cleared, and it refers to local variables by
    // reference.
    boot::setFirmwareReadHook({});
    EXPECT_EQ(rewrites, 1);
    const auto section = h.status.section("***** UPLOADING PROGRAM TO DISPLAY I/O NODE *****");
    ASSERT_EQ(section.size(), 5u);
    EXPECT_EQ(section[3], " ** DI.HEX NOT USED: the file changed while it was read.");
    EXPECT_TRUE(h.network->image(1).empty()) << "nothing flashed";
}

TEST(BootSession, ProgramFilesAreCopiedAndAFailureIsShown)
{
    Harness h({"di"});
    boottest::writeFile(h.folder + "/Dryer.exe", "new dryer");
    // The odd case is deliberate: the source is found all the same, and the copy gets the regular
    // name TervelDryer.exe. StartDryer.exe is left out to cause the one failure box.
    boottest::writeFile(h.folder + "/tervelDryer.EXE", "new terminal");
    ::chmod((h.folder + "/Dryer.exe").c_str(), 0755);
    boottest::writeFile(h.root + "/Dryer.exe", "old dryer");
    h.session.startUpload({h.folder, h.root}); // no scan: no node to program
    const int copied = h.runUntil([&] { return h.status.count("Dryer.exe successfully copied to Hard Disk.") == 1; }, 10);
    EXPECT_GT(copied, 0);
    EXPECT_EQ(h.status.lines.front(), "Copying Dryer.exe, TervelDryer.exe, StartDryer.exe to Hard Disk...  Please Wait.");
    EXPECT_EQ(h.status.count("TervelDryer.exe successfully copied to Hard Disk."), 1u);
    EXPECT_EQ(h.boxes, (std::vector<std::string>{" FILE COPY FAILURE|Failure to copy StartDryer.exe to Hard Disk!"}));
    // The old file of the same name has to be replaced, not kept.
    EXPECT_EQ(boottest::readBytes(h.root + "/Dryer.exe"), (std::vector<uint8_t>{'n', 'e', 'w', ' ', 'd', 'r', 'y', 'e', 'r'}));
    EXPECT_TRUE(std::filesystem::exists(h.root + "/TervelDryer.exe"));
    struct stat st;
    ASSERT_EQ(::stat((h.root + "/Dryer.exe").c_str(), &st), 0);
    // The execute permission set on the source has to survive the copy, or the program could not
    // be started.
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    // 2 s later the upload is complete.
    EXPECT_EQ(h.runUntil([&] { return h.finished; }, 100), kCopyWaitTicks);
    EXPECT_EQ(h.status.lines.back(), "PROGRAM UPLOAD TO DRYER COMPLETE.");
}

// Opening a pipe for reading normally blocks until a writer opens it, which would stop the ticks.
// The upload has to refuse the file as not regular and go on to the fan/heater.
TEST(BootSession, AFirmwareFileSwappedForANamedPipeDoesNotHoldTheUpload)
{
    Harness h({"di", "fh"});
    h.firmware("DI.HEX", boottest::randomBytes(300, 4));
    const auto fh = boottest::randomBytes(256, 5);
    h.firmware("FH.HEX", fh);
    h.scanNow();
    h.session.startUpload({h.folder, h.root});
    // During the wait before the node, the file becomes a pipe that nobody writes.
    const std::string pipe = h.folder + "/DI.HEX";
    // Swapped after startUpload, so a check made before the wait would still have seen a regular
    // file.
    std::filesystem::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    // Should open() block, a writer lets it go after a while, so that the test fails
    // instead of hanging.
    std::atomic<bool> done{false}, released{false};
    std::thread watchdog([&] {
        // Waits up to 100 times 50 ms, about 5 seconds, and looks at `done` in between so that a
        // good run ends early.
        for (int i = 0; i < 100 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!done) {
            released = true;
            const int fd = ::open(pipe.c_str(), O_WRONLY);
            if (fd >= 0)
                ::close(fd);
        }
    });
    const int ticks = h.runUntil([&] { return h.finished; }, 200000);
    done = true;
    // Joined before the first fatal check: leaving the test with a joinable thread would terminate
    // the program.
    watchdog.join();
    ASSERT_GT(ticks, 0);
    EXPECT_FALSE(released) << "opening the pipe blocked the boot loader";
    const auto section = h.status.section("***** UPLOADING PROGRAM TO DISPLAY I/O NODE *****");
    ASSERT_EQ(section.size(), 5u);
    EXPECT_EQ(section[3], " ** DI.HEX NOT USED: the file could not be opened as a regular file.");
    EXPECT_EQ(h.network->image(2), fh);
}

// A copy that opened a fixed temporary name would follow the link planted there and overwrite the
// victim file. The victim's text shows whether that happened.
TEST(ProgramFiles, CopyCreatesItsOwnTemporaryAndWritesThroughNoPlantedLink)
{
    TempDir dir;
    const std::string from = dir.path + "/CAN_DRYER_P001", to = dir.path + "/Hard Disk", victim = dir.path + "/victim";
    std::filesystem::create_directories(from);
    std::filesystem::create_directories(to);
    boottest::writeFile(from + "/Dryer.exe", "new dryer");
    boottest::writeFile(victim, "precious");
    // The names a copy could pick if it used a fixed one.
    for (const char* planted : {"/.Dryer.exe.partial", "/Dryer.exe.partial", "/Dryer.exe.tmp", "/.Dryer.exe.tmp"})
        ASSERT_EQ(::symlink(victim.c_str(), (to + planted).c_str()), 0);

    ASSERT_TRUE(copyProgramFile(from, to, "Dryer.exe"));
    const auto text = [](const std::string& path) {
        const auto b = boottest::readBytes(path);
        return std::string(b.begin(), b.end());
    };
    EXPECT_EQ(text(victim), "precious");
    // The target must be a file of its own with the new content, not one of the links moved into
    // place.
    EXPECT_FALSE(std::filesystem::is_symlink(to + "/Dryer.exe"));
    EXPECT_EQ(text(to + "/Dryer.exe"), "new dryer");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(to))
        ++entries;
    EXPECT_EQ(entries, 5u) << "the copy and the four planted links; no temporary left behind";
}

TEST(ProgramFiles, AStorageFolderLinkedOutsideTheRootIsNotWrittenThrough)
{
    TempDir dir;
    const std::string root = dir.path + "/root", outside = dir.path + "/outside", from = dir.path + "/CAN_DRYER_P001";
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(from);
    boottest::writeFile(from + "/Dryer.exe", "new dryer");
    // Seen from its path the folder lies under the root, but it leads outside; a comparison of
    // path text alone would accept it.
    ASSERT_EQ(::symlink(outside.c_str(), (root + "/Hard Disk").c_str()), 0);
    // The volume root is shared by the whole process, so the old value is restored at the end. The
    // checks in between are non-fatal, which makes sure that the restoring line is reached.
    const std::string previous = platform::volumeRoot();
    platform::setVolumeRoot(root);
    EXPECT_FALSE(copyProgramFile(from, root + "/Hard Disk", "Dryer.exe"));
    EXPECT_TRUE(std::filesystem::is_empty(outside)) << "nothing copied outside the root";
    // The root itself, and a real folder under it, take the copy.
    EXPECT_TRUE(copyProgramFile(from, root, "Dryer.exe"));
    EXPECT_TRUE(std::filesystem::is_regular_file(root + "/Dryer.exe"));
    platform::setVolumeRoot(previous);
}

// Neither a port nor a scan list is set, so the session has to cope without both. The limit of
// 1000 ticks turns an endless scan into a failure instead of a hang.
TEST(BootSession, WithoutAPortEveryStepTimesOut)
{
    BootSession session;
    Lines status;
    session.setStatusList(&status);
    session.startScan();
    int ticks = 0;
    while (session.scanning() && ticks < 1000) {
        session.tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, kScanTimeoutTicks);
    EXPECT_EQ(status.lines, (std::vector<std::string>{"No Response From Display I/O."}));
}

// Samples the numbering: fan/heater numbers are the node minus 1, so node 7 is #6, and node 9 is
// interface #2. Nodes 0 and 16 lie just outside the range and give the invalid text, whose leading
// marks depend on the message.
TEST(BootSession, NodeMessagesForEveryNode)
{
    EXPECT_EQ(nodeMessage(NodeMessage::OpenAccepted, 9), " >> Link with Fan/Heater #2 Interface Open.");
    EXPECT_EQ(nodeMessage(NodeMessage::OpenRefused, 9), " >> Link with Fan/Heater Interface #2 Failed.");
    EXPECT_EQ(nodeMessage(NodeMessage::Begin, 14), "Beginning Upload to Main I/O Node...");
    EXPECT_EQ(nodeMessage(NodeMessage::CloseSent, 15), " << Attempting to Close Link to Moisture Control...");
    EXPECT_EQ(nodeMessage(NodeMessage::EraseSent, 0), " << Invalid Node");
    EXPECT_EQ(nodeMessage(NodeMessage::EraseDone, 16), " Invalid Node");
    EXPECT_EQ(nodeMessage(NodeMessage::OpenSent, 7), " << Attempting to Open Link to Fan/Heater #6...");
}
