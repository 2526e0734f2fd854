// TervelDryer --mqtt as its own process on dryer-sim, publishing to a real Mosquitto
// started by the test: the state matches the simulator's image, a warning arrives
// within a second, warnings while the broker is away arrive in order once it is back,
// a killed terminal shows offline, and configs it cannot use leave it running without.
#include "tests/mqtt/BrokerHarness.h"

#include <QByteArray>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using mqtttest::Broker;
using mqtttest::Received;
using mqtttest::Subscriber;

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Drops the first word of the simulator's answer and reads the rest as hex bytes: ok 00 d5 gives 0
// and 213.
std::vector<int> bytesOf(const std::string& answer)
{
    std::vector<int> out;
    std::istringstream in(answer.substr(answer.find(' ') + 1));
    std::string h;
    while (in >> h)
        out.push_back(std::stoi(h, nullptr, 16));
    return out;
}

// The link monitor's time of the first status frame after `after` carrying node/code.
int64_t frameTime(const std::string& log, int64_t after, int node, int code)
{
    std::istringstream in(log);
    std::string line;
    const std::string wanted = "warning=" + std::to_string(node) + "/" + std::to_string(code);
    while (std::getline(in, line))
        if (line.rfind("rx ", 0) == 0 && line.find(wanted) != std::string::npos) {
            // The three characters of "rx " are skipped; the number behind them is the time, on
            // the same scale as after.
            const int64_t t = std::strtoll(line.c_str() + 3, nullptr, 10);
            if (t >= after)
                return t;
        }
    return -1;
}

// A payload that is no JSON gives an empty object, so the match functions can look into any
// message, plain online or offline texts included.
const QJsonObject json(const Received& r) { return QJsonDocument::fromJson(QByteArray::fromStdString(r.payload)).object(); }

