#pragma once
// One terminal per volume root: a lock file under the root, held with flock() so the
// kernel releases it when its holder dies (a power cut or a kill leaves no stale lock),
// and a local socket named after the root through which a second start asks the first
// to come to the front. The socket is a plain Unix one: the terminal loads no network
// library for it.
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace shell {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& volumeRoot, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        first,   // this process is the terminal of the root and listens for later starts
        another, // another terminal holds the root; it was asked to come to the front
        failed,  // the lock cannot be had (see errorText()): no lock file can be made, or
                 // a live holder does not answer
    };
    // With `listenNow` false a first terminal listens only once listen() is called (a
    // later start keeps asking for a few seconds, so the screen may come first).
    Claim claim(bool listenNow = true);
    void listen();
    QString errorText() const { return error_; }

    // The local socket's name for a root (the same root gives the same name), and its
    // path (in the temporary folder).
    static QString serverName(const QString& volumeRoot);
    static QString serverPath(const QString& volumeRoot);
    static QString lockFilePath(const QString& volumeRoot);

Q_SIGNALS:
    // A later start of the same root asked this terminal to come to the front.
    void raiseRequested();

private:
    bool askFirstToRaise();
    // Opens (making it when needed) and locks the lock file; -1 and *busy when another
    // holds it, -1 and *why when it cannot be had.
    int lockFile(bool* busy, QString* why);
    // Something that is no lock file of ours lies at its name (a link, a folder, a pipe,
    // a file we may not open): it is moved out of the way.
    bool clearDamagedLock(QString* why);

    QString root_;
    int lockFd_ = -1;
    void acceptRaises();
    int serverFd_ = -1;
    QSocketNotifier* accepting_ = nullptr;
    QString error_;
};

} // namespace shell
