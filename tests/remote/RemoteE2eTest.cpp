// TervelDryer --remote as its own process against dryer-sim: the interface's answers
// are checked against the simulator's image, and requests without the token or off
// the interface get nothing.
#include "tests/remote/HttpClient.h"
#include "tests/support/SimHarness.h"

#include <QByteArray>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using remotetest::httpExchange;
using remotetest::getRequest;

// Gives an empty string when the file can't be opened, so the polling in SetUp can read the
// terminal's output before it exists.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "ok 00 D5" -> the bytes.
std::vector<int> bytesOf(const std::string& answer)
{
    // Skips the first word and its space, then reads each group as hexadecimal: "ok 00 D5" gives 0
    // and 213.
    std::vector<int> out;
    std::istringstream in(answer.substr(answer.find(' ') + 1));
    std::string h;
    while (in >> h)
        out.push_back(std::stoi(h, nullptr, 16));
    return out;
}

// Each test gets its own simulator, terminal process, root directory and token, so a throttle or a
// changed image in one test can't reach the next.
class RemoteEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = simtest::makeTempDir("remote-e2e");
        ASSERT_FALSE(dir_.empty());
        ASSERT_TRUE(sim_.start()) << sim_.stderrText();
        root_ = dir_ + "/root";
        // The simulator must be running first, since its link path is an argument here. Port 0
        // lets the system pick a free port, so the real one has to be read from the terminal's
        // standard error.
        ASSERT_TRUE(terminal_.start(TERVEL_DRYER_BINARY,
                                    {"--port", sim_.linkPath(), "--root", root_, "--remote", "127.0.0.1:0"},
                                    dir_ + "/terminal.out", dir_ + "/terminal.err", {"QT_QPA_PLATFORM=offscreen"}));
        const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1 port (\\d+)"));
        // Up to 100 tries 100 ms apart, about ten seconds, for the listening line to appear. port_
        // stays 0 if it never does, and the assertion below then shows what the terminal printed.
        for (int i = 0; i < 100 && port_ == 0; ++i) {
            const auto m = listening.match(QString::fromStdString(readFile(dir_ + "/terminal.err")));
            if (m.hasMatch())
                port_ = m.captured(1).toInt();
            else
                std::this_thread::sleep_for(100ms);
        }
        ASSERT_NE(port_, 0) << readFile(dir_ + "/terminal.err");
        token_ = readFile(root_ + "/remote-token");
        // The file may end in a newline, which would break the Authorization line and the length
        // check if it stayed in the token.
        while (!token_.empty() && token_.back() == '\n')
            token_.pop_back();
        ASSERT_EQ(token_.size(), 32u);
        EXPECT_EQ(readFile(dir_ + "/terminal.err").find(token_), std::string::npos) << "the token is never printed";
    }
    void TearDown() override
    {
        // The terminal stops before the simulator it is linked to, and both before their directory
        // goes. Setting DRYER_SIM_KEEP to a value leaves the directory for a look at the logs.
        terminal_.stop();
        sim_.stop();
        if (qEnvironmentVariableIsEmpty("DRYER_SIM_KEEP"))
            QDir(QString::fromStdString(dir_)).removeRecursively();
    }
    std::string auth() const { return "Authorization: Bearer " + token_ + "\r\n"; }
    QJsonObject state()
    {
        // A failed request counts as a test failure even while waitForState is polling, so polling
        // only suits times when the server is expected to answer. The body of a failed request
        // parses to an empty object, whose fields read as 0, false or empty.
        const auto a = httpExchange(port_, getRequest("/api/state", auth()));
        EXPECT_EQ(a.status, 200);
        return QJsonDocument::fromJson(QByteArray::fromStdString(a.body)).object();
    }
    // Polls /api/state until the condition holds.
    bool waitForState(const std::function<bool(const QJsonObject&)>& cond, std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        // The time is checked between polls only, so a slow exchange can carry the wait past its
        // limit.
        while (std::chrono::steady_clock::now() < end) {
            if (cond(state()))
                return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    std::string dir_, root_, token_;
    simtest::SimProcess sim_;
    simtest::ChildProcess terminal_;
    int port_ = 0;
};

TEST_F(RemoteEndToEnd, StateMatchesTheSimulatorsImage)
{
    // The moistures are written in tenths: 213 must come out as 21.3 and 155 as 15.5. The terminal
    // learns of them over the link, which is why the state is polled before anything is compared.
    ASSERT_EQ(sim_.command("setbe16 191 213").substr(0, 2), "ok");
    ASSERT_EQ(sim_.command("setbe16 189 155").substr(0, 2), "ok");
    ASSERT_EQ(sim_.command("set16 89 123").substr(0, 2), "ok");
    ASSERT_TRUE(waitForState([](const QJsonObject& s) { return s["moisture"]["in"].toDouble() == 21.3; }, 5s));
    const QJsonObject s = state();
    // Reads two bytes from the simulator with the high one first: 00 D5 is 0 * 256 + 213 = 213.
    // Any other count of bytes gives -1, which matches no sensible reading.
    const auto be = [&](int offset) {
        const std::vector<int> b = bytesOf(sim_.command("get " + std::to_string(offset) + " 2"));
        return b.size() == 2 ? (b[0] << 8 | b[1]) : -1;
    };
    // The same with the low byte first. The cast to 16 bits keeps the sign: FF FF is -1 here,
    // where plain arithmetic would give 65535.
    const auto le = [&](int offset) {
        const std::vector<int> b = bytesOf(sim_.command("get " + std::to_string(offset) + " 2"));
        return b.size() == 2 ? static_cast<int16_t>(b[0] | b[1] << 8) : -1;
    };
    EXPECT_DOUBLE_EQ(s["moisture"]["in"].toDouble(), be(191) / 10.0);
    EXPECT_DOUBLE_EQ(s["moisture"]["out"].toDouble(), be(189) / 10.0);
    EXPECT_DOUBLE_EQ(s["moisture"]["setpoint"].toDouble(), be(199) / 10.0);
    EXPECT_EQ(s["grainTemperatures"].toArray()[0].toInt(), le(89));
    EXPECT_EQ(s["link"]["state"].toString(), "ok");
    EXPECT_LT(s["link"]["secondsSinceLastGoodFrame"].toDouble(), 2.0);
    // The plenums the simulated dryer has, each with its setpoint as the dryer holds it
    // (pinned so the model does not move it between the two reads).
    const std::vector<int> count = bytesOf(sim_.command("get 3 1"));
    ASSERT_EQ(count.size(), 1u);
    const int plenumsOfCode[] = {1, 2, 3, 4, 6};
    // The byte read at offset 3 is an index into the table, so it has to be checked before use.
    // Code 3 means four plenums and code 4 means six; the counts are not simply the code plus one.
    ASSERT_LT(count[0], 5);
    EXPECT_EQ(s["plenums"].toArray().size(), plenumsOfCode[count[0]]);
    ASSERT_EQ(sim_.command("set16 69 185").substr(0, 2), "ok"); // fan/heater 1's setpoint
    ASSERT_TRUE(waitForState([](const QJsonObject& s) {
        const QJsonArray p = s["plenums"].toArray();
        return !p.isEmpty() && p[0]["setpoint"].toInt() == 185;
    }, 5s));

    // A warning shows with its node and code.
    ASSERT_EQ(sim_.command("warn 14 5").substr(0, 2), "ok");
    EXPECT_TRUE(waitForState([](const QJsonObject& s) {
        return s["alarm"].toBool() && s["warning"]["node"].toInt() == 14 && s["warning"]["code"].toInt() == 5 &&
               !s["warning"]["text"].toString().isEmpty();
    }, 3s));
    ASSERT_EQ(sim_.command("clear").substr(0, 2), "ok");
    // The alarm has to go away again once the warning is cleared, which shows that the state
    // follows the dryer and doesn't latch.
    EXPECT_TRUE(waitForState([](const QJsonObject& s) { return !s["alarm"].toBool(); }, 3s));

    // The screen, the history, the chart and the downloads.
    const auto png = httpExchange(port_, getRequest("/api/screen.png", auth()));
    EXPECT_EQ(png.status, 200);
    // A PNG file starts with the byte 89 hex and the letters PNG, so this tells a real picture
    // from an error text sent with status 200.
    EXPECT_EQ(png.body.substr(0, 4), "\x89PNG");
    for (const char* path : {"/api/history", "/api/chart", "/api/longterm.csv", "/api/history.txt", "/", "/remote.js"})
        EXPECT_EQ(httpExchange(port_, getRequest(path, auth())).status, 200) << path;
    const auto history = httpExchange(port_, getRequest("/api/history", auth()));
    EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(history.body)).object()["ok"].toBool());
}

