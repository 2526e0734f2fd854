#include "shell/SingleInstance.h"

#include "platform/SafeFile.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// False when the path does not fit a socket address.
bool socketAddress(const QString& path, sockaddr_un* address)
{
    const QByteArray name = QFile::encodeName(path);
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (name.isEmpty() || static_cast<size_t>(name.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, name.constData(), static_cast<size_t>(name.size()));
    return true;
}
} // namespace

SingleInstance::SingleInstance(const QString& volumeRoot, QObject* parent)
    : QObject(parent), root_(canonicalRoot(volumeRoot))
{
}

SingleInstance::~SingleInstance()
{
    if (serverFd_ >= 0) {
        ::close(serverFd_);
        ::unlink(QFile::encodeName(serverPath(root_)).constData());
    }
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
    // The name is 36 characters long however deep the root lies, which suits the length limit on
    // socket paths.
    return QStringLiteral("TervelDryer-") + QString::fromLatin1(hash.left(24));
}

QString SingleInstance::serverPath(const QString& volumeRoot)
{
    return QDir::tempPath() + QLatin1Char('/') + serverName(volumeRoot);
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
    if (serverFd_ >= 0 || lockFd_ < 0)
        return;
    const QString path = serverPath(root_);
    sockaddr_un address{};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const char* failed = nullptr;
    if (!socketAddress(path, &address))
        failed = "the name is too long";
    else if (fd < 0)
        failed = std::strerror(errno);
    if (!failed) {
        // We hold the lock, so a socket of that name is left over from a crash.
        ::unlink(address.sun_path);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(address.sun_path, 0600) != 0 || ::listen(fd, 8) != 0)
            failed = std::strerror(errno);
    }
    if (failed) {
        qWarning("TervelDryer: cannot listen for later starts (%s: %s)", qPrintable(path), failed);
        if (fd >= 0)
            ::close(fd);
        return;
    }
    serverFd_ = fd;
    accepting_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(accepting_, &QSocketNotifier::activated, this, &SingleInstance::acceptRaises);
}

void SingleInstance::acceptRaises()
{
    for (;;) {
        const int client = ::accept4(serverFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            return;
        // One short request; a peer that sends nothing is dropped when it goes.
        auto* reading = new QSocketNotifier(client, QSocketNotifier::Read, this);
        connect(reading, &QSocketNotifier::activated, this, [this, reading, client] {
            char buffer[64];
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            if (n > 0 && QByteArray::fromRawData(buffer, static_cast<qsizetype>(n)).contains(kRaise.trimmed()))
                Q_EMIT raiseRequested();
            reading->setEnabled(false);
            reading->deleteLater();
            ::close(client);
        });
    }
}

bool SingleInstance::askFirstToRaise()
{
    // The first terminal may still be starting: give it a few seconds to listen.
    sockaddr_un address{};
    if (!socketAddress(serverPath(root_), &address))
        return false;
    QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired()) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const bool sent = ::write(fd, kRaise.constData(), static_cast<size_t>(kRaise.size())) == kRaise.size();
            // Until the first has read it (it closes its end), at most a second.
            pollfd p{fd, POLLIN, 0};
            if (sent)
                ::poll(&p, 1, 1000);
            ::close(fd);
            if (sent)
                return true;
        } else {
            ::close(fd);
        }
        QThread::msleep(100);
    }
    return false;
}

} // namespace shell
