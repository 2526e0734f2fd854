#include "TickHost.h"

#include "Clock.h"
#include "Decoder.h"
#include "DryerState.h"
#include "Link.h"

namespace shell {

TickHost::TickHost(QObject* parent) : QObject(parent)
{
    // The 175 ms tick paces the link; a coarse timer would drift by up to 5 %.
    timer175_.setTimerType(Qt::PreciseTimer);
    timer175_.setInterval(175);
    timer100_.setInterval(100);
    timer1s_.setInterval(1000);
    connect(&timer175_, &QTimer::timeout, this, &TickHost::tick175ms);
    connect(&timer100_, &QTimer::timeout, this, &TickHost::tick100ms);
    connect(&timer1s_, &QTimer::timeout, this, &TickHost::tick1s);
}

void TickHost::start()
{
    timer175_.start();
    timer1s_.start();
    timer100_.start();
}

void TickHost::tick175ms()
{
    dryer::linkPulse();
}

void TickHost::tick100ms()
{
    dryer::LinkState& link = dryer::linkState();
    const bool lost = link.linkAliveCounter.load(std::memory_order_relaxed) == 0;
    // The warning window asks for a resync every time it paints the lost connection.
    if (lost)
        link.resyncRequest.store(1, std::memory_order_release);
    if (lost != lost_) {
        lost_ = lost;
        emit lost ? connectionLost() : connectionRestored();
    }
}

void TickHost::tick1s()
{
    dryer::sendClock(platform::localTime());
    dryer::shutdownRecordHoldoffSecond();
    dryer::linkAliveSecond();
}

} // namespace shell
