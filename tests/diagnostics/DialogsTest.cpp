// The service dialogs as widgets: their layout on the panel, what they draw for any
// DryerState, and what their buttons change, pressed as an operator does.
#include "tests/diagnostics/DiagFixture.h"
#include "diagnostics/Diagnostics.h"
#include "screen/Dialogs.h"
#include "tests/support/EventLoopWait.h"
#include "platform/PanelDialog.h"
#include "platform/VolumeRoot.h"
#include "screen/HelpBox.h"
#include "screen/Helpers.h"
#include "tests/setup/SetupFixture.h"

#include "link/Link.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

#include <bitset>
#include <functional>
#include <memory>
#include <random>
#include <set>

using namespace diagnostics;
using diagtest::resetState;
using diagtest::touch;
using setuptest::ModalScript;
namespace off = dryer::off;

namespace {

// Ties a template number to a function that builds its dialog under a given parent. The caller
// owns the result. The name labels failures and forms the name of the saved image.
struct Maker {
    const char* name;
    std::function<TemplateDialog*(QWidget*)> make;
};

// The order matters: AnyDryerStateIsDrawn takes entries 0, 1 and 2 as the diagnostics, light
// outputs and switch test dialogs. Add new dialogs at the end.
const std::vector<Maker>& makers()
{
    static const std::vector<Maker> list = {
        {"168", [](QWidget* p) { return new DiagnosticsDialog(p); }},
        {"202", [](QWidget* p) { return new LightOutputsDialog(p); }},
        {"203", [](QWidget* p) { return new SwitchTestDialog(p); }},
        {"252", [](QWidget* p) { return new OutputVoltageDialog(p); }},
        {"199", [](QWidget* p) { return new ClockDialog(p); }},
        {"599", [](QWidget* p) { return new QuestionDialog(p, dialog::batchCounter, batchCounterView, {}); }},
        {"605", [](QWidget* p) { return new QuestionDialog(p, dialog::cycledSampler, cycledSamplerView, {}); }},
        {"606", [](QWidget* p) { return new QuestionDialog(p, dialog::screenSpeed, [] { return screenSpeedView(false); }, {}); }},
        {"607", [](QWidget* p) {
             return new QuestionDialog(p, dialog::sensorShutdown, [] { return sensorShutdownView(dryer::dryerState()); }, {});
         }},
        {"608", [](QWidget* p) {
             return new QuestionDialog(p, dialog::airSwitch, [] { return airSwitchView(dryer::dryerState(), false); }, {});
         }},
    };
    return list;
}

// Adds a shown 640 x 480 widget as the panel on which the dialogs lie. It is made after the base
// set-up and destroyed before the base tear-down, so the panel exists only while the base
// fixture's state is in place.
class Dialogs : public diagtest::DiagFixture {
protected:
    void SetUp() override
    {
        diagtest::DiagFixture::SetUp();
        panel = std::make_unique<QWidget>();
        panel->setFixedSize(640, 480);
        panel->show();
    }
    void TearDown() override
    {
        panel.reset();
        diagtest::DiagFixture::TearDown();
    }
    // Paints the widget at once, without waiting for the event loop. The dialogs bring their texts
    // and boxes up to date when they paint, so tests call this after changing the state and before
    // reading what is shown. Magenta marks whatever the widget leaves unpainted.
    QImage render(QWidget* w)
    {
        QImage image(w->size(), QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        QPainter p(&image);
        w->render(&p);
        return image;
    }
    // Controls are found by their template number, which is their object name. An unknown number
    // gives null; touch reports that, but a direct use of the result would crash.
    QPushButton* button(QWidget* d, int id) { return d->findChild<QPushButton*>(QString::number(id)); }
    QCheckBox* box(QWidget* d, int id) { return d->findChild<QCheckBox*>(QString::number(id)); }
    // Collects the addresses of the items whose flag is set, which tells what a dialog has queued
    // for the dryer. Being a set, it shows neither the order nor how often an item was raised, and
    // items with equal addresses appear as one.
    std::set<int> raised()
    {
        std::set<int> out;
        for (int i = 0; i < dryer::kItemCount; ++i)
            if (state().flag(static_cast<dryer::Item>(i)))
                out.insert(dryer::kItems[i].address);
        return out;
    }
    std::unique_ptr<QWidget> panel;
};

} // namespace

TEST_F(Dialogs, EveryDialogFitsThePanelWithItsControlsApart)
{
    installCard();
    // Set this variable to an existing folder to keep a picture of each dialog; without it nothing
    // is written.
    const QString out = qEnvironmentVariable("DIAG_RENDER_DIR");
    for (const Maker& m : makers()) {
        SCOPED_TRACE(m.name);
        std::unique_ptr<TemplateDialog> d(m.make(panel.get()));
        d->show();
        QCoreApplication::processEvents();
        EXPECT_LE(d->width(), 640);
        EXPECT_LE(d->height(), 480);
        // Both rectangles are taken in global coordinates, so they can be compared whether or not
        // the dialog is a window of its own.
        const QRect screen = QRect(panel->mapToGlobal(QPoint(0, 0)), QSize(640, 480));
        EXPECT_TRUE(screen.contains(QRect(d->mapToGlobal(QPoint(0, 0)), d->size())));
        const QRect client = platform::clientRect(d.get());
        // Direct children only, because geometry() is relative to the parent and can be compared
        // just among siblings.
        const auto controls = d->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
        // Without this the loops below would pass on a dialog that has no controls.
        EXPECT_FALSE(controls.isEmpty());
        for (QAbstractButton* a : controls) {
            EXPECT_TRUE(client.contains(a->geometry())) << a->objectName().toStdString();
            for (QAbstractButton* b : controls) {
                if (a != b)
                    EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                        << a->objectName().toStdString() << " and " << b->objectName().toStdString();
            }
        }
        const QImage image = render(d.get());
        if (!out.isEmpty())
            image.save(QDir(out).filePath(QStringLiteral("dialog_%1.png").arg(QLatin1String(m.name))));
        // The caption bar carries the language's caption.
        EXPECT_FALSE(d->windowTitle().isEmpty());
        EXPECT_EQ(d->windowTitle(), d->shown().caption);
    }
}

// The diagnostics dialog opens its sub-dialogs over itself; those taller or wider than
// it still lie wholly on the panel (EXIT and HELP within reach).
TEST_F(Dialogs, EveryDialogOpenedFromTheDiagnosticsLiesOnThePanel)
{
    DiagnosticsDialog diagnostics(panel.get());
    diagnostics.show();
    QCoreApplication::processEvents();
    const QRect screen = QRect(panel->mapToGlobal(QPoint(0, 0)), QSize(640, 480));
    ASSERT_TRUE(screen.contains(diagnostics.geometry()));
    // The list includes 168 itself, so a second diagnostics dialog over the first is checked too.
    // Each dialog is destroyed at the end of its round, before its parent.
    for (const Maker& m : makers()) {
        SCOPED_TRACE(m.name);
        std::unique_ptr<TemplateDialog> d(m.make(&diagnostics));
        d->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(screen.contains(d->geometry()))
            << "at " << d->x() - screen.x() << "," << d->y() - screen.y() << ", " << d->width() << " x " << d->height();
    }
}

// The switch test's inputs keep the template's labels; each shows whole beside its box
// ("UNLOAD 1 SPEED" is the longest).
TEST_F(Dialogs, EverySwitchTestLabelShowsWhole)
{
    SwitchTestDialog d(panel.get());
    d.show();
    QCoreApplication::processEvents();
    int checked = 0;
    for (QCheckBox* b : d.findChildren<QCheckBox*>()) {
        QStyleOptionButton option;
        // initFrom copies the general widget state but not the label, so the text is set by hand.
        // The style then gives the room left beside the indicator, and the label's width in the
        // box's own font must not exceed it.
        option.initFrom(b);
        option.text = b->text();
        const QRect room = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, b);
        EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()), room.width())
            << b->objectName().toStdString() << " \"" << b->text().toStdString() << "\"";
        ++checked;
    }
    // Makes sure that the loop met one box per switch input and did not pass for want of boxes.
    EXPECT_EQ(checked, static_cast<int>(std::size(kSwitchInputs)));
}

