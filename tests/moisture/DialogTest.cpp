// The moisture and auto-start dialogs driven as an operator drives them: touches on
// their buttons, the items they queue and the values they leave pending.
#include "tests/setup/SetupFixture.h"

#include "moisture/AutoStart.h"
#include "moisture/MoistureDialogs.h"
#include "moisture/MoistureHooks.h"
#include "moisture/MoistureScreens.h"

#include "logs/ShutdownHistory.h"

#include "screen/Dialogs.h"
#include "link/Effects.h"
#include "screen/Palette.h"
#include "platform/WindowMetrics.h"
#include "screen/ScreenHub.h"
#include "setup/SetpointScreens.h"

#include <QDir>
#include <QLabel>
#include <QPaintEvent>

using namespace moisture;
using setuptest::ModalScript;
using setuptest::touch;
namespace off = dryer::off;

namespace {

// Opens the real moisture and auto-start dialogs and works them by touching their buttons. Because
// an opened dialog blocks its caller, each test hands ModalScript one step per expected modal
// window; the steps run inside the nested event loops, and run() returns once the dialogs have
// closed. Values shown on screen are captured within a step, while pending bytes and raised items
// are mostly checked afterwards. The screen hub, hooks and auto-start state are shared between
// tests, so the fixture puts them back to defaults.
class MoistureDialogs : public setuptest::SetupFixture {
protected:
    void SetUp() override
    {
        SetupFixture::SetUp();
        installMoistureScreens();
        // The auto-start state is shared by the whole process; without a fresh one, what an
        // earlier test did in its run would still count here.
        autoStartState() = AutoStartState{};
        setup::autoStartConfigActive() = false;
        hooks() = Hooks{};
    }
    // What the shutdown history holds, newest first.
    std::vector<logs::ShutdownRow> history()
    {
        EXPECT_TRUE(logs::flushShutdownRecords(std::chrono::seconds(5)));
        std::vector<logs::ShutdownRow> rows;
        EXPECT_TRUE(logs::fillShutdownList(rows, 2));
        return rows;
    }
    void TearDown() override
    {
        // Tests put pointers to local windows and lambdas over local counters into the hub. They
        // must go before another test can reach them.
        screens::hub() = screens::Hub{};
        hooks() = Hooks{};
        SetupFixture::TearDown();
    }
    // Buttons carry their control id in decimal as the object name. An id that is not a button of
    // this dialog gives null.
    QPushButton* key(QWidget* dialog, int id) { return dialog->findChild<QPushButton*>(QString::number(id)); }
    QString fieldText(QWidget* dialog, int id)
    {
        auto* f = dialog->findChild<QLabel*>(QString::number(id));
        // A missing field gives a text no dialog shows, so a wrong id fails the comparison instead
        // of passing as an empty field.
        return f ? f->text() : QStringLiteral("<none>");
    }
    void press(QWidget* dialog, int id)
    {
        touch(key(dialog, id));
        // Runs the event loop briefly, so work the touch has queued is done before the next line
        // reads a field or presses again.
        QTest::qWait(1);
    }
    // Stores a value as received, high byte first. Negative values work through the masks: -99 &
    // 0xFFFF is 0xFF9D, stored as 0xFF, 0x9D.
    void setBe16(int offset, int v)
    {
        setStatus(offset, static_cast<uint8_t>((v >> 8) & 0xFF));
        setStatus(offset + 1, static_cast<uint8_t>(v & 0xFF));
    }
    bool raised(uint16_t address) const
    {
        for (size_t i = 0; i < dryer::kItemCount; ++i)
            if (dryer::kItems[i].address == address && dryer::dryerState().flag(static_cast<dryer::Item>(i)))
                return true;
        return false;
    }
    QWidget owner;
};

} // namespace

// Mode 3 from the main window: 1, 5, 5 shows 15.5 %, DELETE 01.5 %, ACCEPT stores 15
// high byte first and the setpoint dialog queues 0x0C7 when the keypad has closed.
TEST_F(MoistureDialogs, SetpointKeypadInMode3)
{
    setBe16(off::moistureSetpoint, 160);
    QString afterDigits, afterDelete, shownBefore;
    bool flagWhileTyping = true;
    // The first step belongs to the setpoint dialog and the second to the keypad, which opens
    // while the first dialog's MODIFY is still being handled.
    ModalScript script({
        [&](QWidget* d) {
            shownBefore = fieldText(d, 1146);
            EXPECT_EQ(d->objectName(), "225");
            touch(key(d, setpointKey::modify));
        },
        [&](QWidget* k) {
            EXPECT_EQ(k->objectName(), "224");
            // The typed number is shown in the setpoint dialog, the keypad's parent, so the fields
            // are read from there.
            QWidget* setpoint = k->parentWidget();
            for (int id : {1163, 1161, 1161})
                press(k, id);
            afterDigits = fieldText(setpoint, 1146);
            // DELETE drops the last digit: 155 becomes 15 tenths, which is shown with two places
            // before the point as 01.5.
            press(k, keypadKey::del);
            afterDelete = fieldText(setpoint, 1146);
            flagWhileTyping = dryer::dryerState().flag(dryer::itemMoistureSetpoint);
            press(k, keypadKey::accept);
            // EXIT can be reached only after the keypad has closed and control is back in the
            // setpoint dialog. The timer leaves time for that, and as it is bound to that dialog
            // it does not fire once the dialog is destroyed.
            QTimer::singleShot(20, setpoint, [this, setpoint] { touch(key(setpoint, setpointKey::exit)); });
        },
    });
    script.run([&] { EXPECT_TRUE(screen::openDialog(screen::dialogId::moistureSetpoint, &owner, 3)); });
    EXPECT_EQ(shownBefore, "16.0 %");
    EXPECT_EQ(afterDigits, "15.5 %");
    EXPECT_EQ(afterDelete, "01.5 %");
    EXPECT_FALSE(flagWhileTyping) << "nothing is queued before the keypad closes";
    // 15 is stored as 0x00 at 199 and 0x0F at 200, the high byte first.
    EXPECT_EQ(state().pendingU8(199), 0);
    EXPECT_EQ(state().pendingU8(200), 15);
    EXPECT_TRUE(state().flag(dryer::itemMoistureSetpoint));
    EXPECT_FALSE(state().flag(dryer::itemAutoStartMoistureIn));
}

