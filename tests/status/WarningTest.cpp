/*
 * Exercises the warning window, its drawing and the help dialog through the shared dryer status. A
 * test writes a warning's node and code with warn(), then either inspects the drawing that
 * warningView() returns as plain data or lets real widgets render it. updateWarningWindow() moves
 * the shared warning state on with each call, so the number and order of calls matter in the
 * window tests. The help tests put texts and files on the card before the dialog opens. Opening
 * help blocks in the dialog's own loop, so whatever must happen meanwhile is scheduled on timers
 * first.
 */
#include "status/WarningHelpDialog.h"
#include "status/WarningView.h"
#include "status/WarningWindow.h"
#include "tests/status/StateFixture.h"

#include "tests/support/EventLoopWait.h"
#include "tests/support/ModalWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

using namespace status;
using namespace screen;
namespace off = dryer::off;

namespace {


// Shared helpers for the tests below; the status block they write to comes from StateTest.
class Warning : public StateTest {
protected:
    // Finds the first text whose rectangle starts exactly at the given corner, or nullopt when
    // none does; the tests rely on both answers. It returns a copy, so the result stays usable
    // after a temporary view passed to it is gone.
    static std::optional<TextItem> at(const WarningView& v, int left, int top)
    {
        for (const auto& t : v.drawing.texts)
            if (t.rect.left() == left && t.rect.top() == top)
                return t;
        return std::nullopt;
    }
    // Sets both halves of a warning at once. The pair 0, 0 means no warning; one half alone is
    // enough to count as one.
    static void warn(int node, int code)
    {
        set(off::warningNode, node);
        set(off::warningCode, code);
    }
};

TEST_F(Warning, VisibleWhileAWarningOrALostLink)
{
    struct Case {
        int node, code;
        uint32_t alive;
        bool visible;
    } cases[] = {{0, 0, 10, false}, {0, 0, 1, false}, {0, 0, 0, true}, {4, 5, 10, true}, {0, 7, 10, true}, {14, 0, 10, true}};
    // Only a counter of 0 is a lost link: 1 without a warning still leaves the window hidden. The
    // last two cases show that a code without a node, and a node without a code, each make it
    // visible.
    for (const auto& c : cases) {
        warn(c.node, c.code);
        dryer::linkState().linkAliveCounter = c.alive;
        EXPECT_EQ(warningWindowVisible(s(), linkLost(dryer::linkState())), c.visible) << c.node << "/" << c.code << "/" << c.alive;
    }
}

TEST_F(Warning, LostLinkTakesPrecedence)
{
    warn(4, 5);
    card::setWarningText(4, 5, "0405 FLAME FAILURE");
    // After the status come the lost link, the blink phase and the cable position.
    const WarningView v = warningView(s(), true, true, 3);
    EXPECT_TRUE(v.lostConnection);
    EXPECT_EQ(v.title, " CONNECTION TO DRYER LOST!");
    // The warning set above must not be drawn as well: the lost link's message is the only text.
    ASSERT_EQ(v.drawing.texts.size(), 1u);
    EXPECT_EQ(v.drawing.texts[0].text, "S338");
    EXPECT_EQ(v.drawing.texts[0].stringNumber, 338);
    EXPECT_EQ(v.drawing.texts[0].colour, QColor(0x00, 0x00, 0x96));
    EXPECT_EQ(v.drawing.texts[0].font, (FontSpec{Face::defaultFace, 24, 700}));
    // The dash sits at its position on the cable.
    EXPECT_EQ(QLine(v.drawing.lines.back().from, v.drawing.lines.back().to), QLine(135, 70, 150, 70));
    // The dash is the last line of the drawing, so back() finds it and it is painted over the
    // cable's other lines.
    EXPECT_EQ(v.drawing.lines.back().width, 6);
    // The terminal and the dryer go over the cable.
    EXPECT_EQ(v.drawing.bitmaps.size(), 2u);
    EXPECT_EQ(v.drawing.layering, Layering::bitmapsOnTop);
}

TEST_F(Warning, MessageLinesSplitAbove60Characters)
{
    warn(15, 3);
    // 60 characters is the longest message that stays on one line. That line sits at top 65,
    // between the tops 60 and 80 used for a split message.
    const QString sixty = QString(60, QLatin1Char('x'));
    card::setWarningText(15, 3, sixty);
    WarningView v = warningView(s(), false, true, 0);
    EXPECT_EQ(v.title, "S329");
    ASSERT_TRUE(at(v, 0, 65));
    EXPECT_EQ(at(v, 0, 65)->text, sixty);
    EXPECT_EQ(at(v, 0, 65)->font, (FontSpec{Face::defaultFace, 14, 300}));
    EXPECT_FALSE(at(v, 0, 60));

    // 61 characters with blanks: split at the last blank before the middle.
    const QString tail = QStringLiteral("CCCCC ") + QString(28, QLatin1Char('D'));
    // The blanks are at 4, 15, 26 and 32, and the middle of 61 characters is 30. The cut therefore
    // falls at 26, although the blank at 32 is nearer. The blank at the cut belongs to neither
    // line.
    const QString text = QStringLiteral("0F03 AAAAAAAAAA BBBBBBBBBB ") + tail;
    ASSERT_EQ(text.size(), 61);
    card::setWarningText(15, 3, text);
    v = warningView(s(), false, true, 0);
    EXPECT_FALSE(at(v, 0, 65));
    EXPECT_EQ(at(v, 0, 60)->text, "0F03 AAAAAAAAAA BBBBBBBBBB");
    EXPECT_EQ(at(v, 0, 80)->text, tail);
    EXPECT_EQ(at(v, 0, 80)->rect, rectLTRB(0, 80, 600, 105));
}

TEST_F(Warning, HeadlineBlinksWithItsKind)
{
    warn(1, 2);
    // With 0x00 the headline is red. Bit 0x02 makes it blue and adds the time from value267 and
    // the byte after it, the second padded to two digits: 3 and 7 read "3:07". With 0x10 set as
    // well, text 339 replaces it, smaller and without the time.
    struct Case {
        uint8_t s188;
        int left, top, height;
        QColor colour;
        QString text;
    } cases[] = {
        {0x00, 50, 0, 40, QColor(255, 0, 0), "S330"},
        {0x02, 50, 5, 40, QColor(0, 0, 255), "S462: 3:07"},
        {0x12, 50, 0, 30, QColor(0, 0, 255), "S339"},
    };
    set(off::value267, 3);
    set(off::value267 + 1, 7);
    for (const auto& c : cases) {
        set(off::dryerStatus188, c.s188);
        const auto on = at(warningView(s(), false, true, 0), c.left, c.top);
        // Stops the test here, since the checks below read through the optional.
        ASSERT_TRUE(on);
        EXPECT_EQ(on->text, c.text);
        EXPECT_EQ(on->colour, c.colour);
        EXPECT_EQ(on->font, (FontSpec{Face::defaultFace, c.height, 900}));
        // Blink off: no headline at all.
        for (const auto& t : warningView(s(), false, false, 0).drawing.texts)
            EXPECT_NE(t.text, c.text);
    }
}

TEST_F(Warning, GrainTemperatureLineAlwaysFahrenheit)
{
    warn(1, 9);
    set(off::dryerStatus188, 0x10);
    set(off::grainTempSelect, 1);
    // Selection 1 reads the little-endian word at offset 91, here 212.
    setLe16(91, 212);
    // SI units are switched on to show that this line ignores them: the number is not converted
    // and the unit stays F.
    dryer::decoderState().siUnits = 1;
    // The blink phase is off, so this also proves that the line does not blink with the headline.
    auto line = at(warningView(s(), false, false, 0), 50, 28);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "GRAIN TEMPERATURE: 212 " + deg + " F");
    set(off::grainTempSelect, 9);
    // A selection without a temperature behind it shows 0 and keeps the line.
    EXPECT_EQ(at(warningView(s(), false, false, 0), 50, 28)->text, "GRAIN TEMPERATURE: 0 " + deg + " F");
}

