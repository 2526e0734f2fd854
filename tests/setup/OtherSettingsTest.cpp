// The units, metering-roll reverse and user settings changes, and their dialogs
// driven by touch.
#include "setup/OtherSettings.h"

#include "tests/setup/SetupFixture.h"

#include <QLabel>

using namespace setup;
using setuptest::touch;
namespace off = dryer::off;

namespace {

class OtherSettings : public setuptest::SetupFixture {
protected:
    // What the command builder does with the one-shot item: it is packed and gone.
    uint8_t packUserOptions()
    {
        EXPECT_TRUE(state().flag(dryer::itemUserOptions));
        state().clearFlag(dryer::itemUserOptions);
        return state().pendingU8(off::userOptions);
    }
    bool si() const { return dryer::decoderState().siUnits.load() != 0; }
};

TEST_F(OtherSettings, UnitsYesTwiceReturnsToTheFirstUnitsAndSendsTwice)
{
    setStatus(off::userOptions, 0x40); // graph view selected
    switchUnits(state(), dryer::decoderState());
    EXPECT_TRUE(si());
    EXPECT_EQ(packUserOptions(), 0xC0) << "the graph bit the dryer has stays";
    switchUnits(state(), dryer::decoderState());
    EXPECT_FALSE(si());
    EXPECT_EQ(packUserOptions(), 0x40);
}

TEST_F(OtherSettings, UserOptionsChangesStartFromTheRightByte)
{
    struct Case {
        uint8_t status, pending;
        bool inFlight;
        uint8_t base;
    };
    const Case cases[] = {
        {0x40, 0x00, false, 0x40}, // nothing on its way: the dryer's byte
        {0x43, 0x00, false, 0x40}, // a request the dryer has not withdrawn yet is not repeated
        {0x00, 0x82, true, 0x82},  // a change on its way, request included, is kept
    };
    for (const Case& c : cases) {
        setuptest::resetState();
        setStatus(off::userOptions, c.status);
        state().setPending(off::userOptions, c.pending);
        if (c.inFlight)
            state().raise(dryer::itemUserOptions);
        EXPECT_EQ(userOptionsBase(state()), c.base) << int(c.status);
    }
}

TEST_F(OtherSettings, SaveAndRestoreSendTheirRequestBitOnce)
{
    setStatus(off::userOptions, 0x80);
    requestUserSettings(state(), UserSettingsRequest::save);
    EXPECT_EQ(packUserOptions(), 0x82);
    // The dryer saved and cleared its bit; a later restore asks only for the restore.
    requestUserSettings(state(), UserSettingsRequest::restore);
    EXPECT_EQ(packUserOptions(), 0x81);
    // And a switch of the units asks for neither.
    dryer::decoderState().siUnits.store(1);
    switchUnits(state(), dryer::decoderState());
    EXPECT_EQ(packUserOptions(), 0x00);
}

TEST_F(OtherSettings, ReverseFollowsTheDryersOption)
{
    setStatus(off::optionBits49, 0x20);
    switchMeteringRollReverse(state());
    EXPECT_EQ(state().pendingU8(off::optionBits49), 0x30);
    EXPECT_TRUE(state().flag(dryer::itemOptionBits49));
    // Not confirmed yet: a second Yes still means "on", the dryer's bit is clear.
    switchMeteringRollReverse(state());
    EXPECT_EQ(state().pendingU8(off::optionBits49), 0x30);
    // Confirmed: Yes now turns it off and keeps the other option.
    setStatus(off::optionBits49, 0x30);
    state().clearFlag(dryer::itemOptionBits49);
    switchMeteringRollReverse(state());
    EXPECT_EQ(state().pendingU8(off::optionBits49), 0x20);
}

QString labelText(QWidget* d, int id) { return setuptest::child<QLabel>(d, QString::number(id))->text(); }

TEST_F(OtherSettings, UnitsDialogByTouch)
{
    struct Case {
        int button;
        bool switches;
    };
    for (const Case c : {Case{unitsId::no, false}, Case{unitsId::cancel, false}, Case{unitsId::yes, true}}) {
        setuptest::resetState();
        UnitsDialog d(nullptr);
        d.show();
        EXPECT_EQ(d.objectName(), QStringLiteral("597"));
        EXPECT_FALSE(labelText(&d, unitsId::question).isEmpty());
        touch(d.button(c.button));
        QTest::qWait(20);
        EXPECT_EQ(d.result(), c.button);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(si(), c.switches) << c.button;
        EXPECT_EQ(state().flag(dryer::itemUserOptions), c.switches) << c.button;
    }
}

TEST_F(OtherSettings, ReverseDialogAsksAboutTheDryersOption)
{
    setStatus(off::optionBits49, 0x10);
    state().setPending(off::optionBits49, 0x00); // a change the dryer has not confirmed
    MeteringRollReverseDialog d(nullptr);
    d.show();
    QTest::qWait(10);
    // Without a card the program's own wording: the question of "on".
    EXPECT_TRUE(labelText(&d, reverseId::question).contains(QStringLiteral("OFF")));
    touch(d.button(reverseId::yes));
    QTest::qWait(20);
    EXPECT_EQ(d.result(), reverseId::yes);
    EXPECT_EQ(state().pendingU8(off::optionBits49), 0x00);
    EXPECT_TRUE(state().flag(dryer::itemOptionBits49));
}

TEST_F(OtherSettings, UserSettingsDialogByTouch)
{
    struct Case {
        int button;
        int bits; // -1: nothing sent
    };
    for (const Case c : {Case{userSettingsId::save, 0x02}, Case{userSettingsId::restore, 0x01},
                         Case{userSettingsId::cancel, -1}}) {
        setuptest::resetState();
        UserSettingsDialog d(nullptr);
        d.show();
        touch(d.button(c.button));
        QTest::qWait(20);
        EXPECT_EQ(d.result(), c.button);
        EXPECT_EQ(state().flag(dryer::itemUserOptions), c.bits >= 0);
        if (c.bits >= 0)
            EXPECT_EQ(state().pendingU8(off::userOptions), c.bits);
    }
}

} // namespace
