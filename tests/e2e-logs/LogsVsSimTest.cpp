// The terminal in this process against dryer-sim, both in accelerated time.
#include "tests/e2e-screen/E2eSupport.h"
#include "tests/support/ModalWait.h"

#include "shell/ChildWindows.h"
#include "shell/MainWindow.h"
#include "shell/Preferences.h"
#include "shell/Startup.h"
#include "shell/ViewSelection.h"

#include "logs/GraphLog.h"
#include "logscreens/GraphScreen.h"
#include "logscreens/LogDialogs.h"
#include "logs/LogSteps.h"
#include "logs/LongTermLog.h"
#include "logs/ShortTermLog.h"
#include "logscreens/StatusChart.h"

#include "platform/Clock.h"
#include "link/DryerState.h"
#include "platform/SerialPort.h"
#include "platform/VolumeRoot.h"
#include "platform/Registry.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QApplication>
#include <QMessageBox>
#include <QSet>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
using e2e::waitUntil;

// Panel seconds per real second.
constexpr double kRate = 1500;

// Values the simulated dryer holds still, as the terminal logs them.
struct Pinned {
    // Moistures and the two grain temperatures in the names ending in Tenths are held in tenths,
    // so 185 appears as 18.5 and 601 as 60.1 in the long-term log. The dryer grain temperature and
    // the meter roll speed are whole numbers. The tests compare against these members, so a
    // changed value must also be changed in the text literals they search for, such as "18.5%" and
    // ",120,18.5,60.1,".
    int moistureIn = 185, moistureOut = 152, incomingTenths = 601, dischargeTenths = 951, grainF = 120,
        meterRoll = 50;
};

// Each test gets its own simulator process and a terminal started in this process and connected to
// it. The dryer, link and log states are shared by the whole process, which is why SetUp clears
// them and why the tests can read them directly.
class LogsVsSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        dryer::dryerState().reset();
        // Zero means a lost link, so the counter starts above it and the terminal does not begin
        // in the lost state.
        dryer::linkState().linkAliveCounter = 10;
        logs::logState() = logs::LogState{};
        const fs::path root(platform::volumeRoot());
        std::error_code ec;
        // Records left by an earlier test would satisfy the waits on record counts at once. "Hard
        // Disk2" stands for the stick, and a test that copies to it creates the folder itself.
        for (const char* d : {"Hard Disk/ShortTermDataLog", "Hard Disk/GraphDataLog", "Hard Disk/DataLog", "Hard Disk2"})
            fs::remove_all(root / d, ec);
        fs::remove(platform::registryFilePath(), ec);
        ASSERT_TRUE(sim_.start({"--speed", "1000"})) << sim_.stderrText();
        const Pinned p;
        // The values go in before the terminal starts, so the first record logged can already
        // carry them. setbe16 stores the high byte first: 185 at offset 191 becomes 00 B9, which
        // the graph test reads back.
        for (const std::string& c : std::vector<std::string>
             {"setbe16 191 " + std::to_string(p.moistureIn), "setbe16 189 " + std::to_string(p.moistureOut),
              "setbe16 195 " + std::to_string(p.incomingTenths), "setbe16 193 " + std::to_string(p.dischargeTenths),
              std::string("set 184 0"), "set16 93 " + std::to_string(p.grainF), "set 245 " + std::to_string(p.meterRoll)})
            ASSERT_EQ(sim_.command(c), "ok") << c;
        std::string error;
        auto port = platform::openSerialPort(sim_.linkPath(), &error);
        ASSERT_TRUE(port) << error;
        // The rate is set before the terminal starts, so the terminal runs in panel time from its
        // first tick. Ownership of the port passes to the terminal on the next line.
        platform::setClockRate(kRate);
        terminal_ = shell::startTerminal(std::move(port));
        ASSERT_TRUE(terminal_);
        // The dryer state was reset above, so a fan and heater count other than zero shows that
        // status from the simulator has arrived. Tests can then rely on live data.
        ASSERT_TRUE(waitUntil([] { return dryer::dryerState().u8(dryer::off::fanHeaterCount) != 0; }, 5000))
            << sim_.stderrText();
    }
    void TearDown() override
    {
        // The terminal goes first, while its port still has a simulator behind it. The clock rate
        // belongs to the whole process and must go back to 1 for whatever runs next.
        terminal_.reset();
        platform::setClockRate(1.0);
        sim_.stop();
    }
    // Needs a running terminal. Callers cast the result with dynamic_cast, which gives null both
    // for a missing window and for one of another type, so one null check covers both.
    QWidget* child(const char* name) { return terminal_->window()->child(QLatin1String(name)); }
    static fs::path root() { return fs::path(platform::volumeRoot()); }

    simtest::SimProcess sim_;
    std::unique_ptr<shell::RunningTerminal> terminal_;
};

