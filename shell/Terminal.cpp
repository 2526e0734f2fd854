#include "Terminal.h"

#include "CommandLine.h"
#include "EffectsMailbox.h"
#include "Simulator.h"
#include "SingleInstance.h"
#include "TickHost.h"

#include "DryerState.h"
#include "Effects.h"
#include "Link.h"
#include "VolumeRoot.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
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
        QCoreApplication::quit();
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
        *error = QStringLiteral("cannot create the volume root %1").arg(absolute);
        return false;
    }
    *root = QFileInfo(absolute).canonicalFilePath();
    return true;
}

// Until the main window exists, effects that need it are only reported.
void reportEffects(const dryer::DecodeEffects& effects)
{
    if (effects.shutdown)
        printError(QStringLiteral("shutdown: node %1 warning %2").arg(effects.shutdownNode).arg(effects.shutdownCode));
}

} // namespace

int runTerminal(int argc, char** argv)
{
    if (asksForHelp(argc, argv)) {
        std::fputs(qPrintable(usageText()), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TervelDryer"));

    CommandLine options;
    QString message;
    switch (parseCommandLine(QCoreApplication::arguments(), &options, &message)) {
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

    QString root;
    if (!prepareVolumeRoot(options.root.isEmpty() ? defaultVolumeRoot() : options.root, &root, &message)) {
        printError(message);
        return 1;
    }
    platform::setVolumeRoot(root.toStdString());

    SingleInstance instance(root);
    switch (instance.claim()) {
    case SingleInstance::Claim::another:
        return 0;
    case SingleInstance::Claim::failed:
        printError(instance.errorText());
        return 1;
    case SingleInstance::Claim::first:
        break;
    }
    QObject::connect(&instance, &SingleInstance::raiseRequested, &app,
                     [] { printError(QStringLiteral("a second start asked this terminal to come to the front")); });

    // The status bar reads this before the first status frame arrives.
    dryer::dryerState().status[dryer::off::dryerStatus171].store(0xA0, std::memory_order_relaxed);

    quitOnSignals(&app);

    Simulator simulator;
    QString device = options.port;
    if (options.simulate) {
        device = root + QStringLiteral("/dryer-sim/COM1");
        const QString log = options.simLog.isEmpty() ? root + QStringLiteral("/dryer-sim/frames.log") : options.simLog;
        if (!simulator.start(device, log, options.simPrint, &message))
            printError(QStringLiteral("cannot start the simulator: %1").arg(message));
    }

    EffectsMailbox mailbox;
    QObject::connect(&mailbox, &EffectsMailbox::effectsArrived, &app, &reportEffects);
    mailbox.installAsLinkSink();
    std::string error;
    if (!dryer::openLink(device.toStdString(), &error))
        printError(QStringLiteral("cannot open the serial port %1: %2; running without the dryer link")
                       .arg(device, QString::fromStdString(error)));

    TickHost ticks;
    QObject::connect(&ticks, &TickHost::connectionLost, &app,
                     [] { printError(QStringLiteral("CONNECTION TO DRYER LOST!")); });
    QObject::connect(&ticks, &TickHost::connectionRestored, &app,
                     [] { printError(QStringLiteral("connection to the dryer restored")); });
    ticks.start();

    const int code = app.exec();

    dryer::closeLink();
    simulator.stop();
    return code;
}

} // namespace shell
