// Rendered screens, checked where the pixels are the point.
#include "status/DryerPicWindow.h"
#include "tests/support/ModalWait.h"
#include "tests/support/PanelDialogCheck.h"
#include "pictures/Pictures.h"
#include "status/RightStatusBar.h"
#include "tests/status/StateFixture.h"
#include "status/WarningWindow.h"

#include "text/Text.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using namespace status;
using namespace screen;
namespace off = dryer::off;

namespace {

class Render : public StateTest {};

// Compares the part of the screen that the picture would cover. Both sides are converted to RGB32
// because QImage treats images of different formats as unequal, even when they look the same.
bool sameRegion(const QImage& screen, QPoint at, const QImage& picture)
{
    return screen.copy(QRect(at, picture.size())).convertToFormat(QImage::Format_RGB32) ==
           picture.convertToFormat(QImage::Format_RGB32);
}

// QRect's right() and bottom() are the last column and row inside the area, hence the <= in both
// loops. Only exact matches count, so smoothed edges of letters are left out and callers use a
// lower limit for text.
int countColour(const QImage& img, QRect area, QColor colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += img.pixelColor(x, y) == colour;
    return n;
}

// A fanHeaterCount of 0 means one fan/heater and 1 means two. The single icon sits at y 145,
// midway between the places of the pair at 100 and 190.
TEST_F(Render, FanHeaterIconAtItsPlace)
{
    set(off::fanHeaterCount, 0);
    setFan(off::fanHeaterInfo131, 1, 0x03);
    setFan(off::fanHeaterStatus, 1, 0x05);
    // The frame is set by hand, since render() is expected to draw the current frame and not to
    // advance it.
    pictureState().animation.fanFrame[1] = 1;
    DryerPicWindow pic;
    QImage shot = pic.render();
    ASSERT_EQ(shot.size(), QSize(240, 420));
    EXPECT_TRUE(sameRegion(shot, {48, 145}, pictures::bitmap(302))); // large high fire, frame 1
    // Row 0 of the background picture lies at y 25 of the window. Only its left 48 columns are
    // compared, which end where the icon column begins.
    EXPECT_TRUE(sameRegion(shot, {0, 25 + 0}, pictures::bitmap(367).copy(0, 0, 48, 60)));

    // Two fan/heaters: #2 low fire above, #1 off below.
    set(off::fanHeaterCount, 1);
    // The status byte of #1 still holds 0x05 from above, so clearing the info byte alone must be
    // enough to show it as off.
    setFan(off::fanHeaterInfo131, 1, 0x00);
    setFan(off::fanHeaterInfo131, 2, 0x02);
    shot = pic.render();
    EXPECT_TRUE(sameRegion(shot, {48, 100}, pictures::bitmap(304)));
    EXPECT_TRUE(sameRegion(shot, {48, 190}, pictures::bitmap(293)));
}

TEST_F(Render, RoundBinFlameOnlyWhileTheBurnerFires)
{
    set(off::dryerType225, 0x20);
    DryerPicWindow pic;
    QImage shot = pic.render();
    const QImage background = pictures::bitmap(406);
    // Before any burner bit is set, the flame's place must show the bare background; this gives
    // the later comparison its meaning.
    EXPECT_TRUE(sameRegion(shot, {52, 175}, background.copy(52, 175, 42, 42)));
    setFan(off::fanHeaterInfo131, 1, 0x02);
    // Frame 2 must show in both the flame at (52, 175) and the second picture at (51, 232), as
    // both follow fan/heater #1.
    pictureState().animation.fanFrame[1] = 2;
    shot = pic.render();
    EXPECT_TRUE(sameRegion(shot, {52, 175}, pictures::bitmap(410)));
    EXPECT_TRUE(sameRegion(shot, {51, 232}, pictures::bitmap(420)));
}

TEST_F(Render, StatusBarAlarmBlinks)
{
    set(118, 0x20);
    RightStatusBar bar;
    setBlinkPhase(true);
    const QImage on = bar.render();
    setBlinkPhase(false);
    const QImage offPhase = bar.render();
    // The limit is loose because the number of pure red pixels depends on how the font is
    // rendered.
    EXPECT_GT(countColour(on, on.rect(), QColor(255, 0, 0)), 100);
    // The off phase writes only blanks, so all 16000 pixels must keep the black ground.
    EXPECT_EQ(countColour(offPhase, offPhase.rect(), QColor(0, 0, 0)), 400 * 40);
}

TEST_F(Render, WarningHeadlineBlinks)
{
    set(off::warningNode, 2);
    set(off::warningCode, 1);
    WarningWindow window;
    // The window's own drawing starts below the caption bar, so its height is added to each y. The
    // area ends short of the red line, which would otherwise spoil the count of 0 in the off
    // phase.
    const QRect headline(50, platform::kCaptionBarHeight, 525, 45); // above the red line at 50
    setBlinkPhase(true);
    const QImage on = window.render();
    setBlinkPhase(false);
    const QImage offPhase = window.render();
    EXPECT_GT(countColour(on, headline, QColor(255, 0, 0)), 200);
    EXPECT_EQ(countColour(offPhase, headline, QColor(255, 0, 0)), 0);
    // Triangle and the grey ground either way.
    EXPECT_TRUE(sameRegion(offPhase, {20, 1 + platform::kCaptionBarHeight}, pictures::bitmap(517)));
    EXPECT_EQ(offPhase.pixelColor(300, platform::kCaptionBarHeight + 150), QColor(0x64, 0x64, 0x64));
}

TEST_F(Render, LostConnectionDashMoves)
{
    // A link counter of 0 is what makes the window draw the lost connection instead of a warning.
    dryer::linkState().linkAliveCounter = 0;
    WarningWindow window;
    warningState().cablePosition = 0;
    QImage shot = window.render();
    const QColor dash(0x00, 0x00, 0x96);
    EXPECT_EQ(shot.pixelColor(110, 70 + platform::kCaptionBarHeight), dash);
    EXPECT_EQ(shot.pixelColor(130, 70 + platform::kCaptionBarHeight), QColor(0x00, 0x7D, 0x00));
    // render() itself takes the step: with this bit set in the blink word it moves the position
    // from 0 to 1 and draws the dash there. So x 110 goes back to cable green and x 120 is now
    // covered.
    blinkWord() |= kCableStepBit;
    shot = window.render();
    EXPECT_EQ(warningState().cablePosition, 1);
    EXPECT_EQ(shot.pixelColor(110, 70 + platform::kCaptionBarHeight), QColor(0x00, 0x7D, 0x00));
    EXPECT_EQ(shot.pixelColor(120, 70 + platform::kCaptionBarHeight), dash);
    EXPECT_TRUE(sameRegion(shot, {30, 40 + platform::kCaptionBarHeight}, pictures::bitmap(259)));
}

TEST_F(Render, BatchRunNoticeDrawsItsCaptionWithoutAFrame)
{
    DryerPicWindow pic;
    pic.setGeometry(0, 0, 430, 400);
    pic.show();
    // This start value makes the test fail if the notice never comes, as only the handler below
    // can replace it.
    std::string problems = "not shown";
    QObject::connect(&pic, &DryerPicWindow::noticeShown, [&] {
        // The answer is arranged on the signal, before the modal box waits for input. done() must
        // be called, or the box would stay open and hold up the test.
        testwait::answerNextModal<QMessageBox>([&](QMessageBox* box) {
            EXPECT_EQ(box->objectName(), "BATCH_RUN_NOTICE");
            problems = paneltest::panelDialogProblems(box, text::fetchText(452));
            box->done(QMessageBox::Ok);
        });
    });
    set(off::dryerStatus179, 0x02);
    set(off::dryingMode, 1);
    set(off::dryerStatus188, 0x40);
    pic.render();
    QApplication::processEvents();
    // A second pass gives work that was queued during the first one its turn.
    QApplication::processEvents();
    EXPECT_EQ(problems, "");
}

TEST_F(Render, BatchRunNoticeOncePerOccurrence)
{
    DryerPicWindow pic;
    int shown = 0;
    QObject::connect(&pic, &DryerPicWindow::noticeShown, [&] {
        ++shown;
        // The zero timer fires inside the box's own event loop and closes it by its object name.
        // Closing it directly here would come too early, as the signal is sent before the box is
        // up.
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "BATCH_RUN_NOTICE")
                    static_cast<QMessageBox*>(w)->done(QMessageBox::Ok);
        });
    });
    set(off::dryerStatus179, 0x02);
    set(off::dryingMode, 1);
    set(off::dryerStatus188, 0x40);
    pic.render();
    // Two paints with the condition true, and no events handled in between, must still give a
    // single notice.
    pic.render();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(shown, 1);
    pic.render();
    QApplication::processEvents();
    EXPECT_EQ(shown, 1);
    // Another picture does not reset it; a one-module paint without the condition does.
    set(off::setupByte4, 1);
    set(off::dryerStatus179, 0);
    pic.render();
    set(off::dryerStatus179, 0x02);
    set(off::setupByte4, 0);
    // The condition was false only while another picture was drawn, so the earlier notice still
    // counts as given and the number stays at 1.
    pic.render();
    QApplication::processEvents();
    EXPECT_EQ(shown, 1);
    set(off::dryerStatus179, 0);
    // This paint sees the condition false with the one-module picture, which arms the notice
    // again; the next true paint brings the count to 2.
    pic.render();
    set(off::dryerStatus179, 0x02);
    pic.render();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(shown, 2);
}

TEST_F(Render, WidgetsCarryTheirClassNamesAndRectangles)
{
    DryerPicWindow pic;
    RightStatusBar bar;
    WarningWindow warning;
    EXPECT_EQ(pic.objectName(), "DRYER_PIC_WINDOW");
    EXPECT_EQ(pic.geometry(), QRect(0, 0, 240, 420));
    EXPECT_EQ(bar.objectName(), "DRYER_RIGHT_STATUS_BAR_WINDOW");
    // The bar starts at x 240, where the picture window ends, and the two together span 640
    // pixels.
    EXPECT_EQ(bar.geometry(), QRect(240, 0, 400, 40));
    EXPECT_EQ(warning.objectName(), "WARNING_WINDOW");
    EXPECT_EQ(warning.geometry(), QRect(10, 20, 600, 325));
    EXPECT_TRUE(warning.isHidden());
}

} // namespace
