// The least a Qt Widgets program pays to put a 640 x 480 window on the screen: the
// application, one opaque window filled black, and its first paint. With
// TERVEL_REPORT_FIRST_PAINT set it prints the monotonic time of that paint as the
// terminal does ("first paint at N ms"), so measure_startup.py reads both alike.
// Then it idles (its memory is read after 2 s and after 10 minutes).
//
// With --text it also draws one line of text in the panel's font (Tahoma, as the
// terminal registers it, bold in a 16-pixel cell): a terminal that must show text cannot start
// without fontconfig, the font file and a shaped, rasterised line, so that is the
// floor it is fairly held to; without --text the figures stay comparable with the
// earlier runs.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstring>

#include <cstdio>
#include <ctime>

namespace {

class FloorWindow : public QWidget {
public:
    FloorWindow(bool text, const QFont& font) : text_(text), font_(font)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(640, 480);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (text_) {
            p.setPen(Qt::white);
            p.setFont(font_);
            p.drawText(QRect(0, 200, width(), 40), Qt::AlignCenter, QStringLiteral("DRYER RUNNING - PLENUM 82.0 C"));
        }
        if (reported_ || !qEnvironmentVariableIsSet("TERVEL_REPORT_FIRST_PAINT"))
            return;
        reported_ = true;
        // As the terminal: once the frame is done, at the next turn of the event loop.
        QTimer::singleShot(0, this, [] {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(stderr, "startup_floor: first paint at %lld ms\n",
                         static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
        });
    }

private:
    bool text_;
    QFont font_;
    bool reported_ = false;
};

// The terminal's own choice: the regular face of the packaged Tahoma, DejaVu Sans
// when it is not there.
QFont panelFont()
{
    QString family = QStringLiteral("DejaVu Sans");
    for (const char* path : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/fonts/truetype/wine/tahoma.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!families.isEmpty()) {
            family = families.front();
            break;
        }
    }
    QFont font(family);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(13);
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1"); // as the terminal starts
    bool text = false;
    for (int i = 1; i < argc; ++i)
        text = text || std::strcmp(argv[i], "--text") == 0;
    QApplication app(argc, argv);
    FloorWindow window(text, text ? panelFont() : QFont());
    window.show();
    return app.exec();
}