// Holds one broker, one simulator and one terminal per test. SetUp starts the first two; the test
// starts the terminal itself, since it first chooses the config and often a subscriber that has to
// be listening before. The terminal's root, logs and config lie in dir_, which stays the same over
// a second start within a test.
class MqttEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = simtest::makeTempDir("mqtt-e2e");
        ASSERT_FALSE(dir_.empty());
        ASSERT_TRUE(broker_.start()) << broker_.error();
        ASSERT_TRUE(sim_.start()) << sim_.stderrText();
    }
    void TearDown() override
    {
        // The terminal stops while the simulator is still up, and the folder goes last, once
        // neither of them runs. The broker has a folder of its own and ends in its destructor.
        terminal_.stop();
        sim_.stop();
        if (qEnvironmentVariableIsEmpty("MQTT_TEST_KEEP"))
            QDir(QString::fromStdString(dir_)).removeRecursively();
    }
    // Writes over the same mqtt.conf each time, with the broker's current port, so call it after
    // the broker has started. The mode defaults to 0600, as readConfig refuses a file that others
    // can read.
    std::string writeConfig(const std::string& password, mode_t mode = 0600)
    {
        const std::string path = dir_ + "/mqtt.conf";
        std::ofstream(path) << "# test broker\nhost = 127.0.0.1\nport = " << broker_.port() << "\nusername = "
                            << Broker::kUser << "\npassword = " << password << "\nprefix = " << prefix_
                            << "\nclient_id = e2e-panel\n";
        ::chmod(path.c_str(), mode);
        return path;
    }
    void startTerminal(const std::string& config, const std::vector<std::string>& extra = {},
                       const std::vector<std::string>& env = {})
    {
        // The root is the same on each start, which is what lets a second terminal find the events
        // a first one kept.
        std::vector<std::string> args = {"--port", sim_.linkPath(), "--root", dir_ + "/root", "--mqtt", config};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen"};
        environment.insert(environment.end(), env.begin(), env.end());
        ASSERT_TRUE(terminal_.start(TERVEL_DRYER_BINARY, args, dir_ + "/terminal.out", dir_ + "/terminal.err",
                                    environment));
    }
    std::string terminalErr() const { return readFile(dir_ + "/terminal.err"); }
    bool waitForErr(const std::string& text, std::chrono::milliseconds timeout)
    {
        const int64_t end = simtest::steadyNowMs() + timeout.count();
        while (simtest::steadyNowMs() < end) {
            if (terminalErr().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // Takes the warnings only, in order of arrival, and keeps repeats, so a count of them shows an
    // event sent twice.
    std::vector<QJsonObject> warningsOn(const Subscriber& s) const
    {
        std::vector<QJsonObject> out;
        for (const Received& r : s.on(prefix_ + "/event"))
            if (json(r)["type"].toString() == "warning")
                out.push_back(json(r));
        return out;
    }

    const std::string prefix_ = "farm/dryer-e2e";
    std::string dir_;
    Broker broker_;
    simtest::SimProcess sim_;
    simtest::ChildProcess terminal_;
};

TEST_F(MqttEndToEnd, StateMatchesTheSimulatorAndAWarningArrivesWithinASecond)
{
    Subscriber watcher;
    // Subscribed before the terminal starts, so the first state comes live and with the retained
    // flag clear.
    ASSERT_TRUE(watcher.start(broker_.port(), {prefix_ + "/#", "homeassistant/#"}));
    // These two offsets hold tenths, high byte first: 213 is stored as 00 D5 and has to be
    // published as 21.3, which is the value waited for below.
    ASSERT_EQ(sim_.command("setbe16 191 213").substr(0, 2), "ok");
    ASSERT_EQ(sim_.command("setbe16 189 155").substr(0, 2), "ok");
    ASSERT_EQ(sim_.command("set16 89 123").substr(0, 2), "ok");
    startTerminal(writeConfig(Broker::kPassword), {"--link-log", dir_ + "/link.log"});

    Received state;
    ASSERT_TRUE(watcher.waitFor(prefix_ + "/state", [](const Received& r) { return json(r)["moisture"]["in"].toDouble() == 21.3; },
                                10s, &state))
        << terminalErr();
    EXPECT_TRUE(state.retained == false) << "a live message, not the retained copy";
    const QJsonObject s = json(state);
    const auto be = [&](int offset) {
        const std::vector<int> b = bytesOf(sim_.command("get " + std::to_string(offset) + " 2"));
        return b.size() == 2 ? (b[0] << 8 | b[1]) : -1;
    };
    // Low byte first and signed: F6 FF is -10, which without the cast would read 65526.
    const auto le = [&](int offset) {
        const std::vector<int> b = bytesOf(sim_.command("get " + std::to_string(offset) + " 2"));
        return b.size() == 2 ? static_cast<int16_t>(b[0] | b[1] << 8) : -1;
    };
    EXPECT_DOUBLE_EQ(s["moisture"]["in"].toDouble(), be(191) / 10.0);
    EXPECT_DOUBLE_EQ(s["moisture"]["out"].toDouble(), be(189) / 10.0);
    EXPECT_DOUBLE_EQ(s["moisture"]["setpoint"].toDouble(), be(199) / 10.0);
    EXPECT_EQ(s["grainTemperatures"].toArray()[0].toInt(), le(89));
    EXPECT_EQ(s["link"]["state"].toString(), "ok");
    EXPECT_FALSE(s["alarm"].toBool());
    const std::vector<int> count = bytesOf(sim_.command("get 3 1"));
    ASSERT_EQ(count.size(), 1u);
    // The byte at offset 3 is an index into this table, not the number itself: 4 means six
    // plenums. The check after it keeps the index inside the five entries.
    const int plenumsOfCode[] = {1, 2, 3, 4, 6};
    ASSERT_LT(count[0], 5);
    EXPECT_EQ(s["plenums"].toArray().size(), plenumsOfCode[count[0]]);

    // At most once a second while the model moves; nothing while nothing but the times
    // changes.
    std::this_thread::sleep_for(3s);
    std::vector<int64_t> arrivals;
    for (const Received& r : watcher.on(prefix_ + "/state"))
        arrivals.push_back(r.monoMs);
    // At least three arrivals give two gaps to judge; 900 instead of 1000 ms leaves room for
    // uneven delivery.
    ASSERT_GE(arrivals.size(), 3u);
    for (size_t i = 1; i < arrivals.size(); ++i)
        EXPECT_GE(arrivals[i] - arrivals[i - 1], 900) << i;
    ASSERT_EQ(sim_.command("model off").substr(0, 2), "ok");
    // A state held back by the once-a-second limit can still come out after the model stops; it
    // has to be in before the count is taken.
    std::this_thread::sleep_for(1500ms);
    const size_t frozen = watcher.on(prefix_ + "/state").size();
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(watcher.on(prefix_ + "/state").size(), frozen) << "the same values are not sent again";
    ASSERT_EQ(sim_.command("model on").substr(0, 2), "ok");

    // Availability and discovery, retained: a dashboard that starts later gets them.
    Subscriber late;
    ASSERT_TRUE(late.start(broker_.port(), {prefix_ + "/availability", prefix_ + "/state", "homeassistant/#"}));
    // The broker sets the retained flag on a stored message it sends for a new subscription, so
    // the flag proves that these were not just published.
    EXPECT_TRUE(late.waitFor(prefix_ + "/availability", [](const Received& r) { return r.payload == "online" && r.retained; }, 3s));
    EXPECT_TRUE(late.waitFor(prefix_ + "/state", [](const Received& r) { return r.retained; }, 3s));
    int discovered = 0;
    // Empty payloads are removals, not sensors, and are left out of the count.
    for (const Received& r : late.messages())
        if (r.topic.rfind("homeassistant/", 0) == 0 && !r.payload.empty()) {
            ++discovered;
            EXPECT_EQ(json(r)["state_topic"].toString().toStdString(), prefix_ + "/state") << r.topic;
        }
    EXPECT_GE(discovered, 8) << "moisture in and out, three grain temperatures, a plenum, status, alarm";

    // A warning: from the frame that carries it to the broker.
    watcher.clear();
    // The list is cleared and the time taken before the command, so neither an older event nor an
    // older frame can pass for the answer.
    const int64_t commanded = simtest::steadyNowMs();
    ASSERT_EQ(sim_.command("warn 14 5").substr(0, 2), "ok");
    Received event;
    ASSERT_TRUE(watcher.waitFor(prefix_ + "/event", [](const Received& r) { return json(r)["type"].toString() == "warning"; }, 3s,
                                &event))
        << terminalErr();
    // The terminal reads what the simulator sent once per 350 ms cycle; from that frame
    // (the link monitor's time) to the broker is ours.
    std::this_thread::sleep_for(300ms);
    const int64_t frame = frameTime(readFile(dir_ + "/link.log"), commanded, 14, 5);
    ASSERT_GT(frame, 0) << readFile(dir_ + "/link.log").substr(0, 2000);
    // The two limits split the way: 1000 ms from the frame to the subscriber, 2000 ms from the
    // command, which includes the wait for the terminal's next read.
    EXPECT_LT(event.monoMs - frame, 1000);
    EXPECT_LT(event.monoMs - commanded, 2000);
    const QJsonObject e = json(event);
    EXPECT_EQ(e["node"].toInt(), 14);
    EXPECT_EQ(e["code"].toInt(), 5);
    EXPECT_EQ(e["nodeName"].toString(), "MAIN I/O");
    // Node and code as two hex digits each: 14 and 5 make 0E05.
    EXPECT_TRUE(e["text"].toString().startsWith("0E05")) << e["text"].toString().toStdString();
    EXPECT_TRUE(e["time"].toString().endsWith("Z"));
    EXPECT_TRUE(watcher.waitFor(prefix_ + "/state", [](const Received& r) {
        return json(r)["alarm"].toBool() && json(r)["warning"]["code"].toInt() == 5;
    }, 3s));
    // The same warning for a dryer that stops is a shutdown.
    ASSERT_EQ(sim_.command("shutdown 14 5").substr(0, 2), "ok");
    EXPECT_TRUE(watcher.waitFor(prefix_ + "/event", [](const Received& r) { return json(r)["type"].toString() == "shutdown"; }, 3s));
    // warn and shutdown name the same 14/5, so the second adds an event of another type and no
    // second warning.
    EXPECT_EQ(warningsOn(watcher).size(), 1u) << "the warning stayed the same one";
}

TEST_F(MqttEndToEnd, WarningsWhileTheBrokerIsAwayArriveInOrderOnceWhenItIsBack)
{
    startTerminal(writeConfig(Broker::kPassword));
    {
        // Waits until the terminal is connected, or the stop below would not break a connection
        // but keep a first one from ever coming about. The block ends this subscriber before the
        // broker goes.
        Subscriber first;
        ASSERT_TRUE(first.start(broker_.port(), {prefix_ + "/availability"}));
        ASSERT_TRUE(first.waitFor(prefix_ + "/availability", [](const Received& r) { return r.payload == "online"; }, 10s))
            << terminalErr();
    }
    broker_.stop();
    const std::pair<int, int> warnings[] = {{14, 5}, {2, 3}, {15, 1}};
    // 800 ms spans two 350 ms cycles, so the terminal sees each warning and each clear. The clear
    // between two warnings ends the one before.
    for (const auto& [node, code] : warnings) {
        ASSERT_EQ(sim_.command("warn " + std::to_string(node) + " " + std::to_string(code)).substr(0, 2), "ok");
        std::this_thread::sleep_for(800ms);
        ASSERT_EQ(sim_.command("clear").substr(0, 2), "ok");
        std::this_thread::sleep_for(800ms);
    }
    std::this_thread::sleep_for(1s);
    ASSERT_NE(terminalErr().find("trying again"), std::string::npos) << terminalErr();
    // The broker keeps no session across the restart: what arrives comes from the
    // terminal's own keeping.
    ASSERT_TRUE(broker_.restart()) << broker_.error();
    Subscriber watcher;
    ASSERT_TRUE(watcher.start(broker_.port(), {prefix_ + "/event"}));
    // The terminal comes back only at its next retry, so the wait is long; the loop ends as soon
    // as three are there.
    const int64_t end = simtest::steadyNowMs() + 30000;
    while (warningsOn(watcher).size() < 3 && simtest::steadyNowMs() < end)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(1500ms); // time for a repeat to show if one were sent
    const std::vector<QJsonObject> got = warningsOn(watcher);
    ASSERT_EQ(got.size(), 3u) << terminalErr();
    std::set<int> seqs;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i]["node"].toInt(), warnings[i].first);
        EXPECT_EQ(got[i]["code"].toInt(), warnings[i].second);
        seqs.insert(got[i]["seq"].toInt());
    }
    EXPECT_EQ(seqs.size(), 3u);
    EXPECT_LT(got[0]["seq"].toInt(), got[2]["seq"].toInt());
    EXPECT_TRUE(terminal_.running());
}

