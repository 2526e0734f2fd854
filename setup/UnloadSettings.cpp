/*
 * Lets the operator edit the maximum and minimum unload rates in percent and shows what each means
 * in bushels per hour. open() copies both rates from the dryer state, command() changes the copies
 * button by button, and refresh() writes them to the labels with the computed figures. Changes
 * stay in the copies until ACCEPT, which stores them as byte pairs and passes them on for
 * queueing. The minimum has to be below the maximum; where it is not, the operator is offered 80
 * and 10 instead.
 */
#include "setup/UnloadSettings.h"

#include "screen/Helpers.h"

#include <algorithm>

namespace setup {

namespace off = dryer::off;
namespace bits = dryer::bits;
using K = ControlKind;

namespace {

// The ids must match those in unloadId, through which refresh() and command() reach the controls.
// Fields and notes with an empty text here are filled by refresh().
constexpr ControlDef kUnloadControls[] = {
    {1362, K::group, "Set Maximum Unload Rate", 11, 5, 2, 217, 82},
    {1363, K::group, "Set Minimum Unload Rate", 12, 5, 87, 217, 82},
    {1300, K::button, "INCREASE", 8, 12, 14, 62, 26},
    {1301, K::button, "DECREASE", 9, 12, 45, 62, 26},
    {1146, K::field, "", 0, 82, 17, 70, 18},
    {1426, K::note, "BPH", 7, 157, 20, 60, 12},
    {1147, K::field, "", 0, 82, 47, 70, 18},
    {1302, K::note, "", 0, 12, 72, 206, 10},
    {1045, K::button, "INCREASE", 8, 12, 99, 62, 26},
    {1046, K::button, "DECREASE", 9, 12, 130, 62, 26},
    {1148, K::field, "", 0, 82, 102, 70, 18},
    {1427, K::note, "BPH", 7, 157, 105, 60, 12},
    {1149, K::field, "", 0, 82, 132, 70, 18},
    {1303, K::note, "", 0, 12, 157, 206, 10},
    {1008, K::button, "ACCEPT", 4, 5, 174, 68, 32},
    {1009, K::button, "HELP", 3, 79, 174, 68, 32},
    {1010, K::button, "CANCEL", 10, 153, 174, 69, 32},
};

// The steps are uneven (code 10 is 28 feet, code 11 is 34), hence a table and not a formula.
constexpr int kLengthFeet[15] = {8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 34, 36, 38, 40};

const char* const kCaption = " ERROR SETTING MAX / MIN UNLOAD RATES";
const char* const kLiveText = "The MAXIMUM unload rate must be greater than MINIMUM unload rate.  Set defaults?.";

QString acceptText()
{
    const QString tabs(11, QLatin1Char('\t'));
    return QStringLiteral("The MAXIMUM unload rate must be greater than MINIMUM unload rate.  ") + tabs +
           QStringLiteral("Set defaults?  Pressing YES will set defaults (Hi = 80% and Low = 10%).   ") + tabs +
           QStringLiteral("Pressing NO will not change the previous settings.");
}

} // namespace

const DialogTemplate kUnloadParameters{513, "Unload Parameters - 11", 6, 227, 211, kUnloadControls, 20};

// The 0 for an unknown code carries through unloadBph, which then gives 0 bushels per hour.
int dryerLengthFeet(int code) { return code >= 0 && code < 15 ? kLengthFeet[code] : 0; }

int roundBinCapacity(int code)
{
    // The bands have no gaps: codes 4 and 5 give 4000, 7 and 8 give 7000, and everything from 9 up
    // gives 8000.
    if (code <= 3)
        return 3000;
    if (code <= 5)
        return 4000;
    if (code == 6)
        return 6400;
    if (code <= 8)
        return 7000;
    return 8000;
}

float unloadBph(const dryer::DryerState& s, int percent)
{
    // The same byte is a capacity code on a round bin and a length code otherwise, so the type bit
    // decides how it is read. Code 6 at 50 % is 3200 on a round bin.
    const int code = s.u8(off::setupByte7);
    if (s.u8(off::dryerType225) & bits::dryerType225::roundBin)
        return static_cast<float>(percent) * 0.01f * static_cast<float>(roundBinCapacity(code));
    // Byte 183 is the last of the switch inputs.
    const float factor = (s.u8(off::switchInputs180 + 3) & bits::switchInputs183::fourInchMeterRoll) ? 129.6f : 140.6202f;
    // Feet times rate times a factor per foot: code 6 is 20 feet, so 80 % gives 20 * 0.8 *
    // 140.6202, shown as 2250, or 2074 with the four-inch roll.
    return static_cast<float>(dryerLengthFeet(code)) * static_cast<float>(percent) * 0.01f * factor;
}

QString unloadBphText(const dryer::DryerState& s, int percent)
{
    return QString::asprintf("%0.0f", static_cast<double>(unloadBph(s, percent)));
}

QString unloadBasisNote(const dryer::DryerState& s)
{
    const uint8_t type = s.u8(off::dryerType225);
    if (type & bits::dryerType225::oneModuleTower)
        return QString::asprintf("*Based upon %dft dryer @ 17.5 RPM.", dryerLengthFeet(s.u8(off::setupByte7)));
    if (type & bits::dryerType225::roundBin)
        return QString::asprintf("*Based upon %d BPH capacity.", roundBinCapacity(s.u8(off::setupByte7)));
    // With neither type bit set, the empty text clears both note labels.
    return QString();
}

bool& unloadRateWarningShown()
{
    // liveCheck() tests and sets this flag. ACCEPT sets it too but asks whatever its value.
    static bool shown = false;
    return shown;
}

void UnloadParameters::open()
{
    max_ = s_.be16(off::unloadRateMax);
    min_ = s_.be16(off::unloadRateMin);
}

void UnloadParameters::refresh()
{
    using namespace unloadId;
    const QString note = unloadBasisNote(s_);
    label(note1, note);
    label(note2, note);
    label(maxPercent, QString::number(max_));
    label(minPercent, QString::number(min_));
    label(maxBph, unloadBphText(s_, max_));
    label(minBph, unloadBphText(s_, min_));
}

void UnloadParameters::liveCheck()
{
    // Equal rates count as a conflict. The flag is set before asking, so neither answer brings
    // this question back; after a No the rates stay as they are and ACCEPT tests them again.
    if (unloadRateWarningShown() || min_ < max_)
        return;
    unloadRateWarningShown() = true;
    if (host_.ask({QString::fromLatin1(kCaption), QString::fromLatin1(kLiveText), QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::Critical}) == QMessageBox::Yes) {
        max_ = 80;
        min_ = 10;
    }
}

void UnloadParameters::command(int id)
{
    using namespace unloadId;
    // A rate above 100 % from the dryer steps down into the range, never further up.
    auto increase = [](int v) { return v < 100 ? v + 1 : v; };
    // Going down, 120 becomes 100 and 0 stays 0.
    auto decrease = [](int v) { return std::clamp(v - 1, 0, 100); };
    switch (id) {
    case maxIncrease:
        max_ = increase(max_);
        break;
    case maxDecrease:
        max_ = decrease(max_);
        // Lowering the maximum or raising the minimum can make the rates meet, so these two
        // commands check; the other two cannot narrow the gap.
        liveCheck();
        break;
    case minIncrease:
        min_ = increase(min_);
        liveCheck();
        break;
    case minDecrease:
        min_ = decrease(min_);
        break;
    case accept: {
        if (min_ >= max_) {
            unloadRateWarningShown() = true;
            if (host_.ask({QString::fromLatin1(kCaption), acceptText(), QMessageBox::Yes | QMessageBox::No,
                           QMessageBox::Critical}) != QMessageBox::Yes) {
                // Answering No closes the dialog as CANCEL does, with nothing written.
                finish(settingsClosed);
                return;
            }
            max_ = 80;
            min_ = 10;
        }
        // The high byte goes first, matching the be16 reads in open(): 80 is stored as 0 and 80,
        // 300 as 1 and 44. Both bytes must be set before the pair is compared.
        const auto write = [this](int offset, int value, dryer::Item item) {
            setPe(offset, static_cast<uint8_t>(value >> 8));
            setPe(offset + 1, static_cast<uint8_t>(value & 0xFF));
            compareAndQueue(offset, 2, item);
        };
        write(off::unloadRateMax, max_, dryer::itemUnloadRateMax);
        write(off::unloadRateMin, min_, dryer::itemUnloadRateMin);
        finish(settingsAccepted);
        break;
    }
    case cancel:
        finish(settingsClosed);
        break;
    case help:
        host_.showHelp("McExtendedSetupHelp.txt", 1999, 360);
        break;
    default:
        break;
    }
}

} // namespace setup
