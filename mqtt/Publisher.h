#pragma once
// The MQTT client: a thread of its own that owns the connection to the broker. The
// user-interface thread hands it the state message and the events and never waits on
// it; a broker that is away, slow, refusing or talking nonsense costs that thread a
// reconnect later, nothing else. It only publishes: it subscribes to nothing, so
// nothing from the network reaches the dryer.
#include "mqtt/Config.h"
#include "mqtt/Messages.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mqtt {

enum class LinkState { connecting, connected, waiting, stopped };

struct Status {
    LinkState state = LinkState::connecting;
    std::string broker;     // host:port (TLS)
    std::string lastError;  // why the last attempt or connection failed; empty when none
    int retryInSeconds = 0; // while waiting
    size_t eventsWaiting = 0;
    uint64_t eventsDropped = 0; // since this run began, for want of room
    uint64_t eventsSent = 0;
    uint64_t statesSent = 0;
    uint64_t attempts = 0;
};

// What the system information dialog shows: the state, the broker, the events
// waiting, and why the last attempt failed (empty while connected).
std::vector<QString> statusLines(const Status& s);

struct PublisherOptions {
    std::string spoolPath;     // the events' file under the volume root
    std::string panel;         // the panel's name, for the discovery messages
    int64_t minStateIntervalMs = 1000;
    int64_t firstRetryMs = 1000;
    int64_t maxRetryMs = 60000;
    int64_t connectTimeoutMs = 10000; // no answer to CONNECT within this: give up
    int64_t answerTimeoutMs = 30000;  // a message the broker does not take within this
    int keepAliveSeconds = 30;
    bool discovery = true;
    // Told on the MQTT thread when the state changes (connected, refused, ...); the
    // line never holds the password.
    std::function<void(const std::string& line)> log;
};

class Publisher {
public:
    Publisher(Config config, PublisherOptions options);
    ~Publisher(); // stops: "offline" to the broker, then the connection closes
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // Any thread; none of them waits for the network.
    // The newest state message; sent when it differs from the last one sent (by
    // `comparable`), at most once per interval. units and plenums shape discovery.
    void offerState(QByteArray message, QByteArray comparable, QString units, int plenums);
    // An event object (type, time, node, ...); kept until the broker has it.
    void addEvent(QByteArray eventObject);
    Status status() const;
    const Config& config() const;

    // Stops the thread: waits for it at most `grace` (a resolver that hangs is left to
    // finish on its own).
    void stop(int64_t graceMs = 3000);

    struct Core;

private:
    Config config_;
    std::shared_ptr<Core> core_;
};

// libmosquitto's one-time start and end for the process.
void initialiseLibrary();

} // namespace mqtt
