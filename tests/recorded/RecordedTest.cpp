// Every recorded session of this folder replayed through the terminal: dryer-sim
// --replay plays the link log on a pseudo-terminal as fast as the terminal asks, and
// the terminal's link cycle, decoder, status bar, shutdown records and long-term log
// (the real code, on the real port and files) are driven cycle by cycle, with the
// one-second ticks where the recording had them. What comes out is compared with
// NAME.expect, written by expect.py from the frame layout; the first difference is
// reported as (time, field, expected, got).
#include "link/Decoder.h"
#include "link/DryerState.h"
#include "link/Effects.h"
#include "link/Link.h"
#include "link/Crc16.h"
#include "link/FrameText.h"

#include "text/CardInstall.h"
#include "platform/Clock.h"
#include "logs/LogSteps.h"
#include "logs/LongTermLog.h"
#include "platform/SerialPort.h"
#include "logs/ShutdownHistory.h"
#include "pictures/Fonts.h"
#include "status/RightStatusBar.h"
#include "status/StatusBarView.h"
#include "status/WarningView.h"
#include "status/WarningWindow.h"
#include "platform/WindowMetrics.h"
#include "platform/VolumeRoot.h"

#include "shell/ChildWindows.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "status/StatusScreens.h"
#include "text/TextServicesInternal.h"
#include "screen/TextTiles.h"

#include "sim/ReplayLog.h"
#include "tests/render/ScreenRenders.h"
#include "tests/support/SimHarness.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Event {
    size_t cycle = 0;
    std::string wall; // time of the cycle, as recorded
    std::string field;
    std::string value;
};

struct Expectation {
    std::map<size_t, int> ticksBefore;
    std::multimap<size_t, std::pair<unsigned, std::vector<uint8_t>>> queues;
    std::vector<Event> events; // bar and shutdown lines, in cycle order
    std::vector<std::string> longTerm;
    std::map<size_t, std::string> images; // cycle: moment name
    size_t cycles = 0;
};

bool readExpectation(const std::string& path, Expectation* e)
{
    std::ifstream in(path);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        if (kind == "ticks") {
            size_t k = 0;
            int n = 0;
            f >> k >> n;
            e->ticksBefore[k] = n;
        } else if (kind == "queue") {
            size_t k = 0;
            std::string address, hex;
            f >> k >> address >> hex;
            std::vector<uint8_t> bytes;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
            e->queues.emplace(k, std::make_pair(static_cast<unsigned>(std::stoul(address, nullptr, 16)), bytes));
        } else if (kind == "bar" || kind == "shutdown" || kind == "window") {
            Event ev;
            f >> ev.cycle >> ev.wall;
            std::getline(f, ev.value);
            if (!ev.value.empty() && ev.value[0] == ' ')
                ev.value.erase(0, 1);
            ev.field = kind == "bar" ? "status bar" : kind == "window" ? "warning window" : "shutdown record";
            e->events.push_back(ev);
        } else if (kind == "longterm") {
            int tick = 0;
            std::string fields;
            f >> tick >> fields;
            e->longTerm.push_back(fields);
        } else if (kind == "image") {
            size_t k = 0;
            std::string name;
            f >> k >> name;
            e->images[k] = name;
        } else if (kind == "end") {
            f >> e->cycles;
        }
    }
    return e->cycles > 0;
}

std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Fields 3 to 9 of a long-term line.
std::string valueFields(const std::string& line)
{
    size_t at = line.find(',');
    at = at == std::string::npos ? at : line.find(',', at + 1);
    return at == std::string::npos ? line : line.substr(at + 1);
}

QByteArray tahomaData()
{
    for (const char* path : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/fonts/truetype/wine/tahoma.ttf"}) {
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly))
            return f.readAll();
    }
    return {};
}

