#include "MoistureDialogs.h"

#include "MoistureHooks.h"

#include "Helpers.h"
#include "MessageBox.h"
#include "Palette.h"
#include "TemplateDialog.h"

#include "PanelDialog.h"
#include "Text.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

namespace moisture {

using namespace dryer;
using screen::rectLTRB;

Hooks& hooks()
{
    static Hooks h;
    return h;
}

namespace {

void registerRepeat(RepeatGroup group, QWidget* dialog)
{
    if (hooks().registerRepeatDialog)
        hooks().registerRepeatDialog(group, dialog);
}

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
    const int a = value < 0 ? -value : value;
    return QString::asprintf("%s%d.%1d", value < 0 ? "-" : "", a / 10, a % 10);
}

} // namespace

// ---------------------------------------------------------------------------------
// 225

MoistureSetpointDialog::MoistureSetpointDialog(QWidget* parent, int entryMode)
    : TemplateDialog(parent, 225, "MOISTURE SETPOINT - 26", 125, 113),
      mode_(validEntryMode(entryMode) ? entryMode : mode::moistureSetpoint)
{
    // The keypad opens at the panel's top-left corner: the value it types into sits
    // right of it.
    addField(setpointKey::field, QRect(124, 15, 94, 36));
    addButton(setpointKey::modify, "MODIFY SETPOINT", QRect(8, 70, 210, 44));
    addButton(setpointKey::exit, "EXIT", QRect(8, 130, 210, 44));
    // 200 pixels right of the centre of its owner.
    placeWith([this] { return platform::dialogPositionOver(parentWidget(), size()) + QPoint(200, 0); });
    // A keypad closed without ACCEPT must not send a value nobody chose: the pending
    // value starts as the dryer's own, unless a change is still on its way to it.
    if (!dryerState().flag(itemOf(mode_)))
        storePending(dryerState(), mode_, receivedValue(dryerState(), mode_));
    field(setpointKey::field)->setText(fieldText());
}

QString MoistureSetpointDialog::fieldText() const
{
    return typing_ ? keypadText(typed_) : setpointText(receivedValue(dryerState(), mode_));
}

void MoistureSetpointDialog::showTyped(uint16_t value)
{
    typing_ = true;
    typed_ = value;
    field(setpointKey::field)->setText(fieldText());
}

void MoistureSetpointDialog::command(int id)
{
    if (id == setpointKey::modify) {
        MoistureKeypad keypad(this, mode_);
        keypad_ = &keypad;
        typing_ = true;
        typed_ = 0;
        keypad.exec();
        keypad_ = nullptr;
        typing_ = false;
        // Whatever the keypad left in the pending value goes to the dryer.
        dryerState().raise(itemOf(mode_));
        update();
    } else if (id == setpointKey::exit) {
        done(id);
    }
}

void MoistureSetpointDialog::paintEvent(QPaintEvent* e)
{
    setCaption(143, "MOISTURE SETPOINT - 26");
    setControlText(setpointKey::modify, 144);
    setControlText(setpointKey::exit, 145);
    if (QLabel* f = field(setpointKey::field); f->text() != fieldText())
        f->setText(fieldText());
    TemplateDialog::paintEvent(e);
}

// ---------------------------------------------------------------------------------
// 224

MoistureKeypad::MoistureKeypad(MoistureSetpointDialog* owner, int entryMode)
    : TemplateDialog(owner, 224, "MODIFY M/C SETPOINT", 181, 156), owner_(owner), mode_(entryMode)
{
    struct Key {
        int id;
        const char* label;
        QRect rect;
    };
    // ACCEPT is as wide as its longest translation ("ÜBERNEHMEN") needs.
    const Key keys[] = {
        {1157, "7", QRect(10, 15, 62, 55)},   {1158, "8", QRect(78, 15, 62, 55)},
        {1159, "9", QRect(146, 15, 62, 55)},  {1160, "4", QRect(10, 78, 62, 55)},
        {1161, "5", QRect(78, 78, 62, 55)},   {1162, "6", QRect(146, 78, 62, 55)},
        {1163, "1", QRect(10, 141, 62, 55)},  {1164, "2", QRect(78, 141, 62, 55)},
        {1165, "3", QRect(146, 141, 62, 55)}, {1166, "0", QRect(10, 204, 62, 55)},
        {1167, "DELETE", QRect(78, 204, 130, 55)}, {1168, "ACCEPT", QRect(216, 15, 100, 244)},
    };
    for (const Key& k : keys)
        addButton(k.id, k.label, k.rect);
    setCaption(144, "MODIFY M/C SETPOINT");
    setControlText(keypadKey::del, 141);
    setControlText(keypadKey::accept, 4);
    // The panel's top-left corner, so that the setpoint dialog stays in view beside it.
    placeWith([this] {
        QWidget* root = parentWidget();
        while (root && root->parentWidget())
            root = root->parentWidget();
        return root ? root->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    });
}

