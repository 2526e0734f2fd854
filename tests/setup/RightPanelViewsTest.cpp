// The plenum view's layouts and state lines, and the batch drying view: its buttons,
// layouts, timer editors and the stage restart asked for by holding a stage button.
#include "status/BatchWindow.h"
#include "status/PlenumView.h"
#include "setup/SetpointScreens.h"

#include "tests/setup/SetupFixture.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

using namespace screens;
using namespace screen;
using setuptest::ModalScript;
using setuptest::touch;
namespace off = dryer::off;

namespace {

// The helpers write raw status bytes the way the dryer would report them, and the tests then read
// the result through the drawing functions, which return a list of texts and lines, or through a
// real BatchWindow. Rectangles, colours and string numbers can so be compared without rendering a
// pixel.
class ViewsTest : public setuptest::SetupFixture {
protected:
    // Temperature and setpoint are little-endian byte pairs, hence the entry width 2.
    // fanHeaterEntry turns the 1-based number into an offset in arrays that run backwards:
    // fan/heater 1 has its setpoint at 69 and fan/heater 2 at 67.
    void plenum(int n, int tempF, int setpointF)
    {
        setStatusLe16(off::fanHeaterEntry(off::plenumTemp, n, 2), tempF);
        setStatusLe16(off::fanHeaterEntry(off::plenumSetpoint, n, 2), setpointF);
    }
    // These three arrays hold one byte per fan/heater, so the entry width is 1. All three bytes
    // are written on each call, which means a later call for the same n also clears what an
    // earlier one set.
    void bits(int n, uint8_t info143, uint8_t info131, uint8_t status)
    {
        setStatus(off::fanHeaterEntry(off::fanHeaterInfo143, n, 1), info143);
        setStatus(off::fanHeaterEntry(off::fanHeaterInfo131, n, 1), info131);
        setStatus(off::fanHeaterEntry(off::fanHeaterStatus, n, 1), status);
    }
    // A card with the English strings: line n of the file is string n.
    void writeStrings(const std::map<int, QString>& strings)
    {
        // QFile creates a missing file but not a missing folder, so the path has to exist before
        // either file is opened.
        QDir().mkpath(dir.path() + "/Hard Disk/Languages/EN");
        QFile config(dir.path() + "/Hard Disk/TervelLangConfig.txt");
        // An ASSERT in a helper returns from the helper alone. The test that called it goes on,
        // with the failure recorded.
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("English");
        config.close();
        QString content;
        for (int i = 1; i <= 518; ++i) {
            auto it = strings.find(i);
            content += (it != strings.end() ? it->second : QStringLiteral("S%1").arg(i)) + "\r\n";
        }
        // The byte order mark FF FE announces little-endian UTF-16. The length is given
        // explicitly, and the loop below then writes the low byte of each character before the
        // high one.
        QByteArray bytes("\xFF\xFE", 2);
        for (QChar c : content) {
            bytes.append(static_cast<char>(c.unicode() & 0xFF));
            bytes.append(static_cast<char>(c.unicode() >> 8));
        }
        QFile file(dir.path() + "/Hard Disk/Languages/EN/EnglishStrings.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        text::internal::resetTextServices();
    }
};

const QString kDeg(QChar(0xB0));

} // namespace

TEST_F(ViewsTest, PlenumLayoutFollowsTheFanHeaterCountUnlessRoundBin)
{
    // The index is the status code, not the number of fan/heaters: code 3 stands for four and code
    // 4 for six. Codes 5 and 6 have no layout and give 0.
    const int expect[] = {1, 2, 3, 4, 6, 0, 0};
    for (int code = 0; code <= 6; ++code) {
        setStatus(off::fanHeaterCount, static_cast<uint8_t>(code));
        setStatus(off::dryerType225, 0);
        EXPECT_EQ(plenumLayout(state()), expect[code]) << code;
        // Bit 0x20 wins over the count, even for codes 5 and 6, which have no layout of their own.
        setStatus(off::dryerType225, 0x20);
        EXPECT_EQ(plenumLayout(state()), 1) << "round bin, code " << code;
    }
    // Nothing but the background for an unknown code.
    setStatus(off::dryerType225, 0);
    setStatus(off::fanHeaterCount, 9);
    const DrawList none = plenumViewDrawing(state(), false);
    EXPECT_TRUE(none.texts.empty());
    EXPECT_TRUE(none.lines.empty());
    EXPECT_EQ(none.fill, QColor(Qt::black));
}

TEST_F(ViewsTest, StateLinesInBitAndValueForm)
{
    // bitForm is the string chosen from the status bits, valueForm the one chosen when the reading
    // itself decides between high and low. With status 0x06 and no info bits, 261 gives 316 and
    // -36 gives 317, while 260 and -35 still give 321, so both limits are exclusive. The colour is
    // checked for the bit form.
    struct Case {
        uint8_t info143, info131, status;
        int temp;
        int bitForm, valueForm;
        QColor bitColour;
    } cases[] = {
        {0x01, 0x30, 0x00, 300, 314, 314, QColor(0, 255, 0)},
        {0x02, 0x30, 0x00, 300, 315, 315, QColor(255, 0, 0)},
        {0x00, 0x20, 0x06, 100, 316, 321, QColor(0xC8, 0x64, 0x00)},
        {0x00, 0x10, 0x06, 100, 317, 321, QColor(0xC8, 0x64, 0x00)},
        {0x00, 0x00, 0x00, 100, 319, 319, QColor(0, 255, 0)},
        {0x00, 0x00, 0x02, 100, 320, 320, QColor(0, 0, 255)},
        {0x00, 0x00, 0x06, 100, 321, 321, QColor(255, 0, 0)},
        {0x00, 0x00, 0x06, 261, 321, 316, QColor(255, 0, 0)},
        {0x00, 0x00, 0x06, 260, 321, 321, QColor(255, 0, 0)},
        {0x00, 0x00, 0x06, -36, 321, 317, QColor(255, 0, 0)},
        {0x00, 0x00, 0x06, -35, 321, 321, QColor(255, 0, 0)},
        {0x00, 0x20, 0x00, 261, 316, 316, QColor(0xC8, 0x64, 0x00)},
    };
    // The first, a middle and the last entry are tried, so an offset error that happens to work
    // for fan/heater 1 still shows up.
    for (int n : {1, 4, 6}) {
        for (const Case& c : cases) {
            // The reset matters for the check of the other fan/heater below: in the pass for n = 4
            // that is number 1, whose bits were set in the pass for n = 1.
            setuptest::resetState();
            bits(n, c.info143, c.info131, c.status);
            plenum(n, c.temp, 180);
            EXPECT_EQ(plenumStateLine(state(), n, false).stringNumber, c.bitForm) << "n " << n << " temp " << c.temp;
            EXPECT_EQ(plenumStateLine(state(), n, false).colour, c.bitColour);
            EXPECT_EQ(plenumStateLine(state(), n, true).stringNumber, c.valueForm) << "n " << n << " temp " << c.temp;
            // Another fan/heater's bits do not leak into this one.
            const int other = n == 1 ? 2 : 1;
            // All bits of the other entry are zero, and 319 is the string for that state.
            EXPECT_EQ(plenumStateLine(state(), other, false).stringNumber, 319);
        }
    }
}

TEST_F(ViewsTest, AHighReadingShowsOnlyInTheFourAndSixLayouts)
{
    // The info bits stay clear and the reading is 261, one above the limit. A layout that judges
    // by the reading says 316, one that judges by the bits says 321.
    bits(1, 0, 0, 0x06);
    plenum(1, 261, 180);
    setStatus(off::fanHeaterCount, 3); // four
    const DrawList fourDrawing = plenumViewDrawing(state(), false);
    const auto four = fourDrawing.withString(316);
    // This has to be an ASSERT, since front() on an empty result is undefined behaviour.
    ASSERT_EQ(four.size(), 1u);
    EXPECT_EQ(four.front()->rect, rectLTRB(80, 73, 200, 90));
    setStatus(off::fanHeaterCount, 4); // six
    ASSERT_EQ(plenumViewDrawing(state(), false).withString(316).size(), 1u);
    EXPECT_EQ(plenumViewDrawing(state(), false).withString(316).front()->rect, rectLTRB(30, 90, 120, 105));
    setStatus(off::fanHeaterCount, 1); // two
    // The same status bytes give 321 here, so the two-plenum layout goes by the bits and ignores
    // the high reading.
    EXPECT_TRUE(plenumViewDrawing(state(), false).withString(316).empty());
    EXPECT_EQ(plenumViewDrawing(state(), false).withString(321).size(), 1u);
}

TEST_F(ViewsTest, TwoPlenumsShowFanHeaters2And1FromTheEndOfTheArrays)
{
    setStatus(off::fanHeaterCount, 1);
    // #2 at 67-68 / 79-80, #1 at 69-70 / 81-82.
    setStatusLe16(67, 175);
    // Literal offsets are used in place of the plenum() helper, so the test pins the byte
    // positions themselves and does not repeat a mistake fanHeaterEntry might make.
    setStatusLe16(79, 171);
    setStatusLe16(69, 185);
    setStatusLe16(81, 183);
    const DrawList d = plenumViewDrawing(state(), false);
    const TextItem* t2 = d.findText("171" + kDeg + "F");
    const TextItem* t1 = d.findText("183" + kDeg + "F");
    ASSERT_NE(t2, nullptr);
    ASSERT_NE(t1, nullptr);
    // Fan/heater 2 takes the upper half of the view and fan/heater 1 the lower half, which starts
    // at y 70.
    EXPECT_EQ(t2->rect, rectLTRB(150, 0, 400, 70));
    EXPECT_EQ(t1->rect, rectLTRB(150, 70, 400, 145));
    EXPECT_EQ(t1->colour, QColor(255, 0, 0));
    const TextItem* sp2 = d.findText("SP:  175 " + kDeg + "F ");
    ASSERT_NE(sp2, nullptr);
    EXPECT_EQ(sp2->rect, rectLTRB(0, 15, 150, 55));
    EXPECT_EQ(sp2->font, tahoma(30, 700));
    EXPECT_NE(d.findText("SP:  185 " + kDeg + "F "), nullptr);
    EXPECT_EQ(d.withString(326).front()->rect, rectLTRB(0, 0, 150, 20));
    EXPECT_EQ(d.withString(327).front()->rect, rectLTRB(0, 75, 150, 95));
    EXPECT_EQ(d.lines.size(), 3u);
}

TEST_F(ViewsTest, EveryLayoutShowsEachOfItsPlenums)
{
    // lines is the number of separator lines of the layout. It does not grow with the number of
    // plenums: two plenums need three lines, three need two.
    struct Case {
        int code, plenums;
        size_t lines;
    } cases[] = {{0, 1, 2}, {1, 2, 3}, {2, 3, 2}, {3, 4, 6}, {4, 6, 9}};
    for (const Case& c : cases) {
        setuptest::resetState();
        setStatus(off::fanHeaterCount, static_cast<uint8_t>(c.code));
        // All six entries are filled even for the small layouts, so a plenum drawn by mistake is
        // noticed. Temperatures run from 101 to 106 and setpoints from 151 to 156, so the prefix
        // search below cannot take a setpoint for a temperature.
        for (int n = 1; n <= 6; ++n)
            plenum(n, 100 + n, 150 + n);
        const DrawList d = plenumViewDrawing(state(), false);
        for (int n = 1; n <= 6; ++n) {
            const bool inLayout = n <= c.plenums;
            bool tempShown = false;
            for (const TextItem& t : d.texts)
                tempShown = tempShown || t.text.startsWith(QString::number(100 + n));
            EXPECT_EQ(tempShown, inLayout) << "layout " << c.plenums << " plenum " << n;
        }
        EXPECT_EQ(d.lines.size(), c.lines) << c.plenums;
    }
}

TEST_F(ViewsTest, OnePlenumLayoutInBothUnitsAndTheDualPlenumSetpoints)
{
    // No fan/heater count is written, so the code is 0 and the drawing uses the single-plenum
    // layout.
    plenum(1, 190, 212);
    bits(1, 0, 0, 0x06);
    DrawList d = plenumViewDrawing(state(), false);
    EXPECT_NE(d.findText("212 " + kDeg + "F "), nullptr);
    EXPECT_NE(d.findText("190 " + kDeg + "F "), nullptr);
    EXPECT_EQ(d.withString(321).front()->rect, rectLTRB(0, 100, 150, 120));
    // The second argument selects SI units: (212 - 32) * 5 / 9 = 100. The status bytes stay in
    // Fahrenheit, and the conversion belongs to the drawing.
    d = plenumViewDrawing(state(), true);
    const TextItem* sp = d.findText("100 " + kDeg + "C ");
    ASSERT_NE(sp, nullptr) << "212 F is 100 C";
    EXPECT_EQ(sp->rect, rectLTRB(0, 15, 150, 75));
    EXPECT_EQ(sp->colour, QColor(0xC8, 0xC8, 0x00));

    // Staged batch with the dual-plenum option: high in red, low in blue.
    setStatus(off::dryingMode, 1);
    // Drying mode 1 together with bit 0x02 brings in the second setpoint. The 212 of plenum 1
    // stays the large value but turns red as the high one, and 150 appears beside it as the low
    // one.
    setStatus(off::modeBits257, 0x02);
    setStatusLe16(off::plenumSetpointExtra2, 150);
    d = plenumViewDrawing(state(), false);
    const TextItem* big = d.findText("212 " + kDeg + "F ");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->colour, QColor(255, 0, 0));
    EXPECT_NE(d.findText(" 150 " + kDeg + "F "), nullptr);
    EXPECT_EQ(d.findText(" 150 " + kDeg + "F ")->align, Align::right);
    // Bit 0x10 of fanHeaterInfo143 swaps the roles: 150 now takes the large rectangle in which the
    // setpoint was drawn before, in blue.
    bits(1, 0x10, 0, 0x06);
    d = plenumViewDrawing(state(), false);
    const TextItem* low = d.findText("150 " + kDeg + "F ");
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->colour, QColor(0, 0, 255));
    EXPECT_EQ(low->rect, rectLTRB(0, 15, 150, 75));

    // The sensor's own words: bit 5 of fanHeaterInfo131 high, bit 4 low, bit 5 first.
    struct Sensor {
        uint8_t info131;
        int string;
    } sensors[] = {{0x20, 316}, {0x10, 317}, {0x30, 316}, {0xCF, 321}};
    // The reset drops the drying mode and the dual-plenum option set above, so the sensor words
    // are tested in the plain single layout.
    setuptest::resetState();
    for (const Sensor& c : sensors) {
        bits(1, 0, c.info131, 0x06);
        d = plenumViewDrawing(state(), false);
        // Looking for all three strings proves that exactly one is drawn. 0xCF has every bit
        // except 4 and 5 set and still gives 321, so no other bit of the byte counts.
        for (int n : {316, 317, 321})
            EXPECT_EQ(d.withString(n).size(), n == c.string ? 1u : 0u) << int(c.info131) << " " << n;
    }

    // Sensor state of a round bin with bit 1.
    setuptest::resetState();
    bits(1, 0, 0, 0x02);
    // 0x22 is the round bin bit 0x20 plus bit 0x02. With status 0x02 the view then shows string
    // 318.
    setStatus(off::dryerType225, 0x22);
    EXPECT_EQ(plenumViewDrawing(state(), false).withString(318).size(), 1u);
    bits(1, 0x01, 0, 0);
    d = plenumViewDrawing(state(), false);
    EXPECT_EQ(d.withString(313).size(), 1u);
    EXPECT_EQ(d.withString(314).size(), 1u);
}

