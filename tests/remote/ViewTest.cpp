// What the remote view serves: the values from a status image, the rendered panel and
// its cache, the QR code, and the system information dialog with the remote view on.
#include "remote/View.h"

#include "logscreens/LogDialogs.h"
#include "screen/Dialog.h"

#include "link/DryerState.h"
#include "tests/remote/HttpClient.h"
#include "logs/ShutdownHistory.h"
#include "platform/VolumeRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace off = dryer::off;
using remotetest::getRequest;

// Low byte first: 300 is 0x012C, stored as 2C at the offset and 01 after it. The status image
// mixes both byte orders, so a value written with the wrong helper reads back as another number.
void setLe16(dryer::DryerState& s, int at, int v)
{
    s.status[at].store(static_cast<uint8_t>(v & 0xFF));
    s.status[at + 1].store(static_cast<uint8_t>((v >> 8) & 0xFF));
}
// High byte first, as the moisture values are kept: 213 is 0x00D5, stored as 00 and then D5.
// Swapped, it would read as 0xD500.
void setBe16(dryer::DryerState& s, int at, int v)
{
    s.status[at].store(static_cast<uint8_t>((v >> 8) & 0xFF));
    s.status[at + 1].store(static_cast<uint8_t>(v & 0xFF));
}

// Fills a status image by hand and checks the JSON made from it: first normal running, then
// Celsius, a warning, the fan/heater codes and a lost link. One state is reused for all but the
// last, so later steps build on the values stored earlier.
TEST(RemoteState, ValuesComeFromTheStatusImageInTheShownUnits)
{
    dryer::DryerState s;
    // Moisture is held in tenths, so 213 is served as 21.3; the temperatures below are whole
    // degrees Fahrenheit.
    setBe16(s, off::moistureIn, 213);
    setBe16(s, off::moistureOut, 155);
    setBe16(s, off::moistureSetpoint, 150);
    setLe16(s, off::grainTemp, 100);
    // The grain sensors lie next to each other, two bytes apiece, hence the steps of 2.
    setLe16(s, off::grainTemp + 2, 95);
    setLe16(s, off::grainTemp + 4, 212);
    s.status[off::fanHeaterCount].store(1); // the code for two fan/heaters
    // The entry's place is worked out from the fan/heater's number, counted from 1, and from how
    // many there are. The count of 2 given here has to agree with the code stored above.
    setLe16(s, off::fanHeaterEntry(off::plenumTemp, 1, 2), 180);
    setLe16(s, off::fanHeaterEntry(off::plenumSetpoint, 1, 2), 190);
    setLe16(s, off::fanHeaterEntry(off::plenumTemp, 2, 2), 170);
    setLe16(s, off::fanHeaterEntry(off::plenumSetpoint, 2, 2), 175);

    remote::LinkView link;
    // The time of the last good frame is derived as now less the age: 1800000001500 - 1500 =
    // 1800000000000 ms, which is 2027-01-15 08:00:00 UTC.
    link.lastGoodFrameAgeMs = 1500;
    link.nowUtcMs = 1'800'000'001'500;
    const QJsonObject f = remote::stateJson(s, link, false);
    EXPECT_DOUBLE_EQ(f["moisture"]["in"].toDouble(), 21.3);
    EXPECT_DOUBLE_EQ(f["moisture"]["out"].toDouble(), 15.5);
    EXPECT_DOUBLE_EQ(f["moisture"]["setpoint"].toDouble(), 15.0);
    EXPECT_EQ(f["grainTemperatures"].toArray(), (QJsonArray{100, 95, 212}));
    const QJsonArray plenums = f["plenums"].toArray();
    ASSERT_EQ(plenums.size(), 2);
    EXPECT_EQ(plenums[0]["temperature"].toInt(), 180);
    EXPECT_EQ(plenums[0]["setpoint"].toInt(), 190);
    EXPECT_EQ(plenums[1]["temperature"].toInt(), 170);
    EXPECT_EQ(f["link"]["state"].toString(), "ok");
    EXPECT_DOUBLE_EQ(f["link"]["secondsSinceLastGoodFrame"].toDouble(), 1.5);
    EXPECT_EQ(f["link"]["lastGoodFrame"].toString(), "2027-01-15T08:00:00.000Z") << "1.5 s before now";
    EXPECT_FALSE(f["alarm"].toBool());
    EXPECT_FALSE(f["warning"]["active"].toBool());
    EXPECT_EQ(f["units"].toString(), "F");

    const QJsonObject c = remote::stateJson(s, link, true);
    // Fractions are dropped, not rounded: 100 F is 37.8 C and is served as 37. 95 F and 212 F come
    // out even at 35 and 100.
    EXPECT_EQ(c["grainTemperatures"].toArray(), (QJsonArray{37, 35, 100}));
    EXPECT_EQ(c["units"].toString(), "C");

    // The link is still good here, so the alarm can come from the warning alone.
    s.status[off::warningNode].store(14);
    s.status[off::warningCode].store(5);
    const QJsonObject w = remote::stateJson(s, link, false);
    EXPECT_TRUE(w["alarm"].toBool());
    EXPECT_TRUE(w["warning"]["active"].toBool());
    EXPECT_EQ(w["warning"]["node"].toInt(), 14);
    EXPECT_EQ(w["warning"]["code"].toInt(), 5);

    // The code is not the count: 0 stands for one, 2 for three, 3 for four, and 4 skips to six. An
    // unknown code such as 9 gives an empty list instead of a guessed number of plenums.
    for (auto [code, plenums] : {std::pair{0, 1}, std::pair{2, 3}, std::pair{3, 4}, std::pair{4, 6}, std::pair{9, 0}}) {
        s.status[off::fanHeaterCount].store(static_cast<uint8_t>(code));
        EXPECT_EQ(remote::stateJson(s, link, false)["plenums"].toArray().size(), plenums) << code;
    }

    // A fresh state holds no warning, so this alarm comes from the lost link alone. No frame age
    // is set either, and the time must then be null rather than some made-up date.
    remote::LinkView lost;
    lost.lost = true;
    const QJsonObject l = remote::stateJson(dryer::DryerState{}, lost, false);
    EXPECT_EQ(l["link"]["state"].toString(), "lost");
    EXPECT_TRUE(l["alarm"].toBool());
    EXPECT_TRUE(l["link"]["lastGoodFrame"].isNull());
}

