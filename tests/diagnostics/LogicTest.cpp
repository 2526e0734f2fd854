// The service dialogs' rules driven without widgets: what opening copies, what each
// press sends, opens or asks, and when a dialog ends.
#include "tests/diagnostics/DiagFixture.h"
#include "diagnostics/Diagnostics.h"
#include "tests/support/ScriptedHost.h"

#include <set>

using namespace diagnostics;
namespace off = dryer::off;
using testhost::ScriptedHost;

namespace {

// Runs the dialogs' logic classes on the shared dryer state. Button ids go in through command();
// the scripted host records what a logic opens or asks, and what it sends shows as raised item
// flags and pending bytes.
class Logic : public diagtest::DiagFixture {
protected:
    // Walks the item table by index, which doubles as the Item value, and gathers the addresses
    // whose flag is set. Nothing is cleared here, so a second call also returns what was raised
    // earlier, unless the state was reset in between.
    std::set<int> raised()
    {
        std::set<int> out;
        for (int i = 0; i < dryer::kItemCount; ++i)
            if (state().flag(static_cast<dryer::Item>(i)))
                out.insert(dryer::kItems[i].address);
        return out;
    }
    ScriptedHost host;
};

} // namespace

TEST_F(Logic, DiagnosticsCopiesItsBytesAndOpensEachSubDialog)
{
    // Byte 49 gets 0x25 and bytes 101 to 106 get 0x75 to 0x7A. The values differ from one another,
    // so a copy that lands one byte off fails the checks below.
    setStatus(49, 0x25);
    for (int offset = 101; offset <= 106; ++offset)
        setStatus(offset, static_cast<uint8_t>(0x10 + offset));
    DiagnosticsLogic logic(state(), host);
    logic.open();
    EXPECT_EQ(state().pendingU8(49), 0x25);
    for (int offset = 101; offset <= 106; ++offset)
        EXPECT_EQ(state().pendingU8(offset), 0x10 + offset) << offset;

    // Button id first, then the number of the dialog it has to open.
    const std::pair<int, int> buttons[] = {{1048, 202}, {1049, 203}, {1045, 608}, {1044, 252},
                                           {1046, 606}, {1052, 607}, {1138, 223}};
    // The presses go to one logic object, because opening a sub-dialog must not end the
    // diagnostics dialog.
    for (const auto& [button, child] : buttons)
        logic.command(button);
    std::vector<int> expected;
    for (const auto& b : buttons)
        expected.push_back(b.second);
    EXPECT_EQ(host.children, expected);
    logic.command(1050);
    EXPECT_EQ(host.help, std::vector<std::string>{"DiagnosticScreenHelp.txt 390"});
    // An id the dialog does not handle is dropped, and the dialog stays open until 1043 ends it.
    logic.command(4711);
    EXPECT_FALSE(logic.finished());
    logic.command(1043);
    EXPECT_TRUE(logic.finished());
    EXPECT_EQ(logic.result(), 1043);
    EXPECT_TRUE(raised().empty()) << "the diagnostics dialog itself sends nothing";
}

TEST_F(Logic, OutputVoltageSendsEachStepAndEveryWayOutEndsTheAdjustment)
{
    // Both buttons that leave the dialog must have the same effect on the dryer, so the whole
    // sequence runs once for each, from a fresh state.
    for (int leave : {1219, 1220}) {
        SCOPED_TRACE(leave);
        diagtest::resetState();
        // Byte 237 holds the minimum and 236 the maximum. They must be set before open(), which
        // takes its starting values from them.
        setStatus(237, 40);
        setStatus(236, 200);
        OutputVoltageLogic logic(state(), host);
        logic.open();
        EXPECT_EQ(logic.minimum(), 40);
        EXPECT_EQ(logic.maximum(), 200);
        logic.command(1215); // minimum UP
        EXPECT_EQ(state().pendingU8(237), 41);
        EXPECT_EQ(state().pendingU8(238), 2) << "the board drives the rolls at the minimum";
        EXPECT_EQ(raised(), (std::set<int>{0x0ED, 0x0EE}));
        // The first paint after a step puts a blank before the text and the next one does not, so
        // these two paints must stay in this order. 41 of 255 is 16.08 %.
        EXPECT_EQ(logic.paint().control(1146)->text, QStringLiteral(" 16.08 %"));
        EXPECT_EQ(logic.paint().control(1146)->text, QStringLiteral("16.08 %"));
        logic.command(1046); // maximum DOWN
        EXPECT_EQ(state().pendingU8(236), 199);
        EXPECT_EQ(state().pendingU8(238), 1);
        // DEFAULT replaces the stepped 41 and 199 with 32 and 190, and the dialog stays open.
        logic.command(1217); // DEFAULT
        EXPECT_EQ(state().pendingU8(237), 32);
        EXPECT_EQ(state().pendingU8(236), 190);
        EXPECT_FALSE(logic.finished());
        logic.command(leave);
        EXPECT_TRUE(logic.finished());
        EXPECT_EQ(logic.result(), leave);
        // Leaving writes 0 over the 1 or 2 in byte 238, which ends the adjustment; the limits are
        // not put back to 40 and 200.
        EXPECT_EQ(state().pendingU8(238), 0);
        EXPECT_EQ(state().pendingU8(237), 32) << "what was sent stays sent";
    }
}

