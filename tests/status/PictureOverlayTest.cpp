/*
 * Checks the text and lines that are laid over the dryer picture, for each of the four picture
 * variants. A test writes state bytes, has overlay() build a DrawList, and looks items up by the
 * left and top of their rectangle, so positions are part of what is pinned. A DrawList is a
 * snapshot: after any change to the state it has to be built again before it is examined. The
 * variants differ on purpose in units, rounding and places, and several tests pin just those
 * differences. The last two tests measure real text widths with Qt's font metrics, one of them
 * with the language files loaded.
 */
#include "status/PictureOverlay.h"
#include "tests/status/StateFixture.h"

#include <QFile>
#include <QFontMetrics>
#include <QLine>

#include <map>
#include <set>

#include <optional>

using namespace status;
using namespace screen;
namespace off = dryer::off;

namespace {


class Overlays : public StateTest {
protected:
    // Joins the shared state with this fixture's own average, so a test changes either one and
    // calls again to see the effect. Units are imperial unless si is passed as true.
    DrawList overlay(PictureVariant v, bool si = false) { return pictureOverlay(v, s(), si, average); }
    // Returns a copy of the first text whose rectangle starts at this point, so the result
    // outlives a list that was only a temporary in the call. An empty result means that nothing is
    // drawn there, which many tests check for.
    static std::optional<TextItem> at(const DrawList& o, int left, int top)
    {
        for (const auto& t : o.texts)
            if (t.rect.left() == left && t.rect.top() == top)
                return t;
        return std::nullopt;
    }
    static QString textAt(const DrawList& o, int left, int top)
    {
        const auto t = at(o, left, top);
        return t ? t->text : QStringLiteral("<none>");
    }
    // QLine compares both end points in order, so a line drawn from right to left would not match.
    static bool hasLine(const DrawList& o, QLine l)
    {
        for (const auto& item : o.lines)
            if (QLine(item.from, item.to) == l)
                return true;
        return false;
    }
    // GoogleTest builds a new fixture object for each test, so the average starts in its warm-up
    // state every time.
    MoistureAverage average;
};

TEST_F(Overlays, OneModuleBatchShowsCounterAndBatchValues)
{
    set(off::dryingMode, 1);
    setBe16(off::batchCounter, 17);
    setBe16(off::percent247, 123);
    setBe16(off::percent249, 45);
    const DrawList o = overlay(PictureVariant::oneModule);
    EXPECT_EQ(textAt(o, 180, 310), "S296 17");
    EXPECT_EQ(textAt(o, 1, 30), "S293");
    EXPECT_EQ(textAt(o, 1, 55), "S294");
    // The item keeps the number of its string next to the resolved text.
    EXPECT_EQ(at(o, 1, 30)->stringNumber, 293);
    const auto first = at(o, 1, 40);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "12.3%");
    EXPECT_EQ(first->colour, QColor(0x00, 0xFA, 0x00));
    EXPECT_EQ(first->font, (FontSpec{Face::tahoma, 18, 500}));
    EXPECT_EQ(first->rect, rectLTRB(1, 40, 80, 70));
    EXPECT_EQ(textAt(o, 1, 65), "4.5%");

    set(off::dryingMode, 0);
    setBe16(off::value197, 655);
    // Outside batch mode the same place shows the meter roll speed instead of the batch counter,
    // and the batch values at the left disappear.
    const DrawList flow = overlay(PictureVariant::oneModule);
    EXPECT_EQ(textAt(flow, 180, 310), "S282 65.5");
    EXPECT_FALSE(at(flow, 1, 40));
}

