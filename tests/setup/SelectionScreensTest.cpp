// The timer selection and temperature setpoint screens: which buttons they show for
// every fan/heater count, drying mode and option, what they draw, and what a touch on
// each button opens.
#include "setup/SetpointScreens.h"

#include "screen/ScreenHub.h"
#include "tests/setup/SetupFixture.h"

#include "text/ButtonFaces.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStringList>

#include <map>
#include <random>

using namespace setup;
using setuptest::ModalScript;
using setuptest::touch;
namespace off = dryer::off;

namespace {

// The order must match the values of TempButton, because the tests use one index for the name, the
// visibility entry and the button. A new button needs its name at the same position.
const char* const kButtonNames[] = {"P1", "P2", "P3", "P4", "P5", "P6", "L", "H", "2L", "2H", "G", "GH", "GL"};

// Joining the names of the visible buttons lets a case state its expectation as one string, and a
// failure then prints the differing buttons. The names come out in table order, so expectations
// must be written in that order too.
QString shown(const TempButtonVisibility& v)
{
    QStringList names;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i])
            names << QString::fromLatin1(kButtonNames[i]);
    return names.join(QLatin1Char(' '));
}

// configure() sets the status bytes that the selection screens choose their layout by. The other
// helpers reduce a drawing to texts keyed by their top left corner, so a test can ask what stands
// beside a button without listing the whole drawing.
class ScreensTest : public setuptest::SetupFixture {
protected:
    // All four bytes are written in full on each call, so a case inherits no option from the one
    // before it. count is the status code, where 4 means six fan/heaters.
    void configure(int mode, int count, bool typeBit, bool dual)
    {
        setStatus(off::dryingMode, static_cast<uint8_t>(mode));
        setStatus(off::fanHeaterCount, static_cast<uint8_t>(count));
        setStatus(off::dryerType225, typeBit ? 0x20 : 0x00);
        setStatus(off::modeBits257, dual ? 0x02 : 0x00);
    }
    // Where the plenum panel draws values: "x,y" -> text.
    std::map<QString, QString> valuesAt(const screen::DrawList& d)
    {
        // Texts that share a corner share a key, and the later one in the drawing replaces the
        // earlier.
        std::map<QString, QString> at;
        for (const screen::TextItem& t : d.texts)
            at[QStringLiteral("%1,%2").arg(t.rect.x()).arg(t.rect.y())] = t.text;
        return at;
    }
    QStringList positions(const screen::DrawList& d)
    {
        QStringList p;
        for (const auto& [k, v] : valuesAt(d))
            p << k;
        // The sort compares characters, not numbers: "180,140" comes before "180,75". The expected
        // strings in the tests follow this order.
        p.sort();
        return p;
    }
};

} // namespace

TEST_F(ScreensTest, TemperatureButtonsForEveryCountModeAndOption)
{
    // In mode 0 the type bit takes away P2 and P3, so code 3 leaves P1 and P4, and the dual option
    // has no effect. In mode 1 it is the other way round: the type bit is ignored, and the dual
    // option replaces the plenum buttons with L and H, adds 2L and 2H from code 1 on, and splits G
    // into GH and GL.
    struct Case {
        int mode, count;
        bool typeBit, dual;
        const char* expect;
    } cases[] = {
        {0, 0, false, false, "P1 G"},
        {0, 1, false, false, "P1 P2 G"},
        {0, 1, true, false, "P1 G"},
        {0, 2, false, false, "P1 P2 P3 G"},
        {0, 2, true, false, "P1 G"},
        {0, 3, false, false, "P1 P2 P3 P4 G"},
        {0, 3, true, false, "P1 P4 G"},
        {0, 4, false, false, "P1 P2 P3 P4 P5 P6 G"},
        {0, 4, true, false, "P1 P4 P5 P6 G"},
        {0, 1, false, true, "P1 P2 G"},
        {1, 0, false, true, "L H GH GL"},
        {1, 1, false, true, "L H 2L 2H GH GL"},
        {1, 4, true, true, "L H 2L 2H GH GL"},
        {1, 0, false, false, "P1 G"},
        {1, 1, true, false, "P1 P2 G"},
        {1, 2, true, false, "P1 P2 P3 G"},
        {1, 4, true, false, "P1 P2 P3 P4 P5 P6 G"},
    };
    for (const Case& c : cases) {
        configure(c.mode, c.count, c.typeBit, c.dual);
        TempButtonVisibility all;
        // The second argument is the visibility before the update, which some modes carry over.
        // Starting with every button visible proves that modes 0 and 1 hide what does not belong
        // to them.
        all.fill(true);
        EXPECT_EQ(shown(tempButtonVisibility(state(), all)), c.expect)
            << "mode " << c.mode << " count " << c.count << " type " << c.typeBit << " dual " << c.dual;
    }
}

