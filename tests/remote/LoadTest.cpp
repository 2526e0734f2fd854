// The remote view under a bounded load on loopback (many connections, slow clients,
// huge headers, a stream of ordinary requests) while the terminal runs on dryer-sim in
// this process: nothing crashes, the 175 ms tick keeps its pace and the link keeps
// exchanging frames.
#include "tests/remote/HttpClient.h"
#include "tests/support/SimHarness.h"

#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "shell/Ticks.h"
#include "remote/View.h"
#include "logs/LongTermLog.h"
#include "text/Text.h"
#include "text/TextFiles.h"
#include "status/WarningHelpDialog.h"

#include "platform/SerialPort.h"
#include "platform/VolumeRoot.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using remotetest::httpExchange;
using remotetest::getRequest;

TEST(RemoteLoad, TicksAndLinkKeepTheirPaceWhileTheServerIsHammered)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.stderrText();
    std::string error;
    auto port = platform::openSerialPort(sim.linkPath(), &error);
    ASSERT_TRUE(port) << error;
    const std::string root = platform::volumeRoot();
    std::unique_ptr<shell::RunningTerminal> terminal = shell::startTerminal(std::move(port), false);
    terminal->window()->show();
    QString why;
    std::unique_ptr<remote::RemoteView> view =
        remote::startRemoteView(QHostAddress::LocalHost, 0, terminal->window(), root, &why);
    ASSERT_TRUE(view) << why.toStdString();
    const int httpPort = view->port();
    std::string token;
    {
        QFile f(QString::fromStdString(root + "/remote-token"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        token = f.readAll().trimmed().toStdString();
    }
    const std::string auth = "Authorization: Bearer " + token + "\r\n";
    testwait::waitUntil([&] { return sim.frames().size() >= 3; }, 5000);

    std::vector<qint64> tickTimes;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&terminal->ticks().timer(shell::timerId::link), &QTimer::timeout, [&] { tickTimes.push_back(clock.elapsed()); });
    const size_t framesBefore = sim.frames().size();

    std::atomic<int> answered{0}, ok{0};
    std::vector<std::thread> load;
    // Ordinary requests: the values and the screen, four clients at once.
    for (int t = 0; t < 4; ++t)
        load.emplace_back([&, t] {
            for (int i = 0; i < 60; ++i) {
                // A refused connection (the bound is full) is tried again, as a page does
                // at its next poll.
                remotetest::HttpAnswer a;
                for (int attempt = 0; attempt < 100 && a.status == 0; ++attempt) {
                    a = httpExchange(httpPort, getRequest((i + t) % 2 ? "/api/state" : "/api/screen.png", auth));
                    if (a.status == 0)
                        std::this_thread::sleep_for(50ms);
                }
                ++answered;
                ok += a.status == 200;
            }
        });
    // Many connections that send nothing (more than the bound).
    load.emplace_back([&] {
        std::vector<int> fds;
        for (int i = 0; i < 80; ++i)
            fds.push_back(remotetest::connectLoopback(httpPort));
        std::this_thread::sleep_for(2s);
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    });
    // Slow clients: a header a byte every 20 ms.
    for (int t = 0; t < 3; ++t)
        load.emplace_back([&] {
            const int fd = remotetest::connectLoopback(httpPort);
            const std::string r = getRequest("/api/state", auth + "X-Slow: " + std::string(100, 's') + "\r\n");
            for (char c : r) {
                if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1)
                    break;
                std::this_thread::sleep_for(20ms);
            }
            ::close(fd);
        });
    // Huge headers. (Wrong tokens are left out: they would slow the ordinary clients
    // down too, all being one address.)
    load.emplace_back([&] {
        for (int i = 0; i < 4; ++i)
            httpExchange(httpPort, getRequest("/api/state", auth + "X-Huge: " + std::string(2 << 20, 'h') + "\r\n"), 3000ms);
    });

    const qint64 start = clock.elapsed();
    std::atomic<int> done{0};
    std::thread joiner([&] {
        for (auto& t : load)
            t.join();
        done = 1;
    });
    testwait::waitUntil([&] { return done.load() == 1; }, 60000);
    joiner.join();
    const qint64 elapsed = clock.elapsed() - start;
    const size_t frames = sim.frames().size() - framesBefore;

    EXPECT_EQ(answered.load(), 240);
    EXPECT_EQ(ok.load(), 240) << "every ordinary request gets through once the bound has room";
    EXPECT_GT(view->server().listener()->refusedConnections() + view->server().listener()->evictedConnections(), 0)
        << "the bound was met";
    ASSERT_GT(elapsed, 1000);
    // The 175 ms tick: no gap much longer than a tick, and its count as expected.
    qint64 longest = 0;
    for (size_t i = 1; i < tickTimes.size(); ++i)
        longest = std::max(longest, tickTimes[i] - tickTimes[i - 1]);
    EXPECT_LT(longest, 350) << "ticks " << tickTimes.size() << " in " << elapsed << " ms";
    EXPECT_GE(static_cast<double>(tickTimes.size()), 0.85 * static_cast<double>(elapsed) / 175.0);
    // The link: a frame every 350 ms.
    EXPECT_GE(static_cast<double>(frames), 0.8 * static_cast<double>(elapsed) / 350.0) << frames << " frames";
    EXPECT_EQ(remotetest::fetch(httpPort, getRequest("/api/state", auth)).status, 200)
        << view->server().listener()->openConnections() << " connections open";
    view.reset();
    terminal.reset();
}