TEST_F(RemoteEndToEnd, RefusesWithoutTheTokenAndOffTheInterfaceAndNeverSendsAFile)
{
    std::ofstream(root_ + "/Hard Disk/secret.txt") << "SECRET-FILE-CONTENT";
    struct Case {
        std::string request;
        int status;
    };
    // As long as the real token, so the refusal can't come from the length alone.
    const std::string wrong(32, 'a');
    // The paths that ask for files carry the right token on purpose: they must fail with 404
    // because no such route exists, not with 401 for lack of a token.
    const Case cases[] = {
        {getRequest("/api/state"), 401},
        {getRequest("/api/screen.png"), 401},
        {getRequest("/api/longterm.csv", "Authorization: Bearer " + wrong + "\r\n"), 401},
        {getRequest("/remote-token", auth()), 404},
        {getRequest("/Hard%20Disk/secret.txt", auth()), 404},
        {getRequest("/../Hard%20Disk/secret.txt", auth()), 404},
        {getRequest("/api/state", auth(), "POST"), 405},
        {getRequest("/api/state", auth(), "DELETE"), 405},
    };
    for (const Case& c : cases) {
        const auto a = httpExchange(port_, c.request);
        // A wrong token slows the next attempt: wait it out so each case is its own.
        EXPECT_EQ(a.status, c.status) << c.request;
        // The raw bytes are searched, headers included, so a leak in a header or an error text is
        // found as well as one in the body.
        EXPECT_EQ(a.raw.find("SECRET-FILE-CONTENT"), std::string::npos);
        EXPECT_EQ(a.raw.find(token_), std::string::npos) << c.request;
        std::this_thread::sleep_for(600ms);
    }
    EXPECT_TRUE(terminal_.running());
}