TEST_F(ScreensTest, OtherDryingModesKeepThePlenumButtonsAsTheyWere)
{
    TempSelectWindow screen(nullptr);
    configure(0, 4, false, false);
    screen.updateButtons();
    // Mode 3 leaves the plenum buttons alone, so the six from mode 0 stay although the count code
    // is now 0. The dual option brings in no plenumLow either.
    configure(3, 0, false, true);
    screen.updateButtons();
    for (TempButton b : {TempButton::plenum1, TempButton::plenum2, TempButton::plenum6})
        EXPECT_FALSE(screen.button(b)->isHidden());
    EXPECT_TRUE(screen.button(TempButton::plenumLow)->isHidden());
    EXPECT_FALSE(screen.button(TempButton::grain)->isHidden());

    configure(1, 1, false, true);
    screen.updateButtons();
    // Changing the status does not touch the buttons by itself: until updateButtons() runs, the
    // screen still shows the set from mode 1.
    configure(2, 0, false, false);
    TempButtonVisibility v{};
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = !screen.button(static_cast<TempButton>(i))->isHidden();
    EXPECT_EQ(shown(v), "L H 2L 2H GH GL");
    // After the update the plenum buttons are still those of mode 1, but the grain buttons follow
    // the new options, so GH and GL give way to G.
    screen.updateButtons();
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = !screen.button(static_cast<TempButton>(i))->isHidden();
    EXPECT_EQ(shown(v), "L H 2L 2H G");
}