// Mode 4 edits the incoming moisture assumed during auto-start, low byte first, 0x119.
TEST_F(MoistureDialogs, SetpointKeypadInMode4)
{
    ModalScript script({
        [&](QWidget* d) { touch(key(d, setpointKey::modify)); },
        [&](QWidget* k) {
            // The digits and ACCEPT go through one loop, so the last id closes the keypad: 2, 24,
            // 240, then stored.
            for (int id : {1164, 1160, 1166, 1168}) // 2, 4, 0, ACCEPT: 24.0 %
                press(k, id);
            QWidget* setpoint = k->parentWidget();
            QTimer::singleShot(20, setpoint, [this, setpoint] { touch(key(setpoint, setpointKey::exit)); });
        },
    });
    script.run([&] { openMoistureSetpoint(&owner, mode::autoStartMoistureIn); });
    EXPECT_EQ(pendingLe16(off::autoStartMoistureIn), 240);
    EXPECT_TRUE(state().flag(dryer::itemAutoStartMoistureIn));
    // Both modes share one dialog and one keypad, so the other mode's item must stay down.
    EXPECT_FALSE(state().flag(dryer::itemMoistureSetpoint));
}

// Left by EXIT without a keypad, the dialog sends nothing new: a value still on its
// way to the dryer stays pending, and otherwise the pending value is the dryer's own.
TEST_F(MoistureDialogs, SetpointDialogLeftAloneChangesNothing)
{
    setBe16(off::moistureSetpoint, 155);
    ModalScript plain({[&](QWidget* d) { touch(key(d, setpointKey::exit)); }});
    plain.run([&] { openMoistureSetpoint(&owner, 3); });
    EXPECT_FALSE(state().flag(dryer::itemMoistureSetpoint));
    // With no change on its way, opening copies the received 155 into the pending value, so
    // nothing stale is left there.
    EXPECT_EQ(pendingValue(state(), mode::moistureSetpoint), 155);

    // The dryer still reports 155 while 140 is pending. The raised item tells the dialog that 140
    // has yet to be sent, so opening must not copy the received value over it.
    storePending(state(), mode::moistureSetpoint, 140);
    state().raise(dryer::itemMoistureSetpoint); // queued, not yet echoed
    ModalScript again({[&](QWidget* d) { touch(key(d, setpointKey::exit)); }});
    again.run([&] { openMoistureSetpoint(&owner, 3); });
    EXPECT_EQ(pendingValue(state(), mode::moistureSetpoint), 140) << "the operator's change is not undone";
    EXPECT_TRUE(state().flag(dryer::itemMoistureSetpoint));
}

// The dialog goes 200 pixels right of the centre of its owner; the keypad to the
// panel's top-left corner, beside it.
TEST_F(MoistureDialogs, SetpointDialogAndKeypadPlacement)
{
    QWidget panel;
    panel.setGeometry(0, 0, 640, 480);
    // The owner is offset within the panel, so the checks tell placement by the owner (the dialog)
    // from placement by the panel (the keypad).
    auto* placeholder = new QWidget(&panel);
    placeholder->setGeometry(0, 40, 240, 205);
    panel.show();
    QPoint dialogAt, keypadAt;
    QSize dialogSize;
    ModalScript script({
        [&](QWidget* d) {
            // A dialog's pos() is in screen coordinates; taking off the panel's origin makes the
            // checks independent of where the panel itself was put.
            dialogAt = d->pos() - panel.mapToGlobal(QPoint(0, 0));
            dialogSize = d->size();
            touch(key(d, setpointKey::modify));
        },
        [&](QWidget* k) {
            keypadAt = k->pos() - panel.mapToGlobal(QPoint(0, 0));
            press(k, keypadKey::accept);
            QWidget* setpoint = k->parentWidget();
            QTimer::singleShot(20, setpoint, [this, setpoint] { touch(key(setpoint, setpointKey::exit)); });
        },
    });
    script.run([&] { openMoistureSetpoint(placeholder, 3); });
    // Half the width difference centres the dialog, then 200 is added. A dialog 300 wide would
    // stand at (240 - 300) / 2 + 200 = 170. Vertically it is only centred, from the owner's top at
    // 40.
    EXPECT_EQ(dialogAt.x(), (240 - dialogSize.width()) / 2 + 200);
    EXPECT_EQ(dialogAt.y(), 40 + (205 - dialogSize.height()) / 2);
    EXPECT_EQ(keypadAt, QPoint(0, 0));
    // What the operator reads stays right of the keypad.
    EXPECT_GT(dialogAt.x() + 124, 326);
}

// <<< on -10.0 leaves -10.0; ACCEPT queues only the offsets that changed.
TEST_F(MoistureDialogs, CalibrationStepsLimitsAndAccept)
{
    // One tenth above the lower limit, so the first of the three presses moves it to -100 and the
    // other two meet the limit.
    setBe16(off::setting234, -99 & 0xFFFF); // wet moisture
    setBe16(off::setting232, 30);           // dry moisture
    setBe16(off::setting243, 0);
    setBe16(off::setting241, 100);          // dry temperature at +10.0
    QString wetShown, dryTempShown;
    ModalScript script({[&](QWidget* d) {
        EXPECT_EQ(d->objectName(), "223");
        for (int i = 0; i < 3; ++i)
            press(d, 1150); // wet moisture <<<
        press(d, 1047);     // dry temperature >>>
        wetShown = fieldText(d, 1146);
        dryTempShown = fieldText(d, 1153);
        press(d, calibrationKey::accept);
    }});
    script.run([&] { openCalibration(&owner); });
    EXPECT_EQ(wetShown, "-10.0");
    EXPECT_EQ(dryTempShown, "10.0");
    // The two bytes are joined as 0xFF9C; the cast to a signed 16-bit number is what turns that
    // into -100 rather than 65436.
    EXPECT_EQ(static_cast<int16_t>(state().pendingU8(234) << 8 | state().pendingU8(235)), -100);
    EXPECT_TRUE(state().flag(dryer::itemSetting234));
    EXPECT_FALSE(state().flag(dryer::itemSetting232));
    EXPECT_FALSE(state().flag(dryer::itemSetting241)) << "a step beyond +10.0 changes nothing";
    EXPECT_FALSE(state().flag(dryer::itemSetting243));
    // 233 is the low byte of the dry moisture offset, which no key touched, so 30 can only have
    // come from the copy at opening.
    EXPECT_EQ(state().pendingU8(233), 30) << "the received offsets were copied at opening";
}