TEST_F(MqttEndToEnd, EventsKeptWhileTheBrokerIsAwaySurviveAKilledTerminal)
{
    const std::string config = writeConfig(Broker::kPassword);
    startTerminal(config);
    {
        Subscriber first;
        ASSERT_TRUE(first.start(broker_.port(), {prefix_ + "/availability"}));
        ASSERT_TRUE(first.waitFor(prefix_ + "/availability", [](const Received& r) { return r.payload == "online"; }, 10s))
            << terminalErr();
    }
    broker_.stop();
    // No clear between the two: another node and code is a new warning by itself.
    ASSERT_EQ(sim_.command("warn 4 5").substr(0, 2), "ok");
    std::this_thread::sleep_for(800ms);
    ASSERT_EQ(sim_.command("warn 5 6").substr(0, 2), "ok");
    std::this_thread::sleep_for(800ms);
    ASSERT_EQ(sim_.command("clear").substr(0, 2), "ok");
    // Until a frame without the warning has been read: one left in the line would show
    // it to the next terminal as a warning of its own.
    std::this_thread::sleep_for(1200ms);
    // SIGKILL leaves no chance to save on the way out, so both events must be on disk by now. The
    // wait lets the old process end before a new one takes the same root and port.
    ASSERT_TRUE(terminal_.signal(SIGKILL));
    terminal_.wait(3000ms);
    startTerminal(config); // the same volume root
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(broker_.restart()) << broker_.error();
    Subscriber watcher;
    ASSERT_TRUE(watcher.start(broker_.port(), {prefix_ + "/event"}));
    const int64_t end = simtest::steadyNowMs() + 20000;
    while (warningsOn(watcher).size() < 2 && simtest::steadyNowMs() < end)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(1000ms);
    const std::vector<QJsonObject> got = warningsOn(watcher);
    std::string all;
    for (const QJsonObject& o : got)
        all += QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString() + "\n";
    // Exactly two: a missing one was not kept, a third was told again by the new terminal.
    ASSERT_EQ(got.size(), 2u) << all << terminalErr();
    EXPECT_EQ(got[0]["node"].toInt(), 4);
    EXPECT_EQ(got[1]["node"].toInt(), 5);
}

