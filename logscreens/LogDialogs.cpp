/*
 * Implements the log dialogs: data logger, clear question, sample time, graph setup and system
 * information. Each has a control table, a LogDialog subclass that supplies size and placement,
 * and a logic class whose paintView describes the contents and whose command reacts to control
 * ids. The ids in a table must therefore match those used in both methods. Dialogs run modally
 * from the open functions at the end, which registerLogDialogs ties to their dialog ids; the clear
 * question is opened by the sample time dialog instead. Preferences are written when a choice is
 * accepted, and the graph and chart are refreshed afterwards.
 */
#include "logscreens/LogDialogs.h"

#include "logscreens/GraphScreen.h"
#include "logscreens/LogPreferences.h"
#include "logscreens/StatusChart.h"

#include "screen/Dialogs.h"
#include "screen/Draw.h"
#include "screen/Helpers.h"
#include "screen/MessageBox.h"
#include "platform/PanelDialog.h"
#include "screen/Palette.h"
#include "platform/WindowMetrics.h"

#include "link/DryerState.h"
#include "logs/LogCopy.h"
#include "logs/LogSteps.h"
#include "logs/LongTermLog.h"
#include "logs/ShortTermLog.h"
#include "logs/SystemInfo.h"
#include "logs/UsbStick.h"

#include "platform/Clock.h"

#include "screen/Dialog.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace logscreens {

namespace {

using screen::textOr;

// Software version 2.05.
constexpr int kVersionMajor = 2;
// Printed with two digits, so 5 must stay 5 here and shows as 05.
constexpr int kVersionMinor = 5;

// The log dialogs sit 20 pixels above the centre of their parent's client area.
constexpr int kRaiseAboveCentre = 20;

// The pointer refers to a dialog on the stack of its open function. QPointer clears it when that
// dialog is destroyed, so the accessor returns null once the dialog has closed.
QPointer<QDialog>& openDataLogger()
{
    static QPointer<QDialog> d;
    return d;
}

QPointer<QDialog>& openSystemInfo()
{
    static QPointer<QDialog> d;
    return d;
}

using screen::ControlDef;
using screen::ControlKind;
using screen::DialogView;

// A log dialog: the shared template dialog, placed as the log dialogs are.
class LogDialog : public screen::TemplateDialog {
protected:
    LogDialog(QWidget* owner, int id, const char* caption, QSize units, std::span<const ControlDef> defs, int raise,
              const screen::LogicFactory& makeLogic)
        : TemplateDialog(owner, id, units, defs, makeLogic, screen::dialogFont(), caption, raise)
    {
    }
    // The cast is unchecked: Logic must be the type given to logicOf in the constructor of the
    // same dialog.
    template <typename Logic> Logic& rules() { return static_cast<Logic&>(logic()); }
};

// The log boxes keep the name of the program's fixed-caption boxes.
screen::Question box(const char* caption, const QString& text, QMessageBox::StandardButtons buttons,
                     QMessageBox::Icon icon)
{
    return {QLatin1String(caption), text, buttons, icon, QStringLiteral("MessageBox")};
}

// ---- data logger (258) -------------------------------------------------------------

const ControlDef kDataLogger[] = {
    {2, ControlKind::button, "ON", 11, 11, 89, 24},
    {3, ControlKind::button, "OFF", 11, 41, 89, 24},
    {1262, ControlKind::check, "ON", 108, 16, 50, 15},
    {1046, ControlKind::check, "OFF", 108, 46, 50, 15},
    {1428, ControlKind::label, "Used Space:", 167, 18, 64, 12},
    {1263, ControlKind::field, "0 %", 233, 16, 39, 15},
    {4, ControlKind::button, "DELETE DATA LOG FILE", 11, 80, 255, 26},
    {5, ControlKind::button, "SEND DATA LOG FILES TO USB FLASH CARD", 11, 113, 255, 26},
    {1219, ControlKind::button, "EXIT", 92, 154, 94, 28},
};

class DataLoggerDialog : public LogDialog {
public:
    explicit DataLoggerDialog(QWidget* owner)
        : LogDialog(owner, dialogId::dataLogger, "DAY DATA LOGGER SETUP - 19", QSize(277, 199), kDataLogger,
                    kRaiseAboveCentre,
                    screen::logicOf<DataLoggerLogic>())
    {
        // The two boxes mirror the logger's state. Changing it goes through the ON and OFF
        // buttons, ids 2 and 3, and command has no case for the boxes.
        displayOnly(1262);
        displayOnly(1046);
        // Escape and the window manager do what EXIT does; the sample time and graph
        // setup dialogs leave only by their ACCEPT, which stores.
        setLeavingCommand(1219);
    }

};

} // namespace

