#pragma once
// The terminal's side of MQTT, on the user-interface thread: once a second it builds
// the state message from its copy of the status image (as the remote view does), every
// 100 ms it looks for events, and it hands both to the publisher's thread. It puts the
// publisher's state into the system information dialog while it runs.
#include "mqtt/Messages.h"
#include "mqtt/Publisher.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

class QTimer;

namespace mqtt {

constexpr const char* kSpoolFileName = "mqtt-events";

class Bridge {
public:
    Bridge(Config config, PublisherOptions options);
    ~Bridge();

    // The 1 s tick: the state message, when it changed.
    void second();
    // The 100 ms tick: warnings, shutdowns and the link lost or back.
    void fast();
    Publisher& publisher() { return publisher_; }

private:
    Publisher publisher_;
    EventWatch watch_;
    QByteArray lastComparable_;
};

// Reads the config and starts publishing, fed by the two timers (the terminal's 1 s and
// 100 ms ticks, so that MQTT adds no wake-up of the user-interface thread). Null, and
// *error says why, when the config cannot be used; the terminal runs on without MQTT.
std::unique_ptr<Bridge> startMqtt(const std::string& configPath, const std::string& volumeRoot, QTimer* second,
                                  QTimer* fast, std::string* error);

} // namespace mqtt
