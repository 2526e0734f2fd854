/*
 * Checks how the dryer state chooses a picture variant and its bitmaps, and how the animation and
 * the moisture average move on from tick to tick. Drawing and stepping are separate: stepAnimation
 * changes the frame numbers in a PictureAnimation, and pictureBackground only turns state and
 * frames into a list of bitmap ids and positions. Tests can therefore set frames by hand or count
 * ticks without drawing. List order is drawing order, so the first bitmap lies at the bottom and
 * the last on top. Near the end, the same steps run on the shared pictureState().
 */
#include "status/PictureLines.h"
#include "status/PictureView.h"
#include "pictures/Pictures.h"
#include "tests/status/StateFixture.h"

#include <algorithm>
#include <optional>

using namespace status;
using namespace screen;
namespace off = dryer::off;
namespace res = pictures::res;

namespace {

class PictureView : public StateTest {};

struct VariantCase {
    uint8_t modules;
    uint8_t type225;
    PictureVariant expected;
};

// Module values 1 and 2 decide first, whatever the type bits say. For other values type bit 0x80
// comes before 0x20, so 0xA0 gives oneModule, and with neither bit the result is oneModule too.
TEST_F(PictureView, VariantChoiceFirstMatchWins)
{
    const VariantCase cases[] = {
        {1, 0x00, PictureVariant::twoModule},   {1, 0xA0, PictureVariant::twoModule},
        {2, 0x20, PictureVariant::threeModule}, {0, 0x80, PictureVariant::oneModule},
        {0, 0xA0, PictureVariant::oneModule},   {0, 0x20, PictureVariant::roundBin},
        {0, 0x00, PictureVariant::oneModule},   {3, 0x20, PictureVariant::roundBin},
        {255, 0x00, PictureVariant::oneModule},
    };
    for (const auto& c : cases) {
        set(off::setupByte4, c.modules);
        set(off::dryerType225, c.type225);
        EXPECT_EQ(choosePictureVariant(s()), c.expected) << int(c.modules) << " " << int(c.type225);
    }
}

// Bit 1 of the info byte means burner and comes before bit 0, running. Status bit 2 separates high
// from low fire and has no effect without the burner bit. 0xFC shows that the upper info bits do
// not count.
TEST_F(PictureView, FanHeaterIconStateFromItsOwnEntries)
{
    struct Case {
        uint8_t info131, status125;
        FanHeaterIcon expected;
    } cases[] = {
        {0x02, 0x04, FanHeaterIcon::highFire}, {0x03, 0x04, FanHeaterIcon::highFire},
        {0x02, 0x00, FanHeaterIcon::lowFire},  {0x02, 0xFB, FanHeaterIcon::lowFire}, // burner without fan bit
        {0x01, 0x04, FanHeaterIcon::running},  {0x01, 0x00, FanHeaterIcon::running},
        {0x00, 0xFF, FanHeaterIcon::off},      {0xFC, 0xFF, FanHeaterIcon::off},
    };
    for (const auto& c : cases) {
        for (int n = 1; n <= 6; ++n) {
            // Clears the entries of the fan tested before, which would otherwise break the check
            // that all the others are off.
            s().reset();
            setFan(off::fanHeaterInfo131, n, c.info131);
            setFan(off::fanHeaterStatus, n, c.status125);
            EXPECT_EQ(fanHeaterIcon(s(), n), c.expected) << "fan " << n;
            // Its neighbours are untouched: fan n reads entry 6 - n only.
            for (int other = 1; other <= 6; ++other) {
                if (other != n) {
                    EXPECT_EQ(fanHeaterIcon(s(), other), FanHeaterIcon::off);
                }
            }
        }
    }
    // Fan/heater #3 is the fourth entry: bytes 134 and 128.
    s().reset();
    set(134, 0x01);
    // Raw offsets are used here so that the mapping does not rest on setFan alone: entry 6 - 3 = 3
    // gives 131 + 3 and 125 + 3.
    EXPECT_EQ(fanHeaterIcon(s(), 3), FanHeaterIcon::running);
}

// An id is the first id of its state plus the frame: large running starts at 295, so frame 2 is
// 297. The order of the states depends on the size: high fire comes before low fire in the large
// set (301, 304) and after it in the small one (334, 331).
TEST_F(PictureView, IconIdsFollowTheResourceTable)
{
    EXPECT_EQ(fanHeaterIconId(IconSize::large, FanHeaterIcon::off, 0), 292);
    EXPECT_EQ(fanHeaterIconId(IconSize::large, FanHeaterIcon::running, 2), 297);
    EXPECT_EQ(fanHeaterIconId(IconSize::large, FanHeaterIcon::highFire, 1), 302);
    EXPECT_EQ(fanHeaterIconId(IconSize::large, FanHeaterIcon::lowFire, 0), 304);
    EXPECT_EQ(fanHeaterIconId(IconSize::medium, FanHeaterIcon::lowFire, 2), 352);
    EXPECT_EQ(fanHeaterIconId(IconSize::small, FanHeaterIcon::running, 0), 328);
    EXPECT_EQ(fanHeaterIconId(IconSize::small, FanHeaterIcon::highFire, 2), 336);
    EXPECT_EQ(fanHeaterIconId(IconSize::small, FanHeaterIcon::lowFire, 1), 332);
    // Out-of-range frames never index past the table.
    EXPECT_EQ(fanHeaterIconId(IconSize::small, FanHeaterIcon::off, 7), 325);
}

// The fan/heater icons of a background: position of each icon, by fan/heater number
// (found from the frame its counter is in: every fan gets a distinct icon here).
bool isFanIcon(int id)
{
    // The three ranges are the large, medium and small sets. The large one spans 15 ids instead of
    // 12, because 298 to 300 lie between its running and high fire frames.
    return (id >= 292 && id <= 306) || (id >= 341 && id <= 352) || (id >= 325 && id <= 336);
}

// Keeps the drawing order, so comparing the result also checks the order of the icons.
std::vector<QPoint> fanPositions(const DrawList& list)
{
    std::vector<QPoint> out;
    for (const auto& b : list.bitmaps)
        if (isFanIcon(b.id))
            out.push_back(b.pos);
    return out;
}

// The same count gives different layouts per variant, and a count without a layout is not an
// error: modules 0 and 1 then draw no fan, while modules 2 falls back to two icons, as counts 0
// and 200 show.
TEST_F(PictureView, FanHeaterPositionsPerVariantAndCount)
{
    struct Case {
        uint8_t modules;
        uint8_t count;
        std::vector<QPoint> positions; // drawing order
        int iconSizeFirstId;           // off icon of the size used
    };
    const std::vector<Case> cases = {
        {0, 0, {{48, 145}}, 292},
        {0, 1, {{48, 100}, {48, 190}}, 292},
        {0, 2, {{63, 95}, {63, 155}, {63, 215}}, 341},
        {0, 3, {}, 0},
        {0, 4, {}, 0},
        {0, 9, {}, 0},
        {1, 0, {{48, 245}, {48, 310}}, 341},
        {1, 1, {{48, 92}, {48, 277}}, 341},
        {1, 2, {{48, 92}, {48, 245}, {48, 310}}, 341},
        {1, 3, {{48, 60}, {48, 125}, {48, 245}, {48, 310}}, 341},
        {1, 4, {{48, 125}, {48, 245}, {48, 310}}, 341},
        {1, 7, {}, 0},
        {2, 2, {{46, 63}, {46, 191}, {46, 319}}, 325},
        {2, 3, {{46, 63}, {46, 191}, {46, 295}, {46, 343}}, 325},
        {2, 4, {{46, 39}, {46, 87}, {46, 167}, {46, 215}, {46, 295}, {46, 343}}, 325},
        {2, 0, {{46, 295}, {46, 343}}, 325},
        {2, 200, {{46, 295}, {46, 343}}, 325},
    };
    PictureAnimation a;
    for (const auto& c : cases) {
        set(off::setupByte4, c.modules);
        set(off::fanHeaterCount, c.count);
        // The background is drawn with all frames at 0 and no fan entry set, so each icon must be
        // the first id of its size.
        const auto list = pictureBackground(choosePictureVariant(s()), s(), a);
        EXPECT_EQ(fanPositions(list), c.positions) << "modules " << int(c.modules) << " count " << int(c.count);
        for (const auto& b : list.bitmaps) {
            if (isFanIcon(b.id)) {
                EXPECT_EQ(b.id, c.iconSizeFirstId);
            }
        }
    }
}

// Fans are numbered from the bottom up: #6 is drawn at the top and #1 lowest. Each gets a
// different state or frame, so an icon that takes its neighbour's data shows up as a wrong id.
TEST_F(PictureView, EachFanIconShowsItsOwnStateAndFrame)
{
    set(off::setupByte4, 2);
    set(off::fanHeaterCount, 4);
    setFan(off::fanHeaterInfo131, 6, 0x02);
    setFan(off::fanHeaterStatus, 6, 0x04); // #6 high fire
    setFan(off::fanHeaterInfo131, 1, 0x01); // #1 running
    PictureAnimation a;
    a.fanFrame[6] = 2;
    a.fanFrame[1] = 1;
    const auto list = pictureBackground(PictureVariant::threeModule, s(), a);
    auto at = [&](QPoint p) {
        for (const auto& b : list.bitmaps)
            if (b.pos == p && isFanIcon(b.id))
                return b.id;
        return -1;
    };
    // High fire of the small set starts at 334, and frame 2 makes 336.
    EXPECT_EQ(at({46, 39}), 336);  // #6: small high fire, frame 2
    EXPECT_EQ(at({46, 343}), 329); // #1: small running, frame 1
    EXPECT_EQ(at({46, 167}), 325); // #4: off, frame 0
}

// Returns the first bitmap with this id, or nothing when it is not drawn, so one comparison checks
// both presence and place.
std::optional<QPoint> positionOf(const DrawList& list, int id)
{
    for (const auto& b : list.bitmaps)
        if (b.id == id)
            return b.pos;
    return std::nullopt;
}

// The count chooses the side and the pair of ids, 485 and 487 at the left or 490 and 489 at the
// right; bit 1 of byte 183 chooses within the pair. 0xFD has every bit but that one and still
// gives the picture for a clear bit.
TEST_F(PictureView, BadgeFollowsCountAndSwitchBit)
{
    struct Case {
        uint8_t modules, count, byte183;
        int id;
        QPoint pos;
    } cases[] = {
        {0, 0, 0x00, 485, {75, 100}},  {0, 0, 0x02, 487, {75, 100}},  {0, 1, 0x00, 490, {185, 100}},
        {0, 4, 0x02, 489, {185, 100}}, {1, 2, 0x00, 485, {60, 65}},   {1, 2, 0x02, 487, {60, 65}},
        {1, 0, 0x02, 489, {175, 65}},  {2, 3, 0x00, 485, {52, 165}},  {2, 4, 0xFD, 490, {152, 165}},
    };
    for (const auto& c : cases) {
        set(off::setupByte4, c.modules);
        set(off::fanHeaterCount, c.count);
        set(183, c.byte183);
        const auto list = pictureBackground(choosePictureVariant(s()), s(), PictureAnimation{});
        EXPECT_EQ(positionOf(list, c.id), c.pos) << int(c.modules) << "/" << int(c.count) << "/" << int(c.byte183);
    }
}

// The frames of each pair differ, 2 and 1 for the wheels, 1 and 2 for the rolls, so swapped wheels
// or rolls would give the wrong ids.
TEST_F(PictureView, WheelsAndRollsShowTheirFrames)
{
    PictureAnimation a;
    a.topWheelFrame = 2;
    a.bottomWheelFrame = 1;
    a.meterRollFrameLeft = 1;
    a.meterRollFrameRight = 2;
    auto list = pictureBackground(PictureVariant::oneModule, s(), a);
    EXPECT_EQ(positionOf(list, 316), QPoint(75, 35));
    EXPECT_EQ(positionOf(list, 311), QPoint(75, 292));
    EXPECT_EQ(positionOf(list, 318), QPoint(55, 282));
    EXPECT_EQ(positionOf(list, 319), QPoint(107, 282));
    list = pictureBackground(PictureVariant::twoModule, s(), a);
    // Here both wheels share one set of pictures starting at 360, whereas oneModule uses separate
    // sets for top and bottom. threeModule shares a set as well, starting at 354.
    EXPECT_EQ(positionOf(list, 362), QPoint(63, 12));
    EXPECT_EQ(positionOf(list, 361), QPoint(67, 380));
    EXPECT_EQ(positionOf(list, 364), QPoint(49, 368));
    EXPECT_EQ(positionOf(list, 365), QPoint(91, 368));
    list = pictureBackground(PictureVariant::threeModule, s(), a);
    EXPECT_EQ(positionOf(list, 356), QPoint(60, 5));
    EXPECT_EQ(positionOf(list, 355), QPoint(62, 395));
    EXPECT_EQ(positionOf(list, 358), QPoint(52, 388));
    EXPECT_EQ(positionOf(list, 359), QPoint(77, 388));
}

TEST_F(PictureView, RoundBinParts)
{
    PictureAnimation a;
    a.fanFrame[1] = 2;
    a.topWheelFrame = 1;
    a.bottomWheelFrame = 2;
    a.hopperFrame = 1;
    auto list = pictureBackground(PictureVariant::roundBin, s(), a);
    // The bin itself has to come first, or it would cover the parts drawn before it.
    EXPECT_EQ(list.bitmaps.front(), (BitmapItem{406, {0, 0}}));
    EXPECT_FALSE(positionOf(list, 410)); // no flame with the burner bit clear
    EXPECT_EQ(positionOf(list, 420), QPoint(51, 232)); // fan housing always
    EXPECT_EQ(positionOf(list, 423), QPoint(43, 10));
    EXPECT_EQ(positionOf(list, 432), QPoint(66, 326));
    EXPECT_EQ(positionOf(list, 426), QPoint(55, 308));
    EXPECT_EQ(positionOf(list, 428), QPoint(118, 80));
    EXPECT_EQ(positionOf(list, 433), QPoint(93, 53));

    setFan(off::fanHeaterInfo131, 1, 0x02);
    set(168, 0x08);
    set(169, 0x04);
    // The list is rebuilt after the bits change. The flame appears, and the two indicator pictures
    // are replaced in place: the new ids stand at the old positions and the old ids are gone.
    list = pictureBackground(PictureVariant::roundBin, s(), a);
    EXPECT_EQ(positionOf(list, 410), QPoint(52, 175));
    EXPECT_EQ(positionOf(list, 429), QPoint(118, 80));
    EXPECT_EQ(positionOf(list, 434), QPoint(93, 53));
    EXPECT_FALSE(positionOf(list, 428));
    EXPECT_FALSE(positionOf(list, 433));
}

// 0x7F and 0x80 together show that only bit 7 matters. The telephone must be the last item,
// because it sits at the window's corner and anything drawn later could cover it.
TEST_F(PictureView, TelephoneOnEveryVariantLast)
{
    for (auto v : {PictureVariant::oneModule, PictureVariant::twoModule, PictureVariant::threeModule, PictureVariant::roundBin}) {
        set(off::dryerStatus188, 0x7F);
        EXPECT_FALSE(positionOf(pictureBackground(v, s(), {}), 462));
        set(off::dryerStatus188, 0x80);
        const auto list = pictureBackground(v, s(), {});
        EXPECT_EQ(list.bitmaps.back(), (BitmapItem{462, {0, 0}}));
    }
}

// The fixed icon positions rely on these sizes. Small icons are 45 high and at least 48 apart,
// medium ones 57 high and at least 60 apart, large ones up to 85 high and 90 apart, so a larger
// bitmap would overlap its neighbour.
TEST_F(PictureView, EveryPlacedBitmapIsAProgramPictureOfTheListedSize)
{
    EXPECT_EQ(pictures::bitmapSize(367), QSize(180, 315));
    EXPECT_EQ(pictures::bitmapSize(324), QSize(122, 420));
    EXPECT_EQ(pictures::bitmapSize(323), QSize(86, 420));
    EXPECT_EQ(pictures::bitmapSize(406), QSize(150, 360));
    EXPECT_EQ(pictures::bitmapSize(292), QSize(83, 84));
    EXPECT_EQ(pictures::bitmapSize(301), QSize(83, 85));
    EXPECT_EQ(pictures::bitmapSize(350), QSize(56, 57));
    EXPECT_EQ(pictures::bitmapSize(331), QSize(44, 45));
    EXPECT_EQ(pictures::bitmapSize(316), QSize(29, 29));
    EXPECT_EQ(pictures::bitmapSize(319), QSize(17, 17));
    EXPECT_EQ(pictures::bitmapSize(362), QSize(19, 19));
    EXPECT_EQ(pictures::bitmapSize(365), QSize(12, 12));
    EXPECT_EQ(pictures::bitmapSize(356), QSize(15, 15));
    EXPECT_EQ(pictures::bitmapSize(359), QSize(9, 9));
    EXPECT_EQ(pictures::bitmapSize(410), QSize(42, 42));
    EXPECT_EQ(pictures::bitmapSize(420), QSize(46, 28));
    EXPECT_EQ(pictures::bitmapSize(424), QSize(43, 40));
    EXPECT_EQ(pictures::bitmapSize(427), QSize(38, 18));
    EXPECT_EQ(pictures::bitmapSize(432), QSize(71, 16));
    EXPECT_EQ(pictures::bitmapSize(429), QSize(7, 9));
    EXPECT_EQ(pictures::bitmapSize(434), QSize(11, 9));
    EXPECT_EQ(pictures::bitmapSize(490), QSize(32, 29));
    EXPECT_EQ(pictures::bitmapSize(489), QSize(32, 18));
    EXPECT_EQ(pictures::bitmapSize(462), QSize(25, 25));
    EXPECT_EQ(pictures::bitmapSize(259), QSize(75, 56));
    EXPECT_EQ(pictures::bitmapSize(260), QSize(75, 93));
    EXPECT_EQ(pictures::bitmapSize(517), QSize(50, 46));
    EXPECT_EQ(pictures::bitmapSize(595), QSize(44, 40));
    // An id without a picture gives a null bitmap.
    EXPECT_TRUE(pictures::bitmap(300).isNull()); // not one of ours
    // Frames of one picture differ: the animation shows movement.
    EXPECT_NE(pictures::bitmap(295), pictures::bitmap(296));
    EXPECT_NE(pictures::bitmap(310), pictures::bitmap(311));
    EXPECT_NE(pictures::bitmap(430), pictures::bitmap(431));
    EXPECT_NE(pictures::bitmap(317), pictures::bitmap(318));
    for (int id : {367, 292, 301, 406, 517})
        EXPECT_FALSE(pictures::bitmap(id).hasAlphaChannel()) << id;
}

// The frame follows bit 0 of the fan's status byte, not the running bit of the info byte that
// chooses the icon. Fan 3 has only the latter, so it looks running and does not move.
TEST_F(PictureView, FanFramesAdvanceOnlyWithTheirBlinkBit)
{
    PictureAnimation a;
    setFan(off::fanHeaterStatus, 2, 0x01);
    setFan(off::fanHeaterInfo131, 3, 0x01); // drawn running but standing still
    for (int i = 1; i <= 4; ++i) {
        stepAnimation(a, s());
        // Three frames wrap around: ticks 1 to 4 give 1, 2, 0, 1.
        EXPECT_EQ(a.fanFrame[2], i % 3);
        EXPECT_EQ(a.fanFrame[3], 0);
        EXPECT_EQ(a.fanFrame[1], 0);
    }
}

TEST_F(PictureView, TopWheelStepsBackUnlessFillBitSet)
{
    PictureAnimation a;
    // Stepping back from frame 0 wraps to 2, so the result must not become negative.
    const int expected[] = {2, 1, 0, 2};
    for (int e : expected) {
        stepAnimation(a, s());
        EXPECT_EQ(a.topWheelFrame, e);
    }
    set(off::dryerStatus171, 0x80);
    stepAnimation(a, s());
    // With the bit set the wheel stands and keeps its frame; it is not put back to 0.
    EXPECT_EQ(a.topWheelFrame, 2);
}

TEST_F(PictureView, BottomWheelAndHopperRunWhileUnloading)
{
    // Either of two status bits starts the unloading parts. The unary plus turns each lambda into
    // a plain function pointer; without it the two would have different types and could not share
    // a braced list.
    for (auto setRunning : {+[] { set(off::dryerStatus172, 0x01); }, +[] { set(off::dryerStatus171, 0x40); }}) {
        s().reset();
        PictureAnimation a;
        // One tick while stopped must not count toward the hopper's divider. If it did, the hopper
        // would move one tick early in the sequence below.
        stepAnimation(a, s());
        EXPECT_EQ(a.bottomWheelFrame, 0);
        EXPECT_EQ(a.hopperDivider, 0);
        setRunning();
        std::vector<int> hopper;
        for (int i = 0; i < 10; ++i) {
            stepAnimation(a, s());
            hopper.push_back(a.hopperFrame);
        }
        // Unlike the hopper, the wheel moves on every tick, so ten ticks end on frame 1.
        EXPECT_EQ(a.bottomWheelFrame, 10 % 3);
        // The hopper moves on every fifth tick.
        EXPECT_EQ(hopper, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1, 2}));
    }
}

