#include "PaintCounter.h"

#include <QCoreApplication>
#include <QPaintEvent>

#include <cstdio>
#include <ctime>

namespace shell {

PaintCounter::PaintCounter(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
    connect(&timer_, &QTimer::timeout, this, &PaintCounter::report);
    timer_.start(1000);
}

bool PaintCounter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
            pixels_ += static_cast<uint64_t>(r.width()) * static_cast<uint64_t>(r.height());
    }
    return false;
}

void PaintCounter::report() const
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "TervelDryer: painted %llu pixels at %lld ms\n", static_cast<unsigned long long>(pixels_),
                 static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

} // namespace shell