TEST_F(ScreensTest, PlenumPanelDrawsTheValuesItsRulesName)
{
    // Each expectation lists the corners where a value is drawn, in two columns at x 180 and 500
    // with rows at y 10, 75 and 140. Code 5 has no fan/heater count in the button table, yet the
    // panel draws four values for it.
    struct Case {
        int mode, count;
        bool typeBit, dual;
        const char* expect; // sorted positions
    } cases[] = {
        {0, 0, false, false, "180,140"},
        {0, 1, false, false, "180,140 180,75"},
        {0, 4, false, false, "180,10 180,140 180,75 500,10 500,140 500,75"},
        {0, 4, true, false, "180,140"},
        {0, 5, false, false, "180,10 180,140 180,75 500,140"},
        {1, 0, false, true, "180,140 180,75"},
        {1, 1, false, true, "180,140 180,75 500,140 500,75"},
        {1, 1, false, false, "180,140 180,75"},
        // Dual plenums on 3, 4 and 6 fan/heaters: only the four dual-mode buttons' values.
        {1, 2, false, true, "180,140 180,75 500,140 500,75"},
        {1, 3, false, true, "180,140 180,75 500,140 500,75"},
        {1, 4, false, true, "180,140 180,75 500,140 500,75"},
        {1, 4, false, false, "180,10 180,140 180,75 500,10 500,140 500,75"},
        {3, 2, false, false, "180,10"},
    };
    for (const Case& c : cases) {
        configure(c.mode, c.count, c.typeBit, c.dual);
        EXPECT_EQ(positions(plenumPanelDrawing(state(), false)).join(QLatin1Char(' ')), c.expect)
            << "mode " << c.mode << " count " << c.count;
    }

    // Staged batch with the dual option on one fan/heater: plenum low at 180,140 and
    // the plenum 1 setpoint at 180,75.
    configure(1, 0, false, true);
    setStatusLe16(off::plenumSetpointExtra2, 150);
    // 69 is the setpoint of plenum 1. The entries run downwards in steps of two, so plenum n is at
    // 71 - 2n: plenum 2 at 67, plenum 5 at 61.
    setStatusLe16(69, 190);
    auto at = valuesAt(plenumPanelDrawing(state(), false));
    const QString deg(QChar(0xB0));
    EXPECT_EQ(at["180,140"], " 150 " + deg + "F ");
    EXPECT_EQ(at["180,75"], " 190 " + deg + "F ");
    // Plenum 2's high setpoint beside its button, not plenum 5's over it.
    configure(1, 4, false, true);
    // The four values differ, so the text tells which setpoint was read. 122 and 111 are decoys
    // that would show if the panel used its six-plenum layout here.
    setStatusLe16(67, 155);                 // plenum 2 (high)
    setStatusLe16(61, 122);                 // plenum 5
    setStatusLe16(off::plenumSetpointExtra1, 140); // plenum 2 low
    setStatusLe16(63, 111);                 // plenum 4
    at = valuesAt(plenumPanelDrawing(state(), false));
    EXPECT_EQ(at["500,75"], " 155 " + deg + "F ");
    EXPECT_EQ(at["500,140"], " 140 " + deg + "F ");
    // SI: 180 F shows as 82 C.
    configure(0, 0, false, false);
    // (180 - 32) * 5 / 9 is 82.2 and is shown as 82. The number is padded to four characters,
    // which gives two leading spaces here and one for a three-digit value.
    setStatusLe16(69, 180);
    at = valuesAt(plenumPanelDrawing(state(), true));
    EXPECT_EQ(at["180,140"], "  82 " + deg + "C ");
}

TEST_F(ScreensTest, GrainPanelShowsTheSetpointItsButtonEdits)
{
    setStatusLe16(off::grainTempSetpoint, 105);
    setStatusLe16(off::grainTempSetpoint2, 120);
    setStatusLe16(off::grainTempSetpoint3, 95);
    const QString deg(QChar(0xB0));
    // Captions from the string table carry a string number. Accepting number 0 alone leaves the
    // plain value texts, and an empty result means that no value is drawn at that point.
    auto value = [&](const screen::DrawList& d, QPoint p) {
        for (const screen::TextItem& t : d.texts)
            if (t.rect.topLeft() == p && t.stringNumber == 0)
                return t.text;
        return QString();
    };
    configure(0, 0, false, false);
    EXPECT_EQ(value(grainPanelDrawing(state(), false), QPoint(200, 42)), " 105 " + deg + "F ");
    // In mode 3 the single grain button stands for the second setpoint, so the same position
    // changes from 105 to 120.
    configure(3, 0, false, false);
    EXPECT_EQ(value(grainPanelDrawing(state(), false), QPoint(200, 42)), " 120 " + deg + "F ");
    // With the dual option there are two values, the second setpoint above the third, and the
    // place of the single value at y 42 must be empty.
    configure(1, 0, false, true);
    const screen::DrawList dual = grainPanelDrawing(state(), false);
    EXPECT_EQ(value(dual, QPoint(200, 25)), " 120 " + deg + "F ");
    EXPECT_EQ(value(dual, QPoint(200, 75)), "  95 " + deg + "F ");
    EXPECT_EQ(value(dual, QPoint(200, 42)), QString());
    // The second argument is the drying mode. The editor's target is chosen by the same rule as
    // the value drawn above, so a change to one needs the other changed too.
    EXPECT_EQ(tempButtonSetpoint(TempButton::grain, 3), TempSetpoint::grainHigh);
    EXPECT_EQ(tempButtonSetpoint(TempButton::grain, 1), TempSetpoint::grain);
}