// Starts the pending value equal to the current one, so the two agree until ON or OFF queues a
// change.
void DataLoggerLogic::open()
{
    // The dialog edits the dryer's switch in the pending image.
    s_.setPending(dryer::off::setting289, s_.u8(dryer::off::setting289));
}

DialogView DataLoggerLogic::paintView()
{
    DialogView v;
    v.caption = textOr(376, "DAY DATA LOGGER SETUP - 19");
    v.captionString = 376;
    v.text(3, 15, "OFF");
    v.text(2, 14, "ON");
    v.text(1262, 14, "ON");
    v.text(1046, 15, "OFF");
    v.text(1428, 377, "Used Space:");
    // A computed text has no string number, so it goes through plain and not through text with a
    // fallback.
    v.plain(1263, QStringLiteral("%1 %").arg(logs::logFillPercent()));
    v.text(4, 378, "DELETE DATA LOG FILE");
    v.text(5, 379, "SEND DATA LOG FILES TO USB FLASH CARD");
    v.text(1219, 145, "EXIT");
    // Both boxes derive from one value, so exactly one of them is checked. This also replaces the
    // marks that command set ahead of the dryer's answer.
    const bool on = logs::dataLoggerOn(s_);
    v.check(1262, on);
    v.check(1046, !on);
    return v;
}

void DataLoggerLogic::command(int id)
{
    switch (id) {
    case 2:
    case 3: {
        const bool on = id == 2;
        // The change is only queued here; the logger state itself is not written, which is why the
        // marks below are set by hand.
        s_.queueItem(dryer::itemSetting289, static_cast<uint8_t>(on ? 1 : 0));
        // At once; the next paint shows the dryer's value again.
        mark(1262, on);
        mark(1046, !on);
        break;
    }
    case 4:
        // Deletion needs an explicit Yes; with No or a closed box the log stays as it is.
        if (host_.ask(box(msg::deleteCaption, QLatin1String(msg::deleteQuestion), QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::Question)) == QMessageBox::Yes) {
            logs::deleteLongTermLog();
        }
        break;
    case 5:
        send();
        break;
    case 1219:
        finish(QDialog::Accepted);
        break;
    default:
        break;
    }
}

// Copies the long-term log to the USB stick in fixed steps: wait for a stick, confirm, copy,
// report, then offer to delete. Each early return leaves the log in place, so deletion can only be
// reached after a successful copy.
void DataLoggerLogic::send()
{
    while (!logs::usbStickPresent()) {
        // Asks again for as long as the user picks Retry and no stick is found. Cancel ends the
        // whole operation before anything is copied.
        if (host_.ask(box(msg::noStickCaption, QLatin1String(msg::insertStick), QMessageBox::Retry | QMessageBox::Cancel,
                      QMessageBox::Critical)) != QMessageBox::Retry)
            return;
    }
    // No and Cancel have the same effect here: both stop without copying.
    if (host_.ask(box(msg::copyCaption, QLatin1String(msg::copyQuestion),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Information)) != QMessageBox::Yes)
        return;
    // Both are filled in by the copy: shown becomes the text of the success box, why selects the
    // explanation in the failure box.
    std::string shown;
    logs::StickFailure why = logs::StickFailure::none;
    if (logs::copyLongTermToStick(platform::localTime(), &shown, &why) != logs::CopyResult::copied) {
        host_.ask(box(msg::copyFailedCaption, copyFailedText(why), QMessageBox::Ok, QMessageBox::Critical));
        return;
    }
    host_.ask(box(msg::copiedCaption, QString::fromStdString(shown), QMessageBox::Ok, QMessageBox::NoIcon));
    // A separate question, because copying alone does not remove the log from the dryer panel.
    if (host_.ask(box(msg::deleteCaption, QLatin1String(msg::deleteAfterCopy), QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::Question)) == QMessageBox::Yes) {
        logs::deleteLongTermLog();
    }
}