// Each question's Yes, No and CANCEL: what it sends, and that CANCEL sends nothing.
TEST_F(Logic, QuestionAnswersSendWhatTheDryerNeeds)
{
    // rules and before are callables because the loop resets the state for each row: before has to
    // run after that reset, and the rules are built after before.
    struct Case {
        const char* name;
        int dialogId;
        std::function<QuestionRules()> rules;
        std::function<void()> before;
        int answer; // 0 yes, 1 no, 2 cancel
        std::set<int> items;
        std::function<void()> check;
    };
    // The lambdas in the table capture these references, so both must be declared ahead of it and
    // live as long as it does.
    auto& s = state();
    auto& flag = dryer::decoderState().meterRollScreenControl;
    const Case cases[] = {
        {"batch counter yes", 599, [&] { return batchCounterRules(s); }, [&] { s.setPending(221, 7); s.setPending(222, 9); },
         0, {0x0DD}, [&] {
             // The bytes started as 7 and 9, so the zeros can only come from the answer.
             EXPECT_EQ(s.pendingU8(221), 0);
             EXPECT_EQ(s.pendingU8(222), 0);
         }},
        {"batch counter no", 599, [&] { return batchCounterRules(s); }, [] {}, 1, {}, [] {}},
        {"sampler yes", 605, [&] { return cycledSamplerRules(s, {}); }, [&] { s.setPending(293, 0x01); }, 0, {},
         [&] { EXPECT_EQ(s.pendingU8(293), 0x81); }},
        {"sampler no", 605, [&] { return cycledSamplerRules(s, {}); }, [&] { s.setPending(293, 0x81); }, 1, {},
         [&] { EXPECT_EQ(s.pendingU8(293), 0x01); }},
        {"sampler cancel", 605, [&] { return cycledSamplerRules(s, {}); }, [&] { s.setPending(293, 0x81); }, 2, {},
         [&] { EXPECT_EQ(s.pendingU8(293), 0x81); }},
        {"screen speed yes", 606, [&] { return screenSpeedRules(flag); }, [&] { flag.store(0); }, 0, {},
         [&] { EXPECT_EQ(flag.load(), 1); }},
        {"screen speed no", 606, [&] { return screenSpeedRules(flag); }, [&] { flag.store(1); }, 1, {},
         [&] { EXPECT_EQ(flag.load(), 1); }},
        {"shutdown yes, on", 607, [&] { return sensorShutdownRules(s); },
         [&] {
             // The received bit 5 decides the direction: it is set here, so Yes clears it in the
             // pending byte, 0x21 to 0x01. The next row leaves the received byte at its reset
             // value, and Yes sets the bit, 0x01 to 0x21.
             s.status[49].store(0x20);
             s.setPending(49, 0x21);
         },
         0, {0x031}, [&] { EXPECT_EQ(s.pendingU8(49), 0x01); }},
        {"shutdown yes, off", 607, [&] { return sensorShutdownRules(s); }, [&] { s.setPending(49, 0x01); }, 0, {0x031},
         [&] { EXPECT_EQ(s.pendingU8(49), 0x21); }},
        {"shutdown cancel", 607, [&] { return sensorShutdownRules(s); }, [&] { s.setPending(49, 0x01); }, 2, {},
         [&] { EXPECT_EQ(s.pendingU8(49), 0x01); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        diagtest::resetState();
        c.before();
        screen::QuestionLogic logic(state(), host, questionParts(c.dialogId, c.rules()));
        const QuestionButtons b = questionButtons(c.dialogId);
        // The rows name an answer, not an id, since the button ids differ from dialog to dialog;
        // the id pressed is also the result expected from the logic.
        const int pressed = c.answer == 0 ? b.yes : c.answer == 1 ? b.no : b.cancel;
        logic.command(pressed);
        EXPECT_TRUE(logic.finished());
        EXPECT_EQ(logic.result(), pressed);
        EXPECT_EQ(raised(), c.items);
        c.check();
    }
}

// The one question logic puts the card's Yes, No and CANCEL on every drawn question's
// buttons, beside the lines the question draws.
TEST_F(Logic, DrawnQuestionsCarryTheCardsAnswersBesideTheirLines)
{
    // Number of the question and the maker of its rules. The rules are built inside the loop, once
    // per question.
    auto& s = state();
    const std::pair<int, std::function<QuestionRules()>> questions[] = {
        {599, [&] { return batchCounterRules(s); }},
        {605, [&] { return cycledSamplerRules(s, {}); }},
        {606, [&] { return screenSpeedRules(dryer::decoderState().meterRollScreenControl); }},
        {607, [&] { return sensorShutdownRules(s); }},
        {608, [&] { return airSwitchRules(s); }},
    };
    for (const auto& [dialogId, rules] : questions) {
        SCOPED_TRACE(dialogId);
        const QuestionRules r = rules();
        screen::QuestionLogic logic(s, host, questionParts(dialogId, r));
        const DialogView& v = logic.paint();
        const DialogView own = r.view();
        EXPECT_EQ(v.caption, own.caption);
        // The question's own lines must survive being joined with the three answer buttons. The
        // ASSERT comes first because a null control would be dereferenced on the next line.
        for (const ControlView& line : own.controls) {
            ASSERT_NE(v.control(line.id), nullptr);
            EXPECT_EQ(v.control(line.id)->stringNumber, line.stringNumber);
        }
        const QuestionButtons b = questionButtons(dialogId);
        // String numbers of the button captions: 134 for Yes, 135 for No and 10 for CANCEL.
        for (const auto& [button, string] : {std::pair{b.yes, 134}, {b.no, 135}, {b.cancel, 10}}) {
            ASSERT_NE(v.control(button), nullptr) << button;
            EXPECT_EQ(v.control(button)->stringNumber, string) << button;
        }
        logic.command(4711);
        EXPECT_FALSE(logic.finished()) << "a control not of the three answers nothing";
    }
}

TEST_F(Logic, AirSwitchAsksTwiceBeforeItDisablesTesting)
{
    // Code 1 means two fan/heaters, so only items 0x06A (#1) and 0x069 (#2) may be raised at the
    // end.
    setStatus(off::fanHeaterCount, 1);
    // This variable outlives a dialog. If the new question took over the 1, its first paint would
    // show 420 and a single Yes would disable testing.
    airSwitchConfirm = 1; // left over from an earlier opening
    screen::QuestionLogic logic(state(), host, questionParts(608, airSwitchRules(state())));
    EXPECT_EQ(logic.paint().control(1465)->stringNumber, 419);
    logic.command(1462);
    EXPECT_FALSE(logic.finished()) << "the first Yes asks again";
    EXPECT_TRUE(raised().empty());
    EXPECT_EQ(logic.paint().control(1465)->stringNumber, 420);
    logic.command(1462);
    EXPECT_TRUE(logic.finished());
    EXPECT_EQ(raised(), (std::set<int>{0x069, 0x06A}));
    // Bit 2 is the disable bit; bytes 105 and 106 belong to fan/heaters #2 and #1.
    EXPECT_EQ(state().pendingU8(105), 0x04);
    EXPECT_EQ(state().pendingU8(106), 0x04);
}

TEST_F(Logic, ClockRefusesADayTheMonthHasNotAndSendsTheAcceptedTime)
{
    // The logic reads the panel's clock when it opens, so the time has to be set before that.
    ASSERT_TRUE(platform::setLocalTime({2026, 4, 30, 21, 29, 0, 4}));
    ClockLogic logic(state(), host);
    logic.open();
    // A day step does not look at the month, so 30 goes to 31 in April and only accepting refuses
    // it.
    logic.command(id::dayUp); // 31 April
    logic.command(id::clockAccept);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].text, QStringLiteral("That month has no such day. Correct the date."));
    EXPECT_EQ(host.asked[0].buttons, QMessageBox::Ok);
    EXPECT_FALSE(logic.finished());
    // A refused time raises no clock item. The entry keeps its 31, which is why one month step is
    // enough to make the date valid.
    EXPECT_FALSE(state().flag(dryer::itemClock));
    logic.command(id::monthUp); // 31 May
    // Turns 9 PM into 9 AM, so hour 21 is sent as 9.
    logic.command(id::am);
    logic.command(id::clockAccept);
    EXPECT_TRUE(logic.finished());
    ASSERT_TRUE(state().flag(dryer::itemClock));
    // The year goes out as its last two digits, 2026 as 26, in the last of five consecutive bytes.
    const uint8_t clock[5] = {29, 9, 31, 5, 26}; // minute, hour, day, month, year
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(state().pendingU8(off::clock + i), clock[i]) << i;
}