TEST_F(Warning, FanHeaterWarning5ExtraLines)
{
    // The same code 5 is used with a fan/heater node and later with node 14, so the difference
    // comes from the node alone.
    warn(4, 5);
    WarningView v = warningView(s(), false, true, 0);
    EXPECT_EQ(at(v, 25, 200)->text, "S331");
    EXPECT_EQ(at(v, 25, 200)->stringNumber, 331);
    EXPECT_EQ(at(v, 25, 220)->text, "S332");
    EXPECT_EQ(at(v, 25, 220)->colour, QColor(0x00, 0x00, 0xC8));
    EXPECT_EQ(at(v, 25, 250)->text, "S333");
    EXPECT_EQ(at(v, 25, 270)->text, "S334");
    EXPECT_EQ(at(v, 25, 270)->colour, QColor(0xAF, 0x00, 0x00));
    set(off::dryerStatus188, 0x10);
    // Bit 0x10 swaps the texts at 220 and 270 and drops the one at 250, so a view from before the
    // change cannot be reused.
    v = warningView(s(), false, true, 0);
    EXPECT_EQ(at(v, 25, 220)->text, "S335");
    EXPECT_EQ(at(v, 25, 270)->text, "S336");
    EXPECT_FALSE(at(v, 25, 250));
    // Not a fan/heater: none of them.
    warn(14, 5);
    set(off::dryerStatus188, 0);
    v = warningView(s(), false, true, 0);
    EXPECT_FALSE(at(v, 25, 220));
    set(off::dryerStatus188, 0x02);
    // Bit 0x02 puts a text of its own at 220, even for a node that is no fan/heater.
    EXPECT_EQ(at(warningView(s(), false, true, 0), 25, 220)->text, "S337");
}

