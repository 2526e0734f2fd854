/*
 * Lets the operator change the dryer's moisture settings through modal dialogs, pairing a table of
 * controls with a logic object for each dialog. On opening, a logic object copies received values
 * from DryerState into its pending values, a button press changes the pending copy, and raising an
 * item queues it for the dryer. ACCEPT does the raising in the calibration, bushels and bracket
 * dialogs, while the setpoint dialog raises its item once its nested keypad has closed. The keypad
 * reports typed numbers back through a callback, so the two dialogs share one value-entry mode.
 * The open functions at the end build a dialog on the stack and block until it closes.
 */
#include "moisture/MoistureDialogs.h"

#include "moisture/MoistureHooks.h"

#include "screen/Helpers.h"
#include "screen/MessageBox.h"
#include "screen/Palette.h"

#include "platform/PanelDialog.h"
#include "text/Text.h"

#include <QLabel>

#include <algorithm>

namespace moisture {

using namespace dryer;
using screen::rectLTRB;

// One instance is built on the first call and shared by everyone, so a callback assigned through
// this reference is the one the dialog constructors find later. It has to be assigned before a
// dialog is constructed, because registration happens in the constructor.
Hooks& hooks()
{
    static Hooks h;
    return h;
}

namespace {

// Calling an empty std::function throws, so without an installed hook the dialog just opens
// without being registered for repeat.
void registerRepeat(RepeatGroup group, QWidget* dialog)
{
    if (hooks().registerRepeatDialog)
        hooks().registerRepeatDialog(group, dialog);
}

// The help files of these dialogs are read up to 1998 bytes: a byte-order mark and
// 998 characters.
constexpr int kHelpCharacters = 998;

// The ids do not follow the order of the digits, so the position in keypadKey::digit is what gives
// the digit: id 1166 is at index 0 and yields 0, id 1157 is at index 7 and yields 7. DELETE and
// ACCEPT are not in the array and yield -1.
int digitOf(int id)
{
    for (int d = 0; d < 10; ++d)
        if (keypadKey::digit[d] == id)
            return d;
    return -1;
}

// "12.3" of a signed value in tenths, with the sign before the whole number.
QString signedTenths(int value)
{
    // The sign is printed apart from the number because integer division drops it: -5 / 10 is 0,
    // so -5 would lose its minus, whereas this gives "-0.5". Negating is done in int, so even the
    // lowest 16-bit reading has a positive counterpart.
    const int a = value < 0 ? -value : value;
    return QString::asprintf("%s%d.%1d", value < 0 ? "-" : "", a / 10, a % 10);
}

} // namespace

// ---------------------------------------------------------------------------------
// Templates (client pixels)

namespace {

using K = screen::ControlKind;

// The last four numbers of a row are left, top, width and height. Ids are unique within one table
// only: 1157 is MODIFY SETPOINT here and the digit 7 on the keypad, so an id means nothing without
// its dialog.
constexpr screen::ControlDef kSetpointControls[] = {
    {setpointKey::field, K::field, "", 0, 124, 15, 94, 36},
    {setpointKey::modify, K::button, "MODIFY SETPOINT", 144, 8, 70, 210, 44},
    {setpointKey::exit, K::button, "EXIT", 145, 8, 130, 210, 44},
};

// ACCEPT is as wide as its longest translation ("ÜBERNEHMEN") needs.
constexpr screen::ControlDef kKeypadControls[] = {
    {1157, K::button, "7", 0, 10, 15, 62, 55},   {1158, K::button, "8", 0, 78, 15, 62, 55},
    {1159, K::button, "9", 0, 146, 15, 62, 55},  {1160, K::button, "4", 0, 10, 78, 62, 55},
    {1161, K::button, "5", 0, 78, 78, 62, 55},   {1162, K::button, "6", 0, 146, 78, 62, 55},
    {1163, K::button, "1", 0, 10, 141, 62, 55},  {1164, K::button, "2", 0, 78, 141, 62, 55},
    {1165, K::button, "3", 0, 146, 141, 62, 55}, {1166, K::button, "0", 0, 10, 204, 62, 55},
    {keypadKey::del, K::button, "DELETE", 141, 78, 204, 130, 55},
    {keypadKey::accept, K::button, "ACCEPT", 4, 216, 15, 100, 244},
};

// Per offset (kOffsets): its label, "<<<", its field and ">>>".
constexpr screen::ControlDef kCalibrationControls[] = {
    {1371, K::label, "WET MOIST OFFSET", 40, 270, 4, 230, 18},
    {1150, K::button, "<<<", 0, 270, 24, 60, 38},
    {1146, K::field, "", 0, 336, 24, 100, 38},
    {1149, K::button, ">>>", 0, 442, 24, 60, 38},
    {1372, K::label, "DRY MOIST OFFSET", 41, 270, 68, 230, 18},
    {1046, K::button, "<<<", 0, 270, 88, 60, 38},
    {1148, K::field, "", 0, 336, 88, 100, 38},
    {1045, K::button, ">>>", 0, 442, 88, 60, 38},
    {1373, K::label, "WET TEMP OFFSET", 42, 270, 132, 230, 18},
    {1155, K::button, "<<<", 0, 270, 152, 60, 38},
    {1156, K::field, "", 0, 336, 152, 100, 38},
    {1154, K::button, ">>>", 0, 442, 152, 60, 38},
    {1374, K::label, "DRY TEMP OFFSET", 43, 270, 196, 230, 18},
    {1048, K::button, "<<<", 0, 270, 216, 60, 38},
    {1153, K::field, "", 0, 336, 216, 100, 38},
    {1047, K::button, ">>>", 0, 442, 216, 60, 38},
    {calibrationKey::help, K::button, "HELP", 3, 20, 262, 110, 44},
    {calibrationKey::accept, K::button, "ACCEPT", 4, 380, 262, 110, 44},
};

// The note row lies in the free strip between the counter field, which ends at 154, and the
// buttons, which start at 204. BushelsLogic::open() fills it and decides whether it shows.
constexpr screen::ControlDef kBushelsControls[] = {
    {1377, K::label, "Bushels Per Hour Adjust", 98, 12, 6, 310, 18},
    {bushelKey::multiplier, K::field, "", 0, 12, 28, 120, 40},
    {bushelKey::increase, K::button, "INCREASE", 8, 142, 28, 88, 40},
    {bushelKey::decrease, K::button, "DECREASE", 9, 236, 28, 88, 40},
    {1378, K::label, "Total Bushel Counter", 100, 12, 92, 310, 18},
    {bushelKey::total, K::field, "", 0, 12, 114, 160, 40},
    {bushelKey::clear, K::button, "CLEAR", 99, 184, 114, 140, 40},
    {bushelKey::help, K::button, "HELP", 3, 12, 204, 120, 44},
    {bushelKey::accept, K::button, "ACCEPT", 4, 204, 204, 120, 44},
    // The operator sees why ACCEPT sends a value that was not touched.
    {bushelKey::rangeNote, K::note, "", 0, 12, 158, 312, 40},
};

// Rows of the two columns (client pixels); the marks of a pair run along its rows.
constexpr int kRowHeight = 25;
// BracketLogic::drawing() repeats these positions as fixed pixel numbers, so a row that moves here
// needs its mark moved there too.
constexpr int kRows[5] = {30, 55, 85, 115, 140}; // + outer, + inner, middle, - inner, - outer

// The column heads run over the gap where the marks are drawn, and the base speed
// label wraps beside the narrow step fields: the 18 characters the texts may have.
constexpr screen::ControlDef kBracketControls[] = {
    {bracketKey::typeLabel, K::label, "MOISTURE", 0, 10, 4, 200, 18},
    {1444, K::label, "MC LIMITS", 396, 220, 8, 190, 18},
    {1445, K::label, "+ OUTER", 397, 110, kRows[0] + 3, 105, 18},
    {bracketKey::plusOuter, K::field, "", 0, 220, kRows[0], 100, kRowHeight},
    {bracketKey::stepPlusOuter, K::field, "", 0, 415, kRows[0], 56, kRowHeight},
    {1446, K::label, "+ INNER", 398, 110, kRows[1] + 3, 105, 18},
    {bracketKey::plusInner, K::field, "", 0, 220, kRows[1], 100, kRowHeight},
    {bracketKey::stepPlusInner, K::field, "", 0, 415, kRows[1], 56, kRowHeight},
    {1447, K::label, "SETPOINT", 399, 110, kRows[2] + 3, 105, 18},
    {bracketKey::setpoint, K::field, "", 0, 220, kRows[2], 100, kRowHeight},
    {bracketKey::base, K::field, "", 0, 415, kRows[2], 56, kRowHeight},
    {1448, K::label, "- INNER", 400, 110, kRows[3] + 3, 105, 18},
    {bracketKey::minusInner, K::field, "", 0, 220, kRows[3], 100, kRowHeight},
    {bracketKey::stepMinusInner, K::field, "", 0, 415, kRows[3], 56, kRowHeight},
    {1449, K::label, "- OUTER", 401, 110, kRows[4] + 3, 105, 18},
    {bracketKey::minusOuter, K::field, "", 0, 220, kRows[4], 100, kRowHeight},
    {bracketKey::stepMinusOuter, K::field, "", 0, 415, kRows[4], 56, kRowHeight},
    {1450, K::label, "SPEED STEPS", 402, 415, 8, 168, 18},
    {1451, K::label, "BASE SPEED", 403, 475, kRows[1], 108, kRows[3] + kRowHeight - kRows[1]},
    {bracketKey::limitInc, K::button, "INCREASE", 8, 220, 185, 100, 40},
    {bracketKey::limitDec, K::button, "DECREASE", 9, 220, 232, 100, 40},
    {bracketKey::select, K::button, "SELECT", 404, 327, 185, 82, 87},
    {bracketKey::stepInc, K::button, "INCREASE", 8, 415, 185, 100, 40},
    {bracketKey::stepDec, K::button, "DECREASE", 9, 415, 232, 100, 40},
    {bracketKey::defaults, K::button, "DEFAULTS", 405, 20, 300, 140, 44},
    {bracketKey::accept, K::button, "ACCEPT", 4, 425, 300, 140, 44},
    {bracketKey::rangeNote, K::note, "", 0, 10, 185, 200, 100},
};

constexpr screen::DialogFace kFace = screen::DialogFace::moisture;

} // namespace

// The leading number identifies the dialog. For the keypad it matters in code: SetpointLogic asks
// its host for child 224, and MoistureSetpointDialog::openChild() compares against the same
// number.
const screen::DialogTemplate kSetpointTemplate{225, "MOISTURE SETPOINT - 26", 143, 125, 113, kSetpointControls, 0, 0,
                                               kFace, true};
const screen::DialogTemplate kKeypadTemplate{224, "MODIFY M/C SETPOINT", 144, 181, 156, kKeypadControls, 0, 0, kFace,
                                             true};
const screen::DialogTemplate kCalibrationTemplate{223, "MOISTURE SENSOR CALIBRATION - 13", 35, 280, 183,
                                                  kCalibrationControls, 0, 0, kFace, true};
const screen::DialogTemplate kBushelsTemplate{226, "UNLOAD BUSHELS SETUP SCREEN - 17", 97, 186, 159, kBushelsControls, 0,
                                              0, kFace, true};
const screen::DialogTemplate kBracketTemplate{435, "BRACKETED 5 SPEED MOISTURE CONTROL SETUP - 23", 395, 325, 214,
                                              kBracketControls, 0, 0, kFace, true};

// ---------------------------------------------------------------------------------
// 225

SetpointLogic::SetpointLogic(DryerState& s, screen::DialogHost& host, int entryMode)
    : DialogLogic(s, host), mode_(validEntryMode(entryMode) ? entryMode : mode::moistureSetpoint)
{
}

// Reading and storing use the same mode, so the number keeps its value although the two fields
// have opposite byte orders.
void SetpointLogic::open()
{
    // A keypad closed without ACCEPT must not send a value nobody chose: the pending
    // value starts as the dryer's own, unless a change is still on its way to it.
    if (!s_.flag(itemOf(mode_)))
        storePending(s_, mode_, receivedValue(s_, mode_));
}

// The two formats differ for small numbers: 5 shows as "00.5 %" while it is being typed and as
// "0.5 %" when it is the received value.
QString SetpointLogic::fieldText() const
{
    return typing_ ? keypadText(typed_) : setpointText(receivedValue(s_, mode_));
}

// This only stores the number; the label keeps its old text until refresh() runs, which
// MoistureSetpointDialog::showTyped() takes care of.
void SetpointLogic::showTyped(uint16_t value)
{
    typing_ = true;
    typed_ = value;
}

void SetpointLogic::refresh() { label(setpointKey::field, fieldText()); }

void SetpointLogic::command(int id)
{
    if (id == setpointKey::modify) {
        // Both members must be set before openChild(), which returns only after the keypad has
        // closed. While it runs, showTyped() comes back into this object with every key, and until
        // the first one the field's text is "00.0 %" and not a number from an earlier entry.
        typing_ = true;
        typed_ = 0;
        host_.openChild(224);
        // From here the field shows the received value again, so an accepted number appears in it
        // only once it is part of the received data.
        typing_ = false;
        // Whatever the keypad left in the pending value goes to the dryer.
        s_.raise(itemOf(mode_));
    } else if (id == setpointKey::exit) {
        finish(id);
    }
}

MoistureSetpointDialog::MoistureSetpointDialog(QWidget* parent, int entryMode)
    : Dialog(parent, kSetpointTemplate, [entryMode](DryerState& s, screen::DialogHost& h) {
          return std::make_unique<SetpointLogic>(s, h, entryMode);
      })
{
    // The keypad opens at the panel's top-left corner: the value it types into sits
    // right of it. This dialog goes 200 pixels right of the centre of its owner.
    placeWith([this] { return platform::dialogPositionOver(parentWidget(), size()) + QPoint(200, 0); });
}

void MoistureSetpointDialog::showTyped(uint16_t value)
{
    // The base class has to be named because this class declares its own private logic(), which
    // returns a const reference and hides the one that allows changes. The number goes into the
    // logic first, since refresh() builds the label text from it.
    static_cast<SetpointLogic&>(Dialog::logic()).showTyped(value);
    Dialog::logic().refresh();
    sync();
}

// The keypad lives on the stack for the length of exec(), so keypad_ is set only while it is open.
// It is handed entryMode(), the mode already checked by SetpointLogic, and not the constructor's
// argument, so both dialogs work on the same field even when an invalid mode was asked for.
int MoistureSetpointDialog::openChild(int dialogId)
{
    if (dialogId != 224)
        return Dialog::openChild(dialogId);
    MoistureKeypad keypad(this, entryMode());
    keypad_ = &keypad;
    const int result = keypad.exec();
    keypad_ = nullptr;
    return result;
}

// ---------------------------------------------------------------------------------
// 224

KeypadLogic::KeypadLogic(DryerState& s, screen::DialogHost& host, int entryMode, std::function<void(uint16_t)> typed)
    : DialogLogic(s, host), mode_(entryMode), typed_(std::move(typed))
{
}

// The owner is both the parent widget and the target of the typing callback. The plain pointer
// stays valid because the keypad is a local variable of the owner's openChild() and is gone before
// the owner is.
MoistureKeypad::MoistureKeypad(MoistureSetpointDialog* owner, int entryMode)
    : Dialog(owner, kKeypadTemplate, [owner, entryMode](DryerState& s, screen::DialogHost& h) {
          return std::make_unique<KeypadLogic>(s, h, entryMode, [owner](uint16_t v) { owner->showTyped(v); });
      })
{
    // The panel's top-left corner, so that the setpoint dialog stays in view beside it.
    placeWith([this] {
        // The direct parent is the setpoint dialog, so the loop climbs on through its parents to
        // the topmost widget. Mapping that widget's (0, 0) gives the corner in screen coordinates;
        // without a parent the screen origin is used.
        QWidget* root = parentWidget();
        while (root && root->parentWidget())
            root = root->parentWidget();
        return root ? root->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    });
}

void KeypadLogic::command(int id)
{
    // Digits build up a number in tenths: 1, 2, 3 gives 123, shown as "12.3 %". A digit that would
    // not fit in 16 bits leaves the entry as it was.
    if (const int d = digitOf(id); d >= 0) {
        entry_.digit(d);
    } else if (id == keypadKey::del) {
        entry_.erase();
    } else if (id == keypadKey::accept) {
        // ACCEPT writes the pending value and raises nothing itself; SetpointLogic::command()
        // raises the item after the keypad has closed. The early return skips the typing callback,
        // as the field is about to go back to the received value.
        storePending(s_, mode_, entry_.value);
        finish(id);
        return;
    } else {
        return;
    }
    // Digits and DELETE both end here, so the setpoint dialog's field follows the entry after each
    // of them.
    typed_(entry_.value);
}

// ---------------------------------------------------------------------------------
// 223

CalibrationDialog::CalibrationDialog(QWidget* parent)
    : Dialog(parent, kCalibrationTemplate,
             [](DryerState& s, screen::DialogHost& h) { return std::make_unique<CalibrationLogic>(s, h); })
{
    // One command moves an offset by a single tenth, so a larger correction relies on the button
    // repeating while it is held.
    registerRepeat(RepeatGroup::calibration, this);
}

// Each offset is copied twice: working_ is what the fields show, and the pending value is what
// ACCEPT compares and sends. Overwriting the pending value drops edits left by an earlier visit
// that ended without ACCEPT. Values are taken over as received, without being brought into range.
void CalibrationLogic::open()
{
    auto& s = s_;
    for (int i = 0; i < kOffsetCount; ++i) {
        const OffsetDef& o = kOffsets[i];
        const int16_t v = receivedOffset(s, o.offset);
        storePendingOffset(s, o.offset, v);
        working_[i] = v;
    }
}

void CalibrationLogic::refresh()
{
    for (int i = 0; i < kOffsetCount; ++i)
        label(kOffsets[i].field, offsetText(working_[i]));
}

void CalibrationLogic::command(int id)
{
    auto& s = s_;
    for (int i = 0; i < kOffsetCount; ++i) {
        const OffsetDef& o = kOffsets[i];
        // One table row serves both of its buttons, and the comparison with o.up gives the
        // direction. For the wet moisture offset at 5, id 1149 makes it 6, shown as "0.6", and id
        // 1150 makes it 4. Working and pending values are changed together so that the display and
        // what ACCEPT sends agree.
        if (id == o.down || id == o.up) {
            working_[i] = stepOffset(working_[i], id == o.up);
            storePendingOffset(s, o.offset, working_[i]);
            return;
        }
    }
    if (id == calibrationKey::accept) {
        for (const OffsetDef& o : kOffsets) {
            const int16_t v = pendingOffset(s, o.offset);
            // An offset is raised only if it differs from the value received by now and lies
            // within the limit on both sides. Stepping up and back down therefore sends nothing,
            // and a value that arrived out of range is not sent until it has been stepped back
            // inside.
            if (v != receivedOffset(s, o.offset) && v >= -kOffsetLimit && v <= kOffsetLimit)
                s.raise(o.item);
        }
        finish(id);
    } else if (id == calibrationKey::help) {
        host_.showHelp("MoistSensorCalibHelp.txt", kHelpCharacters, 362);
    }
}

screen::DrawList CalibrationLogic::drawing() const { return CalibrationDialog::readings(s_); }

// Everything comes from the state passed in, so the readings can be drawn without a dialog object.
// The rectangles end at x = 260 and the offset controls start at 270, which keeps the text clear
// of them.
screen::DrawList CalibrationDialog::readings(const DryerState& s)
{
    screen::DrawList d;
    const screen::FontSpec font = screen::tahoma(16, 400);
    const QColor ink = screen::colour::midnightBlue;
    // Moisture is an unsigned number of tenths, with the whole part padded to two places: 153
    // gives "15.3 %" and 85 gives " 8.5 %".
    auto moistureLine = [&](int value) {
        return screen::T(38) + QString::asprintf(":  %2d.%1d %%", value / 10, value % 10);
    };
    auto temperatureLine = [&](int16_t value) { return screen::T(39) + QStringLiteral(": ") + signedTenths(value) + QStringLiteral(" F"); };
    d.text(screen::T(36), 36, rectLTRB(10, 0, 260, 25), font, screen::colour::black);
    d.text(moistureLine(s.be16(off::moistureIn)), 38, rectLTRB(10, 25, 260, 50), font, ink);
    // The cast makes the 16-bit word signed before it is formatted. A raw 0xFFF6 is -10 and prints
    // as "-1.0 F"; without the cast it would print as 6552.6.
    d.text(temperatureLine(static_cast<int16_t>(s.be16(off::value195))), 39, rectLTRB(10, 50, 260, 75), font, ink);
    d.text(screen::T(37), 37, rectLTRB(10, 130, 260, 155), font, screen::colour::black);
    d.text(moistureLine(s.be16(off::moistureOut)), 38, rectLTRB(10, 155, 260, 180), font, ink);
    d.text(temperatureLine(static_cast<int16_t>(s.be16(off::dischargeGrainTemp))), 39, rectLTRB(10, 180, 260, 205),
           font, ink);
    return d;
}

// ---------------------------------------------------------------------------------
// 226

BushelsDialog::BushelsDialog(QWidget* parent)
    : Dialog(parent, kBushelsTemplate,
             [](DryerState& s, screen::DialogHost& h) { return std::make_unique<BushelsLogic>(s, h); })
{
    registerRepeat(RepeatGroup::setpointStep, this);
}

void BushelsLogic::open()
{
    auto& s = s_;
    const uint8_t received = s.u8(off::bushelSetup163);
    // The pending byte starts inside the range, so stepping begins from an allowed value. If
    // clamping changed it, it already differs from the received byte, and ACCEPT raises the item
    // without any button having been pressed.
    s.setPending(off::bushelSetup163, multiplierIntoRange(received));
    label(bushelKey::rangeNote, QString::fromLatin1(kBroughtIntoRangeNote));
    show({bushelKey::rangeNote}, multiplierIntoRange(received) != received);
}

void BushelsLogic::command(int id)
{
    auto& s = s_;
    switch (id) {
    case bushelKey::increase:
    case bushelKey::decrease:
        // There is no separate working copy: the pending byte is stepped in place and refresh()
        // shows it. At either end of the range the step returns the same value.
        s.setPending(off::bushelSetup163, stepMultiplier(s.pendingU8(off::bushelSetup163), id == bushelKey::increase));
        break;
    case bushelKey::accept: {
        // The comparison is with the received byte, so INCREASE followed by DECREASE leaves
        // nothing to send.
        if (s.pendingU8(off::bushelSetup163) != s.u8(off::bushelSetup163))
            s.raise(itemBushelSetup163);
        finish(id);
        break;
    }
    case bushelKey::clear:
        // Only an explicit Yes clears the counter; No, Cancel or closing the box changes nothing.
        // The request is queued at once and does not wait for ACCEPT, and the dialog stays open.
        if (host_.ask({QStringLiteral(" TOTAL BUSHEL COUNTER"), QStringLiteral("Do you wish to ZERO total bushels?"),
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question,
                       QStringLiteral("MessageBox")}) == QMessageBox::Yes) {
            // The bit is added to the pending control byte, so whatever else is already set in it
            // is kept.
            s.setPending(off::counterControl, static_cast<uint8_t>(s.pendingU8(off::counterControl) | bits::counterControl::zeroBushelCounter));
            s.raise(itemCounterControl);
        }
        break;
    case bushelKey::help:
        host_.showHelp("BphCalibHelp.txt", kHelpCharacters, 363);
        break;
    default:
        break;
    }
}

// The multiplier comes from the pending byte and follows the buttons, while the total comes from
// received data. After CLEAR the old total stays until a new counter value has been received.
void BushelsLogic::refresh()
{
    const auto& s = s_;
    label(bushelKey::multiplier, multiplierText(s.pendingU8(off::bushelSetup163)));
    label(bushelKey::total, totalBushelsText(s.le32(off::totalBushelCounter)));
}

// ---------------------------------------------------------------------------------
// 435

Pair& BracketDialog::selectedPair()
{
    static Pair p = Pair::outer;
    return p;
}

BracketDialog::BracketDialog(QWidget* parent)
    : Dialog(parent, kBracketTemplate,
             [](DryerState& s, screen::DialogHost& h) { return std::make_unique<BracketLogic>(s, h); })
{
    // The pointer is used unchecked, so row 1451 has to stay in kBracketControls; findChild()
    // returns null for a name it does not find.
    auto* base = findChild<QLabel*>(screen::controlName(1451), Qt::FindDirectChildrenOnly);
    base->setWordWrap(true);
    base->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Centred, 20 pixels higher when there is room.
    placeWith([this] {
        QPoint at = platform::dialogPositionOver(parentWidget(), size());
        // A position 12 pixels from the top becomes 0 and not -8, so the title bar is not pushed
        // off the upper edge.
        at.setY(std::max(0, at.y() - 20));
        return at;
    });
}

void BracketLogic::open()
{
    auto& s = s_;
    // A change of the mode on its way (the continuous flow setup queues it at once) is
    // what the brackets are for.
    if (!s.flag(itemMoistureControlMode))
        s.setPending(off::moistureControlMode, s.u8(off::moistureControlMode));
    // The control mode has to be settled before this point, because moistureMode() reads the
    // pending mode and the limits depend on it. In moisture mode a received outer limit of 40
    // becomes 30, which is stored as pending and makes the note appear.
    const Bracket received = receivedBracket(s);
    const Bracket inRange = bracketIntoRange(received, moistureMode());
    storePendingBracket(s, inRange);
    label(bracketKey::rangeNote, QString::fromLatin1(kBroughtIntoRangeNote));
    show({bracketKey::rangeNote}, !(inRange == received));
    label(bracketKey::typeLabel,
          screen::textOr(temperatureFiveSpeeds(s.pendingU8(off::moistureControlMode)) ? 39 : 38, "MOISTURE"));
}

// The pending mode is used and not the received one, so a mode change still on its way already
// selects the limits and units here.
bool BracketLogic::moistureMode() const
{
    return moistureBrackets(s_.pendingU8(off::moistureControlMode));
}

void BracketLogic::command(int id)
{
    auto& s = s_;
    const bool moisture = moistureMode();
    Pair& pair = BracketDialog::selectedPair();
    const Bracket before = pendingBracket(s);
    // The step functions take a bracket by value and return the result, so b can be compared with
    // before at the end to see whether the press had any effect.
    Bracket b = before;
    switch (id) {
    case bracketKey::limitInc: b = limitUp(b, pair, moisture); break;
    case bracketKey::limitDec: b = limitDown(b, pair, moisture); break;
    case bracketKey::stepInc: b = stepUp(b, pair); break;
    case bracketKey::stepDec: b = stepDown(b, pair); break;
    case bracketKey::defaults: b = bracketDefaults(b, moisture); break;
    case bracketKey::select:
        // pair is a reference to the shared selection, so this switches it for the buttons and the
        // marks alike. No bracket value changes, hence the early return.
        pair = pair == Pair::outer ? Pair::inner : Pair::outer;
        return;
    case bracketKey::accept: {
        const Bracket got = receivedBracket(s);
        // The values, the received bytes and the items are listed in the same order and must stay
        // so, since one index runs through all three. With {6, 3, 6, 3} received and {7, 3, 6, 3}
        // pending, only itemMcBracket0 is raised.
        const uint8_t want[4] = {b.outer, b.inner, b.outerStep, b.innerStep};
        const uint8_t have[4] = {got.outer, got.inner, got.outerStep, got.innerStep};
        const Item items[4] = {itemMcBracket0, itemMcBracket1, itemMcBracket2, itemMcBracket3};
        for (int i = 0; i < 4; ++i)
            if (want[i] != have[i])
                s.raise(items[i]);
        finish(id);
        return;
    }
    default:
        return;
    }
    // A press that a limit stopped, or DEFAULTS on a bracket that already has them, does not count
    // as a change. Once set, changed_ stays set for the life of this dialog and affects how
    // bracketTexts() writes temperature limits.
    if (!(b == before)) {
        storePendingBracket(s, b);
        changed_ = true;
    }
}

screen::DrawList BracketLogic::drawing() const
{
    screen::DrawList d;
    const bool outer = BracketDialog::selectedPair() == Pair::outer;
    // Each y is the middle of a row, its top in kRows plus 12: 30 and 140 give 42 and 152 for the
    // outer pair, 55 and 115 give 67 and 127 for the inner one. The lines run from 325 to 412, in
    // the gap between the limit fields ending at 320 and the step fields starting at 415.
    for (int y : outer ? std::array<int, 2>{42, 152} : std::array<int, 2>{67, 127})
        d.line({325, y}, {412, y}, 3, screen::colour::markRed);
    return d;
}

void BracketLogic::showTexts()
{
    const auto& s = s_;
    const BracketTexts t = bracketTexts(s, pendingBracket(s), moistureMode(), changed_);
    // The table points into t and copies no strings, so it must not outlive t.
    const std::pair<int, const QString*> texts[] = {
        {bracketKey::setpoint, &t.setpoint},         {bracketKey::plusOuter, &t.plusOuter},
        {bracketKey::plusInner, &t.plusInner},       {bracketKey::minusInner, &t.minusInner},
        {bracketKey::minusOuter, &t.minusOuter},     {bracketKey::stepPlusOuter, &t.stepPlusOuter},
        {bracketKey::stepPlusInner, &t.stepPlusInner}, {bracketKey::base, &t.base},
        {bracketKey::stepMinusInner, &t.stepMinusInner}, {bracketKey::stepMinusOuter, &t.stepMinusOuter},
    };
    for (const auto& [id, text] : texts)
        label(id, *text);
}

// ---------------------------------------------------------------------------------

int openMoistureSetpoint(QWidget* owner, int entryMode)
{
    // The requested mode is recorded before the dialog is built and remains after it closes. The
    // dialog works with its own checked copy, which falls back to the moisture setpoint for an
    // unknown mode.
    valueEntryMode() = entryMode;
    MoistureSetpointDialog d(owner, entryMode);
    return d.exec();
}

int openCalibration(QWidget* owner)
{
    CalibrationDialog d(owner);
    return d.exec();
}

int openBushels(QWidget* owner)
{
    BushelsDialog d(owner);
    return d.exec();
}

// Every call builds a new dialog, so the changed mark starts cleared, while the selected pair
// carries over from the last visit.
int openBracketSetup(QWidget* owner)
{
    BracketDialog d(owner);
    return d.exec();
}

} // namespace moisture
