#pragma once
// Log screens on the test card's volume: records written as real files, and modal
// boxes answered as an operator would.
#include "tests/support/ModalWait.h"
#include "tests/status/TestCard.h"

#include "link/DryerState.h"
#include "logs/LogFiles.h"
#include "logscreens/LogPreferences.h"
#include "screen/Dialog.h"
#include "logs/LogSteps.h"
#include "platform/VolumeRoot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace logscreenstest {

namespace fs = std::filesystem;

// Worked out anew at each call, so a test that changes the volume root gets the new paths at once.
inline fs::path root() { return fs::path(platform::volumeRoot()); }

// Puts the same value, high byte first, into the five pairs in bytes 0 to 9, and value % 100 into
// byte 11. A value of 300 gives 0x01, 0x2C in each pair and 0 in byte 11.
inline logs::LogRecord record(int value, int hour, int minute, int month = 7, int day = 3)
{
    logs::LogRecord r;
    for (size_t i = 0; i < 10; i += 2) {
        r.bytes[i] = static_cast<uint8_t>(value >> 8);
        r.bytes[i + 1] = static_cast<uint8_t>(value);
    }
    r.bytes[11] = static_cast<uint8_t>(value % 100);
    r.bytes[13] = static_cast<uint8_t>(hour);
    r.bytes[14] = static_cast<uint8_t>(minute);
    r.bytes[16] = static_cast<uint8_t>(month);
    r.bytes[17] = static_cast<uint8_t>(day);
    return r;
}

// Records follow each other as plain 18-byte blocks with no header. An existing file is replaced,
// and an empty list leaves an empty file.
inline void writeFile(const fs::path& p, const std::vector<logs::LogRecord>& records)
{
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    for (const auto& r : records)
        out.write(reinterpret_cast<const char*>(r.bytes.data()), 18);
}

class LogScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        card::install();
        dryer::dryerState().reset();
        dryer::decoderState().siUnits = 0;
        logs::logState() = logs::LogState{};
        logscreens::graphTraces() = 0;
        logscreens::graphHorizontalScale() = 0;
        logscreens::dataLogSampleTime() = 10;
        std::error_code ec;
        // Files left by an earlier test would change record counts and graph windows. With the
        // error code passed in, a folder that cannot be removed does not throw.
        for (const char* d : {"Hard Disk/ShortTermDataLog", "Hard Disk/GraphDataLog", "Hard Disk/DataLog", "Hard Disk2"})
            fs::remove_all(root() / d, ec);
    }
    fs::path shortTermDir() const { return root() / "Hard Disk" / "ShortTermDataLog"; }
    fs::path graphDir() const { return root() / "Hard Disk" / "GraphDataLog"; }
};

// Runs `act` on the next modal window that is not `notThis` once it shows (polling).
inline void onNextModal(std::function<void(QWidget*)> act, QWidget* notThis = nullptr)
{
    testwait::onNextModal<QWidget>([notThis](QWidget* w) { return w != notThis && w->isVisible(); }, std::move(act));
}

// Presses the box's button of that role, and remembers its text and caption.
struct BoxSeen {
    QString text, caption;
};
inline void answerBox(QMessageBox::StandardButton button, BoxSeen* seen = nullptr, QWidget* notThis = nullptr)
{
    onNextModal(
        [button, seen](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // A wrong window is reported and then rejected; left open, it would block the test for
            // good. A box without the wanted button is rejected for the same reason.
            if (!box) {
                ADD_FAILURE() << "expected a message box, got " << w->objectName().toStdString();
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
                return;
            }
            if (seen)
                *seen = {box->text(), box->windowTitle()};
            if (QAbstractButton* b = box->button(button))
                b->click();
            else
                box->reject();
        },
        notThis);
}

inline QAbstractButton* control(QWidget* w, int id) { return w->findChild<QAbstractButton*>(QString::number(id)); }

// A template dialog's command, as its button runs it (at once, not after the click).
inline void press(QWidget* dialog, int id) { static_cast<screen::TemplateDialog*>(dialog)->command(id); }
// What the dialog's next paint shows in a control.
inline QString shownText(QWidget* dialog, int id)
{
    const screen::DialogView v = static_cast<screen::TemplateDialog*>(dialog)->paintView();
    const screen::ControlView* c = v.control(id);
    return c ? c->text : QString();
}
// Paints a dialog now. A window the platform has not exposed yet ignores repaint(),
// and the caption and marks are set by the paint.
inline void paintNow(QWidget* dialog)
{
    QTest::qWaitForWindowExposed(dialog, 2000);
    dialog->repaint();
}
// The marks as the last paint set them.
inline bool checkedAfterPaint(QWidget* dialog, int id)
{
    paintNow(dialog);
    return control(dialog, id)->isChecked();
}

inline void savePng(QWidget* w, const std::string& name)
{
    // Pictures are written only when the variable names a folder, so normal runs leave no files.
    if (qEnvironmentVariableIsEmpty("LOGSCREENS_PNG_DIR"))
        return;
    QImage shot(w->size(), QImage::Format_RGB32);
    w->render(&shot);
    shot.save(qEnvironmentVariable("LOGSCREENS_PNG_DIR") + "/" + QString::fromStdString(name) + ".png");
}

} // namespace logscreenstest
