// Every setup menu and dialog of this folder draws any DryerState, and random touches
// queue only what the operator changed, within its range. Also: the units switch
// repaints every screen, and the language dialog brings the new button faces.
#include "setup/HardwareSetup.h"
#include "setup/OtherSettings.h"
#include "setup/SetpointScreens.h"
#include "setup/SetupMenus.h"

#include "screen/Dialogs.h"
#include "tests/setup/SetupFixture.h"
#include "text/TextServicesInternal.h"

#include <QDir>
#include <QFile>

#include <random>

using namespace setup;
namespace off = dryer::off;
namespace hw = setup::hardware;

namespace {

// randomState and raised bracket each run: the first fills both byte images and leaves no item
// flag up, so whatever raised returns afterwards was queued by the screen under test.
class Property : public setuptest::SetupFixture {
protected:
    void randomState(std::mt19937& rng)
    {
        // Drawn as int and narrowed on storing, because the standard does not allow uint8_t as the
        // type of a uniform_int_distribution.
        std::uniform_int_distribution<int> byte(0, 255);
        for (size_t i = 0; i < dryer::kImageSize; ++i)
            state().status[i].store(static_cast<uint8_t>(byte(rng)));
        for (size_t i = 0; i < dryer::kImageSize; ++i)
            state().pending[i].store(static_cast<uint8_t>(byte(rng)));
        // Flags left up by the previous run would be counted as this run's, so they go down with
        // every new state.
        for (int i = 0; i < dryer::kItemCount; ++i)
            state().clearFlag(static_cast<dryer::Item>(i));
        // Drawn apart from the status bytes, so the terminal's own units flag and the dryer's
        // option byte disagree in some of the runs.
        dryer::decoderState().siUnits.store(byte(rng) & 1);
    }
    // Item numbers come out in ascending order without duplicates, so a test may compare the
    // result directly with a vector it expects.
    std::vector<int> raised()
    {
        std::vector<int> items;
        for (int i = 0; i < dryer::kItemCount; ++i)
            if (state().flag(static_cast<dryer::Item>(i)))
                items.push_back(i);
        return items;
    }
};

using setuptest::PaintCounter;

TEST_F(Property, MenusDrawAnyState)
{
    QWidget main;
    main.resize(640, 480);
    SetupMenu setupMenu(&main);
    ExtendedSetupMenu extended(&main);
    setupMenu.setGeometry(0, 0, 640, 475);
    extended.setGeometry(0, 0, 640, 475);
    main.show();
    // The fixed seed repeats the same states on the next run with the same library, so a failure
    // can be reproduced.
    std::mt19937 rng(11);
    for (int run = 0; run < 200; ++run) {
        randomState(rng);
        // The casts give the braced list one element type; without them the two menu pointers
        // differ and the loop does not compile.
        for (PictureMenu* m : {static_cast<PictureMenu*>(&setupMenu), static_cast<PictureMenu*>(&extended)}) {
            m->show();
            ASSERT_EQ(m->grab().size(), m->size());
        }
        // The buttons shown are exactly the rule's.
        for (int id : setupMenuButtons(state()))
            EXPECT_TRUE(setupMenu.button(id)->isVisibleTo(&setupMenu));
    }
    EXPECT_TRUE(raised().empty()) << "drawing queues nothing";
}

// The check runs from the queue back to the touches: a raised item must be explained by a pressed
// button and lie in range. A press that raised nothing is accepted.
TEST_F(Property, HardwareSetupUnderRandomStatesAndTouches)
{
    const int buttons[] = {hw::id::modulesSelect, hw::id::fanHeaterSelect, hw::id::fuelSelect, hw::id::loadSelect,
                           hw::id::lengthSelect,  hw::id::grainInverter,   hw::id::cycledSampler};
    std::mt19937 rng(12);
    // pick indexes the seven entries of buttons, 0 to 6, so a button added there needs a wider
    // range here. A count of 0 tests accepting an untouched dialog.
    std::uniform_int_distribution<int> pick(0, 6), count(0, 12);
    for (int run = 0; run < 150; ++run) {
        randomState(rng);
        HardwareSetupDialog d(nullptr);
        d.show();
        // Records which buttons were touched, not how often; repeated presses of one button
        // collapse into a single entry.
        std::set<int> pressed;
        for (int i = count(rng); i > 0; --i) {
            const int b = buttons[pick(rng)];
            pressed.insert(b);
            d.command(b);
            // Drawn after each press, so the selections passed through on the way are painted too,
            // not just the final one.
            ASSERT_EQ(d.grab().size(), d.size());
        }
        d.command(hw::id::acceptExit);
        EXPECT_EQ(d.result(), hw::id::acceptExit);
        // This byte is random unless the dialog queued it, so the value counts only in the case of
        // its own item. The same holds for the other pending bytes that are checked for a range.
        const uint8_t modules = state().pendingU8(off::setupByte4);
        for (int item : raised()) {
            switch (item) {
            case dryer::itemSetupByte4:
                EXPECT_TRUE(pressed.count(hw::id::modulesSelect));
                EXPECT_LE(modules, 2);
                break;
            // Two buttons may explain this item: a change of the modules can bring a new fan
            // heater count with it.
            case dryer::itemFanHeaterCount:
                EXPECT_TRUE(pressed.count(hw::id::modulesSelect) || pressed.count(hw::id::fanHeaterSelect));
                EXPECT_LE(state().pendingU8(off::fanHeaterCount), 4);
                break;
            case dryer::itemSetupByte5:
                EXPECT_TRUE(pressed.count(hw::id::fuelSelect));
                EXPECT_LE(state().pendingU8(off::setupByte5), 3);
                break;
            case dryer::itemSetupByte6:
                EXPECT_TRUE(pressed.count(hw::id::loadSelect));
                EXPECT_LE(state().pendingU8(off::setupByte6), 2);
                break;
            case dryer::itemSetupByte7:
                EXPECT_TRUE(pressed.count(hw::id::lengthSelect));
                EXPECT_LE(state().pendingU8(off::setupByte7), 14);
                break;
            case dryer::itemAutoStartBits:
                EXPECT_TRUE(pressed.count(hw::id::grainInverter));
                break;
            case dryer::itemSetting293:
                EXPECT_TRUE(pressed.count(hw::id::cycledSampler) || pressed.count(hw::id::lengthSelect));
                break;
            // No button is demanded here. What is checked is that the pending fan heater count is
            // above zero and that bit 0x02 alone may have been cleared: a dryer byte of 0x47 must
            // be queued as 0x45, and 0x45 stays 0x45.
            case dryer::itemModeBits257:
                EXPECT_GT(state().pendingU8(off::fanHeaterCount), 0);
                EXPECT_EQ(state().pendingU8(off::modeBits257), state().u8(off::modeBits257) & ~0x02);
                break;
            // An item without a case fails the test, so a setting newly queued by the dialog needs
            // its own case, with its button and its range.
            default:
                ADD_FAILURE() << "item " << item << " queued";
            }
        }
        // EXPECT failures do not end the loop by themselves; stopping here reports the first bad
        // run alone and not up to 150 of them.
        if (HasFailure())
            break;
    }
}

TEST_F(Property, SmallDialogsQueueOnlyTheirItem)
{
    std::mt19937 rng(13);
    std::uniform_int_distribution<int> pick(0, 2);
    for (int run = 0; run < 150; ++run) {
        randomState(rng);
        // Taking the dialogs in turn gives each kind 50 of the 150 runs, while the state and the
        // answer stay random.
        const int kind = run % 3;
        std::unique_ptr<screen::Dialog> d;
        // The position carries the meaning: entry 0 is an answer that queues in all three dialogs,
        // entry 1 queues in the user settings only, and entry 2 is cancel.
        int ids[3];
        dryer::Item item;
        if (kind == 0) {
            d = std::make_unique<UnitsDialog>(nullptr);
            ids[0] = unitsId::yes, ids[1] = unitsId::no, ids[2] = unitsId::cancel;
            item = dryer::itemUserOptions;
        } else if (kind == 1) {
            d = std::make_unique<MeteringRollReverseDialog>(nullptr);
            ids[0] = reverseId::yes, ids[1] = reverseId::no, ids[2] = reverseId::cancel;
            item = dryer::itemOptionBits49;
        } else {
            d = std::make_unique<UserSettingsDialog>(nullptr);
            ids[0] = userSettingsId::save, ids[1] = userSettingsId::restore, ids[2] = userSettingsId::cancel;
            item = dryer::itemUserOptions;
        }
        d->show();
        ASSERT_EQ(d->grab().size(), d->size());
        // Copied before the command, since the units dialog's yes changes the terminal's flag and
        // the checks below compare with the values from before.
        const uint8_t status266 = state().u8(off::userOptions), status49 = state().u8(off::optionBits49);
        const bool siBefore = dryer::decoderState().siUnits.load() != 0;
        const int choice = ids[pick(rng)];
        d->command(choice);
        EXPECT_EQ(d->result(), choice);
        const bool changes = choice == ids[0] || (kind == 2 && choice == ids[1]);
        // The whole list is compared, so a second item fails just as a missing one does, and an
        // answer without a change must leave the queue empty.
        EXPECT_EQ(raised(), changes ? std::vector<int>{item} : std::vector<int>{}) << kind << " " << choice;
        if (!changes)
            continue;
        // Only the bit the dialog is about differs from the dryer's byte.
        if (kind == 1)
            EXPECT_EQ(state().pendingU8(off::optionBits49) ^ status49, 0x10);
        else if (kind == 0) {
            // The units follow the terminal's own flag; the other options the dryer's.
            EXPECT_EQ(state().pendingU8(off::userOptions) & 0x80, siBefore ? 0 : 0x80);
            // The masks 0x80, 0x7C and 0x03 cover the byte between them. With 0xD7 from the dryer
            // and SI units on before, the byte to queue is 0x54: bit 7 off, bits 2 to 6 kept, the
            // two request bits cleared.
            EXPECT_EQ((state().pendingU8(off::userOptions) ^ status266) & 0x7C, 0);
            EXPECT_EQ(state().pendingU8(off::userOptions) & 0x03, 0) << "no request repeated";
        }
        else {
            // Here bit 7 stays as the dryer has it. From a dryer byte of 0x87, SAVE must queue
            // 0x86 and RESTORE 0x85.
            EXPECT_EQ(state().pendingU8(off::userOptions) & 0xFC, status266 & 0xFC);
            // SAVE asks with bit 1, RESTORE with bit 0, never both.
            EXPECT_EQ(state().pendingU8(off::userOptions) & 0x03, choice == ids[0] ? 0x02 : 0x01) << choice;
        }
    }
}

TEST_F(Property, TheUnitsSwitchRepaintsEveryScreen)
{
    QWidget main;
    main.resize(640, 480);
    auto* picture = new QWidget(&main);
    picture->setGeometry(0, 0, 240, 420);
    auto* bar = new QWidget(&main);
    bar->setGeometry(240, 0, 400, 40);
    // Without a parent it is not reached by an update of the main window, so its paint shows that
    // the switch goes to the other top-level windows too.
    QWidget floating; // another top-level window
    floating.resize(100, 100);
    main.show();
    floating.show();
    // Lets the first paints after show() pass before anything is counted.
    QTest::qWait(50);
    PaintCounter a(picture), b(bar), c(&floating);
    UnitsDialog d(&main);
    d.show();
    QTest::qWait(20);
    // Taken after the dialog is up and the events have run, so paints caused by its opening are
    // not credited to the switch.
    const int before[] = {a.paints, b.paints, c.paints};
    d.command(unitsId::yes);
    // An update() only schedules a paint; the event loop has to run before the counters can move.
    QTest::qWait(50);
    EXPECT_GT(a.paints, before[0]);
    EXPECT_GT(b.paints, before[1]);
    EXPECT_GT(c.paints, before[2]);
    EXPECT_EQ(dryer::decoderState().siUnits.load(), 1);
}

// The opener stands in for the real dialog: it puts a face and a language setting on the card
// while the menu's command runs. The same menu object must then show the face, without being built
// again.
TEST_F(Property, TheLanguageDialogBringsTheNewFaces)
{
    QWidget main;
    main.resize(640, 480);
    SetupMenu setupMenu(&main);
    ExtendedSetupMenu extended(&main);
    main.show();
    auto* diagnostics = dynamic_cast<PictureButton*>(extended.button(extendedMenuId::diagnostics));
    ASSERT_NE(diagnostics, nullptr);
    EXPECT_TRUE(diagnostics->face().isNull()) << "no card yet";
    // The language chosen in the dialog has its faces on the card.
    screen::setDialogOpener(screen::dialogId::language, [&](QWidget*, int) {
        const QString folder = dir.path() + "/Hard Disk/Languages/EN/Bitmaps";
        QDir().mkpath(folder);
        QImage face(175, 50, QImage::Format_RGB888);
        face.fill(Qt::green);
        face.save(folder + "/GRAPHIC_030_DIAGNOSTICS_BUTTON.BMP", "BMP");
        QFile config(dir.path() + "/Hard Disk/TervelLangConfig.txt");
        config.open(QIODevice::WriteOnly);
        config.write("English");
        // Closing writes out what QFile still buffers, so the setting is complete on disk before
        // the text services are reset.
        config.close();
        text::internal::resetTextServices();
    });
    extended.command(extendedMenuId::language);
    // The opener captures this test by reference and must not stay registered after it ends.
    screen::setDialogOpener(screen::dialogId::language, nullptr);
    ASSERT_FALSE(diagnostics->face().isNull());
    EXPECT_EQ(diagnostics->face().pixelColor(10, 10), QColor(Qt::green));
}

} // namespace
