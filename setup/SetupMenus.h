#pragma once
// The two setup menus of the main window: the setup menu (SETUP_SELECTION_WINDOW)
// and the extended setup menu (EXTENDED_SETUP_SELECTION_WINDOW_NEW). Each is a grid of
// picture buttons, each opening one setup dialog; dialogs of other folders are opened
// by template id, and a dialog this build does not have opens nothing.
#include "link/DryerState.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

namespace setup {

// The class names of the windows the menus lead to.
namespace menuClass {
constexpr const char* setup = "SETUP_SELECTION_WINDOW";
constexpr const char* extendedSetup = "EXTENDED_SETUP_SELECTION_WINDOW_NEW";
constexpr const char* autoStartConfig = "AUTO_START_CONFIG_WINDOW";
} // namespace menuClass

namespace setupMenuId {
constexpr int dryingMode = 34865, moistureSetup = 34883, autoStart = 36996, unloadParameters = 36974,
              temperatureManager = 36975, burnerMode = 34867, sensorCalibration = 36976, extendedSetup = 36977,
              exit = 34879;
}
namespace extendedMenuId {
constexpr int diagnostics = 36978, burnerDifferential = 36979, meteringRollReverse = 36991, bushelsCalibration = 36983,
              dateTime = 36984, temperatureScale = 36985, dryerModel = 36982, dataLogger = 36987,
              userDefaults = 36989, clearBatchCount = 36990, language = 37044, exit = 36980;
}

struct MenuButtonDef {
    int id;
    int bitmapEntry;  // button face of the language; 0 for the program's own bitmap
    int resourceId;   // the program's bitmap when bitmapEntry is 0
    QRect rect;       // in the client area
};

// The buttons a menu shows now (ids).
std::vector<int> setupMenuButtons(const dryer::DryerState& s);
std::vector<int> extendedMenuButtons(const dryer::DryerState& s);

// The dialog a setup-menu button opens (0: none, or not a dialog).
int setupMenuDialog(int buttonId, const dryer::DryerState& s);
// The dialog an extended-menu button opens (0: none).
int extendedMenuDialog(int buttonId);

// A full-screen captioned menu of picture buttons.
class PictureMenu : public QWidget {
public:
    // What a press of the button does.
    virtual void command(int id) = 0;
    QAbstractButton* button(int id) const;
    // Shows exactly the buttons the rules allow now.
    void applyVisibility();

protected:
    PictureMenu(QWidget* parent, const char* className, int captionString, const char* caption,
                const std::vector<MenuButtonDef>& buttons);
    virtual std::vector<int> visibleButtons() const = 0;
    // Another window of the main window, by class name.
    QWidget* sibling(const char* className) const;

    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    int captionString_;
    QString caption_;
    std::vector<MenuButtonDef> defs_;
};

class SetupMenu : public PictureMenu {
public:
    explicit SetupMenu(QWidget* parent);
    void command(int id) override;

protected:
    std::vector<int> visibleButtons() const override;

private:
    void startAutoStartConfiguration();
    void exit();
};

class ExtendedSetupMenu : public PictureMenu {
public:
    explicit ExtendedSetupMenu(QWidget* parent);
    void command(int id) override;

protected:
    std::vector<int> visibleButtons() const override;
};

// Registers the setup dialogs of this folder (164, 597, 598, 479) and the language
// dialog by their template ids, and hands the two menus to `addWindow` by class name.
// `hardwareSetupChanged` runs when the hardware setup's ACCEPT/EXIT did.
using WindowMaker = std::function<QWidget*(QWidget* parent)>;
void installSetupMenus(const std::function<void(const char* className, WindowMaker make)>& addWindow,
                       std::function<void()> hardwareSetupChanged);

} // namespace setup
