// The history dialog (197), its questions (609, 610, 611) and the DEFAULTS dipswitch
// dialog (179) on the real event loop, with real mouse presses and the real ticks.
#include "tests/history/HistorySupport.h"
#include "status/ShutdownHistoryDialog.h"
#include "tests/status/TestCard.h"

#include "tests/support/EventLoopWait.h"
#include "tests/support/ModalWait.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "shell/Ticks.h"
#include "shell/DeferredRequests.h"
#include "screen/Dialogs.h"

#include "link/DryerState.h"
#include "pictures/Pictures.h"
#include "status/StatusScreens.h"
#include "logs/UsbStick.h"
#include "platform/VolumeRoot.h"
#include "status/WarningHelpDialog.h"
#include "platform/WindowMetrics.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using namespace historytest;
using namespace std::chrono_literals;
using status::ShutdownHistoryDialog;
namespace id = status::historyId;

// Runs `act` once the modal widget named `name` is up (from the event loop, so a test
// can drive dialogs that run their own loops). Without `required` it may not come.
void whenModal(const QString& name, std::function<void(QWidget*)> act, int timeoutMs = 8000, bool required = true)
{
    // Only registers the action and returns, so call this before the press that opens the dialog:
    // that press does not come back until the dialog is closed. `name` is captured by value
    // because both callbacks run after this function has returned.
    testwait::onNextModal<QWidget>([name](QWidget* w) { return w->objectName() == name; }, std::move(act), 5, timeoutMs,
                                   [name, required] {
                                       if (required)
                                           ADD_FAILURE() << "no modal " << name.toStdString();
                                   });
}