TEST_F(LogsVsSim, ARunningDryerFillsADayOfShortTermLogAndTheChartShowsTheNewestLast)
{
    // 144 records at 10 minutes are 1440 minutes, one day. At 1500 panel seconds per real second
    // that takes about 58 real seconds, within the 100 s allowed below.
    shell::preferences().dataLogSampleTime = 10;
    // A day at ten minutes: 144 records, the first file full.
    ASSERT_TRUE(waitUntil([] { return logs::shortTermRecordCount() >= 144; }, 100000));
    auto* chart = dynamic_cast<logscreens::StatusChartWindow*>(child(shell::cls::averageValues));
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isVisible());
    // Read the file and the chart in one go, between two ticks.
    logs::LogRecord newest;
    // No events are processed between this line and the file read, so no new record can make the
    // chart's last row differ from the newest one on file.
    const logscreens::ChartInput in = chart->input();
    ASSERT_EQ(logs::readShortTermRecords(1, &newest, 0), 1);
    ASSERT_EQ(in.rows.size(), 8u);
    EXPECT_EQ(in.rows.back().bytes, newest.bytes);
    EXPECT_TRUE(in.loggingActive);
    const Pinned p;
    EXPECT_EQ(newest.moistureIn(), p.moistureIn);
    EXPECT_EQ(newest.moistureOut(), p.moistureOut);
    EXPECT_EQ(newest.incomingGrainTemp(), p.incomingTenths);
    EXPECT_EQ(newest.dischargeGrainTemp(), p.dischargeTenths);
    EXPECT_EQ(newest.dryerGrainTemp(), p.grainF);
    EXPECT_EQ(newest.meterRollSpeed(), p.meterRoll);
    EXPECT_FALSE(chart->scrollBar()->isHidden());
    // Consecutive rows are one sample time apart. At this clock rate a tick that the
    // loaded machine delays by a few tens of milliseconds takes its sample a simulated
    // minute late; a record lost or doubled would be 20 or 0 apart.
    const auto minutes = [](const logs::LogRecord& r) { return r.hour() * 60 + r.minute(); };
    // Adding a day before the remainder handles midnight: 23:55 followed by 00:05 gives 5 - 1435 +
    // 1440 = 10.
    const int apart = (minutes(in.rows[7]) - minutes(in.rows[6]) + 1440) % 1440;
    EXPECT_GE(apart, 10);
    EXPECT_LE(apart, 11);

    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(root() / "Hard Disk" / "ShortTermDataLog"))
        files.push_back(e.path().filename().string());
    // The full first file may already have been followed by a second one when the folder is
    // listed.
    EXPECT_LE(files.size(), 2u);
    EXPECT_GE(logs::graphHoursAvailable(), 23);
    // Pictures are saved only on request, through the environment variable; they take no part in
    // the verdict.
    if (!qEnvironmentVariableIsEmpty("LOGSCREENS_PNG_DIR"))
        terminal_->window()->grab().save(qEnvironmentVariable("LOGSCREENS_PNG_DIR") + "/main-chart.png");
}

