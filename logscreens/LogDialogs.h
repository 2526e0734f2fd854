#pragma once
// The log dialogs: data logger (258), sample time (245) with its clear question (604),
// graph setup (196) and system information (440). Each is modal and opened by id
// through screen::openDialog as well.
#include "screen/Dialogs.h"
#include "screen/Draw.h"
#include "screen/Dialog.h"

#include <QDialog>
#include <QMessageBox>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "logs/UsbStick.h"

namespace dryer {
class DryerState;
}

namespace logscreens {

namespace dialogId {
constexpr int dataLogger = screen::dialogId::dataLogger;
constexpr int sampleTime = screen::dialogId::dataLogSampleTime;
constexpr int clearQuestion = 604; // opened only by the sample-time dialog
constexpr int graphSetup = screen::dialogId::graphSetup;
constexpr int systemInformation = screen::dialogId::systemInformation;
} // namespace dialogId

// The fixed texts of the program.
namespace msg {
constexpr const char* closeToFull = "Data Logger close to full.  Do you wish to open Data Logger \n Setup Window?";
constexpr const char* closeToFullCaption = "DATA LOG FILE SIZE WARNING";
constexpr const char* deleteQuestion = "Delete data log file?";
constexpr const char* deleteCaption = "DELETE?";
constexpr const char* insertStick = "Please instert flash card into USB port.";
constexpr const char* noStickCaption = "USB FLASH CARD NOT PRESENT";
constexpr const char* copyQuestion = "Copy dryer data log file to usb flash drive as DryerDataLog.dat.";
constexpr const char* copyCaption = "DATA LOG FILE TO USB FLASH CARD";
constexpr const char* copyFailed = "Could not copy file to flashdrive.";
constexpr const char* copyFailedCaption = "FAILED TO COPY";
constexpr const char* copiedCaption = "Successfully copied following file to USB Flash Drive.";
constexpr const char* deleteAfterCopy = "Copy successful.  Delete old data log file?";
} // namespace msg

// The copy failure box's text: the system's own line, then what was wrong with the
// stick (in the panel's language) when that is known.
QString copyFailedText(logs::StickFailure why);

void openDataLoggerDialog(QWidget* owner);
void openSampleTimeDialog(QWidget* owner);
void openGraphSetupDialog(QWidget* owner);
void openSystemInformationDialog(QWidget* owner);

// The open dialogs that the one-second tick repaints (null when closed).
QDialog* dataLoggerDialog();
QDialog* systemInformationDialog();

// Registers the openers with screen::setDialogOpener.
void registerLogDialogs();

// What the system information dialog shows of the remote view while it is on: the
// address a browser opens, the access token, and the QR code of both.
struct RemoteAccess {
    QString address;
    QString token;               // empty when no token could be had
    QString error;               // then why
    int qrSize = 0;              // modules per side
    std::vector<uint8_t> qrModules; // row by row, 1 dark
};
using RemoteAccessProvider = std::function<RemoteAccess()>;
// Set by the remote view when it starts; the dialog stays as it is without one.
void setRemoteAccessProvider(RemoteAccessProvider provider);
// The four lines (1251 to 1254) and the QR code (in an area of that size).
QStringList remoteAccessLines(const RemoteAccess& r);
screen::DrawList qrCodeDrawing(const RemoteAccess& r, QSize area);

// What the dialog shows of the MQTT publisher while it is on: four lines (1255 to
// 1258), asked at every paint. Set while MQTT runs.
using MqttStatusProvider = std::function<QStringList()>;
void setMqttStatusProvider(MqttStatusProvider provider);

// The system information lines (1245 to 1250) as shown now.
QStringList systemInformationLines();

// ---- the rules of the log dialogs, without widgets ---------------------------------

// Data logger (258): the dryer's switch (item 121) and the long-term log's file.
class DataLoggerLogic : public screen::TemplateLogic {
public:
    using TemplateLogic::TemplateLogic;
    void open() override;
    void command(int id) override;
    screen::DialogView paintView() override;

private:
    void send();
};

// Clear table (604): Yes clears the short-term log.
class ClearQuestionLogic : public screen::TemplateLogic {
public:
    using TemplateLogic::TemplateLogic;
    void command(int id) override;
    screen::DialogView paintView() override;
};

// Sample time (245): a choice shows at once; ACCEPT / EXIT stores it.
class SampleTimeLogic : public screen::TemplateLogic {
public:
    using TemplateLogic::TemplateLogic;
    void command(int id) override;
    screen::DialogView paintView() override;
};

// Graph setup (196): the graph's horizontal scale.
class GraphSetupLogic : public screen::TemplateLogic {
public:
    using TemplateLogic::TemplateLogic;
    void open() override;
    void command(int id) override;
    screen::DialogView paintView() override;

private:
    int choice_ = 0;
};

// System information (440): the panel's lines, and the remote view's and MQTT's while on.
class SystemInformationLogic : public screen::TemplateLogic {
public:
    using TemplateLogic::TemplateLogic;
    void open() override;
    void command(int id) override;
    screen::DialogView paintView() override;
    bool mqttOn() const { return mqtt_; }
    bool remoteOn() const { return remoteOn_; }
    const RemoteAccess& remote() const { return remote_; }

private:
    bool mqtt_ = false;
    bool remoteOn_ = false;
    RemoteAccess remote_;
};

} // namespace logscreens