// Finds a button by its control number, which the dialogs use as object name, and clicks it as the
// operator would. The click is handled before this returns, including a modal dialog that it
// opens, so a test can check the outcome on its next line. A missing button fails the test but
// only leaves this helper, not the test body.
void press(QWidget* dialog, int controlId)
{
    auto* b = dialog->findChild<QPushButton*>(QString::number(controlId));
    ASSERT_TRUE(b) << controlId;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Writes a picture only when HISTORY_RENDER_DIR names a folder; a normal run leaves nothing behind
// and checks nothing here.
void saveRender(QWidget* w, const char* name)
{
    const QString dir = qEnvironmentVariable("HISTORY_RENDER_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Gives each test an empty shutdown store and a panel-sized owner window. The store, the hold
// counter and the warning state belong to the whole process, so SetUp puts them back to known
// values whatever the test before left in them.
class HistoryDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        card::install();
        logs::openShutdownStore();
        ASSERT_TRUE(logs::clearShutdownHistory());
        // EXIT closes the dialog while this counter is above zero and asks to clear the history at
        // zero, so 5 means that EXIT is not being held.
        status::clearHoldCounter() = 5;
        status::warningState().helpFromHistory = false;
        owner_.setFixedSize(640, 480);
        owner_.show();
    }
    // Three records whose orders differ by key. By date, newest first, they read B, C, A; by
    // warning number, highest first, A, B, C. The letter after the four digits and the space names
    // the record in the checks.
    void addABC()
    {
        ASSERT_TRUE(logs::shutdownStore()
                        .append({record("0E05 A REAR AUGER", "MAIN I/O", at(2026, 10, 1, 1, 0)),
                                 record("0102 C VOLTAGE LOW", "DISPLAY I/O", at(2026, 10, 2, 1, 0)),
                                 record("0403 B HIGH LIMIT", "FAN/HEATER #3", at(2026, 10, 3, 1, 0))})
                        .ok());
    }
    static std::vector<QString> firstLetters(const ShutdownHistoryDialog& d)
    {
        std::vector<QString> out;
        // "0E05 A REAR AUGER" has its letter at index 5, behind "0E05 ", so one character per row
        // is enough to compare an order.
        for (const logs::ShutdownRow& r : d.model()->rows())
            out.push_back(r.warning.mid(5, 1));
        return out;
    }
    static std::vector<int> checkedMarks(const ShutdownHistoryDialog& d)
    {
        std::vector<int> out;
        // Collects every checked mark in a set order, so comparing with a list of one mark also
        // proves that the other two are off.
        for (int m : {id::markWarning, id::markDateTime, id::markNode})
            if (d.mark(m)->isChecked())
                out.push_back(m);
        return out;
    }
    // Parent of the dialogs. They are locals of the test body and so are gone before this member
    // is destroyed; otherwise the parent would delete objects that live on the stack.
    QWidget owner_;
};

TEST_F(HistoryDialog, OpensNewestFirstWithItsTextsColumnsAndTheDateMark)
{
    addABC();
    ShutdownHistoryDialog d(&owner_);
    d.show();
    EXPECT_EQ(ShutdownHistoryDialog::current(), &d);
    // The test card answers each text with S and its number, so this checks which text the dialog
    // asks for, not its wording. "S434 S435" below is two texts joined on one button.
    EXPECT_EQ(d.windowTitle(), QStringLiteral("S427"));
    EXPECT_EQ(d.sortIndex(), 2);
    EXPECT_EQ(firstLetters(d), (std::vector<QString>{"B", "C", "A"}));
    EXPECT_EQ(checkedMarks(d), std::vector<int>{id::markDateTime});

    const std::pair<int, const char*> texts[] = {
        {id::sortByWarning, "S429"}, {id::sortByDateTime, "S430"}, {id::sortByNode, "S431"},
        {id::copy, "S434 S435"},     {id::showHelp, "S3"},         {id::exitButton, "S145"},
    };
    for (const auto& [control, text] : texts)
        EXPECT_EQ(d.button(control)->text(), QLatin1String(text)) << control;
    EXPECT_EQ(d.mark(id::markWarning)->text(), QStringLiteral("S429"));
    EXPECT_EQ(d.mark(id::markNode)->text(), QStringLiteral("S431"));
    // The button exists under its control number but stays hidden; clearing is reached by holding
    // EXIT instead.
    EXPECT_FALSE(d.button(id::clearHistory)->isVisible());

    const QTreeView* list = d.list();
    EXPECT_EQ(list->objectName(), QStringLiteral("1105"));
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    // Widths in pixels. Only Date and Time are compared one by one, because the split between the
    // first two columns depends on the font.
    const std::pair<const char*, int> columns[] = {{"Shutdown ID", 325}, {"Node ID", 90}, {"Date", 90}, {"Time", 90}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(d.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), QLatin1String(columns[c].first));
        // The node column takes from the warning column what its longest name needs.
        if (c >= 2)
            EXPECT_EQ(list->columnWidth(c), columns[c].second);
    }
    // What the node column gains, the warning column loses: a node column of 120 would leave 295,
    // and the sum stays 415, so Date and Time do not move.
    EXPECT_EQ(list->columnWidth(0) + list->columnWidth(1), 325 + 90);
    const QFontMetrics fm(list->font());
    // Measures the name of each node from 1 to 15 in the list's own font and leaves 4 pixels for
    // the cell's margin, so that no name is cut off.
    for (int node = 1; node <= 15; ++node)
        EXPECT_LT(fm.horizontalAdvance(logs::shutdownNodeName(node)), list->columnWidth(1) - 4)
            << logs::shutdownNodeName(node).toStdString();
    const logs::ShutdownRow top = d.model()->row(0);
    EXPECT_EQ(top.node, QStringLiteral("FAN/HEATER #3"));
    EXPECT_EQ(top.date, QStringLiteral("Oct 03, 2026"));
    EXPECT_EQ(top.time, QStringLiteral("1:00 AM"));
    // Column 3 is Time. The view reads through data() while the tests read through row(), so both
    // paths must give the same text.
    EXPECT_EQ(d.model()->data(d.model()->index(0, 3), Qt::DisplayRole).toString(), QStringLiteral("1:00 AM"));
    saveRender(&d, "history-197");
}