TEST_F(LogsVsSim, GraphViewShowsTracesWhoseValuesMatchTheSimulator)
{
    // Six bits set, one for each of the six traces expected below.
    shell::preferences().graphTraces = 0x3F;
    auto* view = dynamic_cast<shell::ViewSelectionWindow*>(child(shell::cls::viewSelection));
    ASSERT_NE(view, nullptr);
    view->command(shell::viewId::graphView);
    QWidget* graph = child(shell::cls::graph);
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->isVisible());
    EXPECT_TRUE(child(shell::cls::drawGraph)->isVisible());
    EXPECT_FALSE(child(shell::cls::averageValues)->isVisible());
    // The dryer echoes the graph view choice (bit 6 of userOptions).
    ASSERT_TRUE(waitUntil([] { return (dryer::dryerState().u8(dryer::off::userOptions) & 0x40) != 0; }, 5000));

    // Two panel hours are about 720 graph records at 180 per half hour, more than the 360 points
    // whose two ends are checked below.
    ASSERT_TRUE(waitUntil([] { return logs::graphHoursAvailable() >= 2; }, 60000));
    const logs::GraphData g = logs::loadGraphWindow(0, 0);
    const Pinned p;
    // The order is that of the traces. Temperatures logged in tenths are plotted in whole degrees,
    // so 601 becomes 60 and 951 becomes 95 by integer division, while moistures stay in tenths.
    const int expected[logs::kTraceCount] = {p.moistureIn, p.incomingTenths / 10, p.moistureOut,
                                             p.dischargeTenths / 10, p.grainF, p.meterRoll};
    for (int t = 0; t < logs::kTraceCount; ++t) {
        EXPECT_EQ(g.points[t][0], expected[t]) << t;
        EXPECT_EQ(g.points[t][359], expected[t]) << t;
        // A flat trace: its scale starts at the value, so it lies on the base line.
        EXPECT_EQ(g.scales[t].base, expected[t]) << t;
    }
    // The simulator's own image says the same.
    EXPECT_EQ(sim_.command("get 191 2"), "ok 00 B9");
    auto* drawing = dynamic_cast<logscreens::DrawGraphWindow*>(child(shell::cls::drawGraph));
    ASSERT_NE(drawing, nullptr);
    // The labels show the same values in display form: 185 tenths as "18.5%" and the grain
    // temperature as "120F".
    const logscreens::GraphLayers layers = drawing->layersNow();
    EXPECT_EQ(layers.under.polylines.size(), 6u);
    EXPECT_NE(layers.under.findText("18.5%"), nullptr);
    EXPECT_NE(layers.under.findText("120F"), nullptr);
    if (!qEnvironmentVariableIsEmpty("LOGSCREENS_PNG_DIR"))
        terminal_->window()->grab().save(qEnvironmentVariable("LOGSCREENS_PNG_DIR") + "/main-graph.png");
}

TEST_F(LogsVsSim, TheLongTermLogGoesToTheStickByteEqual)
{
    ASSERT_EQ(sim_.command("set 289 1"), "ok"); // the data logger on
    ASSERT_TRUE(waitUntil(
        [] {
            std::error_code ec;
            // On failure file_size returns the largest value of its type, which would pass the
            // size test alone. The check of ec keeps the wait going until the file exists.
            return fs::file_size(logs::longTermPath(), ec) > 200 * 60 && !ec;
        },
        30000));
    // Stop the dryer so the log holds still, then copy it.
    ASSERT_EQ(sim_.command("run off"), "ok");
    ASSERT_TRUE(waitUntil([] { return !logs::loggingActive(); }, 5000));
    fs::create_directories(root() / "Hard Disk2");

    std::vector<QString> texts;
    QSet<QAbstractButton*> pressed;
    // openDialog below does not return until the dialog closes, so the answers have to come from
    // this watcher. It presses "5" in the dialog, answers the first question Yes and a later one
    // No, acknowledges boxes that have an Ok button, and presses "1219" once a box has been seen.
    testwait::ModalWatch<> answers([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            texts.push_back(box->text());
            if (box->button(QMessageBox::Ok))
                box->button(QMessageBox::Ok)->click();
            else if (texts.size() == 1)
                box->button(QMessageBox::Yes)->click();
            else
                box->button(QMessageBox::No)->click();
        } else if (w && w->objectName() == "258" && w->isVisible()) {
            // Pressed from the event loop: this timer must not wait inside the boxes.
            auto* button = w->findChild<QAbstractButton*>(texts.empty() ? "5" : "1219");
            // The watcher can see the same dialog again before a queued click has taken effect;
            // the set limits each button to one press.
            if (!pressed.contains(button)) {
                pressed.insert(button);
                QTimer::singleShot(0, button, &QAbstractButton::click);
            }
        }
    });
    EXPECT_TRUE(screen::openDialog(screen::dialogId::dataLogger, terminal_->window()));
    answers.stop();
    ASSERT_EQ(texts.size(), 3u) << (texts.empty() ? std::string() : texts.back().toStdString());
    // The second box's text is exactly the name of the copy, so it serves as the path on the
    // stick.
    const fs::path copy = root() / "Hard Disk2" / texts[1].toStdString();
    const auto slurp = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The log can be read after the copy and still be equal because logging stopped before the
    // dialog was opened.
    const std::string log = slurp(logs::longTermPath());
    EXPECT_EQ(slurp(copy), log);
    // Each line: the nine fields with the simulator's values.
    const std::string firstLine = log.substr(0, log.find("\r\n"));
    EXPECT_NE(firstLine.find(",120,18.5,60.1,15.2,95.1,50,"), std::string::npos) << firstLine;
}

// The sizes of the three logs, in bytes.
struct LogSizes {
    uint64_t longTerm = 0, shortTerm = 0, graph = 0;
};

