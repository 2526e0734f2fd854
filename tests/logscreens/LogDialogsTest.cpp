/*
 * Drives the log dialogs as an operator would, by pressing controls by number and answering the
 * message boxes that follow. Opening a dialog blocks until it closes, so a test first arms a
 * handler with onNextModal or a ModalWatch, then opens the dialog, and checks files, settings and
 * registry afterwards. Boxes seen on the way are noted in local variables that the handlers fill
 * by reference. The log and the USB stick are plain folders under the test's volume root, which
 * lets the copy, delete and failure paths run on real files.
 */
#include "logscreens/LogDialogs.h"
#include "logscreens/LogScreens.h"
#include "tests/logscreens/ScreenSupport.h"
#include "logscreens/StatusChart.h"

#include "screen/Dialogs.h"
#include "logs/LongTermLog.h"
#include "tests/support/PanelDialogCheck.h"
#include "platform/Registry.h"
#include "logs/ShortTermLog.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>

#include "tests/support/StickFaults.h"
#include "screen/Helpers.h"

namespace {

using namespace logscreenstest;
using logscreens::msg::copiedCaption;

// Fixture with a shown main window as parent and the log dialogs registered, so that
// screen::openDialog can open them by number. main_ is built together with the fixture, before
// SetUp runs, so a QApplication has to exist by then.
class LogDialogs : public LogScreenTest {
protected:
    void SetUp() override
    {
        LogScreenTest::SetUp();
        main_.resize(640, 480);
        main_.show();
        logscreens::registerLogDialogs();
    }
    fs::path longTerm() const { return root() / "Hard Disk" / "DataLog" / "LongTermDataLog.dat"; }
    // The folder stands for the stick: a test that wants one plugged in creates it, and without it
    // SEND reports that the stick is not present.
    fs::path stick() const { return root() / "Hard Disk2"; }
    void writeLog(const std::string& text)
    {
        fs::create_directories(longTerm().parent_path());
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before a dialog looks at it.
        std::ofstream(longTerm(), std::ios::binary) << text;
    }
    QWidget main_;
};

// No log file of a matching size is written, so the 42 % shown must come from logState. Pressing
// OFF leaves its result in the dryer state as a flag and a pending value of 0, which is what the
// checks after closing look for.
TEST_F(LogDialogs, DataLoggerSwitchQueuesItem121AndShowsTheFill)
{
    dryer::dryerState().status[289] = 1;
    logs::logState().logFillPercent = 42;
    onNextModal([](QWidget* w) {
        paintNow(w);
        EXPECT_EQ(paneltest::panelDialogProblems(qobject_cast<QDialog*>(w), "S376"), "");
        EXPECT_EQ(logscreens::dataLoggerDialog(), w);
        EXPECT_EQ(shownText(w, 1263), "42 %");
        EXPECT_TRUE(checkedAfterPaint(w, 1262));
        EXPECT_FALSE(checkedAfterPaint(w, 1046));
        savePng(w, "data-logger");
        press(w, 3); // OFF
        press(w, 1219);
    });
    EXPECT_TRUE(screen::openDialog(logscreens::dialogId::dataLogger, &main_));
    auto& s = dryer::dryerState();
    EXPECT_TRUE(s.flag(dryer::itemSetting289));
    EXPECT_EQ(s.pendingU8(289), 0);
    EXPECT_EQ(logscreens::dataLoggerDialog(), nullptr);
}

TEST_F(LogDialogs, DeleteAsksFirst)
{
    writeLog("line\r\n");
    BoxSeen seen;
    onNextModal([&seen](QWidget* w) {
        // The answer is armed before the press, because the press returns only when the box has
        // been answered. That is also why seen can be checked right after it.
        answerBox(QMessageBox::No, &seen, w);
        press(w, 4);
        EXPECT_EQ(seen.caption, "DELETE?");
        EXPECT_EQ(seen.text, "Delete data log file?");
        answerBox(QMessageBox::Yes, nullptr, w);
        press(w, 4);
        press(w, 1219);
    });
    // Runs before the dialog opens, so it confirms that there is a file for the Yes answer to
    // delete.
    EXPECT_TRUE(fs::exists(longTerm()));
    logscreens::openDataLoggerDialog(&main_);
    EXPECT_FALSE(fs::exists(longTerm()));
}

TEST_F(LogDialogs, SendWithoutAStickAsksForOneUntilCancel)
{
    writeLog("line\r\n");
    BoxSeen seen;
    int boxes = 0;
    testwait::ModalWatch<QMessageBox> answers([&](QMessageBox* box) {
        // The watch may call in before the box is on screen; such a call must not be counted or
        // answered.
        if (!box->isVisible())
            return;
        ++boxes;
        seen = {box->text(), box->windowTitle()};
        // The first box gets Retry. As there is still no stick the question comes back, and Cancel
        // on the second ends it, which makes two boxes.
        box->button(boxes < 2 ? QMessageBox::Retry : QMessageBox::Cancel)->click();
    });
    onNextModal([](QWidget* w) {
        press(w, 5);
        press(w, 1219);
    });
    logscreens::openDataLoggerDialog(&main_);
    EXPECT_EQ(seen.caption, "USB FLASH CARD NOT PRESENT");
    EXPECT_EQ(seen.text, "Please instert flash card into USB port.");
    EXPECT_EQ(boxes, 2);
    EXPECT_TRUE(fs::exists(longTerm()));
}

// The whole SEND dialogue with a stick: question, copy, success, delete question.
TEST_F(LogDialogs, SendCopiesByteEqualThenOffersToDelete)
{
    // The running number makes the lines differ, so a block lost, repeated or out of place in the
    // copy would break the comparison.
    std::string log;
    for (int i = 0; i < 5000; ++i)
        log += "2025-01-03,09:05:07AM,120,18.5,60.0,15.2,95.1,50," + std::to_string(i) + "\r\n";
    writeLog(log);
    fs::create_directories(stick());
    std::vector<BoxSeen> seen;
    testwait::ModalWatch<QMessageBox> answers([&](QMessageBox* box) {
        if (!box->isVisible())
            return;
        // Noted before the answer is chosen, because the count decides it: the copy question and
        // the delete question both offer Yes and No, and a size of 1 marks the first.
        seen.push_back({box->text(), box->windowTitle()});
        // Yes to the copy; OK to the success box; No to deleting the log.
        if (box->button(QMessageBox::Ok))
            box->button(QMessageBox::Ok)->click();
        else if (seen.size() == 1)
            box->button(QMessageBox::Yes)->click();
        else
            box->button(QMessageBox::No)->click();
    });
    onNextModal([](QWidget* w) {
        press(w, 5);
        press(w, 1219);
    });
    logscreens::openDataLoggerDialog(&main_);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].caption, "DATA LOG FILE TO USB FLASH CARD");
    EXPECT_EQ(seen[1].caption, copiedCaption);
    EXPECT_TRUE(seen[1].text.startsWith("LongTermDataLog"));
    EXPECT_TRUE(seen[1].text.endsWith(".TXT"));
    EXPECT_EQ(seen[2].text, "Copy successful.  Delete old data log file?");
    // The text of the success box is the name of the copy itself, so it leads straight to the file
    // to compare.
    const fs::path copy = stick() / seen[1].text.toStdString();
    std::ifstream in(copy, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), log);
    EXPECT_TRUE(fs::exists(longTerm()));
}