// No row looks selected unless it is: at opening nothing is, and a touched row is the
// one HELP takes.
TEST_F(HistoryDialog, ARowLooksSelectedOnlyWhenItIs)
{
    addABC();
    ShutdownHistoryDialog d(&owner_);
    d.show();
    d.activateWindow();
    // hasFocus() is false in a window that is not active. Without this wait the check for no
    // marked row could pass although a current row would show as soon as the window became active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QApplication::processEvents();
    const QTreeView* list = d.list();
    // A row can look chosen in two ways: it is selected, or it is the current row of a focused
    // list and gets the focus mark. Both count here, so a current row that is not selected shows
    // up as a difference.
    const auto looksSelected = [&] {
        std::vector<int> rows;
        for (int r = 0; r < d.model()->rowCount(); ++r) {
            const QModelIndex i = d.model()->index(r, 0);
            if (list->selectionModel()->isSelected(i) || (list->currentIndex().row() == r && list->hasFocus()))
                rows.push_back(r);
        }
        return rows;
    };
    EXPECT_EQ(looksSelected(), std::vector<int>{});
    EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty());
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the list
    // itself.
    const QRect row1 = list->visualRect(d.model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row1.center());
    EXPECT_EQ(looksSelected(), std::vector<int>{1});
    ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list->selectionModel()->selectedRows().front().row(), 1);
}

// The list is read from the store off this thread, and its rows as they are shown: the
// event loop (and with it the ticks that pace the link) goes on while a long history
// opens or sorts, and every row is there in the list's order.
TEST_F(HistoryDialog, ALongHistoryOpensAndSortsWhileTheEventLoopGoesOn)
{
    std::vector<logs::ShutdownRecord> many;
    const int n = 20000;
    // The oldest record gets the highest number: i = 0 is "20000 W" and i = 19999, the newest, is
    // "00001 W". Newest first, row r therefore holds r + 1, so row 63 shows "00064 W". The zero
    // padding makes text order equal number order, which the sort by warning below relies on.
    for (int i = 0; i < n; ++i)
        many.push_back(record(QStringLiteral("%1 W").arg(n - i, 5, 10, QLatin1Char('0')), "MAIN I/O",
                              at(2026, 1, 1, 0, 0, 0) + int64_t(i) * 10000000));
    ASSERT_TRUE(logs::shutdownStore().append(many).ok());
    int loopTurns = 0;
    QTimer turns;
    // A timer of interval 0 fires on each turn of the event loop. If opening or sorting blocked
    // this thread, loopTurns would still be 0 afterwards.
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] { ++loopTurns; });
    turns.start();
    ShutdownHistoryDialog d(&owner_);
    EXPECT_GT(loopTurns, 0) << "the dialog opened without the event loop";
    // The constructor returns only when the rows are known, although it keeps the event loop
    // turning meanwhile; the dialog need not be shown for that.
    ASSERT_EQ(d.model()->rowCount(), n);
    // Newest first, also far down the list, a page at a time.
    for (int row : {0, 1, 63, 64, 5000, n - 1})
        EXPECT_EQ(d.model()->row(row).warning, QStringLiteral("%1 W").arg(row + 1, 5, 10, QLatin1Char('0'))) << row;
    EXPECT_EQ(d.model()->data(d.model()->index(n - 1, 0), Qt::DisplayRole).toString(),
              QStringLiteral("%1 W").arg(n, 5, 10, QLatin1Char('0')));
    // Counted from zero again, so turns taken while opening cannot stand in for turns taken while
    // sorting.
    loopTurns = 0;
    d.command(id::sortByWarning);
    EXPECT_GT(loopTurns, 0) << "the sort ran without the event loop";
    ASSERT_EQ(d.model()->rowCount(), n);
    // By warning, reversed: the largest number first.
    EXPECT_EQ(d.model()->row(0).warning, QStringLiteral("%1 W").arg(n, 5, 10, QLatin1Char('0')));
    // Checks the far end too: with the order reversed, the lowest number must be the last row.
    EXPECT_EQ(d.model()->row(n - 1).warning, QStringLiteral("00001 W"));
}