TEST_F(Dialogs, TheLightOutputsDialogSitsRightOfCentre)
{
    LightOutputsDialog lights(panel.get());
    lights.show();
    SwitchTestDialog switches(panel.get());
    switches.show();
    QCoreApplication::processEvents();
    const int left = panel->mapToGlobal(QPoint(0, 0)).x();
    // The light outputs dialog lies 20 pixels right of the centred place; the switch test, checked
    // next, lies exactly in the centre.
    EXPECT_EQ(lights.x(), left + (640 - lights.width()) / 2 + 20);
    EXPECT_EQ(switches.x(), left + (640 - switches.width()) / 2);
}

TEST_F(Dialogs, AnyDryerStateIsDrawn)
{
    installCard();
    // A fixed seed, so a failing round comes back with the same bytes on the next run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::unique_ptr<TemplateDialog>> open;
    // All the dialogs stay open through all the rounds, so each must follow a change of state and
    // not just draw correctly when new.
    for (const Maker& m : makers()) {
        open.emplace_back(m.make(panel.get()));
        open.back()->show();
    }
    // Round 0 sets every byte to 0x00 and round 1 to 0xFF, the two extremes; the other 58 rounds
    // use random bytes.
    for (int round = 0; round < 60; ++round) {
        for (int i = 0; i < static_cast<int>(dryer::kImageSize); ++i)
            setStatus(i, round == 0 ? 0x00 : round == 1 ? 0xFF : static_cast<uint8_t>(byte(rng)));
        for (auto& d : open) {
            const QImage image = render(d.get());
            ASSERT_FALSE(image.isNull());
        }
        // The live dialogs show exactly the received bits.
        auto* lights = dynamic_cast<LightOutputsDialog*>(open[1].get());
        // Compares counts: the set bits in the four light bytes against the checked boxes,
        // activated and shorted together. In round 1 that is 4 x 8 = 32 on both sides.
        int expected = 0, shown = 0;
        for (int o : {177, 178, 239, 240})
            expected += std::bitset<8>(state().u8(o)).count();
        for (const LightOutput& o : kLightOutputs)
            shown += box(lights, o.activatedBox)->isChecked() + box(lights, o.shortedBox)->isChecked();
        EXPECT_EQ(shown, expected) << round;
        auto* switches = dynamic_cast<SwitchTestDialog*>(open[2].get());
        for (const SwitchInput& in : kSwitchInputs)
            EXPECT_EQ(box(switches, in.box)->isChecked(), switchClosed(state(), in)) << in.label;
        // Worked out after the paint, because the diagnostics dialog may itself enable testing
        // again while it paints.
        const AirSwitchShown air = airSwitchState(state());
        EXPECT_EQ(box(open[0].get(), id::airSwitchBox)->isChecked(), air.disabledBox);
    }
}