TEST_F(ViewsTest, BatchButtonsByDryingModeAndTwoStageBit)
{
    // Mode 0 shows the dry button and mode 3 the two heat buttons, whatever the option bit says.
    // For modes 1, 2 and the out-of-range 7 bit 0x02 decides. Dry and the heat pair never appear
    // together.
    struct Case {
        uint8_t mode, bits257;
        bool heat, dry;
    } cases[] = {
        {0, 0x00, false, true}, {0, 0x02, false, true}, {3, 0x00, true, false}, {3, 0x02, true, false},
        {1, 0x00, false, true}, {1, 0x02, true, false}, {2, 0x02, true, false}, {2, 0x00, false, true},
        {7, 0x02, true, false},
    };
    // The window is not shown in this test. isVisible() would therefore be false for all of its
    // buttons, so the checks below use isHidden(), which tells whether a button itself was hidden.
    BatchWindow window;
    for (const Case& c : cases) {
        const BatchButtonVisibility v = batchButtonVisibility(c.mode, c.bits257);
        EXPECT_EQ(v.hiHeat, c.heat) << int(c.mode) << " " << int(c.bits257);
        EXPECT_EQ(v.loHeat, c.heat);
        EXPECT_EQ(v.dry, c.dry);
        EXPECT_TRUE(v.cool && v.unload);
        setStatus(off::dryingMode, c.mode);
        setStatus(off::modeBits257, c.bits257);
        window.updateStageButtons();
        EXPECT_EQ(!window.button(BatchButton::hiHeat)->isHidden(), c.heat);
        EXPECT_EQ(!window.button(BatchButton::loHeat)->isHidden(), c.heat);
        EXPECT_EQ(!window.button(BatchButton::dry)->isHidden(), c.dry);
        // Showing and hiding is the only switch: the dry button stays enabled even in the cases
        // that hide it.
        EXPECT_TRUE(window.button(BatchButton::dry)->isEnabled());
    }
    EXPECT_EQ(window.button(BatchButton::cool)->objectName(), QString::number(0x9061));
}