// The main screen as the panel shows it with the replayed state: the main window with
// every screen, built and painted once, its animation (fans, wheels, blinking) at its
// first frame as a fresh window draws it, so the image depends on the state alone.
QImage mainScreen()
{
    const status::PictureState picture = status::pictureState();
    const status::WarningState warning = status::warningState();
    const uint32_t blink = status::blinkWord();
    status::pictureState() = status::PictureState{};
    status::warningState() = status::WarningState{};
    status::blinkWord() = 0;
    // Qt's path of a large face shifts a shade by what its font engines drew before
    // (other sessions, other moments): a font added and taken away again makes Qt
    // drop its engines, so the screen is drawn as in a process of its own.
    const QByteArray face = tahomaData();
    if (!face.isEmpty())
        QFontDatabase::removeApplicationFont(QFontDatabase::addApplicationFontFromData(face));
    // Texts drawn as a first paint draws them, not from tiles an earlier image left.
    screen::clearTextTiles();
    QImage image;
    {
        shell::MainWindow w;
        w.createScreens();
        w.show();
        image = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    status::pictureState() = picture;
    status::warningState() = warning;
    status::blinkWord() = blink;
    return image;
}

// The cycle-by-cycle terminal, against dryer-sim --replay on a pseudo-terminal.
struct Replay {
    std::vector<Event> events;           // what the terminal showed and recorded
    std::vector<std::string> longTerm;   // fields 3 to 9 of every record written
    std::vector<size_t> longTermCycle;   // the cycle before which each was written
    std::vector<std::string> walls;      // time of every recorded cycle, from the replay's answers
    std::map<std::string, QImage> images; // the status bar (and main screen) at the named moments
    std::string report;                  // the replay's own summary
    int simStatus = -1;
    std::string error;
};

Replay replay(const std::string& log, const Expectation& e)
{
    Replay r;
    dryer::dryerState().reset();
    dryer::decoderState().reset();
    dryer::linkState().reset();
    logs::logState() = logs::LogState();
    // As the terminal's start-up leaves it before the first frame.
    dryer::dryerState().status[dryer::off::dryerStatus171].store(0xA0, std::memory_order_relaxed);

    // The recorded time of each cycle, for the report.
    sim::ReplayLog recording;
    std::string unreadable;
    if (sim::loadReplayLog(log, {}, &recording, &unreadable))
        for (const sim::ReplayCycle& c : recording.cycles)
            r.walls.push_back(c.wall);
    const std::string root = simtest::makeTempDir("recorded-root");
    platform::setVolumeRoot(root);
    if (!text::installCardIfMissing(RECORDED_CARD_DIR)) {
        r.error = "no card at " RECORDED_CARD_DIR;
        return r;
    }
    text::internal::resetTextServices();
    simtest::SimProcess sim;
    if (!sim.start({"--replay", log, "--speed", "max"})) {
        r.error = "dryer-sim --replay did not start: " + sim.stderrText();
        return r;
    }
    std::string why;
    auto port = platform::openSerialPort(sim.linkPath(), &why);
    if (!port) {
        r.error = "port: " + why;
        return r;
    }
    std::vector<std::pair<int, int>> shutdowns;
    const dryer::EffectsSink sink = [&](const dryer::DecodeEffects& fx) {
        if (fx.shutdown)
            shutdowns.emplace_back(fx.shutdownNode, fx.shutdownCode);
    };
    auto& state = dryer::dryerState();
    auto& decoder = dryer::decoderState();
    auto& link = dryer::linkState();
    const std::string longTermFile = logs::longTermPath();
    std::string lastBar, lastWindow = "hidden";
    QImage lastWindowPicture;
    size_t longTermLines = 0;

    // Iteration i reads the answer to the terminal's frame i - 1: recorded cycle i - 1.
    for (size_t i = 0; i <= e.cycles; ++i) {
        const size_t k = i == 0 ? 0 : i - 1;
        if (i > 0) {
            const std::string answer = sim.command("sync " + std::to_string(i), std::chrono::milliseconds(10000));
            if (answer.rfind("ok", 0) != 0) {
                r.error = "no answer to frame " + std::to_string(i - 1) + ": " + answer;
                break;
            }
            const auto ticks = e.ticksBefore.find(k);
            for (int t = 0; ticks != e.ticksBefore.end() && t < ticks->second; ++t) {
                dryer::sendClock(platform::localTime());
                dryer::shutdownRecordHoldoffSecond(decoder);
                dryer::linkAliveSecond();
                if (logs::longTermLogStep(state, platform::localTime()).ran) {
                    const size_t lines = readLines(longTermFile).size();
                    for (; longTermLines < lines; ++longTermLines)
                        r.longTermCycle.push_back(k);
                }
                logs::updateLoggingActive(state);
            }
            // What the warning window does when it paints on a lost link.
            if (link.linkAliveCounter.load() == 0)
                link.resyncRequest.store(1);
            const auto [from, to] = e.queues.equal_range(k);
            for (auto q = from; q != to; ++q)
                for (int item = 0; item < dryer::kItemCount; ++item)
                    if (dryer::kItems[item].address == q->second.first && dryer::kItems[item].length == q->second.second.size() &&
                        dryer::kItems[item].source == dryer::ValueSource::pending)
                        state.queueItem(static_cast<dryer::Item>(item), q->second.second.data(), q->second.second.size());
        }
        shutdowns.clear();
        dryer::runLinkCycle(*port, state, decoder, link, sink);
        if (i == 0)
            continue;
        const std::string wall = k < e.cycles ? "cycle " + std::to_string(k) : "";
        for (const auto& [node, code] : shutdowns) {
            const std::string name = logs::shutdownNodeName(node).toStdString();
            r.events.push_back({k, "", "shutdown record", std::to_string(node) + " " + std::to_string(code) + " " + name});
        }
        const status::StatusBarView bar = status::statusBarView(state, decoder.siUnits.load() != 0, true);
        const std::string text = std::to_string(bar.row) + " " + bar.text().text.toStdString();
        if (text != lastBar) {
            r.events.push_back({k, "", "status bar", text});
            lastBar = text;
        }
        const bool lost = status::linkLost(link);
        const std::string window = lost ? "lost" : status::warningPresent(state) ? "warning" : "hidden";
        if (window != lastWindow) {
            r.events.push_back({k, "", "warning window", window});
            lastWindow = window;
        }
        if (const auto moment = e.images.find(k); moment != e.images.end()) {
            QImage image(status::RightStatusBar::kWidth, status::RightStatusBar::kHeight, QImage::Format_RGB32);
            QPainter p(&image);
            status::paintStatusBar(p, bar);
            p.end();
            r.images[moment->second] = image;
            if (status::warningWindowVisible(state, lost)) {
                QImage picture(status::WarningWindow::kWidth, status::WarningWindow::kHeight - platform::kCaptionBarHeight,
                               QImage::Format_RGB32);
                QPainter w(&picture);
                status::paintWarning(w, status::warningView(state, lost, true, 0));
                w.end();
                // The same window again (a shutdown that stays to the end) is kept once.
                if (picture != lastWindowPicture) {
                    r.images[moment->second + "-window"] = picture;
                    // The main screen behind the new warning.
                    r.images[moment->second + "-main"] = mainScreen();
                }
                lastWindowPicture = picture;
            }
            // And as the night ended.
            if (moment == std::prev(e.images.end()))
                r.images[moment->second + "-main"] = mainScreen();
        }
    }
    for (const std::string& line : readLines(longTermFile))
        r.longTerm.push_back(valueFields(line));
    r.simStatus = sim.process().wait(std::chrono::milliseconds(5000));
    if (r.simStatus < 0)
        sim.stop();
    std::ifstream out(sim.dir() + "/stdout");
    std::stringstream text;
    text << out.rdbuf();
    r.report = text.str();
    std::error_code ec;
    fs::remove_all(root, ec);
    return r;
}

// The first difference, as (time, field, expected, got); empty when there is none.
std::string firstDifference(const Expectation& e, const Replay& r)
{
    // Events in cycle order; a shutdown of a cycle comes before its bar line in both.
    auto order = [](std::vector<Event> v) {
        std::stable_sort(v.begin(), v.end(), [](const Event& a, const Event& b) {
            auto rank = [](const Event& x) { return x.field == "shutdown record" ? 0 : x.field == "status bar" ? 1 : 2; };
            return a.cycle != b.cycle ? a.cycle < b.cycle : rank(a) < rank(b);
        });
        return v;
    };
    const std::vector<Event> want = order(e.events), got = order(r.events);
    auto timeOf = [&](size_t cycle) {
        return (cycle < r.walls.size() ? r.walls[cycle] + " " : std::string()) + "cycle " + std::to_string(cycle);
    };
    std::string first;
    size_t firstCycle = SIZE_MAX;
    for (size_t n = 0; n < std::max(want.size(), got.size()); ++n) {
        if (n < want.size() && n < got.size() && want[n].cycle == got[n].cycle && want[n].field == got[n].field &&
            want[n].value == got[n].value)
            continue;
        const size_t cycle = std::min(n < want.size() ? want[n].cycle : SIZE_MAX, n < got.size() ? got[n].cycle : SIZE_MAX);
        const Event* w = n < want.size() && want[n].cycle == cycle ? &want[n] : nullptr;
        const Event* g = n < got.size() && got[n].cycle == cycle ? &got[n] : nullptr;
        const std::string field = w ? w->field : g->field;
        first = "(" + timeOf(cycle) + ", " + field + ", expected \"" + (w && w->field == field ? w->value : "nothing") +
                "\", got \"" + (g && g->field == field ? g->value : "nothing") + "\")";
        firstCycle = cycle;
        break;
    }
    for (size_t n = 0; n < std::max(e.longTerm.size(), r.longTerm.size()); ++n) {
        if (n < e.longTerm.size() && n < r.longTerm.size() && e.longTerm[n] == r.longTerm[n])
            continue;
        const size_t cycle = n < r.longTermCycle.size() ? r.longTermCycle[n] : SIZE_MAX;
        if (cycle < firstCycle || first.empty())
            first = "(" + timeOf(cycle == SIZE_MAX ? 0 : cycle) + ", long-term record " + std::to_string(n + 1) +
                    ", expected \"" + (n < e.longTerm.size() ? e.longTerm[n] : "nothing") + "\", got \"" +
                    (n < r.longTerm.size() ? r.longTerm[n] : "nothing") + "\")";
        break;
    }
    return first;
}

std::vector<std::string> recordedSessions()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(RECORDED_DIR)) {
        const std::string file = entry.path().filename().string();
        if (file.size() > 7 && file.compare(file.size() - 7, 7, ".log.gz") == 0)
            names.push_back(file.substr(0, file.size() - 7));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string gunzip(const std::string& path)
{
    std::string text;
    gzFile f = ::gzopen(path.c_str(), "rb");
    if (!f)
        return text;
    char buffer[65536];
    int n = 0;
    while ((n = ::gzread(f, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::gzclose(f);
    return text;
}

class Recorded : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(Recorded, ReplaysAsExpected)
{
    const std::string base = std::string(RECORDED_DIR) + "/" + GetParam();
    Expectation e;
    ASSERT_TRUE(readExpectation(base + ".expect", &e)) << base << ".expect";
    const Replay r = replay(base + ".log.gz", e);
    ASSERT_TRUE(r.error.empty()) << r.error;
    const std::string difference = firstDifference(e, r);
    EXPECT_TRUE(difference.empty()) << "first difference " << difference;
    // The replay compares what this terminal sent with what that night's sent: the same
    // items in the same cycles. Only a lost link's resync may come a cycle apart (the
    // warning window asks for it when it next paints, up to 100 ms after the tick),
    // and the replay must say so.
    std::istringstream report(r.report);
    int differences = 0;
    for (std::string line; std::getline(report, line);) {
        if (line.rfind("difference ", 0) != 0)
            continue;
        ++differences;
        EXPECT_NE(line.find(": the lost link's resync in another cycle"), std::string::npos) << line;
    }
    EXPECT_NE(r.report.find(" " + std::to_string(differences) + " different;"), std::string::npos) << r.report;

    // The named moments as the panel drew them. RECORDED_RENEW=1 (the record script)
    // writes them anew.
    const QString golden = QStringLiteral(RECORDED_DIR "/golden/");
    for (const auto& [cycle, name] : e.images)
        ASSERT_EQ(r.images.count(name), 1u) << "no picture at " << name;
    const bool renew = qEnvironmentVariableIsSet("RECORDED_RENEW");
    const bool tahoma = pictures::tahomaFont(16, 400).family().contains(QLatin1String("Tahoma"), Qt::CaseInsensitive);
    int compared = 0;
    for (const auto& [name, image] : r.images) {
        const QString file = golden + QString::fromStdString(GetParam() + "-" + name) + QStringLiteral(".png");
        if (renew) {
            QDir().mkpath(golden);
            EXPECT_TRUE(image.save(file)) << file.toStdString();
            continue;
        }
        if (!tahoma)
            continue; // drawn with another face, the images cannot match
        const QImage expected(file);
        ASSERT_FALSE(expected.isNull()) << "no golden image " << file.toStdString();
        ++compared;
        const QString difference = renders::imageDifference(expected, image);
        if (!difference.isEmpty()) {
            QDir().mkpath(QStringLiteral(RECORDED_DIFF_DIR));
            image.save(QStringLiteral(RECORDED_DIFF_DIR "/") + QFileInfo(file).fileName());
        }
        EXPECT_TRUE(difference.isEmpty()) << "the screen at " << name << " differs from " << file.toStdString() << ": "
                                          << difference.toStdString() << " (the render is in " RECORDED_DIFF_DIR ")";
    }
    // An image kept for a moment that no longer draws it is stale.
    if (tahoma && !renew) {
        const QStringList kept =
            QDir(golden).entryList({QString::fromStdString(GetParam()) + QStringLiteral("-*.png")}, QDir::Files);
        EXPECT_EQ(kept.size(), compared) << "golden images of " << GetParam() << " without a moment: " << kept.join(' ').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, Recorded, ::testing::ValuesIn(recordedSessions()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// One status byte changed by hand (its checksum and text made to agree, as a careful
// edit would): the replay shows the air switch message there, and the comparison
// names that cycle and the status bar. Another byte set in the last quarter's frames
// (the air switch as the plenum view shows it) changes the main screen's last image.
TEST(RecordedEdit, AChangedStatusByteIsFoundWithItsCycle)
{
    const std::string base = std::string(RECORDED_DIR) + "/warning-and-clear";
    Expectation e;
    ASSERT_TRUE(readExpectation(base + ".expect", &e));
    std::istringstream in(gunzip(base + ".log.gz"));
    std::string edited;
    size_t reads = 0, editedCycle = SIZE_MAX;
    bool previousWasTx = true;
    size_t cycle = 0;
    for (std::string line; std::getline(in, line);) {
        const bool rx = line.rfind("rx ", 0) == 0, tx = line.rfind("tx ", 0) == 0;
        if (rx || (tx && previousWasTx))
            cycle = reads++;
        if (rx || tx)
            previousWasTx = tx;
        const bool late = cycle >= e.cycles * 3 / 4;
        if (rx && (editedCycle == SIZE_MAX ? cycle >= e.cycles / 2 : late) && line.find(" status len=331 ") != std::string::npos) {
            long long mono = 0;
            char wall[32] = {};
            ASSERT_EQ(std::sscanf(line.c_str(), "rx %lld %31s", &mono, wall), 2);
            std::vector<uint8_t> bytes;
            const std::string hex = line.substr(line.rfind("hex=") + 4);
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
            if (editedCycle == SIZE_MAX)
                bytes[118] |= 0x20; // fan/heater #1's air switch bit
            else
                bytes[148] |= 0x02; // and later its air switch as the plenum view shows it
            dryer::appendCrc(bytes.data(), dryer::kStatusFrameSize - 2);
            line = "rx " + dryer::formatStatusLine(bytes.data(), bytes.size(), mono, wall);
            if (editedCycle == SIZE_MAX)
                editedCycle = cycle;
        }
        edited += line + "\n";
    }
    ASSERT_NE(editedCycle, SIZE_MAX);
    const std::string dir = simtest::makeTempDir("recorded-edit");
    const std::string path = dir + "/edited.log";
    std::ofstream(path) << edited;
    const Replay r = replay(path, e);
    ASSERT_TRUE(r.error.empty()) << r.error;
    const std::string difference = firstDifference(e, r);
    EXPECT_NE(difference.find(" cycle " + std::to_string(editedCycle) + ", status bar, expected \""), std::string::npos)
        << difference;
    EXPECT_NE(difference.find("got \"1 AIR SWITCH TEST OFF\")"), std::string::npos) << difference;

    // The late frames' air switch is on the main screen as the night ended: the plenum
    // view is not its golden image, the status bar and the picture still are.
    ASSERT_EQ(r.images.count("end-main"), 1u);
    if (!pictures::tahomaFont(16, 400).family().contains(QLatin1String("Tahoma"), Qt::CaseInsensitive))
        GTEST_SKIP() << "no Tahoma face on this machine: the golden images cannot match";
    const QImage shown = r.images.at("end-main");
    const QImage golden(QStringLiteral(RECORDED_DIR "/golden/warning-and-clear-end-main.png"));
    ASSERT_FALSE(golden.isNull());
    for (const char* part : {shell::cls::customView, shell::cls::rightStatusBar, shell::cls::dryerPicture}) {
        const QRect rect = shell::findChildWindowDef(QLatin1String(part))->rect();
        const QString changed = renders::imageDifference(golden.copy(rect), shown.copy(rect));
        EXPECT_EQ(changed.isEmpty(), part != shell::cls::customView) << part << ": " << changed.toStdString();
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pictures::registerFonts();
    shell::installScreens();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
