#pragma once
// Auto-start: the wizard window that picks the grain and the moisture values, the
// question that starts or cancels the sequence (617), the status dialog with the
// timeline (612), the switch requirements page (614) and the finished check.
#include "moisture/AutoStartTimeline.h"

#include "screen/Dialog.h"
#include "screen/MessageBox.h"

#include "screen/PictureButton.h"
#include "pictures/Pictures.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <array>

namespace moisture {

namespace wizardKey {
constexpr int grainPage = 37014, moisturePage = 37017, initiate = 37038, exit = 37012;
constexpr int firstGrain = 37018; // to 37029
constexpr int incomingMoisture = 37042, moistureSetpoint = 37043;
} // namespace wizardKey
namespace autoStartKey {
constexpr int yes = 1510, no = 1511, cancel = 1512, question = 1509;
} // namespace autoStartKey
namespace statusKey {
constexpr int cancelAutoStart = 1360, minimize = 1361;
} // namespace statusKey

// Program bitmaps of the moisture page's two buttons.
constexpr int kIncomingMoistureFace = pictures::res::incomingMoistureFace;
constexpr int kMoistureSetpointFace = pictures::res::moistureSetpointFace;

struct Grain {
    int value;
    int buttonId;
    const char* name;
    int bitmapEntry;
};
extern const std::array<Grain, 12> kGrains;

// The wizard's page: 1 grain select, 4 moisture settings.
enum WizardPage { grainPage = 1, moisturePage = 4 };

// Terminal state of the auto-start screens.
struct AutoStartState {
    int wizardPage = grainPage;
    bool finishedMessageShown = false;
};
AutoStartState& autoStartState();

// Where the grain button and its marker of grain g sit (client coordinates).
QRect grainButtonRect(int grain);
QRect grainMarkerRect(int grain);

// What the wizard draws: frame lines, and per page the marker or the two values.
screen::DrawList wizardDrawing(const dryer::DryerState& s, int page);

// The status line of dialog 612 (string number 0 for the program's own text).
struct StatusLine {
    QString text;
    int stringNumber;
    QColor colour;
};
StatusLine statusLine(const dryer::DryerState& s);
// Everything the status dialog paints below its controls, cursor excluded.
screen::DrawList statusDrawing(const dryer::DryerState& s);

// AUTO_START_CONFIG_WINDOW.
class AutoStartConfigWindow : public QWidget {
public:
    explicit AutoStartConfigWindow(QWidget* parent);
    void command(int id);
    screen::PictureButton* button(int id) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void updatePageButtons();
};

extern const screen::DialogTemplate kAutoStartTemplate, kAutoStartStatusTemplate, kSwitchRequirementsTemplate;

// "Auto-Start" (617): the one question dialog; closes with the id of the button pressed.
class AutoStartQuestionLogic : public screen::QuestionLogic {
public:
    AutoStartQuestionLogic(dryer::DryerState& s, screen::DialogHost& host);
    void command(int id) override;
};

class AutoStartDialog : public screen::Dialog {
public:
    explicit AutoStartDialog(QWidget* parent);
};

// "Auto-Start Status" (612). A change of the remaining time alone repaints only where
// the cursor was and where it goes.
class AutoStartStatusLogic : public screen::DialogLogic {
public:
    using DialogLogic::DialogLogic;
    void open() override {}
    void command(int id) override;
};

class AutoStartStatusDialog : public screen::Dialog {
    Q_OBJECT
public:
    explicit AutoStartStatusDialog(QWidget* parent);
    // Renders what is below the cursor when its inputs changed; true when it did.
    bool renderChart();
    const QImage& chartImage() const { return chart_; }
    CursorPlace cursor() const;
    // What a paint of `region` (dialog coordinates) draws below the controls.
    void paintRegion(QPainter& p, const QRegion& region);
    // The cursor as last painted.
    CursorPlace shownCursor() const { return shownCursor_; }
    // The start question (617) runs over this dialog.
    int openChild(int dialogId) override;

public Q_SLOTS:
    void refreshArea(int area);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QByteArray chartInputs() const;
    QImage chart_;
    QByteArray chartKey_;
    CursorPlace shownCursor_;
};

// "Auto-Start Control Panel Switch Requirements" (614).
class SwitchRequirementsLogic : public screen::DialogLogic {
public:
    using DialogLogic::DialogLogic;
    void open() override {}
    void command(int id) override;
};

class SwitchRequirementsDialog : public screen::Dialog {
public:
    explicit SwitchRequirementsDialog(QWidget* parent);
};

int showAutoStartStatus(QWidget* owner);
int openAutoStartQuestion(QWidget* owner);
int openSwitchRequirements(QWidget* owner);
// The one-second tick's step: the finishing message, once per run.
void autoStartFinishedCheck();

// The wizard left for the main screens (exit, or the start question answered).
void leaveWizard();
AutoStartConfigWindow* wizardWindow();

} // namespace moisture
