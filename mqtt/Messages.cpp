/*
 * Builds what is sent over MQTT and decides when an event has happened. stateObject makes the full
 * state message and comparableState a reduced copy for telling whether it changed. EventWatch
 * compares successive snapshots and returns occurrences, which describeEvent turns into JSON with
 * names and texts. discoveryMessages makes the retained-style configuration entries by which Home
 * Assistant finds the sensors; their templates read fields of the state message, so the two must
 * change together.
 */
#include "mqtt/Messages.h"

#include "remote/State.h"

#include "link/DryerState.h"
#include "logs/ShutdownHistory.h"
#include "text/Text.h"
#include "status/WarningView.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace mqtt {

namespace off = dryer::off;

QJsonObject stateObject(const dryer::DryerState& s, const dryer::LinkState& link, bool si, int64_t nowUtcMs)
{
    return remote::stateJson(s, remote::linkView(link, nowUtcMs), si);
}

// Drops the fields that move on with time alone. The result is for comparing, not for sending.
QJsonObject comparableState(QJsonObject state)
{
    state.remove(QStringLiteral("time"));
    QJsonObject l = state.value(QStringLiteral("link")).toObject();
    l.remove(QStringLiteral("secondsSinceLastGoodFrame"));
    l.remove(QStringLiteral("lastGoodFrame"));
    // toObject() gave a copy, so the shortened link has to be put back to take effect.
    state[QStringLiteral("link")] = l;
    return state;
}

QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// These words go out as the event's "type", so receivers depend on their spelling.
const char* kindName(EventKind k)
{
    switch (k) {
    case EventKind::warning:
        return "warning";
    case EventKind::shutdown:
        return "shutdown";
    case EventKind::linkLost:
        return "linkLost";
    case EventKind::linkRestored:
        return "linkRestored";
    }
    return "";
}

// Must be called regularly with rising times, as it works from differences to the look before. A
// stop alone is no shutdown: it becomes one only if a warning is present then or soon after. If
// the dryer stops at 10000 ms, a warning at 11500 gives a shutdown; one first seen at 12100 gives
// only a warning.
std::vector<Occurrence> EventWatch::look(const Look& now)
{
    // How long after the dryer stopped a warning that arrives still counts as its cause.
    constexpr int64_t kStopWarningMs = 2000;
    std::vector<Occurrence> out;
    const bool present = now.node != 0 || now.code != 0;
    // The first look has no predecessor. Taking over the running state keeps a dryer that already
    // stands still from counting as just stopped, while warning and link are compared with a blank
    // Look.
    if (!seen_) {
        seen_ = true;
        last_ = Look{};
        last_.running = now.running;
        last_.nowMs = now.nowMs;
    }
    if (now.linkLost != last_.linkLost)
        out.push_back({now.linkLost ? EventKind::linkLost : EventKind::linkRestored, 0, 0});
    // A warning that stays is reported once. If it clears, last_ holds zeros, so the same node and
    // code count as new when they return.
    const bool newWarning = present && (now.node != last_.node || now.code != last_.code);
    if (newWarning)
        out.push_back({EventKind::warning, now.node, now.code});
    // The order of these steps matters: note the stop, cancel it if the dryer runs again, let it
    // expire, and only then match it with a warning. The value -1 means that no stop is waiting.
    if (last_.running && !now.running)
        stoppedAtMs_ = now.nowMs;
    if (now.running)
        stoppedAtMs_ = -1;
    // Exactly 2000 ms still counts. Without this, a warning hours after an ordinary stop would be
    // reported as a shutdown.
    if (stoppedAtMs_ >= 0 && now.nowMs - stoppedAtMs_ > kStopWarningMs)
        stoppedAtMs_ = -1; // stopped by the operator or the program: no shutdown
    // Tests for any warning present, not just a new one, since the warning may have come before
    // the stop. If both fall in one look, the warning precedes the shutdown in the result.
    // Clearing the time allows one shutdown per stop.
    if (stoppedAtMs_ >= 0 && present) {
        out.push_back({EventKind::shutdown, now.node, now.code});
        stoppedAtMs_ = -1;
    }
    last_ = now;
    return out;
}

namespace {

// UTC makes the text end in "Z": 1500 gives "1970-01-01T00:00:01.500Z".
QString utcText(int64_t utcMs) { return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toString(Qt::ISODateWithMs); }

} // namespace

QJsonObject eventObject(const Occurrence& o, int64_t utcMs, const QString& nodeName, const QString& text)
{
    QJsonObject e;
    e[QStringLiteral("type")] = QString::fromLatin1(kindName(o.kind));
    e[QStringLiteral("time")] = utcText(utcMs);
    e[QStringLiteral("node")] = o.node;
    e[QStringLiteral("nodeName")] = nodeName;
    e[QStringLiteral("code")] = o.code;
    e[QStringLiteral("text")] = text.left(200);
    return e;
}

// Link events have no node behind them, so their node name stays empty and their text is fixed;
// the others look both up by node and code.
QJsonObject describeEvent(const Occurrence& o, int64_t utcMs)
{
    switch (o.kind) {
    case EventKind::linkLost:
        return eventObject(o, utcMs, {}, QString::fromLatin1(status::kLostConnectionTitle).trimmed());
    case EventKind::linkRestored:
        return eventObject(o, utcMs, {}, QStringLiteral("CONNECTION TO DRYER RESTORED"));
    case EventKind::warning:
    case EventKind::shutdown:
        break;
    }
    return eventObject(o, utcMs, logs::shutdownNodeName(o.node), text::fetchWarningText(o.node, o.code).trimmed());
}