TEST_F(HistoryDialog, EachSortButtonFillsItsOrderAndChecksOnlyItsMark)
{
    addABC();
    ShutdownHistoryDialog d(&owner_);
    d.show();
    struct Case {
        int button;
        int mark;
        std::vector<QString> shown;
    };
    // The date order comes last because the dialog opens with it: each press then has to change
    // the mark. The first two cases show the same letters, so there the mark tells whether the
    // right order was taken.
    const Case cases[] = {
        {id::sortByWarning, id::markWarning, {"A", "B", "C"}}, // "0E05" > "0403" > "0102", reversed
        {id::sortByNode, id::markNode, {"A", "B", "C"}},       // MAIN, FAN/HEATER, DISPLAY
        {id::sortByDateTime, id::markDateTime, {"B", "C", "A"}},
    };
    for (const Case& c : cases) {
        press(&d, c.button);
        EXPECT_EQ(firstLetters(d), c.shown) << c.button;
        EXPECT_EQ(checkedMarks(d), std::vector<int>{c.mark}) << c.button;
    }
    // A mark cannot be clicked into another state.
    QTest::mouseClick(d.mark(id::markWarning), Qt::LeftButton);
    // The last case left the date mark checked, and clicking the warning mark must neither check
    // it nor uncheck the date.
    EXPECT_EQ(checkedMarks(d), std::vector<int>{id::markDateTime});
}

