#pragma once
// A modal dialog built from a template: buttons and check boxes are widgets named by
// their control ids; group frames, labels and value fields are drawn from a draw list.
// At every paint the dialog asks its view (caption, texts, check marks) afresh, so a
// repaint requested by the link shows the received values.
#include "Dialog.h"
#include "Draw.h"

#include <QDialog>
#include <QMessageBox>
#include <QSize>
#include <QString>

#include <map>
#include <span>
#include <vector>

class QAbstractButton;

namespace screen {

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

// A question or message a dialog's rules put to the operator.
struct Question {
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// What a dialog's rules ask of the world around them.
class TemplateHost {
public:
    virtual ~TemplateHost() = default;
    virtual QMessageBox::StandardButton ask(const Question& q) = 0;
    // A screen help file in a box with OK and Cancel.
    virtual void showHelp(const char* fileName, int captionString) = 0;
    // Runs another dialog over this one; its result.
    virtual int openChild(int dialogId) = 0;
    // The controls show something new: paint again.
    virtual void repaint() = 0;
};

// The rules of a template dialog, without widgets: what opening does, what each press
// does, and what the controls show at a paint.
class TemplateLogic {
public:
    explicit TemplateLogic(TemplateHost& host) : host_(host) {}
    virtual ~TemplateLogic() = default;

    // Opening: the dryer's values the dialog works on.
    virtual void open() {}
    // A press of the button `id`.
    virtual void command(int id) = 0;
    // The view at a paint; a dialog whose paint acts on the dryer's state does it here.
    virtual DialogView paintView() = 0;

    // A paint: the view, whose marks then stand until a press or the next paint.
    DialogView paint();
    // The check marks as the controls show them now.
    bool marked(int id) const;
    void mark(int id, bool on) { marks_[id] = on; }
    const std::map<int, bool>& marks() const { return marks_; }

    bool finished() const { return finished_; }
    int result() const { return result_; }
    // Shown again: not finished.
    void reopen() { finished_ = false; }

protected:
    void finish(int result)
    {
        finished_ = true;
        result_ = result;
    }
    TemplateHost& host_;

private:
    std::map<int, bool> marks_;
    bool finished_ = false;
    int result_ = 0;
};

// The widget of a template dialog: buttons and check boxes by control id, each press
// handed to the logic, the drawn part painted from the logic's view.
class TemplateDialog : public QDialog, public TemplateHost {
public:
    // A button or check box by id.
    QAbstractButton* control(int id) const;
    // What a press of the button with that id does (also what tests call).
    void command(int id);
    // The view at a paint; a dialog whose paint acts on the dryer's state does it here.
    DialogView paintView() { return logic_->paintView(); }
    TemplateLogic& logic() { return *logic_; }
    // The view applied at the last paint.
    const DialogView& shown() const { return shown_; }
    // The button that Escape, the window manager's close and the end of the program
    // stand for: they do what its press does. Without one (0, the default) the dialog
    // leaves only by its own buttons: Escape and the window manager are refused, and
    // the program's end leaves nothing behind to undo.
    void setLeavingCommand(int id) { leavingCommand_ = id; }
    int leavingCommand() const { return leavingCommand_; }
    int exec() override;
    void done(int result) override;

    QMessageBox::StandardButton ask(const Question& q) override;
    void showHelp(const char* fileName, int captionString) override;
    int openChild(int dialogId) override;
    void repaint() override { update(); }

protected:
    TemplateDialog(QWidget* parent, int templateId, QSize dialogUnits, std::span<const ControlDef> defs,
                   const FontSpec& font = dialogFont());
    // The logic the dialog runs (a member of the derived dialog); opens it.
    void setLogic(TemplateLogic& logic);
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Controls that only show a state take no touch.
    void displayOnly(int id);

private:
    void apply(const DialogView& view);
    void showMarks();
    TemplateLogic* logic_ = nullptr;
    std::span<const ControlDef> defs_;
    FontSpec font_;
    DialogView shown_;
    int leavingCommand_ = 0;
    bool ended_ = false; // done() has run since the dialog was last shown
};

// Shows a screen help file in a message box with OK and Cancel.
void showHelpFile(QWidget* owner, const char* fileName, int captionString);

} // namespace screen
