/*
 * Watches the dryer line's port and the panel's storage and shows what is wrong in a red notice.
 * WatchedPort leaves the outcome of each write in a shared atomic; PanelWatch::check reads it on
 * the tick, asks deviceProblem for the reason, adds what storageProblem finds and hands the lines
 * to PanelNotice. The journal and the service status are told only when something changes.
 */
#include "shell/PanelNotice.h"

#include "screen/Draw.h"
#include "screen/Palette.h"

#include <QPainter>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace shell {

namespace {
constexpr int kLineHeight = 22;
constexpr unsigned long long kFullBelowBytes = 1024 * 1024;
} // namespace

long WatchedPort::write(const uint8_t* data, size_t length)
{
    const long n = port_->write(data, length);
    // A write of zero bytes still counts as open. Until the first write the state is unknown,
    // which check() does not treat as a problem.
    state_->store(n < 0 ? closed : open, std::memory_order_relaxed);
    return n;
}

QString deviceProblem(const QString& device)
{
    const QByteArray path = device.toLocal8Bit();
    struct stat st{};
    if (::stat(path.constData(), &st) != 0)
        return errno == ENOENT ? QStringLiteral("The device is not there: is the cable or adapter plugged in?")
                               : QStringLiteral("The device cannot be looked at: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (::access(path.constData(), R_OK | W_OK) != 0)
        return QStringLiteral("No permission to use it: the terminal's user must be in the group dialout.");
    // The caller asks after a write has failed, so a path that passes both tests still gets a
    // reason.
    return QStringLiteral("It cannot be opened: another program may hold it.");
}

// The first test that fails gives the text, so a read-only storage is not reported as full as
// well.
QString storageProblem(const QString& root)
{
    const QByteArray path = root.toLocal8Bit();
    struct statvfs fs{};
    if (::statvfs(path.constData(), &fs) != 0)
        return QStringLiteral("THE PANEL'S STORAGE CANNOT BE READ: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (fs.f_flag & ST_RDONLY)
        return QStringLiteral("THE PANEL'S STORAGE IS READ-ONLY: logs and history are not saved.");
    // Counts the space open to ordinary users. With 4096-byte units, 255 free units (1044480
    // bytes) are full and 256 are not. The cast keeps the product from overflowing a narrower
    // type.
    if (static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kFullBelowBytes)
        return QStringLiteral("THE PANEL'S STORAGE IS FULL: logs and history are not saved.");
    if (::access((path + "/Hard Disk").constData(), W_OK) != 0)
        return QStringLiteral("THE PANEL'S STORAGE IS NOT WRITABLE: logs and history are not saved.");
    return {};
}

PanelNotice::PanelNotice(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PANEL_NOTICE"));
    // Touches reach the screen below: the notice only tells.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void PanelNotice::setLines(const QStringList& lines)
{
    // Unchanged lines cost no new layout or repaint, though check() calls this each second.
    if (lines == lines_)
        return;
    lines_ = lines;
    if (lines_.isEmpty()) {
        hide();
        return;
    }
    // The height follows the number of lines: three lines give 8 + 3 x 22 = 74 pixels.
    setGeometry(10, 290, 620, 8 + kLineHeight * static_cast<int>(lines_.size()));
    show();
    raise();
    update();
}

void PanelNotice::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), screen::colour::darkRed);
    p.setPen(screen::colour::white);
    p.setFont(screen::fontFor(screen::tahoma(15, 700)));
    for (int i = 0; i < lines_.size(); ++i)
        p.drawText(QRect(8, 4 + i * kLineHeight, width() - 16, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   lines_[i]);
}

PanelWatch::PanelWatch(QWidget* window, QTimer& secondTick, QString device, std::shared_ptr<std::atomic<int>> portState,
                       QString root, Report journal, Report serviceStatus)
    : QObject(window), notice_(new PanelNotice(window)), device_(std::move(device)), portState_(std::move(portState)),
      root_(std::move(root)), journal_(std::move(journal)), serviceStatus_(std::move(serviceStatus))
{
    connect(&secondTick, &QTimer::timeout, this, &PanelWatch::check);
    // A storage problem shows at once, without waiting for the first tick.
    check();
}

void PanelWatch::check()
{
    QString port;
    if (portState_ && portState_->load(std::memory_order_relaxed) == WatchedPort::closed)
        port = deviceProblem(device_);
    // The remembered line starts empty, so an open port is not announced until it has failed once.
    // A new reason while it stays closed is reported again.
    if (port != portLine_) {
        portLine_ = port;
        if (!port.isEmpty()) {
            journal_(QStringLiteral("waiting for the dryer line %1: %2").arg(device_, port));
            serviceStatus_(QStringLiteral("waiting for the dryer line %1").arg(device_));
        } else {
            journal_(QStringLiteral("the dryer line %1 is open").arg(device_));
            serviceStatus_(QStringLiteral("running on %1").arg(device_));
        }
    }

    // Starts at 0, so the first call looks at the storage; the next nine count down from 9 and the
    // eleventh call looks again.
    if (secondsToStorageCheck_-- <= 0) {
        secondsToStorageCheck_ = 9;
        const QString storage = storageProblem(root_);
        if (storage != storageLine_) {
            journal_(storage.isEmpty() ? QStringLiteral("the storage under %1 is writable again").arg(root_)
                                       : QStringLiteral("%1 (%2)").arg(storage, root_));
            storageLine_ = storage;
        }
    }

    QStringList lines;
    if (!portLine_.isEmpty())
        lines << QStringLiteral("WAITING FOR THE DRYER LINE %1").arg(device_) << portLine_;
    if (!storageLine_.isEmpty())
        lines << storageLine_;
    notice_->setLines(lines);
    if (!lines.isEmpty())
        notice_->raise(); // over a warning window shown since
}

} // namespace shell