namespace {

// ---- clear question (604) ----------------------------------------------------------

const ControlDef kClearQuestion[] = {
    {1413, ControlKind::label, "Clear the data log table?", 6, 5, 159, 34},
    {1414, ControlKind::button, "YES", 6, 46, 50, 22},
    {1415, ControlKind::button, "NO", 60, 46, 50, 22},
    {1416, ControlKind::button, "CANCEL", 114, 46, 50, 22},
};

class ClearQuestion : public LogDialog {
public:
    explicit ClearQuestion(QWidget* owner)
        : LogDialog(owner, dialogId::clearQuestion, "CLEAR TABLE?", QSize(170, 80), kClearQuestion, kRaiseAboveCentre,
                    screen::logicOf<ClearQuestionLogic>())
    {
        // Leaving by Escape counts as CANCEL, so the table is kept.
        setLeavingCommand(1416);
    }
};

} // namespace

DialogView ClearQuestionLogic::paintView()
{
    DialogView v;
    v.caption = textOr(374, "CLEAR TABLE?");
    v.captionString = 374;
    v.text(1413, 375, "Clear the data log table?");
    v.text(1414, 134, "YES");
    v.text(1415, 135, "NO");
    v.text(1416, 10, "CANCEL");
    return v;
}

// Only YES clears. NO and CANCEL both end the dialog as rejected, and other ids are ignored.
void ClearQuestionLogic::command(int id)
{
    if (id == 1414) {
        logs::clearShortTermLog();
        // The chart shows the table just cleared, so it is repainted if it exists.
        if (StatusChartWindow* chart = statusChart())
            chart->update();
        finish(QDialog::Accepted);
    } else if (id == 1415 || id == 1416) {
        finish(QDialog::Rejected);
    }
}

namespace {

// ---- sample time (245) -------------------------------------------------------------

const ControlDef kSampleTime[] = {
    {1411, ControlKind::group, "SET SAMPLE TIME", 4, 3, 149, 133},
    {1223, ControlKind::button, "1 MINUTE", 12, 21, 98, 24},
    {1225, ControlKind::button, "5 MINUTE", 12, 50, 98, 24},
    {1227, ControlKind::button, "10 MINUTE", 12, 79, 98, 24},
    {1229, ControlKind::button, "15 MINUTE", 12, 108, 98, 24},
    {1222, ControlKind::check, "", 116, 26, 17, 15},
    {1224, ControlKind::check, "", 116, 55, 17, 15},
    {1226, ControlKind::check, "", 116, 84, 17, 15},
    {1228, ControlKind::check, "", 116, 113, 17, 15},
    {1189, ControlKind::button, "ACCEPT / EXIT", 4, 141, 149, 25},
    {1412, ControlKind::group, "OPTIONS", 4, 169, 149, 47},
    {1190, ControlKind::button, "CLEAR TABLE", 12, 185, 133, 25},
};

// Ties a time button to the check box that shows it and to its minutes. Painting, choosing and
// accepting all walk this one table, so a new time needs a row here as well as its controls in
// kSampleTime and its button text in paintView.
struct SampleChoice {
    int button, mark, minutes;
};
constexpr SampleChoice kSampleChoices[] = {{1223, 1222, 1}, {1225, 1224, 5}, {1227, 1226, 10}, {1229, 1228, 15}};

class SampleTimeDialog : public LogDialog {
public:
    explicit SampleTimeDialog(QWidget* owner)
        : LogDialog(owner, dialogId::sampleTime, "Select Data Log Sample Time - 35", QSize(158, 218), kSampleTime,
                    kRaiseAboveCentre, screen::logicOf<SampleTimeLogic>())
    {
        // The boxes only show which time is chosen; the buttons beside them make the choice.
        for (const SampleChoice& c : kSampleChoices)
            displayOnly(c.mark);
    }
    // Supplies the clear question, which has no opener in registerLogDialogs. It runs modally over
    // this dialog, and other ids go to the base class.
    int openChild(int dialogId) override
    {
        if (dialogId != dialogId::clearQuestion)
            return LogDialog::openChild(dialogId);
        ClearQuestion q(this);
        return q.exec();
    }

};

} // namespace

