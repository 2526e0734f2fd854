#pragma once
// What systemd hears from a terminal started as a notify service (NOTIFY_SOCKET set):
// READY=1 once the main screen has been painted, WATCHDOG=1 from the user-interface
// thread's one-second tick (so a frozen screen stops it, not only a dead process),
// STATUS= lines as the dryer line comes and goes, STOPPING=1 on a clean end. Without
// NOTIFY_SOCKET nothing of it runs.
#include <QObject>
#include <QString>

#include <cstdint>

class QTimer;

namespace shell {

class ServiceNotifier : public QObject {
    Q_OBJECT
public:
    // secondTick: the 1 s tick's timer. When the watchdog's half period is shorter
    // than a second, a timer of a third of the period on the same thread feeds it too.
    ServiceNotifier(QObject* parent, QTimer& secondTick);

    bool active() const { return active_; }
    // The watchdog's period from WATCHDOG_USEC, 0 when systemd asked for none.
    uint64_t watchdogUsec() const { return watchdogUsec_; }

    void ready();
    void status(const QString& text);
    void stopping();

private:
    void send(const QByteArray& state);

    bool active_ = false;
    bool readySent_ = false;
    uint64_t watchdogUsec_ = 0;
};

} // namespace shell