TEST_F(Dialogs, DiagnosticsCopiesTheDryersValuesAndShowsTheAirSwitch)
{
    setStatus(off::optionBits49, 0x25);
    // Bit 2 clear in all six: testing is on.
    const uint8_t modes[6] = {0x11, 0x12, 0x18, 0x21, 0x42, 0x83};
    for (int n = 1; n <= 6; ++n)
        setStatus(burnerModeOffset(n), modes[n - 1]);
    DiagnosticsDialog d(panel.get());
    // Checked before the dialog is shown: the constructor already copies the received values to
    // the pending ones. Later changes to a setting then start from the dryer's value and keep its
    // other bits.
    EXPECT_EQ(state().pendingU8(off::optionBits49), 0x25);
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(state().pendingU8(burnerModeOffset(n)), modes[n - 1]);
    d.show();
    render(&d);
    EXPECT_EQ(button(&d, id::airSwitchButton)->text(), QStringLiteral("DISABLE Testing"));
    EXPECT_FALSE(box(&d, id::airSwitchBox)->isChecked());

    // The dryer reports testing disabled: the next paint shows it and offers to enable.
    setStatus(burnerModeOffset(5), 0x04);
    // Bit 2 in one burner mode out of six is enough to show testing as disabled.
    render(&d);
    EXPECT_EQ(button(&d, id::airSwitchButton)->text(), QStringLiteral("ENABLE Testing"));
    EXPECT_TRUE(box(&d, id::airSwitchBox)->isChecked());
    // A touch on the box changes nothing: it only shows.
    touch(box(&d, id::airSwitchBox));
    EXPECT_TRUE(box(&d, id::airSwitchBox)->isChecked());

    // On a dryer that does not allow it, the paint itself enables testing again.
    setStatus(off::fanHeaterCount, 0);
    // Together with a fan/heater count of 0, this makes up the dryer that does not allow testing
    // to be disabled.
    setStatus(148, 0x08);
    render(&d);
    EXPECT_EQ(button(&d, id::airSwitchButton)->text(), QStringLiteral("DISABLE Testing"));
    // Enabling from the paint raises this one item, while the operator's own change in the next
    // test raises 0x069 as well.
    EXPECT_EQ(raised(), std::set<int>{0x06A});
}