TEST_F(MqttEndToEnd, ABrokerThatHangsCostsTheLinkAndTheScreensNothing)
{
    const std::string config = writeConfig(Broker::kPassword);
    std::vector<std::string> args = {"--port", sim_.linkPath(), "--root", dir_ + "/root", "--mqtt", config};
    ASSERT_TRUE(terminal_.start(TERVEL_DRYER_BINARY, args, dir_ + "/terminal.out", dir_ + "/terminal.err",
                                {"QT_QPA_PLATFORM=offscreen", "TERVEL_REPORT_STATE=500"}));
    {
        Subscriber first;
        ASSERT_TRUE(first.start(broker_.port(), {prefix_ + "/availability"}));
        ASSERT_TRUE(first.waitFor(prefix_ + "/availability", [](const Received& r) { return r.payload == "online"; }, 10s))
            << terminalErr();
    }
    // The broker holds its connections and answers nothing while warnings come and go.
    broker_.freeze(true);
    const size_t framesBefore = sim_.frames().size();
    const size_t linesBefore = readFile(dir_ + "/terminal.out").size();
    // Four rounds of 1400 ms are 5600 ms, time for 16 cycles of 350 ms; more than 12 frames are
    // asked for below.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(sim_.command("warn 2 " + std::to_string(i + 1)).substr(0, 2), "ok");
        std::this_thread::sleep_for(700ms);
        ASSERT_EQ(sim_.command("clear").substr(0, 2), "ok");
        std::this_thread::sleep_for(700ms);
    }
    // Taken before the broker wakes, so the frames judged fell in the frozen time. The checks wait
    // until it is awake, so a failed one does not leave it frozen.
    const std::vector<simtest::LoggedFrame> frames = sim_.frames();
    broker_.freeze(false);
    // The link kept its 350 ms cycle.
    ASSERT_GT(frames.size(), framesBefore + 12);
    int64_t worstGap = 0;
    // Starts one past the first new frame, so both ends of each gap lie after the mark.
    for (size_t i = framesBefore + 1; i < frames.size(); ++i)
        worstGap = std::max(worstGap, frames[i].monoMs - frames[i - 1].monoMs);
    // 700 ms is two cycles: a gap that long means one was missed.
    EXPECT_LT(worstGap, 700);
    // The user-interface thread kept up: no event waited long in its queue.
    std::istringstream out(readFile(dir_ + "/terminal.out").substr(linesBefore));
    std::string line;
    int lines = 0;
    while (std::getline(out, line)) {
        const size_t at = line.find("lag-max-ms=");
        // The output is read from a byte offset that may fall inside a line; what is left of such
        // a line does not start with state and is skipped.
        if (line.rfind("state ", 0) != 0 || at == std::string::npos)
            continue;
        ++lines;
        EXPECT_LT(std::stoi(line.substr(at + 11)), 200) << line;
        EXPECT_NE(line.find("link=up"), std::string::npos) << line;
    }
    EXPECT_GE(lines, 8);
}