// The big number is the discharge moisture unless grain temperature control is on; unit sign, font
// weight and setpoint line change with it. The moisture values stay in the state throughout, so a
// wrong branch would show 15.2 where 104 is expected.
TEST_F(Overlays, OneModuleBigValueFollowsControlMode)
{
    setBe16(off::moistureOut, 152);
    setBe16(off::moistureSetpoint, 155);
    setLe16(93, 104);
    setLe16(off::grainTempSetpoint, 150);
    setLe16(off::grainTempSetpoint2, 140);
    setLe16(off::grainTempSetpoint3, 130);
    DrawList o = overlay(PictureVariant::oneModule);
    const auto big = at(o, 0, 335);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->text, "15.2");
    EXPECT_EQ(big->font, (FontSpec{Face::tahoma, 75, 900}));
    EXPECT_EQ(big->align, Align::right);
    EXPECT_EQ(textAt(o, 140, 345), "%");
    EXPECT_EQ(textAt(o, 165, 395), "SP 15.5%");

    set(off::moistureControlMode, 0x01); // grain temperature control
    o = overlay(PictureVariant::oneModule);
    EXPECT_EQ(at(o, 0, 335)->text, "104");
    EXPECT_EQ(at(o, 0, 335)->font, (FontSpec{Face::tahoma, 75, 700}));
    EXPECT_EQ(textAt(o, 140, 345), deg + "F");
    EXPECT_EQ(textAt(o, 160, 395), "S288 150" + deg + "F");
    // Both temperatures are cut after conversion: 104 F is exactly 40 C, and 150 F is 65.5 C,
    // shown as 65.
    o = overlay(PictureVariant::oneModule, true);
    EXPECT_EQ(at(o, 0, 335)->text, "40");
    EXPECT_EQ(textAt(o, 140, 345), deg + "C");
    EXPECT_EQ(textAt(o, 160, 395), "S288 65" + deg + "C");

    // Batch with the two-setpoint bit: third setpoint below, second above it.
    set(off::moistureControlMode, 0);
    set(off::dryingMode, 3);
    set(off::modeBits257, 0x12);
    o = overlay(PictureVariant::oneModule);
    EXPECT_EQ(textAt(o, 160, 395), "<none>"); // dryingMode 3 is not batch mode 1: T1 fails
    set(off::dryingMode, 1);
    o = overlay(PictureVariant::oneModule);
    // In drying mode 1 with bit 0x02 set, setpoint 3 takes the usual place and setpoint 2 appears
    // 15 pixels above it.
    EXPECT_EQ(textAt(o, 160, 395), "S297 130" + deg + "F");
    EXPECT_EQ(textAt(o, 160, 380), "S298 140" + deg + "F");
    set(off::moistureControlMode, 0x01);
    set(off::dryingMode, 0);
    o = overlay(PictureVariant::oneModule);
    EXPECT_EQ(textAt(o, 160, 395), "S297 150" + deg + "F"); // setpoint 1 when dryingMode is 0
}

// Rows at 350 and 360 appear only when their conditions hold. The tick at 355 is missing and
// present together with them, while the tick at 305 is there from the start.
TEST_F(Overlays, OneModuleOptionalRowsAndTicks)
{
    DrawList o = overlay(PictureVariant::oneModule);
    EXPECT_FALSE(at(o, 180, 350));
    EXPECT_FALSE(at(o, 180, 360));
    EXPECT_FALSE(hasLine(o, QLine(170, 355, 178, 355)));
    EXPECT_TRUE(hasLine(o, QLine(157, 305, 178, 305)));
    set(off::moistureControlMode, 0x05);
    set(off::setting293, 0x80);
    set(off::value292, 0x01);
    o = overlay(PictureVariant::oneModule);
    EXPECT_EQ(at(o, 180, 350)->colour, QColor(0, 255, 0));
    EXPECT_EQ(textAt(o, 180, 360), "S285");
    EXPECT_EQ(at(o, 180, 360)->colour, QColor(0, 0, 255));
    EXPECT_TRUE(hasLine(o, QLine(170, 355, 178, 355)));
    set(off::moistureControlMode, 0x00);
    set(off::modeBits257, 0x10);
    // Batch bit 0x10 brings the row back even though the control mode is now 0.
    EXPECT_TRUE(at(overlay(PictureVariant::oneModule), 180, 350));
}