TEST_F(Dialogs, AirSwitchDisabledAfterTheSecondYes)
{
    setStatus(off::fanHeaterCount, 1);
    DiagnosticsDialog d(panel.get());
    d.show();
    std::vector<int> questions;
    // The step runs on the question that the touch on the air switch button opens. It answers Yes
    // twice in the same dialog: after the first Yes the question stays open with string 420 in
    // place of 419, and the second Yes carries out the change.
    ModalScript script({[&](QWidget* w) {
        auto* q = dynamic_cast<QuestionDialog*>(w);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->objectName(), QStringLiteral("608"));
        // Painted before each reading, so that shown() holds the text of the current question and
        // not that of the one before.
        render(q);
        questions.push_back(q->shown().control(1465)->stringNumber);
        touch(button(q, 1462));
        EXPECT_TRUE(q->isVisible()) << "the first Yes asks again";
        render(q);
        questions.push_back(q->shown().control(1465)->stringNumber);
        touch(button(q, 1462));
    }});
    script.run([&] { touch(button(&d, id::airSwitchButton)); });
    EXPECT_EQ(questions, (std::vector<int>{419, 420}));
    EXPECT_EQ(raised(), (std::set<int>{0x069, 0x06A}));
    // Offsets 105 and 106 are the items 0x069 and 0x06A raised above. In both, 0x04 is bit 2, the
    // bit that marks testing as disabled.
    EXPECT_EQ(state().pendingU8(105), 0x04);
    EXPECT_EQ(state().pendingU8(106), 0x04);

    // Opened again, the confirmation starts over.
    ModalScript again({[&](QWidget* w) {
        auto* q = dynamic_cast<QuestionDialog*>(w);
        render(q);
        EXPECT_EQ(q->shown().control(1465)->stringNumber, 419);
        touch(button(q, 1463)); // No
    }});
    again.run([&] { touch(button(&d, id::airSwitchButton)); });
}