TEST_F(LogDialogs, SampleTimeDialogMendsAStoredSevenAndAcceptStoresTheChoice)
{
    // 7 is not one of the choices, and the dialog shows the mark for 5 in its place.
    logscreens::dataLogSampleTime() = 7;
    // ACCEPT must drop what is left of the running countdown: the 300 here is expected to be 0
    // afterwards.
    logs::logState().shortTermCountdown = 300;
    QWidget chartParent;
    logscreens::StatusChartWindow chart(&chartParent);
    onNextModal([](QWidget* w) {
        paintNow(w);
        EXPECT_EQ(paneltest::panelDialogProblems(qobject_cast<QDialog*>(w), "S366"), "");
        EXPECT_TRUE(checkedAfterPaint(w, 1224)); // shows 5
        savePng(w, "sample-time");
        // As in the graph setup, button and mark are separate controls: pressing 1229 sets the
        // mark 1228.
        press(w, 1229); // 15
        EXPECT_TRUE(checkedAfterPaint(w, 1228));
        EXPECT_FALSE(checkedAfterPaint(w, 1224));
        press(w, 1189);
    });
    // The click opens the dialog and returns after ACCEPT, so the button's text can be checked at
    // once. The chart was not shown, which click() does not need.
    chart.sampleTimeButton()->click();
    EXPECT_EQ(logscreens::dataLogSampleTime(), 15);
    EXPECT_EQ(platform::registryReadByte("TEMP_DATA_LOG_SAMPLE_TIME"), std::optional<uint8_t>(15));
    EXPECT_EQ(logs::logState().shortTermCountdown, 0u);
    EXPECT_EQ(chart.sampleTimeButton()->text(), "S286 15 S342");
}

