/*
 * Carries the terminal's state and events from the two user-interface ticks to the publisher. The
 * slow tick builds the state message and offers it only when something worth reporting changed;
 * the fast tick feeds a snapshot to the event watch and queues what it finds. startMqtt builds the
 * whole chain and gives up with a null result before a Bridge exists.
 */
#include "mqtt/Bridge.h"

#include "mqtt/Library.h"

#include "logscreens/LogDialogs.h"
#include "remote/State.h"

#include "link/DryerState.h"
#include "link/Link.h"
#include "status/WarningView.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimer>

#include <cstdio>

namespace mqtt {

namespace off = dryer::off;

Bridge::Bridge(Config config, PublisherOptions options) : publisher_(std::move(config), std::move(options))
{
    // The provider keeps a pointer to the member, so it must be withdrawn before publisher_ is
    // destroyed; the destructor's body does that, as it runs ahead of the members' own
    // destruction.
    Publisher* p = &publisher_;
    logscreens::setMqttStatusProvider([p] {
        QStringList lines;
        for (const QString& l : statusLines(p->status()))
            lines << l;
        return lines;
    });
}

Bridge::~Bridge() { logscreens::setMqttStatusProvider(nullptr); }

void Bridge::second()
{
    const QJsonObject state = remote::liveStateJson();
    // Compared without its clock fields, since the message would otherwise differ at each tick.
    QByteArray comparable = compact(comparableState(state));
    if (comparable == lastComparable_)
        return;
    lastComparable_ = comparable;
    publisher_.offerState(compact(state), std::move(comparable), state.value(QStringLiteral("units")).toString(),
                          static_cast<int>(state.value(QStringLiteral("plenums")).toArray().size()));
}

void Bridge::fast()
{
    const dryer::DryerState& s = dryer::dryerState();
    Look look;
    look.node = s.u8(off::warningNode);
    look.code = s.u8(off::warningCode);
    look.running = (s.u8(off::dryerStatus188) & 0x40) != 0;
    look.linkLost = status::linkLost(dryer::linkState());
    // The watch only subtracts these times from one another; an event's own time is read from the
    // wall clock below.
    look.nowMs = dryer::steadyMs();
    for (const Occurrence& o : watch_.look(look))
        publisher_.addEvent(compact(describeEvent(o, QDateTime::currentMSecsSinceEpoch())));
}

std::unique_ptr<Bridge> startMqtt(const std::string& configPath, const std::string& volumeRoot, QTimer* second,
                                  QTimer* fast, std::string* error)
{
    // Without the library there is no MQTT; the terminal runs on, as with a bad config.
    if (!mosquittoLibrary(error))
        return nullptr;
    Config config;
    if (!readConfig(configPath, &config, error))
        return nullptr;
    PublisherOptions options;
    options.spoolPath = volumeRoot + "/" + kSpoolFileName;
    options.panel = panelName();
    options.log = [](const std::string& line) { std::fprintf(stderr, "TervelDryer: %s\n", line.c_str()); };
    auto bridge = std::make_unique<Bridge>(std::move(config), std::move(options));
    Bridge* b = bridge.get();
    // The timer is the context, so the connection ends with the timer and not with the bridge: the
    // caller must keep the returned object while the timers can fire.
    if (second)
        QObject::connect(second, &QTimer::timeout, second, [b] { b->second(); });
    if (fast)
        QObject::connect(fast, &QTimer::timeout, fast, [b] { b->fast(); });
    return bridge;
}

} // namespace mqtt
