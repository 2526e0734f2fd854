// The log dialogs' rules driven without widgets: the data logger's switch and file,
// the sample time and the graph scale as stored, and the questions they ask.
#include "logscreens/LogDialogs.h"
#include "tests/logscreens/ScreenSupport.h"
#include "tests/support/ScriptedHost.h"

#include "logs/LongTermLog.h"
#include "platform/Registry.h"
#include "logs/ShortTermLog.h"

namespace {

using namespace logscreenstest;
using testhost::ScriptedHost;

// Drives the logic objects behind the log dialogs directly: a test seeds shared state, preferences
// or files, sends button ids through command(), and reads back marks, pending bytes, registry
// values and log files. Questions go to the scripted host, which takes its replies from a queued
// list and keeps what was asked. The dryer state, log state and preferences are process-wide, so
// the base fixture resets them and empties the log folders before each test. Seeding has to come
// before open() and the first paint, where stored values are picked up and corrected.
class LogLogic : public LogScreenTest {
protected:
    fs::path longTerm() const { return root() / "Hard Disk" / "DataLog" / "LongTermDataLog.dat"; }
    void writeLog()
    {
        // The base fixture has removed the DataLog folder, and an output stream creates no
        // folders, so without this the write would fail silently.
        fs::create_directories(longTerm().parent_path());
        // Eighteen bytes, the length of one log record. The temporary stream closes at the end of
        // the statement, so the file is complete before a dialog looks for it.
        std::ofstream(longTerm(), std::ios::binary) << "0123456789abcdefgh";
    }
    ScriptedHost host;
};

TEST_F(LogLogic, DataLoggerSwitchSendsByte289AndTheNextPaintShowsTheDryer)
{
    auto& s = dryer::dryerState();
    s.status[289] = 1;
    logscreens::DataLoggerLogic logic(s, host);
    logic.open();
    EXPECT_EQ(s.pendingU8(289), 1);
    logic.paint();
    EXPECT_TRUE(logic.marked(1262));
    EXPECT_FALSE(logic.marked(1046));
    logic.command(3); // OFF
    EXPECT_TRUE(s.flag(dryer::itemSetting289));
    EXPECT_EQ(s.pendingU8(289), 0);
    EXPECT_FALSE(logic.marked(1262)) << "the choice shows at once";
    EXPECT_TRUE(logic.marked(1046));
    // Nothing here plays the dryer, so status[289] stays 1 while pending is 0. The first paint
    // after the press keeps the choice; the second falls back to the received byte.
    logic.paint();
    EXPECT_FALSE(logic.marked(1262)) << "the paint the press asks for shows the choice";
    logic.paint();
    EXPECT_TRUE(logic.marked(1262)) << "until the dryer's echo, a later paint shows what it has";
    logic.command(2); // ON
    EXPECT_EQ(s.pendingU8(289), 1);
    EXPECT_FALSE(logic.finished());
    logic.command(1219);
    EXPECT_TRUE(logic.finished());
    EXPECT_EQ(logic.result(), QDialog::Accepted);
}

TEST_F(LogLogic, DeleteAsksAndOnlyYesDeletes)
{
    writeLog();
    logscreens::DataLoggerLogic logic(dryer::dryerState(), host);
    logic.open();
    host.answers = {QMessageBox::No};
    logic.command(4);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].caption, QStringLiteral("DELETE?"));
    EXPECT_EQ(host.asked[0].text, QStringLiteral("Delete data log file?"));
    EXPECT_EQ(host.asked[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(fs::exists(longTerm()));
    // Assigning the list replaces the used answer. The same logic object is pressed again, so a No
    // must leave it able to ask once more.
    host.answers = {QMessageBox::Yes};
    logic.command(4);
    EXPECT_FALSE(fs::exists(longTerm()));
}

TEST_F(LogLogic, SendWithoutAStickAsksAgainOnRetryAndCopiesNothing)
{
    writeLog();
    logscreens::DataLoggerLogic logic(dryer::dryerState(), host);
    // Each Retry asks again and Cancel ends the loop, so two retries and a cancel make exactly
    // three questions.
    host.answers = {QMessageBox::Retry, QMessageBox::Retry, QMessageBox::Cancel};
    logic.command(5);
    ASSERT_EQ(host.asked.size(), 3u);
    for (const screen::Question& q : host.asked) {
        EXPECT_EQ(q.caption, QStringLiteral("USB FLASH CARD NOT PRESENT"));
        EXPECT_EQ(q.text, QStringLiteral("Please instert flash card into USB port."));
        EXPECT_EQ(q.buttons, QMessageBox::Retry | QMessageBox::Cancel);
    }
    EXPECT_TRUE(fs::exists(longTerm()));
    EXPECT_FALSE(logic.finished());
}

TEST_F(LogLogic, SampleTimeMendsAnUnknownTimeAndStoresOnlyOnAccept)
{
    // 7 is not a time the dialog offers. It is mended to 5 in memory and in the registry, before
    // any accept.
    logscreens::dataLogSampleTime() = 7;
    // A nonzero countdown makes the restart visible: it must stay 300 through the choice and drop
    // to 0 only on accept.
    logs::logState().shortTermCountdown = 300;
    logscreens::SampleTimeLogic logic(dryer::dryerState(), host);
    logic.open();
    logic.paint();
    EXPECT_EQ(logscreens::dataLogSampleTime(), 5);
    EXPECT_EQ(platform::registryReadByte("TEMP_DATA_LOG_SAMPLE_TIME"), std::optional<uint8_t>(5));
    EXPECT_TRUE(logic.marked(1224));
    // Command and mark have different ids: pressing 1227 marks 1226. The choice lives in the logic
    // object alone, so the registry still holds 5.
    logic.command(1227); // 10 MINUTE
    EXPECT_TRUE(logic.marked(1226));
    for (int other : {1222, 1224, 1228})
        EXPECT_FALSE(logic.marked(other)) << other;
    EXPECT_EQ(platform::registryReadByte("TEMP_DATA_LOG_SAMPLE_TIME"), std::optional<uint8_t>(5));
    EXPECT_EQ(logs::logState().shortTermCountdown, 300u);
    logic.command(1189);
    EXPECT_TRUE(logic.finished());
    EXPECT_EQ(logic.result(), QDialog::Accepted);
    EXPECT_EQ(logscreens::dataLogSampleTime(), 10);
    EXPECT_EQ(platform::registryReadByte("TEMP_DATA_LOG_SAMPLE_TIME"), std::optional<uint8_t>(10));
    EXPECT_EQ(logs::logState().shortTermCountdown, 0u) << "sampling starts over at the new time";

    // CLEAR TABLE asks in its own dialog; this one closes too, the choice unstored.
    logscreens::SampleTimeLogic again(dryer::dryerState(), host);
    again.open();
    again.paint();
    // Another time is picked first, so the registry still holding 10 afterwards shows that leaving
    // through CLEAR TABLE drops the choice.
    again.command(1229);
    again.command(1190);
    EXPECT_EQ(host.children, std::vector<int>{604});
    EXPECT_TRUE(again.finished());
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_EQ(platform::registryReadByte("TEMP_DATA_LOG_SAMPLE_TIME"), std::optional<uint8_t>(10));
}

TEST_F(LogLogic, GraphScaleChoiceHoldsUntilAcceptStoresIt)
{
    logscreens::graphHorizontalScale() = 9;
    logscreens::GraphSetupLogic logic(dryer::dryerState(), host);
    logic.open();
    EXPECT_EQ(logscreens::graphHorizontalScale(), 0) << "a stored scale out of range is the first";
    logic.paint();
    EXPECT_TRUE(logic.marked(1049));
    logic.command(1045); // 4 HOURS
    // The boxes stand in the order of the stored scale, so the index is the value: 4 HOURS is
    // index 2, box 1051, and 2 is what accept stores.
    const int boxes[4] = {1049, 1050, 1051, 1052};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(logic.marked(boxes[i]), i == 2) << boxes[i];
    EXPECT_EQ(logscreens::graphHorizontalScale(), 0);
    logic.command(1008);
    EXPECT_TRUE(logic.finished());
    EXPECT_EQ(logscreens::graphHorizontalScale(), 2);
    EXPECT_EQ(platform::registryReadByte("GRAPH_HORIZONTAL_SCALE"), std::optional<uint8_t>(2));
}

TEST_F(LogLogic, ClearTableYesClearsTheShortTermLogNoKeepsIt)
{
    writeFile(shortTermDir() / "DATA_LOG_24HR24_07_03_02_00_00.DAT", {record(1, 1, 1), record(2, 1, 2)});
    // The yes answer, 1414, has to come last: it empties the log, and the other two answers must
    // still find both records.
    for (int answer : {1415, 1416, 1414}) {
        SCOPED_TRACE(answer);
        logscreens::ClearQuestionLogic logic(dryer::dryerState(), host);
        logic.command(answer);
        EXPECT_TRUE(logic.finished());
        EXPECT_EQ(logic.result(), answer == 1414 ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(logs::shortTermRecordCount(), answer == 1414 ? 0 : 2);
    }
}

} // namespace

namespace {

// The remote view's address and token as a phone reader needs them, and MQTT's lines
// asked afresh at every paint.
TEST_F(LogLogic, SystemInformationShowsTheRemoteAccessAndTheMqttLinesOfNow)
{
    logscreens::RemoteAccess access;
    access.address = QStringLiteral("http://10.0.0.7:8080/");
    access.token = QStringLiteral("0011223344556677") + QStringLiteral("8899aabbccddeeff");
    logscreens::setRemoteAccessProvider([access] { return access; });
    int asked = 0;
    // The counter is captured by reference, so each request to the provider gives a new text and
    // the lines reveal whether a paint asked again.
    logscreens::setMqttStatusProvider([&asked] {
        ++asked;
        return QStringList{QStringLiteral("MQTT: connected %1").arg(asked)};
    });
    logscreens::SystemInformationLogic logic(dryer::dryerState(), host);
    logic.open();
    EXPECT_TRUE(logic.remoteOn());
    EXPECT_TRUE(logic.mqttOn());
    // Tells a control that is absent from one that is present with blank text; the MQTT checks
    // below depend on the difference.
    const auto shown = [](const screen::DialogView& v, int id) {
        const screen::ControlView* c = v.control(id);
        return c ? c->text : QStringLiteral("<not shown>");
    };
    const screen::DialogView first = logic.paint();
    EXPECT_EQ(shown(first, 1251), QStringLiteral("Remote view (read-only):"));
    EXPECT_EQ(shown(first, 1252), access.address);
    EXPECT_EQ(shown(first, 1253), QStringLiteral("Token: 0011223344556677"));
    EXPECT_EQ(shown(first, 1254), QStringLiteral("       8899aabbccddeeff"));
    EXPECT_EQ(shown(first, 1255), QStringLiteral("MQTT: connected 1"));
    EXPECT_EQ(shown(first, 1256), QString()) << "a line MQTT does not give is blank";
    EXPECT_EQ(shown(logic.paint(), 1255), QStringLiteral("MQTT: connected 2"));
    logic.command(1244);
    EXPECT_TRUE(logic.finished());
    // Both providers are global and the MQTT one refers to a local counter. Left installed, it
    // would be called after that counter is gone.
    logscreens::setRemoteAccessProvider({});
    logscreens::setMqttStatusProvider({});

    logscreens::SystemInformationLogic plain(dryer::dryerState(), host);
    plain.open();
    EXPECT_FALSE(plain.remoteOn());
    // With no provider the lines are left out of the view altogether, not drawn blank, so the
    // lookup gives null.
    EXPECT_EQ(plain.paint().control(1252), nullptr);
    EXPECT_EQ(plain.paint().control(1255), nullptr);
}

} // namespace