TEST_F(ScreensTest, EachTemperatureButtonOpensTheEditorForItsSetpoint)
{
    // offset is the low byte of the setpoint that the button edits. plenumHigh and plenum1 share
    // 69, and plenum2High uses plenum 2's 67: the high buttons edit the ordinary setpoints, and
    // the low ones have places of their own at 260 and 258.
    struct Case {
        TempButton button;
        int mode, count;
        bool dual;
        int offset;
        dryer::Item item;
        int min, max, def;
    } cases[] = {
        {TempButton::plenum1, 0, 0, false, 69, dryer::itemPlenumSetpoint1, 50, 250, 180},
        {TempButton::plenum6, 0, 4, false, 59, dryer::itemPlenumSetpoint6, 50, 250, 180},
        {TempButton::plenum3, 0, 2, false, 65, dryer::itemPlenumSetpoint3, 50, 250, 180},
        {TempButton::plenumLow, 1, 0, true, 260, dryer::itemPlenumSetpointExtra2, 50, 250, 180},
        {TempButton::plenumHigh, 1, 0, true, 69, dryer::itemPlenumSetpoint1, 50, 250, 180},
        {TempButton::plenum2Low, 1, 1, true, 258, dryer::itemPlenumSetpointExtra1, 50, 250, 180},
        {TempButton::plenum2High, 1, 1, true, 67, dryer::itemPlenumSetpoint2, 50, 250, 180},
        {TempButton::grain, 0, 0, false, 149, dryer::itemGrainTempSetpoint, 50, 160, 105},
        {TempButton::grain, 3, 0, false, 151, dryer::itemGrainTempSetpoint2, 50, 180, 120},
        {TempButton::grainHigh, 1, 0, true, 151, dryer::itemGrainTempSetpoint2, 50, 180, 120},
        {TempButton::grainLow, 1, 0, true, 153, dryer::itemGrainTempSetpoint3, 50, 180, 105},
    };
    TempSelectWindow screen(nullptr);
    screen.setGeometry(0, 0, 640, 475);
    screen.show();
    for (const Case& c : cases) {
        setuptest::resetState();
        configure(c.mode, c.count, false, c.dual);
        // 77 is none of the defaults, so finding it in the request shows that the editor starts
        // from the dryer's value.
        setStatusLe16(c.offset, 77);
        // One screen serves all cases, so its buttons must follow the new configuration before the
        // touch. A hidden button is caught by the assertion that follows.
        screen.updateButtons();
        ASSERT_FALSE(screen.button(c.button)->isHidden());
        TemperatureEditRequest seen;
        QWidget* parent = nullptr;
        ModalScript script({[&](QWidget* w) {
            auto* d = dynamic_cast<TemperatureEditor*>(w);
            ASSERT_NE(d, nullptr);
            seen = d->request();
            parent = d->parentWidget();
            touch(d->key(temperatureKey::cancel));
        }});
        script.run([&] {
            touch(screen.button(c.button));
            QCoreApplication::processEvents(); // the press's command runs from the loop
        });
        EXPECT_EQ(parent, &screen) << "the editor opens over the temperature screen";
        EXPECT_EQ(seen.target, c.offset);
        EXPECT_EQ(seen.pendingFlag, c.item);
        EXPECT_EQ(seen.value, 77);
        EXPECT_EQ(seen.min, c.min);
        EXPECT_EQ(seen.max, c.max);
        EXPECT_EQ(seen.defaultValue, c.def);
        // The current value is in the pending bytes even though the editor was cancelled. What
        // decides about sending is the flag, and that stays down.
        EXPECT_EQ(pendingLe16(c.offset), 77);
        EXPECT_FALSE(state().flag(c.item));
    }
}