TEST_F(LogDialogs, AcceptWithNoMarkStoresFive)
{
    onNextModal([](QWidget* w) {
        // The marks are cleared directly, since pressing a choice button would set one again.
        // ACCEPT then finds no choice and falls back to 5.
        for (int id : {1222, 1224, 1226, 1228})
            qobject_cast<QCheckBox*>(control(w, id))->setChecked(false);
        press(w, 1189);
    });
    logscreens::openSampleTimeDialog(&main_);
    EXPECT_EQ(platform::registryReadByte("TEMP_DATA_LOG_SAMPLE_TIME"), std::optional<uint8_t>(5));
}

// A keyboard on the panel: Escape leaves a dialog as its EXIT or CANCEL does, and does
// nothing where only ACCEPT, which stores, leaves.
TEST_F(LogDialogs, EscapeDoesWhatTheLeavingButtonDoesOrNothing)
{
    // Noted inside the handler and checked after the dialog has closed, when its window can no
    // longer be asked.
    bool stayed = false;
    onNextModal([&stayed](QWidget* w) {
        press(w, 1229); // 15, not yet stored
        QTest::keyClick(w, Qt::Key_Escape);
        QCoreApplication::processEvents();
        stayed = w->isVisible();
        // The 15 chosen before Escape is what gets stored, so the key neither closed the dialog
        // nor undid the choice.
        press(w, 1189);
    });
    logscreens::openSampleTimeDialog(&main_);
    EXPECT_TRUE(stayed) << "the sample time leaves by ACCEPT only";
    EXPECT_EQ(platform::registryReadByte("TEMP_DATA_LOG_SAMPLE_TIME"), std::optional<uint8_t>(15));

    for (int id : {logscreens::dialogId::systemInformation, logscreens::dialogId::dataLogger}) {
        SCOPED_TRACE(id);
        bool left = false;
        onNextModal([&left](QWidget* w) {
            QTest::keyClick(w, Qt::Key_Escape);
            QCoreApplication::processEvents();
            left = !w->isVisible();
            // If Escape fails to close the dialog, this does it, so that the test reports a
            // failure and does not hang in openDialog.
            if (!left)
                qobject_cast<QDialog*>(w)->done(0);
        });
        EXPECT_TRUE(screen::openDialog(id, &main_));
        EXPECT_TRUE(left) << "Escape is EXIT";
    }
}

TEST_F(LogDialogs, ClearTableNoClosesBothAndKeepsTheFilesYesClears)
{
    writeFile(shortTermDir() / "DATA_LOG_24HR24_07_03_02_00_00.DAT", {record(1, 1, 1)});
    writeFile(shortTermDir() / "DATA_LOG_24HR24_07_04_02_00_00.DAT", {record(2, 1, 1)});
    // No (1415) has to come first: it keeps both files, which the second round needs in order to
    // show that Yes (1414) clears them.
    for (int answer : {1415, 1414}) {
        onNextModal([answer](QWidget* w) {
            // The question opens while the first dialog is still up, so its handler is armed from
            // inside, before the press that brings it.
            onNextModal(
                [answer](QWidget* q) {
                    EXPECT_EQ(q->objectName(), "604");
                    press(q, answer);
                },
                w);
            press(w, 1190);
        });
        logscreens::openSampleTimeDialog(&main_);
        // ACCEPT was not pressed in either round, so answering the question must have closed the
        // sample time dialog as well.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(logs::shortTermRecordCount(), answer == 1415 ? 2 : 0);
    }
}

TEST_F(LogDialogs, CloseToFullQuestionOnceAndYesOpensTheDataLogger)
{
    writeLog(std::string(3722445, 'x')); // 71 %
    auto& s = dryer::dryerState();
    // Two status values are set before updateLoggingActive works out from the state whether
    // logging is on.
    s.status[289] = 1;
    s.status[dryer::off::dryerStatus172] = 1;
    logs::updateLoggingActive(s);
    logscreens::StatusChartWindow chart(&main_);
    std::vector<BoxSeen> seen;
    bool loggerOpened = false;
    // One watch serves two kinds of window: the warning box gets Yes, and dialog 258, which that
    // Yes opens, is closed again. loggerOpened keeps the dialog branch from running twice for the
    // same dialog.
    testwait::ModalWatch<> answers([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            seen.push_back({box->text(), box->windowTitle()});
            // The click is posted to the event loop, so it happens after this callback has
            // returned and not in the middle of it.
            QTimer::singleShot(0, box->button(QMessageBox::Yes), &QAbstractButton::click);
        } else if (w && w->objectName() == "258" && w->isVisible() && !loggerOpened) {
            loggerOpened = true;
            EXPECT_EQ(shownText(w, 1263), "71 %");
            QTimer::singleShot(0, w, [w] { press(w, 1219); });
        }
    });
    for (int i = 0; i < 30; ++i)
        logscreens::longTermSecond();
    // The question follows from the event loop, after the tick.
    testwait::waitUntil([&] { return loggerOpened; }, 5000);
    // The file is still at 71 %, so a second round of ticks would bring the question again if it
    // were not held to once. Events are then processed to let such a box appear before the count
    // is checked.
    for (int i = 0; i < 30; ++i)
        logscreens::longTermSecond();
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "DATA LOG FILE SIZE WARNING");
    EXPECT_EQ(seen[0].text, QString::fromLatin1(logscreens::msg::closeToFull));
    EXPECT_TRUE(loggerOpened);
}