// Named pipes with a writer (a blocking read would wait for good) as a warning's help
// text, its picture, a screen help file and the long-term log: HELP opens with "NO TEXT
// FILE AVAILABLE.", the download answers 503, and the link's frames go on meanwhile.
TEST(RemoteLoad, PipesAsHelpFilesAndAsTheLongTermLogFreezeNothing)
{
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.stderrText();
    std::string error;
    auto port = platform::openSerialPort(sim.linkPath(), &error);
    ASSERT_TRUE(port) << error;
    const std::string root = platform::volumeRoot();
    std::vector<int> keep;
    const auto plantPipe = [&](const std::string& path) {
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
        ::unlink(path.c_str());
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
        keep.push_back(::open(path.c_str(), O_RDONLY | O_NONBLOCK));
        keep.push_back(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
    };
    std::unique_ptr<shell::RunningTerminal> terminal = shell::startTerminal(std::move(port), false);
    terminal->window()->show();
    QString why;
    std::unique_ptr<remote::RemoteView> view =
        remote::startRemoteView(QHostAddress::LocalHost, 0, terminal->window(), root, &why);
    ASSERT_TRUE(view) << why.toStdString();
    std::string token;
    {
        QFile f(QString::fromStdString(root + "/remote-token"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        token = f.readAll().trimmed().toStdString();
    }
    // The storage root is "Hard Disk" once it exists: the paths are taken after.
    QDir().mkpath(QString::fromStdString(root + "/Hard Disk"));
    plantPipe(text::warningHelpTextPath(14, 4));
    plantPipe(text::warningPicturePath(14, 6));
    plantPipe(platform::storagePath("Languages\\EN\\PlenumDiffHelp.txt"));
    plantPipe(logs::longTermPath());
    ASSERT_EQ(sim.command("warn 14 4"), "ok");
    auto* help = terminal->window()->findChild<QPushButton*>(QStringLiteral("WARNING_HELP"));
    ASSERT_TRUE(testwait::waitUntil([&] { return help && help->isVisible(); }, 5000));

    size_t framesAtOpen = 0, framesLater = 0;
    QStringList shown;
    int download = 0;
    bool pictureNull = false;
    QString screenHelp = QStringLiteral("unread");
    QTimer::singleShot(300, [&] {
        framesAtOpen = sim.frames().size();
        if (auto* d = status::WarningHelpDialog::current())
            for (int i = 0; i < d->list()->count(); ++i)
                shown << d->list()->item(i)->text();
        pictureNull = text::loadBitmapFile(text::warningPicturePath(14, 6)).isNull();
        screenHelp = text::readHelpFile("PlenumDiffHelp.txt", 1999);
        download = remotetest::fetch(view->port(), getRequest("/api/longterm.csv",
                                                              "Authorization: Bearer " + token + "\r\n")).status;
        QTimer::singleShot(2000, [&] {
            framesLater = sim.frames().size();
            if (auto* d = status::WarningHelpDialog::current())
                d->closeCommand();
        });
    });
    QTimer::singleShot(8000, [] {
        if (auto* d = status::WarningHelpDialog::current())
            d->closeCommand();
    });
    help->click();
    EXPECT_EQ(shown, QStringList{QStringLiteral("NO TEXT FILE AVAILABLE.")});
    EXPECT_TRUE(pictureNull);
    EXPECT_TRUE(screenHelp.isEmpty());
    EXPECT_EQ(download, 503);
    EXPECT_GE(framesLater - framesAtOpen, 4u) << "the link went on while HELP was open";
    view.reset();
    terminal.reset();
    for (int fd : keep)
        ::close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string root = simtest::makeTempDir("remote-load-root");
    if (root.empty())
        return 1;
    platform::setVolumeRoot(root);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int code = RUN_ALL_TESTS();
    QDir(QString::fromStdString(root)).removeRecursively();
    return code;
}