// Short-term and graph records are spread over several files, so their sizes are summed. Growth
// then shows even when a new file is begun between two measurements.
LogSizes logSizes()
{
    LogSizes z;
    std::error_code ec;
    z.longTerm = fs::file_size(logs::longTermPath(), ec);
    // Without this, a missing file would count as the largest possible size and spoil the
    // comparisons of growth.
    if (ec)
        z.longTerm = 0;
    for (const logs::LogFile& f : logs::findLogFiles(logs::shortTermFolder(), logs::kShortTermPrefix))
        z.shortTerm += f.size;
    for (const logs::LogFile& f : logs::findLogFiles(logs::graphFolder(), logs::kGraphPrefix))
        z.graph += f.size;
    return z;
}

TEST_F(LogsVsSim, TheCloseToFullQuestionAndTheLoggerDialogItOpensDoNotStopTheLogs)
{
    // The window of 1.5 real seconds is about 37 panel minutes. One sample a minute gives enough
    // short-term records to measure, where the 10 minute setting would give only three or four.
    shell::preferences().dataLogSampleTime = 1;
    // Just above 70 percent, in lines of the log's own shape.
    {
        fs::create_directories(root() / "Hard Disk" / "DataLog");
        std::ofstream out(logs::longTermPath(), std::ios::binary | std::ios::trunc);
        const std::string line = "2025-01-03,09:05:07AM,120,18.5,60.1,15.2,95.1,50,0\r\n";
        // Each line is 52 bytes, and the loop ends at the first whole line that reaches the limit:
        // 71586 lines, 3722472 bytes. The enclosing block closes the stream before the logger is
        // switched on.
        for (uint64_t n = 0; n * line.size() < 3722445; ++n)
            out << line;
    }
    ASSERT_EQ(sim_.command("set 289 1"), "ok"); // the data logger on

    // Each window is watched for a second and a half of real time (over half an hour
    // of panel time) while the operator does not answer.
    enum Phase { waitQuestion, questionOpen, waitDialog, dialogOpen, done } phase = waitQuestion;
    LogSizes atOpen, duringQuestion, atDialog, duringDialog;
    bool activeDuringQuestion = false;
    // The steps are chained through the phases: the question appears, sizes are taken at once and
    // 1.5 s later, then the same is done for the dialog that Yes opens. The timers run in the
    // event loop of the open window, as the terminal's ticks must, so a log that stalls behind the
    // window shows no growth.
    testwait::onNextModal<QMessageBox>(
        [](QMessageBox* box) { return box->isVisible(); },
        [&](QMessageBox* box) {
            EXPECT_EQ(box->text(), QLatin1String(logscreens::msg::closeToFull));
            atOpen = logSizes();
            phase = questionOpen;
            // The box is the timer's context object, so Qt drops the callback if the box is
            // destroyed first.
            QTimer::singleShot(1500, box, [&, box] {
                duringQuestion = logSizes();
                activeDuringQuestion = logs::loggingActive();
                phase = waitDialog;
                // The watch for the dialog is set before Yes is clicked, so the dialog cannot open
                // unnoticed.
                testwait::onNextModal<QWidget>(
                    [](QWidget* w) { return w->objectName() == "258" && w->isVisible(); },
                    [&](QWidget* w) {
                        atDialog = logSizes();
                        phase = dialogOpen;
                        QTimer::singleShot(1500, w, [&, w] {
                            duringDialog = logSizes();
                            phase = done;
                            if (auto* exit = w->findChild<QAbstractButton*>("1219"))
                                QTimer::singleShot(0, exit, &QAbstractButton::click);
                        });
                    },
                    10, 30000);
                // Queued, so that this callback returns before the click opens the next window.
                QTimer::singleShot(0, box->button(QMessageBox::Yes), &QAbstractButton::click);
            });
        },
        10, 30000);
    ASSERT_TRUE(testwait::waitForNoModal([&] { return phase == done; }, 30000)) << "phase " << phase;
    EXPECT_TRUE(activeDuringQuestion);
    // Half an hour of panel time: about 150 long-term lines, 180 graph records and 30
    // short-term records in each window.
    EXPECT_GT(duringQuestion.longTerm, atOpen.longTerm + 50 * 40);
    // The limits lie well below the expected growth, 60 graph records out of about 180 and 10
    // short-term ones out of about 30, so a loaded machine still passes while a stopped log does
    // not.
    EXPECT_GT(duringQuestion.graph, atOpen.graph + 60 * logs::kRecordSize);
    EXPECT_GT(duringQuestion.shortTerm, atOpen.shortTerm + 10 * logs::kRecordSize);
    EXPECT_GT(duringDialog.longTerm, atDialog.longTerm + 50 * 40);
    EXPECT_GT(duringDialog.graph, atDialog.graph + 60 * logs::kRecordSize);
    EXPECT_GT(duringDialog.shortTerm, atDialog.shortTerm + 10 * logs::kRecordSize);
}