TEST(RemoteScreen, RendersThePanelWithItsDialogsAndAtMostOncePerInterval)
{
    QWidget window;
    window.setFixedSize(640, 480);
    // Without this the palette colour set below might not be painted, and the colour checks rest
    // on it.
    window.setAutoFillBackground(true);
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(0, 0, 200));
    window.setPalette(pal);
    window.move(0, 0);
    window.show();
    // Qt::Dialog makes this a window of its own despite its parent, so drawing the panel with its
    // ordinary child widgets would leave it out.
    QWidget dialog(&window, Qt::Dialog);
    dialog.setAutoFillBackground(true);
    QPalette red;
    red.setColor(QPalette::Window, QColor(200, 0, 0));
    dialog.setPalette(red);
    // A window's geometry is in screen coordinates. They match panel coordinates because the panel
    // was moved to 0, 0, so the pixel at 150, 150 falls inside the dialog and the one at 10, 10
    // outside it.
    dialog.setGeometry(100, 100, 200, 100);
    dialog.show();

    const QImage image = remote::renderPanel(&window);
    EXPECT_EQ(image.size(), QSize(640, 480));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(0, 0, 200));
    EXPECT_EQ(image.pixelColor(150, 150), QColor(200, 0, 0)) << "the open dialog is on the picture";

    // The caller passes the time, so no waiting is needed. The picture made at 5000 still serves
    // at 5500, while at 6000 it is exactly one interval old and is drawn again.
    remote::ScreenCache cache(1000);
    const QByteArray first = cache.get(&window, 5000);
    EXPECT_TRUE(first.startsWith("\x89PNG"));
    cache.get(&window, 5500);
    EXPECT_EQ(cache.renders(), 1);
    cache.get(&window, 6000);
    EXPECT_EQ(cache.renders(), 2);
    QImage back;
    ASSERT_TRUE(back.loadFromData(first, "PNG"));
    // Decoding may choose another pixel format, and images of different formats need not compare
    // equal, so it is brought to RGB32 first.
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);
}