TEST_F(ViewsTest, BatchLayoutsAndTheAveragingText)
{
    // The minutes are at the offset and the seconds in the byte after it. 45 and 7 are drawn as
    // two texts, "45" and a zero-padded "07", aligned towards each other.
    setStatus(off::batchTimer1Remaining, 45);
    setStatus(off::batchTimer1Remaining + 1, 7);
    DrawList d = batchViewDrawing(state());
    const TextItem* minutes = d.findText("45");
    ASSERT_NE(minutes, nullptr);
    EXPECT_EQ(minutes->rect, rectLTRB(0, 15, 90, 90));
    EXPECT_EQ(minutes->align, Align::right);
    EXPECT_EQ(minutes->font, defaultFace(66, 900));
    EXPECT_EQ(d.findText("07")->align, Align::left);
    EXPECT_EQ(d.lines.size(), 3u);

    // Averaging replaces timer 1's remaining time.
    setStatus(off::modeBits257, 0x40);
    // The averaging text needs this mode value along with bit 0x40 above, while timer 1 is stopped
    // and bit 0x80 of dryerStatus171 is clear. The checks below break one of the last two
    // conditions at a time.
    setStatus(off::moistureControlMode, 0x06);
    d = batchViewDrawing(state());
    EXPECT_EQ(d.findText("45"), nullptr);
    ASSERT_NE(d.findText("AVERAGING"), nullptr);
    EXPECT_EQ(d.findText("MOISTURE")->rect, rectLTRB(0, 55, 130, 70));
    setStatus(off::batchTimer1State, 0x01);
    EXPECT_NE(batchViewDrawing(state()).findText("45"), nullptr) << "not while timer 1 runs";
    // Timer 1's state is cleared again so that the next check depends on dryerStatus171 alone.
    setStatus(off::batchTimer1State, 0);
    setStatus(off::dryerStatus171, 0x80);
    EXPECT_NE(batchViewDrawing(state()).findText("45"), nullptr);

    // Two stages: timer 1 smaller, timer 4 below it.
    setuptest::resetState();
    // The drawing goes by bit 0x02 here: the two-stage layout appears although no drying mode has
    // been set.
    setStatus(off::modeBits257, 0x02);
    setStatus(off::batchTimer1Remaining, 45);
    setStatus(off::batchTimer4Remaining, 33);
    d = batchViewDrawing(state());
    EXPECT_EQ(d.findText("45")->rect, rectLTRB(0, 20, 70, 60));
    EXPECT_EQ(d.findText("33")->rect, rectLTRB(0, 107, 70, 147));
    EXPECT_EQ(d.findText("33")->font, defaultFace(32, 900));
    EXPECT_EQ(d.lines.size(), 5u);
}

