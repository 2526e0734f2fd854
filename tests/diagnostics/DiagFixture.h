#pragma once
// A clean DryerState per test, a temporary volume root (the built card in it when a
// test asks), the panel clock kept off the machine's clock, and the helpers to drive
// the dialogs as an operator does.
#include "text/CardInstall.h"
#include "platform/Clock.h"
#include "link/DryerState.h"
#include "tests/support/ModalWait.h"
#include "text/Text.h"
#include "text/TextServicesInternal.h"
#include "platform/VolumeRoot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace diagtest {

inline void resetState()
{
    dryer::dryerState().reset();
    dryer::decoderState().meterRollScreenControl.store(0);
}

class DiagFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests run as root: the system clock must never move, only the program's offset.
        platform::allowSystemClock(false);
        platform::setClockOffsetSeconds(0);
        ASSERT_TRUE(dir.isValid());
        platform::setVolumeRoot(dir.path().toStdString());
        text::internal::resetTextServices();
        resetState();
    }
    void TearDown() override
    {
        testwait::closeModals();
        resetState();
        text::internal::resetTextServices();
        platform::setClockOffsetSeconds(0);
    }
    void installCard() { ASSERT_TRUE(text::installCardIfMissing(CARD_BUILD_DIR)); }
    dryer::DryerState& state() { return dryer::dryerState(); }
    void setStatus(int offset, uint8_t v) { state().status[offset].store(v); }
    QTemporaryDir dir;
};

// A touch on a button: press, then release, as a finger does; then the command runs.
inline void touch(QAbstractButton* b)
{
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    QCoreApplication::processEvents();
}

} // namespace diagtest
