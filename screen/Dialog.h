#pragma once
// The one base of the program's dialogs. A dialog is a constexpr template (its
// controls: id, kind, text or string number, rectangle in dialog units, bitmap), a
// logic object without widgets that works on DryerState and says what the controls
// show, and the Dialog widget that builds the controls from the template, hands every
// press to the logic by control id and draws what the logic draws. The logic asks the
// world (questions, help texts, other dialogs, the keypad editors) through DialogHost,
// so tests drive every dialog's rules without widgets.
#include "screen/Draw.h"
#include "link/DryerState.h"
#include "screen/EditRequests.h"
#include "screen/HelpBox.h"
#include "screen/Question.h"

#include <QDialog>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <vector>

class QAbstractButton;

namespace screen {

// How a dialog ended; the drying mode selection also closes when its setup dialog
// was accepted.
enum DialogResult : int { dialogClosed = 0, dialogAccepted = 1 };

class DialogHost {
public:
    virtual ~DialogHost() = default;
    virtual QMessageBox::StandardButton ask(const Question& q) = 0;
    // A screen help file (at most `characters` long, after the byte-order mark) in the
    // help box, with OK and Cancel.
    virtual void showHelp(const char* fileName, int characters, int captionString) = 0;
    // Runs another dialog over this one; its result.
    virtual int openChild(int dialogId) = 0;
    virtual void editTimer(const TimerEditRequest& request) = 0;
    virtual void editTemperature(const TemperatureEditRequest& request) = 0;
};

// What one control shows. A logic sets enabled, visible, checked and text; a drawn
// dialog's view also says which language text a text came from (-1: a mark only).
struct ControlView {
    int id = 0;
    QString text; // shown when textSet; otherwise the control's template or language text
    int stringNumber = 0;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    bool textSet = false;
};

// One control of a dialog template (dialog units, client area). `note` is a text that
// wraps, centred in its height; `text` wraps from its top left. A `toggle` is a
// push-like box whose mark only the logic sets. `label` is the drawn label of the
// drawn dialogs (screen::TemplateDialog).
enum class ControlKind : uint8_t { button, pictureButton, radio, check, group, label, field, note, toggle, text };
struct ControlDef {
    int id; // 0 for a label or frame that nothing addresses
    ControlKind kind;
    const char* text;  // the template's text, shown while the card has no text
    int stringNumber;  // 0: a text of the program
    int x, y, w, h;
    int bitmapEntry = 0;

    constexpr ControlDef(int id_, ControlKind kind_, const char* text_, int x_, int y_, int w_, int h_)
        : id(id_), kind(kind_), text(text_), stringNumber(0), x(x_), y(y_), w(w_), h(h_)
    {
    }
    constexpr ControlDef(int id_, ControlKind kind_, const char* text_, int stringNumber_, int x_, int y_, int w_,
                         int h_, int bitmapEntry_ = 0)
        : id(id_), kind(kind_), text(text_), stringNumber(stringNumber_), x(x_), y(y_), w(w_), h(h_),
          bitmapEntry(bitmapEntry_)
    {
    }
};

// The faces the dialog families have always had on the panel: the setup dialogs'
// bold Tahoma with their grouped widgets, and the moisture and auto-start dialogs'
// larger default face with white value fields and red notes; the drawn dialogs' panel
// face and greys, their buttons in the template's face.
enum class DialogFace : uint8_t { settings, moisture, drawn };

struct DialogTemplate {
    int id;
    const char* title;
    int captionString;
    int width, height; // dialog units
    std::span<const ControlDef> controls;
    int raiseAboveCentre = 0; // pixels
    // The button that Escape, the window manager's close and the end of the program
    // stand for: they do what its press does. Without one (0) the dialog leaves only
    // by its own buttons: Escape and the window manager are refused.
    int leavingCommand = 0;
    DialogFace face = DialogFace::settings;
    bool controlsInPixels = false; // the controls' rectangles are client pixels
};

class DialogLogic {
public:
    DialogLogic(dryer::DryerState& state, DialogHost& host) : s_(state), host_(host) {}
    virtual ~DialogLogic() = default;

    // Copies the dryer's values into the pending image.
    virtual void open() = 0;
    // A press of control `id` (a check box press toggles its mark first).
    virtual void command(int id) = 0;
    // The rules of the paint, run before each paint.
    virtual void refresh() {}
    // What the dialog draws itself, in client pixels.
    virtual DrawList drawing() const { return {}; }

    const ControlView& control(int id) const;
    // The caption the logic set, or empty (then the template's).
    const QString& caption() const { return caption_; }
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
    void setCaption(const QString& caption) { caption_ = caption; }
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
    DialogHost& host_;

private:
    std::map<int, ControlView> controls_;
    QString caption_;
    bool finished_ = false;
    int result_ = dialogClosed;
};

using LogicFactory = std::function<std::unique_ptr<DialogLogic>(dryer::DryerState&, DialogHost&)>;
// The factory of a logic made from the state and the host alone.
template <typename Logic> LogicFactory logicOf()
{
    return [](dryer::DryerState& s, DialogHost& host) { return std::make_unique<Logic>(s, host); };
}

class Dialog : public QDialog, public DialogHost {
public:
    Dialog(QWidget* parent, const DialogTemplate& t, const LogicFactory& makeLogic);
    ~Dialog() override;

    DialogLogic& logic() { return *logic_; }
    const DialogLogic& logic() const { return *logic_; }
    const DialogTemplate& dialogTemplate() const { return t_; }
    QWidget* control(int id) const;
    QAbstractButton* button(int id) const;
    // Runs the command of a control, as a touch of it does.
    void press(int id);
    void command(int id) { press(id); }
    // Shows the logic's state on the controls.
    void sync();