TEST_F(ViewsTest, TimerButtonsOpenTheEditorForTheirTimer)
{
    QWidget main;
    // The window is a child of main, which deletes it at the end of the test. It must not be
    // deleted here as well.
    BatchWindow* window = setup::createBatchWindow(&main);
    main.show();
    window->show();
    // Mode 3 makes the two heat buttons visible, which a touch needs. The dry button is hidden in
    // this mode, so its case comes last and changes to mode 1 first.
    setStatus(off::dryingMode, 3);
    window->updateStageButtons();
    // setpoint is the offset of the minutes byte. hiHeat and dry edit the same timer 1 at offset
    // 11, and their limits agree.
    struct Case {
        BatchButton button;
        int setpoint;
        dryer::Item item;
        int max, def;
    } cases[] = {
        {BatchButton::hiHeat, 11, dryer::itemBatchTimer1Setpoint, 200, 60},
        {BatchButton::loHeat, 254, dryer::itemBatchTimer4Setpoint, 200, 60},
        {BatchButton::cool, 16, dryer::itemBatchTimer2Setpoint, 60, 20},
        {BatchButton::unload, 21, dryer::itemBatchTimer3Setpoint, 60, 10},
        {BatchButton::dry, 11, dryer::itemBatchTimer1Setpoint, 200, 60},
    };
    for (const Case& c : cases) {
        if (c.button == BatchButton::dry) {
            setStatus(off::dryingMode, 1);
            window->updateStageButtons();
        }
        setStatus(c.setpoint, 12);
        setStatus(c.setpoint + 1, 0);
        setup::TimerEditRequest seen;
        // The script acts on the dialog while it is open. It copies the request out for the checks
        // after the run and ends the dialog with cancel.
        ModalScript script({[&](QWidget* w) {
            auto* d = dynamic_cast<setup::TimerEditor*>(w);
            ASSERT_NE(d, nullptr);
            seen = d->request();
            touch(d->key(setup::timerKey::cancel));
        }});
        script.run([&] { touch(window->button(c.button)); });
        EXPECT_EQ(seen.leftTarget, c.setpoint);
        EXPECT_EQ(seen.rightTarget, c.setpoint + 1);
        EXPECT_EQ(seen.pendingFlag, c.item);
        EXPECT_EQ(seen.leftMax, c.max);
        EXPECT_EQ(seen.leftDefault, c.def);
        EXPECT_EQ(seen.leftMin, 0);
        // The seconds parts of the maximum, default and minimum are 0, which makes the limits
        // whole minutes such as 200:00.
        EXPECT_EQ(seen.rightMax + seen.rightDefault + seen.rightMin, 0);
        EXPECT_EQ(seen.leftValue, 12);
    }
}

