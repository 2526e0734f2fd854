// The MQTT config file, the event watch, the events' spool on disk and the messages,
// without a broker.
#include "mqtt/Config.h"
#include "mqtt/Messages.h"
#include "mqtt/Publisher.h"
#include "mqtt/Spool.h"

#include "tests/support/SimHarness.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using mqtt::Config;

TEST(MqttConfig, ParsesKeysDefaultsAndRefusesWhatIsWrong)
{
    // The default prefix and client id are built from this name, so it is asked for rather than
    // written into the checks below.
    const std::string name = mqtt::panelName();
    struct Case {
        const char* text;
        bool ok;
        const char* errorHas; // when refused
    };
    // For a refused text, errorHas is the part of the message that tells which rule it broke.
    // Ports are tried on both sides of the range, 0 below and 70000 above 65535, and 18x shows
    // that a number with a tail is not read as 18.
    const Case cases[] = {
        {"host = broker.farm.lan\n", true, ""},
        {"# the farm's broker\n  host=10.0.0.5   # trailing note\n\nport = 1884\n", true, ""},
        {"host = b\ncafile = /etc/ca.crt\n", true, ""},
        {"host = b\nusername = panel\npassword = s3cr=t#x\n", true, ""},
        {"", false, "host is missing"},
        {"port = 1883\n", false, "host is missing"},
        {"host = b\npasword = hunter2\n", false, "unknown key \"pasword\""},
        {"host = b\nport = 0\n", false, "port must be"},
        {"host = b\nport = 70000\n", false, "port must be"},
        {"host = b\nport = 18x\n", false, "port must be"},
        {"host = b\nhost = c\n", false, "given twice"},
        {"host\n", false, "line 1: expected key = value"},
        {"host = b\npassword = hunter2\n", false, "without username"},
        {"host = b\ncafile = ca\ncertfile = c\n", false, "go together"},
        {"host = b\ncertfile = c\nkeyfile = k\n", false, "need cafile"},
        {"host = b\nprefix = farm/+/x\n", false, "prefix"},
        {"host = b\nprefix = /farm\n", false, "prefix"},
        {"host = b\nprefix = farm//x\n", false, "prefix"},
        {"host = b\nusername = \n", false, "has no value"},
        {"host = b\nusername = a\x01" "b\n", false, "control characters"},
    };
    for (const Case& c : cases) {
        Config cfg;
        std::string error;
        EXPECT_EQ(mqtt::parseConfig(c.text, &cfg, &error), c.ok) << c.text << " -> " << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.errorHas), std::string::npos) << c.text << " -> " << error;
            // hunter2 stands in two refused texts, once under a misspelt key: the message may
            // quote the key but not the value.
            EXPECT_EQ(error.find("hunter2"), std::string::npos) << "the password never shows: " << error;
        }
    }

    Config cfg;
    std::string error;
    ASSERT_TRUE(mqtt::parseConfig("host = b\n", &cfg, &error));
    EXPECT_EQ(cfg.port, 1883);
    EXPECT_EQ(cfg.prefix, "tervel/" + name);
    EXPECT_EQ(cfg.clientId, "tervel-" + name);
    // With no port given, cafile alone moves the default from 1883 to 8883 and turns TLS on.
    ASSERT_TRUE(mqtt::parseConfig("host = b\ncafile = /ca.crt\nprefix = farm/dryer-3\nclient_id = d3\n", &cfg, &error));
    EXPECT_EQ(cfg.port, 8883);
    EXPECT_TRUE(cfg.tls());
    EXPECT_EQ(cfg.prefix, "farm/dryer-3");
    EXPECT_EQ(cfg.clientId, "d3");
    EXPECT_EQ(mqtt::brokerText(cfg), "b:8883 (TLS)");
    // Only the first = parts key from value: s3cr=t#x loses the part from # on and keeps its own
    // =.
    ASSERT_TRUE(mqtt::parseConfig("host = b\nusername = panel\npassword = s3cr=t#x\n", &cfg, &error));
    EXPECT_EQ(cfg.password, "s3cr=t") << "a # starts a comment, also in a value";
}

