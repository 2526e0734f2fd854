/*
 * Lets a script watch and drive the running terminal over standard input and output. One state
 * object is made under the given parent, and the timers, the link signals and the input notifier
 * all hang off it, so they end with that parent. Input bytes gather in that object until a line is
 * whole; runCommand then picks the handler from the line's start, and the answer leaves through
 * emitLine. Commands, samples and reports share one event loop, so a command that blocks holds up
 * the others too.
 */
#include "shell/TestHooks.h"

#include "shell/Preferences.h"
#include "shell/Ticks.h"

#include "link/DryerState.h"
#include "link/FrameText.h"
#include "link/Link.h"
#include "link/LinkMonitor.h"
#include "logs/LogCopy.h"
#include "logs/ShutdownHistory.h"
#include "text/Text.h"

#include "screen/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

namespace shell {

namespace {

struct TestHookState : QObject {
    using QObject::QObject;
    // Bytes read but not yet ended by a newline; half a command may wait here between two reads.
    std::string input;
    int64_t lagMs = 0;
    int64_t lagMaxMs = 0;
};

void emitLine(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    // Standard output to a pipe is buffered in blocks, so without the flush a waiting script would
    // not see its answer.
    std::fflush(stdout);
}

bool linkLost() { return dryer::linkState().linkAliveCounter.load(std::memory_order_relaxed) == 0; }

void printState(TestHookState* h)
{
    int pending = 0;
    for (int i = 0; i < dryer::kItemCount; ++i)
        pending += dryer::dryerState().flag(static_cast<dryer::Item>(i)) ? 1 : 0;
    const dryer::LinkMonitor* monitor = dryer::linkMonitor();
    emitLine("state mono=" + std::to_string(dryer::monotonicMs()) + " link=" + (linkLost() ? "lost" : "up") +
             " pending=" + std::to_string(pending) + " lag-ms=" + std::to_string(h->lagMs) +
             " lag-max-ms=" + std::to_string(h->lagMaxMs) +
             " monitor-dropped=" + std::to_string(monitor ? monitor->dropped() : 0));
    // The maximum restarts from the latest sample, not from zero, so the next line's lag-max-ms is
    // never below its lag-ms. A "state" command restarts it for the timed reports as well.
    h->lagMaxMs = h->lagMs;
}

// "queue ADDR HEX..." for an item whose value the terminal keeps (the screens' items).
std::string queueCommand(const std::string& args)
{
    unsigned address = 0;
    int used = 0;
    // %n stores how many characters were read and does not count in the result, hence the 1. For
    // "2A 0A1B" used is 2, and the bytes are read from there on.
    if (std::sscanf(args.c_str(), "%x%n", &address, &used) != 1)
        return "error usage: queue ADDR HEX...";
    std::vector<uint8_t> bytes;
    unsigned byte = 0;
    int n = 0;
    const char* p = args.c_str() + used;
    // At most two digits make a byte, so "0A1B" and "0A 1B" both give 0A, 1B. Reading stops at the
    // first text that is not hex, keeping the bytes before it.
    while (std::sscanf(p, "%2x%n", &byte, &n) == 1) {
        bytes.push_back(static_cast<uint8_t>(byte));
        p += n;
        while (*p == ' ')
            ++p;
    }
    for (int i = 0; i < dryer::kItemCount; ++i) {
        const dryer::ItemDef& def = dryer::kItems[i];
        // Address, source and length must all match, so queueItem is only handed as many bytes as
        // the item's definition states. The first match in table order wins.
        if (def.address != address || def.source != dryer::ValueSource::pending || def.length != bytes.size())
            continue;
        dryer::dryerState().queueItem(static_cast<dryer::Item>(i), bytes.data(), bytes.size());
        return "ok";
    }
    return "error no such item with that length";
}

// What an operator's dialog does to the panel's files, for the power-loss script:
// "pref NAME VALUE", "language INDEX", "export-history", "copy-log".
std::string fileCommand(const std::string& line)
{
    char name[64];
    unsigned value = 0;
    // 63 characters and the closing null fill name exactly. The cast below keeps the low eight
    // bits of the value: 300 is saved as 44.
    if (std::sscanf(line.c_str(), "pref %63s %u", name, &value) == 2) {
        saveSetting(name, static_cast<uint8_t>(value));
        return "ok";
    }
    int index = 0;
    if (std::sscanf(line.c_str(), "language %d", &index) == 1) {
        text::setLanguage(index);
        return "ok";
    }
    if (line == "export-history") {
        // Flushed before the export, so that records still on their way to the store can be in the
        // copy.
        logs::flushShutdownRecords(std::chrono::seconds(5));
        const logs::ExportResult r = logs::exportShutdownHistory();
        return r.ok ? "ok" : "error " + r.message.toStdString();
    }
    if (line == "modal") {
        // The message box in front, as the operator sees it.
        const auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The cast also gives null for a modal dialog that is no QMessageBox, so "none" does not
        // mean that nothing is open.
        if (!box)
            return "ok modal none";
        return ("ok modal " + box->windowTitle() + " | " + box->text()).toStdString();
    }
    if (line == "copy-log") {
        std::string shown;
        return logs::copyLongTermToStick(platform::localTime(), &shown) == logs::CopyResult::copied ? "ok " + shown
                                                                                                     : "error copy";
    }
    return "error unknown command";
}

// "freeze SECONDS": the user-interface thread handles nothing for that long, as a
// screen hung in a paint would; it goes on pacing the link only, so that the link
// thread keeps cycling while the ticks, the screens and the service watchdog stop.
std::string freezeCommand(const std::string& args)
{
    double seconds = 0;
    if (std::sscanf(args.c_str(), "%lf", &seconds) != 1 || seconds <= 0 || seconds > 600)
        return "error usage: freeze SECONDS (up to 600)";
    // Printed here, not returned, because the returned text is only printed once the freeze is
    // over.
    emitLine("frozen mono=" + std::to_string(dryer::monotonicMs()));
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The end is checked between sleeps only, so a freeze lasts whole 175 ms rounds: 1 second
    // takes six, about 1.05 s.
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(175));
        dryer::linkPulse();
    }
    return "thawed mono=" + std::to_string(dryer::monotonicMs());
}