TEST_F(ViewsTest, CoolRefuses61MinutesAndKeepsTheOldSetpoint)
{
    QWidget main;
    BatchWindow* window = setup::createBatchWindow(&main);
    main.show();
    window->show();
    setStatus(off::batchTimer2Setpoint, 20);
    bool warned = false;
    // The steps stand in the order the dialogs come up: first the editor, where 6, 1 and accept
    // enter 61 minutes against a maximum of 60, then the warning this causes.
    ModalScript script({
        [](QWidget* w) {
            auto* d = dynamic_cast<setup::TimerEditor*>(w);
            ASSERT_NE(d, nullptr);
            for (int id : {setup::timerKey::leftDigit[6], setup::timerKey::leftDigit[1], setup::timerKey::accept})
                touch(d->key(id));
        },
        [&](QWidget* w) {
            auto* box = dynamic_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            warned = box->windowTitle() == "WARNING!";
            box->button(QMessageBox::Ok)->click();
        },
    });
    script.run([&] { touch(window->button(BatchButton::cool)); });
    EXPECT_TRUE(warned);
    EXPECT_FALSE(state().flag(dryer::itemBatchTimer2Setpoint));
    // The pending byte holds the dryer's 20 and not the refused 61, and with the flag down nothing
    // is marked for sending.
    EXPECT_EQ(state().pendingU8(off::batchTimer2Setpoint), 20);
}