// Bit 3 of timerRunBits lets the rolls move and bit 2 sets the direction. Both rolls share one
// divider, so they always change on the same tick.
TEST_F(PictureView, MeterRollsTurnOppositeEveryThirdTick)
{
    PictureAnimation a;
    set(off::timerRunBits, 0x08);
    std::vector<std::pair<int, int>> frames;
    for (int i = 0; i < 6; ++i) {
        stepAnimation(a, s());
        frames.push_back({a.meterRollFrameLeft, a.meterRollFrameRight});
    }
    // Bit 2 clear: the left roll steps back, the right one advances.
    EXPECT_EQ(frames, (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {2, 1}, {2, 1}, {2, 1}, {1, 2}}));
    set(off::timerRunBits, 0x0C);
    // Six ticks are behind, so the divider is back at 0 and the third tick here moves the rolls.
    // With bit 2 set they reverse: left goes from 1 to 2, right from 2 to 1.
    for (int i = 0; i < 3; ++i)
        stepAnimation(a, s());
    EXPECT_EQ(a.meterRollFrameLeft, 2);
    EXPECT_EQ(a.meterRollFrameRight, 1);
    // Without bit 3 they stand, while the divider keeps counting.
    set(off::timerRunBits, 0x04);
    // Nine ticks left the divider at 0, and seven more bring it to 7 % 3 = 1. Unlike the hopper's
    // divider, this one does not stop with its motor.
    for (int i = 0; i < 7; ++i)
        stepAnimation(a, s());
    EXPECT_EQ(a.meterRollFrameLeft, 2);
    EXPECT_EQ(a.meterRollFrameRight, 1);
    EXPECT_EQ(a.meterRollDivider, 1);
}