// The live readings: headings, moisture and temperature of both sensors, in dark blue.
TEST_F(MoistureDialogs, CalibrationReadings)
{
    setBe16(off::moistureIn, 215);
    setBe16(off::moistureOut, 154);
    setBe16(off::value195, 652);
    // -15 tenths, stored as 0xFFF1. Read as unsigned, or split into whole and tenth parts with a
    // sign each, it would not come out as -1.5.
    setBe16(off::dischargeGrainTemp, -15 & 0xFFFF);
    // Builds the list of drawing steps from the state alone, so the readings are checked without
    // opening a dialog.
    const screen::DrawList d = CalibrationDialog::readings(state());
    // Three texts for each sensor: heading, moisture, temperature. Indexes 0 to 2 are the first
    // sensor and 3 to 5 the second.
    ASSERT_EQ(d.texts.size(), 6u);
    EXPECT_EQ(d.texts[1].text, ":  21.5 %");
    EXPECT_EQ(d.texts[1].rect, screen::rectLTRB(10, 25, 260, 50));
    EXPECT_EQ(d.texts[1].colour, screen::colour::midnightBlue);
    EXPECT_EQ(d.texts[2].text, ": 65.2 F");
    EXPECT_EQ(d.texts[4].text, ":  15.4 %");
    EXPECT_EQ(d.texts[4].rect, screen::rectLTRB(10, 155, 260, 180));
    EXPECT_EQ(d.texts[5].text, ": -1.5 F") << "a sensor below zero reads as one signed number";
    EXPECT_EQ(d.texts[0].stringNumber, 36);
    EXPECT_EQ(d.texts[3].stringNumber, 37);
}

// INCREASE stops at 150; ACCEPT queues 0x0A3 only for a change; CLEAR asks, and Yes
// sets bit 3 of the counter control and queues 0x0EE.
TEST_F(MoistureDialogs, UnloadBushels)
{
    // One below the top: the first INCREASE reaches 150 and the second has to change nothing.
    setStatus(off::bushelSetup163, 149);
    setStatus(off::counterControl, 0x01);
    // The pending control byte starts with bit 0 set, so the result 0x01 | 0x08 = 0x09 shows that
    // clearing the counter keeps the other bits.
    state().setPending(off::counterControl, 0x01);
    // The total is shown in whole units of 3600 counts: 43205 reads as 12, and the remaining 5 are
    // dropped.
    const uint32_t counter = 3600 * 12 + 5;
    // The counter is four bytes, low byte first: 43205 is 0xA8C5, stored as C5, A8, 00, 00.
    for (int i = 0; i < 4; ++i)
        setStatus(off::totalBushelCounter + i, static_cast<uint8_t>(counter >> (8 * i)));
    QString shown, total;
    ModalScript script({
        [&](QWidget* d) {
            EXPECT_EQ(d->objectName(), "226");
            // Forces a paint now, so the total is read from a dialog that has been drawn.
            d->repaint();
            total = fieldText(d, bushelKey::total);
            press(d, bushelKey::increase);
            press(d, bushelKey::increase);
            shown = fieldText(d, bushelKey::multiplier);
            touch(key(d, bushelKey::clear));
        },
        [&](QWidget* box) {
            auto* mb = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(mb, nullptr);
            EXPECT_EQ(mb->text(), "Do you wish to ZERO total bushels?");
            EXPECT_EQ(mb->windowTitle(), " TOTAL BUSHEL COUNTER");
            // The dialog is looked up before Yes closes the box, because ACCEPT has to be touched
            // on it afterwards.
            QWidget* dialog = box->parentWidget();
            mb->button(QMessageBox::Yes)->click();
            // CLEAR is still being handled while this step runs. The delay lets the box close and
            // the dialog take its answer before ACCEPT.
            QTimer::singleShot(20, dialog, [this, dialog] { touch(key(dialog, bushelKey::accept)); });
        },
    });
    script.run([&] { openBushels(&owner); });
    EXPECT_EQ(total, " 12");
    EXPECT_EQ(shown, "  150 %");
    EXPECT_EQ(state().pendingU8(off::bushelSetup163), 150);
    EXPECT_TRUE(state().flag(dryer::itemBushelSetup163));
    EXPECT_EQ(state().pendingU8(off::counterControl), 0x09);
    EXPECT_TRUE(state().flag(dryer::itemCounterControl));
}

TEST_F(MoistureDialogs, UnloadBushelsUnchangedQueuesNothing)
{
    setStatus(off::bushelSetup163, 50);
    ModalScript script({[&](QWidget* d) {
        // 50 is the bottom of the range, so the press leaves the value equal to the received one
        // and ACCEPT has nothing to send.
        press(d, bushelKey::decrease);
        press(d, bushelKey::accept);
    }});
    script.run([&] { openBushels(&owner); });
    EXPECT_EQ(state().pendingU8(off::bushelSetup163), 50);
    EXPECT_FALSE(state().flag(dryer::itemBushelSetup163));
}

