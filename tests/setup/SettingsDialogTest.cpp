// The settings dialogs as widgets, driven through their buttons the way an operator
// does: every template opens by its id as a proper panel dialog with all its controls,
// presses reach the logic, chained dialogs close together, help boxes show, and the
// drawings land on the screen.
#include "setup/BurnerSettings.h"
#include "setup/DryingModes.h"
#include "setup/MeterRoll.h"
#include "setup/SettingsDialogs.h"
#include "setup/UnloadSettings.h"

#include "tests/support/PanelDialogCheck.h"
#include "tests/setup/SettingsHostFake.h"
#include "tests/setup/SetupFixture.h"

#include "screen/Dialogs.h"
#include "screen/Palette.h"
#include "platform/VolumeRoot.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QScroller>
#include <QTextEdit>
#include <QTimer>
#include <QMouseEvent>

using namespace setup;
using setuptest::ModalScript;
using setuptest::raisedItems;
using setuptest::touch;
namespace off = dryer::off;
using Items = std::vector<dryer::Item>;

namespace {

// Opening a dialog blocks in its modal loop, so a test hands its checks and presses to a
// ModalScript as steps that run while the dialog is up. What a step learns goes into local
// variables or the dryer state and is compared after run returns. The shared owner window is the
// parent that places the dialogs.
class SettingsDialogTest : public setuptest::SetupFixture {
protected:
    void SetUp() override
    {
        setuptest::SetupFixture::SetUp();
        // The accessor hands out a reference to a flag that outlives a single test, so it is
        // cleared here lest an earlier test's warning change what this one sees.
        unloadRateWarningShown() = false;
        installSettingsDialogs([this](int id, QDialog* d) { opened.emplace_back(id, d); });
        // The owner has the panel's 640 x 480 size and sits at the screen origin, so screen
        // coordinates of a dialog can be compared with the panel's rectangle directly.
        owner.setFixedSize(640, 480);
        owner.move(0, 0);
        owner.show();
    }
    void TearDown() override
    {
        // The hook from SetUp captures this fixture. Installing again without one drops it before
        // the fixture is destroyed; otherwise a later opening would call into a dead object.
        installSettingsDialogs();
        setuptest::SetupFixture::TearDown();
    }
    static SettingsDialog* asSettings(QWidget* w) { return dynamic_cast<SettingsDialog*>(w); }
    // Controls carry their decimal id as object name. The result is null when the id is missing or
    // belongs to a widget that is no button, such as a label.
    static QAbstractButton* button(QWidget* dialog, int id)
    {
        return dialog->findChild<QAbstractButton*>(QString::number(id));
    }
    // A touch whose command has run (for presses that open nothing).
    static void press(QWidget* dialog, int id)
    {
        touch(button(dialog, id));
        // Delivers what the touch left in the event queue, so the next line of a test can read the
        // new state. Buttons that open or close a dialog get a plain touch instead.
        QCoreApplication::processEvents();
    }
    // Saves a picture of the dialog when SETTINGS_SHOTS names a folder.
    static void keepShot(QWidget* dialog, const char* name)
    {
        const QByteArray dir = qgetenv("SETTINGS_SHOTS");
        if (!dir.isEmpty())
            paneltest::shotOf(dialog).save(QDir(QString::fromLocal8Bit(dir)).filePath(QLatin1String(name)));
    }
    QWidget owner;
    // One entry for each dialog reported by the hook, in order of opening. Tests read the id; the
    // pointer should not be followed once the dialog has closed.
    std::vector<std::pair<int, QDialog*>> opened;
};

// One row of the opening test: the dialog's id, the button that ends it, and whether it sits 20
// pixels above the centred position.
struct Opening {
    int id;
    int closeButton;
    bool raised;
};
constexpr Opening kOpenings[] = {
    {166, meterRollId::cancel, false},      {170, differentialId::accept, false},
    {177, burnerModeId::cancel, false},     {512, dryingModeId::accept, true},
    {513, unloadId::cancel, true},          {514, plenumManagerId::cancel, true},
    {515, flowId::accept, true},            {516, batchId::accept, true},
};

} // namespace