// With metric units chosen, this variant still shows the discharge temperature in Fahrenheit,
// while the selected sensor and the setpoint are converted.
TEST_F(Overlays, TwoModuleKeepsDischargeTemperatureInFahrenheit)
{
    setBe16(off::dischargeGrainTemp, 1052);
    setLe16(91, 104);
    set(off::grainTempSelect, 1);
    // One count short of 40 bushels, chosen so that the order of dividing and converting changes
    // the result.
    const uint32_t c = 3600 * 39 + 3599;
    for (int i = 0; i < 4; ++i)
        set(off::totalBushelCounter + i, (c >> (8 * i)) & 0xFF);
    DrawList o = overlay(PictureVariant::twoModule, true);
    EXPECT_EQ(textAt(o, 155, 344), "105 " + deg + "F");
    EXPECT_EQ(textAt(o, 155, 136), "40" + deg + "C"); // selected sensor, converted
    // This picture divides before converting: 39 x 0.0254 is 0.
    EXPECT_EQ(textAt(o, 155, 332), "S283 0");
    // The one module picture converts before it cuts: 39.9997 x 0.0254 is 1.016, which shows as 1.
    EXPECT_EQ(textAt(overlay(PictureVariant::oneModule, true), 180, 330), "S283 1");
    set(off::moistureControlMode, 0x01);
    setLe16(off::grainTempSetpoint, 104);
    o = overlay(PictureVariant::twoModule, true);
    EXPECT_EQ(textAt(o, 155, 356), "S288: 40 " + deg + "C");
    set(off::dryerType225, 0x04);
    // Type bit 0x04 replaces the sensor temperature with string 295.
    EXPECT_EQ(textAt(overlay(PictureVariant::twoModule), 155, 136), "S295");
    // Bit 5 of optionBits49 ("MR OFF") replaces the total in either unit; no other bit does.
    set(off::optionBits49, 0x20);
    EXPECT_EQ(textAt(overlay(PictureVariant::twoModule, true), 155, 332), "S281");
    set(off::optionBits49, 0xDF);
    EXPECT_EQ(textAt(overlay(PictureVariant::twoModule, true), 155, 332), "S283 0");
    // This still examines the list built before the type and option bits were changed.
    EXPECT_EQ(at(o, 155, 376)->font, (FontSpec{Face::tahoma, 30, 600}));
}

// Each setpoint has its own value, 150, 140 and 130, so a line that reads the wrong one is caught.
// Drying mode 3 shows setpoints 2 and 3, and mode 2 shows no setpoint line at all.
TEST_F(Overlays, ThreeModuleSetpointLinesByDryingMode)
{
    setLe16(off::grainTempSetpoint, 150);
    setLe16(off::grainTempSetpoint2, 140);
    setLe16(off::grainTempSetpoint3, 130);
    setBe16(off::moistureSetpoint, 180);
    DrawList o = overlay(PictureVariant::threeModule);
    EXPECT_EQ(textAt(o, 145, 365), "S288: 18.0%");
    EXPECT_EQ(at(o, 145, 365)->font, (FontSpec{Face::tahoma, 16, 800}));
    set(off::moistureControlMode, 0x01);
    o = overlay(PictureVariant::threeModule);
    EXPECT_EQ(textAt(o, 145, 230), "S288: 150" + deg + "F");
    EXPECT_FALSE(at(o, 145, 365));
    set(off::dryingMode, 3);
    o = overlay(PictureVariant::threeModule);
    EXPECT_EQ(textAt(o, 145, 180), "S298: 140" + deg + "F");
    EXPECT_EQ(textAt(o, 145, 230), "S297: 130" + deg + "F");
    EXPECT_TRUE(hasLine(o, QLine(125, 190, 138, 190)));
    // A staged batch shows the grain setpoint while TIME or TEMPERATURE ends it, the
    // moisture setpoint under MOISTURE alone, whatever the control mode.
    set(off::moistureControlMode, 0x06);
    set(off::dryingMode, 1);
    // Only the first element names std::pair; the others take their type from it. 0x8F has bits 4
    // to 6 clear and every other bit set, so it shows that a batch with none of the three criteria
    // also falls to the moisture setpoint.
    for (const auto [criteria, grainLine] : {std::pair{0x10, true}, {0x20, true}, {0x30, true}, {0x40, false}, {0x8F, false}}) {
        set(off::modeBits257, static_cast<uint8_t>(criteria));
        o = overlay(PictureVariant::threeModule);
        EXPECT_EQ(textAt(o, 145, 230), grainLine ? QString("S288: 150" + deg + "F") : QStringLiteral("<none>")) << criteria;
        EXPECT_EQ(at(o, 145, 365).has_value(), !grainLine) << criteria;
    }
    set(off::modeBits257, 0);
    set(off::moistureControlMode, 0x01);
    set(off::dryingMode, 2);
    o = overlay(PictureVariant::threeModule);
    EXPECT_FALSE(at(o, 145, 180));
    EXPECT_FALSE(at(o, 145, 230));
    EXPECT_FALSE(at(o, 145, 365));
    EXPECT_EQ(at(o, 142, 0)->font, (FontSpec{Face::tahoma, 30, 800}));
}

