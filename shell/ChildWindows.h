#pragma once
// The child windows of the main window, created once in this order. Each class name
// is the widget's objectName; screens of other folders plug in through a factory
// per class, and a class without one gets a plain screen of its background colour.
#include <QColor>
#include <QRect>
#include <QString>

#include <functional>

class QWidget;

namespace shell {

enum class Background { white, lightGrey, silver, black };

struct ChildWindowDef {
    const char* className;
    const char* caption;
    int x, y, width, height;
    bool captioned;
    Background background;
    QRect rect() const { return QRect(x, y, width, height); }
};

namespace cls {
constexpr const char* viewSelection = "VIEW_SELECTION_WINDOW";
constexpr const char* warning = "WARNING_WINDOW";
constexpr const char* averageValues = "AVERAGE_VALUES_WINDOW";
constexpr const char* customView = "CUSTOM_VIEW_WINDOW";
constexpr const char* rightStatusBar = "DRYER_RIGHT_STATUS_BAR_WINDOW";
constexpr const char* buttonBar = "BUTTON_BAR_WINDOW";
constexpr const char* timerSelect = "TIMER_SELECT_WINDOW";
constexpr const char* tempSelect = "TEMP_SELECT_WINDOW";
constexpr const char* setupSelection = "SETUP_SELECTION_WINDOW";
constexpr const char* extendedSetup = "EXTENDED_SETUP_SELECTION_WINDOW_NEW";
constexpr const char* graph = "GRAPH_WINDOW";
constexpr const char* drawGraph = "DRAW_GRAPH_WINDOW";
constexpr const char* dryerPicture = "DRYER_PIC_WINDOW";
constexpr const char* batchDrying = "BATCH_DRYING_WINDOW";
constexpr const char* autoStartConfig = "AUTO_START_CONFIG_WINDOW";
// Never shown: the owner over whose rectangle two dialogs centre themselves.
constexpr const char* dialogOwner = "DIALOG_OWNER_PLACEHOLDER";
} // namespace cls

constexpr ChildWindowDef kChildWindows[] = {
    {cls::viewSelection, "  VIEW SELECTION WINDOW - 04", 100, 50, 450, 275, true, Background::white},
    {cls::warning, " WARNING - DRYER SHUTTING DOWN! - 05", 10, 20, 600, 325, true, Background::white},
    {cls::averageValues, " DRYER STATUS CHART", 240, 40, 400, 205, true, Background::black},
    {cls::customView, " PLENUM(S)", 240, 245, 400, 175, true, Background::black},
    {cls::rightStatusBar, " DRYER BAR STATUS", 240, 0, 400, 40, false, Background::black},
    {cls::buttonBar, " DRYER BAR STATUS", 0, 420, 640, 55, false, Background::lightGrey},
    {cls::timerSelect, " SELECT TIMER TO MODIFY - 01", 0, 0, 640, 475, true, Background::black},
    {cls::tempSelect, " SELECT TEMPERATURE SETPOINT TO MODIFY - 02", 0, 0, 640, 475, true, Background::black},
    {cls::setupSelection, " SELECT HARDWARE SETUP PARAMETER TO MODIFY - 03", 0, 0, 640, 475, true, Background::black},
    {cls::extendedSetup, " SELECT SETUP PARAMETER TO MODIFY - 06", 0, 0, 640, 475, true, Background::black},
    {cls::graph, " GRAPH OF SELECTED DRYER VARIABLES", 240, 40, 400, 380, false, Background::silver},
    {cls::dryerPicture, " SYSTEM STATUS", 0, 0, 240, 420, false, Background::silver},
    {cls::batchDrying, " BATCH DRYING TIMERS", 240, 40, 400, 205, true, Background::black},
    {cls::autoStartConfig, " SELECT HARDWARE SETUP PARAMETER TO MODIFY - 03", 0, 0, 640, 475, true, Background::black},
};
constexpr int kChildWindowCount = sizeof(kChildWindows) / sizeof(kChildWindows[0]);

constexpr ChildWindowDef kDialogOwnerDef = {cls::dialogOwner, "", 0, 40, 240, 205, false, Background::black};

// The full-screen selection screens: a return to the main screen hides whichever of
// them called it.
constexpr const char* kSelectionScreens[] = {cls::timerSelect, cls::tempSelect, cls::setupSelection,
                                             cls::extendedSetup, cls::autoStartConfig};

const ChildWindowDef* findChildWindowDef(const QString& className);

QColor backgroundColour(Background background);

// Builds the widget of one class. The shell sets objectName, caption (window title)
// and geometry after the factory returns, so a factory only constructs.
using WindowFactory = std::function<QWidget*(const ChildWindowDef& def, QWidget* parent)>;

// Replaces the factory of a class (before the main window is built).
void setWindowFactory(const QString& className, WindowFactory factory);
// The factory of a class; the plain screen when none was set.
WindowFactory windowFactory(const QString& className);
void clearWindowFactories();

} // namespace shell