TEST(StageHoldCounters, AskOnTheSecondHeldTickAndEverySecondTickAfter)
{
    StageHoldCounters c;
    // Pressed and released within one tick: never asks.
    EXPECT_FALSE(c.step(2, true));
    // The release starts the count afresh. Without that, the next held tick would be the second
    // one and would ask.
    EXPECT_FALSE(c.step(2, false));
    EXPECT_FALSE(c.step(2, true));
    // Held on: asks on the second tick, then every second tick.
    const bool expected[] = {true, false, true, false, true};
    for (bool e : expected)
        EXPECT_EQ(c.step(2, true), e);
    // Rows count on their own.
    EXPECT_FALSE(c.step(0, true));
    EXPECT_TRUE(c.step(0, true));
    // Row 3 was never stepped, so this is the value a counter starts from: 1, not 0.
    EXPECT_EQ(c.counter[3], 1);
}

TEST_F(ViewsTest, HoldingCoolAsksToRestartItsTimerWithTheSetpoint)
{
    // String 515 becomes the caption of the box and 517 the question for the cool stage. The "%s"
    // is there to show that a placeholder for text is left as it stands.
    writeStrings({{515, "RESTART STAGE"}, {517, "Restart cool at %d:%02d %s?"}});
    QWidget main;
    BatchWindow* window = setup::createBatchWindow(&main);
    main.show();
    window->show();
    setStatus(off::dryingMode, 1);
    setStatus(off::batchTimer2Setpoint, 20);
    setStatus(off::batchTimer2Setpoint + 1, 5);
    window->updateStageButtons();
    QPushButton* cool = window->button(BatchButton::cool);

    // The 1 s tick, quicker: the rule counts ticks, not time.
    QTimer tick;
    // The wait of 400 ms below spans several ticks of 40 ms, so the second tick falls well within
    // the hold.
    tick.setInterval(40);
    int ticks = 0, ticksAtQuestion = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        runBatchStagePrompts();
    });
    QString caption, question;
    bool editorOpened = false;
    ModalScript script({[&](QWidget* w) {
        auto* box = dynamic_cast<QMessageBox*>(w);
        // If the release opens an editor after all, the script closes it and notes the fact, so
        // the run ends with a failed check and not with a dialog left open.
        if (!box) {
            editorOpened = true;
            w->close();
            return;
        }
        // The count is saved at this moment because the timer goes on firing while the box is
        // open.
        ticksAtQuestion = ticks;
        caption = box->windowTitle();
        question = box->text();
        EXPECT_FALSE(cool->isDown()) << "the question takes the press away";
        box->button(QMessageBox::Yes)->click();
    }});
    script.run([&] {
        // Press and release are sent separately, since touch() would not keep the button down
        // across ticks. qWait runs the event loop between them, which lets the timer fire.
        QTest::mousePress(cool, Qt::LeftButton, Qt::NoModifier, cool->rect().center());
        tick.start();
        QTest::qWait(400);
        QTest::mouseRelease(cool, Qt::LeftButton, Qt::NoModifier, cool->rect().center());
        // This leaves time for an editor to appear if the release were still taken as a click.
        QTest::qWait(100);
        tick.stop();
    });
    EXPECT_EQ(ticksAtQuestion, 2) << "asked on the second tick of the hold";
    EXPECT_EQ(caption, "RESTART STAGE");
    EXPECT_EQ(question, "Restart cool at 20:05 %s?") << "only number placeholders are filled in";
    EXPECT_FALSE(editorOpened) << "the release after the question opens no editor";
    // Yes copies the setpoint 20:05 into the pending remaining time, minutes and seconds, and
    // raises that item's flag.
    EXPECT_TRUE(state().flag(dryer::itemBatchTimer2Remaining));
    EXPECT_EQ(state().pendingU8(off::batchTimer2Remaining), 20);
    EXPECT_EQ(state().pendingU8(off::batchTimer2Remaining + 1), 5);
    // The restart is confirmed when the dryer reports the pending setpoint.
    EXPECT_EQ(state().pendingU8(off::batchTimer2Setpoint), 20);
    EXPECT_EQ(state().pendingU8(off::batchTimer2Setpoint + 1), 5);
}