TEST_F(Warning, CableDashRunsToTheEndAndBack)
{
    int pos = 0, dir = 1;
    std::vector<int> seen;
    // 30 calls cover a full round and a little more: 13 right, 1 turn, 13 left, 1 turn and 2 right
    // again.
    for (int i = 0; i < 30; ++i) {
        stepCable(pos, dir);
        seen.push_back(pos);
    }
    // 13 steps right, a turn, 13 steps left, a turn, then right again.
    std::vector<int> expected;
    for (int p = 1; p <= 13; ++p)
        expected.push_back(p);
    // A turn takes a call of its own in which the position stays, so 13 appears twice in a row,
    // and so does 0 at the other end.
    expected.push_back(13);
    for (int p = 12; p >= 0; --p)
        expected.push_back(p);
    expected.push_back(0);
    expected.push_back(1);
    expected.push_back(2);
    EXPECT_EQ(seen, expected);
    const WarningView v = warningView(s(), true, true, 13);
    // Each position is 10 pixels: position 3 starts at x 135 in the test above, position 13 at 135
    // + 100 = 235. The dash is 15 pixels long in both.
    EXPECT_EQ(QLine(v.drawing.lines.back().from, v.drawing.lines.back().to), QLine(235, 70, 250, 70));
}

TEST_F(Warning, UpdateShowsHidesAndStepsTheCable)
{
    QWidget main;
    main.resize(640, 480);
    // The main widget owns the window and deletes it when the test ends.
    auto* window = new WarningWindow(&main);
    main.show();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(WarningWindow::instance(), window);

    warn(2, 1);
    updateWarningWindow();
    EXPECT_TRUE(window->isVisible());
    // The update only raises this bit, and a paint of the lost link takes it and moves the cable.
    // The cable's speed thus follows the updates, however often the window is repainted.
    EXPECT_FALSE(blinkWord() & kCableStepBit);
    updateWarningWindow();
    updateWarningWindow();
    EXPECT_TRUE(blinkWord() & kCableStepBit); // every third call

    // A paint of the lost connection uses the step and asks for a resync.
    dryer::linkState().linkAliveCounter = 0;
    window->render();
    EXPECT_EQ(warningState().cablePosition, 1);
    EXPECT_FALSE(blinkWord() & kCableStepBit);
    EXPECT_EQ(dryer::linkState().resyncRequest.load(), 1);
    EXPECT_EQ(window->windowTitle(), " CONNECTION TO DRYER LOST!");
    window->render();
    EXPECT_EQ(warningState().cablePosition, 1); // no new step without the flag

    dryer::linkState().linkAliveCounter = 10;
    // Cleared by hand, so that the next paint can prove that a live link asks for no resync.
    dryer::linkState().resyncRequest = 0;
    window->render();
    EXPECT_EQ(dryer::linkState().resyncRequest.load(), 0);
    EXPECT_EQ(window->windowTitle(), "S329");
    warn(0, 0);
    updateWarningWindow();
    EXPECT_FALSE(window->isVisible());

    // The help button is there in both states.
    auto* help = window->findChild<QPushButton*>("WARNING_HELP");
    ASSERT_TRUE(help);
    // The button is 125 below the caption bar, and the window's own coordinates include the bar.
    EXPECT_EQ(help->geometry(), QRect(195, 125 + platform::kCaptionBarHeight, 200, 50));
}

TEST_F(Warning, RearDischargeFrameCountsWhileMainIo5)
{
    warn(14, 5);
    std::vector<int> frames;
    for (int i = 0; i < 8; ++i) {
        updateWarningWindow();
        frames.push_back(warningState().rearDischargeFrame);
    }
    // The frame is raised before it is read, so the first call gives 1. It runs to 6 and wraps to
    // 0, a cycle of seven.
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 5, 6, 0, 1}));
    warn(14, 4);
    updateWarningWindow();
    // Another code on the same node neither advances the frame nor sets it back.
    EXPECT_EQ(warningState().rearDischargeFrame, 1);
}