// Moisture brackets with outer 5 and inner 5: inner INC and outer DEC do nothing;
// SELECT moves the marks; ACCEPT queues only the bytes that differ.
TEST_F(MoistureDialogs, BracketSetup)
{
    BracketDialog::selectedPair() = Pair::outer;
    setStatus(off::moistureControlMode, 4);
    // The two limits start equal. The inner limit may not pass the outer one, so neither outer DEC
    // nor inner INC has room to move.
    setStatus(off::mcBracket, 5);
    setStatus(off::mcBracket + 1, 5);
    setStatus(off::mcBracket + 2, 6);
    setStatus(off::mcBracket + 3, 3);
    setBe16(off::moistureSetpoint, 155);
    std::vector<int> marksOuter, marksInner;
    QString plusOuter, plusInner;
    ModalScript script({[&](QWidget* w) {
        auto* d = static_cast<BracketDialog*>(w);
        // The heights of the mark lines show which pair is selected: 42 and 152 for the outer
        // pair, 67 and 127 for the inner.
        for (const auto& l : d->marks().lines)
            marksOuter.push_back(l.from.y());
        press(d, bracketKey::limitDec); // outer DEC: blocked by inner
        press(d, bracketKey::select);
        for (const auto& l : d->marks().lines)
            marksInner.push_back(l.from.y());
        press(d, bracketKey::limitInc); // inner INC: blocked by outer
        // The only press that changes a byte, so of the four items only the last may be raised.
        press(d, bracketKey::stepInc);  // inner step 3 -> 4
        d->repaint();
        plusOuter = fieldText(d, bracketKey::plusOuter);
        plusInner = fieldText(d, bracketKey::stepPlusInner);
        press(d, bracketKey::accept);
    }});
    script.run([&] { openBracketSetup(&owner); });
    EXPECT_EQ(marksOuter, (std::vector<int>{42, 152}));
    EXPECT_EQ(marksInner, (std::vector<int>{67, 127}));
    // A limit byte counts tenths of a percent in this mode, so 5 reads +0.5 %.
    EXPECT_EQ(plusOuter, "+0.5 %");
    EXPECT_EQ(plusInner, "+20");
    EXPECT_EQ(BracketDialog::selectedPair(), Pair::inner) << "kept for the next opening";
    EXPECT_FALSE(state().flag(dryer::itemMcBracket0));
    EXPECT_FALSE(state().flag(dryer::itemMcBracket1));
    EXPECT_FALSE(state().flag(dryer::itemMcBracket2));
    EXPECT_TRUE(state().flag(dryer::itemMcBracket3));
    EXPECT_EQ(state().pendingU8(off::mcBracket + 3), 4);
    // The selection is static and the test leaves it on the inner pair; tests that expect the
    // outer pair would otherwise depend on the order they run in.
    BracketDialog::selectedPair() = Pair::outer;
}

// A dryer that reports brackets beyond the buttons' ranges: the dialog brings them into
// range and says so; what the operator then accepts is sent, every byte that differs.
TEST_F(MoistureDialogs, BracketSetupBringsTheDryersValuesIntoRangeAndSendsTheChange)
{
    // The upper end depends on the scheme in the low three bits of the mode: a received 200
    // becomes 30 under 0x84 (scheme 4) but 5 under 0x05. Zeros become 3, 1, 3, 1, and two presses
    // raise the first to 5. The last case is in range and shows no note.
    struct Case {
        uint8_t mode;
        uint8_t dryer[4];
        std::vector<int> presses;
        uint8_t sent[4];
        bool note;
    } cases[] = {
        // Nothing reported yet: 3/1 and steps 3/1; the outer limit raised to 5.
        {0x84, {0, 0, 0, 0}, {bracketKey::limitInc, bracketKey::limitInc}, {5, 1, 3, 1}, true},
        {0x84, {200, 0, 0, 0}, {}, {30, 1, 3, 1}, true},
        {0x05, {200, 0, 0, 0}, {}, {5, 1, 3, 1}, true},
        {0x84, {5, 3, 6, 3}, {bracketKey::limitInc}, {6, 3, 6, 3}, false},
    };
    for (const Case& c : cases) {
        BracketDialog::selectedPair() = Pair::outer;
        // The state is not reset between cases, so an item raised by the case before would look
        // like a change made by this one.
        for (auto item : {dryer::itemMcBracket0, dryer::itemMcBracket1, dryer::itemMcBracket2, dryer::itemMcBracket3})
            state().clearFlag(item);
        setStatus(off::moistureControlMode, c.mode);
        for (int i = 0; i < 4; ++i)
            setStatus(off::mcBracket + i, c.dryer[i]);
        bool noteShown = false;
        ModalScript script({[&](QWidget* d) {
            QLabel* note = d->findChild<QLabel*>(QString::number(bracketKey::rangeNote));
            // Visibility is true only while the dialog is on screen, so the note is sampled in the
            // step, before any press.
            noteShown = note && note->isVisible();
            for (int id : c.presses)
                press(d, id);
            press(d, bracketKey::accept);
        }});
        script.run([&] { openBracketSetup(&owner); });
        EXPECT_EQ(noteShown, c.note) << int(c.dryer[0]);
        const dryer::Item items[4] = {dryer::itemMcBracket0, dryer::itemMcBracket1, dryer::itemMcBracket2,
                                      dryer::itemMcBracket3};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(state().pendingU8(off::mcBracket + i), c.sent[i]) << int(c.dryer[0]) << " byte " << i;
            // Each byte goes out exactly when the accepted value differs from the received one,
            // whoever changed it. In the last case that is byte 0 alone; in the first, all four.
            EXPECT_EQ(state().flag(items[i]), c.sent[i] != c.dryer[i]) << int(c.dryer[0]) << " byte " << i;
        }
    }
}