// First HELP without a selection, which must ask and open no help, then HELP with a selected row,
// which must pass that record's node and warning on to the help dialog.
TEST_F(HistoryDialog, ShowHelpFileOpensTheHelpOfTheSelectedRecordOrAsksForASelection)
{
    addABC();
    ShutdownHistoryDialog d(&owner_);
    d.show();
    bool asked = false;
    whenModal("HISTORY_NO_SELECTION", [&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        asked = true;
        EXPECT_EQ(box->text(), QStringLiteral("S471"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("S472"));
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(status::WarningHelpDialog::current(), nullptr);
        // Each action has to close its dialog, because the press that opened it is still waiting
        // in the dialog's loop.
        box->button(QMessageBox::Ok)->click();
    });
    press(&d, id::showHelp);
    EXPECT_TRUE(asked);

    // Its help picture is on the card.
    QImage picture(100, 80, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    // The file name carries the same numbers as the record, in decimal: "0E05" is node 0x0E = 14
    // and warning 05, which gives NID_14_WARNING_ID_05.
    ASSERT_TRUE(picture.save(QString::fromStdString(card::helpFolder() + "/NID_14_WARNING_ID_05.bmp"), "BMP"));
    // The oldest record, "0E05 ...", is the last row by date/time.
    d.list()->setCurrentIndex(d.model()->index(2, 0));
    bool opened = false;
    whenModal("169", [&](QWidget* w) {
        opened = true;
        EXPECT_EQ(status::warningState().helpNode, 14);
        EXPECT_EQ(status::warningState().helpWarning, 5);
        EXPECT_TRUE(status::warningState().helpFromHistory);
        // The dryer's warning being clear must not close a help opened from the history.
        dryer::dryerState().reset();
        // With the link alive and no warning in the state, updateWarningWindow has no reason to
        // show anything. That is when a help opened from a live warning could go, and when this
        // one must stay.
        dryer::linkState().linkAliveCounter = 10;
        status::updateWarningWindow();
        EXPECT_EQ(QApplication::activeModalWidget(), w);
        static_cast<status::WarningHelpDialog*>(w)->closeCommand();
    });
    // The help dialog may ask about its missing picture first.
    press(&d, id::showHelp);
    EXPECT_TRUE(opened);
    // The flag holds only while the help is open. Left set, it would make a later help for a live
    // warning count as one from the history.
    EXPECT_FALSE(status::warningState().helpFromHistory);
}

// The help of a record is larger than the history it is opened from; it still lies
// wholly on the panel, CLOSE within reach.
TEST_F(HistoryDialog, TheHelpOfARecordLiesOnThePanel)
{
    addABC();
    ShutdownHistoryDialog d(&owner_);
    d.show();
    QApplication::processEvents();
    // The owner window stands for the panel. Its corner is mapped to the screen because geometry()
    // of a top-level dialog is in screen coordinates.
    const QRect panel(owner_.mapToGlobal(QPoint(0, 0)), QSize(640, 480));
    // The history itself must lie on the panel first, or a help placed relative to it would prove
    // nothing.
    ASSERT_TRUE(panel.contains(d.geometry()));
    QImage picture(100, 80, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    ASSERT_TRUE(picture.save(QString::fromStdString(card::helpFolder() + "/NID_14_WARNING_ID_05.bmp"), "BMP"));
    d.list()->setCurrentIndex(d.model()->index(2, 0)); // "0E05 ...", the oldest
    // Stays null until the action has run, so the check after the press also catches a help that
    // never came.
    QRect help;
    whenModal("169", [&](QWidget* w) {
        // Taken while the dialog is up and before it is told to close.
        help = w->geometry();
        static_cast<status::WarningHelpDialog*>(w)->closeCommand();
    });
    press(&d, id::showHelp);
    ASSERT_FALSE(help.isNull());
    EXPECT_TRUE(panel.contains(help)) << help.x() - panel.x() << "," << help.y() - panel.y() << " " << help.width() << "x"
                                      << help.height();
}

TEST_F(HistoryDialog, CopyAsksForTheStickThenExports)
{
    addABC();
    const std::string stick = logs::usbStickPath();
    // Removing the folder plays a stick that is not plugged in, so the first COPY must ask with
    // 611.
    QDir(QString::fromStdString(stick)).removeRecursively();
    ShutdownHistoryDialog d(&owner_);
    d.show();
    bool missingAsked = false, copyAsked = false;
    whenModal("611", [&](QWidget* w) {
        missingAsked = true;
        auto* q = static_cast<status::HistoryQuestion*>(w);
        EXPECT_EQ(q->windowTitle(), QStringLiteral("S441"));
        EXPECT_EQ(q->text()->objectName(), QStringLiteral("1476"));
        EXPECT_EQ(q->text()->text(), QStringLiteral("S440"));
        EXPECT_EQ(q->button(1477)->text(), QStringLiteral("S134"));
        EXPECT_EQ(q->button(1478)->text(), QStringLiteral("S135"));
        EXPECT_EQ(q->button(1479)->text(), QStringLiteral("S10"));
        saveRender(w, "history-611");
        // The operator puts the stick in and answers Yes: the stick is looked for anew.
        QDir().mkpath(QString::fromStdString(stick));
        // The wait for 610 is set up before Yes is pressed, since that press is what leads to it.
        // The folder is made before the press as well, otherwise the new look for the stick would
        // find nothing again.
        whenModal("610", [&](QWidget* w2) {
            copyAsked = true;
            EXPECT_EQ(w2->windowTitle(), QStringLiteral("S439"));
            press(w2, 1473);
        });
        press(w, 1477);
    });
    press(&d, id::copy);
    // Waits instead of checking at once, so it does not matter whether 610 comes within the press
    // or on a later turn of the event loop.
    ASSERT_TRUE(testwait::waitUntil([&] { return copyAsked; }, 5000));
    EXPECT_TRUE(missingAsked);
    testwait::waitUntil([&] { return QFile::exists(QString::fromStdString(stick + "/DryerShutdownHistory.txt")); }, 2000);
    // The export runs oldest first, whatever the dialog shows: the list has Oct 03 on top while
    // the file begins with Oct 01. Each field, the last one too, ends in a semicolon.
    EXPECT_EQ(readAll(stick + "/DryerShutdownHistory.txt"),
              QByteArray("0E05 A REAR AUGER;MAIN I/O;Oct 01, 2026;1:00 AM;\n"
                         "0102 C VOLTAGE LOW;DISPLAY I/O;Oct 02, 2026;1:00 AM;\n"
                         "0403 B HIGH LIMIT;FAN/HEATER #3;Oct 03, 2026;1:00 AM;\n"));

    // No at 610 writes nothing.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(stick + "/DryerShutdownHistory.txt")));
    whenModal("610", [](QWidget* w) { press(w, 1474); });
    press(&d, id::copy);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(stick + "/DryerShutdownHistory.txt")));
}

TEST_F(HistoryDialog, ExitWithTheCounterRunOutAsksToClearAndTheNextExitCloses)
{
    addABC();
    ShutdownHistoryDialog d(&owner_);
    d.show();
    // A value that closing does not give, so the 0 at the end must have been set by EXIT.
    d.setResult(-1);
    // Moves the mark away from the date, so the check after clearing shows that the list went back
    // to its opening order.
    press(&d, id::sortByWarning);
    // Stands in for holding EXIT until the count has run out; no ticks run in this fixture to
    // count it down.
    status::clearHoldCounter() = 0;
    bool asked = false;
    whenModal("609", [&](QWidget* w) {
        asked = true;
        // The counter is raised before the question is shown, and with no ticks it stays at 10, so
        // the next EXIT closes instead of asking again.
        EXPECT_EQ(status::clearHoldCounter(), 10);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("S437"));
        EXPECT_EQ(static_cast<status::HistoryQuestion*>(w)->text()->text(), QStringLiteral("S436"));
        saveRender(w, "history-609");
        press(w, 1468);
    });
    press(&d, id::exitButton);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.model()->rowCount(), 0);
    // The store's own count and the separate record count must both drop to zero, not just the
    // rows on the screen.
    EXPECT_EQ(logs::shutdownStore().count(), 0);
    EXPECT_EQ(logs::shutdownRecordCount(), 0);
    EXPECT_EQ(checkedMarks(d), std::vector<int>{id::markDateTime});
    // A new store that records again.
    logs::recordShutdown(14, 5);
    // The open list does not have to follow the store; pressing a sort button reads it again and
    // brings in the new record.
    press(&d, id::sortByDateTime);
    EXPECT_EQ(d.model()->rowCount(), 1);

    press(&d, id::exitButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), 0);
}

