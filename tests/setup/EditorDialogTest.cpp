// The editor dialogs driven through their buttons: keys act when released, ACCEPT
// stores and raises the flag, an out-of-range entry shows the warning and stores
// nothing, CANCEL stores nothing; placement and drawing.
#include "setup/KeypadEditors.h"

#include "tests/support/PanelDialogCheck.h"
#include "tests/setup/SetupFixture.h"
#include "platform/WindowMetrics.h"

#include <QMessageBox>
#include <QPushButton>

using namespace setup;
using setuptest::ModalScript;
using setuptest::touch;
namespace off = dryer::off;

namespace {

// Builds editor requests from a state the test has filled, types into the editors and checks three
// results: the request being edited, the drawing made from it, and the pending image with its item
// flag. Some tests hold an editor directly and watch each key. Others call the open functions,
// which return only when the dialog closes, so a ModalScript has to be ready beforehand to press
// the keys from inside. The requests take their starting value from state(), so status bytes must
// be set before a request is made.
class EditorTest : public setuptest::SetupFixture {
protected:
    // A request for the load startup delay (0:01 .. 10:00, default 1:00).
    TimerEditRequest loadDelayRequest()
    {
        // The six numbers are three minute and second pairs in the order maximum, default,
        // minimum: {10, 0} is 10:00, {1, 0} is 1:00 and {0, 1} is 0:01.
        return timerRequestFor(state(), off::loadDelaySetpoint, dryer::itemLoadDelaySetpoint, {10, 0, 1, 0, 0, 1});
    }
    TemperatureEditRequest plenum1Request()
    {
        // The last number is the default: the DEFAULT key brings 180 whatever the dryer holds.
        return temperatureRequestFor(state(), 69, dryer::itemPlenumSetpoint1, 50, 250, 180);
    }
    static void touchKeys(KeypadDialog* d, std::initializer_list<int> ids)
    {
        // Events are processed after each key, so one key has finished its work before the next is
        // touched; the order of the ids is the order of typing.
        for (int id : ids) {
            touch(d->key(id));
            QCoreApplication::processEvents();
        }
    }
};

// The value is the first text of both editor drawings, with a timer's limits after it. An empty
// drawing gives an empty string, so a comparison fails cleanly instead of calling front() on
// nothing.
QString valueText(const screen::DrawList& d) { return d.texts.empty() ? QString() : d.texts.front().text; }

} // namespace

// Follows one request through single key events. The dryer's 1:30 is the starting value, and the
// first digit typed on a side replaces that side's number instead of extending it.
TEST_F(EditorTest, TimerKeysActWhenReleasedAndShowTheFields)
{
    setStatus(off::loadDelaySetpoint, 1);
    setStatus(off::loadDelaySetpoint + 1, 30);
    TimerEditor editor(nullptr, loadDelayRequest());
    editor.show();
    QPushButton* seven = editor.key(timerKey::leftDigit[7]);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->text(), "7");

    // The pressed face shows while the finger stays; the key acts when it leaves, once.
    QTest::mousePress(seven, Qt::LeftButton, Qt::NoModifier, seven->rect().center());
    // The press has to be delivered before the checks, or an unchanged value would prove nothing
    // about acting on release.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.request().leftValue, 1) << "the touch alone does not act";
    EXPECT_TRUE(seven->isDown());
    QTest::mouseRelease(seven, Qt::LeftButton, Qt::NoModifier, seven->rect().center());
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.request().leftValue, 7);
    // A second round of events would bring out a late repeat of the key, which would change the 7.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.request().leftValue, 7) << "one touch, one digit";
    // A finger that slides off a key has not pressed it.
    QPushButton* three = editor.key(timerKey::leftDigit[3]);
    QTest::mousePress(three, Qt::LeftButton, Qt::NoModifier, three->rect().center());
    // The release point lies 40 pixels beyond the corner, outside the button. Qt gives no click
    // for that, so the 7 must survive.
    QTest::mouseRelease(three, Qt::LeftButton, Qt::NoModifier, three->rect().bottomRight() + QPoint(40, 40));
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.request().leftValue, 7) << "the slide off a key does not type";

    // The 4 replaces the old 30, the 5 makes 45, and the 9 is dropped because the field is full
    // with two digits.
    touchKeys(&editor, {timerKey::rightDigit[4], timerKey::rightDigit[5], timerKey::rightDigit[9]});
    EXPECT_EQ(editor.request().rightValue, 45);
    EXPECT_EQ(valueText(timerEditorDrawing(editor.request())), " 007 : 45 ");
    // Delete takes off the last digit of its own side: 7 becomes 0, and 45 becomes 4.
    touchKeys(&editor, {timerKey::leftDelete, timerKey::rightDelete});
    EXPECT_EQ(editor.request().leftValue, 0);
    EXPECT_EQ(editor.request().rightValue, 4);
    touchKeys(&editor, {timerKey::defaults});
    EXPECT_EQ(valueText(timerEditorDrawing(editor.request())), " 001 : 00 ");
}