class MqttConfigFile : public ::testing::Test {
protected:
    void SetUp() override { dir_ = simtest::makeTempDir("mqtt-config"); }
    void TearDown() override { QDir(QString::fromStdString(dir_)).removeRecursively(); }
    std::string write(const std::string& name, const std::string& text, mode_t mode)
    {
        const std::string path = dir_ + "/" + name;
        // chmod sets the mode exactly, whatever the umask left when the stream created the file;
        // the modes are what these tests are about.
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
        return path;
    }
    std::string dir_;
};

TEST_F(MqttConfigFile, RefusesASymlinkAFileOthersCanReadAndWhatIsNoFile)
{
    const std::string good = write("good.conf", "host = b\nusername = u\npassword = hunter2\n", 0600);
    const std::string open644 = write("open.conf", "host = b\n", 0644);
    const std::string group640 = write("group.conf", "host = b\n", 0640);
    // The target is a file that would be accepted, so only the link itself can be the reason for a
    // refusal.
    const std::string link = dir_ + "/link.conf";
    ASSERT_EQ(::symlink(good.c_str(), link.c_str()), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, so this case also shows
    // that readConfig does not hang on one.
    const std::string fifo = dir_ + "/fifo.conf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // 70000 bytes are over the limit of 65536. As one long comment they would otherwise be refused
    // for the missing host, so the wording tells that the size was looked at.
    const std::string big = write("big.conf", std::string(70000, '#'), 0600);
    const std::string bad = write("bad.conf", "host = b\ncolour = red\n", 0600);
    struct Case {
        std::string path;
        bool ok;
        const char* errorHas;
    };
    const Case cases[] = {
        {good, true, ""},
        {open644, false, "mode 644"},
        {group640, false, "mode 640"},
        {link, false, "symbolic link"},
        {fifo, false, "not a regular file"},
        {dir_, false, "not a regular file"},
        {big, false, "larger than 64 KiB"},
        {bad, false, "bad.conf, line 2: unknown key \"colour\""},
        {dir_ + "/missing.conf", false, "No such file"},
    };
    for (const Case& c : cases) {
        Config cfg;
        std::string error;
        EXPECT_EQ(mqtt::readConfig(c.path, &cfg, &error), c.ok) << c.path << ": " << error;
        if (!c.ok)
            EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
        EXPECT_EQ(error.find("hunter2"), std::string::npos);
    }
}

TEST(MqttEventWatch, TellsEachWarningShutdownAndLinkChangeOnce)
{
    using mqtt::EventKind;
    using mqtt::Occurrence;
    // Node 0 with code 0 stands for no warning; ms is the clock handed to the watch, so no step
    // has to wait.
    struct Step {
        int node, code;
        bool running, lost;
        int64_t ms;
        std::vector<Occurrence> expected;
    };
    // The steps feed one watch, so each builds on those before it. A stop followed by a warning
    // makes a shutdown only when they are close: stopped at 1000 and warned at 1500 gives both
    // events, stopped at 1700 and warned at 4000 gives the warning alone. A warning already told
    // at 500 adds just the shutdown when the dryer stops at 600. Link events carry 0/0 even while
    // 7/1 stands.
    const std::vector<Step> steps = {
        {0, 0, true, false, 0, {}},
        {14, 5, true, false, 100, {{EventKind::warning, 14, 5}}},
        {14, 5, true, false, 200, {}},                          // still the same warning
        {4, 5, true, false, 300, {{EventKind::warning, 4, 5}}}, // another one
        {0, 0, true, false, 400, {}},
        {14, 5, true, false, 500, {{EventKind::warning, 14, 5}}}, // back again: told again
        {14, 5, false, false, 600, {{EventKind::shutdown, 14, 5}}},
        {14, 5, false, false, 700, {}},
        {0, 0, false, false, 800, {}},
        {0, 0, true, false, 900, {}},
        {0, 0, false, false, 1000, {}},                            // stopped: no warning yet
        {15, 2, false, false, 1500, {{EventKind::warning, 15, 2}, {EventKind::shutdown, 15, 2}}},
        {0, 0, true, false, 1600, {}},
        {0, 0, false, false, 1700, {}},                            // the operator stops it
        {7, 1, false, false, 4000, {{EventKind::warning, 7, 1}}},  // long after: no shutdown
        {7, 1, false, true, 4100, {{EventKind::linkLost, 0, 0}}},
        {7, 1, false, true, 4200, {}},
        {7, 1, false, false, 4300, {{EventKind::linkRestored, 0, 0}}},
    };
    mqtt::EventWatch watch;
    for (const Step& s : steps) {
        mqtt::Look look;
        look.node = s.node;
        look.code = s.code;
        look.running = s.running;
        look.linkLost = s.lost;
        look.nowMs = s.ms;
        EXPECT_EQ(watch.look(look), s.expected) << "at " << s.ms << " ms";
    }

    // A panel that starts on a stopped dryer with a warning tells the warning only.
    mqtt::EventWatch fresh;
    mqtt::Look look;
    look.node = 2;
    look.code = 5;
    EXPECT_EQ(fresh.look(look), (std::vector<Occurrence>{{EventKind::warning, 2, 5}}));
}

TEST(MqttEvents, PayloadCarriesTypeTimeNodeCodeAndText)
{
    // The last three digits of the time, 123, have to come back as .123, and the Z means UTC, so
    // the zone of the machine plays no part.
    const QJsonObject e = mqtt::eventObject({mqtt::EventKind::shutdown, 4, 5}, 1798934400123, "FAN/HEATER #3",
                                            "0405 HIGH LIMIT");
    EXPECT_EQ(e["type"].toString(), "shutdown");
    EXPECT_EQ(e["time"].toString(), "2027-01-03T00:00:00.123Z");
    EXPECT_EQ(e["node"].toInt(), 4);
    EXPECT_EQ(e["nodeName"].toString(), "FAN/HEATER #3");
    EXPECT_EQ(e["code"].toInt(), 5);
    EXPECT_EQ(e["text"].toString(), "0405 HIGH LIMIT");
}

class MqttSpool : public MqttConfigFile {
protected:
    // Text that is no JSON object gives an empty one, whose numbers read as 0, so a bad payload
    // fails the checks rather than the program.
    static QJsonObject parse(const QByteArray& b) { return QJsonDocument::fromJson(b).object(); }
    static QByteArray event(int n) { return "{\"type\":\"warning\",\"code\":" + QByteArray::number(n) + "}"; }
};

TEST_F(MqttSpool, KeepsOrderAcrossRestartsDropsTheOldestAndTellsHowMany)
{
    const std::string path = dir_ + "/mqtt-events";
    {
        // Room for three: the fourth event pushes out the first and the fifth the second, which
        // leaves 3, 4 and 5 and a drop count of 2. Leaving the block ends the first run.
        mqtt::Spool spool(path, 3);
        for (int i = 1; i <= 5; ++i)
            spool.add(event(i));
        EXPECT_EQ(spool.size(), 3u);
        EXPECT_EQ(spool.droppedTotal(), 2u);
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A new run finds the three newest, in order, and the count of the two lost.
    mqtt::Spool spool(path, 3);
    ASSERT_EQ(spool.size(), 3u);
    mqtt::Spool::Outgoing first = spool.front();
    QJsonObject o = parse(first.payload);
    EXPECT_EQ(o["code"].toInt(), 3);
    // The seq belongs to the event from the time it was added, not from when it is sent: the third
    // event keeps 3 although it is now first.
    EXPECT_EQ(o["seq"].toInt(), 3);
    EXPECT_EQ(o["dropped"].toInt(), 2);
    // acknowledge goes by seq. Were it to take whatever is in front, the second call would remove
    // event 4 unsent.
    spool.acknowledge(first.seq);
    spool.acknowledge(first.seq); // told twice: taken once
    ASSERT_EQ(spool.size(), 2u);
    o = parse(spool.front().payload);
    EXPECT_EQ(o["code"].toInt(), 4);
    EXPECT_FALSE(o.contains("dropped")) << "the count is told once";
    spool.add(event(6));
    // The next Spool reads the same file while this one is still alive, so the changes must be on
    // disk first.
    ASSERT_TRUE(spool.flush());

    mqtt::Spool again(path, 3);
    std::vector<int> codes, seqs;
    // front leaves the event in place; only acknowledge shortens the queue and lets the loop end.
    while (!again.empty()) {
        const mqtt::Spool::Outgoing e = again.front();
        codes.push_back(parse(e.payload)["code"].toInt());
        seqs.push_back(parse(e.payload)["seq"].toInt());
        again.acknowledge(e.seq);
    }
    EXPECT_EQ(codes, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(seqs, (std::vector<int>{4, 5, 6})) << "numbers go on across runs";
}

TEST_F(MqttSpool, ADamagedFileCostsOnlyItsBadLines)
{
    const std::string path = dir_ + "/mqtt-events";
    // Events 5 and 7 are whole. Event 6 has broken JSON, one line is no event and the last is cut
    // off as by a crash in mid-write: three bad lines, counted as dropped.
    std::ofstream(path) << "tervel-mqtt-events 1\nnext 8 dropped 0\n5 {\"code\":5}\n6 {\"code\":\nrubbish\n7 {\"code\":7}\n9 {\"co";
    mqtt::Spool spool(path);
    ASSERT_EQ(spool.size(), 2u);
    EXPECT_EQ(spool.droppedTotal(), 3u);
    EXPECT_EQ(parse(spool.front().payload)["code"].toInt(), 5);

    // The first line is not the spool's header, so even 1 {} is not taken for an event.
    std::ofstream(path) << "something else entirely\n1 {}\n";
    mqtt::Spool foreign(path);
    EXPECT_TRUE(foreign.empty());
}

TEST(MqttDiscovery, AnnouncesTheMainValuesOnTheStateTopic)
{
    const std::vector<mqtt::Message> msgs = mqtt::discoveryMessages("farm/d1", "d1", "C", 2);
    std::map<std::string, QJsonObject> byTopic;
    for (const mqtt::Message& m : msgs)
        byTopic[m.topic] = QJsonDocument::fromJson(m.payload).object();
    const std::string base = "homeassistant/sensor/tervel_d1/";
    for (const char* id : {"moisture_in", "moisture_out", "grain_temperature_1", "plenum_temperature_1",
                           "plenum_temperature_2", "status"}) {
        // Looked up with count first, since operator[] would add an empty object for a missing
        // topic.
        ASSERT_TRUE(byTopic.count(base + id + "/config")) << id;
        const QJsonObject c = byTopic[base + id + "/config"];
        EXPECT_EQ(c["state_topic"].toString(), "farm/d1/state");
        EXPECT_EQ(c["availability_topic"].toString(), "farm/d1/availability");
        EXPECT_EQ(c["device"]["identifiers"].toArray()[0].toString(), "tervel_d1");
        EXPECT_TRUE(c["value_template"].toString().contains("value_json."));
    }
    EXPECT_EQ(byTopic[base + "grain_temperature_1/config"]["unit_of_measurement"].toString(), QString::fromUtf8("°C"));
    // Ids count from 1 and the JSON array from 0, so plenum_temperature_2 reads plenums[1].
    EXPECT_EQ(byTopic[base + "plenum_temperature_2/config"]["value_template"].toString(),
              "{{ value_json.plenums[1].temperature }}");
    ASSERT_TRUE(byTopic.count("homeassistant/binary_sensor/tervel_d1/alarm/config"));
    // Plenums the dryer does not have are taken out of Home Assistant.
    for (const mqtt::Message& m : msgs)
        if (m.topic == base + "plenum_temperature_3/config")
            EXPECT_TRUE(m.payload.isEmpty());
}

TEST(MqttState, TheTimesAloneAreNoChange)
{
    QJsonObject a{{"time", "t1"}, {"moisture", QJsonObject{{"in", 20.1}}},
                  {"link", QJsonObject{{"state", "ok"}, {"lastGoodFrame", "x"}, {"secondsSinceLastGoodFrame", 0.3}}}};
    QJsonObject b = a;
    // Differs from a in time, lastGoodFrame and secondsSinceLastGoodFrame only, the three that
    // move on while the dryer stands still.
    b["time"] = "t2";
    b["link"] = QJsonObject{{"state", "ok"}, {"lastGoodFrame", "y"}, {"secondsSinceLastGoodFrame", 0.1}};
    EXPECT_EQ(mqtt::comparableState(a), mqtt::comparableState(b));
    b["moisture"] = QJsonObject{{"in", 20.2}};
    EXPECT_NE(mqtt::comparableState(a), mqtt::comparableState(b));
    b = a;
    b["link"] = QJsonObject{{"state", "lost"}};
    EXPECT_NE(mqtt::comparableState(a), mqtt::comparableState(b));
}

} // namespace