void MoistureKeypad::command(int id)
{
    if (const int d = digitOf(id); d >= 0) {
        entry_.digit(d);
    } else if (id == keypadKey::del) {
        entry_.erase();
    } else if (id == keypadKey::accept) {
        storePending(dryerState(), mode_, entry_.value);
        done(id);
        return;
    } else {
        return;
    }
    owner_->showTyped(entry_.value);
}

// ---------------------------------------------------------------------------------
// 223

CalibrationDialog::CalibrationDialog(QWidget* parent)
    : TemplateDialog(parent, 223, "MOISTURE SENSOR CALIBRATION - 13", 280, 183)
{
    const char* const labels[kOffsetCount] = {"WET MOIST OFFSET", "DRY MOIST OFFSET", "WET TEMP OFFSET",
                                              "DRY TEMP OFFSET"};
    auto& s = dryerState();
    for (int i = 0; i < kOffsetCount; ++i) {
        const OffsetDef& o = kOffsets[i];
        const int y = 4 + 64 * i;
        addLabel(o.label, labels[i], QRect(270, y, 230, 18));
        addButton(o.down, "<<<", QRect(270, y + 20, 60, 38));
        addField(o.field, QRect(336, y + 20, 100, 38));
        addButton(o.up, ">>>", QRect(442, y + 20, 60, 38));
        const int16_t v = receivedOffset(s, o.offset);
        storePendingOffset(s, o.offset, v);
        working_[i] = v;
    }
    addButton(calibrationKey::help, "HELP", QRect(20, 262, 110, 44));
    addButton(calibrationKey::accept, "ACCEPT", QRect(380, 262, 110, 44));
    for (int i = 0; i < kOffsetCount; ++i)
        setControlText(kOffsets[i].label, kOffsets[i].labelString);
    showOffsets();
    registerRepeat(RepeatGroup::calibration, this);
}

void CalibrationDialog::showOffsets()
{
    for (int i = 0; i < kOffsetCount; ++i)
        field(kOffsets[i].field)->setText(offsetText(working_[i]));
}

void CalibrationDialog::command(int id)
{
    auto& s = dryerState();
    for (int i = 0; i < kOffsetCount; ++i) {
        const OffsetDef& o = kOffsets[i];
        if (id == o.down || id == o.up) {
            working_[i] = stepOffset(working_[i], id == o.up);
            storePendingOffset(s, o.offset, working_[i]);
            showOffsets();
            return;
        }
    }
    if (id == calibrationKey::accept) {
        for (const OffsetDef& o : kOffsets) {
            const int16_t v = pendingOffset(s, o.offset);
            if (v != receivedOffset(s, o.offset) && v >= -kOffsetLimit && v <= kOffsetLimit)
                s.raise(o.item);
        }
        done(id);
    } else if (id == calibrationKey::help) {
        screen::showHelpFile(this, "MoistSensorCalibHelp.txt", 362);
    }
}

