// The least a Qt widget program pays for the terminal's ticks: the same three precise
// timers (100 ms, 175 ms, 1 s) on the same event loop, each of the two fast ones
// repainting a 20 x 20 corner of an 800 x 480 window, and nothing else. What the
// terminal uses above this (measure_terminal.py --floor) is its own work.
// With --fast-only only the 100 ms tick repaints: the least for the fan frames alone,
// the 175 ms tick waking without painting.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1"); // as the terminal starts
    bool fastOnly = false;
    for (int i = 1; i < argc; ++i)
        fastOnly = fastOnly || std::strcmp(argv[i], "--fast-only") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setAttribute(Qt::WA_OpaquePaintEvent);
    window.resize(800, 480);
    window.show();
    QTimer fast, pulse, second;
    for (QTimer* t : {&fast, &pulse, &second})
        t->setTimerType(Qt::PreciseTimer);
    QObject::connect(&fast, &QTimer::timeout, &window, [&] { window.update(0, 0, 20, 20); });
    QObject::connect(&pulse, &QTimer::timeout, &window, [&] {
        if (!fastOnly)
            window.update(100, 0, 20, 20);
    });
    pulse.start(175);
    second.start(1000);
    fast.start(100);
    return app.exec();
}
