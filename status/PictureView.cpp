/*
 * Chooses the dryer drawing and lists its bitmaps, moves the animation counters on and keeps the
 * running average of the discharge moisture. Two separate steps meet in PictureAnimation:
 * stepAnimation changes its frame counters from the status bits, and pictureBackground only reads
 * them to pick the bitmaps. Frames run from 0 to 2 and select one of three images of a part. The
 * average lives in its own structure and is fed one sample per call.
 */
#include "status/PictureView.h"

#include "screen/Helpers.h"
#include "pictures/Pictures.h"

namespace status {

using dryer::DryerState;
namespace off = dryer::off;
namespace bits = dryer::bits;
namespace res = pictures::res;

namespace {

using screen::bit;

// Runs 0, 1, 2, 0; stepBack runs 0, 2, 1, 0. Parts that turn the opposite way use the other
// function on the same three images.
void advance(int& frame) { frame = frame >= 2 ? 0 : frame + 1; }
void stepBack(int& frame) { frame = frame <= 0 ? 2 : frame - 1; }

// Counters are ours, but keep every index in range whatever happened before.
int frameOf(int frame) { return frame >= 0 && frame <= 2 ? frame : 0; }

// n counts from 1, and first is the offset of the table to read, such as the info or the status
// bytes.
uint8_t fanEntry(const DryerState& s, int first, int n) { return s.u8(off::fanHeaterEntry(first, n, 1)); }

bool badgeBit(const DryerState& s) { return s.u8(off::switchInputs180 + 3) & bits::switchInputs183::fourInchMeterRoll; }

// One icon of a fan column: the fan/heater number, from 1, and the y of its top edge. The x is
// common to the column and is passed separately.
struct FanSlot {
    int n;
    int y;
};

} // namespace

// The module setting is asked first and wins: 1 means two modules and 2 means three. Only for
// other values do the type bits count, with the tower bit ahead of the round bin bit; if neither
// is set, the one-module picture is used.
PictureVariant choosePictureVariant(const DryerState& s)
{
    const uint8_t modules = s.u8(off::setupByte4);
    if (modules == 1)
        return PictureVariant::twoModule;
    if (modules == 2)
        return PictureVariant::threeModule;
    const uint8_t type = s.u8(off::dryerType225);
    if (type & bits::dryerType225::oneModuleTower)
        return PictureVariant::oneModule;
    if (type & bits::dryerType225::roundBin)
        return PictureVariant::roundBin;
    return PictureVariant::oneModule;
}

// Bit 0 of the info byte is the fan and bit 1 the burner; bit 2 of the status byte tells high fire
// from low. Info 0x02 with status 0x04 gives highFire, while info 0x01 gives running whatever the
// status says.
FanHeaterIcon fanHeaterIcon(const DryerState& s, int n)
{
    const uint8_t info = fanEntry(s, off::fanHeaterInfo131, n);
    const uint8_t status = fanEntry(s, off::fanHeaterStatus, n);
    // The burner bit comes first: a burner reported on shows a flame even with the fan bit clear.
    if (bit(info, 1))
        return bit(status, 2) ? FanHeaterIcon::highFire : FanHeaterIcon::lowFire;
    return bit(info, 0) ? FanHeaterIcon::running : FanHeaterIcon::off;
}

int fanHeaterIconId(IconSize size, FanHeaterIcon icon, int frame)
{
    // Rows follow the order of IconSize and columns that of FanHeaterIcon, so reordering either
    // enum means reordering this table. Each entry is the id of frame 0, and the ids of frames 1
    // and 2 must follow it directly.
    static constexpr int first[3][4] = {
        {res::largeOff, res::largeRunning, res::largeHighFire, res::largeLowFire},
        {res::mediumOff, res::mediumRunning, res::mediumHighFire, res::mediumLowFire},
        {res::smallOff, res::smallRunning, res::smallHighFire, res::smallLowFire},
    };
    return first[static_cast<int>(size)][static_cast<int>(icon)] + frameOf(frame);
}

void stepAnimation(PictureAnimation& a, const DryerState& s)
{
    // Steps all six counters, whatever number of fans is drawn. Entry 0 of fanFrame stays unused
    // so that the index equals the fan number.
    for (int n = 1; n <= 6; ++n)
        if (bit(fanEntry(s, off::fanHeaterStatus, n), 0))
            advance(a.fanFrame[n]);
    const uint8_t s171 = s.u8(off::dryerStatus171);
    if (!(s171 & bits::dryerStatus171::bit7))
        stepBack(a.topWheelFrame);
    if ((s.u8(off::dryerStatus172) & bits::dryerStatus172::running) || (s171 & bits::dryerStatus171::running)) {
        advance(a.bottomWheelFrame);
        // The test sees the value before the increment, so four steps count up and the fifth
        // resets: the hopper moves on every fifth step, or every half second at 100 ms. The
        // divider stands still while the dryer does not run.
        if (a.hopperDivider++ >= 4) {
            a.hopperDivider = 0;
            advance(a.hopperFrame);
        }
    }
    // Every third step moves the rolls. This divider counts on even while they stand; bit 3 then
    // decides whether they turn and bit 2 which way, the two rolls always turning against each
    // other.
    if (a.meterRollDivider++ >= 2) {
        a.meterRollDivider = 0;
        const uint8_t run = s.u8(off::timerRunBits);
        if (bit(run, 3)) {
            if (bit(run, 2)) {
                advance(a.meterRollFrameLeft);
                stepBack(a.meterRollFrameRight);
            } else {
                stepBack(a.meterRollFrameLeft);
                advance(a.meterRollFrameRight);
            }
        }
    }
}

// Keeps a ring of the last 3600 samples and their sum, so each call costs the same however full
// the ring is. Until it is full the average covers the samples so far: 150 and then 153 give
// 151.5.
void addMoistureSample(MoistureAverage& m, const DryerState& s)
{
    if (m.samples.size() != static_cast<size_t>(kAverageSamples))
        m.samples.assign(kAverageSamples, 0.0);
    const double x = s.be16(off::moistureOut);
    if (m.sampleCount < kAverageSamples) {
        if (m.sampleIndex < 0 || m.sampleIndex >= kAverageSamples)
            m.sampleIndex = 0;
        m.samples[m.sampleIndex] = x;
        m.sampleSum += x;
        ++m.sampleIndex;
        ++m.sampleCount;
    } else {
        if (m.sampleIndex >= kAverageSamples || m.sampleIndex < 0)
            m.sampleIndex = 0;
        // The oldest sample must leave the sum before its slot is overwritten. The samples are
        // whole 16-bit numbers, which a double adds and subtracts exactly at this size, so the
        // running sum does not drift.
        m.sampleSum -= m.samples[m.sampleIndex];
        m.sampleSum += x;
        m.samples[m.sampleIndex] = x;
        ++m.sampleIndex;
    }
    // A count that starts at 0 has been raised to at least 1 by now, so the division is defined
    // from the first sample. The warm-up only counts down beside it and does not hold the average
    // back.
    m.moistureAverage = m.sampleSum / m.sampleCount;
    if (m.averageWarmup > 0)
        --m.averageWarmup;
}

bool batchRunNoticeCondition(const DryerState& s)
{
    return (s.u8(off::dryerStatus179) & bits::dryerStatus179::manual) && s.u8(off::dryingMode) == 1 &&
           (s.u8(off::dryerStatus188) & bits::dryerStatus188::running);
}

// Goes by the resource id alone. Animated frames, lamps, arrows and the telephone fall to the
// default, and a new tower or badge has to be added to the list.
bool stillPicture(int id)
{
    switch (id) {
    case res::oneModuleTower:
    case res::twoModuleTower:
    case res::threeModuleTower:
    case res::roundBin:
    case res::badgeALight:
    case res::badgeADark:
    case res::badgeBLight:
    case res::badgeBDark:
        return true;
    default:
        return false;
    }
}

screen::DrawList pictureBackground(PictureVariant v, const DryerState& s, const PictureAnimation& a)
{
    screen::DrawList list;
    std::vector<screen::BitmapItem>& out = list.bitmaps;
    // Enough for the longest list, 13 items: a three-module tower with its badge, six fans, two
    // wheels, two rolls and the telephone.
    out.reserve(16);
    // A code rather than a number of fans, and each variant reads it differently. Code 0 draws one
    // fan on the one-module tower but two on the others; code 4 draws three on two modules and six
    // on three.
    const uint8_t count = s.u8(off::fanHeaterCount);
    const int top = frameOf(a.topWheelFrame);
    const int bottom = frameOf(a.bottomWheelFrame);
    const int left = frameOf(a.meterRollFrameLeft);
    const int right = frameOf(a.meterRollFrameRight);
    auto fans = [&](IconSize size, int x, std::initializer_list<FanSlot> entries) {
        for (const FanSlot& slot : entries)
            out.push_back({fanHeaterIconId(size, fanHeaterIcon(s, slot.n), a.fanFrame[slot.n]), QPoint(x, slot.y)});
    };

    switch (v) {
    case PictureVariant::oneModule:
        out.push_back({res::oneModuleTower, QPoint(0, 25)});
        if (count == 0)
            out.push_back({badgeBit(s) ? res::badgeBLight : res::badgeALight, QPoint(75, 100)});
        else
            out.push_back({badgeBit(s) ? res::badgeBDark : res::badgeADark, QPoint(185, 100)});
        if (count == 0) {
            out.push_back({fanHeaterIconId(IconSize::large, fanHeaterIcon(s, 1), a.fanFrame[1]), QPoint(48, 145)});
        } else if (count == 1) {
            out.push_back({fanHeaterIconId(IconSize::large, fanHeaterIcon(s, 2), a.fanFrame[2]), QPoint(48, 100)});
            out.push_back({fanHeaterIconId(IconSize::large, fanHeaterIcon(s, 1), a.fanFrame[1]), QPoint(48, 190)});
        } else if (count == 2) {
            fans(IconSize::medium, 63, {{3, 95}, {2, 155}, {1, 215}});
        }
        // The frame is a real array index here, not an offset added to an id as for the other
        // wheels, so it must have gone through frameOf.
        out.push_back({res::oneModuleWheel[top], QPoint(75, 35)});
        out.push_back({res::oneModuleWheel[bottom], QPoint(75, 292)});
        out.push_back({res::oneModuleRoll + left, QPoint(55, 282)});
        out.push_back({res::oneModuleRoll + right, QPoint(107, 282)});
        break;
    case PictureVariant::twoModule:
        out.push_back({res::twoModuleTower, QPoint(15, 0)});
        if (count == 2)
            out.push_back({badgeBit(s) ? res::badgeBLight : res::badgeALight, QPoint(60, 65)});
        else
            out.push_back({badgeBit(s) ? res::badgeBDark : res::badgeADark, QPoint(175, 65)});
        switch (count) {
        case 0: fans(IconSize::medium, 48, {{2, 245}, {1, 310}}); break;
        case 1: fans(IconSize::medium, 48, {{2, 92}, {1, 277}}); break;
        case 2: fans(IconSize::medium, 48, {{3, 92}, {2, 245}, {1, 310}}); break;
        case 3: fans(IconSize::medium, 48, {{4, 60}, {3, 125}, {2, 245}, {1, 310}}); break;
        case 4: fans(IconSize::medium, 48, {{3, 125}, {2, 245}, {1, 310}}); break;
        default: break;
        }
        out.push_back({res::twoModuleWheel + top, QPoint(63, 12)});
        out.push_back({res::twoModuleWheel + bottom, QPoint(67, 380)});
        out.push_back({res::twoModuleRoll + left, QPoint(49, 368)});
        out.push_back({res::twoModuleRoll + right, QPoint(91, 368)});
        break;
    case PictureVariant::threeModule:
        out.push_back({res::threeModuleTower, QPoint(25, 0)});
        if (count == 3)
            out.push_back({badgeBit(s) ? res::badgeBLight : res::badgeALight, QPoint(52, 165)});
        else
            out.push_back({badgeBit(s) ? res::badgeBDark : res::badgeADark, QPoint(152, 165)});
        switch (count) {
        case 2: fans(IconSize::small, 46, {{3, 63}, {2, 191}, {1, 319}}); break;
        case 3: fans(IconSize::small, 46, {{4, 63}, {3, 191}, {2, 295}, {1, 343}}); break;
        case 4: fans(IconSize::small, 46, {{6, 39}, {5, 87}, {4, 167}, {3, 215}, {2, 295}, {1, 343}}); break;
        default: fans(IconSize::small, 46, {{2, 295}, {1, 343}}); break;
        }
        out.push_back({res::threeModuleWheel + top, QPoint(60, 5)});
        out.push_back({res::threeModuleWheel + bottom, QPoint(62, 395)});
        out.push_back({res::threeModuleRoll + left, QPoint(52, 388)});
        out.push_back({res::threeModuleRoll + right, QPoint(77, 388)});
        break;
    case PictureVariant::roundBin: {
        out.push_back({res::roundBin, QPoint(0, 0)});
        const int fan = frameOf(a.fanFrame[1]);
        if (bit(fanEntry(s, off::fanHeaterInfo131, 1), 1))
            out.push_back({res::binFlame + fan, QPoint(52, 175)});
        // Comes after the flame, so the housing covers it where the two overlap. Both use the
        // frame of fan 1.
        out.push_back({res::binFanHousing + fan, QPoint(51, 232)});
        out.push_back({res::binFillSpout + top, QPoint(43, 10)});
        out.push_back({res::binUnloadAuger + bottom, QPoint(66, 326)});
        out.push_back({res::binHopper + frameOf(a.hopperFrame), QPoint(55, 308)});
        out.push_back({bit(s.u8(off::value168), 3) ? res::lampRed : res::lampGreen, QPoint(118, 80)});
        out.push_back({bit(s.u8(off::value168 + 1), 2) ? res::arrowRed : res::arrowGreen, QPoint(93, 53)});
        break;
    }
    }
    // Added last so that it lies on top of whichever variant was drawn.
    if (s.u8(off::dryerStatus188) & bits::dryerStatus188::telephone)
        out.push_back({res::telephone, QPoint(0, 0)});
    return list;
}

} // namespace status