// The scheme is bits 0 to 2: a moisture mode in automatic (0x84) is moisture brackets,
// percent limits up to 3.0 % and defaults 6/3.
TEST_F(MoistureDialogs, BracketSetupInAutomaticMoistureControl)
{
    BracketDialog::selectedPair() = Pair::outer;
    // 0x84 & 0x07 is 4, the same scheme as a plain 4; bit 7 must not lead to another set of
    // limits.
    setStatus(off::moistureControlMode, 0x84);
    setBe16(off::moistureSetpoint, 155);
    for (int i = 0; i < 4; ++i)
        setStatus(off::mcBracket + i, std::array<uint8_t, 4>{28, 3, 6, 3}[i]);
    QString setpoint, plusOuter, afterDefaults;
    ModalScript script({[&](QWidget* d) {
        d->repaint();
        setpoint = fieldText(d, bracketKey::setpoint);
        // Two presses take 28 to 30 and the other three meet the limit.
        for (int i = 0; i < 5; ++i)
            press(d, bracketKey::limitInc);
        plusOuter = fieldText(d, bracketKey::plusOuter);
        // Defaults replace limits of 30 and 3 with 6 and 3, which read as 0.6 and 0.3 percent.
        press(d, bracketKey::defaults);
        afterDefaults = fieldText(d, bracketKey::plusOuter) + " " + fieldText(d, bracketKey::plusInner);
        press(d, bracketKey::accept);
    }});
    script.run([&] { openBracketSetup(&owner); });
    EXPECT_EQ(setpoint, "15.5 %");
    EXPECT_EQ(plusOuter, "+3.0 %") << "the moisture limit stops at 30";
    EXPECT_EQ(afterDefaults, "+0.6 % +0.3 %");
}

TEST_F(MoistureDialogs, UnloadBushelsBringsTheDryersMultiplierIntoRange)
{
    // Presses count from the corrected value, not the received one: 0 becomes 50 and then 51, and
    // 200 becomes 150 and then 149.
    struct Case {
        uint8_t dryer;
        std::vector<int> presses;
        uint8_t sent;
        bool note;
    } cases[] = {{0, {bushelKey::increase}, 51, true},
                 {0, {}, 50, true},
                 {200, {bushelKey::decrease}, 149, true},
                 {100, {}, 100, false}};
    for (const Case& c : cases) {
        // The cases share one state; a flag left up by the previous case would spoil the last one,
        // which must send nothing.
        state().clearFlag(dryer::itemBushelSetup163);
        setStatus(off::bushelSetup163, c.dryer);
        bool noteShown = false;
        QString shown;
        ModalScript script({[&](QWidget* d) {
            QLabel* note = d->findChild<QLabel*>(QString::number(bushelKey::rangeNote));
            noteShown = note && note->isVisible();
            for (int id : c.presses)
                press(d, id);
            shown = fieldText(d, bushelKey::multiplier);
            press(d, bushelKey::accept);
        }});
        script.run([&] { openBushels(&owner); });
        EXPECT_EQ(noteShown, c.note) << int(c.dryer);
        EXPECT_EQ(shown, QString::asprintf("  %d %%", c.sent));
        EXPECT_EQ(state().pendingU8(off::bushelSetup163), c.sent);
        // A corrected multiplier is sent even with no press: received 0 and accepted 50 differ,
        // while 100 left alone does not.
        EXPECT_EQ(state().flag(dryer::itemBushelSetup163), c.sent != c.dryer) << int(c.dryer);
    }
}

// ---------------------------------------------------------------------------------
// Auto-start

TEST_F(MoistureDialogs, WizardMarksTheGrainAndShowsTheMoistureValues)
{
    // The grain page reads the pending value, so the ellipse follows a choice that has not been
    // sent yet.
    state().setPending(off::setting285, 10);
    const screen::DrawList rye = wizardDrawing(state(), grainPage);
    ASSERT_EQ(rye.ellipses.size(), 1u);
    EXPECT_EQ(rye.ellipses[0].rect.topLeft(), QPoint(440, 230)) << "Rye";
    EXPECT_EQ(rye.ellipses[0].colour, screen::colour::red);
    state().setPending(off::setting285, 0);
    EXPECT_EQ(wizardDrawing(state(), grainPage).ellipses[0].rect.topLeft(), QPoint(290, 30)) << "Corn";
    // A number without a grain draws no ellipse at all, rather than marking a neighbouring grain.
    state().setPending(off::setting285, 12);
    EXPECT_TRUE(wizardDrawing(state(), grainPage).ellipses.empty()) << "no grain 12";
    // The first list is a value of its own and still describes Rye, although the state has changed
    // since.
    ASSERT_EQ(rye.lines.size(), 2u);
    EXPECT_TRUE(rye.lines[0].dashed);

    // The moisture page shows received values, and its two fields differ in byte order: incoming
    // moisture low byte first, the setpoint high byte first. Both count tenths.
    setStatusLe16(off::autoStartMoistureIn, 225);
    setBe16(off::moistureSetpoint, 155);
    const screen::DrawList m = wizardDrawing(state(), moisturePage);
    ASSERT_EQ(m.texts.size(), 2u);
    EXPECT_EQ(m.texts[0].text, "22.5");
    EXPECT_EQ(m.texts[0].colour, screen::colour::yellow);
    EXPECT_EQ(m.texts[0].rect, screen::rectLTRB(450, 100, 640, 200));
    EXPECT_EQ(m.texts[1].text, "15.5");
    EXPECT_EQ(m.texts[1].colour, screen::colour::blue);
    EXPECT_EQ(m.texts[1].font, screen::tahoma(50, 700));
}