// The window holds kAverageSamples = 3600 values, and the line shows stars until 300 samples have
// arrived. After that the oldest value makes way for each new one.
TEST_F(PictureView, MoistureAverageWarmsUpAndSlides)
{
    MoistureAverage m;
    setBe16(off::moistureOut, 123);
    // One sample short of the warm-up, to pin the exact point where the number replaces the stars.
    for (int i = 0; i < 299; ++i)
        addMoistureSample(m, s());
    EXPECT_EQ(averageLine(m), QStringLiteral("****"));
    addMoistureSample(m, s());
    EXPECT_EQ(m.averageWarmup, 0);
    EXPECT_EQ(averageLine(m), QStringLiteral("12.3%"));

    // Fill the hour with 100, then one sample of 3700 replaces the oldest.
    MoistureAverage h;
    setBe16(off::moistureOut, 100);
    for (int i = 0; i < kAverageSamples; ++i)
        addMoistureSample(h, s());
    EXPECT_DOUBLE_EQ(h.moistureAverage, 100.0);
    setBe16(off::moistureOut, 3700);
    addMoistureSample(h, s());
    EXPECT_EQ(h.sampleCount, kAverageSamples);
    // (3599 x 100 + 3700) / 3600 is 101. The sample count stays at its limit, so the divisor no
    // longer grows.
    EXPECT_DOUBLE_EQ(h.moistureAverage, 101.0);
    EXPECT_EQ(averageLine(h), QStringLiteral("10.1%"));
    // After another 1799 samples of 200 half the hour is 200 (with the 3700).
    setBe16(off::moistureOut, 200);
    for (int i = 0; i < 1799; ++i)
        addMoistureSample(h, s());
    // 1800 of the old 100s are left, with 1799 values of 200 and the single 3700, which makes 3600
    // again.
    EXPECT_DOUBLE_EQ(h.moistureAverage, (1800 * 100.0 + 1799 * 200.0 + 3700.0) / 3600.0);
    // A full round replaces every value. The result must be 200 to within a few units in the last
    // place, so removing old samples may leave no remainder of the 3700 behind.
    for (int i = 0; i < kAverageSamples; ++i)
        addMoistureSample(h, s());
    EXPECT_DOUBLE_EQ(h.moistureAverage, 200.0);
}