TEST_F(SettingsDialogTest, EveryDialogOpensByItsIdWithAllItsControls)
{
    setStatus(off::modeBits257, 0x10); // a criterion, so that 516 accepts
    // For pictures with the real texts: CARD_ROOT names a volume root with the card.
    const QByteArray card = qgetenv("CARD_ROOT");
    // The real card is linked in only when pictures are wanted as well. An ordinary run therefore
    // keeps the template's own titles, which are compared below.
    const bool withCard = !card.isEmpty() && !qgetenv("SETTINGS_SHOTS").isEmpty();
    if (withCard)
        ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(card) + "/Hard Disk", dir.path() + "/Hard Disk"));
    for (const Opening& o : kOpenings) {
        const DialogTemplate* t = settingsTemplate(o.id);
        ASSERT_NE(t, nullptr) << o.id;
        EXPECT_TRUE(screen::dialogExists(o.id));
        // An ASSERT inside a step returns from that lambda only, not from the test. This flag is
        // set after the last check, so a step that never ran or stopped halfway still fails the
        // row.
        bool checked = false;
        std::vector<ModalScript::Step> steps{[&](QWidget* modal) {
            auto* d = qobject_cast<QDialog*>(modal);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->objectName(), QString::number(o.id));
            EXPECT_EQ(d->parentWidget(), &owner);
            if (!withCard)
                EXPECT_EQ(d->windowTitle(), QString::fromLatin1(t->title)) << "no card: the template's title";
            std::string problems = paneltest::panelDialogProblems(d, d->windowTitle());
            if (o.raised) {
                // Placed 20 pixels higher than centred; the check expects it centred.
                const QPoint centred = platform::dialogPositionOver(&owner, d->size());
                // Never above the panel's top (the owner's, wherever its window sits).
                EXPECT_EQ(d->pos(), QPoint(centred.x(), std::max(owner.geometry().top(), centred.y() - 20))) << o.id;
                // Cuts the position complaint out of the report so that the other findings still
                // count. In "at 10,20 instead of 10,40; x" the entry starts at 0 and its "; "
                // stands at 25, so 27 characters go and "x" remains. The position itself was
                // already checked above.
                const auto at = problems.find(" instead of ");
                if (at != std::string::npos)
                    problems.erase(problems.rfind("at ", at), problems.find("; ", at) + 2 - problems.rfind("at ", at));
            }
            EXPECT_EQ(problems, "") << o.id;
            EXPECT_LE(d->width(), 640) << o.id;
            EXPECT_LE(d->height(), 480) << o.id;
            // Walks the template rather than the dialog's children, so a control that is defined
            // but was never created is caught, as is one reaching outside the client area.
            for (const ControlDef& c : t->controls) {
                QWidget* w = d->findChild<QWidget*>(QString::number(c.id));
                ASSERT_NE(w, nullptr) << o.id << " control " << c.id;
                EXPECT_TRUE(platform::clientRect(d).contains(w->geometry())) << o.id << " control " << c.id;
            }
            keepShot(d, (std::to_string(o.id) + ".png").c_str());
            checked = true;
            // Must stay the last use of d: this press ends the modal loop and lets openDialog
            // return.
            touch(button(d, o.closeButton));
        }};
        ModalScript script(steps);
        script.run([&] { EXPECT_TRUE(screen::openDialog(o.id, &owner)); });
        EXPECT_TRUE(checked) << o.id;
    }
}

TEST_F(SettingsDialogTest, DryingModeSelectionThroughItsButtons)
{
    setStatus(off::dryingMode, 0);
    setStatus(off::moistureControlMode, 0x01);
    ModalScript script({[&](QWidget* modal) {
        auto* radio = modal->findChild<QRadioButton*>(QString::number(dryingModeId::stagedBatchRadio));
        ASSERT_NE(radio, nullptr);
        EXPECT_FALSE(radio->isChecked());
        // The radios only show the choice; a touch on one changes nothing.
        touch(radio);
        EXPECT_FALSE(radio->isChecked());
        press(modal, dryingModeId::stagedBatch);
        EXPECT_TRUE(radio->isChecked());
        // Pressing the mode raises these two items at once. The drying mode itself is not among
        // them yet; it joins the list only after accept, as the check after the run shows.
        EXPECT_EQ(raisedItems(state()), (Items{dryer::itemMoistureControlMode, dryer::itemModeBits257}));
        touch(button(modal, dryingModeId::accept));
    }});
    script.run([&] { screen::openDialog(screen::dialogId::dryingModeSelection, &owner); });
    EXPECT_EQ(raisedItems(state()), (Items{dryer::itemDryingMode, dryer::itemMoistureControlMode, dryer::itemModeBits257}));
    EXPECT_EQ(state().pendingU8(off::dryingMode), 1);
}

