// The publisher against a real Mosquitto: refusals (a wrong password, certificates)
// reported and retried no faster than the backoff, a broker that stops answering; and
// against fake brokers that accept the connection and then misbehave.
#include "tests/mqtt/BrokerHarness.h"

#include "mqtt/Bridge.h"
#include "logscreens/LogDialogs.h"
#include "mqtt/Publisher.h"
#include "screen/Dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using mqtttest::Broker;
using mqtttest::Subscriber;

// What the publisher told the log, with the time of each line.
struct LogLines {
    // The sink runs on whatever thread logs, and a publisher has its own, while the test reads
    // from its thread, so both sides take this lock.
    std::mutex mu;
    std::vector<std::pair<int64_t, std::string>> lines;
    // The returned function keeps a bare pointer to this object. The LogLines must therefore
    // outlive the publisher that holds it, which is why the tests declare the log before the
    // publisher.
    std::function<void(const std::string&)> sink()
    {
        return [this](const std::string& l) {
            std::lock_guard<std::mutex> g(mu);
            lines.emplace_back(simtest::steadyNowMs(), l);
        };
    }
    // Hands out a snapshot, so callers can walk the lines without the lock while the publisher
    // goes on logging.
    std::vector<std::pair<int64_t, std::string>> copy()
    {
        std::lock_guard<std::mutex> g(mu);
        return lines;
    }
    // Goes through copy() and takes no lock itself: std::mutex is not recursive, and locking here
    // as well would hang.
    std::string all()
    {
        std::string s;
        for (const auto& [t, l] : copy())
            s += l + "\n";
        return s;
    }
};

// Points at the broker's plain port and sets no certificate files. The TLS test starts from this
// and replaces the port, the files and the prefix.
mqtt::Config plainConfig(const Broker& b, const std::string& password)
{
    mqtt::Config c;
    c.host = "127.0.0.1";
    c.port = b.port();
    c.username = Broker::kUser;
    c.password = password;
    c.clientId = "test-panel";
    c.prefix = "test/panel";
    return c;
}

// Each test gets its own temporary directory for the event spool, so events left waiting by one
// test can't be counted in another. A test's local publishers are destroyed before TearDown
// removes the directory.
class MqttPublisher : public ::testing::Test {
protected:
    void SetUp() override { dir_ = simtest::makeTempDir("mqtt-publisher"); }
    void TearDown() override { QDir(QString::fromStdString(dir_)).removeRecursively(); }
    // Every call within one test gives the same spool path. Where leftover events would upset a
    // later publisher's count, the test sets a path of its own.
    mqtt::PublisherOptions options(LogLines& log)
    {
        mqtt::PublisherOptions o;
        o.spoolPath = dir_ + "/mqtt-events";
        o.panel = "test";
        o.log = log.sink();
        return o;
    }
    // Checks every 20 ms on the calling thread, so the condition may run many times and should
    // only read. It sleeps without running the Qt event loop.
    static bool waitUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout)
    {
        const int64_t end = simtest::steadyNowMs() + timeout.count();
        while (simtest::steadyNowMs() < end) {
            if (cond())
                return true;
            std::this_thread::sleep_for(20ms);
        }
        // One last look after the deadline, so a condition that came true during the final sleep
        // still counts.
        return cond();
    }
    std::string dir_;
};

