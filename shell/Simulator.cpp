/*
 * Runs dryer-sim as a child process and blocks the caller until its link is usable, the child ends
 * or time runs out. stop() ends the child, and the destructor calls it, so the simulator does not
 * outlive this object.
 */
#include "shell/Simulator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace shell {

Simulator::Simulator(QObject* parent) : QObject(parent)
{
    // Its messages go where ours go.
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
}

Simulator::~Simulator()
{
    stop();
}

QString Simulator::simulatorProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/dryer-sim");
}

bool Simulator::start(const QString& linkPath, const QString& frameLog, bool print, QString* error, double speed,
                      const QStringList& more)
{
    const QString program = simulatorProgram();
    if (!QFileInfo(program).isExecutable()) {
        *error = QStringLiteral("%1 not found (build it with the project)").arg(program);
        return false;
    }
    QDir().mkpath(QFileInfo(linkPath).absolutePath());
    // Must go before the start, or the wait below could take the old link for the new one.
    QFile::remove(linkPath); // a link left by a simulator that was killed
    QStringList args{QStringLiteral("--link"), linkPath};
    if (!frameLog.isEmpty())
        args << QStringLiteral("--log") << frameLog;
    if (print)
        args << QStringLiteral("--print");
    if (speed != 1.0)
        args << QStringLiteral("--speed") << QString::number(speed);
    args << more;
    process_.start(program, args);
    // Waits up to five seconds here; the link then has ten seconds of its own.
    if (!process_.waitForStarted(5000)) {
        *error = QStringLiteral("cannot start %1: %2").arg(program, process_.errorString());
        return false;
    }
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // isSymLink looks at the link itself and exists at its target, so a dangling link does not
        // count as ready.
        if (QFileInfo(linkPath).isSymLink() && QFileInfo::exists(linkPath))
            return true;
        // A child that has ended will create no link, so the wait is cut short and its exit code
        // reported.
        if (process_.state() == QProcess::NotRunning) {
            *error = QStringLiteral("%1 ended with code %2").arg(program).arg(process_.exitCode());
            return false;
        }
        // Serves as the 20 ms pause between looks and also lets QProcess notice the child's end
        // without an event loop.
        process_.waitForFinished(20);
    }
    *error = QStringLiteral("%1 did not create %2").arg(program, linkPath);
    // The child is still running after the timeout, so it is ended before failure is returned.
    stop();
    return false;
}

void Simulator::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate(); // SIGTERM: it removes its link
    // May block for three seconds, and one more after the kill.
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(1000);
    }
}

} // namespace shell
