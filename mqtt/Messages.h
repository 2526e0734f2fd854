#pragma once
// What the terminal publishes, built apart from the broker so that tests check it as
// data: the topics, the state message (the remote view's /api/state), the events and
// Home Assistant's discovery messages.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace dryer {
struct DryerState;
struct LinkState;
} // namespace dryer

namespace mqtt {

struct Topics {
    explicit Topics(const std::string& prefix)
        : state(prefix + "/state"), event(prefix + "/event"), availability(prefix + "/availability")
    {
    }
    std::string state, event, availability;
};

constexpr const char* kDiscoveryPrefix = "homeassistant";

// The state message from one copy of the status image (user-interface thread: it
// reads the texts the screens show).
QJsonObject stateObject(const dryer::DryerState& s, const dryer::LinkState& link, bool siUnits, int64_t nowUtcMs);
// The same values without the times that move with every frame, to tell whether the
// state changed.
QJsonObject comparableState(QJsonObject state);
QByteArray compact(const QJsonObject& o);

// What the panel looks like to the event watch, taken every 100 ms.
struct Look {
    int node = 0;   // the current warning, (0, 0) none
    int code = 0;
    bool running = false;
    bool linkLost = false;
    int64_t nowMs = 0; // a steady clock
};

enum class EventKind { warning, shutdown, linkLost, linkRestored };
const char* kindName(EventKind k);

struct Occurrence {
    EventKind kind;
    int node = 0;
    int code = 0;
    bool operator==(const Occurrence&) const = default;
};

// Turns the looks into events: a warning the panel did not show at the previous look
// (a new node and code); a shutdown when the dryer stops running with a warning shown
// (the stop and the warning may come a frame or two apart); the link lost and back.
class EventWatch {
public:
    std::vector<Occurrence> look(const Look& now);

private:
    bool seen_ = false;
    Look last_;
    int64_t stoppedAtMs_ = -1;  // when running fell and no shutdown was told for it yet
};

// The event's payload: type, time (UTC), node, its name, code and the warning's text.
QJsonObject eventObject(const Occurrence& o, int64_t utcMs, const QString& nodeName, const QString& text);
// The texts for an occurrence, from the panel's language (user-interface thread).
QJsonObject describeEvent(const Occurrence& o, int64_t utcMs);

struct Message {
    std::string topic;
    QByteArray payload;
};

// Home Assistant's discovery messages (retained) for the main values of the state
// message: moisture in and out, the grain temperatures, each plenum's temperature, the
// status line and the alarm. Plenums beyond `plenums` (up to six) get an empty
// payload, which takes them out of Home Assistant.
std::vector<Message> discoveryMessages(const std::string& prefix, const std::string& panel, const QString& units,
                                       int plenums);

} // namespace mqtt