TEST_F(ScreensTest, APlenumTheDryerDoesNotHaveOpensNothing)
{
    // Mode 3 keeps the six buttons of an earlier six-fan/heater configuration visible.
    TempSelectWindow screen(nullptr);
    screen.show();
    configure(0, 4, false, false);
    screen.updateButtons();
    // Code 3 means four fan/heaters, so plenum 6 no longer exists while its button is still on the
    // screen.
    configure(3, 3, false, false);
    screen.updateButtons();
    ASSERT_FALSE(screen.button(TempButton::plenum6)->isHidden());
    // The script has no steps because no dialog is expected.
    ModalScript none({});
    none.run([&] {
        touch(screen.button(TempButton::plenum6));
        // The command of a press runs from the event loop, so the wait gives a wrongly opened
        // editor the chance to appear before the check.
        QTest::qWait(50);
    });
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Here the second argument is the count code, not the drying mode: code 3 allows plenums up to
    // 4, and code 0 has no second plenum whose high setpoint could be edited.
    EXPECT_FALSE(tempButtonPressAllowed(TempButton::plenum6, 3));
    EXPECT_TRUE(tempButtonPressAllowed(TempButton::plenum4, 3));
    EXPECT_FALSE(tempButtonPressAllowed(TempButton::plenum2High, 0));
}

TEST_F(ScreensTest, EachTimerButtonOpensTheEditorWithItsLimits)
{
    // Left is minutes and right is seconds, and each pair of limits is one time: leftMax 10 with
    // rightMax 0 means 10:00. That is why 0:09 is accepted below although rightMax is 0. The fan
    // panel has two buttons, for the delay and for setting 269.
    struct Case {
        int id;
        const char* panel;
        int offset;
        dryer::Item item;
        int leftMax, rightMax, leftDefault, rightDefault, leftMin, rightMin;
    } cases[] = {
        {34832, "LOAD_DELAY_CHILD_WINDOW", 31, dryer::itemLoadDelaySetpoint, 10, 0, 1, 0, 0, 1},
        {34833, "OUT_OF_GRAIN_CHILD_WINDOW", 26, dryer::itemOutOfGrainSetpoint, 30, 0, 8, 0, 0, 0},
        {34834, "FAN_DELAY_CHILD_WINDOW", 46, dryer::itemFanDelaySetpoint, 0, 25, 0, 3, 0, 1},
        {34838, "FAN_DELAY_CHILD_WINDOW", 269, dryer::itemFanSetting269, 60, 0, 0, 0, 0, 0},
        {34835, "UNLOAD_DELAY_CHILD_WINDOW", 41, dryer::itemUnloadDelaySetpoint, 10, 0, 1, 0, 0, 0},
    };
    TimerSelectWindow screen(nullptr);
    screen.setGeometry(0, 0, 640, 475);
    screen.show();
    for (const Case& c : cases) {
        setuptest::resetState();
        // 4 and 17 differ from each other and from the defaults, so swapped halves or a default
        // shown in place of the dryer's value would be noticed.
        setStatus(c.offset, 4);
        setStatus(c.offset + 1, 17);
        PictureButton* b = screen.button(c.id);
        ASSERT_NE(b, nullptr) << c.id;
        EXPECT_EQ(b->parentWidget()->objectName(), c.panel);
        TimerEditRequest seen;
        QWidget* parent = nullptr;
        ModalScript script({[&](QWidget* w) {
            auto* d = dynamic_cast<TimerEditor*>(w);
            ASSERT_NE(d, nullptr);
            seen = d->request();
            parent = d->parentWidget();
            // 0 on the left and 9 on the right replace the 4:17 the editor opened with. Accept is
            // what raises the flag, in contrast to the cancel used for the temperature editors.
            for (int id : {timerKey::leftDigit[0], timerKey::rightDigit[9], timerKey::accept})
                touch(d->key(id));
        }});
        script.run([&] {
            touch(b);
            QCoreApplication::processEvents();
        });
        EXPECT_EQ(parent ? parent->objectName() : QString(), c.panel) << "the editor opens over the panel";
        EXPECT_EQ(seen.leftValue, 4);
        EXPECT_EQ(seen.rightValue, 17);
        EXPECT_EQ(seen.leftTarget, c.offset);
        EXPECT_EQ(seen.rightTarget, c.offset + 1);
        EXPECT_EQ(seen.pendingFlag, c.item);
        EXPECT_EQ(seen.leftMax, c.leftMax);
        EXPECT_EQ(seen.rightMax, c.rightMax);
        EXPECT_EQ(seen.leftDefault, c.leftDefault);
        EXPECT_EQ(seen.rightDefault, c.rightDefault);
        EXPECT_EQ(seen.leftMin, c.leftMin);
        EXPECT_EQ(seen.rightMin, c.rightMin);
        // 0:09 is within every one of these limits.
        EXPECT_TRUE(state().flag(c.item)) << c.id;
        EXPECT_EQ(state().pendingU8(c.offset), 0);
        EXPECT_EQ(state().pendingU8(c.offset + 1), 9);
    }
}