TEST_F(LogDialogs, SystemInformationLines)
{
    const QStringList lines = logscreens::systemInformationLines();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "S423: 2.05");
    EXPECT_TRUE(lines[1].contains(':'));
    EXPECT_TRUE(lines[3].startsWith("S424: ") && lines[3].endsWith(" Bytes"));
    // mid(6) cuts off the label, such as "S424: " with its six characters, and section takes the
    // number before the unit.
    EXPECT_GT(lines[4].mid(6).section(' ', 0, 0).toLongLong(), 0);
    // Total Memory is the panel's, not the process's: never below the available.
    const long long total = lines[3].mid(6).section(' ', 0, 0).toLongLong();
    EXPECT_GE(total, lines[4].mid(6).section(' ', 0, 0).toLongLong());
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    ASSERT_TRUE(meminfo.open(QIODevice::ReadOnly));
    // simplified() turns the run of blanks in the line into one, so that the number is the second
    // word.
    const QString first = QString::fromLatin1(meminfo.readLine()).simplified(); // "MemTotal: N kB"
    ASSERT_TRUE(first.startsWith(QStringLiteral("MemTotal:")));
    // The kernel gives kilobytes and the screen bytes, hence the factor of 1024.
    EXPECT_EQ(total, first.section(' ', 1, 1).toLongLong() * 1024);
    EXPECT_EQ(lines[5], "S426");
    onNextModal([](QWidget* w) {
        EXPECT_EQ(logscreens::systemInformationDialog(), w);
        EXPECT_EQ(shownText(w, 1245), "S423: 2.05");
        savePng(w, "system-information");
        press(w, 1244);
    });
    EXPECT_TRUE(screen::openDialog(logscreens::dialogId::systemInformation, &main_));
}

// A stick that fills up during SEND: the failure box says so, under the system's own
// line, and the panel's log stays.
TEST_F(LogDialogs, SendToAStickThatFillsUpSaysTheStickIsFull)
{
    // 5000 lines come to 273890 bytes, well over the limit of 100000 set below, so the copy starts
    // and then breaks off partway.
    std::string log;
    for (int i = 0; i < 5000; ++i)
        log += "2025-01-03,09:05:07AM,120,18.5,60.0,15.2,95.1,50," + std::to_string(i) + "\r\n";
    writeLog(log);
    fs::create_directories(stick());
    std::vector<BoxSeen> seen;
    testwait::ModalWatch<QMessageBox> answers([&](QMessageBox* box) {
        if (!box->isVisible())
            return;
        seen.push_back({box->text(), box->windowTitle()});
        if (box->button(QMessageBox::Ok)) {
            savePng(box, "copy-failed-stick-full");
            box->button(QMessageBox::Ok)->click();
        } else {
            // Yes would also answer a delete question. Two boxes in all and an unchanged log show
            // that none is asked after a failed copy.
            box->button(QMessageBox::Yes)->click();
        }
    });
    onNextModal([](QWidget* w) {
        press(w, 5);
        press(w, 1219);
    });
    {
        // The limit has a block of its own, so it covers the dialog and ends before the files are
        // examined.
        sticktest::FileSizeLimit full(100000);
        // Without a working limit the copy would succeed and the checks below would test something
        // else.
        ASSERT_TRUE(full.ok());
        logscreens::openDataLoggerDialog(&main_);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].caption, "FAILED TO COPY");
    // If this text were missing, the comparison below would hold without the box giving a reason.
    ASSERT_FALSE(screen::T(520).isEmpty());
    EXPECT_EQ(seen[1].text, "Could not copy file to flashdrive.\n" + screen::T(520));
    std::ifstream in(longTerm(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), log);
    // The part already written must be removed, or a cut-off copy could be taken for a complete
    // log.
    EXPECT_TRUE(fs::is_empty(stick()));
    // Without a reason the box keeps the system's own text alone.
    EXPECT_EQ(logscreens::copyFailedText(logs::StickFailure::none), "Could not copy file to flashdrive.");
}

} // namespace
