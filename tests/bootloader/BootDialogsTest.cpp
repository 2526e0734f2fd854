// The boot loader's dialogs and message box as a panel without a window manager shows
// them: frameless, the caption drawn in the bar, the template's client area below it.
#include "bootloader/ui/BootDialogs.h"
#include "tests/support/ModalWait.h"
#include "tests/support/PanelDialogCheck.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One table drives all the dialogs. The outer size must be the client size plus the caption bar,
// and a known control must sit lower by the bar's height; a dialog that fitted the bar into its
// old height would fail the size check.
TEST(BootDialogs, EveryDialogDrawsItsCaptionAboveItsTemplate)
{
    QWidget window;
    window.setGeometry(0, 0, 640, 480);
    window.show();
    boot::BootSession session;
    struct Case {
        const char* caption;
        QSize client;
        const char* control;
        QRect controlRect; // client coordinates
        // A factory, because the constructors take different arguments and each dialog should
        // exist during its own pass alone.
        std::function<std::unique_ptr<QDialog>()> make;
    };
    const Case cases[] = {
        {"Bootloader Version 2.01", {320, 240}, "1017", {10, 10, 300, 220},
         [&] { return std::make_unique<bootui::SplashDialog>(&window); }},
        {" SCANNING NETWORK...", {620, 440}, "1004", {410, 380, 200, 50},
         [&] { return std::make_unique<bootui::ScanDialog>(&window, session, ""); }},
        {" SELECT DRYER PROGRAM...", {420, 320}, "1004", {10, 10, 400, 230},
         [&] { return std::make_unique<bootui::ProgramDialog>(&window, std::vector<std::string>{"CAN_DRYER_P001"}, 0); }},
        {" Warning / Error Messages", {560, 300}, "1015", {190, 240, 180, 50},
         [&] { return std::make_unique<bootui::MissingFilesDialog>(&window, std::vector<std::string>{"FH.HEX"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        std::unique_ptr<QDialog> d = c.make();
        d->show();
        // show() returns at once, so the pending events have to run before the geometry is read.
        QApplication::processEvents();
        EXPECT_EQ(d->size(), platform::withCaption(c.client)) << "grown by the bar, not squeezed";
        EXPECT_EQ(paneltest::panelDialogProblems(d.get(), QString::fromLatin1(c.caption)), "");
        QWidget* control = d->findChild<QWidget*>(QString::fromLatin1(c.control));
        // Fatal, since the next line dereferences the control.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), platform::belowCaption(c.controlRect));
        d->hide();
    }
}

TEST(BootDialogs, TheMessageBoxDrawsItsCaptionAndIsCentred)
{
    QWidget window;
    window.setGeometry(0, 0, 640, 480);
    window.show();
    // Stays like this if no box appears, so the last check fails instead of passing on an
    // untouched empty string.
    std::string problems = "not shown";
    // Armed before showMessage, because the box has to be examined and answered while it is open;
    // the click on Ok then closes it.
    testwait::answerNextModal<QMessageBox>([&](QMessageBox* box) {
        problems = paneltest::panelDialogProblems(box, QStringLiteral(" ERROR"));
        box->button(QMessageBox::Ok)->click();
    });
    bootui::showMessage(&window, " ERROR", "COULD NOT OPEN SERIAL PORT");
    EXPECT_EQ(problems, "");
}

} // namespace