// Strings 280 and 284 are the bushel forms; the metric forms 279 and 283 must not appear here
// although si is true.
TEST_F(Overlays, RoundBinKeepsImperialUnitsForBushelsAndUpperTemperature)
{
    setLe16(93, 104);
    setBe16(off::bushelsPerHour, 1000);
    for (int i = 0; i < 4; ++i)
        set(off::totalBushelCounter + i, ((3600 * 1000) >> (8 * i)) & 0xFF);
    DrawList o = overlay(PictureVariant::roundBin, true);
    EXPECT_EQ(textAt(o, 195, 200), "104" + deg + "F");
    EXPECT_EQ(textAt(o, 180, 320), "S280 1000");
    EXPECT_EQ(textAt(o, 180, 330), "S284 1000");
    EXPECT_FALSE(at(o, 180, 280)); // no mode name line
    EXPECT_EQ(at(o, 192, 40)->font.face, Face::defaultFace);
    // Big value: moisture unless T2.
    setBe16(off::moistureOut, 99);
    EXPECT_EQ(textAt(overlay(PictureVariant::roundBin), 30, 355), "9.9");
    set(off::moistureControlMode, 0x05);
    o = overlay(PictureVariant::roundBin, true);
    // The temperature starts at the left edge, the moisture at 30, so the position also tells
    // which of the two was drawn. This one does follow si: 104 F becomes 40 C.
    EXPECT_EQ(textAt(o, 0, 355), "40");
    EXPECT_EQ(textAt(o, 125, 365), deg + "C");
    set(off::optionBits49, 0x20);
    o = overlay(PictureVariant::roundBin);
    EXPECT_EQ(textAt(o, 180, 320), "S281");
    EXPECT_EQ(textAt(o, 180, 330), "S281");
}

// The average keeps one place in all four pictures, while the stage line moves with the variant.
// Until the warm-up has counted down to 0 the average shows as stars.
TEST_F(Overlays, AutoStartStageAndAverageInEveryVariant)
{
    set(off::autoStartStatus, 0x02);
    set(off::value245, 77);
    struct Where {
        PictureVariant v;
        int left, top;
    } stages[] = {{PictureVariant::oneModule, 180, 300},
                  {PictureVariant::twoModule, 155, 296},
                  {PictureVariant::threeModule, 145, 290},
                  {PictureVariant::roundBin, 180, 300}};
    for (const auto& w : stages) {
        const DrawList o = overlay(w.v);
        EXPECT_EQ(textAt(o, w.left, w.top), "AS 77");
        EXPECT_EQ(at(o, w.left, w.top)->colour, QColor(255, 0, 0));
        EXPECT_EQ(textAt(o, 4, 395), "****");
        EXPECT_EQ(at(o, 4, 395)->colour, QColor(0, 255, 0));
    }
    average.averageWarmup = 0;
    average.moistureAverage = 154.9;
    // 154.9 tenths is cut to 154 before formatting; rounding would give 15.5%.
    EXPECT_EQ(textAt(overlay(PictureVariant::roundBin), 4, 395), "15.4%");
}

} // namespace

namespace {

// Reads a language file of lines made of a number, a tab and a text. Lines without a tab or a
// valid number are skipped, and a repeated number keeps its last text. A file that cannot be
// opened gives an empty map, which the caller has to check.
std::map<int, QString> cardStrings(const QString& code)
{
    std::map<int, QString> strings;
    QFile file(QStringLiteral(CARD_SOURCE_DIR "/languages/%1/strings.txt").arg(code));
    if (!file.open(QIODevice::ReadOnly))
        return strings;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        bool number = false;
        // A tab in the first column leaves no room for a number, so such a line is treated like
        // one without a tab.
        const int n = tab > 0 ? line.left(tab).toInt(&number) : 0;
        if (number)
            strings[n] = line.mid(tab + 1).trimmed();
    }
    return strings;
}

// The room a text has in the 240 pixel wide picture window: its rectangle, cut at the
// window's right edge.
int roomOf(const TextItem& t) { return std::min(t.rect.right() + 1, 240) - t.rect.left(); }

} // namespace

