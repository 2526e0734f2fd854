// The least a Qt Widgets program pays to put a 640 x 480 window on the screen: the
// application, one opaque window filled black, and its first paint. With
// TERVEL_REPORT_FIRST_PAINT set it prints the monotonic time of that paint as the
// terminal does ("first paint at N ms"), so measure_startup.py reads both alike.
// Then it idles (its memory is read after 2 s and after 10 minutes).
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

class FloorWindow : public QWidget {
public:
    FloorWindow()
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(640, 480);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (reported_ || !qEnvironmentVariableIsSet("TERVEL_REPORT_FIRST_PAINT"))
            return;
        reported_ = true;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(stderr, "startup_floor: first paint at %lld ms\n",
                     static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
    }

private:
    bool reported_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1"); // as the terminal starts
    QApplication app(argc, argv);
    FloorWindow window;
    window.show();
    return app.exec();
}