TEST_F(MoistureDialogs, WizardPagesGrainButtonsAndExit)
{
    QWidget main;
    int returns = 0;
    screens::hub().mainWindow = &main;
    // The return to the main screen is only counted, so leaving the wizard can be checked without
    // building that screen.
    screens::hub().returnToMainScreen = [&] { ++returns; };
    // The window belongs to its parent, which deletes it when the test ends.
    auto* w = new AutoStartConfigWindow(&main);
    w->setGeometry(0, 0, 640, 475);
    // The dryer reports grain 3, so choosing 10 is a real change that the exit has to send.
    setStatus(off::setting285, 3);
    // Sets the mark that the wizard is in use by hand, since the window is built directly here;
    // EXIT must clear it.
    setup::autoStartConfigActive() = true;
    main.show();
    w->show();
    QTest::qWait(1);
    // The pages share one window, and a page change shows one set of buttons and hides the other.
    // One button of each set stands for the rest.
    EXPECT_TRUE(w->button(37018)->isVisible());
    EXPECT_FALSE(w->button(wizardKey::incomingMoisture)->isVisible());
    touch(w->button(37028)); // Rye
    QTest::qWait(1);
    EXPECT_EQ(state().pendingU8(off::setting285), 10);
    EXPECT_FALSE(state().flag(dryer::itemSetting285)) << "not sent before the wizard is left";
    touch(w->button(wizardKey::moisturePage));
    QTest::qWait(1);
    EXPECT_FALSE(w->button(37018)->isVisible());
    EXPECT_TRUE(w->button(wizardKey::moistureSetpoint)->isVisible());
    EXPECT_EQ(w->button(wizardKey::moistureSetpoint)->geometry(), QRect(210, 270, 200, 60));
    // EXIT sends the grain but raises no auto-start bits: leaving the wizard this way is not an
    // answer to the start question.
    touch(w->button(wizardKey::exit));
    QTest::qWait(1);
    EXPECT_EQ(returns, 1);
    EXPECT_FALSE(setup::autoStartConfigActive());
    EXPECT_TRUE(state().flag(dryer::itemSetting285));
    EXPECT_FALSE(state().flag(dryer::itemAutoStartBits));
}

// Every answer of the Auto-Start question, with auto-start active and not.
TEST_F(MoistureDialogs, AutoStartQuestionAnswers)
{
    struct Case {
        bool active;
        int button;
        bool leavesWizard;
        bool queuesBits, queuesGrain;
        uint8_t pendingBits;
    };
    // An idle dryer means the question came from the wizard, and all three answers leave it and
    // send the grain. With a run active there is no wizard to leave: Yes changes 0x81 to 0x80 and
    // sends only the bits, while No and Cancel touch nothing.
    const Case cases[] = {
        {false, autoStartKey::yes, true, true, true, 0x81},
        // Leaving the wizard without a start keeps the operator's grain: it is sent.
        {false, autoStartKey::no, true, true, true, 0x80},
        {false, autoStartKey::cancel, true, true, true, 0x80},
        {true, autoStartKey::yes, false, true, false, 0x80},
        {true, autoStartKey::no, false, false, false, 0x81},
        {true, autoStartKey::cancel, false, false, false, 0x81},
    };
    QWidget main;
    int returns = 0;
    screens::hub().mainWindow = &main;
    screens::hub().returnToMainScreen = [&] { ++returns; };
    for (const Case& c : cases) {
        // Clears the items and pending bytes of the case before; the expected flags below include
        // false ones.
        setuptest::resetState();
        returns = 0;
        setStatus(off::autoStartBits, c.active ? 0x81 : 0x80);
        setStatus(off::setting285, 2);
        state().setPending(off::autoStartBits, c.active ? 0x81 : 0x80); // as the wizard copied it
        // When idle, the pending grain 7 differs from the received 2, so it can be seen which of
        // the two survives. During a run both are 2.
        state().setPending(off::setting285, c.active ? 2 : 7);
        setup::autoStartConfigActive() = !c.active;
        QString question;
        int closedWith = 0;
        ModalScript script({[&](QWidget* d) {
            // The question is read after a forced paint, so the text belongs to the current state.
            d->repaint();
            question = fieldText(d, autoStartKey::question);
            touch(key(d, c.button));
        }});
        // The call returns the id of the button that closed the dialog, which is how the three
        // answers are told apart.
        script.run([&] { closedWith = openAutoStartQuestion(&owner); });
        const std::string what = std::string(c.active ? "active " : "idle ") + std::to_string(c.button);
        EXPECT_EQ(closedWith, c.button) << what;
        // Strings 510 and 511, here without a card: the question follows bit 0.
        EXPECT_EQ(question, c.active ? "Cancel auto-start?" : "Start auto-start?") << what;
        EXPECT_EQ(returns, c.leavesWizard ? 1 : 0) << what;
        EXPECT_EQ(state().flag(dryer::itemAutoStartBits), c.queuesBits) << what;
        EXPECT_EQ(state().flag(dryer::itemSetting285), c.queuesGrain) << what;
        EXPECT_EQ(state().pendingU8(off::autoStartBits), c.pendingBits) << what;
        if (c.active && c.button == autoStartKey::yes)
            EXPECT_EQ(state().pendingU8(off::setting285), 2) << "the dryer's grain, not a half-made choice";
        if (c.leavesWizard)
            EXPECT_FALSE(setup::autoStartConfigActive()) << what;
        if (c.queuesGrain && !c.active)
            EXPECT_EQ(state().pendingU8(off::setting285), 7) << "the grain chosen in the wizard";
    }
}

TEST_F(MoistureDialogs, StatusLineTable)
{
    struct Case {
        uint8_t status;
        int string;
        QColor colour;
    };
    // Higher bits win: 0x86 reads like 0x80 although bits 1 and 2 are set as well, and 0x06 takes
    // the text of bit 2 over that of bit 1. 0x40 alone has no string number.
    for (const Case& c : {Case{0x80, 506, screen::colour::blue}, Case{0x86, 506, screen::colour::blue},
                          Case{0x06, 504, screen::colour::yellow}, Case{0x02, 503, screen::colour::green},
                          Case{0x40, 0, screen::colour::white}}) {
        setStatus(off::autoStartStatus, c.status);
        const StatusLine l = statusLine(state());
        EXPECT_EQ(l.stringNumber, c.string) << int(c.status);
        EXPECT_EQ(l.colour, c.colour) << int(c.status);
    }
    setStatus(off::autoStartStatus, 0);
    EXPECT_EQ(statusLine(state()).text, "Auto-Start Status Unkown");
}