screen::DrawList CalibrationDialog::readings(const DryerState& s)
{
    screen::DrawList d;
    const screen::FontSpec font = screen::tahoma(16, 400);
    const QColor ink = screen::colour::midnightBlue;
    auto moistureLine = [&](int value) {
        return screen::T(38) + QString::asprintf(":  %2d.%1d %%", value / 10, value % 10);
    };
    auto temperatureLine = [&](int16_t value) { return screen::T(39) + QStringLiteral(": ") + signedTenths(value) + QStringLiteral(" F"); };
    d.text(screen::T(36), 36, rectLTRB(10, 0, 260, 25), font, screen::colour::black);
    d.text(moistureLine(s.be16(off::moistureIn)), 38, rectLTRB(10, 25, 260, 50), font, ink);
    d.text(temperatureLine(static_cast<int16_t>(s.be16(off::value195))), 39, rectLTRB(10, 50, 260, 75), font, ink);
    d.text(screen::T(37), 37, rectLTRB(10, 130, 260, 155), font, screen::colour::black);
    d.text(moistureLine(s.be16(off::moistureOut)), 38, rectLTRB(10, 155, 260, 180), font, ink);
    d.text(temperatureLine(static_cast<int16_t>(s.be16(off::dischargeGrainTemp))), 39, rectLTRB(10, 180, 260, 205),
           font, ink);
    return d;
}

void CalibrationDialog::paintEvent(QPaintEvent*)
{
    setCaption(35, "MOISTURE SENSOR CALIBRATION - 13");
    setControlText(calibrationKey::help, 3);
    setControlText(calibrationKey::accept, 4);
    QPainter p(this);
    p.fillRect(rect(), screen::colour::silver);
    screen::paint(p, readings(dryerState()), platform::clientRect(this));
}

// ---------------------------------------------------------------------------------
// 226

BushelsDialog::BushelsDialog(QWidget* parent) : TemplateDialog(parent, 226, "UNLOAD BUSHELS SETUP SCREEN - 17", 186, 159)
{
    addLabel(1377, "Bushels Per Hour Adjust", QRect(12, 6, 310, 18));
    addField(bushelKey::multiplier, QRect(12, 28, 120, 40));
    addButton(bushelKey::increase, "INCREASE", QRect(142, 28, 88, 40));
    addButton(bushelKey::decrease, "DECREASE", QRect(236, 28, 88, 40));
    addLabel(1378, "Total Bushel Counter", QRect(12, 92, 310, 18));
    addField(bushelKey::total, QRect(12, 114, 160, 40));
    addButton(bushelKey::clear, "CLEAR", QRect(184, 114, 140, 40));
    addButton(bushelKey::help, "HELP", QRect(12, 204, 120, 44));
    addButton(bushelKey::accept, "ACCEPT", QRect(204, 204, 120, 44));
    auto& s = dryerState();
    const uint8_t received = s.u8(off::bushelSetup163);
    s.setPending(off::bushelSetup163, multiplierIntoRange(received));
    // The operator sees why ACCEPT sends a value that was not touched.
    addNote(bushelKey::rangeNote, kBroughtIntoRangeNote, QRect(12, 158, 312, 40), multiplierIntoRange(received) != received);
    field(bushelKey::multiplier)->setText(multiplierText(s.pendingU8(off::bushelSetup163)));
    field(bushelKey::total)->setText(totalBushelsText(s.le32(off::totalBushelCounter)));
    registerRepeat(RepeatGroup::setpointStep, this);
}

void BushelsDialog::command(int id)
{
    auto& s = dryerState();
    switch (id) {
    case bushelKey::increase:
    case bushelKey::decrease:
        s.setPending(off::bushelSetup163, stepMultiplier(s.pendingU8(off::bushelSetup163), id == bushelKey::increase));
        field(bushelKey::multiplier)->setText(multiplierText(s.pendingU8(off::bushelSetup163)));
        break;
    case bushelKey::accept: {
        if (s.pendingU8(off::bushelSetup163) != s.u8(off::bushelSetup163))
            s.raise(itemBushelSetup163);
        done(id);
        break;
    }
    case bushelKey::clear:
        if (screen::messageBox(this, QStringLiteral("Do you wish to ZERO total bushels?"),
                       QStringLiteral(" TOTAL BUSHEL COUNTER"),
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                       QMessageBox::Question) == QMessageBox::Yes) {
            s.setPending(off::counterControl, static_cast<uint8_t>(s.pendingU8(off::counterControl) | bits::counterControl::zeroBushelCounter));
            s.raise(itemCounterControl);
        }
        break;
    case bushelKey::help:
        screen::showHelpFile(this, "BphCalibHelp.txt", 363);
        break;
    default:
        break;
    }
}