TEST_F(ScreensTest, TimerPanelsShowSetpointsAndThePreviousLoadTime)
{
    // The setpoint 1:05 appears as two texts, the minutes with three digits and the seconds with
    // two.
    setStatus(off::loadDelaySetpoint, 1);
    setStatus(off::loadDelaySetpoint + 1, 5);
    const screen::DrawList load = timerPanelDrawing(TimerPanel::load, state(), 0);
    ASSERT_FALSE(load.withString(50).empty());
    EXPECT_EQ(load.withString(50).front()->text, "001 ");
    EXPECT_EQ(load.withString(50).front()->rect, screen::rectLTRB(215, 25, 300, 40));
    EXPECT_EQ(load.withString(51).front()->text, "05 ");
    EXPECT_EQ(load.withString(49).front()->colour, QColor(0, 0, 255));

    // The last argument is the previous load time in seconds, which the panel splits into minutes
    // and seconds.
    const screen::DrawList oog = timerPanelDrawing(TimerPanel::outOfGrain, state(), 3725);
    EXPECT_NE(oog.findText(": 062     : 05"), nullptr) << "3725 s is 62 minutes 5 seconds";
    EXPECT_EQ(oog.findText("Previous Load Timer is only"), nullptr);
    // Bit 0x08 replaces the time with a notice of two lines, so the time must be gone as well.
    setStatus(off::dryerStatus179, 0x08);
    const screen::DrawList manual = timerPanelDrawing(TimerPanel::outOfGrain, state(), 3725);
    EXPECT_NE(manual.findText("Previous Load Timer is only"), nullptr);
    EXPECT_NE(manual.findText("functional when load is in Auto"), nullptr);
    EXPECT_EQ(manual.findText(": 062     : 05"), nullptr);

    setStatus(off::fanSetting269, 45);
    const screen::DrawList fan = timerPanelDrawing(TimerPanel::fan, state(), 0);
    const auto minutes = fan.withString(50);
    // The fan panel shows minutes twice, and the entry at index 1 belongs to setting 269. The size
    // is asserted first because that index would otherwise be out of range.
    ASSERT_EQ(minutes.size(), 2u);
    EXPECT_EQ(minutes[1]->text, "045 ");
    EXPECT_EQ(minutes[1]->rect, screen::rectLTRB(215, 95, 300, 110));
}