// Draws every variant in both units over 6 x 32 x 7 = 1344 states per language and collects each
// clipped text that is wider than its room. Nested loops cover the values that choose most of the
// lines; the remaining bytes are cycled, which keeps the number of states small.
TEST_F(Overlays, NoTextOfThePictureIsCutInAnyCompleteLanguage)
{
    const PictureVariant variants[] = {PictureVariant::oneModule, PictureVariant::twoModule, PictureVariant::threeModule,
                                       PictureVariant::roundBin};
    for (const char* code : {"EN", "DE", "RU"}) {
        const auto strings = cardStrings(QString::fromLatin1(code));
        // Without this check an unreadable file would leave the test measuring nothing useful, and
        // it could pass.
        ASSERT_GT(strings.size(), 400u) << code;
        card::setTexts(strings);
        // A set, because the same text comes up in many states and should be reported once.
        std::set<std::string> cut;
        int states = 0;
        for (int dryingMode : {0, 1, 2, 3, 4, 5})
            for (int control = 0; control < 32; ++control)
                for (int batchBits : {0x00, 0x10, 0x20, 0x30, 0x40, 0x80, 0x02}) {
                    // Starts from 0 for each language, so all languages go through the same
                    // states. The moduli below differ so that the cycled bytes meet in changing
                    // combinations. The control counter is spread over bits 0 to 2, 6 and 7: 25
                    // becomes 0xC1.
                    const int i = states++;
                    set(off::dryingMode, static_cast<uint8_t>(dryingMode));
                    set(off::moistureControlMode, static_cast<uint8_t>((control & 7) | (control & 8 ? 0x40 : 0) |
                                                                       (control & 16 ? 0x80 : 0)));
                    set(off::modeBits257, static_cast<uint8_t>(batchBits));
                    // The other choices of the lines, taken in turn.
                    set(155, static_cast<uint8_t>(i % 3));
                    set(201, static_cast<uint8_t>(3 + i % 5));
                    set(220, static_cast<uint8_t>(i % 5));
                    set(224, static_cast<uint8_t>(i & 1 ? 0x80 : 0));
                    set(179, static_cast<uint8_t>(i & 2 ? 0x02 : 0));
                    set(off::optionBits49, static_cast<uint8_t>(i % 7 == 0 ? 0x20 : 0));
                    set(off::setting293, 0x80);
                    set(292, static_cast<uint8_t>(i % 3));
                    set(off::dryerType225, static_cast<uint8_t>(i % 4 == 0 ? 0x04 : 0));
                    set(off::autoStartStatus, static_cast<uint8_t>(i % 11 == 0 ? 0x02 : 0));
                    // The inner loop runs over a member of a temporary DrawList, and binding to
                    // that member keeps the whole list alive. A function call in between would
                    // need a named list.
                    for (PictureVariant v : variants)
                        for (bool si : {false, true})
                            for (const TextItem& t : overlay(v, si).texts) {
                                const int width = QFontMetrics(fontFor(t.font)).horizontalAdvance(t.text);
                                // QRect::right() is left + width - 1, so the room adds 1 before it
                                // cuts at 240: a text at 180 whose rectangle ends beyond the
                                // window has 60 pixels. Texts without clip may run past their
                                // rectangle and are not measured against it.
                                if (t.clip && width > roomOf(t))
                                    cut.insert(std::string(code) + ": \"" + t.text.toStdString() + "\" is " +
                                               std::to_string(width) + " px, room " + std::to_string(roomOf(t)));
                            }
                }
        std::string all;
        for (const auto& c : cut)
            all += "\n  " + c;
        // Checked once per language, so one failure lists all the texts that are too wide.
        EXPECT_TRUE(cut.empty()) << all;
    }
}

// The widest values need one or two digits more than ordinary moisture: 1000 is "100.0%" and 9999
// is "999.9%".
TEST_F(Overlays, MoistureInOfAHundredPercentKeepsItsPercentSign)
{
    for (uint16_t tenths : {999, 1000, 1234, 9999}) {
        setBe16(off::moistureIn, tenths);
        const QString shown = QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10) + '%';
        for (PictureVariant v : {PictureVariant::oneModule, PictureVariant::twoModule, PictureVariant::threeModule,
                                 PictureVariant::roundBin}) {
            const DrawList o = overlay(v);
            // The item is found by its text, since its place differs between variants. The list is
            // held in a local because the result is a pointer.
            const TextItem* t = o.findText(shown);
            ASSERT_NE(t, nullptr) << shown.toStdString();
            const int width = QFontMetrics(fontFor(t->font)).horizontalAdvance(t->text);
            // Two limits apply: the text must end inside the 240 pixel window and also fit its own
            // rectangle.
            EXPECT_LE(t->rect.left() + width, 240) << shown.toStdString() << " variant " << static_cast<int>(v);
            EXPECT_LE(width, t->rect.width()) << shown.toStdString() << " variant " << static_cast<int>(v);
        }
    }
}

