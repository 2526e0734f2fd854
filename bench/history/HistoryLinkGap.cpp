// The history dialog with a long history beside a running link: the terminal against
// dryer-sim, the store filled with N records (default 1,000,000), then the dialog
// opened, sorted three ways and exported to the stick. For each step it prints how long
// the step took, the link's largest gap between two good status frames while it ran
// (a cycle is 350 ms; the gap when nothing else runs is printed first), and the
// terminal's memory (resident now and the most seen during the step). Then the remote
// view's /api/history: its newest, middle and oldest pages.
//
//   history_link_gap [RECORDS]      (QT_QPA_PLATFORM=offscreen by default)
#include "tests/history/EndToEndSupport.h"
#include "tests/remote/HttpClient.h"
#include "logs/ShutdownHistory.h"
#include "status/ShutdownHistoryDialog.h"
#include "tests/support/SimHarness.h"

#include "link/DryerState.h"
#include "shell/MainWindow.h"
#include "pictures/Fonts.h"
#include "platform/SerialPort.h"
#include "shell/Startup.h"
#include "remote/View.h"
#include "text/TextServicesInternal.h"
#include "platform/VolumeRoot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Kilobytes of a line of /proc/self/status ("VmRSS:", "VmHWM:").
long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

// Watches the link's last good frame and the memory from a thread of its own.
class Watch {
public:
    Watch()
    {
        thread_ = std::thread([this] {
            int64_t last = dryer::linkState().lastGoodFrameMs.load();
            while (!stop_) {
                const int64_t frame = dryer::linkState().lastGoodFrameMs.load();
                const long rss = statusKb("VmRSS:");
                {
                    std::lock_guard lock(mutex_);
                    if (frame != last) {
                        gap_ = std::max(gap_, frame - last);
                        last = frame;
                    }
                    // A gap still open counts too.
                    open_ = dryer::steadyMs() - last;
                    peakKb_ = std::max(peakKb_, rss);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~Watch()
    {
        stop_ = true;
        thread_.join();
    }
    void begin()
    {
        std::lock_guard lock(mutex_);
        gap_ = 0;
        peakKb_ = 0;
    }
    // The largest gap and the memory peak since begin().
    void end(int64_t* gapMs, long* peakKb)
    {
        std::lock_guard lock(mutex_);
        *gapMs = std::max(gap_, open_);
        *peakKb = peakKb_;
    }

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    int64_t gap_ = 0, open_ = 0;
    long peakKb_ = 0;
};

void letEventsRun(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void report(Watch& watch, const char* step, int64_t tookMs)
{
    int64_t gap = 0;
    long peak = 0;
    watch.end(&gap, &peak);
    std::printf("%-22s %8lld ms   largest link gap %6lld ms   memory %7ld kB (peak %7ld kB)\n", step,
                static_cast<long long>(tookMs), static_cast<long long>(gap), statusKb("VmRSS:"), peak);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pictures::registerFonts();
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;

    QTemporaryDir dir;
    if (historytest::prepareHistoryRoot(dir.path().toStdString()).empty())
        return 1;
    platform::setVolumeRoot(dir.path().toStdString());
    text::internal::resetTextServices();
    logs::openShutdownStore();
    {
        QElapsedTimer t;
        t.start();
        // In pieces, so that filling does not set the memory peak.
        for (int from = 0; from < records; from += 50000) {
            std::vector<logs::ShutdownRecord> part;
            for (int i = from; i < std::min(records, from + 50000); ++i)
                part.push_back({historytest::mainIoWarning(1 + i % 120), logs::shutdownNodeName(1 + i % 15),
                                logs::fileTimeOf({2020 + i % 7, 1 + i % 12, 1 + i % 28, i % 24, i % 60, 0, 0})});
            if (!logs::shutdownStore().append(part).ok())
                return 1;
        }
        std::printf("%d records stored in %lld ms\n", records, static_cast<long long>(t.elapsed()));
    }

    simtest::SimProcess sim;
    if (!sim.start()) {
        std::fprintf(stderr, "dryer-sim: %s\n", sim.stderrText().c_str());
        return 1;
    }
    std::string error;
    auto port = platform::openSerialPort(sim.linkPath(), &error);
    if (!port) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    auto terminal = shell::startTerminal(std::move(port));
    QDir().mkpath(dir.path() + "/Hard Disk2");
    letEventsRun(2000);

    Watch watch;
    QElapsedTimer t;
    watch.begin();
    letEventsRun(3000);
    report(watch, "nothing (3 s)", 3000);

    watch.begin();
    t.start();
    auto* dialog = new status::ShutdownHistoryDialog(terminal->window());
    dialog->show();
    dialog->list()->repaint();
    const int64_t opened = t.elapsed();
    letEventsRun(700);
    report(watch, "open", opened);
    if (dialog->model()->rowCount() != records)
        std::fprintf(stderr, "the list holds %d rows\n", dialog->model()->rowCount());

    for (const auto& [button, name] : {std::pair{status::historyId::sortByWarning, "sort by warning"},
                                       std::pair{status::historyId::sortByNode, "sort by node id"},
                                       std::pair{status::historyId::sortByDateTime, "sort by date/time"}}) {
        watch.begin();
        t.start();
        dialog->command(button);
        dialog->list()->repaint();
        const int64_t took = t.elapsed();
        letEventsRun(700);
        report(watch, name, took);
    }

    watch.begin();
    // The copy question is answered Yes as soon as it shows.
    QTimer yes;
    yes.setInterval(5);
    QObject::connect(&yes, &QTimer::timeout, [] {
        if (auto* q = qobject_cast<status::HistoryQuestion*>(QApplication::activeModalWidget()))
            if (QAbstractButton* b = q->button(q->question().yesId))
                QTimer::singleShot(0, b, &QAbstractButton::click);
    });
    yes.start();
    t.start();
    dialog->command(status::historyId::copy);
    const int64_t exported = t.elapsed();
    yes.stop();
    letEventsRun(700);
    report(watch, "export", exported);
    const QFileInfo copy(dir.path() + "/Hard Disk2/" + logs::kShutdownExportName);
    std::printf("export file: %lld bytes\n", static_cast<long long>(copy.size()));

    delete dialog;

    QString why;
    auto view = remote::startRemoteView(QHostAddress::LocalHost, 0, terminal->window(), dir.path().toStdString(), &why);
    QFile tokenFile(dir.path() + "/remote-token");
    if (!view || !tokenFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "remote view: %s\n", qPrintable(why));
        return 1;
    }
    const std::string auth = "Authorization: Bearer " + tokenFile.readAll().trimmed().toStdString() + "\r\n";
    for (const auto& [offset, name] : {std::pair{0, "remote newest page"}, std::pair{records / 2, "remote middle page"},
                                       std::pair{std::max(0, records - 200), "remote oldest page"}}) {
        watch.begin();
        t.start();
        const remotetest::HttpAnswer a = remotetest::fetch(
            view->port(), remotetest::getRequest("/api/history?limit=200&offset=" + std::to_string(offset), auth), 60000);
        const int64_t took = t.elapsed();
        // What the answer holds the user-interface thread for, without the round trip.
        QElapsedTimer held;
        held.start();
        const QJsonObject page = remote::historyJson(offset, 200);
        const double heldMs = static_cast<double>(held.nsecsElapsed()) / 1e6;
        letEventsRun(700);
        report(watch, name, took);
        std::printf("%-22s %8.1f ms on the user-interface thread (%lld records, total %lld)\n", "", heldMs,
                    static_cast<long long>(page.value(QStringLiteral("records")).toArray().size()),
                    static_cast<long long>(page.value(QStringLiteral("total")).toInteger()));
        if (a.status != 200)
            std::fprintf(stderr, "/api/history answered %d\n", a.status);
    }
    view.reset();
    terminal.reset();
    sim.stop();
    return 0;
}