TEST_F(MqttEndToEnd, TheLinkLostAndBackAreEvents)
{
    Subscriber watcher;
    ASSERT_TRUE(watcher.start(broker_.port(), {prefix_ + "/event", prefix_ + "/state"}));
    startTerminal(writeConfig(Broker::kPassword));
    // Any state shows that the link and the broker connection both work, so what follows is a loss
    // and not a failed start.
    ASSERT_TRUE(watcher.waitFor(prefix_ + "/state", [](const Received&) { return true; }, 10s)) << terminalErr();
    // No command ends the silence: the simulator answers again by itself, which brings the
    // linkRestored awaited below.
    ASSERT_EQ(sim_.command("silence 11").substr(0, 2), "ok");
    Received lost, back;
    ASSERT_TRUE(watcher.waitFor(prefix_ + "/event", [](const Received& r) { return json(r)["type"].toString() == "linkLost"; },
                                13s, &lost));
    EXPECT_EQ(json(lost)["text"].toString(), "CONNECTION TO DRYER LOST!");
    EXPECT_TRUE(watcher.waitFor(prefix_ + "/state", [](const Received& r) {
        return json(r)["link"]["state"].toString() == "lost" && json(r)["alarm"].toBool();
    }, 3s));
    ASSERT_TRUE(watcher.waitFor(prefix_ + "/event", [](const Received& r) { return json(r)["type"].toString() == "linkRestored"; },
                                5s, &back));
    EXPECT_GT(back.monoMs, lost.monoMs);
    EXPECT_GT(json(back)["seq"].toInt(), json(lost)["seq"].toInt());
}