// One encoder is kept for the whole series, since it packs only the bands that differ from the
// screen before. Each result is decoded in full, because a band wrongly kept from an earlier
// screen would still make a readable picture.
TEST(RemotePng, ASeriesOfScreensDecodesExactlyAndOnlyChangedBandsArePackedAgain)
{
    QImage a(640, 480, QImage::Format_RGB32);
    a.fill(QColor(0, 0, 0));
    {
        QPainter p(&a);
        p.fillRect(QRect(10, 10, 300, 200), QColor(0, 200, 0));
        p.setPen(Qt::white);
        p.drawText(QRect(20, 300, 600, 40), QStringLiteral("MOISTURE 15.5 % 180 F"));
        for (int x = 0; x < 640; ++x)
            a.setPixelColor(x, 470, QColor(x % 256, (x * 7) % 256, 255 - x % 256)); // every byte different
    }
    remote::PngEncoder encoder;
    // Converts to the format of the source images, so that the comparison is about pixels alone.
    const auto decoded = [](const QByteArray& png) {
        QImage i;
        EXPECT_TRUE(i.loadFromData(png, "PNG"));
        return i.convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(decoded(encoder.encode(a)), a);
    const long all = encoder.bandsPacked();
    EXPECT_EQ(all, 30); // 480 rows in bands of 16

    QImage b = a.copy();
    // Row 305 lies in band 19, which covers rows 304 to 319, so exactly one more band is packed.
    b.setPixelColor(100, 305, QColor(255, 0, 0)); // one band changes
    EXPECT_EQ(decoded(encoder.encode(b)), b);
    EXPECT_EQ(encoder.bandsPacked(), all + 1);
    EXPECT_EQ(decoded(encoder.encode(b)), b);
    EXPECT_EQ(encoder.bandsPacked(), all + 1) << "an unchanged screen packs nothing";
    // Going back to the first screen changes band 19 once more; the pixel set in b must not
    // linger.
    EXPECT_EQ(decoded(encoder.encode(a)), a);

    // 17 rows make one full band of 16 and one of a single row, so the encoder must not count on
    // the height being a multiple of 16.
    QImage odd(33, 17, QImage::Format_RGB32); // a last band of one row
    odd.fill(QColor(1, 2, 3));
    EXPECT_EQ(decoded(remote::encodePng(odd)), odd);
}

// The long-term download opens the log as its writer does: a regular file below the
// root reached without a link; a link as the file or as its folder, or a pipe, gives
// no bytes (the answer is 503) and the outside file is not read.
TEST(RemoteLongTermCsv, ServesOnlyTheRegularLogBelowTheRoot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The outside folder is a sibling of the root, so a link is the only way from one to the
    // other.
    const std::string root = dir.path().toStdString() + "/root";
    const std::string outside = dir.path().toStdString() + "/outside";
    // The volume root is shared by the whole process, so the old one is kept here and put back at
    // the end for the tests that follow.
    const std::string previousRoot = platform::volumeRoot();
    platform::setVolumeRoot(root);
    const auto write = [](const std::string& path, const char* text) {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(outside)));
    write(outside + "/LongTermDataLog.dat", "OUTSIDE\r\n");
    const std::string folder = root + "/Hard Disk/DataLog";
    const std::string log = folder + "/LongTermDataLog.dat";
    enum class Plant { none, file, linkedFile, linkedFolder, pipe };
    // A log that does not exist yet is no error: it gives success and an empty body. On refusal
    // the body carries the reason, and comparing it whole also proves that the text OUTSIDE did
    // not get through.
    const struct {
        Plant plant;
        bool ok;
        QByteArray body;
    } cases[] = {
        {Plant::none, true, ""},
        {Plant::file, true, "12:00:00AM,1\r\n"},
        {Plant::linkedFile, false, "LongTermDataLog.dat is a symbolic link"},
        {Plant::linkedFolder, false, "LongTermDataLog.dat is a symbolic link"},
        {Plant::pipe, false, "LongTermDataLog.dat is a named pipe"},
    };
    for (const auto& c : cases) {
        // Every case starts from an empty root. Removal takes a link away without following it, so
        // the outside file lasts for the later cases.
        QDir(QString::fromStdString(root)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/Hard Disk")));
        if (c.plant == Plant::linkedFolder) {
            // The folder itself is the link here, so it must not be made beforehand: symlink fails
            // if the name is taken.
            ASSERT_EQ(::symlink(outside.c_str(), folder.c_str()), 0);
        } else if (c.plant != Plant::none) {
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
            if (c.plant == Plant::file)
                write(log, "12:00:00AM,1\r\n");
            else if (c.plant == Plant::linkedFile)
                ASSERT_EQ(::symlink((outside + "/LongTermDataLog.dat").c_str(), log.c_str()), 0);
            else
                ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
        }
        QByteArray body;
        // Nobody writes to the pipe, so an ordinary blocking open for reading would never return;
        // this call has to come back with a refusal.
        EXPECT_EQ(remote::longTermCsv(&body), c.ok) << static_cast<int>(c.plant);
        EXPECT_EQ(body, c.body) << static_cast<int>(c.plant);
    }
    platform::setVolumeRoot(previousRoot);
}

// A long history is served a page at a time, newest first, with the record count: an
// answer holds the rows asked for only (at most a page's worth), the right ones at
// either end and deep inside, and the event loop that paces the link turns meanwhile.
TEST(RemoteHistory, ALongHistoryIsServedAPageAtATimeWhileTheEventLoopGoesOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    const std::string previousRoot = platform::volumeRoot();
    platform::setVolumeRoot(root);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/Hard Disk")));
    logs::openShutdownStore();
    const int n = 200000;
    const int64_t first = logs::fileTimeOf(platform::LocalTime{2026, 3, 1, 6, 0, 0, 0});
    // Pads to six digits, so 7 becomes "000007 W". The number is unique to each record and tells
    // later exactly which one a row came from.
    const auto warningOf = [](int number) { return QStringLiteral("%1 W").arg(number, 6, 10, QLatin1Char('0')); };
    {
        // Built oldest first, with a time that rises from record to record, whereas the pages are
        // served newest first.
        std::vector<logs::ShutdownRecord> many;
        many.reserve(n);
        for (int i = 0; i < n; ++i)
            many.push_back({warningOf(i + 1), QStringLiteral("MAIN I/O"), first + int64_t(i) * 10000000});
        ASSERT_TRUE(logs::shutdownStore().append(many).ok());
    }
    QString why;
    // Port 0 lets the system pick a free one, which port() then tells. The root doubles as the
    // folder for the token file, so the token can be read only after this call.
    std::unique_ptr<remote::RemoteView> view = remote::startRemoteView(QHostAddress::LocalHost, 0, nullptr, root, &why);
    ASSERT_TRUE(view) << why.toStdString();
    QFile tokenFile(QString::fromStdString(root + "/remote-token"));
    ASSERT_TRUE(tokenFile.open(QIODevice::ReadOnly));
    // Trimmed because a line end from the file would otherwise break the header in two.
    const std::string auth = "Authorization: Bearer " + tokenFile.readAll().trimmed().toStdString() + "\r\n";

    int turns = 0;
    QElapsedTimer sinceTurn;
    qint64 largestGapMs = 0;
    QTimer timer;
    // With an interval of 0 the timer fires whenever the event loop comes round, so the longest
    // gap between two firings is the longest time that something held the loop. The checks between
    // the requests count towards it too.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++turns;
        largestGapMs = std::max(largestGapMs, sinceTurn.restart());
    });
    sinceTurn.start();
    timer.start();
    // Without a limit a page has 200 rows, and a limit of 5000 is cut to 1000 rather than refused.
    // Offset 199990 leaves 10 rows of the 50 asked for, and an offset equal to the total is a
    // valid, empty page.
    const struct {
        const char* query;
        int offset;
        int rows;
    } cases[] = {
        {"", 0, 200},
        {"?limit=1000", 0, 1000},
        {"?offset=120000&limit=50", 120000, 50},
        {"?offset=199990&limit=50", 199990, 10},
        {"?limit=5000&offset=7", 7, 1000},
        {"?offset=200000", 200000, 0},
    };
    for (const auto& c : cases) {
        // Counted afresh for each request, so turns made during an earlier one cannot stand in for
        // this one.
        turns = 0;
        const remotetest::HttpAnswer a = remotetest::fetch(view->port(), getRequest(std::string("/api/history") + c.query, auth));
        ASSERT_EQ(a.status, 200) << c.query;
        EXPECT_GT(turns, 0) << c.query;
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(a.body)).object();
        EXPECT_TRUE(o.value(QStringLiteral("ok")).toBool()) << c.query;
        EXPECT_EQ(o.value(QStringLiteral("total")).toInteger(), n) << c.query;
        const QJsonArray records = o.value(QStringLiteral("records")).toArray();
        ASSERT_EQ(records.size(), c.rows) << c.query;
        // Looks at the first and last row only. For an empty page these are 0 and -1, and both are
        // skipped below.
        for (int k : {0, c.rows - 1}) {
            if (k < 0 || k >= c.rows)
                continue;
            // Row k of the page is the (offset + k)-th newest record.
            const int index = n - 1 - (c.offset + k);
            // For offset 120000 and row 49 the index is 199999 - 120049 = 79950, so the warning
            // must read "079951 W".
            const QJsonObject r = records.at(k).toObject();
            EXPECT_EQ(r.value(QStringLiteral("warning")).toString(), warningOf(index + 1)) << c.query << " " << k;
            EXPECT_EQ(r.value(QStringLiteral("node")).toString(), QStringLiteral("MAIN I/O"));
            const int64_t when = first + int64_t(index) * 10000000;
            EXPECT_EQ(r.value(QStringLiteral("date")).toString(), logs::historyDate(when)) << c.query;
            EXPECT_EQ(r.value(QStringLiteral("time")).toString(), logs::historyTime(when)) << c.query;
        }
    }
    // A negative, non-numeric, empty or exponent value is answered with 400, not replaced by the
    // default.
    for (const char* bad : {"?limit=-1", "?offset=x", "?limit=", "?offset=1e3"})
        EXPECT_EQ(remotetest::fetch(view->port(), getRequest(std::string("/api/history") + bad, auth)).status, 400)
            << bad;
    timer.stop();
    // Far above what a page costs (a few ms), far below what the whole history took.
    EXPECT_LT(largestGapMs, 400);
    // The view serves from the store, so it goes first; the store is then released while the root
    // it was opened under is still set.
    view.reset();
    logs::shutdownStore().release();
    platform::setVolumeRoot(previousRoot);
}

