#pragma once
// The terminal's main window: 640 x 480, black, the fixed set of child windows that
// make up the screens, the main button row, and the commands that the buttons, the
// screens and the deferred link requests send it.
#include "shell/ChildWindows.h"
#include "shell/ScreenRules.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace screen {
class PictureButton;
}

namespace shell {

namespace cmd {
constexpr int timers = 0x8801;
constexpr int temps = 0x8802;
constexpr int setup = 0x8803;
constexpr int view = 0x8804;
constexpr int moistureControl = 0x8805;
constexpr int meterRoll = 0x8806;
constexpr int defaultsSwitch = 0x8807;
constexpr int autoStartStatusRequest = 0x9068;
constexpr int quickStatus = 0x9093;
} // namespace cmd

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // On the panel the window is the whole screen: full screen, frameless, always on
    // top, black around the 640 x 480 screens, and a window manager's close does not
    // end the program (SIGTERM and Ctrl-C do). On a desktop it is a framed 640 x 480
    // window that closes as usual.
    enum class Presentation { panel, window };

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows the window as given, in front and active; again on a second start's request.
    void present(Presentation how);
    Presentation presentation() const { return presentation_; }

    // Creates the child windows of the table in order, the dialog owner and the main
    // button row, then runs the right-panel refresh. Called once. With
    // `deferHiddenScreens` the screens that start hidden whatever the dryer reports
    // (the view selection, the full-screen selection screens) are made after the
    // first paint instead, one per turn of the event loop, or all at once when one of
    // them is asked for first; their names, places and stacking end up the same.
    void createScreens(bool deferHiddenScreens = false);
    // True while some of those are still to be made.
    bool screensPending() const { return !pending_.isEmpty(); }

    // The child window of a class (also the graph's drawing child), or null.
    QWidget* child(const QString& className) const;
    // The same from the table of child windows alone, without a search; *listed says
    // whether the name is in it (its window may be gone).
    QWidget* listedChild(const QString& className, bool* listed) const;
    screen::PictureButton* mainButton(int button) const;
    QWidget* dialogOwner() const { return dialogOwner_; }

    void refreshRightPanel();
    void layoutMainButtons();
    void returnToMainScreen();
    // The windows of the main view, the batch drying window and the main buttons hide.
    void hideMainScreen();

    // A command by id, as a press or a posted command would send it. Returns false
    // for ids the main window does not handle.
    bool command(int id);

    // The moisture-control button reflects miscButtonLocked.
    void updateMoistureButtonFace();

Q_SIGNALS:
    void firstPainted();

protected:
    void paintEvent(QPaintEvent*) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void leaveMainScreen(int id);
    void moistureControlCommand();
    void meterRollCommand();
    void editTemperature(int offset, int item);
    void openMoistureSetpointDialog();
    void installHub();
    void createChild(const ChildWindowDef& def);
    void createPendingScreens();
    void createNextPendingScreen();
    void stackChildren();

    QHash<QString, QPointer<QWidget>> children_;
    QList<const ChildWindowDef*> pending_; // not made yet, in table order
    screen::PictureButton* buttons_[6] = {};
    QWidget* dialogOwner_ = nullptr;
    bool firstPaintSeen_ = false;
    Presentation presentation_ = Presentation::window;
};

// The window of this process (null before start-up builds it).
MainWindow* mainWindow();

} // namespace shell