TEST_F(MqttEndToEnd, AKilledTerminalShowsOffline)
{
    Subscriber watcher;
    ASSERT_TRUE(watcher.start(broker_.port(), {prefix_ + "/availability"}));
    startTerminal(writeConfig(Broker::kPassword));
    ASSERT_TRUE(watcher.waitFor(prefix_ + "/availability", [](const Received& r) { return r.payload == "online"; }, 10s))
        << terminalErr();
    // A killed process sends nothing more, so the offline has to be the last will it left with the
    // broker, published when the connection breaks.
    ASSERT_TRUE(terminal_.signal(SIGKILL));
    EXPECT_TRUE(watcher.waitFor(prefix_ + "/availability", [](const Received& r) { return r.payload == "offline"; }, 5s));
    // Retained: a dashboard that looks later sees it too.
    Subscriber late;
    ASSERT_TRUE(late.start(broker_.port(), {prefix_ + "/availability"}));
    EXPECT_TRUE(late.waitFor(prefix_ + "/availability", [](const Received& r) { return r.payload == "offline" && r.retained; }, 3s));
}

TEST_F(MqttEndToEnd, AWrongPasswordIsLoggedAndRetriedNoFasterThanTheBackoff)
{
    // No subscriber in this test: the broker's log counts connections from anyone, and one of ours
    // would spoil the number of attempts.
    startTerminal(writeConfig("not-the-password"));
    ASSERT_TRUE(waitForErr("not authorised", 5s)) << terminalErr();
    std::this_thread::sleep_for(6500ms);
    const size_t attempts = broker_.connectionsLogged();
    // A client that retried without a pause would log far more than four in this time; fewer than
    // three would mean it gave up or waits too long.
    EXPECT_GE(attempts, 3u) << broker_.logText();
    EXPECT_LE(attempts, 4u) << broker_.logText();
    EXPECT_NE(terminalErr().find("trying again in"), std::string::npos);
    EXPECT_EQ(terminalErr().find("not-the-password"), std::string::npos) << "the password is never logged";
    EXPECT_TRUE(terminal_.running());
}