// The service helps show the file's first 1999 bytes: the mark and 998 characters, in
// the help box with OK and Cancel under the card's caption.
TEST_F(Dialogs, ServiceHelpShowsTheFilesFirstBytesInTheHelpBox)
{
    struct Case {
        const char* file;
        int caption;
        std::function<QWidget*(QWidget*)> make;
        int help;
    } cases[] = {
        {"DiagnosticScreenHelp.txt", 390, [](QWidget* p) { return new DiagnosticsDialog(p); }, id::diagnosticsHelp},
        {"CheckLightOutputsHelp.txt", 387, [](QWidget* p) { return new LightOutputsDialog(p); }, id::lightOutputsHelp},
    };
    // The help files are written under the fixture's temporary volume root, so the card's own
    // files are not touched.
    const QString folder = QString::fromStdString(platform::volumeRoot()) + "/Hard Disk/Languages/EN";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QString body;
        // Repeated digits up to 1200 characters, well past the 998 that fit, so that a missing or
        // misplaced cut shows in the comparison.
        for (int i = 0; body.size() < 1200; ++i)
            body += QString::number(i % 10);
        QFile f(folder + "/" + c.file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The byte order mark of little-endian UTF-16. The text after it is written in the
        // machine's own byte order, so the test needs a little-endian machine.
        f.write("\xFF\xFE");
        f.write(reinterpret_cast<const char*>(body.utf16()), body.size() * 2);
        // Closed before the dialog reads it, so that the buffered text is on disk.
        f.close();
        std::unique_ptr<QWidget> d(c.make(panel.get()));
        d->show();
        QString shown, caption;
        QMessageBox::StandardButtons buttons;
        bool helpBox = false;
        // The step copies what it needs out of the message box, because the box may be gone once
        // the script has run. The checks below use the copies.
        ModalScript script({[&](QWidget* w) {
            auto* m = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(m, nullptr);
            helpBox = dynamic_cast<screen::HelpBox*>(m) != nullptr;
            shown = m->text();
            caption = m->windowTitle();
            buttons = m->standardButtons();
            m->button(QMessageBox::Cancel)->click();
        }});
        script.run([&] { touch(button(d.get(), c.help)); });
        EXPECT_TRUE(helpBox);
        // 1999 bytes less the 2 of the mark leave 1997, which is 998 whole characters and one odd
        // byte that is dropped.
        EXPECT_EQ(shown, body.left(998));
        EXPECT_EQ(caption, screen::T(c.caption));
        EXPECT_EQ(buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_TRUE(d->isVisible()) << "the answer is ignored";
    }
}

TEST_F(Dialogs, OutputVoltageStepsSendAndLeavingResetsTheControlByte)
{
    // Starts at both ends of the range, 0 for the minimum and 255 for the maximum, so the first
    // press on each side meets its limit.
    setStatus(off::meterRollVoltage237, 0);
    setStatus(off::meterRollVoltage236, 255);
    ModalScript script({[&](QWidget* w) {
        auto* v = dynamic_cast<OutputVoltageDialog*>(w);
        ASSERT_NE(v, nullptr);
        render(v);
        EXPECT_EQ(v->shown().control(id::minimumPercent)->text, QStringLiteral("0.00 %"));
        EXPECT_EQ(v->shown().control(id::maximumVolts)->text, QStringLiteral("~10.0 V"));
        touch(button(v, id::minimumDown));
        EXPECT_EQ(v->minimum(), 0);
        // The minimum is already 0 and stays there, yet the press still sends: 0x0ED is offset
        // 237, the minimum, and 0x0EE is offset 238, the control byte.
        EXPECT_EQ(raised(), (std::set<int>{0x0ED, 0x0EE}));
        // The control byte tells which side was stepped: 2 after a press on the minimum, 1 after
        // one on the maximum below.
        EXPECT_EQ(state().pendingU8(238), 2);
        // The paint the press asks for shows its group with a leading blank; any later
        // paint without.
        EXPECT_EQ(v->shown().control(id::minimumPercent)->text, QStringLiteral(" 0.00 %"));
        EXPECT_EQ(v->shown().control(id::minimumVolts)->text, QStringLiteral(" ~0.0 V"));
        render(v);
        EXPECT_EQ(v->shown().control(id::minimumPercent)->text, QStringLiteral("0.00 %"));
        EXPECT_EQ(v->shown().control(id::minimumVolts)->text, QStringLiteral("~0.0 V"));
        touch(button(v, id::maximumUp));
        EXPECT_EQ(v->maximum(), 255);
        EXPECT_EQ(state().pendingU8(238), 1);
        // The leading blank belongs only to the group just pressed, so the minimum shows without
        // one while the maximum has it.
        EXPECT_EQ(v->shown().control(id::minimumPercent)->text, QStringLiteral("0.00 %"));
        EXPECT_EQ(v->shown().control(id::maximumPercent)->text, QStringLiteral(" 100.00 %"));
        render(v);
        EXPECT_EQ(v->shown().control(id::maximumPercent)->text, QStringLiteral("100.00 %"));
        EXPECT_EQ(v->shown().control(id::maximumVolts)->text, QStringLiteral("~10.0 V"));
        touch(button(v, id::voltageDefault));
        render(v);
        // The defaults are 32 and 190 out of 255, with 255 standing for 100 % and 10 V. 32 / 255
        // is 12.55 % or 1.25 V, shown as ~1.3; 190 / 255 is 74.51 % or 7.45 V, shown as ~7.5.
        EXPECT_EQ(v->shown().control(id::minimumPercent)->text, QStringLiteral("12.55 %"));
        EXPECT_EQ(v->shown().control(id::minimumVolts)->text, QStringLiteral("~1.3 V"));
        EXPECT_EQ(v->shown().control(id::maximumPercent)->text, QStringLiteral("74.51 %"));
        EXPECT_EQ(v->shown().control(id::maximumVolts)->text, QStringLiteral("~7.5 V"));
        EXPECT_EQ(state().pendingU8(237), 32);
        EXPECT_EQ(state().pendingU8(236), 190);
        touch(button(v, id::voltageCancel));
    }});
    DiagnosticsDialog d(panel.get());
    d.show();
    script.run([&] { touch(button(&d, id::setupMeterRolls)); });
    EXPECT_EQ(state().pendingU8(238), 0) << "CANCEL leaves like ACCEPT";
    // The zero in the control byte has its item raised too, so the reset is queued for the dryer
    // and not just kept here.
    EXPECT_TRUE(state().flag(dryer::itemCounterControl));
    EXPECT_EQ(state().pendingU8(237), 32) << "what was sent stays sent";
}

TEST_F(Dialogs, ScreenSpeedAndSensorShutdownQuestions)
{
    DiagnosticsDialog d(panel.get());
    d.show();
    // Opens a question with the given button of the diagnostics dialog, paints it and presses one
    // answer. The parameter hides the fixture's button(), which is why that is called through
    // this.
    auto answer = [&](int button, int id) {
        ModalScript script({[&](QWidget* w) {
            auto* q = dynamic_cast<QuestionDialog*>(w);
            ASSERT_NE(q, nullptr);
            render(q);
            touch(this->button(q, id));
        }});
        script.run([&] { touch(this->button(&d, button)); });
    };
    answer(id::screenSpeedButton, 1453); // Yes
    EXPECT_EQ(dryer::decoderState().meterRollScreenControl.load(), 1);
    answer(id::screenSpeedButton, 1454); // No
    EXPECT_EQ(dryer::decoderState().meterRollScreenControl.load(), 1);
    // Yes switches the choice over and does not simply set it: 0 became 1 above, No left it at 1,
    // and this second Yes brings it back to 0.
    answer(id::screenSpeedButton, 1453);
    EXPECT_EQ(dryer::decoderState().meterRollScreenControl.load(), 0);
    EXPECT_TRUE(raised().empty()) << "the screen speed choice is the terminal's own";

    setStatus(off::optionBits49, 0x20);
    // The dialog was built before this status was set, so its copy of the pending value is out of
    // date. Setting both makes them agree, as they would in a newly opened dialog.
    state().setPending(off::optionBits49, 0x20);
    answer(id::sensorShutdownButton, 1460); // CANCEL
    EXPECT_TRUE(raised().empty());
    answer(id::sensorShutdownButton, 1458); // Yes
    EXPECT_EQ(raised(), std::set<int>{0x031});
    // Yes clears the 0x20 bit in the pending byte and raises 0x031, which is offset 49. CANCEL
    // above raised nothing.
    EXPECT_EQ(state().pendingU8(off::optionBits49), 0x00);
}

TEST_F(Dialogs, DialogsOthersOpenAreRegisteredByTemplateId)
{
    // Clears the openers first, so that one registered earlier in the same process cannot make the
    // test pass without installDiagnostics.
    for (int id : {168, 199, 599, 605})
        screen::setDialogOpener(id, nullptr);
    installDiagnostics();
    std::vector<QString> opened;
    // One step for each dialog, in the order in which the loop below opens them. Each step must
    // close its dialog, or the next one is never opened.
    ModalScript script({[&](QWidget* w) {
                            opened.push_back(w->objectName());
                            touch(button(w, id::diagnosticsExit));
                        },
                        [&](QWidget* w) {
                            opened.push_back(w->objectName());
                            touch(button(w, id::clockCancel));
                        },
                        [&](QWidget* w) {
                            opened.push_back(w->objectName());
                            touch(button(w, 1393)); // Yes: clear
                        },
                        [&](QWidget* w) {
                            opened.push_back(w->objectName());
                            touch(button(w, 1439)); // CANCEL
                        }});
    script.run([&] {
        for (int id : {168, 199, 599, 605})
            EXPECT_TRUE(screen::openDialog(id, panel.get())) << id;
    });
    EXPECT_EQ(opened, (std::vector<QString>{"168", "199", "599", "605"}));
    // Of the four answers only the Yes in the batch counter sends something; leaving the other
    // three raises no item.
    EXPECT_EQ(raised(), std::set<int>{0x0DD});
}

TEST_F(Dialogs, CycledSamplerRepaintsTheHardwareSetupAndSendsNothing)
{
    // Stands in for the window that opened the sampler question and counts its paints, so that a
    // repaint request can be seen.
    class Owner : public QWidget {
    public:
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent*) override { ++paints; }
    } owner;
    // The panel becomes the parent but does not delete this stack object: it is destroyed at the
    // end of the test, before TearDown resets the panel, and leaves its parent by itself.
    owner.setParent(panel.get());
    owner.setGeometry(0, 0, 600, 400);
    owner.show();
    QCoreApplication::processEvents();
    for (const auto& [id, bit] : {std::pair{1437, 0x80}, std::pair{1438, 0x00}}) {
        // A lambda may not capture a structured binding in clang 14.
        const int buttonId = id;
        const int before = owner.paints;
        // Starts with the opposite of the bit that the answer should give, so each answer has to
        // change it. For 1437 the byte goes from 0x01 to 0x81, for 1438 from 0x81 to 0x01; bit 0
        // must survive both.
        state().setPending(off::setting293, 0x01 | (bit ^ 0x80));
        ModalScript script({[&](QWidget* w) { touch(this->button(w, buttonId)); }});
        script.run([&] { runCycledSampler(&owner); });
        // A repaint is only queued by the request, so the event loop has to run before the paints
        // are counted.
        testwait::spin(20);
        EXPECT_EQ(state().pendingU8(off::setting293), 0x01 | bit);
        EXPECT_GT(owner.paints, before);
    }
    EXPECT_TRUE(raised().empty());
}