namespace {

// The unit is used only when temperature is false; temperatures take theirs from the units in
// force.
struct Sensor {
    const char* id;
    const char* name;
    const char* component; // sensor or binary_sensor
    const char* valueTemplate;
    bool temperature;
    const char* unit;        // when not a temperature
    const char* deviceClass; // may be empty
};

// The ids become part of topics and unique ids, so a renamed one appears to Home Assistant as a
// new entity.
const Sensor kSensors[] = {
    {"moisture_in", "Moisture in", "sensor", "{{ value_json.moisture.in }}", false, "%", "moisture"},
    {"moisture_out", "Moisture out", "sensor", "{{ value_json.moisture.out }}", false, "%", "moisture"},
    {"grain_temperature_1", "Grain temperature 1", "sensor", "{{ value_json.grainTemperatures[0] }}", true, "", "temperature"},
    {"grain_temperature_2", "Grain temperature 2", "sensor", "{{ value_json.grainTemperatures[1] }}", true, "", "temperature"},
    {"grain_temperature_3", "Grain temperature 3", "sensor", "{{ value_json.grainTemperatures[2] }}", true, "", "temperature"},
    {"status", "Status", "sensor", "{{ value_json.statusBar }}", false, "", ""},
    {"alarm", "Alarm", "binary_sensor", "{{ 'ON' if value_json.alarm else 'OFF' }}", false, "", "problem"},
};

// Also bounds the removals below, so lowering it would leave entries for higher plenum numbers in
// place.
constexpr int kMaxPlenums = 6;

} // namespace

std::vector<Message> discoveryMessages(const std::string& prefix, const std::string& panel, const QString& units,
                                       int plenums)
{
    const QString p = QString::fromStdString(prefix);
    const QString node = QStringLiteral("tervel_") + QString::fromStdString(panel);
    // Anything but "C", an empty text included, counts as Fahrenheit.
    const QString degrees = units == QLatin1String("C") ? QStringLiteral("°C") : QStringLiteral("°F");
    QJsonObject device;
    // The same identifier in each entry makes Home Assistant group the sensors under one device.
    device[QStringLiteral("identifiers")] = QJsonArray{node};
    device[QStringLiteral("name")] = QStringLiteral("Grain dryer ") + QString::fromStdString(panel);
    device[QStringLiteral("manufacturer")] = QStringLiteral("Tervel");
    device[QStringLiteral("model")] = QStringLiteral("TervelDryer");

    std::vector<Message> out;
    const auto add = [&](const QString& component, const QString& id, const QString& name, const QString& valueTemplate,
                         const QString& unit, const QString& deviceClass) {
        QJsonObject c;
        c[QStringLiteral("name")] = name;
        c[QStringLiteral("unique_id")] = node + QLatin1Char('_') + id;
        c[QStringLiteral("object_id")] = node + QLatin1Char('_') + id;
        c[QStringLiteral("state_topic")] = p + QStringLiteral("/state");
        c[QStringLiteral("value_template")] = valueTemplate;
        c[QStringLiteral("availability_topic")] = p + QStringLiteral("/availability");
        c[QStringLiteral("payload_available")] = QStringLiteral("online");
        c[QStringLiteral("payload_not_available")] = QStringLiteral("offline");
        // A state class marks a numeric value for statistics, so the status text and the alarm,
        // which have no unit, go without.
        if (!unit.isEmpty()) {
            c[QStringLiteral("unit_of_measurement")] = unit;
            c[QStringLiteral("state_class")] = QStringLiteral("measurement");
        }
        if (!deviceClass.isEmpty())
            c[QStringLiteral("device_class")] = deviceClass;
        c[QStringLiteral("device")] = device;
        out.push_back({std::string(kDiscoveryPrefix) + "/" + component.toStdString() + "/" + node.toStdString() + "/" +
                           id.toStdString() + "/config",
                       compact(c)});
    };
    for (const Sensor& s : kSensors)
        add(QString::fromLatin1(s.component), QString::fromLatin1(s.id), QString::fromLatin1(s.name),
            QString::fromLatin1(s.valueTemplate), s.temperature ? degrees : QString::fromUtf8(s.unit),
            QString::fromLatin1(s.deviceClass));
    // Runs through all six numbers, whatever the dryer has, so that entries from an earlier,
    // larger count are taken back. With 2 plenums, numbers 1 and 2 are announced, and 3 to 6 get
    // an empty payload, which removes an entity in Home Assistant.
    for (int n = 1; n <= kMaxPlenums; ++n) {
        const QString id = QStringLiteral("plenum_temperature_%1").arg(n);
        // Plenums are numbered from 1 but the JSON array from 0, so plenum 1 reads plenums[0].
        if (n <= plenums) {
            add(QStringLiteral("sensor"), id, QStringLiteral("Plenum %1 temperature").arg(n),
                QStringLiteral("{{ value_json.plenums[%1].temperature }}").arg(n - 1), degrees,
                QStringLiteral("temperature"));
        } else {
            out.push_back({std::string(kDiscoveryPrefix) + "/sensor/" + node.toStdString() + "/" + id.toStdString() +
                               "/config",
                           QByteArray()});
        }
    }
    return out;
}

} // namespace mqtt