TEST_F(MqttEndToEnd, AConfigItCannotUseIsToldAndTheTerminalRunsOnWithoutMqtt)
{
    struct Case {
        const char* name;
        // Called only when its turn comes: three of the cases write the same mqtt.conf, so making
        // them all at once would leave each with the last one's content and mode.
        std::function<std::string()> make;
        const char* told;
    };
    const Case cases[] = {
        {"missing", [&] { return dir_ + "/none.conf"; }, "No such file"},
        {"malformed", [&] {
             const std::string p = writeConfig(Broker::kPassword);
             std::ofstream(p, std::ios::app) << "broker = elsewhere\n";
             return p;
         }, "unknown key \"broker\""},
        {"readable by others", [&] { return writeConfig(Broker::kPassword, 0644); }, "mode 644"},
        {"symbolic link", [&] {
             const std::string p = writeConfig(Broker::kPassword);
             const std::string link = dir_ + "/link.conf";
             ::unlink(link.c_str());
             // EXPECT, since ASSERT returns without a value and cannot stand in a function that
             // returns a string.
             EXPECT_EQ(::symlink(p.c_str(), link.c_str()), 0);
             return link;
         }, "symbolic link"},
    };
    for (const Case& c : cases) {
        const std::string config = c.make();
        const size_t framesBefore = sim_.frames().size();
        startTerminal(config);
        EXPECT_TRUE(waitForErr("MQTT not started", 5s)) << c.name << ": " << terminalErr();
        EXPECT_NE(terminalErr().find(c.told), std::string::npos) << c.name << ": " << terminalErr();
        EXPECT_EQ(terminalErr().find(Broker::kPassword), std::string::npos) << c.name;
        // The link runs as ever.
        EXPECT_TRUE(sim_.waitForFrame([](const simtest::LoggedFrame&) { return true; }, 5s, framesBefore + 5)) << c.name;
        EXPECT_TRUE(terminal_.running()) << c.name;
        // Must end before the next round, which uses the same simulator line, root and log files.
        terminal_.stop();
        // No terminal in this loop may have so much as tried to connect.
        EXPECT_EQ(broker_.connectionsLogged(), 0u) << c.name;
    }
}

TEST_F(MqttEndToEnd, ALibmosquittoThatCannotBeLoadedIsToldAndTheTerminalRunsOnWithoutMqtt)
{
    // A broken libmosquitto.so.1 found first: the terminal starts all the same, since
    // the library is loaded only for --mqtt, and says why MQTT is missing.
    const std::string libs = dir_ + "/lib";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(libs)));
    // The loader finds this one by name in LD_LIBRARY_PATH ahead of the system folders, and plain
    // text is no library it can load.
    std::ofstream(libs + "/libmosquitto.so.1") << "not a shared object\n";
    startTerminal(writeConfig(Broker::kPassword), {}, {"LD_LIBRARY_PATH=" + libs});
    ASSERT_TRUE(waitForErr("MQTT not started: libmosquitto.so.1 could not be loaded: ", 5s)) << terminalErr();
    EXPECT_TRUE(sim_.waitForFrame([](const simtest::LoggedFrame&) { return true; }, 5s, sim_.frames().size() + 5));
    EXPECT_TRUE(terminal_.running()) << terminalErr();
    EXPECT_EQ(broker_.connectionsLogged(), 0u);
}

} // namespace
