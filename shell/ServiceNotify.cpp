#include "shell/ServiceNotify.h"

#include <QTimer>

#include <algorithm>

#include <systemd/sd-daemon.h>

#include <cstdio>

namespace shell {

ServiceNotifier::ServiceNotifier(QObject* parent, QTimer& secondTick) : QObject(parent)
{
    active_ = !qEnvironmentVariableIsEmpty("NOTIFY_SOCKET");
    if (!active_)
        return;
    uint64_t usec = 0;
    // Honours WATCHDOG_PID: a child started with our environment feeds nothing.
    if (sd_watchdog_enabled(0, &usec) <= 0 || usec == 0)
        return;
    watchdogUsec_ = usec;
    // Fed from the tick, not from a thread of its own: the user-interface thread must
    // get round to it.
    connect(&secondTick, &QTimer::timeout, this, [this] { send("WATCHDOG=1"); });
    if (usec / 2000 < 1000) {
        // A third of the period: within half of it even when a tick comes late.
        const uint64_t everyMs = std::max<uint64_t>(usec / 3000, 1);
        std::fprintf(stderr,
                     "TervelDryer: the service watchdog (%llu ms) is shorter than two ticks of one second; "
                     "feeding it every %llu ms\n",
                     static_cast<unsigned long long>(usec / 1000), static_cast<unsigned long long>(everyMs));
        auto* fast = new QTimer(this);
        fast->setTimerType(Qt::PreciseTimer);
        connect(fast, &QTimer::timeout, this, [this] { send("WATCHDOG=1"); });
        fast->start(static_cast<int>(everyMs));
    }
    send("WATCHDOG=1");
}

void ServiceNotifier::ready()
{
    if (readySent_)
        return;
    readySent_ = true;
    send("READY=1");
}

void ServiceNotifier::status(const QString& text)
{
    // One line: a newline would start another assignment.
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    send("STATUS=" + line.toUtf8());
}

void ServiceNotifier::stopping()
{
    send("STOPPING=1");
}

void ServiceNotifier::send(const QByteArray& state)
{
    if (active_)
        sd_notify(0, state.constData());
}

} // namespace shell