TEST_F(MqttPublisher, AWrongPasswordIsToldOnTheScreenAndInTheLogAndRetriedAtTheBackoff)
{
    Broker broker;
    ASSERT_TRUE(broker.start()) << broker.error();
    LogLines log;
    mqtt::Bridge bridge(plainConfig(broker, "wrong-password"), options(log));
    const int64_t start = simtest::steadyNowMs();
    ASSERT_TRUE(waitUntil([&] { return bridge.publisher().status().state == mqtt::LinkState::waiting; }, 5s));
    EXPECT_NE(bridge.publisher().status().lastError.find("not authorised"), std::string::npos)
        << bridge.publisher().status().lastError;

    // The system information dialog shows it.
    QStringList shown;
    // Queued before the dialog opens because the call that opens it returns only when it is
    // closed. The timer fires while the dialog is up, reads its texts and accepts it.
    QTimer::singleShot(200, [&] {
        QDialog* d = logscreens::systemInformationDialog();
        ASSERT_NE(d, nullptr);
        d->repaint();
        auto* t = dynamic_cast<screen::TemplateDialog*>(d);
        ASSERT_NE(t, nullptr);
        for (int id = 1255; id <= 1258; ++id)
            shown << (t->shown().control(id) ? t->shown().control(id)->text : QString());
        EXPECT_LE(d->height(), 480);
        // Saves a picture only on request: an unset and an empty variable both skip it.
        if (!qEnvironmentVariableIsEmpty("MQTT_DIALOG_PNG"))
            d->grab().save(qEnvironmentVariable("MQTT_DIALOG_PNG"), "PNG");
        d->accept();
    });
    logscreens::openSystemInformationDialog(nullptr);
    // Four entries show that the timer ran to the end of its loop, and make the indexes below
    // valid. A missing control adds an empty string, so the positions don't shift.
    ASSERT_EQ(shown.size(), 4);
    EXPECT_TRUE(shown[0].startsWith("MQTT: not connected")) << shown.join('|').toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("Broker: 127.0.0.1:%1").arg(broker.port()));
    EXPECT_TRUE(shown[3].contains("not authorised")) << shown.join('|').toStdString();

    // Attempts at 0, 1, 3 and 7 s (each wait up to a fifth longer): never more often.
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(start + 8000 - simtest::steadyNowMs()));
    // At 8 s the quickest schedule (0, 1, 3, 7) has made four attempts. The slowest, with each
    // wait a fifth longer (0, 1.2, 3.6, 8.4), has made three. The count comes from the broker's
    // log, not from the publisher.
    const size_t attempts = broker.connectionsLogged();
    EXPECT_GE(attempts, 3u) << broker.logText();
    EXPECT_LE(attempts, 4u) << broker.logText();
    const auto lines = log.copy();
    ASSERT_GE(lines.size(), 3u);
    // Relies on one log line for each failed attempt. The gaps must be at least 1000, 2000 and
    // 4000 ms, less 100 ms of tolerance; an extra line in between would fail here.
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_GE(lines[i].first - lines[i - 1].first, (1000 << (i - 1)) - 100) << log.all();
    EXPECT_NE(log.all().find("not authorised"), std::string::npos) << log.all();
    EXPECT_EQ(log.all().find("wrong-password"), std::string::npos) << "the password is never logged";
}

TEST_F(MqttPublisher, TlsWithTheRightCertificatesConnectsAndAWrongOneIsTold)
{
    Broker broker;
    ASSERT_TRUE(broker.start(true)) << broker.error();
    Subscriber watcher;
    // The watcher uses the plain port, so it sees what reaches the broker whatever happens to the
    // TLS connection under test.
    ASSERT_TRUE(watcher.start(broker.port(), {"test/+/availability"}));
    // errorHas is a part of the expected lastError and is read only when connects is false.
    struct Case {
        const char* name;
        std::string ca, cert, key;
        bool connects;
        const char* errorHas;
    };
    const Case cases[] = {
        {"good", broker.caFile(), broker.clientCert(), broker.clientKey(), true, ""},
        {"client certificate of another CA", broker.caFile(), broker.otherClientCert(), broker.otherClientKey(), false,
         "TLS: tlsv1 alert unknown ca"},
        {"no client certificate", broker.caFile(), "", "", false, "TLS: tlsv13 alert certificate required"},
        {"broker not signed by our CA", broker.otherCaFile(), broker.clientCert(), broker.clientKey(), false,
         "TLS: certificate verify failed"},
        {"CA file missing", dir_ + "/none.crt", "", "", false, "TLS"},
    };
    int n = 0;
    for (const Case& c : cases) {
        mqtt::Config config = plainConfig(broker, Broker::kPassword);
        config.port = broker.tlsPort();
        config.cafile = c.ca;
        config.certfile = c.cert;
        config.keyfile = c.key;
        // A prefix for each case, test/tls1 to test/tls5. The watcher lives through the whole
        // loop, so with a shared prefix the "online" of the good case would break the check for
        // silence in the later ones.
        config.prefix = "test/tls" + std::to_string(++n);
        LogLines log;
        mqtt::Publisher p(config, options(log));
        if (c.connects) {
            EXPECT_TRUE(waitUntil([&] { return p.status().state == mqtt::LinkState::connected; }, 5s)) << c.name << log.all();
            EXPECT_TRUE(watcher.waitFor(config.prefix + "/availability", [](const mqtttest::Received& r) { return r.payload == "online"; }, 3s))
                << c.name;
        } else {
            EXPECT_TRUE(waitUntil([&] { return p.status().state == mqtt::LinkState::waiting; }, 5s)) << c.name;
            const std::string error = p.status().lastError;
            EXPECT_FALSE(error.empty()) << c.name;
            EXPECT_NE(error.find(c.errorHas), std::string::npos) << c.name << ": " << error;
            EXPECT_NE(log.all().find("trying again"), std::string::npos) << c.name;
            // A refused client must not have announced itself: nothing may have arrived on its
            // availability topic.
            EXPECT_TRUE(watcher.on(config.prefix + "/availability").empty()) << c.name;
        }
    }
}