TEST_F(EditorTest, TimerAcceptStoresIntoThePendingImageAndRaisesTheFlag)
{
    // Starts at a value no key returns by accident in the checks below, since the result is
    // compared with the id of the key that closed the editor.
    int result = 0;
    ModalScript script({[](QWidget* w) {
        auto* d = dynamic_cast<TimerEditor*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectName(), "165");
        // 9:59 lies just below the 10:00 maximum, so ACCEPT takes it without a warning.
        for (int id : {timerKey::leftDigit[9], timerKey::rightDigit[5], timerKey::rightDigit[9], timerKey::accept})
            touch(d->key(id));
    }});
    script.run([&] { result = openTimerEditor(nullptr, loadDelayRequest()); });
    EXPECT_EQ(result, timerKey::accept);
    // The two fields go to neighbouring bytes, minutes first and seconds at the next offset, and
    // one item flag covers both.
    EXPECT_EQ(state().pendingU8(off::loadDelaySetpoint), 9);
    EXPECT_EQ(state().pendingU8(off::loadDelaySetpoint + 1), 59);
    EXPECT_TRUE(state().flag(dryer::itemLoadDelaySetpoint));
}

TEST_F(EditorTest, OutOfRangeShowsTheWarningAndStoresNothing)
{
    // 0:00 for a minimum of 0:01: typing 0 0 on the right leaves 00.
    setStatus(off::loadDelaySetpoint, 2);
    QString caption, message;
    int result = 0;
    // The steps answer the dialogs in the order they appear: first the editor, then the warning it
    // raises while still open.
    ModalScript script({
        [](QWidget* w) {
            auto* d = dynamic_cast<TimerEditor*>(w);
            ASSERT_NE(d, nullptr);
            for (int id : {timerKey::leftDigit[0], timerKey::rightDigit[0], timerKey::rightDigit[0], timerKey::accept})
                touch(d->key(id));
        },
        [&](QWidget* w) {
            auto* box = dynamic_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            message = box->text();
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            // The warning needs the editor as its parent so that it stays over the keypad and not
            // behind it.
            EXPECT_NE(dynamic_cast<TimerEditor*>(box->parentWidget()), nullptr) << "the box belongs to the editor";
            box->button(QMessageBox::Ok)->click();
        },
    });
    script.run([&] { result = openTimerEditor(nullptr, loadDelayRequest()); });
    EXPECT_EQ(caption, "WARNING!");
    EXPECT_EQ(message, "The value entered is out of range.");
    // The result tells which key closed the editor, not whether anything was stored. A caller that
    // wants to know about a change has to look at the flag.
    EXPECT_EQ(result, timerKey::accept) << "the editor closes after the warning";
    EXPECT_FALSE(state().flag(dryer::itemLoadDelaySetpoint));
    EXPECT_EQ(state().pendingU8(off::loadDelaySetpoint), 2) << "the pending value is the dryer's";
    EXPECT_EQ(state().pendingU8(off::loadDelaySetpoint + 1), 0);
}

// The typed 200 lies between the limits 50 and 250, so the value itself gives no reason for
// refusal; only CANCEL keeps the 180 in place.
TEST_F(EditorTest, CancelAfterTypingStoresNothing)
{
    setStatusLe16(69, 180);
    int result = 0;
    ModalScript script({[](QWidget* w) {
        auto* d = dynamic_cast<TemperatureEditor*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectName(), "101");
        for (int id : {temperatureKey::digit[2], temperatureKey::digit[0], temperatureKey::digit[0],
                       temperatureKey::cancel})
            touch(d->key(id));
    }});
    script.run([&] { result = openTemperatureEditor(nullptr, plenum1Request()); });
    EXPECT_EQ(result, temperatureKey::cancel);
    EXPECT_FALSE(state().flag(dryer::itemPlenumSetpoint1));
    EXPECT_EQ(pendingLe16(69), 180);
}

