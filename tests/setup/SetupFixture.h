#pragma once
// A clean DryerState per test, a temporary volume root (no card unless a test writes
// one), and helpers to drive modal dialogs the way an operator does.
#include "link/DryerState.h"
#include "tests/support/ModalWait.h"
#include "text/TextServicesInternal.h"
#include "platform/VolumeRoot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace setuptest {

inline void resetState()
{
    dryer::dryerState().reset();
    dryer::decoderState().siUnits.store(0);
    dryer::decoderState().previousLoadTime.store(0);
}

class SetupFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::setVolumeRoot(dir.path().toStdString());
        text::internal::resetTextServices();
        resetState();
    }
    void TearDown() override
    {
        resetState();
        text::internal::resetTextServices();
    }
    dryer::DryerState& state() { return dryer::dryerState(); }
    void setStatus(int offset, uint8_t v) { state().status[offset].store(v); }
    void setStatusLe16(int offset, int v)
    {
        setStatus(offset, static_cast<uint8_t>(v & 0xFF));
        setStatus(offset + 1, static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    int pendingLe16(int offset) const
    {
        const auto& s = dryer::dryerState();
        return static_cast<int16_t>(s.pendingU8(offset) | s.pendingU8(offset + 1) << 8);
    }
    QTemporaryDir dir;
};

// A touch on a button: press, then release, as a finger does.
inline void touch(QAbstractButton* b)
{
    ASSERT_NE(b, nullptr);
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
}

// Runs `open` (which opens modal dialogs) while a script handles them: step i runs on
// the i-th modal widget that appears (each one being a new widget), given that widget.
// Steps act through the widgets' buttons and return; the dialog's own loop then runs
// what they pressed. Fails and closes everything if a step does not come in time.
class ModalScript {
public:
    using Step = std::function<void(QWidget* modal)>;
    explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {}

    void run(const std::function<void()>& open, int timeoutMs = 5000)
    {
        QTimer poll;
        poll.setInterval(5);
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && !seen(modal) && next_ < steps_.size() && !running_) {
                seen_.emplace_back(modal);
                running_ = true;
                steps_[next_++](modal);
                running_ = false;
            }
            if (clock.elapsed() > timeoutMs) {
                timedOut_ = true;
                testwait::closeModals();
            }
        });
        poll.start();
        open();
        poll.stop();
        EXPECT_FALSE(timedOut_) << "a dialog stayed open";
        EXPECT_EQ(next_, steps_.size()) << "not every expected dialog opened";
    }
    size_t stepsRun() const { return next_; }

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
    // Pointers to dialogs that are gone become null, so a new dialog at the same
    // address counts as new.
    bool seen(QWidget* w) const
    {
        for (const QPointer<QWidget>& p : seen_)
            if (p == w)
                return true;
        return false;
    }
    std::vector<QPointer<QWidget>> seen_;
    bool running_ = false;
    bool timedOut_ = false;
};

// Runs the event loop until `done` holds or the time is up; false on time-out.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout.count())
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

template <typename T> T* child(QWidget* w, const QString& name)
{
    return w ? w->findChild<T*>(name) : nullptr;
}

} // namespace setuptest