// "open ID": the dialog of that template id over the main window, as a screen opens
// it; it runs once the command has been answered.
std::string openCommand(TestHookState* h, const std::string& args)
{
    const int id = std::atoi(args.c_str());
    auto* window = qobject_cast<QWidget*>(h->parent());
    if (!window || !screen::dialogExists(id))
        return "error no such dialog";
    // The ok is printed before the event loop reaches this call, even if openDialog returns only
    // when the dialog closes. With the window as context, the call is dropped if the window goes
    // first.
    QTimer::singleShot(0, window, [id, window] { screen::openDialog(id, window); });
    return "ok";
}

// "press ID": the button with that control id in the dialog in front, as a touch.
std::string pressCommand(const std::string& args)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return "error no dialog open";
    auto* button = modal->findChild<QAbstractButton*>(QString::fromStdString(args));
    // click() does nothing on a disabled button but still acts on a hidden one; testing both gives
    // the script an error wherever a touch would have no effect.
    if (!button || !button->isVisible() || !button->isEnabled())
        return "error no such button";
    button->click();
    return "ok";
}

// A command handled in fileCommand must be listed here too, or it is answered as unknown. Empty
// lines get no answer.
void runCommand(TestHookState* h, const std::string& line)
{
    if (line == "state")
        printState(h);
    else if (line.rfind("queue ", 0) == 0)
        emitLine(queueCommand(line.substr(6)));
    else if (line.rfind("pref ", 0) == 0 || line.rfind("language ", 0) == 0 || line == "export-history" ||
             line == "copy-log" || line == "modal")
        emitLine(fileCommand(line));
    else if (line.rfind("freeze ", 0) == 0)
        emitLine(freezeCommand(line.substr(7)));
    else if (line.rfind("open ", 0) == 0)
        emitLine(openCommand(h, line.substr(5)));
    else if (line.rfind("press ", 0) == 0)
        emitLine(pressCommand(line.substr(6)));
    else if (!line.empty())
        emitLine("error unknown command");
}

} // namespace

void installTestHooks(QObject* parent, Ticks& ticks)
{
    // Being set is enough, whatever the value; the report interval must be a number above zero.
    const bool input = qEnvironmentVariableIsSet("TERVEL_TEST_INPUT");
    const int reportMs = qEnvironmentVariableIntValue("TERVEL_REPORT_STATE");
    if (!input && reportMs <= 0)
        return;
    auto* h = new TestHookState(parent);

    QObject::connect(&ticks, &Ticks::connectionLost, h,
                     [] { emitLine("link lost mono=" + std::to_string(dryer::monotonicMs())); });
    QObject::connect(&ticks, &Ticks::connectionRestored, h,
                     [] { emitLine("link restored mono=" + std::to_string(dryer::monotonicMs())); });

    // The queue's wait: a call posted now runs when everything before it is done.
    auto* sampler = new QTimer(h);
    QObject::connect(sampler, &QTimer::timeout, h, [h] {
        const int64_t posted = dryer::monotonicMs();
        QMetaObject::invokeMethod(
            h,
            [h, posted] {
                h->lagMs = dryer::monotonicMs() - posted;
                h->lagMaxMs = std::max(h->lagMaxMs, h->lagMs);
            },
            Qt::QueuedConnection);
    });
    sampler->start(100);

    if (reportMs > 0) {
        auto* report = new QTimer(h);
        QObject::connect(report, &QTimer::timeout, h, [h] { printState(h); });
        report->start(reportMs);
    }
    if (input) {
        auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, h);
        QObject::connect(notifier, &QSocketNotifier::activated, h, [h, notifier] {
            char buffer[512];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                // A closed input stays readable, so the notifier would otherwise fire without end.
                notifier->setEnabled(false); // the script has gone; keep running
                return;
            }
            h->input.append(buffer, static_cast<size_t>(n));
            // One read may bring several commands or part of one: "state\nfre" runs state and
            // keeps "fre" for the next read.
            for (size_t end; (end = h->input.find('\n')) != std::string::npos;) {
                std::string line = h->input.substr(0, end);
                // Removed before it runs, so a command that re-enters the event loop cannot meet
                // its own line again.
                h->input.erase(0, end + 1);
                // An overlong line is emptied and so passes without an answer.
                if (line.size() > 200)
                    line.clear();
                runCommand(h, line);
            }
            // What is left here has no newline; the limit keeps input without line ends from
            // growing without bound.
            if (h->input.size() > 1024)
                h->input.clear();
        });
    }
}

} // namespace shell