// The unit affects only what is shown and typed; the stored word stays in Fahrenheit. The dryer's
// 180 F is 82.2 C and appears as 082.
TEST_F(EditorTest, TemperatureInCelsiusIsEnteredAndStoredInFahrenheit)
{
    // The unit must be chosen before the editor opens, because the drawing at opening is checked
    // as well.
    dryer::decoderState().siUnits.store(1);
    setStatusLe16(69, 180);
    QString shownAtOpening;
    ModalScript script({[&](QWidget* w) {
        auto* d = dynamic_cast<TemperatureEditor*>(w);
        ASSERT_NE(d, nullptr);
        shownAtOpening = valueText(temperatureEditorDrawing(d->request(), d->siUnits()));
        for (int id : {temperatureKey::digit[1], temperatureKey::digit[1], temperatureKey::accept})
            touch(d->key(id));
    }});
    script.run([&] { openTemperatureEditor(nullptr, plenum1Request()); });
    EXPECT_EQ(shownAtOpening, QStringLiteral(" 082 ") + QChar(0xB0) + QStringLiteral("C "));
    // The digits mean 11 C. The limits of 50 to 250 are in Fahrenheit, so the typed number has to
    // be converted before it is compared: a plain 11 would be refused as too low.
    EXPECT_EQ(pendingLe16(69), 53);
    EXPECT_TRUE(state().flag(dryer::itemPlenumSetpoint1));
}

TEST_F(EditorTest, TemperatureKeysClearAndDefault)
{
    setStatusLe16(69, 150);
    TemperatureEditor editor(nullptr, plenum1Request());
    editor.show();
    // DEFAULT replaces 150 by 180, delete leaves 18, and the 5 makes 185. After DEFAULT a delete
    // therefore works on the value as if it had been typed.
    touchKeys(&editor, {temperatureKey::defaults, temperatureKey::del, temperatureKey::digit[5]});
    EXPECT_EQ(editor.request().value, 185);
    EXPECT_EQ(valueText(temperatureEditorDrawing(editor.request(), false)),
              QStringLiteral(" 185 ") + QChar(0xB0) + QStringLiteral("F "));
    touchKeys(&editor, {temperatureKey::clear});
    // Clear resets the number and the digits field together.
    EXPECT_EQ(editor.request().value, 0);
    EXPECT_EQ(editor.request().digits, 0);
}

TEST_F(EditorTest, TimerLimitsAreDrawnBesideTheValue)
{
    TimerEditRequest r = loadDelayRequest();
    const screen::DrawList d = timerEditorDrawing(r);
    // One value and three limits; the indexes below depend on this count, so the test stops here
    // if it differs.
    ASSERT_EQ(d.texts.size(), 4u);
    // Without a card the program's own words stand in; each line is 21 characters.
    EXPECT_EQ(d.texts[1].text, "DEFAULT = 01:00      ");
    EXPECT_EQ(d.texts[2].text, "MAXIMUM = 10:00      ");
    EXPECT_EQ(d.texts[3].text, "MINIMUM = 00:01      ");
    // The three lines share a left edge at 410 and follow each other at 15 pixels.
    EXPECT_EQ(d.texts[1].rect.topLeft(), QPoint(410, 50));
    EXPECT_EQ(d.texts[2].rect.topLeft(), QPoint(410, 65));
    EXPECT_EQ(d.texts[3].rect.topLeft(), QPoint(410, 80));
    EXPECT_EQ(d.texts[0].rect, kValueRect);
    EXPECT_EQ(d.texts[0].colour, QColor(0x32, 0x00, 0xFA));
    EXPECT_EQ(d.texts[0].align, screen::Align::right);
    EXPECT_TRUE(temperatureEditorDrawing(plenum1Request(), false).texts.size() == 1) << "no limits";
}

