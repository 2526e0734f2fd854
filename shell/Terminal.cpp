#include "shell/Terminal.h"

#include "platform/Clock.h"

#include "shell/CommandLine.h"
#include "platform/Clock.h"
#include "shell/Simulator.h"
#include "shell/SingleInstance.h"
#include "shell/DisplayCheck.h"
#include "shell/MainWindow.h"
#include "shell/PaintCounter.h"
#include "shell/PanelNotice.h"
#include "shell/ServiceNotify.h"
#include "shell/Startup.h"
#include "shell/Ticks.h"

#include "text/CardInstall.h"
#include "link/DryerState.h"
#include "pictures/Fonts.h"
#include "link/Effects.h"
#include "link/Link.h"
#include "link/LinkMonitor.h"
#include "logs/LogSync.h"
#include "shell/TestHooks.h"
#include "platform/SerialPort.h"
#include "platform/VolumeRoot.h"

#include "mqtt/Bridge.h"
#include "remote/Module.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <ctime>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

void printError(const QString& text)
{
    std::fprintf(stderr, "TervelDryer: %s\n", qPrintable(text));
}

// SIGINT and SIGTERM end the message loop, so the link thread and the simulator are
// stopped in order.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

void quitOnSignals(QObject* owner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &c, 1);
        // exit(), not quit(): quit() first asks the windows to close, and the panel's
        // window refuses.
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

// Creates the root and its "Hard Disk" on first run; returns the absolute path.
bool prepareVolumeRoot(const QString& wanted, QString* root, QString* error)
{
    const QString absolute = QFileInfo(wanted).absoluteFilePath();
    if (!QDir().mkpath(absolute + QStringLiteral("/Hard Disk"))) {
        // QDir says not why; the system does, for the first folder it cannot make.
        int saved = 0;
        for (const QString& folder : {absolute, absolute + QStringLiteral("/Hard Disk")}) {
            if (::mkdir(folder.toLocal8Bit().constData(), 0777) != 0 && errno != EEXIST) {
                saved = errno;
                break;
            }
        }
        *error = QStringLiteral("cannot create the volume root %1: %2")
                     .arg(absolute, QString::fromLocal8Bit(std::strerror(saved)));
        return false;
    }
    *root = QFileInfo(absolute).canonicalFilePath();
    return true;
}

// The card built beside the program (build/card next to build/bin), or the installed
// one (/usr/share/tervel-dryer/card for /usr/bin), unless TERVEL_CARD_DIR names
// another. Both are found from the program's own place, so an installed tree can move.
QString cardDirectory()
{
    const QString configured = qEnvironmentVariable("TERVEL_CARD_DIR");
    if (!configured.isEmpty())
        return configured;
    const QString bin = QCoreApplication::applicationDirPath();
    const QString built = QDir(bin + QStringLiteral("/../card")).absolutePath();
    const QString installed = QDir(bin + QStringLiteral("/../share/tervel-dryer/card")).absolutePath();
    return QFileInfo(built).isDir() || !QFileInfo(installed).isDir() ? built : installed;
}

// The read-only remote view when asked for; the terminal runs on without it when it
// cannot start. The token is never printed: the panel shows it.
std::unique_ptr<remote::RemoteHandle> startRemote(const QString& listenAt, QWidget* window, const QString& root)
{
    if (listenAt.isEmpty())
        return nullptr;
    QString error;
    std::unique_ptr<remote::RemoteHandle> view = remote::loadRemoteView(listenAt, window, root, &error);
    if (!view) {
        printError(QStringLiteral("remote view not started: %1").arg(error));
        return nullptr;
    }
    printError(QStringLiteral("remote view (read-only) on %1 (listening on %2 port %3)")
                   .arg(view->address(), view->boundAddress())
                   .arg(view->port()));
    return view;
}