TEST_F(MqttPublisher, ABrokerThatStopsAnsweringIsLeftAndTheEventsWaitForItsReturn)
{
    Broker broker;
    ASSERT_TRUE(broker.start()) << broker.error();
    Subscriber watcher;
    ASSERT_TRUE(watcher.start(broker.port(), {"test/panel/event"}));
    LogLines log;
    mqtt::PublisherOptions o = options(log);
    // Short timeouts, so that the frozen broker is noticed within the 6 s allowed below.
    o.answerTimeoutMs = 1500;
    o.connectTimeoutMs = 1500;
    o.keepAliveSeconds = 5;
    mqtt::Publisher p(plainConfig(broker, Broker::kPassword), o);
    ASSERT_TRUE(waitUntil([&] { return p.status().state == mqtt::LinkState::connected; }, 5s)) << log.all();
    watcher.stop();

    broker.freeze(true);
    // Added while the link still counts as connected. Handing an event to a broker that doesn't
    // answer must not take it off the waiting count, so all three are expected there afterwards.
    for (int i = 1; i <= 3; ++i)
        p.addEvent("{\"type\":\"warning\",\"code\":" + QByteArray::number(i) + "}");
    EXPECT_TRUE(waitUntil([&] { return p.status().state != mqtt::LinkState::connected; }, 6s)) << log.all();
    EXPECT_EQ(p.status().eventsWaiting, 3u);
    broker.freeze(false);
    broker.restart(); // the frozen broker's sessions are gone with it
    ASSERT_TRUE(watcher.start(broker.port(), {"test/panel/event"}));
    // The long limit leaves room for the retry waits that built up while the broker was frozen.
    ASSERT_TRUE(waitUntil([&] { return watcher.on("test/panel/event").size() >= 3; }, 20s)) << log.all();
    // The wait above ends at the third event. This pause lets a duplicate arrive too, and the
    // exact comparison below would then catch it.
    std::this_thread::sleep_for(300ms);
    std::vector<int> codes;
    for (const auto& r : watcher.on("test/panel/event"))
        codes.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(r.payload)).object()["code"].toInt());
    EXPECT_EQ(codes, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p.status().eventsWaiting, 0u);
}

// A TCP server on loopback that accepts and then does what it is told.
class FakeBroker {
public:
    enum class Kind { garbage, midPacket, silent, connackThenGarbage };
    // The port is left at zero, so the system picks a free one and getsockname reads it back. The
    // thread starts last because serve() needs the listening socket.
    explicit FakeBroker(Kind kind) : kind_(kind)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 16);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The join comes before the closing: until serve() has ended, that thread may still use the
    // listening socket and add to clients_. This order is also why clients_ needs no lock.
    ~FakeBroker()
    {
        stop_ = true;
        thread_.join();
        for (int c : clients_)
            ::close(c);
        ::close(fd_);
    }
    int port() const { return port_; }
    int accepted() const { return accepted_; }