// Exact counts are expected, so the shared picture state has to be fresh when the test begins.
TEST_F(PictureView, SamplingHookUsesTheSharedStateOnly)
{
    setBe16(off::moistureOut, 150);
    sampleDischargeMoisture();
    sampleDischargeMoisture();
    EXPECT_EQ(pictureState().average.sampleCount, 2);
    EXPECT_EQ(pictureState().average.averageWarmup, kAverageWarmup - 2);
    set(off::timerRunBits, 0x08);
    stepPictureAnimation();
    // One tick takes the top wheel from 0 back to 2, which shows that the hook stepped the shared
    // animation once.
    EXPECT_EQ(pictureState().animation.topWheelFrame, 2);
}

// The status179 bit stays set throughout; the test then takes away one of the other two conditions
// at a time. Drying mode 3 is not enough, and mode 1 is put back before the status188 bit is
// cleared, so each failure has a single cause.
TEST_F(PictureView, BatchRunNoticeCondition)
{
    set(off::dryerStatus179, 0x02);
    set(off::dryingMode, 1);
    set(off::dryerStatus188, 0x40);
    EXPECT_TRUE(batchRunNoticeCondition(s()));
    set(off::dryingMode, 3);
    EXPECT_FALSE(batchRunNoticeCondition(s()));
    set(off::dryingMode, 1);
    set(off::dryerStatus188, 0x00);
    EXPECT_FALSE(batchRunNoticeCondition(s()));
}

} // namespace