TEST_F(Dialogs, ClockSetsTheProgramsClockAndQueuesTheClockItem)
{
    ASSERT_TRUE(platform::setLocalTime({2026, 3, 7, 9, 30, 0, 6}));
    // Kept to show later that the refused date has not moved the clock.
    const int64_t offset = platform::clockOffsetSeconds();
    int messages = 0;
    ModalScript script({[&](QWidget* w) {
                            auto* c = dynamic_cast<ClockDialog*>(w);
                            ASSERT_NE(c, nullptr);
                            render(c);
                            EXPECT_EQ(c->shown().control(id::monthField)->stringNumber, 115); // March
                            EXPECT_EQ(c->shown().control(id::dayField)->text, QStringLiteral(" 7"));
                            EXPECT_EQ(c->shown().control(id::yearField)->text, QStringLiteral(" 2026"));
                            EXPECT_EQ(c->shown().control(id::hourField)->text, QStringLiteral(" 9"));
                            EXPECT_EQ(c->shown().control(id::amPmField)->stringNumber, 109);
                            touch(button(c, id::monthUp)); // April
                            // Six presses go from 7 to 1 and the seventh wraps to 31, although the
                            // month is April. The entry does not limit the day to the month; that
                            // is left to ACCEPT.
                            for (int i = 0; i < 7; ++i)
                                touch(button(c, id::dayDown)); // 7 .. 1, then 31
                            EXPECT_EQ(c->entry().time.day, 31);
                            touch(button(c, id::pm));
                            touch(button(c, id::minuteDown));
                            // 31 April: refused with a message (the click's command runs once this step returns).
                            QAbstractButton* accept = button(c, id::clockAccept);
                            // A bare click and not touch(), which would go on to process events
                            // and so open the message box while this step is still running.
                            QTest::mouseClick(accept, Qt::LeftButton, Qt::NoModifier, accept->rect().center());
                        },
                        [&](QWidget* w) {
                            auto* box = dynamic_cast<QMessageBox*>(w);
                            ASSERT_NE(box, nullptr);
                            ++messages;
                            EXPECT_EQ(platform::clockOffsetSeconds(), offset) << "nothing set yet";
                            EXPECT_FALSE(state().flag(dryer::itemClock));
                            box->button(QMessageBox::Ok)->click();
                            // Still open: the operator corrects the day.
                            testwait::answerNextModal<ClockDialog>([](ClockDialog* c) {
                                touch(c->findChild<QPushButton*>(QString::number(id::dayDown)));
                                touch(c->findChild<QPushButton*>(QString::number(id::clockAccept)));
                            });
                        }});
    script.run([&] { runClock(panel.get()); });
    EXPECT_EQ(messages, 1);
    const platform::LocalTime now = platform::localTime();
    EXPECT_EQ(now.year, 2026);
    EXPECT_EQ(now.month, 4);
    EXPECT_EQ(now.day, 30);
    EXPECT_EQ(now.hour, 21);
    EXPECT_EQ(now.minute, 29);
    // The start was given weekday 6, and 30 April 2026 is a Thursday, so 4 shows that the weekday
    // follows from the new date.
    EXPECT_EQ(now.dayOfWeek, 4) << "the platform's own weekday of the date";
    // The clock item goes in the next cycle with the new time.
    ASSERT_TRUE(state().flag(dryer::itemClock));
    // The clock item holds minute, hour, day, month and the year less 2000, in this order: 29, 21,
    // 30, 4, 26.
    EXPECT_EQ(state().pendingU8(off::clock + 0), 29);
    EXPECT_EQ(state().pendingU8(off::clock + 1), 21);
    EXPECT_EQ(state().pendingU8(off::clock + 2), 30);
    EXPECT_EQ(state().pendingU8(off::clock + 3), 4);
    EXPECT_EQ(state().pendingU8(off::clock + 4), 26);
    EXPECT_NE(platform::clockOffsetSeconds(), 0) << "the program's offset, not the machine's clock";
}