void BushelsDialog::paintEvent(QPaintEvent* e)
{
    setCaption(97, "UNLOAD BUSHELS SETUP SCREEN - 17");
    setControlText(1377, 98);
    setControlText(bushelKey::clear, 99);
    setControlText(1378, 100);
    setControlText(bushelKey::increase, 8);
    setControlText(bushelKey::decrease, 9);
    setControlText(bushelKey::accept, 4);
    setControlText(bushelKey::help, 3);
    const auto& s = dryerState();
    field(bushelKey::multiplier)->setText(multiplierText(s.pendingU8(off::bushelSetup163)));
    field(bushelKey::total)->setText(totalBushelsText(s.le32(off::totalBushelCounter)));
    TemplateDialog::paintEvent(e);
}

// ---------------------------------------------------------------------------------
// 435

namespace {

// Rows of the two columns (client pixels); the marks of a pair run along its rows.
constexpr int kRowHeight = 25;
constexpr int kRows[5] = {30, 55, 85, 115, 140}; // + outer, + inner, middle, - inner, - outer

} // namespace

Pair& BracketDialog::selectedPair()
{
    static Pair p = Pair::outer;
    return p;
}

BracketDialog::BracketDialog(QWidget* parent)
    : TemplateDialog(parent, 435, "BRACKETED 5 SPEED MOISTURE CONTROL SETUP - 23", 325, 214)
{
    auto& s = dryerState();
    // A change of the mode on its way (the continuous flow setup queues it at once) is
    // what the brackets are for.
    if (!s.flag(itemMoistureControlMode))
        s.setPending(off::moistureControlMode, s.u8(off::moistureControlMode));
    const Bracket received = receivedBracket(s);
    const Bracket inRange = bracketIntoRange(received, moistureMode());
    storePendingBracket(s, inRange);

    addLabel(bracketKey::typeLabel, "MOISTURE", QRect(10, 4, 200, 18));
    // The column heads run over the gap where the marks are drawn, and the base speed
    // label wraps beside the narrow step fields: the 18 characters the texts may have.
    addLabel(1444, "MC LIMITS", QRect(220, 8, 190, 18));
    const int labels[5] = {1445, 1446, 1447, 1448, 1449};
    const char* const labelTexts[5] = {"+ OUTER", "+ INNER", "SETPOINT", "- INNER", "- OUTER"};
    const int limits[5] = {bracketKey::plusOuter, bracketKey::plusInner, bracketKey::setpoint, bracketKey::minusInner,
                           bracketKey::minusOuter};
    const int steps[5] = {bracketKey::stepPlusOuter, bracketKey::stepPlusInner, bracketKey::base,
                          bracketKey::stepMinusInner, bracketKey::stepMinusOuter};
    for (int r = 0; r < 5; ++r) {
        addLabel(labels[r], labelTexts[r], QRect(110, kRows[r] + 3, 105, 18));
        addField(limits[r], QRect(220, kRows[r], 100, kRowHeight));
        addField(steps[r], QRect(415, kRows[r], 56, kRowHeight));
    }
    addLabel(1450, "SPEED STEPS", QRect(415, 8, 168, 18));
    QLabel* base = addLabel(1451, "BASE SPEED", QRect(475, kRows[1], 108, kRows[3] + kRowHeight - kRows[1]));
    base->setWordWrap(true);
    base->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    addButton(bracketKey::limitInc, "INCREASE", QRect(220, 185, 100, 40));
    addButton(bracketKey::limitDec, "DECREASE", QRect(220, 232, 100, 40));
    addButton(bracketKey::select, "SELECT", QRect(327, 185, 82, 87));
    addButton(bracketKey::stepInc, "INCREASE", QRect(415, 185, 100, 40));
    addButton(bracketKey::stepDec, "DECREASE", QRect(415, 232, 100, 40));
    addButton(bracketKey::defaults, "DEFAULTS", QRect(20, 300, 140, 44));
    addButton(bracketKey::accept, "ACCEPT", QRect(425, 300, 140, 44));
    addNote(bracketKey::rangeNote, kBroughtIntoRangeNote, QRect(10, 185, 200, 100), !(inRange == received));
    setControlText(bracketKey::typeLabel, temperatureFiveSpeeds(s.pendingU8(off::moistureControlMode)) ? 39 : 38);
    showTexts();
    // Centred, 20 pixels higher when there is room.
    placeWith([this] {
        QPoint at = platform::dialogPositionOver(parentWidget(), size());
        at.setY(std::max(0, at.y() - 20));
        return at;
    });
}