TEST_F(HistoryDialog, ADamagedStoreIsReplacedAndTheDialogSaysSoOnce)
{
    // Waits up to 5 seconds for records still to be written, then lets go of the store. Only then
    // can its file be overwritten without a late write or an open store getting in between.
    logs::flushShutdownRecords(5s);
    logs::shutdownStore().release();
    const std::string path = platform::hostPath(logs::kShutdownStorePath);
    // 4096 equal bytes are no valid store, so opening it must set the file aside and begin a new
    // one.
    ASSERT_TRUE(writeAll(path, QByteArray(4096, '\x42')));
    logs::openShutdownStore();
    QString said;
    whenModal("HISTORY_REPLACED", [&](QWidget* w) {
        said = static_cast<QMessageBox*>(w)->text();
        static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
    });
    {
        ShutdownHistoryDialog d(&owner_);
        d.show();
        ASSERT_TRUE(testwait::waitUntil([&] { return !said.isEmpty(); }, 3000));
        EXPECT_TRUE(said.contains("ShutdownHistoryDB.damaged-")) << said.toStdString();
        // A text of the panel's language (the test card shows its number).
        EXPECT_TRUE(said.startsWith(QStringLiteral("S%1 ").arg(logs::kStoreReplacedText))) << said.toStdString();
    }
    bool again = false;
    whenModal("HISTORY_REPLACED", [&](QWidget*) { again = true; }, 500, false);
    ShutdownHistoryDialog second(&owner_);
    second.show();
    // Longer than the 500 ms of the optional wait, so the notice had its full time to appear and
    // the action can no longer touch `again` once the test ends.
    testwait::spin(700);
    EXPECT_FALSE(again);
}

