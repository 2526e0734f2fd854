#pragma once
#include "tests/support/EventLoopWait.h"
#include "tests/support/ModalWait.h"
// What the shell's screen tests share: a fresh volume root and dryer state per test,
// a main window built as start-up builds it, and answering the next message box.
#include "shell/MainWindow.h"

#include "link/DryerState.h"
#include "platform/VolumeRoot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace shelltest {

inline void resetDecoderState()
{
    dryer::decoderState().reset();
    dryer::linkState().reset();
}

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        platform::setVolumeRoot(root_.path().toStdString());
        dryer::dryerState().reset();
        resetDecoderState();
    }
    void TearDown() override { window_.reset(); }

    shell::MainWindow& window()
    {
        if (!window_) {
            window_ = std::make_unique<shell::MainWindow>();
            window_->createScreens();
            window_->show();
        }
        return *window_;
    }

    void setStatus(int offset, uint8_t value) { dryer::dryerState().status[offset].store(value); }

    QTemporaryDir root_;
    std::unique_ptr<shell::MainWindow> window_;
};

// Answers every modal message box that opens while it lives with `answer`, and
// records what the boxes said.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(QMessageBox::StandardButton answer)
        : answer_(answer), watch_(
                               [this](QMessageBox* box) {
                                   texts.push_back(box->text());
                                   captions.push_back(box->windowTitle());
                                   box->done(answer_);
                               },
                               5)
    {
    }
    int count() const { return static_cast<int>(texts.size()); }

    QStringList texts;
    QStringList captions;

private:
    QMessageBox::StandardButton answer_;
    testwait::ModalWatch<QMessageBox> watch_;
};

using testwait::spin;
using testwait::waitUntil;

} // namespace shelltest