TEST(RemoteQr, EncodesWithFinderPatternsAndDrawsInWholePixels)
{
    int size = 0;
    std::vector<uint8_t> modules;
    ASSERT_TRUE(remote::qrEncode("http://192.168.1.20:8080/?token=00112233445566778899aabbccddeeff", &size, &modules));
    EXPECT_GE(size, 21);
    // The side is 17 + 4 * version, so version 1 is the smallest at 21.
    EXPECT_EQ((size - 17) % 4, 0) << "a QR version's side";
    // The three finder squares: dark 7 x 7 rings at three corners.
    for (auto [x0, y0] : {std::pair{0, 0}, std::pair{size - 7, 0}, std::pair{0, size - 7}})
        for (int i = 0; i < 7; ++i) {
            // Modules are stored row by row, one byte each, 1 for dark. This walks the top edge of
            // the square and the next line its left edge.
            EXPECT_EQ(modules[static_cast<size_t>(y0) * size + x0 + i], 1);
            EXPECT_EQ(modules[static_cast<size_t>(y0 + i) * size + x0], 1);
            // The light ring inside the dark one is five modules wide, so i % 5 keeps the seven
            // turns within it; the last two repeat the first two.
            EXPECT_EQ(modules[static_cast<size_t>(y0 + 1) * size + x0 + 1 + (i % 5)], 0);
        }

    logscreens::RemoteAccess a;
    a.qrSize = size;
    a.qrModules = modules;
    const screen::DrawList d = logscreens::qrCodeDrawing(a, QSize(133, 122));
    ASSERT_FALSE(d.boxes.empty());
    // The first box is the light ground, which includes a margin of four modules on each side,
    // hence size + 8. It has to fit the shorter side of the area: a code of 33 would take 41
    // modules at 2 pixels, 82 in all.
    const QRect quiet = d.boxes.front().rect;
    EXPECT_EQ(quiet.width() % (size + 8), 0) << "whole pixels per module";
    EXPECT_LE(quiet.width(), 122);
    size_t dark = 0;
    for (uint8_t m : modules)
        dark += m;
    // Modules are 0 or 1, so their sum is the number of dark ones. Each has a box of its own, and
    // the ground adds one more.
    EXPECT_EQ(d.boxes.size(), dark + 1);
    EXPECT_TRUE(logscreens::qrCodeDrawing(logscreens::RemoteAccess{}, QSize(133, 122)).boxes.empty());
}

