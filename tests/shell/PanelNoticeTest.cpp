// The notice over the screens while the dryer line's device is away or the panel's
// storage cannot be written, and what the journal hears of it.
#include "shell/PanelNotice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using shell::PanelWatch;
using shell::WatchedPort;

// A port that is away until told otherwise, as the reopening port is without its device.
class FakePort final : public platform::SerialPort {
public:
    bool there = false;
    long read(uint8_t*, size_t) override { return 0; }
    void purge() override {}
    long write(const uint8_t*, size_t length) override { return there ? static_cast<long>(length) : -1; }
};

TEST(PanelNotice, AMissingLineIsShownAndToldOnceUntilItsDeviceComes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("Hard Disk"));
    const QString device = dir.path() + QStringLiteral("/dryer-link");

    auto owned = std::make_unique<FakePort>();
    FakePort* fake = owned.get();
    WatchedPort port(std::move(owned));
    QWidget window;
    window.resize(640, 480);
    window.show();
    QTimer tick;
    QStringList journal, status;
    PanelWatch watch(&window, tick, device, port.state(), dir.path(),
                     [&](const QString& s) { journal << s; }, [&](const QString& s) { status << s; });
    // Before the link's first write nothing is known, and nothing is said.
    EXPECT_FALSE(watch.notice()->isVisible());

    const uint8_t frame[3] = {1, 2, 3};
    port.write(frame, sizeof frame);
    watch.check();
    watch.check();
    ASSERT_TRUE(watch.notice()->isVisible());
    EXPECT_EQ(watch.notice()->lines(),
              (QStringList{QStringLiteral("WAITING FOR THE DRYER LINE ") + device,
                           QStringLiteral("The device is not there: is the cable or adapter plugged in?")}));
    ASSERT_EQ(journal.size(), 1) << journal.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(journal[0].startsWith(QStringLiteral("waiting for the dryer line ") + device));
    EXPECT_EQ(status, QStringList{QStringLiteral("waiting for the dryer line ") + device});

    // The device appears but cannot be opened (held by another program, say).
    QFile file(device);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    watch.check();
    EXPECT_EQ(watch.notice()->lines().value(1), QStringLiteral("It cannot be opened: another program may hold it."));

    fake->there = true;
    port.write(frame, sizeof frame);
    watch.check();
    EXPECT_FALSE(watch.notice()->isVisible());
    EXPECT_EQ(journal.last(), QStringLiteral("the dryer line %1 is open").arg(device));
    EXPECT_EQ(status.last(), QStringLiteral("running on %1").arg(device));
}

TEST(PanelNotice, StorageThatCannotBeWrittenIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // No "Hard Disk" to write into.
    EXPECT_EQ(shell::storageProblem(dir.path()),
              QStringLiteral("THE PANEL'S STORAGE IS NOT WRITABLE: logs and history are not saved."));
    QDir(dir.path()).mkpath(QStringLiteral("Hard Disk"));
    EXPECT_EQ(shell::storageProblem(dir.path()), QString());
    EXPECT_TRUE(shell::storageProblem(dir.path() + QStringLiteral("/gone")).startsWith(
        QStringLiteral("THE PANEL'S STORAGE CANNOT BE READ")));
    // /proc is no storage with room for logs: the check takes it as full.
    EXPECT_FALSE(shell::storageProblem(QStringLiteral("/proc")).isEmpty());

    QTimer tick;
    QWidget window;
    QStringList journal;
    PanelWatch watch(&window, tick, QStringLiteral("/dev/null"), nullptr, dir.path() + QStringLiteral("/gone"),
                     [&](const QString& s) { journal << s; }, [](const QString&) {});
    ASSERT_EQ(journal.size(), 1);
    EXPECT_TRUE(journal[0].startsWith(QStringLiteral("THE PANEL'S STORAGE CANNOT BE READ")));
    EXPECT_EQ(watch.notice()->lines().size(), 1);
}

} // namespace