TEST_F(Warning, HelpDialogClosesWhenTheWarningClears)
{
    QWidget main;
    main.resize(640, 480);
    auto* window = new WarningWindow(&main);
    main.show();
    warn(4, 5);
    updateWarningWindow();
    bool sawDialog = false;
    // Set up before the click, because click() does not return until the help dialog has closed.
    // The timer fires inside that dialog's loop.
    QTimer::singleShot(50, [&] {
        WarningHelpDialog* dialog = WarningHelpDialog::current();
        sawDialog = dialog && dialog->isVisible();
        EXPECT_EQ(warningState().helpNode, 4);
        EXPECT_EQ(warningState().helpWarning, 5);
        // Centred over the warning window's client area, clamped at 0.
        if (dialog)
            EXPECT_EQ(dialog->pos(), main.mapToGlobal(QPoint(0, 0)));
        // Clearing the warning and updating closes the dialog from within its own loop, which lets
        // click() return.
        warn(0, 0);
        updateWarningWindow();
    });
    // Safety net: never hang the test.
    QTimer::singleShot(3000, [] {
        if (auto* d = WarningHelpDialog::current())
            d->closeCommand();
    });
    // Blocks here; both timers above run during this call.
    window->findChild<QPushButton*>("WARNING_HELP")->click();
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(WarningHelpDialog::current(), nullptr);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Warning, HelpFromHistoryStaysOpen)
{
    bool stillOpen = false;
    QTimer::singleShot(50, [&] {
        // The same update closed the dialog in the test before. Opened from the history, the
        // dialog is not tied to a current warning and must survive it.
        updateWarningWindow(); // no warning, link alive
        stillOpen = WarningHelpDialog::current() && WarningHelpDialog::current()->isVisible();
        // Nothing else closes this dialog, and openWarningHelp() waits for it.
        WarningHelpDialog::current()->closeCommand();
    });
    QWidget owner;
    owner.show();
    openWarningHelp(&owner, 3, 7, true);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(warningState().helpFromHistory);
}