DialogView SampleTimeLogic::paintView()
{
    // The chart's button texts are renewed along with this dialog's own texts.
    if (StatusChartWindow* chart = statusChart())
        chart->renewButtonText();
    DialogView v;
    v.caption = textOr(366, "Select Data Log Sample Time - 35");
    v.captionString = 366;
    v.text(1411, 367, "SET SAMPLE TIME");
    v.text(1223, 368, "1 MINUTE");
    v.text(1225, 369, "5 MINUTE");
    v.text(1227, 370, "10 MINUTE");
    v.text(1229, 371, "15 MINUTE");
    v.text(1189, 350, "ACCEPT / EXIT");
    v.text(1412, 372, "OPTIONS");
    v.text(1190, 373, "CLEAR TABLE");
    // A stored time that matches no row, such as 7, would leave all four boxes empty. It is
    // replaced by 5 minutes and saved, so this painting step can write a preference.
    bool known = false;
    for (const SampleChoice& c : kSampleChoices)
        known = known || dataLogSampleTime() == c.minutes;
    if (!known) {
        dataLogSampleTime() = 5;
        savePreference(kSampleTimeValue, 5);
    }
    for (const SampleChoice& c : kSampleChoices)
        v.check(c.mark, dataLogSampleTime() == c.minutes);
    return v;
}

void SampleTimeLogic::command(int id)
{
    // A time button moves the mark and sets the time in memory, but does not save it or restart
    // the sampling; that is left to ACCEPT.
    for (const SampleChoice& c : kSampleChoices) {
        if (id == c.button) {
            for (const SampleChoice& other : kSampleChoices)
                mark(other.mark, other.mark == c.mark);
            dataLogSampleTime() = static_cast<uint8_t>(c.minutes);
            return;
        }
    }
    if (id == 1189) {
        // The accepted time is read back from the marked box, with 5 minutes if none is marked.
        int minutes = 5;
        for (const SampleChoice& c : kSampleChoices)
            if (marked(c.mark)) {
                minutes = c.minutes;
                break;
            }
        dataLogSampleTime() = static_cast<uint8_t>(minutes);
        // Restarted after the new time is in place, so that sampling begins again with it.
        logs::restartShortTermSampling();
        savePreference(kSampleTimeValue, static_cast<uint8_t>(minutes));
        finish(QDialog::Accepted);
        // The chart's button text is renewed after the time has been set.
        if (StatusChartWindow* chart = statusChart())
            chart->renewButtonText();
    } else if (id == 1190) {
        // Whatever the answer, this dialog closes too; a chosen time stays unstored.
        host_.openChild(dialogId::clearQuestion);
        // Ends as rejected even when the table was cleared, since no sample time was accepted.
        finish(QDialog::Rejected);
    }
}