TEST_F(ScreensTest, ExitButtonsLeadBack)
{
    int returned = 0;
    // The hub is shared by the whole program, and this callback refers to a local variable. It
    // must be taken out again at the end, or a later test could call it after the variable is
    // gone.
    screens::hub().returnToMainScreen = [&] { ++returned; };
    QWidget main;
    TimerSelectWindow* timers = createTimerSelectWindow(&main);
    TempSelectWindow* temps = createTempSelectWindow(&main);
    QWidget* wizard = new QWidget(&main);
    // The object name is the only link between this stand-alone widget and the exit button, so it
    // has to match exactly.
    wizard->setObjectName("AUTO_START_CONFIG_WINDOW");
    wizard->hide();
    main.show();
    EXPECT_EQ(timers->objectName(), "TIMER_SELECT_WINDOW");
    EXPECT_EQ(timers->geometry(), QRect(0, 0, 640, 475));
    EXPECT_TRUE(timers->isHidden());

    timers->show();
    touch(timers->button(34836));
    QCoreApplication::processEvents();
    EXPECT_TRUE(timers->isHidden());
    EXPECT_EQ(returned, 1);

    // With the flag up, the exit button shows the auto-start window and does not call
    // returnToMainScreen, which is why the count stays at 1.
    autoStartConfigActive() = true;
    temps->show();
    touch(temps->button(34837));
    QCoreApplication::processEvents();
    EXPECT_TRUE(temps->isHidden());
    EXPECT_FALSE(wizard->isHidden()) << "back to the auto-start configuration";
    EXPECT_EQ(returned, 1);

    // The flag outlives the test, so it is lowered here both for the second way out and for the
    // tests that follow.
    autoStartConfigActive() = false;
    temps->show();
    touch(temps->button(34837));
    QCoreApplication::processEvents();
    EXPECT_EQ(returned, 2);
    screens::hub().returnToMainScreen = nullptr;
}

TEST_F(ScreensTest, ScreensDrawAnyDryerStateWithoutFault)
{
    QWidget main;
    main.resize(640, 480);
    TimerSelectWindow* timers = createTimerSelectWindow(&main);
    TempSelectWindow* temps = createTempSelectWindow(&main);
    screens::PlenumView* plenum = createPlenumView(&main);
    screens::BatchWindow* batch = createBatchWindow(&main);
    // The fixed seed gives the same byte sequence on each run, so a failing state can be
    // reproduced.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int run = 0; run < 300; ++run) {
        // The whole status image is filled, including codes and bit combinations that no table
        // provides for. Drawing code has to cope with any byte value.
        for (size_t i = 0; i < dryer::kImageSize; ++i)
            state().status[i].store(static_cast<uint8_t>(byte(rng)));
        dryer::decoderState().siUnits.store(run & 1);
        // The largest value is 255000 s, or 4250 minutes, which is more than the three digits the
        // minutes are padded to.
        dryer::decoderState().previousLoadTime.store(static_cast<uint32_t>(byte(rng) * 1000));
        for (QWidget* w : std::initializer_list<QWidget*>{timers, temps, plenum, batch}) {
            w->show();
            // grab() paints the widget at once, so all of its drawing code runs here. The size
            // comparison holds for a device pixel ratio of 1.
            const QImage image = w->grab().toImage();
            ASSERT_EQ(image.size(), w->size());
        }
    }
}

TEST_F(ScreensTest, ALanguageChangeReloadsTheButtonFaces)
{
    TimerSelectWindow screen(nullptr);
    PictureButton* exit = screen.button(34836);
    ASSERT_NE(exit, nullptr);
    EXPECT_TRUE(exit->face().isNull()) << "no card yet";
    // A card with face 41 arrives; the language change asks the screens to reload.
    const QString folder = dir.path() + "/Hard Disk/Languages/EN/Bitmaps";
    QDir().mkpath(folder);
    QFile config(dir.path() + "/Hard Disk/TervelLangConfig.txt");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("English");
    config.close();
    // The button loads its face by number, so the content does not matter. The red image just has
    // to be a valid bitmap.
    QImage face(159, 41, QImage::Format_RGB888);
    face.fill(Qt::red);
    ASSERT_TRUE(face.save(folder + "/GRAPHIC_041_SCREEN_EXIT_BUTTON.BMP", "BMP"));
    text::internal::resetTextServices();
    // The text services are reset first, so the reload looks at the card that has just appeared.
    // The existing button must receive its face without the screen being built again.
    text::reloadButtonBitmaps();
    EXPECT_FALSE(exit->face().isNull());
}
