#pragma once
// What the operator must know about the panel itself, shown over the screens until it
// is mended: the dryer line's device not there (or not to be opened), and the panel's
// storage (the volume root) read-only or full. Each change is also told on standard
// error (the journal under systemd) and in the service status.
#include "platform/SerialPort.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QTimer;

namespace shell {

// The link's port as the link thread uses it, remembering whether its last write
// reached a device: the reopening port writes nothing while its device is away.
class WatchedPort final : public platform::SerialPort {
public:
    explicit WatchedPort(std::unique_ptr<platform::SerialPort> port) : port_(std::move(port)) {}
    long read(uint8_t* buffer, size_t capacity) override { return port_->read(buffer, capacity); }
    void purge() override { port_->purge(); }
    long write(const uint8_t* data, size_t length) override;

    // Shared with the user-interface thread; stays valid after the port is gone.
    std::shared_ptr<std::atomic<int>> state() const { return state_; }
    enum : int { unknown = 0, open = 1, closed = 2 };

private:
    std::unique_ptr<platform::SerialPort> port_;
    std::shared_ptr<std::atomic<int>> state_ = std::make_shared<std::atomic<int>>(unknown);
};

// Why a device path cannot serve as the dryer line, in the operator's words; empty when
// it looks usable (it exists and this user may read and write it).
QString deviceProblem(const QString& device);

// What is wrong with the volume root's storage, empty when nothing: read-only, full
// (less than 1 MiB left for this user), or not writable for this user.
QString storageProblem(const QString& root);

class PanelNotice : public QWidget {
    Q_OBJECT
public:
    explicit PanelNotice(QWidget* parent);
    void setLines(const QStringList& lines);
    QStringList lines() const { return lines_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList lines_;
};

// Looks at the port and the storage on every 1 s tick (the storage every tenth) and
// keeps the notice, the journal and the service status up to date.
class PanelWatch : public QObject {
    Q_OBJECT
public:
    using Report = std::function<void(const QString&)>;
    PanelWatch(QWidget* window, QTimer& secondTick, QString device, std::shared_ptr<std::atomic<int>> portState,
               QString root, Report journal, Report serviceStatus);

    void check();
    PanelNotice* notice() const { return notice_; }

private:
    PanelNotice* notice_;
    QString device_;
    std::shared_ptr<std::atomic<int>> portState_;
    QString root_;
    Report journal_, serviceStatus_;
    QString portLine_, storageLine_;
    int secondsToStorageCheck_ = 0;
};

} // namespace shell