namespace {

// Collects the regions of the paint events a widget receives.
struct PaintSpy : QObject {
    // Gathers the regions of successive paints; a test empties it before each change it wants to
    // measure.
    QRegion painted;
    int paints = 0;
    // Sees each event before the widget does and only records it.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(e)->region();
            ++paints;
        }
        // False passes the event on. Returning true would swallow the paint and leave the widget
        // undrawn.
        return false;
    }
};

} // namespace

// A change of the remaining time alone repaints the old and the new cursor, not the
// chart; a change of the chart's own values repaints everything.
// The dryer's request to show the run, arriving while the status dialog is open, is
// met by that dialog: it does not open it again once the operator has left it.
TEST_F(MoistureDialogs, StatusRequestWhileTheStatusIsOpenIsMetByIt)
{
    auto& d = dryer::decoderState();
    // Starts at a value the call cannot be confused with: Rejected is 0, so an initial 0 would
    // hide a call that never returned.
    int inner = -1;
    ModalScript script({[&](QWidget* w) {
        EXPECT_EQ(w->objectName(), "612");
        // Plays the dryer's request arriving while the dialog is already up; the open dialog has
        // to use it up, or it would still be waiting after the close.
        d.autoStartStatusRequest.store(1);
        // This call must return at once. If it opened a second dialog it would block here, inside
        // the step of the first.
        inner = showAutoStartStatus(&owner); // a second request: already shown
        touch(key(w, statusKey::minimize));
    }});
    script.run([&] { showAutoStartStatus(&owner); });
    EXPECT_EQ(inner, QDialog::Rejected);
    EXPECT_EQ(d.autoStartStatusRequest.load(), 0);
    // One step means one modal window: neither the nested call nor the request brought up another.
    EXPECT_EQ(script.stepsRun(), 1u);
}

TEST_F(MoistureDialogs, StatusDialogRepaintsOnlyTheCursor)
{
    setStatus(off::fanHeaterCount, 1);
    // The first value is the total time and the next the time remaining. With both at 600 nothing
    // has elapsed, which puts the cursor at its left end, x 70.
    setStatusLe16(off::graphValues318, 600);
    setStatusLe16(off::graphValues318 + 2, 600);
    setStatusLe16(off::autoStartValues, 0);
    setStatusLe16(off::autoStartValues + 12, 300);
    QWidget main;
    main.setGeometry(0, 0, 640, 480);
    main.show();
    AutoStartStatusDialog d(&main);
    d.show();
    // Lets the first full paint pass before the spy is installed; otherwise it would be counted as
    // part of the cursor's move.
    QTest::qWait(30);
    PaintSpy spy;
    d.installEventFilter(&spy);
    // This copy shares its data with the dialog's image, and the cache key stays the same until
    // the image is replaced or drawn on.
    const QImage chartBefore = d.chartImage();

    // Half of 600 has elapsed, which moves the cursor 250 pixels, from x 70 to 320.
    setStatusLe16(off::graphValues318 + 2, 300);
    d.refreshArea(dryer::area::autoStartCursor);
    QTest::qWait(30);
    ASSERT_GE(spy.paints, 1);
    EXPECT_EQ(d.cursor().x, 320);
    const QRect bounds = spy.painted.boundingRect();
    // The painted rectangles are added up because their bounding box also covers the untouched
    // space between the two cursors. The rectangles of a region do not overlap, so the sum is the
    // true area.
    int area = 0;
    for (const QRect& r : spy.painted)
        area += r.width() * r.height();
    EXPECT_LT(area, d.width() * d.height() / 8) << "only thin strips around the two cursors";
    EXPECT_LE(bounds.top(), 185 + platform::kCaptionBarHeight - 10);
    EXPECT_EQ(d.chartImage().cacheKey(), chartBefore.cacheKey()) << "the chart was not drawn again";
    // The cursor is on screen where it should be: yellow at x 320 on the axis row.
    const QImage shot = d.grab().toImage();
    // The caption bar is part of the dialog's own picture, so rows of the chart are shifted down
    // by its height.
    EXPECT_EQ(QColor(shot.pixel(320, 300 + platform::kCaptionBarHeight)), screen::colour::yellow);
    EXPECT_NE(QColor(shot.pixel(70, 300 + platform::kCaptionBarHeight)), screen::colour::yellow)
        << "the old cursor is gone";

    // Grabbing the dialog above sent it paint events too, so the region is emptied before the next
    // change is measured.
    spy.painted = QRegion();
    // The total sets the scale of the chart, so this time the cursor strips are not enough and the
    // whole dialog must be painted.
    setStatusLe16(off::graphValues318, 900); // the total changed: everything moves
    setStatusLe16(off::graphValues318 + 2, 200);
    d.refreshArea(dryer::area::autoStartCursor);
    QTest::qWait(30);
    EXPECT_EQ(spy.painted.boundingRect(), d.rect());
}

