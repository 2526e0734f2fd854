#include "SingleInstance.h"

#include "SafeFile.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {
const QByteArray kRaise = QByteArrayLiteral("raise\n");
const char* const kLockName = ".TervelDryer.lock";

QString canonicalRoot(const QString& root)
{
    const QFileInfo info(root);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}
} // namespace

SingleInstance::SingleInstance(const QString& volumeRoot, QObject* parent)
    : QObject(parent), root_(canonicalRoot(volumeRoot))
{
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
    if (lockFd_ >= 0) {
        // The name goes while the lock is still held, so no later start locks a file
        // that is about to vanish.
        ::unlink(lockFilePath(root_).toLocal8Bit().constData());
        ::close(lockFd_);
    }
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

int SingleInstance::lockFile(bool* busy, QString* why)
{
    *busy = false;
    const std::string root = root_.toStdString();
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string error;
        const int fd = platform::openForWritingUnderRoot(root, kLockName, O_RDWR | O_CREAT, 0644, &error);
        if (fd < 0) {
            *why = QString::fromStdString(error);
            return -1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            ::close(fd);
            if (e == EWOULDBLOCK) {
                *busy = true;
                return -1;
            }
            *why = QStringLiteral("cannot lock %1: %2").arg(lockFilePath(root_), QString::fromLocal8Bit(std::strerror(e)));
            return -1;
        }
        // The holder before us may have removed the name while we waited for it: the
        // lock counts only on the file that still has the name.
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::lstat((root + "/" + kLockName).c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            const std::string pid = std::to_string(::getpid()) + "\n";
            if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0)
                qWarning("TervelDryer: cannot write the lock file %s", qPrintable(lockFilePath(root_)));
            return fd;
        }
        ::close(fd);
    }
    *why = QStringLiteral("the lock file %1 keeps changing").arg(lockFilePath(root_));
    return -1;
}

bool SingleInstance::clearDamagedLock(QString* why)
{
    const std::string path = (root_ + QLatin1Char('/') + QLatin1String(kLockName)).toStdString();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    // A folder may hold something worth a look: it is kept under another name.
    const std::string aside = path + ".damaged-" + std::to_string(::time(nullptr));
    const bool done = S_ISDIR(st.st_mode) ? ::rename(path.c_str(), aside.c_str()) == 0 : ::unlink(path.c_str()) == 0;
    if (!done) {
        *why = QStringLiteral("cannot remove the damaged lock %1: %2")
                   .arg(lockFilePath(root_), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    qWarning("TervelDryer: %s could not be used as a lock and no terminal answers; %s", path.c_str(),
             S_ISDIR(st.st_mode) ? ("moved to " + aside).c_str() : "removed");
    return true;
}

SingleInstance::Claim SingleInstance::claim(bool listenNow)
{
    bool busy = false;
    QString why;
    lockFd_ = lockFile(&busy, &why);
    if (lockFd_ < 0 && !busy) {
        // What lies at the lock's name is no lock (a link, a folder, a pipe, a file we
        // may not open). A running terminal would answer; when none does, it is taken.
        if (askFirstToRaise())
            return Claim::another;
        QString clearWhy;
        if (!clearDamagedLock(&clearWhy)) {
            error_ = clearWhy;
            return Claim::failed;
        }
        lockFd_ = lockFile(&busy, &why);
    }
    if (lockFd_ < 0) {
        if (!busy) {
            error_ = QStringLiteral("cannot create the lock file %1 (%2)").arg(lockFilePath(root_), why);
            return Claim::failed;
        }
        if (askFirstToRaise())
            return Claim::another;
        // The lock is held by a live process (the kernel drops it with its holder) that
        // does not answer: starting beside it would share the port and the files.
        error_ = QStringLiteral("another terminal holds %1 but does not answer; not started").arg(root_);
        return Claim::failed;
    }

    if (listenNow)
        listen();
    return Claim::first;
}

void SingleInstance::listen()
{
    if (server_ || lockFd_ < 0)
        return;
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
