/*
 * Counts painted pixels by watching the application's events and prints the totals at each timeout
 * of the timer it is given. The filter adds to the totals and report() only reads them, so they
 * run on from construction without a reset.
 */
#include "shell/PaintCounter.h"

#include <QCoreApplication>
#include <QPaintEvent>

#include <cstdio>
#include <ctime>

namespace shell {

PaintCounter::PaintCounter(const QTimer& everySecond, QObject* parent)
    : QObject(parent), byWindow_(qgetenv("TERVEL_REPORT_PAINTED_PIXELS") == "by-window")
{
    QCoreApplication::instance()->installEventFilter(this);
    connect(&everySecond, &QTimer::timeout, this, &PaintCounter::report);
}

bool PaintCounter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        uint64_t n = 0;
        // The region's rectangles do not overlap, so their areas can be added: 10 x 4 and 5 x 2
        // give 50.
        for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
            n += static_cast<uint64_t>(r.width()) * static_cast<uint64_t>(r.height());
        pixels_ += n;
        if (byWindow_) {
            // Unnamed widgets of one class share a total under the class name.
            const QString name = watched->objectName().isEmpty() ? QString::fromLatin1(watched->metaObject()->className())
                                                                 : watched->objectName();
            perWindow_[name] += n;
        }
    }
    // False lets the event go on to its widget.
    return false;
}

void PaintCounter::report() const
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "TervelDryer: painted %llu pixels at %lld ms\n", static_cast<unsigned long long>(pixels_),
                 static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
    for (auto it = perWindow_.cbegin(); it != perWindow_.cend(); ++it)
        std::fprintf(stderr, "TervelDryer:   %s %llu\n", qPrintable(it.key()), static_cast<unsigned long long>(it.value()));
}

} // namespace shell