// Maps each path to its content, with a fixed marker for folders. Comparing two such maps reveals
// files that were added, removed or changed. The folder must exist, since the iterator throws
// otherwise.
std::map<std::string, std::string> outsideFiles(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) {
            files[e.path().string()] = "<folder>";
            continue;
        }
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

TEST_F(LogsVsSim, LinksPlantedAsLogsAndLogFoldersLeaveTheOutsideAloneAndSendCopiesNoTarget)
{
    shell::preferences().dataLogSampleTime = 1;
    ASSERT_EQ(sim_.command("set 289 1"), "ok"); // the data logger on
    const fs::path outside(simtest::makeTempDir("logs-e2e-outside"));
    ASSERT_FALSE(outside.empty());
    {
        std::ofstream(outside / "victim.txt") << "22 bytes of the owner\n";
        fs::create_directories(outside / "folder");
        std::ofstream(outside / "folder" / "kept.txt") << "kept";
    }
    // The terminal's ticks run only when this thread lets events through, so nothing
    // is written between the removal and the link.
    const fs::path disk = root() / "Hard Disk";
    fs::create_directories(disk / "DataLog");
    fs::create_directories(disk / "ShortTermDataLog");
    // create_symlink throws if the name is already taken, so whatever the terminal has logged by
    // now has to go first.
    fs::remove(disk / "DataLog" / "LongTermDataLog.dat");
    fs::remove_all(disk / "GraphDataLog");
    fs::create_symlink(outside / "victim.txt", disk / "DataLog" / "LongTermDataLog.dat");
    // The name has the date form of a short-term log and sorts after names with an earlier year,
    // so picking the newest file by name would land on the link.
    fs::create_symlink(outside / "victim.txt", disk / "ShortTermDataLog" / "DATA_LOG_24HR99_12_31_23_59_59.DAT");
    fs::create_directory_symlink(outside / "folder", disk / "GraphDataLog");
    // Taken before any event is processed, so it shows the outside as it was before the terminal
    // could meet the links.
    const auto before = outsideFiles(outside);

    // Two hours of panel time: 600 long-term lines, 720 graph and 120 short-term records
    // would have gone through the links.
    ASSERT_TRUE(waitUntil([] { return logs::shortTermRecordCount() >= 120; }, 30000));
    EXPECT_EQ(outsideFiles(outside), before);

    // The stick is present, so the failed copy expected below cannot be put down to a missing
    // folder.
    fs::create_directories(root() / "Hard Disk2");
    std::vector<QString> texts;
    QSet<QAbstractButton*> pressed;
    testwait::ModalWatch<> answers([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            texts.push_back(box->text());
            QAbstractButton* b = box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)
                                                              : box->button(QMessageBox::Yes);
            QTimer::singleShot(0, b, &QAbstractButton::click);
        } else if (w && w->objectName() == "258" && w->isVisible()) {
            auto* button = w->findChild<QAbstractButton*>(texts.empty() ? "5" : "1219");
            if (!pressed.contains(button)) {
                pressed.insert(button);
                QTimer::singleShot(0, button, &QAbstractButton::click);
            }
        }
    });
    EXPECT_TRUE(screen::openDialog(screen::dialogId::dataLogger, terminal_->window()));
    answers.stop();
    // One question and one failure message; the third box of a successful copy does not appear.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[1].startsWith(QLatin1String(logscreens::msg::copyFailed))) << texts[1].toStdString();
    // A refused copy must not leave a partial or empty file on the stick either.
    EXPECT_TRUE(fs::is_empty(root() / "Hard Disk2"));

    EXPECT_EQ(outsideFiles(outside), before);
    // The links themselves must survive too: the terminal may neither delete them nor put its own
    // files in their place.
    EXPECT_TRUE(fs::is_symlink(disk / "DataLog" / "LongTermDataLog.dat"));
    EXPECT_TRUE(fs::is_symlink(disk / "ShortTermDataLog" / "DATA_LOG_24HR99_12_31_23_59_59.DAT"));
    EXPECT_TRUE(fs::is_symlink(disk / "GraphDataLog"));
    std::error_code ec;
    // This leaves the planted links pointing at nothing. The next SetUp clears them, as remove_all
    // deletes a link itself and does not follow it.
    fs::remove_all(outside, ec);
}

} // namespace