// Encodes a text as UTF-16 with its byte order mark, low byte first: "L" becomes 4C 00.
QByteArray utf16File(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

TEST_F(Warning, HelpDialogShowsPictureAndTextOfTheWarning)
{
    const QDir dir(QString::fromStdString(card::helpFolder()));
    // Fan/heater #4 (node 5) uses the files of node 02.
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    ASSERT_TRUE(picture.save(dir.filePath("NID_02_WARNING_ID_05.bmp"), "BMP"));
    QFile text(dir.filePath("NID_02_WARNING_ID_05.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(utf16File(QStringLiteral("LINE ONE\r\nLINE\tTWO\r\nNO LF AT THE END")));
    text.close();

    // The dialog is built directly here, without openWarningHelp(), so the test names the warning
    // itself.
    warningState().helpNode = 5;
    warningState().helpWarning = 5;
    QWidget owner;
    owner.show();
    WarningHelpDialog dialog(&owner);
    dialog.show();
    QImage shot(dialog.size(), QImage::Format_RGB32);
    dialog.render(&shot);
    EXPECT_EQ(dialog.windowTitle(), "S459");
    // The object names are the control numbers: 1224 is the button, 1225 the list of text lines.
    EXPECT_EQ(dialog.findChild<QPushButton*>("1224")->text(), "S145");
    auto* list = dialog.findChild<QListWidget*>("1225");
    ASSERT_TRUE(list);
    // The file has three lines, but the last has no line end and is not listed.
    ASSERT_EQ(list->count(), 2);
    // The tab is shown as four blanks.
    EXPECT_EQ(list->item(1)->text(), "LINE    TWO");
    EXPECT_EQ(shot.pixelColor(10 + 50, platform::kCaptionBarHeight + 50), QColor(10, 200, 30));

    // Without a text file the list says so.
    warningState().helpNode = 14;
    warningState().helpWarning = 1;
    // Node 14 gets a picture too, or the retry box for a missing picture would come up instead of
    // a plain text check.
    picture.save(dir.filePath("NID_14_WARNING_ID_01.bmp"), "BMP");
    WarningHelpDialog other(&owner);
    other.show();
    QImage shot2(other.size(), QImage::Format_RGB32);
    other.render(&shot2);
    ASSERT_EQ(other.findChild<QListWidget*>("1225")->count(), 1);
    EXPECT_EQ(other.findChild<QListWidget*>("1225")->item(0)->text(), "NO TEXT FILE AVAILABLE.");
}

TEST_F(Warning, HelpDialogShowsItsCardTextsAsTheyStand)
{
    card::setText(145, QStringLiteral("CLOSE & BACK"));
    card::setText(467, QStringLiteral("<i>NO PICTURE</i>"));
    card::setText(468, QStringLiteral("PICTURE < MISSING"));
    warningState().helpNode = 14;
    warningState().helpWarning = 9; // no picture: the retry box opens
    QWidget owner;
    owner.show();
    QString boxText;
    // Starts as AutoText, so PlainText can only have come from the box.
    Qt::TextFormat boxFormat = Qt::AutoText;
    // Declared after the two variables it writes to and before the dialog, so it is already
    // polling when the box opens and stops before they go out of scope.
    testwait::ModalWatch<QMessageBox> answers(
        [&](QMessageBox* box) {
            boxText = box->text();
            boxFormat = box->textFormat();
            box->done(QMessageBox::Cancel);
        },
        5);
    WarningHelpDialog dialog(&owner);
    dialog.show();
    QImage shot(dialog.size(), QImage::Format_RGB32);
    dialog.render(&shot);
    // Qt takes a single & in a button text as the mark of a shortcut letter, so the card's & must
    // be doubled to show as one.
    EXPECT_EQ(dialog.findChild<QPushButton*>("1224")->text(), "CLOSE && BACK");
    ASSERT_TRUE(testwait::waitUntil([&] { return !boxText.isEmpty(); }, 3000));
    EXPECT_EQ(boxText, "PICTURE < MISSING");
    // As plain text, a "<" from the card can never be read as markup.
    EXPECT_EQ(boxFormat, Qt::PlainText);
}

TEST_F(Warning, MissingHelpPictureAsksRetryOrCancel)
{
    warningState().helpNode = 1;
    warningState().helpWarning = 2;
    int asked = 0;
    // A named std::function, because the lambda schedules itself again every 20 ms until it finds
    // the box.
    std::function<void()> answer = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                ++asked;
                EXPECT_EQ(box->windowTitle(), "S467");
                EXPECT_EQ(box->text(), "S468");
                box->done(QMessageBox::Cancel);
                // Leaves without scheduling another look, so the box is counted once.
                return;
            }
        }
        QTimer::singleShot(20, answer);
    };
    QTimer::singleShot(20, answer);
    QTimer::singleShot(3000, [] {
        if (auto* d = WarningHelpDialog::current())
            d->closeCommand();
    });
    QWidget owner;
    owner.show();
    // Blocks until the box has been answered; the counter and the lambda live on in this frame
    // meanwhile.
    openWarningHelp(&owner, 1, 2, false);
    EXPECT_EQ(asked, 1); // Cancel closed the dialog
}

TEST_F(Warning, RearDischargePicturesWhileTheDryerReportsMainIo5)
{
    // Frame 0 to 3 and above: the four pictures of the English folder.
    const QColor colours[4] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200), QColor(200, 200, 0)};
    const char* names[4] = {"GRAPHIC_074_REAR_DISCHARGE_IMAGE_1.BMP", "GRAPHIC_075_REAR_DISCHARGE_IMAGE_2.BMP",
                            "GRAPHIC_076_REAR_DISCHARGE_IMAGE_3.BMP", "GRAPHIC_077_REAR_DISCHARGE_IMAGE_4.BMP"};
    const QDir bitmaps(QString::fromStdString(card::bitmapFolder()));
    for (int i = 0; i < 4; ++i) {
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(colours[i]);
        ASSERT_TRUE(img.save(bitmaps.filePath(names[i]), "BMP"));
    }
    warn(14, 5);
    // The reported warning and the one shown in the dialog are set separately and agree here.
    warningState().helpNode = 14;
    warningState().helpWarning = 5;
    QWidget owner;
    owner.show();
    WarningHelpDialog dialog(&owner);
    dialog.show();
    // The frame counter runs to 6 but there are four pictures, so frame 6 must still show the
    // last: min(6, 3) = 3.
    for (int frame : {0, 1, 2, 3, 6}) {
        warningState().rearDischargeFrame = frame;
        QImage shot(dialog.size(), QImage::Format_RGB32);
        dialog.render(&shot);
        EXPECT_EQ(shot.pixelColor(100, platform::kCaptionBarHeight + 100), colours[std::min(frame, 3)]) << frame;
    }
}

} // namespace