namespace {

// ---- graph setup (196) -------------------------------------------------------------

const ControlDef kGraphSetup[] = {
    {1103, ControlKind::button, "1 HOUR", 11, 11, 117, 26},
    {1044, ControlKind::button, "2 HOURS", 11, 42, 117, 26},
    {1045, ControlKind::button, "4 HOURS", 11, 73, 117, 26},
    {1046, ControlKind::button, "8 HOUR", 11, 104, 117, 26},
    {1049, ControlKind::check, "", 139, 17, 17, 15},
    {1050, ControlKind::check, "", 139, 48, 17, 15},
    {1051, ControlKind::check, "", 139, 79, 17, 15},
    {1052, ControlKind::check, "", 139, 110, 17, 15},
    {1008, ControlKind::button, "ACCEPT/EXIT", 11, 137, 186, 25},
};
// The two arrays run in parallel, and the index is the stored scale: 0 to 3 stand for 1, 2, 4 and
// 8 hours. Control ids count only within their own dialog; 1046 is also the OFF box of the data
// logger.
constexpr int kScaleButtons[4] = {1103, 1044, 1045, 1046};
constexpr int kScaleBoxes[4] = {1049, 1050, 1051, 1052};

class GraphSetupDialog : public LogDialog {
public:
    // Passes a raise of 0, unlike the other dialogs here, so the 20 pixel lift does not apply to
    // it.
    explicit GraphSetupDialog(QWidget* owner)
        : LogDialog(owner, dialogId::graphSetup, "GRAPH SETUP - 25", QSize(208, 166), kGraphSetup, 0,
                    screen::logicOf<GraphSetupLogic>())
    {
        for (int box : kScaleBoxes)
            displayOnly(box);
    }

};

} // namespace

// Scales above 3 have no box, so they fall back to 0, the 1 HOUR entry, before the choice is taken
// from them.
void GraphSetupLogic::open()
{
    // The boxes show the stored scale; a choice then holds until ACCEPT/EXIT.
    if (graphHorizontalScale() > 3)
        graphHorizontalScale() = 0;
    choice_ = graphHorizontalScale();
}

DialogView GraphSetupLogic::paintView()
{
    DialogView v;
    v.caption = textOr(453, "GRAPH SETUP - 25");
    v.captionString = 453;
    v.text(1103, 454, "1 HOUR");
    v.text(1044, 455, "2 HOURS");
    v.text(1045, 456, "4 HOURS");
    v.text(1046, 457, "8 HOUR");
    v.text(1008, 4, "ACCEPT/EXIT");
    // Painted from the pending choice and not from the stored scale, so a repaint before ACCEPT
    // keeps what the user picked.
    for (int i = 0; i < 4; ++i)
        v.check(kScaleBoxes[i], choice_ == i);
    return v;
}

void GraphSetupLogic::command(int id)
{
    for (int i = 0; i < 4; ++i)
        if (id == kScaleButtons[i]) {
            // Only the pending choice and the marks change here; the graph keeps its scale until
            // ACCEPT/EXIT.
            choice_ = i;
            for (int k = 0; k < 4; ++k)
                mark(kScaleBoxes[k], k == i);
            return;
        }
    if (id == 1008) {
        // The first marked box gives the scale; with none marked it is 0, one hour.
        int scale = 0;
        for (int i = 0; i < 4; ++i)
            if (marked(kScaleBoxes[i])) {
                scale = i;
                break;
            }
        graphHorizontalScale() = static_cast<uint8_t>(scale);
        savePreference(kGraphScaleValue, static_cast<uint8_t>(scale));
        // The graph reads the scale while it repaints, so this has to follow the assignment above.
        repaintGraph();
        finish(QDialog::Accepted);
    }
}