TEST_F(RemoteEndToEnd, ALostLinkShowsAsLost)
{
    // Waits for a first good frame, so that the loss seen below is a link that worked and then
    // fell silent, not one that never came up.
    ASSERT_TRUE(waitForState([](const QJsonObject& s) { return s["link"]["lastGoodFrame"].isString(); }, 5s));
    ASSERT_EQ(sim_.command("silence 20").substr(0, 2), "ok");
    EXPECT_TRUE(waitForState([](const QJsonObject& s) { return s["link"]["state"].toString() == "lost" && s["alarm"].toBool(); },
                             16s));
    const QJsonObject s = state();
    // This state is read after the loss was seen, so the time since the last good frame can only
    // have grown while the silence lasts.
    EXPECT_GE(s["link"]["secondsSinceLastGoodFrame"].toDouble(), 9.0);
}

// The resident memory of a process in kB (VmRSS), 0 when it cannot be read.
long residentKb(pid_t pid)
{
    // The kernel writes the line as a name, blanks, a number and "kB". Reading from the seventh
    // character skips the name, and the conversion passes over the blanks and stops before the
    // unit.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Sends `head` and then up to `total` bytes of filler until the peer stops taking them;
// returns how many filler bytes went out.
size_t offer(int port, const std::string& head, size_t total)
{
    const int fd = remotetest::connectLoopback(port);
    if (fd < 0)
        return 0;
    // A peer that stops reading but keeps the connection open would block a send for good once the
    // buffers are full. After two seconds without progress the send fails and the loop ends.
    const timeval t{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
    size_t sent = 0;
    if (::send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
        const std::string chunk(1 << 20, 'x');
        while (sent < total) {
            // The last piece is cut so that no more than `total` bytes are offered.
            const ssize_t n = ::send(fd, chunk.data(), std::min(chunk.size(), total - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    // These are bytes the local kernel accepted, which can be more than the server ever read,
    // since the socket buffers hold some of them.
    return sent;
}

// Eight connections offer a gigabyte each without a token, four as a body and four as an endless
// header. The terminal has to cut them off early, keep its memory nearly flat and go on talking to
// the dryer.
TEST_F(RemoteEndToEnd, AGigabyteBodyOrHeaderCostsNoMoreThanTheBoundWithoutAToken)
{
    const pid_t pid = terminal_.pid();
    // The baseline is taken only once the link is up, so that memory used while starting isn't
    // charged to the load.
    ASSERT_TRUE(waitForState([](const QJsonObject& s) { return s["link"]["state"].toString() == "ok"; }, 10s));
    const long before = residentKb(pid);
    ASSERT_GT(before, 0);
    const size_t framesBefore = sim_.frames().size();
    const auto start = std::chrono::steady_clock::now();
    constexpr size_t kGigabyte = size_t(1) << 30;
    std::atomic<long> peak{before};
    std::atomic<bool> done{false};
    std::thread watch([&] {
        while (!done) {
            // Only this thread writes the peak while it runs, so reading it and then storing the
            // larger value loses no update.
            peak = std::max(peak.load(), residentKb(pid));
            std::this_thread::sleep_for(20ms);
        }
    });
    // Four of each at once: the bound holds per connection, and they do not stack.
    std::vector<std::future<size_t>> bodies, headers;
    for (int i = 0; i < 4; ++i) {
        bodies.push_back(std::async(std::launch::async, [&] {
            // The announced length is 2 to the power of 30, the same as kGigabyte, so the body is
            // one the server could wait for in full.
            return offer(port_, "POST /api/state HTTP/1.1\r\nHost: x\r\nContent-Length: 1073741824\r\n\r\n", kGigabyte);
        }));
        headers.push_back(std::async(std::launch::async, [&] {
            // The header line has no end, so the server never sees a complete head and must give
            // up on size alone.
            return offer(port_, "GET /api/state HTTP/1.1\r\nHost: x\r\nX-Filler: ", kGigabyte);
        }));
    }
    for (auto* list : {&bodies, &headers})
        for (auto& f : *list) {
            const size_t sent = f.get();
            // What the kernel's buffers took before the close, far from the gigabyte.
            EXPECT_LT(sent, size_t(64) << 20) << "the server kept reading";
        }
    // The sampling goes on for a while after the senders are done, to catch memory that grows
    // late.
    std::this_thread::sleep_for(1500ms);
    done = true;
    watch.join();
    // Both sides are in kB, so the limit is 64 MiB for all eight connections together, against 8
    // GiB offered.
    EXPECT_LT(peak.load() - before, 64 * 1024) << "kB above the " << before << " kB before";
    EXPECT_TRUE(terminal_.running());
    // The link went on meanwhile.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // One frame is due every 350 ms. A fifth may be missing, and one more for the unfinished
    // periods at the ends: 3500 ms asks for 0.8 * 10 - 1 = 7 frames.
    EXPECT_GE(static_cast<double>(sim_.frames().size() - framesBefore), 0.8 * ms / 350.0 - 1);
    const QJsonObject after = state();
    EXPECT_EQ(after["link"]["state"].toString(), "ok");
}

// One thread keeps guessing a wrong token while forty others hold unfinished requests open, all
// from 127.0.0.1. The right token from that same address must still be answered 200 each time.
TEST_F(RemoteEndToEnd, TheOwnerIsServedWhileWrongTokensAndSlowConnectionsComeFromTheSameAddress)
{
    std::atomic<bool> stop{false};
    std::atomic<int> wrongAnswered{0}, throttled{0};
    std::thread guesser([&] {
        const std::string wrong = "Authorization: Bearer " + std::string(32, 'b') + "\r\n";
        while (!stop) {
            const auto a = httpExchange(port_, getRequest("/api/state", wrong), 2s);
            ++wrongAnswered;
            // Counted so the test can prove at the end that throttling was really active while the
            // owner was served.
            throttled += a.status == 429;
            std::this_thread::sleep_for(100ms);
        }
    });
    // Forty connections that send one header line a second and never finish.
    std::vector<std::thread> slow;
    for (int i = 0; i < 40; ++i) {
        slow.emplace_back([&] {
            while (!stop) {
                const int fd = remotetest::connectLoopback(port_);
                if (fd < 0)
                    continue;
                ::send(fd, "GET /api/state HTTP/1.1\r\n", 25, MSG_NOSIGNAL);
                // Eleven is the length of the header line with its line end. When the server drops
                // the connection the send falls short, the inner loop ends and a new connection is
                // made, so the pressure holds until the stop.
                while (!stop && ::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL) == 11)
                    for (int k = 0; k < 10 && !stop; ++k)
                        std::this_thread::sleep_for(100ms);
                ::close(fd);
            }
        });
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(1s);
    int served = 0;
    for (int i = 0; i < 15; ++i) {
        const auto a = httpExchange(port_, getRequest("/api/state", auth()), 3s);
        served += a.status == 200;
        // An expectation and not an assertion: an assertion would leave the test at once, and
        // destroying threads that haven't been joined ends the whole program.
        EXPECT_EQ(a.status, 200) << "request " << i << ": " << a.raw.substr(0, 80);
        std::this_thread::sleep_for(200ms);
    }
    stop = true;
    guesser.join();
    for (auto& t : slow)
        t.join();
    EXPECT_EQ(served, 15);
    EXPECT_GT(throttled.load(), 0) << "the wrong ones were slowed, " << wrongAnswered.load() << " answered";
    EXPECT_TRUE(terminal_.running());
}

TEST_F(RemoteEndToEnd, UpgradesAndBadLengthsGetOneAnswerEachAndNoLineOnStandardError)
{
    // The output printed during the start is left out by comparing sizes, so only what these
    // requests cause can fail the test.
    const size_t errBefore = readFile(dir_ + "/terminal.err").size();
    const std::string upgrade = "GET / HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                                "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    const std::string lengths = "GET /api/state HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\n";
    // Even rounds send the two conflicting lengths and odd rounds the upgrade, fifty of each.
    for (int i = 0; i < 100; ++i) {
        const auto a = httpExchange(port_, i % 2 ? upgrade : lengths, 2s);
        ASSERT_EQ(a.status, 400) << a.raw;
        size_t answers = 0;
        // The client parses only the first status line and would take a second answer for part of
        // the body, so the answers are counted in the raw bytes.
        for (size_t at = a.raw.find("HTTP/1."); at != std::string::npos; at = a.raw.find("HTTP/1.", at + 1))
            ++answers;
        EXPECT_EQ(answers, 1u) << a.raw;
    }
    // Gives a late line time to reach the file before its size is compared.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(readFile(dir_ + "/terminal.err").size(), errBefore) << readFile(dir_ + "/terminal.err").substr(errBefore);
    EXPECT_TRUE(terminal_.running());
}

} // namespace