TEST_F(Dialogs, ClockEntryCanSetTheLimitsOfTheClockItem)
{
    struct Case {
        platform::LocalTime start;
        int yearPresses; // + UP, - DOWN
        int year;
        uint8_t itemYear;
    };
    // The entry runs from 2000 to 2050 and wraps at both ends. The item carries the year less
    // 2000, so 2050 becomes 50 and 2000 becomes 0.
    const Case cases[] = {
        {{2050, 12, 31, 23, 59, 0, 6}, 0, 2050, 50},
        {{2050, 12, 31, 23, 59, 0, 6}, 1, 2000, 0}, // wraps to the first year
        {{2000, 1, 1, 0, 0, 0, 6}, -1, 2050, 50},
        {{2099, 6, 1, 12, 0, 0, 1}, 0, 2000, 0},   // a clock beyond the entry starts at 2000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        // Clears what the previous case left pending, so that the year byte checked below comes
        // from this case.
        resetState();
        platform::setClockOffsetSeconds(0);
        ASSERT_TRUE(platform::setLocalTime(c.start));
        ModalScript script({[&](QWidget* w) {
            for (int i = 0; i < std::abs(c.yearPresses); ++i)
                touch(button(w, c.yearPresses > 0 ? id::yearUp : id::yearDown));
            touch(button(w, id::clockAccept));
        }});
        script.run([&] { runClock(panel.get()); });
        EXPECT_EQ(platform::localTime().year, c.year);
        EXPECT_EQ(state().pendingU8(off::clock + 4), c.itemYear);
    }
}