TEST_F(ViewsTest, AShortTouchOnAStageButtonNeverAsksAndNoIsNoRestart)
{
    QWidget main;
    BatchWindow* window = setup::createBatchWindow(&main);
    main.show();
    window->show();
    setStatus(off::dryingMode, 1);
    window->updateStageButtons();
    QPushButton* unload = window->button(BatchButton::unload);
    // A short touch is the command of the button: its timer editor, no question.
    bool asked = false;
    ModalScript shortTouch({[&](QWidget* w) {
        asked = dynamic_cast<QMessageBox*>(w) != nullptr;
        EXPECT_NE(dynamic_cast<setup::TimerEditor*>(w), nullptr);
        w->close();
    }});
    shortTouch.run([&] {
        QTest::mousePress(unload, Qt::LeftButton, Qt::NoModifier, unload->rect().center());
        // This is one held tick, one short of a question. The two ticks after the release then
        // find the button up, so they cannot complete the count.
        runBatchStagePrompts();
        QTest::mouseRelease(unload, Qt::LeftButton, Qt::NoModifier, unload->rect().center());
        runBatchStagePrompts();
        runBatchStagePrompts();
    });
    EXPECT_FALSE(asked);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(state().flag(dryer::itemBatchTimer3Remaining));

    ModalScript script({[](QWidget* w) {
        auto* box = dynamic_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        // No strings were written to a card in this test, so the wording comes from the program
        // itself.
        EXPECT_TRUE(box->text().contains("UNLOAD")) << box->text().toStdString();
        box->button(QMessageBox::No)->click();
    }});
    script.run([&] {
        QTest::mousePress(unload, Qt::LeftButton, Qt::NoModifier, unload->rect().center());
        // Two direct calls with the button down stand for two ticks of a hold, and the second one
        // brings up the question.
        runBatchStagePrompts();
        runBatchStagePrompts();
        QTest::mouseRelease(unload, Qt::LeftButton, Qt::NoModifier, unload->rect().center());
    });
    EXPECT_FALSE(state().flag(dryer::itemBatchTimer3Remaining));
    // An invisible window asks nothing.
    window->hide();
    QTest::mousePress(unload, Qt::LeftButton, Qt::NoModifier, unload->rect().center());
    runBatchStagePrompts();
    runBatchStagePrompts();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