TEST_F(SettingsDialogTest, AcceptingTheSetupDialogClosesTheSelectionToo)
{
    setStatus(off::dryingMode, 0);
    setStatus(off::moistureControlMode, 0x01);
    // A QPointer turns null when its widget is deleted, so the check after the run works whether
    // the selection dialog was destroyed or merely hidden.
    QPointer<QWidget> selection;
    ModalScript script({
        [&](QWidget* modal) {
            selection = modal;
            // Opens the setup dialog on top of this one. The second step then runs while the
            // selection is still open beneath it, which is why it can be compared as the parent.
            touch(button(modal, dryingModeId::moistureControlSetup));
        },
        [&](QWidget* modal) {
            EXPECT_EQ(modal->objectName(), "515");
            EXPECT_EQ(modal->parentWidget(), selection.data());
            press(modal, flowId::moisture);
            auto* moistureRadio = modal->findChild<QRadioButton*>(QString::number(flowId::moistureRadio));
            EXPECT_TRUE(moistureRadio->isChecked());
            EXPECT_FALSE(button(modal, flowId::twoSpeed)->isEnabled());
            EXPECT_TRUE(button(modal, flowId::autoCentering)->isEnabled());
            touch(button(modal, flowId::accept));
        },
    });
    script.run([&] { screen::openDialog(screen::dialogId::dryingModeSelection, &owner); });
    EXPECT_TRUE(selection.isNull() || !selection->isVisible());
    // Neither dialog may linger as modal after one accept in the upper one; a leftover would keep
    // blocking input to the owner.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(state().pendingU8(off::moistureControlMode), 0x04);
    // The changed control mode, 0x01 to 0x04, is the only item raised. Closing the selection along
    // with the setup does not raise the drying mode.
    EXPECT_EQ(raisedItems(state()), Items{dryer::itemMoistureControlMode});
}