namespace {

// ---- system information (440) ------------------------------------------------------

const ControlDef kSystemInformation[] = {
    {1245, ControlKind::label, "software version", 8, 3, 208, 12},
    {1246, ControlKind::label, "time", 8, 17, 208, 12},
    {1247, ControlKind::label, "date", 8, 31, 208, 12},
    {1248, ControlKind::label, "total ram", 8, 45, 208, 12},
    {1249, ControlKind::label, "available ram", 8, 59, 208, 12},
    {1250, ControlKind::label, "product", 8, 73, 208, 12},
    {1244, ControlKind::button, "EXIT", 83, 87, 58, 18},
};

// With the remote view on, the dialog grows by the address, the token and the QR code
// that carries both to a phone; EXIT moves below them.
const ControlDef kSystemInformationRemote[] = {
    {1245, ControlKind::label, "software version", 8, 3, 208, 12},
    {1246, ControlKind::label, "time", 8, 17, 208, 12},
    {1247, ControlKind::label, "date", 8, 31, 208, 12},
    {1248, ControlKind::label, "total ram", 8, 45, 208, 12},
    {1249, ControlKind::label, "available ram", 8, 59, 208, 12},
    {1250, ControlKind::label, "product", 8, 73, 208, 12},
    {1251, ControlKind::label, "remote view", 86, 92, 135, 12},
    {1252, ControlKind::label, "address", 86, 106, 135, 12},
    {1253, ControlKind::label, "token", 86, 120, 135, 12},
    {1254, ControlKind::label, "token", 86, 134, 135, 12},
    {1244, ControlKind::button, "EXIT", 83, 163, 58, 18},
};

// Holds the provider for the whole program. It starts empty, and an empty provider means the
// remote view is off.
RemoteAccessProvider& remoteAccessProvider()
{
    static RemoteAccessProvider provider;
    return provider;
}

// Works like the remote provider: empty means MQTT is off and its lines are left out.
MqttStatusProvider& mqttStatusProvider()
{
    static MqttStatusProvider provider;
    return provider;
}

// With MQTT on, its four lines follow the product line, and what comes below moves
// down by them.
constexpr int kMqttLines = 4;
// Lines are 14 units apart, so four of them take 56 units. The control positions, the dialog
// height and the QR area all use this shift and must move together.
constexpr int kMqttShift = 14 * kMqttLines;

// Picks one of four layouts. Without MQTT the fixed tables serve as they are; with it, grown
// inserts the MQTT lines after the product line and pushes down what lies below.
std::span<const ControlDef> systemInformationControls(bool remote, bool mqtt)
{
    if (!mqtt)
        return remote ? std::span<const ControlDef>(kSystemInformationRemote)
                      : std::span<const ControlDef>(kSystemInformation);
    const auto grown = [](std::span<const ControlDef> base) {
        std::vector<ControlDef> v;
        for (const ControlDef& d : base) {
            // Ids 1245 to 1249 stand above the product line, 1250, and keep their place. The new
            // lines land at 87, 101, 115 and 129, and EXIT moves from 87 to 143, or from 163 to
            // 219 with the remote view.
            if (d.id == 1250 || d.id < 1245 || d.id > 1250) {
                if (d.id == 1250) {
                    v.push_back(d);
                    for (int i = 0; i < kMqttLines; ++i)
                        v.push_back({1255 + i, ControlKind::label, "mqtt", 8, 87 + 14 * i, 208, 12});
                    continue;
                }
                ControlDef moved = d;
                moved.y += kMqttShift;
                v.push_back(moved);
            } else {
                v.push_back(d);
            }
        }
        return v;
    };
    // Static because the returned spans only point into these vectors, which must outlive the
    // call. Each is built once, on the first request with MQTT on.
    static const std::vector<ControlDef> plain = grown(kSystemInformation);
    static const std::vector<ControlDef> withRemote = grown(kSystemInformationRemote);
    return remote ? std::span<const ControlDef>(withRemote) : std::span<const ControlDef>(plain);
}

QSize systemInformationUnits(bool remote, bool mqtt)
{
    // Gives 107 or 183 units, and 163 or 239 with MQTT, which leaves 2 units below the EXIT button
    // in each layout.
    return QSize(225, (remote ? 183 : 107) + (mqtt ? kMqttShift : 0));
}

// Where the QR code goes in the client area of the grown dialog.
QRect qrArea(bool mqtt) { return platform::dluRect(8, 89 + (mqtt ? kMqttShift : 0), 74, 72); }

class SystemInformationDialog : public LogDialog {
public:
    // Size and controls are fixed here from the providers present at construction. Setting a
    // provider later does not change the layout of an open dialog.
    explicit SystemInformationDialog(QWidget* owner)
        : LogDialog(owner, dialogId::systemInformation, " SYSTEM INFORMATION / SOFTWARE VERSION - 32",
                    systemInformationUnits(bool(remoteAccessProvider()), bool(mqttStatusProvider())),
                    systemInformationControls(bool(remoteAccessProvider()), bool(mqttStatusProvider())),
                    kRaiseAboveCentre, screen::logicOf<SystemInformationLogic>())
    {
        setLeavingCommand(1244);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // The base paints first, so the QR code ends up on top of the dialog's background.
        TemplateDialog::paintEvent(e);
        const auto& logic = rules<SystemInformationLogic>();
        if (!logic.remoteOn())
            return;
        QPainter p(this);
        const QRect area = qrArea(logic.mqttOn());
        // The drawing is made for the size of the area, and the area then places it. The area is
        // in client coordinates, so it is moved down by the height of the caption bar.
        screen::paint(p, qrCodeDrawing(logic.remote(), area.size()),
                      area.translated(0, platform::kCaptionBarHeight));
    }

};

} // namespace