bool BracketDialog::moistureMode() const
{
    return moistureBrackets(dryerState().pendingU8(off::moistureControlMode));
}

void BracketDialog::command(int id)
{
    auto& s = dryerState();
    const bool moisture = moistureMode();
    Pair& pair = selectedPair();
    const Bracket before = pendingBracket(s);
    Bracket b = before;
    switch (id) {
    case bracketKey::limitInc: b = limitUp(b, pair, moisture); break;
    case bracketKey::limitDec: b = limitDown(b, pair, moisture); break;
    case bracketKey::stepInc: b = stepUp(b, pair); break;
    case bracketKey::stepDec: b = stepDown(b, pair); break;
    case bracketKey::defaults: b = bracketDefaults(b, moisture); break;
    case bracketKey::select:
        pair = pair == Pair::outer ? Pair::inner : Pair::outer;
        update();
        return;
    case bracketKey::accept: {
        const Bracket got = receivedBracket(s);
        const uint8_t want[4] = {b.outer, b.inner, b.outerStep, b.innerStep};
        const uint8_t have[4] = {got.outer, got.inner, got.outerStep, got.innerStep};
        const Item items[4] = {itemMcBracket0, itemMcBracket1, itemMcBracket2, itemMcBracket3};
        for (int i = 0; i < 4; ++i)
            if (want[i] != have[i])
                s.raise(items[i]);
        done(id);
        return;
    }
    default:
        return;
    }
    if (!(b == before)) {
        storePendingBracket(s, b);
        changed_ = true;
    }
    showTexts();
    update();
}

screen::DrawList BracketDialog::marks() const
{
    screen::DrawList d;
    const bool outer = selectedPair() == Pair::outer;
    for (int y : outer ? std::array<int, 2>{42, 152} : std::array<int, 2>{67, 127})
        d.line({325, y}, {412, y}, 3, screen::colour::markRed);
    return d;
}

void BracketDialog::paintEvent(QPaintEvent*)
{
    setCaption(395, "BRACKETED 5 SPEED MOISTURE CONTROL SETUP - 23");
    const int labels[] = {1444, 1445, 1446, 1447, 1448, 1449, 1450};
    for (int i = 0; i < 7; ++i)
        setControlText(labels[i], 396 + i);
    setControlText(1451, 403);
    setControlText(bracketKey::limitInc, 8);
    setControlText(bracketKey::stepInc, 8);
    setControlText(bracketKey::limitDec, 9);
    setControlText(bracketKey::stepDec, 9);
    setControlText(bracketKey::select, 404);
    setControlText(bracketKey::defaults, 405);
    setControlText(bracketKey::accept, 4);

    showTexts();
    QPainter p(this);
    p.fillRect(rect(), screen::colour::silver);
    screen::paint(p, marks(), platform::clientRect(this));
}

void BracketDialog::showTexts()
{
    const auto& s = dryerState();
    const BracketTexts t = bracketTexts(s, pendingBracket(s), moistureMode(), changed_);
    const std::pair<int, const QString*> texts[] = {
        {bracketKey::setpoint, &t.setpoint},         {bracketKey::plusOuter, &t.plusOuter},
        {bracketKey::plusInner, &t.plusInner},       {bracketKey::minusInner, &t.minusInner},
        {bracketKey::minusOuter, &t.minusOuter},     {bracketKey::stepPlusOuter, &t.stepPlusOuter},
        {bracketKey::stepPlusInner, &t.stepPlusInner}, {bracketKey::base, &t.base},
        {bracketKey::stepMinusInner, &t.stepMinusInner}, {bracketKey::stepMinusOuter, &t.stepMinusOuter},
    };
    for (const auto& [id, text] : texts)
        if (field(id)->text() != *text)
            field(id)->setText(*text);
}

// ---------------------------------------------------------------------------------

int openMoistureSetpoint(QWidget* owner, int entryMode)
{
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

int openBracketSetup(QWidget* owner)
{
    BracketDialog d(owner);
    return d.exec();
}

} // namespace moisture
