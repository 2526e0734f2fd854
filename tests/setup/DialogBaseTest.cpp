// The dialog base itself: the press rule, the leaving command and dialogs by id.
#include "screen/Dialog.h"

#include "tests/setup/SetupFixture.h"

#include <QKeyEvent>

namespace {

using K = screen::ControlKind;

constexpr int kGo = 11, kLeave = 12, kResult = 7;

// Both templates below share this table, so the leaving id is what sets their behaviour apart.
constexpr screen::ControlDef kControls[] = {
    {kGo, K::button, "GO", 0, 10, 10, 60, 20},
    {kLeave, K::button, "EXIT", 0, 80, 10, 60, 20},
};

// Counts the presses; EXIT closes with kResult.
class Counting : public screen::DialogLogic {
public:
    using DialogLogic::DialogLogic;
    void open() override {}
    void command(int id) override
    {
        // The id is recorded before finish() runs, so the press that closes the dialog is counted
        // too.
        presses.push_back(id);
        if (id == kLeave)
            finish(kResult);
    }
    std::vector<int> presses;
};

screen::LogicFactory counting()
{
    return [](dryer::DryerState& s, screen::DialogHost& h) { return std::make_unique<Counting>(s, h); };
}

// The last argument names the button that Escape or an outside end runs; kWithout omits it and so
// has none.
const screen::DialogTemplate kWithLeaving{9001, "WITH LEAVING", 0, 150, 40, kControls, 0, kLeave};
const screen::DialogTemplate kWithout{9002, "WITHOUT", 0, 150, 40, kControls};

class DialogBase : public setuptest::SetupFixture {
protected:
    // The cast is unchecked, so the dialog passed in must have been built with counting().
    static const std::vector<int>& presses(screen::Dialog& d) { return static_cast<Counting&>(d.logic()).presses; }
};

TEST_F(DialogBase, AButtonActsWhenTheFingerLeavesIt)
{
    screen::Dialog d(nullptr, kWithout, counting());
    d.show();
    QAbstractButton* go = d.button(kGo);
    QTest::mousePress(go, Qt::LeftButton, {}, go->rect().center());
    // The wait runs the event loop, so an action that was merely delayed by the touch-down would
    // show up before the check.
    QTest::qWait(20);
    EXPECT_TRUE(presses(d).empty()) << "touch-down alone does nothing";
    QTest::mouseRelease(go, Qt::LeftButton, {}, go->rect().center());
    QTest::qWait(20);
    EXPECT_EQ(presses(d), std::vector<int>{kGo});
    // A finger that slides off the button before it lifts has not pressed it.
    QTest::mousePress(go, Qt::LeftButton, {}, go->rect().center());
    // The release goes to the same button but 30 pixels beyond its corner, so its position alone
    // decides that this is no press. The list still holds the one earlier kGo.
    QTest::mouseRelease(go, Qt::LeftButton, {}, go->rect().bottomRight() + QPoint(30, 30));
    QTest::qWait(20);
    EXPECT_EQ(presses(d), std::vector<int>{kGo});
}

TEST_F(DialogBase, EscapeRunsTheLeavingButtonOrIsRefused)
{
    screen::Dialog with(nullptr, kWithLeaving, counting());
    with.show();
    QTest::keyClick(&with, Qt::Key_Escape);
    EXPECT_EQ(presses(with), std::vector<int>{kLeave});
    EXPECT_FALSE(with.isVisible());
    EXPECT_EQ(with.result(), kResult);

    screen::Dialog without(nullptr, kWithout, counting());
    without.show();
    QTest::keyClick(&without, Qt::Key_Escape);
    // A refusal leaves nothing to wait for, so the loop gets 10 ms in which a wrong close or press
    // could still arrive.
    QTest::qWait(10);
    EXPECT_TRUE(presses(without).empty());
    EXPECT_TRUE(without.isVisible());
}

TEST_F(DialogBase, AnEndFromOutsideStillRunsTheLeavingButton)
{
    // The program's end closes the loop without the dialog's own ending.
    screen::Dialog d(nullptr, kWithLeaving, counting());
    // The timer has to be armed before exec() blocks. hide() ends the loop without a result, yet
    // exec() returns kResult because the leaving button's command runs and calls finish().
    QTimer::singleShot(30, &d, [&d] { d.hide(); });
    EXPECT_EQ(d.exec(), kResult);
    EXPECT_EQ(presses(d), std::vector<int>{kLeave});
}

TEST_F(DialogBase, ADialogOpensAnotherByIdAndGetsItsResult)
{
    // Registration makes the template reachable by number: 9001 yields the same object, while 9003
    // was never registered and yields null.
    screen::registerDialog(kWithLeaving, counting());
    ASSERT_EQ(screen::dialogTemplate(9001), &kWithLeaving);
    EXPECT_EQ(screen::dialogTemplate(9003), nullptr);
    screen::Dialog owner(nullptr, kWithout, counting());
    QString name;
    QWidget* parent = nullptr;
    // Runs in the child's own loop: the operator presses its EXIT.
    QTimer::singleShot(30, [&] {
        auto* child = dynamic_cast<screen::Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(child, nullptr);
        name = child->objectName();
        parent = child->parentWidget();
        child->press(kLeave);
    });
    // openChild() does not return until the child closes, so the checks on name and parent come
    // after the timer's lambda has filled them in.
    EXPECT_EQ(owner.openChild(9001), kResult);
    EXPECT_EQ(name, "9001");
    EXPECT_EQ(parent, &owner);
    EXPECT_EQ(owner.openChild(9003), screen::dialogClosed) << "a dialog this build does not have";
}

} // namespace