TEST_F(EditorTest, DialogsHaveTheirTemplateSizesAndCentreOverTheParentsClientArea)
{
    QWidget parent;
    parent.setGeometry(0, 0, 640, 475);
    // The parent tells through this property how much of its top is caption; the centring below
    // relies on it.
    parent.setProperty("clientTop", platform::kCaptionBarHeight);
    parent.show();
    TimerEditor timer(&parent, loadDelayRequest());
    TemperatureEditor temp(&parent, plenum1Request());
    // The templates' sizes are the client areas; the caption bar comes on top.
    EXPECT_EQ(timer.size(), QSize(583, 352 + platform::kCaptionBarHeight));
    EXPECT_EQ(temp.size(), QSize(499, 385 + platform::kCaptionBarHeight));
    // The keys sit where the templates put them in the client area.
    const QPoint client(0, platform::kCaptionBarHeight);
    // Template places are in dialog units relative to the client area, so they are converted and
    // then moved down by the caption bar.
    EXPECT_EQ(timer.key(timerKey::accept)->geometry(), platform::dluRect(125, 122, 72, 32).translated(client));
    EXPECT_EQ(temp.key(temperatureKey::clear)->geometry(), platform::dluRect(206, 73, 64, 29).translated(client));
    // Twenty digits, two deletes, default, accept and cancel make 25. The temperature editor has
    // ten digits, delete, clear, default, accept and cancel, which make 15.
    EXPECT_EQ(timer.findChildren<QPushButton*>().size(), 25);
    EXPECT_EQ(temp.findChildren<QPushButton*>().size(), 15);

    const QPoint origin = parent.mapToGlobal(QPoint(0, 0));
    // The caption takes 20 of the parent's 475 pixels and leaves 455. For an editor of 583 by 372
    // that gives x = 28 and y = 20 + 41 = 61 from the parent's corner.
    EXPECT_EQ(dialogPosition(&parent, timer.size()), origin + QPoint((640 - 583) / 2, 20 + (455 - 372) / 2));
    // A small parent near the corner: negative coordinates become 0.
    QWidget small(&parent);
    small.setGeometry(0, 0, 314, 190);
    // Centring 583 over 314 gives an offset of -134. Only a parent standing at the screen's left
    // edge is sure to reach the clamp to 0, so the exact x is checked under that condition.
    const QPoint p = dialogPosition(&small, timer.size());
    EXPECT_GE(p.x(), 0);
    EXPECT_GE(p.y(), 0);
    if (origin.x() == 0)
        EXPECT_EQ(p.x(), 0);
}

// On a panel without a window manager the editors and their warning show the caption
// only in the bar they draw; the keys keep their template places below it.
TEST_F(EditorTest, EditorsAndTheirWarningDrawTheirCaptionsWithoutAFrame)
{
    QWidget parent;
    parent.setGeometry(0, 0, 640, 475);
    parent.setProperty("clientTop", platform::kCaptionBarHeight);
    parent.show();
    // The dryer holds a valid 2:00, so the warning of the third case comes from the keys alone.
    setStatus(off::loadDelaySetpoint, 2);
    struct Case {
        const char* caption;
        // The request is made when the function is called, not when the table is built, so each
        // case starts from the state at that moment.
        std::function<int()> open;
        std::vector<int> keys; // touched after the check; the last one closes
        bool warns;
    };
    const Case cases[] = {
        {"MODIFYING TIMER SETPOINT - 21", [&] { return openTimerEditor(&parent, loadDelayRequest()); },
         {timerKey::cancel}, false},
        {"Modifying Temperature Setpoint - 22", [&] { return openTemperatureEditor(&parent, plenum1Request()); },
         {temperatureKey::cancel}, false},
        {"MODIFYING TIMER SETPOINT - 21", [&] { return openTimerEditor(&parent, loadDelayRequest()); },
         {timerKey::leftDigit[0], timerKey::rightDigit[0], timerKey::rightDigit[0], timerKey::accept}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The step refers to the loop's case by reference; this holds because the script runs to
        // its end within the same iteration.
        std::vector<ModalScript::Step> steps{[&](QWidget* w) {
            auto* d = dynamic_cast<KeypadDialog*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(paneltest::panelDialogProblems(d, QString::fromLatin1(c.caption)), "");
            // The value display keeps its place in the client area.
            const QImage shot = paneltest::shotOf(d);
            const QPoint valueCorner = kValueRect.topLeft() + QPoint(0, platform::kCaptionBarHeight);
            // A black corner with another colour one pixel above it fixes the top edge of the
            // display exactly; a shift of one pixel either way fails one of the two checks.
            EXPECT_EQ(shot.pixelColor(valueCorner), QColor(Qt::black));
            EXPECT_NE(shot.pixelColor(valueCorner - QPoint(0, 1)), QColor(Qt::black));
            for (int id : c.keys)
                touch(d->key(id));
        }};
        // The second step is added only where a box is expected, because the cancelled editors
        // open none.
        if (c.warns)
            steps.push_back([](QWidget* w) {
                auto* box = dynamic_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(paneltest::panelDialogProblems(box, QStringLiteral("WARNING!")), "");
                EXPECT_GE(box->pos().y(), box->parentWidget()->y() + platform::kCaptionBarHeight)
                    << "over the editor's client area";
                box->button(QMessageBox::Ok)->click();
            });
        ModalScript script(steps);
        script.run([&] { c.open(); });
    }
}