// With the terminal's own ticks.
class HistoryInTerminal : public HistoryDialog {
protected:
    void SetUp() override
    {
        // The base goes first, so that the store is empty and the counter set before any tick can
        // run.
        HistoryDialog::SetUp();
        auto& d = dryer::decoderState();
        // The request and its acknowledgement outlive a test; one left pending would open dialog
        // 179 in the middle of the next.
        d.defaultsSwitchRequest = 0;
        d.defaultsSwitchAcknowledged = 0;
        // No port is given: these tests need the window, the ticks and the requests but no dryer.
        terminal_ = shell::startTerminal(nullptr, true);
        ASSERT_TRUE(terminal_);
    }
    // Ends the terminal, and with it the ticks, while the fixture's other members still exist.
    void TearDown() override { terminal_.reset(); }
    std::unique_ptr<shell::RunningTerminal> terminal_;
};

TEST_F(HistoryInTerminal, HoldingExitFiveSecondsAsksToClearAndAShortPressCloses)
{
    addABC();
    bool done = false;
    // openDialog below returns only when the dialog has closed, so the whole course of the test
    // runs inside this action and `done` proves that it got to its end.
    whenModal("197", [&](QWidget* w) {
        auto* d = static_cast<ShutdownHistoryDialog*>(w);
        QPushButton* exit = d->button(id::exitButton);
        EXPECT_EQ(status::clearHoldCounter(), 5);
        QTest::mousePress(exit, Qt::LeftButton);
        EXPECT_TRUE(exit->isDown());
        // The one-second tick counts down while EXIT is held, once a second.
        testwait::spin(2600);
        EXPECT_GE(status::clearHoldCounter(), 1);
        EXPECT_LE(status::clearHoldCounter(), 4);
        EXPECT_TRUE(testwait::waitUntil([] { return status::clearHoldCounter() == 0; }, 5000));
        // Reaching zero opens nothing by itself; the question comes when EXIT is released.
        EXPECT_TRUE(d->isVisible());
        bool asked = false;
        whenModal("609", [&](QWidget* q) {
            asked = true;
            EXPECT_EQ(status::clearHoldCounter(), 10);
            press(q, 1469); // No: the history stays
        });
        // The release completes the click, which finds the counter at 0. It returns after 609 has
        // been answered, so `asked` can be checked directly.
        QTest::mouseRelease(exit, Qt::LeftButton);
        EXPECT_TRUE(asked);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->model()->rowCount(), 3);
        // Not held: back to 5 at the next tick; a short press closes.
        EXPECT_TRUE(testwait::waitUntil([] { return status::clearHoldCounter() == 5; }, 2500));
        QTest::mouseClick(exit, Qt::LeftButton);
        done = true;
    });
    ASSERT_TRUE(screen::openDialog(screen::dialogId::shutdownHistory, terminal_->window()));
    EXPECT_TRUE(done);
    EXPECT_EQ(ShutdownHistoryDialog::current(), nullptr);
    // Neither the No nor the close by a short press has removed a record.
    EXPECT_EQ(logs::shutdownStore().count(), 3);
}