TEST_F(Dialogs, ASwitchBoxTouchedShowsTheDryersBitAgainAtTheNextPaint)
{
    setStatus(179, 0x01); // STOP closed
    SwitchTestDialog d(panel.get());
    d.show();
    render(&d);
    QCheckBox* stop = box(&d, 1067);
    ASSERT_TRUE(stop->isChecked());
    // Clicks 6 pixels from the left edge, on the box itself. touch() would also process events,
    // and a paint among them could put the received bit back before the next check.
    QTest::mouseClick(stop, Qt::LeftButton, Qt::NoModifier, QPoint(6, stop->height() / 2));
    EXPECT_FALSE(stop->isChecked()) << "the box toggles when touched";
    render(&d);
    EXPECT_TRUE(stop->isChecked()) << "the next paint shows the received bit";
}

TEST_F(Dialogs, ASwitchBoxTouchedKeepsItsMarkThroughItsPressUntilThePaint)
{
    setStatus(179, 0x01); // STOP closed
    SwitchTestDialog d(panel.get());
    d.show();
    render(&d);
    QCheckBox* stop = box(&d, 1067);
    // No paint while the touch's press runs.
    d.setUpdatesEnabled(false);
    // With updates off, the events processed next can run the command of the press but cannot
    // paint. If that command itself put the received bit back, the check below would show it.
    QTest::mouseClick(stop, Qt::LeftButton, Qt::NoModifier, QPoint(6, stop->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_FALSE(stop->isChecked()) << "the press keeps the touched mark";
    d.setUpdatesEnabled(true);
    render(&d);
    EXPECT_TRUE(stop->isChecked()) << "the next paint shows the received bit";
}