TEST(RemoteDialog, SystemInformationShowsTheTokenOnlyWhileTheRemoteViewIsOn)
{
    // The provider is global, so it is cleared here and again at the end, whatever other tests
    // have set.
    logscreens::setRemoteAccessProvider(nullptr);
    // Opening the dialog does not return until it is closed, so the look is queued first and runs
    // from the dialog's own event loop. The accept call is what lets the test go on, and the
    // locals captured by reference stay alive until then.
    const auto openAndLook = [](std::function<void(QDialog*)> look) {
        QTimer::singleShot(200, [look] {
            QDialog* d = logscreens::systemInformationDialog();
            ASSERT_NE(d, nullptr);
            d->repaint();
            look(d);
            d->accept();
        });
        logscreens::openSystemInformationDialog(nullptr);
    };
    QSize plainSize;
    openAndLook([&](QDialog* d) {
        plainSize = d->size();
        auto* t = dynamic_cast<screen::TemplateDialog*>(d);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->shown().control(1253), nullptr);
    });

    logscreens::RemoteAccess a;
    a.address = "http://192.168.1.20:8080/";
    a.token = "00112233445566778899aabbccddeeff";
    // Any valid code will do, as its content is not compared with the address here.
    remote::qrEncode("x", &a.qrSize, &a.qrModules);
    logscreens::setRemoteAccessProvider([a] { return a; });
    // The extra lines must make the dialog taller than the plain one, yet keep it within a height
    // of 480.
    openAndLook([&](QDialog* d) {
        EXPECT_GT(d->height(), plainSize.height());
        EXPECT_LE(d->height(), 480);
        auto* t = dynamic_cast<screen::TemplateDialog*>(d);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->shown().control(1252), nullptr);
        EXPECT_EQ(t->shown().control(1252)->text, a.address);
        // The 32 digits are split over two controls, the first 16 here and the other 16 in the
        // next.
        EXPECT_TRUE(t->shown().control(1253)->text.contains("0011223344556677"));
        EXPECT_TRUE(t->shown().control(1254)->text.contains("8899aabbccddeeff"));
        // Keeps a picture for viewing only if the variable names a file. The format is given
        // outright because /dev/null has no suffix to tell it from.
        d->grab().save(QString::fromLocal8Bit(qgetenv("REMOTE_DIALOG_PNG").isEmpty() ? "/dev/null" : qgetenv("REMOTE_DIALOG_PNG")), "PNG");
    });
    logscreens::setRemoteAccessProvider(nullptr);
}

} // namespace
