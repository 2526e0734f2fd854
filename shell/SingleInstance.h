#pragma once
// One terminal per volume root: a lock file under the root, and a local socket named
// after the root through which a second start asks the first to come to the front.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace shell {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& volumeRoot, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        first,   // this process is the terminal of the root and listens for later starts
        another, // another terminal holds the root; it was asked to come to the front
        failed,  // the lock file cannot be made (see errorText())
    };
    Claim claim();
    QString errorText() const { return error_; }

    // The local socket's name for a root (the same root gives the same name).
    static QString serverName(const QString& volumeRoot);
    static QString lockFilePath(const QString& volumeRoot);

Q_SIGNALS:
    // A later start of the same root asked this terminal to come to the front.
    void raiseRequested();

private:
    bool askFirstToRaise();

    QString root_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
    QString error_;
};

} // namespace shell
