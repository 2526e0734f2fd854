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

using testwait::ModalScript;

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