TEST_F(SettingsDialogTest, HelpShowsTheFileInABox)
{
    // An English help file on the card, as UTF-16 with its byte-order mark.
    const QString folder = QString::fromStdString(platform::volumeRoot()) + "/Hard Disk/Languages/EN";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile f(folder + "/PlenumTempManagerHelp.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QString body = QStringLiteral("Steps the plenum temperature down as the grain dries.");
    // FF FE marks little-endian UTF-16. The code units are then written straight from memory,
    // which matches that mark on a little-endian host, at two bytes each: the 53 characters here
    // give 106 bytes.
    f.write("\xFF\xFE");
    f.write(reinterpret_cast<const char*>(body.utf16()), body.size() * 2);
    f.close();
    QString shown;
    ModalScript script({
        [&](QWidget* modal) { touch(button(modal, plenumManagerId::help)); },
        [&](QWidget* box) {
            auto* m = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(m, nullptr);
            shown = m->text();
            EXPECT_NE(m->button(QMessageBox::Ok), nullptr);
            EXPECT_NE(m->button(QMessageBox::Cancel), nullptr);
            m->button(QMessageBox::Ok)->click();
            // The box is still closing while this step runs, so the cancel press on the dialog
            // beneath is put off by 50 ms. Without it that dialog would stay open and the run
            // would not end.
            testwait::laterIfModal<QWidget>(50, [](QWidget* d) { touch(button(d, plenumManagerId::cancel)); });
        },
    });
    script.run([&] { screen::openDialog(screen::dialogId::plenumTemperatureManager, &owner); });
    EXPECT_EQ(shown, body);
}

// A help text as long as its dialog allows: the box stays on the 640 x 480 panel with
// its buttons, and the text scrolls by a drag of the finger.
TEST_F(SettingsDialogTest, TheLongestHelpTextsFitThePanelAndScroll)
{
    struct Case {
        int dialog, help, characters;
        const char* file;
    } cases[] = {
        {screen::dialogId::continuousFlowSetup, flowId::help, 2998, "SelectDryingCriteriaHelp.txt"},
        {screen::dialogId::dryingModeSelection, dryingModeId::help, 1999, "DryingModeSelectionHelp.txt"},
        {screen::dialogId::plenumTemperatureManager, plenumManagerId::help, 1999, "PlenumTempManagerHelp.txt"},
    };
    const QString folder = QString::fromStdString(platform::volumeRoot()) + "/Hard Disk/Languages/EN";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Case& c : cases) {
        QString body;
        // Appends whole sentences of 61 characters until the length is reached, then cuts to the
        // exact size: 33 copies make 2013 characters, truncated to 1999.
        while (body.size() < c.characters)
            body += QStringLiteral("Set the criteria that end a batch before the grain is dried. ");
        body.truncate(c.characters);
        QFile f(folder + "/" + c.file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\xFF\xFE");
        f.write(reinterpret_cast<const char*>(body.utf16()), body.size() * 2);
        f.close();
        QString shown;
        QRect box, ok, cancel;
        // The starting values fail the checks after the run, so a step that returns early cannot
        // pass as a box that fits and scrolls.
        int scrollRange = -1, barMaximum = -1;
        bool dragScrolls = false;
        ModalScript script({
            [&](QWidget* modal) { touch(button(modal, c.help)); },
            [&](QWidget* w) {
                auto* m = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(m, nullptr);
                shown = m->text();
                box = m->frameGeometry();
                // Button positions are mapped into the box's own coordinates, and are later
                // compared with a rectangle of the box's size at 0,0. The box itself is measured
                // on the screen, frame included.
                ok = QRect(m->button(QMessageBox::Ok)->mapTo(m, QPoint(0, 0)), m->button(QMessageBox::Ok)->size());
                cancel = QRect(m->button(QMessageBox::Cancel)->mapTo(m, QPoint(0, 0)),
                               m->button(QMessageBox::Cancel)->size());
                auto* view = m->findChild<QTextEdit*>(QStringLiteral("helpText"));
                ASSERT_NE(view, nullptr);
                EXPECT_TRUE(view->isVisible());
                QScrollBar* bar = view->verticalScrollBar();
                barMaximum = bar->maximum();
                // The furthest the view can reach, minus the height of the text. With a maximum of
                // 600, a viewport of 300 and a text of 900 this is 0, so the last line can just be
                // shown; a negative value means some text stays out of reach.
                scrollRange = bar->maximum() + view->viewport()->height() -
                              static_cast<int>(view->document()->size().height());
                if (bar->maximum() > 0) {
                    // A finger drags the text up.
                    QWidget* vp = view->viewport();
                    const QPoint from(vp->width() / 2, vp->height() - 20);
                    QTest::mousePress(vp, Qt::LeftButton, {}, from);
                    // Ten moves of 15 pixels, with a pause before each, make a 150 pixel drag that
                    // takes time as a finger's would. A single jump would give the scroller no
                    // gradual movement to follow.
                    for (int step = 1; step <= 10; ++step) {
                        QTest::qWait(15);
                        // A move changes no button but happens with the left one held, hence
                        // NoButton as the cause and LeftButton as the state.
                        QMouseEvent move(QEvent::MouseMove, QPointF(from - QPoint(0, 15 * step)),
                                         vp->mapToGlobal(QPointF(from - QPoint(0, 15 * step))), Qt::NoButton,
                                         Qt::LeftButton, Qt::NoModifier);
                        QApplication::sendEvent(vp, &move);
                    }
                    QTest::mouseRelease(vp, Qt::LeftButton, {}, from - QPoint(0, 150));
                    // Gives the scroller time to act on the drag before the bar's position is
                    // read.
                    QTest::qWait(300);
                    dragScrolls = bar->value() > 0;
                } else {
                    // A text that fits has nothing to scroll, so here it is enough that the
                    // viewport has a scroller gesture grabbed; zero means none.
                    dragScrolls = QScroller::grabbedGesture(view->viewport()) != Qt::GestureType(0);
                }
                m->button(QMessageBox::Ok)->click();
                // OK closes only the box. The dialog that opened it is closed a little later, once
                // it is the modal one again, so that run can return.
                QTimer::singleShot(50, [] {
                    testwait::closeModals();
                });
            },
        });
        script.run([&] { screen::openDialog(c.dialog, &owner); });
        EXPECT_EQ(shown, body) << c.file;
        EXPECT_TRUE(QRect(0, 0, 640, 480).contains(box)) << c.file << " " << box.x() << "," << box.y() << " "
                                                         << box.width() << "x" << box.height();
        EXPECT_TRUE(QRect(QPoint(0, 0), box.size()).contains(ok)) << c.file;
        EXPECT_TRUE(QRect(QPoint(0, 0), box.size()).contains(cancel)) << c.file;
        EXPECT_GE(scrollRange, 0) << c.file << ": the whole text can be scrolled into view";
        EXPECT_TRUE(dragScrolls) << c.file;
        // Only the 2998 character text has to overflow the box; the two of 1999 may fit or scroll.
        if (c.characters > 1999)
            EXPECT_GT(barMaximum, 0) << "the longest text is taller than the panel";
    }
}

TEST_F(SettingsDialogTest, BurnerDifferentialTellsTheShellItOpened)
{
    ModalScript script({[&](QWidget* modal) { touch(button(modal, differentialId::accept)); }});
    script.run([&] { screen::openDialog(screen::dialogId::burnerDifferential, &owner); });
    // Stops the test when the count is wrong, so opened[0] is never read from an empty list.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, 170);
}

TEST_F(SettingsDialogTest, BurnerModeBoxesAreTheOperators)
{
    for (int n = 1; n <= 6; ++n)
        setStatus(off::fanHeaterEntry(off::burnerMode, n, 1), 0x00);
    ModalScript script({[&](QWidget* modal) {
        // The id arrays count from 0 and the stored entries from 1, so index 1 is the second
        // burner. That is why entry 2 and itemBurnerMode2 are checked at the end.
        auto* hiLo = button(modal, burnerModeId::hiLo[1]);
        auto* automatic = button(modal, burnerModeId::automatic[1]);
        EXPECT_TRUE(hiLo->isChecked());
        touch(hiLo);
        touch(automatic);
        QCoreApplication::processEvents();
        modal->repaint();
        EXPECT_FALSE(hiLo->isChecked());
        EXPECT_TRUE(automatic->isChecked());
        touch(button(modal, burnerModeId::accept));
    }});
    script.run([&] { screen::openDialog(screen::dialogId::burnerMode, &owner); });
    // All six entries were set up, yet only the one whose choice changed, from 0 to 3, is raised.
    EXPECT_EQ(raisedItems(state()), Items{dryer::itemBurnerMode2});
    EXPECT_EQ(state().pendingU8(off::fanHeaterEntry(off::burnerMode, 2, 1)), 3);
}

TEST_F(SettingsDialogTest, UnloadFieldsFollowTheButtons)
{
    setStatus(off::dryerType225, 0x20);
    setStatus(off::setupByte7, 6);
    setStatus(off::unloadRateMax + 1, 50);
    setStatus(off::unloadRateMin + 1, 10);
    ModalScript script({[&](QWidget* modal) {
        auto* bph = modal->findChild<QLabel*>(QString::number(unloadId::maxBph));
        auto* percent = modal->findChild<QLabel*>(QString::number(unloadId::maxPercent));
        // The rate is the percentage of the 6400 BPH capacity named in the note: 50 percent gives
        // 3200, and one press up to 51 gives 3264.
        EXPECT_EQ(bph->text(), "3200");
        press(modal, unloadId::maxIncrease);
        EXPECT_EQ(percent->text(), "51");
        EXPECT_EQ(bph->text(), "3264");
        EXPECT_EQ(modal->findChild<QLabel*>(QString::number(unloadId::note1))->text(),
                  "*Based upon 6400 BPH capacity.");
        touch(button(modal, unloadId::accept));
    }});
    script.run([&] { screen::openDialog(screen::dialogId::unloadParameters, &owner); });
    // The minimum was left at 10, so accepting raises the maximum alone.
    EXPECT_EQ(raisedItems(state()), Items{dryer::itemUnloadRateMax});
}

TEST_F(SettingsDialogTest, MeterRollGaugesOnTheScreen)
{
    setStatus(off::moistureControlMode, 0x02); // three setpoints
    setStatus(off::meterRollSpeed + 1, 90);
    setStatus(off::meterRollSpeed + 2, 50);
    setStatus(off::meterRollSpeed + 3, 10);
    state().setPending(off::meterRollModeBits, 1);
    ModalScript script({[&](QWidget* modal) {
        const QImage shot = paneltest::shotOf(modal);
        keepShot(modal, "166-three.png");
        // The picture includes the dialog's frame, while the sample points below are client
        // coordinates, so each is shifted by the client origin.
        const QPoint client = platform::clientOrigin();
        // Main selected: red bar at its middle; high in navy near its top; low's tube empty there.
        EXPECT_EQ(shot.pixelColor(client + QPoint(185, 300)), screen::colour::red);
        EXPECT_EQ(shot.pixelColor(client + QPoint(310, 100)), screen::colour::midnightBlue);
        EXPECT_EQ(shot.pixelColor(client + QPoint(60, 300)), screen::colour::silver);
        EXPECT_EQ(shot.pixelColor(client + QPoint(60, 345)), screen::colour::midnightBlue);
        touch(button(modal, meterRollId::cancel));
    }});
    script.run([&] { screen::openDialog(screen::dialogId::meterRollSpeed, &owner); });
    // The dialog is left through cancel, and these two setpoint items are still expected among the
    // raised ones.
    EXPECT_EQ(raisedItems(state()),
              (Items{dryer::itemMeterRollSetpoint2FromBracket, dryer::itemMeterRollSetpointsFromSpeeds3}));
}
