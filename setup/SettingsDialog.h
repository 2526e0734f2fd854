#pragma once
// The settings dialogs of the setup menus (drying modes, burners, plenum management,
// unloading, meter-roll speed): each is a plain logic object that works on DryerState
// and says what its controls show, and one dialog widget that builds the controls
// from a table, forwards every press to the logic by control id and draws what the
// logic draws. The logic asks the world (message boxes, help texts, editors, other
// dialogs) through SettingsHost, so tests drive it without widgets.
#include "KeypadRules.h"

#include "Draw.h"
#include "DryerState.h"

#include <QDialog>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>

namespace setup {

// How a dialog ended; the drying mode selection also closes when its setup dialog
// was accepted.
enum SettingsResult : int { settingsClosed = 0, settingsAccepted = 1 };

struct Question {
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class SettingsHost {
public:
    virtual ~SettingsHost() = default;
    virtual QMessageBox::StandardButton ask(const Question& q) = 0;
    // A screen help file (at most `characters` long) in a box with OK and Cancel.
    virtual void showHelp(const char* fileName, int characters, int captionString) = 0;
    // Runs another dialog over this one; its result.
    virtual int openChild(int dialogId) = 0;
    virtual void editTimer(const TimerEditRequest& request) = 0;
    virtual void editTemperature(const TemperatureEditRequest& request) = 0;
};

struct ControlView {
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    QString text; // shown when set; otherwise the control's language text
    bool textSet = false;
};

class SettingsLogic {
public:
    SettingsLogic(dryer::DryerState& state, SettingsHost& host) : s_(state), host_(host) {}
    virtual ~SettingsLogic() = default;

    // Copies the dryer's values into the pending image.
    virtual void open() = 0;
    // A press of control `id` (a check box press toggles its mark first).
    virtual void command(int id) = 0;
    // The rules of the paint, run before each paint.
    virtual void refresh() {}
    // What the dialog draws itself, in client pixels.
    virtual screen::DrawList drawing() const { return {}; }

    const ControlView& control(int id) const;
    bool finished() const { return finished_; }
    int result() const { return result_; }

protected:
    ControlView& view(int id) { return controls_[id]; }
    void finish(int result)
    {
        finished_ = true;
        result_ = result;
    }
    void check(int id, bool on) { view(id).checked = on; }
    void enable(int id, bool on) { view(id).enabled = on; }
    void enable(std::initializer_list<int> ids, bool on);
    void show(std::initializer_list<int> ids, bool on);
    void label(int id, const QString& text);
    bool checked(int id) const { return control(id).checked; }

    // Opening: the dryer's bytes into the pending image, unless the item's flag is still
    // raised (then the pending bytes are the operator's change the dryer has not yet
    // echoed, and copying over them would send the old value instead).
    void copyIn(int offset, int count, dryer::Item item);
    // ACCEPT: raises the item's flag when a pending byte differs from the dryer's.
    void compareAndQueue(int offset, int count, dryer::Item item);
    uint8_t pe(int offset) const { return s_.pendingU8(offset); }
    void setPe(int offset, uint8_t v) { s_.setPending(offset, v); }
    uint8_t st(int offset) const { return s_.u8(offset); }
    int peLe16(int offset) const { return pe(offset) | pe(offset + 1) << 8; }
    void queueNow(dryer::Item item) { s_.raise(item); }

    dryer::DryerState& s_;
    SettingsHost& host_;

private:
    std::map<int, ControlView> controls_;
    bool finished_ = false;
    int result_ = settingsClosed;
};

// One control of a dialog template (dialog units, client area).
enum class ControlKind : uint8_t { button, pictureButton, radio, check, group, field, note };
struct ControlDef {
    int id;
    ControlKind kind;
    const char* label; // the template's text, shown while the card has no text
    int stringNumber;  // 0: a text of the program
    int x, y, w, h;
    int bitmapEntry = 0;
};

struct DialogTemplate {
    int id;
    const char* title;
    int captionString;
    int width, height; // dialog units
    std::span<const ControlDef> controls;
    int raiseAboveCentre = 0; // pixels
};

using LogicFactory = std::function<std::unique_ptr<SettingsLogic>(dryer::DryerState&, SettingsHost&)>;

class SettingsDialog : public QDialog, public SettingsHost {
public:
    SettingsDialog(QWidget* parent, const DialogTemplate& t, const LogicFactory& makeLogic);
    ~SettingsDialog() override;

    SettingsLogic& logic() { return *logic_; }
    QWidget* control(int id) const;
    // Runs the command of a control, as a touch of it does.
    void press(int id);
    // Shows the logic's state on the controls.
    void sync();

    QMessageBox::StandardButton ask(const Question& q) override;
    void showHelp(const char* fileName, int characters, int captionString) override;
    int openChild(int dialogId) override;
    void editTimer(const TimerEditRequest& request) override;
    void editTemperature(const TemperatureEditRequest& request) override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const DialogTemplate& t_;
    std::unique_ptr<SettingsLogic> logic_;
    std::map<int, QWidget*> widgets_;
};

// The settings dialogs by template id; runs one modally over `parent` and returns its
// result (settingsClosed for an id that is not one of them).
int runSettingsDialog(int dialogId, QWidget* parent);
// The template and logic of a settings dialog (null for an unknown id).
const DialogTemplate* settingsTemplate(int dialogId);
LogicFactory settingsLogicFactory(int dialogId);

// Registers every settings dialog with screen::setDialogOpener. `opened`, when given, is
// told of each dialog as it opens (the shell watches the burner differential's held
// buttons).
void installSettingsDialogs(std::function<void(int dialogId, QDialog* dialog)> opened = {});

} // namespace setup
