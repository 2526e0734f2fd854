#include "SingleInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>

namespace shell {

namespace {
const QByteArray kRaise = QByteArrayLiteral("raise\n");

QString canonicalRoot(const QString& root)
{
    const QFileInfo info(root);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}
} // namespace

SingleInstance::SingleInstance(const QString& volumeRoot, QObject* parent)
    : QObject(parent), root_(canonicalRoot(volumeRoot)), lock_(lockFilePath(volumeRoot))
{
    // Only a dead owner makes the lock stale, never its age: a panel runs for months.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
    lock_.unlock();
}

QString SingleInstance::serverName(const QString& volumeRoot)
{
    const QByteArray hash =
        QCryptographicHash::hash(canonicalRoot(volumeRoot).toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("TervelDryer-") + QString::fromLatin1(hash.left(24));
}

QString SingleInstance::lockFilePath(const QString& volumeRoot)
{
    return canonicalRoot(volumeRoot) + QStringLiteral("/.TervelDryer.lock");
}

SingleInstance::Claim SingleInstance::claim()
{
    // A lock left by a power cut may name this very process: a boot that repeats itself
    // gives the same process ids, and Qt takes the owner for alive. Nobody holds such a
    // file (a live owner keeps its file locked, so this removes nothing of another).
    qint64 pid = 0;
    QString host, app;
    if (lock_.getLockInfo(&pid, &host, &app) && pid == QCoreApplication::applicationPid() &&
        (host.isEmpty() || host == QSysInfo::machineHostName()))
        lock_.removeStaleLockFile();
    if (!lock_.tryLock(0)) {
        if (lock_.error() != QLockFile::LockFailedError) {
            error_ = QStringLiteral("cannot create the lock file %1").arg(lockFilePath(root_));
            return Claim::failed;
        }
        if (!askFirstToRaise())
            qWarning("TervelDryer: another terminal holds %s but does not answer", qPrintable(root_));
        return Claim::another;
    }

    const QString name = serverName(root_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket of that name is left over from a crash.
    QLocalServer::removeServer(name);
    if (!server_->listen(name))
        qWarning("TervelDryer: cannot listen for later starts (%s)", qPrintable(server_->errorString()));
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(kRaise.trimmed()))
                    Q_EMIT raiseRequested();
                socket->disconnectFromServer();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return Claim::first;
}

bool SingleInstance::askFirstToRaise()
{
    // The first terminal may still be starting: give it a few seconds to listen.
    const QString name = serverName(root_);
    QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(500)) {
            socket.write(kRaise);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

} // namespace shell