    // Where the dialog goes each time it is shown, in place of the panel's placement.
    void placeWith(std::function<QPoint()> place);

    void setLeavingCommand(int id) { leavingCommand_ = id; }
    int leavingCommand() const { return leavingCommand_; }
    int exec() override;
    void done(int result) override;

    QMessageBox::StandardButton ask(const Question& q) override;
    void showHelp(const char* fileName, int characters, int captionString) override;
    int openChild(int dialogId) override;
    void editTimer(const TimerEditRequest& request) override;
    void editTemperature(const TemperatureEditRequest& request) override;

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    const DialogTemplate& t_;
    std::unique_ptr<DialogLogic> logic_;
    std::map<int, QWidget*> widgets_;
    int leavingCommand_ = 0;
    bool ended_ = false; // done() has run since the dialog was last shown
};

// Dialogs by template id: a folder registers its templates and logics at start (or
// when first asked), and any dialog opens another by id.
void registerDialog(const DialogTemplate& t, LogicFactory makeLogic);
const DialogTemplate* dialogTemplate(int dialogId);
LogicFactory dialogLogicFactory(int dialogId);
// Runs a registered dialog modally over `parent` and returns its result (dialogClosed
// for an id that is not registered). `opened`, when set, is told of each as it opens.
int runDialog(int dialogId, QWidget* parent);
void setDialogOpenedObserver(std::function<void(int dialogId, QDialog* dialog)> opened);

// The keypad editors live above this folder; the folder that has them installs them.
using TimerEditor = std::function<void(QWidget* owner, const TimerEditRequest&)>;
using TemperatureEditor = std::function<void(QWidget* owner, const TemperatureEditRequest&)>;
void setKeypadEditors(TimerEditor timer, TemperatureEditor temperature);

// ---------------------------------------------------------------------------------
// Drawn dialogs: the service and log dialogs. Buttons and check boxes are the base's
// widgets, named by their control ids; group frames, labels and value fields are drawn
// from a draw list. At every paint the dialog asks its view (caption, texts, check
// marks) afresh, so a repaint requested by the link shows the received values.

// What a dialog shows at one paint.
struct DialogView {
    QString caption;
    int captionString = 0;
    std::vector<ControlView> controls; // only the controls whose text or mark the paint sets

    // A language text (the template's text when the card has none).
    ControlView& text(int id, int stringNumber, const char* fallback = "");
    ControlView& plain(int id, const QString& text);
    // A check mark; a control given only a mark keeps its text.
    void check(int id, bool on);
    const ControlView* control(int id) const;
};

// The dialogs' face: the panel's default face in a 13-pixel cell.
FontSpec dialogFont();
// The drawn part of a template: frames with their labels, labels and fields, each
// with the view's text where it has one and the template's otherwise. The buttons and
// check boxes are widgets and not in it.
DrawList templateDrawing(std::span<const ControlDef> defs, const DialogView& view, const FontSpec& font = dialogFont());
// Breaks a text into lines no wider than `width` pixels in `font` (words kept whole
// unless a word alone is wider); a text that fits stays exactly as written.
QStringList wrapText(const QString& text, const FontSpec& font, int width);

// The rules of a drawn dialog, without widgets: what opening does, what each press does,
// and the view (caption, texts, marks) the dialog shows at a paint.
class TemplateLogic : public DialogLogic {
public:
    using DialogLogic::DialogLogic;

    void open() override {}
    // The view at a paint; a dialog whose paint acts on the dryer's state does it here.
    virtual DialogView paintView() = 0;

    // A paint: the view, whose marks then stand until a press or the next paint.
    const DialogView& paint();
    // The controls show the last view, and the marks set since.
    void refresh() override;
    // The check marks as the controls show them now.
    bool marked(int id) const
    {
        const ControlView* c = shown_.control(id);
        return c && c->checked;
    }
    void mark(int id, bool on);
    // A box the operator touched: its mark shows until the next paint, which shows the
    // view's again.
    void touched(int id, bool on);

    // The template the view is drawn on, and its face.
    void setTemplate(std::span<const ControlDef> defs, const FontSpec& font);
    DrawList drawing() const override;
    const DialogView& shown() const { return shown_; }

private:
    std::span<const ControlDef> defs_;
    std::map<int, const ControlDef*> widgetDefs_; // the buttons and check boxes by id
    FontSpec font_;
    DialogView shown_;
    // Marks a press set: they stand through the paint the press asks for.
    std::map<int, bool> held_;
};

// A drawn dialog on the one dialog base: buttons and check boxes are the base's
// widgets, in the template's face; frames, labels and fields are drawn from the view.
class TemplateDialog : public Dialog {
public:
    // A button or check box by id.
    QAbstractButton* control(int id) const { return button(id); }
    // What a press of the button with that id does (also what tests call). The rules
    // read the marks as the boxes show them.
    void command(int id);
    // The view at a paint; a dialog whose paint acts on the dryer's state does it here.
    DialogView paintView() { return logic().paintView(); }
    TemplateLogic& logic() { return static_cast<TemplateLogic&>(Dialog::logic()); }
    // The view applied at the last paint.
    const DialogView& shown() { return logic().shown(); }

protected:
    // `units`: the client area in dialog units; `caption`: the title until the first paint.
    TemplateDialog(QWidget* parent, int templateId, QSize dialogUnits, std::span<const ControlDef> defs,
                   const LogicFactory& makeLogic, const FontSpec& font = dialogFont(), const char* caption = "",
                   int raiseAboveCentre = 0);
    void paintEvent(QPaintEvent*) override;
    // Controls that only show a state take no touch.
    void displayOnly(int id);
};

} // namespace screen