// MQTT when asked for; a config that cannot be used is told, and the terminal runs on
// without it.
std::unique_ptr<mqtt::Bridge> startMqtt(const QString& config, Ticks& ticks, const QString& root)
{
    if (config.isEmpty())
        return nullptr;
    std::string error;
    std::unique_ptr<mqtt::Bridge> bridge = mqtt::startMqtt(config.toStdString(), root.toStdString(),
                                                           &ticks.timer(timerId::second), &ticks.timer(timerId::fast), &error);
    if (!bridge)
        printError(QStringLiteral("MQTT not started: %1").arg(QString::fromStdString(error)));
    return bridge;
}

} // namespace

int runTerminal(int argc, char** argv)
{
    if (asksForHelp(argc, argv)) {
        std::fputs(qPrintable(usageText()), stdout);
        return 0;
    }

    // The command line first: a wrong option is the answer whether or not a display
    // can be reached.
    CommandLine options;
    QString message;
    switch (parseCommandLine(withoutQtOptions(rawArguments(argc, argv)), &options, &message)) {
    case ParseResult::help:
        std::fputs(qPrintable(usageText()), stdout);
        return 0;
    case ParseResult::error:
        printError(message);
        std::fputs("\n", stderr);
        std::fputs(qPrintable(usageText()), stderr);
        return 2;
    case ParseResult::run:
        break;
    }

    const auto env = [](const char* name) { return qEnvironmentVariable(name); };
    const QString advice = missingDisplayAdvice(argc, argv, env);
    if (!advice.isEmpty()) {
        std::fputs(qPrintable(advice), stderr);
        return 1;
    }
    std::fputs(qPrintable(networkPlatformWarning(requestedPlatform(argc, argv, env))), stderr);

    // Qt's plain Unix event loop rather than GLib's: nothing here needs GLib's, and it
    // polls several times more at each of the animation's wake-ups. An empty
    // QT_NO_GLIB in the environment chooses GLib's again.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TervelDryer"));
    pictures::registerFonts();

    // A panel that owns its machine sets the machine's clock; a desktop run keeps the
    // panel's time to itself.
    platform::allowSystemClock(options.setSystemClock);

    QString root;
    if (!prepareVolumeRoot(options.root.isEmpty() ? defaultVolumeRoot() : options.root, &root, &message)) {
        printError(message);
        return 1;
    }
    platform::setVolumeRoot(root.toStdString());

    SingleInstance instance(root);
    switch (instance.claim(false)) {
    case SingleInstance::Claim::another:
        // A second start says why it ends at once; the one running comes to the front.
        printError(QStringLiteral("a terminal already runs on the volume root %1; it was asked to come to the "
                                  "front. Close it first, or give this one another --root.")
                       .arg(root));
        return 0;
    case SingleInstance::Claim::failed: {
        // A read-only or full panel storage still lets the operator watch and run the
        // dryer; the screen says what is wrong. Anything else keeps the root unusable.
        const QString storage = storageProblem(root);
        printError(instance.errorText());
        if (storage.isEmpty())
            return 1;
        printError(QStringLiteral("%1 (%2); running without the single-instance guard").arg(storage, root));
        break;
    }
    case SingleInstance::Claim::first:
        break;
    }
    quitOnSignals(&app);
    // The date and time last set on this panel, when they were kept as an offset.
    platform::loadPanelClock();

    // A new panel gets the storage card built with the program; one that has a card
    // keeps it.
    text::installCardIfMissing(cardDirectory().toStdString());

    Simulator simulator;
    QString device = options.port;
    if (options.simulate) {
        device = root + QStringLiteral("/dryer-sim/COM1");
        const QString log = options.simLog.isEmpty() ? root + QStringLiteral("/dryer-sim/frames.log") : options.simLog;
        if (!simulator.start(device, log, options.simPrint, &message, options.speed, options.simOptions))
            printError(QStringLiteral("cannot start the simulator: %1").arg(message));
    }

    // A USB serial adapter may be pulled and plugged in again: the port opens its
    // device again when the line hangs up, and until the device is there.
    std::string error;
    auto port = std::make_unique<WatchedPort>(platform::openReopeningSerialPort(device.toStdString(), &error));
    const std::shared_ptr<std::atomic<int>> portState = port->state();
    if (!error.empty()) {
        portState->store(WatchedPort::closed, std::memory_order_relaxed);
        printError(QStringLiteral("cannot open the serial port %1: %2; running without the dryer link until it opens")
                       .arg(device, QString::fromStdString(error)));
    }

    std::unique_ptr<dryer::LinkMonitor> monitor;
    if (!options.linkLog.isEmpty()) {
        monitor = std::make_unique<dryer::LinkMonitor>();
        dryer::LinkMonitor::Options monitorOptions;
        monitorOptions.path = options.linkLog.toStdString();
        std::string why;
        monitor->start(monitorOptions, &why);
        if (!why.empty())
            printError(QStringLiteral("cannot write the link log %1: %2; trying again every second")
                           .arg(options.linkLog, QString::fromStdString(why)));
        dryer::setLinkMonitor(monitor.get());
    }

    if (options.speed != 1.0)
        platform::setClockRate(options.speed);
    std::unique_ptr<RunningTerminal> terminal = startTerminal(std::move(port), false, true);
    MainWindow* window = terminal->window();
    // Under systemd: ready once the screen shows, alive while the 1 s tick runs.
    auto* notifier = new ServiceNotifier(window, terminal->ticks().timer(timerId::second));
    // Later starts are answered once the screen shows; until then they keep asking.
    QObject::connect(window, &MainWindow::firstPainted, &instance, [&instance] { instance.listen(); });
    // The first frame is shown once the main window's panels have been drawn over it
    // too, at the next turn of the event loop.
    const bool reportPaint = qEnvironmentVariableIsSet("TERVEL_REPORT_FIRST_PAINT");
    QObject::connect(window, &MainWindow::firstPainted, notifier, [notifier, portState, device, reportPaint] {
        QTimer::singleShot(0, notifier, [notifier, portState, device, reportPaint] {
            if (reportPaint) {
                // For the start-up measurement: the monotonic clock when the main
                // screen has first been shown.
                timespec now{};
                ::clock_gettime(CLOCK_MONOTONIC, &now);
                std::fprintf(stderr, "TervelDryer: first paint at %lld ms\n",
                             static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
            }
            notifier->ready();
            // The watch tells the status when the line goes or comes; this is the start.
            if (portState->load(std::memory_order_relaxed) != WatchedPort::closed)
                notifier->status(QStringLiteral("running on %1").arg(device));
        });
    });
    new PanelWatch(window, terminal->ticks().timer(timerId::second), device, portState, root, printError,
                   [notifier](const QString& text) { notifier->status(text); });
    std::unique_ptr<PaintCounter> paintCounter;
    if (qEnvironmentVariableIsSet("TERVEL_REPORT_PAINTED_PIXELS"))
        paintCounter = std::make_unique<PaintCounter>(terminal->ticks().timer(timerId::second));
    // A technician at the console sees the link come and go as the operator does.
    QObject::connect(&terminal->ticks(), &Ticks::connectionLost, window,
                     [] { printError(QStringLiteral("CONNECTION TO DRYER LOST!")); });
    QObject::connect(&terminal->ticks(), &Ticks::connectionRestored, window,
                     [] { printError(QStringLiteral("connection to the dryer restored")); });
    QObject::connect(&instance, &SingleInstance::raiseRequested, window, [window] {
        printError(QStringLiteral("a second start asked this terminal to come to the front"));
        window->present(window->presentation());
    });
    installTestHooks(window, terminal->ticks());
    window->present(options.window ? MainWindow::Presentation::window : MainWindow::Presentation::panel);
    const std::unique_ptr<remote::RemoteHandle> remoteView = startRemote(options.remote, window, root);
    std::unique_ptr<mqtt::Bridge> mqttBridge = startMqtt(options.mqtt, terminal->ticks(), root);

    const int code = app.exec();
    notifier->stopping();
    logs::syncAllLogs(); // a clean stop loses no log record to the power switched off next

    // "offline" to the broker before anything else goes.
    mqttBridge.reset();
    // The link stops before the windows it reports to go away.
    terminal.reset();
    dryer::setLinkMonitor(nullptr);
    monitor.reset();
    simulator.stop();
    return code;
}

} // namespace shell
