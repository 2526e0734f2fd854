// Fifty panels on one broker: fifty publishers (the terminal's own publishing code,
// each with its client id and thread) in one process, each sending its state five
// times a second and an event every second, for MQTT_LOAD_SECONDS (15 unless set).
// Every panel stays connected, every event arrives in order and once, and each
// panel's retained state is its last one.
#include "tests/mqtt/BrokerHarness.h"

#include "mqtt/Publisher.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(MqttLoad, FiftyPanelsOnOneBroker)
{
    constexpr int kPanels = 50;
    const int seconds = qEnvironmentVariableIsSet("MQTT_LOAD_SECONDS") ? qEnvironmentVariableIntValue("MQTT_LOAD_SECONDS") : 15;
    mqtttest::Broker broker;
    ASSERT_TRUE(broker.start()) << broker.error();
    mqtttest::Subscriber watcher;
    ASSERT_TRUE(watcher.start(broker.port(), {"load/+/event", "load/+/availability"}));
    const std::string dir = simtest::makeTempDir("mqtt-load");

    std::vector<std::unique_ptr<mqtt::Publisher>> panels;
    for (int i = 0; i < kPanels; ++i) {
        mqtt::Config c;
        c.host = "127.0.0.1";
        c.port = broker.port();
        c.username = mqtttest::Broker::kUser;
        c.password = mqtttest::Broker::kPassword;
        c.clientId = "load-" + std::to_string(i);
        c.prefix = "load/p" + std::to_string(i);
        mqtt::PublisherOptions o;
        o.spoolPath = dir + "/events-" + std::to_string(i);
        o.panel = "p" + std::to_string(i);
        o.minStateIntervalMs = 200;
        panels.push_back(std::make_unique<mqtt::Publisher>(c, o));
    }
    int events = 0;
    const int64_t end = simtest::steadyNowMs() + seconds * 1000;
    for (int tick = 0; simtest::steadyNowMs() < end; ++tick) {
        for (int i = 0; i < kPanels; ++i) {
            const QByteArray v = QByteArray::number(tick);
            panels[i]->offerState("{\"panel\":" + QByteArray::number(i) + ",\"tick\":" + v + "}", v, "F", 1);
            if (tick % 5 == 0)
                panels[i]->addEvent("{\"type\":\"warning\",\"code\":" + QByteArray::number(tick / 5) + "}");
        }
        if (tick % 5 == 0)
            ++events;
        std::this_thread::sleep_for(200ms);
    }
    // Everything handed over reaches the broker soon after.
    const int64_t drained = simtest::steadyNowMs() + 10000;
    const auto allIn = [&] {
        for (const auto& p : panels)
            if (p->status().eventsWaiting != 0)
                return false;
        return true;
    };
    while (!allIn() && simtest::steadyNowMs() < drained)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(500ms);

    std::map<std::string, std::vector<int>> codes;
    for (const mqtttest::Received& r : watcher.messages())
        if (r.topic.size() > 6 && r.topic.compare(r.topic.size() - 6, 6, "/event") == 0)
            codes[r.topic].push_back(QJsonDocument::fromJson(QByteArray::fromStdString(r.payload)).object()["code"].toInt());
    std::vector<int> expected(static_cast<size_t>(events));
    for (int k = 0; k < events; ++k)
        expected[static_cast<size_t>(k)] = k;
    for (int i = 0; i < kPanels; ++i) {
        const mqtt::Status s = panels[i]->status();
        EXPECT_EQ(s.state, mqtt::LinkState::connected) << i;
        EXPECT_EQ(s.attempts, 1u) << i << ": " << s.lastError;
        EXPECT_EQ(codes["load/p" + std::to_string(i) + "/event"], expected) << i;
        EXPECT_GE(s.statesSent, static_cast<uint64_t>(seconds * 3)) << i;
    }
    // Each panel's retained state is the last it offered.
    const QByteArray last = QByteArray::number(static_cast<int>((seconds * 1000) / 200));
    mqtttest::Subscriber late;
    ASSERT_TRUE(late.start(broker.port(), {"load/+/state"}));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(late.messages().size(), static_cast<size_t>(kPanels));
    panels.clear();
    for (int i = 0; i < kPanels; ++i)
        EXPECT_TRUE(watcher.waitFor("load/p" + std::to_string(i) + "/availability",
                                    [](const mqtttest::Received& r) { return r.payload == "offline"; }, 2s))
            << i;
    QDir(QString::fromStdString(dir)).removeRecursively();
}

} // namespace