// The remote access data is fetched once, so address, token and QR code stay consistent with each
// other while the dialog is open.
void SystemInformationLogic::open()
{
    mqtt_ = bool(mqttStatusProvider());
    remoteOn_ = bool(remoteAccessProvider());
    if (remoteOn_)
        remote_ = remoteAccessProvider()();
}

// The time, the memory and the MQTT state are read again at every paint.
DialogView SystemInformationLogic::paintView()
{
    DialogView v;
    v.caption = textOr(422, " SYSTEM INFORMATION / SOFTWARE VERSION - 32");
    v.captionString = 422;
    const QStringList lines = systemInformationLines();
    // Relies on systemInformationLines returning six lines in the order of ids 1245 to 1250.
    for (int i = 0; i < 6; ++i)
        v.plain(1245 + i, lines[i]);
    if (mqtt_) {
        // The provider is tested again because it can be replaced while the dialog is open.
        // Missing lines are shown blank, and lines beyond the fourth are ignored.
        const QStringList m = mqttStatusProvider() ? mqttStatusProvider()() : QStringList();
        for (int i = 0; i < kMqttLines; ++i)
            v.plain(1255 + i, i < m.size() ? m[i] : QString());
    }
    if (remoteOn_) {
        // Both forms of remoteAccessLines have four entries, one for each label from 1251 to 1254.
        const QStringList r = remoteAccessLines(remote_);
        for (int i = 0; i < 4; ++i)
            v.plain(1251 + i, r[i]);
    }
    v.text(1244, 145, "EXIT");
    return v;
}

void SystemInformationLogic::command(int id)
{
    if (id == 1244)
        finish(QDialog::Accepted);
}

namespace {

// Used when a caller gives no owner: the top-level window holding the status chart, or null if
// there is no chart, which leaves the dialog without a parent.
QWidget* mainWindowGuess()
{
    if (StatusChartWindow* chart = statusChart())
        return chart->window();
    return nullptr;
}

} // namespace

// An empty provider turns the remote view off. Set it before the dialog is opened, since the
// layout is chosen at construction.
void setRemoteAccessProvider(RemoteAccessProvider provider) { remoteAccessProvider() = std::move(provider); }

void setMqttStatusProvider(MqttStatusProvider provider) { mqttStatusProvider() = std::move(provider); }

QStringList remoteAccessLines(const RemoteAccess& r)
{
// Without a token the two last lines carry the error instead, 40 characters each; anything past 80
// characters is dropped.
if (r.token.isEmpty())
    return {QStringLiteral("Remote view: %1").arg(r.address), QStringLiteral("No access token:"),
            r.error.left(40), r.error.mid(40, 40)};
// The token in two halves, so that each line is easy to read out and type.
return {QStringLiteral("Remote view (read-only):"), r.address, QStringLiteral("Token: ") + r.token.left(16),
        QStringLiteral("       ") + r.token.mid(16)};
}

