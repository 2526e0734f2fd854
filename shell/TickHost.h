#pragma once
// The periodic ticks while the terminal has no main window: the 175 ms tick paces the
// link, the 1 s tick sends the clock and counts the watchdog down, and a 100 ms tick
// stands in for the warning window's resync request while the connection is lost.
// The main window's own timers replace this host.
#include <QObject>
#include <QTimer>

namespace shell {

class TickHost : public QObject {
    Q_OBJECT
public:
    explicit TickHost(QObject* parent = nullptr);
    void start();

    // The steps of each tick, callable from tests.
    void tick175ms();
    void tick100ms();
    void tick1s();

signals:
    void connectionLost();
    void connectionRestored();

private:
    QTimer timer175_;
    QTimer timer100_;
    QTimer timer1s_;
    bool lost_ = false;
};

} // namespace shell
