#pragma once
// Waiting in tests on the real Qt event loop, timers included.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace testwait {

// Runs the event loop until the condition holds or the time is up; returns the condition.
template <typename Cond> bool waitUntil(Cond cond, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cond() || t.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start();
    if (!cond())
        loop.exec();
    return cond();
}

// Runs the event loop for a while.
inline void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace testwait