private:
    // Takes one client at a time: accept, read the first bytes, answer by kind, then close or keep
    // the connection.
    void serve()
    {
        // A fixed seed gives the same garbage in each run. It carries on from one connection to
        // the next, so a reconnecting client gets different bytes.
        uint32_t seed = 12345;
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms limit lets the loop see stop_ when nobody connects.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            ++accepted_;
            char in[512];
            pollfd q{c, POLLIN, 0};
            // Waits at most a second for the client's first bytes, so one that sends nothing can't
            // hold up the loop for good. What is read is dropped.
            if (::poll(&q, 1, 1000) > 0) {
                [[maybe_unused]] const ssize_t r = ::read(c, in, sizeof in); // the CONNECT
            }
            std::string out;
            switch (kind_) {
            case Kind::garbage:
                for (int i = 0; i < 4096; ++i) {
                    seed = seed * 1103515245u + 12345u;
                    out += static_cast<char>(seed >> 24);
                }
                break;
            case Kind::midPacket:
                // The lengths are given explicitly because the bytes include zeros, where a plain
                // C string would end. The header announces two more bytes and only one follows.
                out = std::string("\x20\x02\x00", 3); // a CONNACK cut short, then the close
                break;
            // Nothing is written and the connection stays open, so only the client's own timeout
            // can end it.
            case Kind::silent:
                break;
            case Kind::connackThenGarbage:
                out = std::string("\x20\x02\x00\x00", 4) + std::string("\xf3\xff\xff\xff\x7f junk", 10);
                break;
            }
            [[maybe_unused]] ssize_t w = ::write(c, out.data(), out.size());
            // Closed here and not put in clients_, so the destructor doesn't close the same
            // descriptor a second time.
            if (kind_ == Kind::midPacket)
                ::close(c);
            else
                clients_.push_back(c); // held open, never answered again
        }
    }
    Kind kind_;
    int fd_ = -1, port_ = 0;
    // Set by the test's thread and read by serve(), and accepted_ the other way round, hence the
    // atomics.
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::vector<int> clients_;
    std::thread thread_;
};

TEST_F(MqttPublisher, ABrokerThatTalksNonsenseOrNothingCostsAReconnectAndNothingElse)
{
    struct Case {
        FakeBroker::Kind kind;
        const char* name;
    };
    const Case cases[] = {
        {FakeBroker::Kind::garbage, "garbage"},
        {FakeBroker::Kind::midPacket, "closed in the middle of a packet"},
        {FakeBroker::Kind::silent, "accepts and never answers"},
        {FakeBroker::Kind::connackThenGarbage, "accepts the login, then garbage"},
    };
    for (const Case& c : cases) {
        FakeBroker fake(c.kind);
        mqtt::Config config;
        config.host = "127.0.0.1";
        config.port = fake.port();
        config.clientId = "fake";
        config.prefix = "test/fake";
        LogLines log;
        mqtt::PublisherOptions o = options(log);
        o.connectTimeoutMs = 1000;
        o.answerTimeoutMs = 1000;
        // A spool for each kind: with a shared one, the 50 events left by one case would add to
        // the next and the exact count of 50 below would fail.
        o.spoolPath = dir_ + "/events-" + std::to_string(static_cast<int>(c.kind));
        // Short waits, so that three connections fit in the 8 s below. Even the silent broker,
        // costing a 1 s timeout each time, should see the third after about 3 s.
        o.firstRetryMs = 300;
        o.maxRetryMs = 600;
        // Held by pointer so that the test can destroy it at a chosen moment and time the stop,
        // while the fake broker is still running.
        auto p = std::make_unique<mqtt::Publisher>(config, o);
        // Feeding it never waits, whatever the broker does.
        for (int i = 0; i < 50; ++i) {
            p->offerState("{\"x\":" + QByteArray::number(i) + "}", QByteArray::number(i), "F", 1);
            p->addEvent("{\"type\":\"warning\",\"code\":" + QByteArray::number(i) + "}");
        }
        EXPECT_TRUE(waitUntil([&] { return fake.accepted() >= 3; }, 8s)) << c.name << ": " << log.all();
        const mqtt::Status s = p->status();
        // One that took the login may be connected again for a moment; the others never.
        if (c.kind != FakeBroker::Kind::connackThenGarbage) {
            EXPECT_NE(s.state, mqtt::LinkState::connected) << c.name;
        }
        EXPECT_GE(s.attempts, 3u) << c.name;
        EXPECT_FALSE(log.all().empty()) << c.name;
        EXPECT_NE(log.all().find("trying again"), std::string::npos) << c.name << ": " << log.all();
        // No fake broker ever acknowledges an event, so all 50 must still be waiting, even for the
        // one that accepted the login.
        EXPECT_EQ(s.eventsWaiting, 50u) << c.name << ": nothing is lost";
        const int64_t before = simtest::steadyNowMs();
        p.reset();
        EXPECT_LT(simtest::steadyNowMs() - before, 3500) << c.name << ": the stop is bounded";
        std::printf("%s: %s", c.name, log.all().c_str());
    }
}

} // namespace