TEST_F(HistoryInTerminal, TheDipswitchDialogComesOnceAndExitAcknowledgesIt)
{
    auto& decoder = dryer::decoderState();
    bool shown = false;
    whenModal("179", [&](QWidget* w) {
        shown = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Please turn off DEFAULTS dipswitch! - 33"));
        EXPECT_EQ(w->parentWidget(), terminal_->window()->dialogOwner());
        saveRender(w, "defaults-179");
        // The picture is drawn where the list puts it.
        const QImage shot = w->grab().toImage();
        const screen::DrawList view = status::defaultsSwitchView();
        ASSERT_EQ(view.bitmaps.size(), 1u);
        // The list gives the position inside the client area, but the grabbed image has the
        // caption bar on top, so the point moves down by its height.
        const QPoint at = view.bitmaps[0].pos + QPoint(0, platform::kCaptionBarHeight);
        EXPECT_EQ(shot.pixelColor(at + QPoint(60, 16)), QColor(0xB4, 0x1E, 0x22)) << "the switch body";
        EXPECT_EQ(shot.pixelColor(at + QPoint(2, 2)), QColor(0x1F, 0x5E, 0x36)) << "the board";
        // Showing the dialog is not yet an answer; only EXIT, pressed next, may set the
        // acknowledgement.
        EXPECT_EQ(decoder.defaultsSwitchAcknowledged.load(), 0);
        press(w, 1101);
    });
    decoder.defaultsSwitchRequest = 1;
    // The request is only a value in the decoder's state; schedule() has the terminal look at it,
    // and the dialog then opens from the event loop. That is why the test waits here instead of
    // checking at once.
    terminal_->requests().schedule();
    ASSERT_TRUE(testwait::waitForNoModal([&] { return shown; }, 5000));
    EXPECT_EQ(decoder.defaultsSwitchAcknowledged.load(), 1);

    // Asked again in the same run: nothing opens, and the request stays without effect.
    bool again = false;
    // Presses EXIT even though no dialog is expected, so that one opening by mistake fails the
    // check below instead of blocking the run.
    whenModal("179", [&](QWidget* w) {
        again = true;
        press(w, 1101);
    }, 800, false);
    decoder.defaultsSwitchRequest = 1;
    terminal_->requests().schedule();
    // Outlasts the 800 ms wait above, so the check covers all of it.
    testwait::spin(1000);
    EXPECT_FALSE(again);
    EXPECT_EQ(decoder.defaultsSwitchRequest.load(), 1);
}

// Checks the drawing list alone, without opening a dialog, so a wrong text or position shows up
// apart from any window handling.
TEST(DefaultsSwitchView, TheTemplatesTextsAndPicture)
{
    const screen::DrawList view = status::defaultsSwitchView();
    const char* const lines[] = {
        "Located on the back of the Control Switch Input/Output Board",
        "is a dipswitch labelled \"RESET DEFAULTS\".  This needs to be",
        "switched back to the left (red light should be off).",
        "Below is a picture of the dipswitch.",
    };
    ASSERT_EQ(view.texts.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(view.texts[i].text, QLatin1String(lines[i]));
        EXPECT_EQ(view.texts[i].stringNumber, 0) << "the program's own text";
        if (i > 0) {
            // Each line starts below the end of the one before, so the four texts cannot overlap
            // whatever height the font gives them.
            EXPECT_GT(view.texts[i].rect.top(), view.texts[i - 1].rect.bottom());
        }
    }
    ASSERT_EQ(view.bitmaps.size(), 1u);
    EXPECT_EQ(view.bitmaps[0].id, 254);
    EXPECT_EQ(pictures::bitmapSize(254), QSize(240, 96));
    // The size is known apart from the picture, so this makes sure that there is a picture to draw
    // as well.
    EXPECT_FALSE(pictures::bitmap(254).isNull());
    // Picture and EXIT lie inside the 229 x 141 template, one below the other.
    const QRect client(QPoint(0, 0), platform::dluSize(229, 141));
    const QRect picture(view.bitmaps[0].pos, pictures::bitmapSize(254));
    EXPECT_TRUE(client.contains(picture));
    EXPECT_TRUE(client.contains(status::defaultsSwitchExitRect()));
    EXPECT_GT(status::defaultsSwitchExitRect().top(), picture.bottom());
}

} // namespace
