#pragma once
// A modal dialog built from a template: buttons and check boxes are widgets named by
// their control ids; group frames, labels and value fields are drawn from a draw list.
// At every paint the dialog asks its view (caption, texts, check marks) afresh, so a
// repaint requested by the link shows the received values.
#include "Dialog.h"
#include "Draw.h"

#include <QDialog>
#include <QSize>
#include <QString>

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

class TemplateDialog : public QDialog {
public:
    // A button or check box by id.
    QAbstractButton* control(int id) const;
    // What a press of the button with that id does (also what tests call).
    virtual void command(int id) = 0;
    // The view at a paint; a dialog whose paint acts on the dryer's state does it here.
    virtual DialogView paintView() = 0;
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

protected:
    TemplateDialog(QWidget* parent, int templateId, QSize dialogUnits, std::span<const ControlDef> defs,
                   const FontSpec& font = dialogFont());
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Controls that only show a state take no touch.
    void displayOnly(int id);

private:
    void apply(const DialogView& view);
    std::span<const ControlDef> defs_;
    FontSpec font_;
    DialogView shown_;
    int leavingCommand_ = 0;
    bool ended_ = false; // done() has run since the dialog was last shown
};

// Shows a screen help file in a message box with OK and Cancel.
void showHelpFile(QWidget* owner, const char* fileName, int captionString);

} // namespace screen