// Returns an empty list when there is no usable code or no room for it, so the caller can paint
// the result without checking.
screen::DrawList qrCodeDrawing(const RemoteAccess& r, QSize area)
{
screen::DrawList d;
// The modules must form a full square, otherwise the index in the loop below would run past the
// vector.
if (r.qrSize <= 0 || r.qrModules.size() != static_cast<size_t>(r.qrSize) * static_cast<size_t>(r.qrSize))
    return d;
// Whole pixels per module, with the quiet zone of four modules the readers need.
const int span = r.qrSize + 8;
// Integer division rounds down to whole pixels. For a code of 25 modules in an area of 150 by 150,
// span is 33, module is 4 and side is 132, which leaves a margin of 9 pixels on each side.
const int module = std::min(area.width(), area.height()) / span;
if (module < 1)
    return d;
const int side = module * span;
const QPoint origin((area.width() - side) / 2, (area.height() - side) / 2);
// The white square includes the quiet zone and must come first, because only the dark modules are
// drawn over it.
d.box(QRect(origin, QSize(side, side)), screen::colour::white);
// Modules are stored row by row. The 4 added to x and y skips the quiet zone, so in the example
// above the first module starts at 9 + 16 = 25.
for (int y = 0; y < r.qrSize; ++y)
    for (int x = 0; x < r.qrSize; ++x)
        if (r.qrModules[static_cast<size_t>(y) * r.qrSize + x])
            d.box(QRect(origin.x() + (x + 4) * module, origin.y() + (y + 4) * module, module, module),
                  screen::colour::black);
return d;
}

QString copyFailedText(logs::StickFailure why)
{
const QString meaning = screen::T(logs::stickFailureText(why));
// Without a known reason or a text for it, the general message stands alone; otherwise the reason
// follows on a second line.
if (why == logs::StickFailure::none || meaning.isEmpty())
    return QLatin1String(msg::copyFailed);
return QLatin1String(msg::copyFailed) + QLatin1Char('\n') + meaning;
}

// Builds the six lines in the order the labels expect: version, time, date, total memory,
// available memory, product. Time and date are formatted in the system locale from one clock
// reading, so they cannot straddle midnight.
QStringList systemInformationLines()
{
const platform::LocalTime t = platform::localTime();
const QDateTime now(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
const QLocale locale = QLocale::system();
const logs::MemoryStatus memory = logs::readMemoryStatus();
// A negative amount is shown as 0.
const auto bytes = [](int n, int64_t value) {
    return QStringLiteral("%1: %2 Bytes").arg(screen::T(n)).arg(value < 0 ? 0 : value);
};
return {
    QStringLiteral("%1: %2.%3").arg(screen::T(423)).arg(kVersionMajor).arg(kVersionMinor, 2, 10, QLatin1Char('0')),
    locale.toString(now.time(), QStringLiteral("h:mm:ss AP")),
    locale.toString(now.date(), QStringLiteral("dddd  MMM dd, yyyy")),
    bytes(424, memory.totalPhysicalBytes),
    bytes(425, memory.availablePhysicalBytes),
    screen::T(426),
};
}

void openDataLoggerDialog(QWidget* owner)
{
DataLoggerDialog d(owner ? owner : mainWindowGuess());
// Set before exec, which blocks until the dialog closes, so that dataLoggerDialog can find it in
// the meantime.
openDataLogger() = &d;
d.exec();
}

void openSampleTimeDialog(QWidget* owner)
{
SampleTimeDialog d(owner ? owner : mainWindowGuess());
d.exec();
}

void openGraphSetupDialog(QWidget* owner)
{
GraphSetupDialog d(owner ? owner : mainWindowGuess());
d.exec();
}

void openSystemInformationDialog(QWidget* owner)
{
SystemInformationDialog d(owner ? owner : mainWindowGuess());
// As with the data logger, the pointer is valid only while exec runs below.
openSystemInfo() = &d;
d.exec();
}

QDialog* dataLoggerDialog()
{
return openDataLogger();
}

QDialog* systemInformationDialog()
{
return openSystemInfo();
}

// Lets these dialogs be opened by id from elsewhere. Call it before the first such request; the
// openers use the owner and ignore the number passed with it.
void registerLogDialogs()
{
screen::setDialogOpener(dialogId::dataLogger, [](QWidget* owner, int) { openDataLoggerDialog(owner); });
screen::setDialogOpener(dialogId::sampleTime, [](QWidget* owner, int) { openSampleTimeDialog(owner); });
screen::setDialogOpener(dialogId::graphSetup, [](QWidget* owner, int) { openGraphSetupDialog(owner); });
screen::setDialogOpener(dialogId::systemInformation,
                        [](QWidget* owner, int) { openSystemInformationDialog(owner); });
}

} // namespace logscreens