// The finishing message once per run, Fahrenheit or Celsius text; OK records.
TEST_F(MoistureDialogs, FinishedCheckShowsOnceAndRecordsTheAcceptance)
{
    const QString help = dir.path() + "/Hard Disk/Languages/EN";
    QDir().mkpath(help);
    setuptest::SetupFixture* self = this;
    (void)self;
    // Writes the little-endian byte order mark and then the text's 16-bit units, two bytes each.
    // The units are copied in the machine's own order, so the mark is right on a little-endian
    // machine.
    auto writeUtf16 = [](const QString& path, const QString& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        f.write(bytes);
    };
    // The two files hold different texts, so the box itself shows which unit was followed.
    writeUtf16(help + "/AutoStartFinishedMessageF.txt", "FINISHED, DEGREES F");
    writeUtf16(help + "/AutoStartFinishedMessageC.txt", "FINISHED, DEGREES C");
    QFile config(dir.path() + "/Hard Disk/TervelLangConfig.txt");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("English");
    config.close();
    // The text services are reset after the files are written, so they start from this language
    // setting and these messages.
    text::internal::resetTextServices();

    logs::openShutdownStore();
    // The store may already hold rows, and the counts below are meant to start from none.
    logs::clearShutdownHistory();
    dryer::decoderState().siUnits.store(1);
    // Called outside a script on purpose: with the finished bit clear no box may open, and one
    // that did would block the test here.
    autoStartFinishedCheck();
    EXPECT_TRUE(history().empty()) << "nothing before the finished bit";

    setStatus(off::autoStartStatus, 0x80);
    QString text, caption;
    ModalScript script({[&](QWidget* box) {
        auto* mb = static_cast<QMessageBox*>(box);
        text = mb->text();
        caption = mb->windowTitle();
        mb->button(QMessageBox::Ok)->click();
    }});
    // The check blocks in its message box until OK, so it needs a script to answer it; the
    // acceptance is recorded after that.
    script.run([] { autoStartFinishedCheck(); });
    EXPECT_TRUE(text.contains("DEGREES C")) << text.toStdString();
    EXPECT_EQ(caption, "Auto-Start Finished...");
    auto rows = history();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].warning, "User Accepted Auto-Start MC Setup");
    EXPECT_EQ(rows[0].node, "Global");

    // A second finish in the same run shows nothing.
    setStatus(off::autoStartStatus, 0);
    autoStartFinishedCheck();
    setStatus(off::autoStartStatus, 0x80);
    // The bit has gone down and come up again, yet the message was already shown in this run, so
    // the call must return without a box and without a second row.
    autoStartFinishedCheck();
    EXPECT_EQ(history().size(), 1u);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Renders every screen of this folder for a person to look at when
// MOISTURE_RENDER_DIR names a folder; always checks that each one draws.
TEST_F(MoistureDialogs, Render)
{
    // When the variable is not set the path is empty: the screens are still drawn and checked, but
    // no files are written.
    const QString out = qEnvironmentVariable("MOISTURE_RENDER_DIR");
    // MOISTURE_CARD_ROOT: a volume root with a card (build/card), for the real texts.
    if (const QString card = qEnvironmentVariable("MOISTURE_CARD_ROOT"); !card.isEmpty()) {
        // The root has to change before the text services are reset, so that they look for their
        // texts on the new card.
        platform::setVolumeRoot(card.toStdString());
        text::internal::resetTextServices();
    }
    setStatus(off::fanHeaterCount, 4);
    setStatusLe16(off::graphValues318, 1080);
    setStatusLe16(off::graphValues318 + 2, 640);
    setStatusLe16(off::graphValue322, 750);
    // Six 16-bit values fill the first twelve bytes and six more the next twelve, each later one
    // 600 above its partner: for k = 5 they are 450 and 1050, still inside the total of 1080.
    for (int k = 0; k < 6; ++k) {
        setStatusLe16(off::autoStartValues + 2 * k, 90 * k);
        setStatusLe16(off::autoStartValues + 12 + 2 * k, 90 * k + 600);
    }
    setStatus(off::fanHeaterEntry(off::fanHeaterInfo131, 1, 1), 0x03);
    setStatus(off::autoStartStatus, 0x42);
    setBe16(off::moistureSetpoint, 155);
    setStatusLe16(off::autoStartMoistureIn, 220);
    setBe16(off::moistureIn, 215);
    setBe16(off::moistureOut, 154);
    setStatus(off::moistureControlMode, 4);
    setStatus(off::mcBracket, 6);
    setStatus(off::mcBracket + 1, 3);
    setStatus(off::mcBracket + 2, 6);
    setStatus(off::mcBracket + 3, 3);
    setStatus(off::mcBracketBase, 5);
    // The wizard's grain page marks the pending grain, so one is set to have an ellipse in the
    // picture.
    state().setPending(off::setting285, 10);
    QWidget main;
    main.setGeometry(0, 0, 640, 480);
    main.show();
    auto save = [&](QWidget* w, const char* name) {
        const QImage img = w->grab().toImage();
        EXPECT_FALSE(img.isNull()) << name;
        if (!out.isEmpty())
            img.save(out + "/" + name + ".png");
    };
    // Locals are destroyed in reverse order, so the keypad goes before its parent setpoint and the
    // dialogs before the main window. Declared the other way round, a parent would delete a child
    // that lives on the stack.
    AutoStartStatusDialog status(&main);
    CalibrationDialog calibration(&main);
    BushelsDialog bushels(&main);
    BracketDialog bracket(&main);
    AutoStartDialog question(&main);
    SwitchRequirementsDialog switches(&main);
    MoistureSetpointDialog setpoint(&main, 3);
    MoistureKeypad keypad(&setpoint, 3);
    // The dialogs are shown without running their own event loops, so all of them can be open at
    // once and no script is needed.
    for (QWidget* w : std::initializer_list<QWidget*>{&status, &calibration, &bushels, &bracket, &question, &switches,
                                                      &setpoint, &keypad})
        w->show();
    QTest::qWait(20);
    save(&status, "612-status");
    save(&calibration, "223-calibration");
    save(&bushels, "226-bushels");
    save(&bracket, "435-bracket");
    save(&question, "617-question");
    save(&switches, "614-switches");
    save(&setpoint, "225-setpoint");
    save(&keypad, "224-keypad");
    // Made on the heap, unlike the dialogs above, because the main window owns it and deletes it.
    auto* wizard = new AutoStartConfigWindow(&main);
    wizard->setGeometry(0, 0, 640, 475);
    wizard->setWindowTitle(" SELECT HARDWARE SETUP PARAMETER TO MODIFY - 03");
    wizard->show();
    save(wizard, "wizard-grain");
    // Runs the page change directly, without a touch, so the next picture shows the moisture page.
    wizard->command(wizardKey::moisturePage);
    save(wizard, "wizard-moisture");
}
