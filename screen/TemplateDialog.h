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

// The rules of a drawn dialog, without widgets: what opening does, what each press does,
// and the view (caption, texts, marks) the dialog shows at a paint.
class TemplateLogic : public DialogLogic {
public:
    using DialogLogic::DialogLogic;

    void open() override {}
    // The view at a paint; a dialog whose paint acts on the dryer's state does it here.
    virtual DialogView paintView() = 0;

    // A paint: the view, whose marks then stand until a press or the next paint.
    DialogView paint();
    // The controls show the last view, and the marks set since.
    void refresh() override;
    // The check marks as the controls show them now.
    bool marked(int id) const
    {
        const ControlView* c = shown_.control(id);
        return c && c->checked;
    }
    void mark(int id, bool on);

    // The template the view is drawn on, and its face.
    void setTemplate(std::span<const ControlDef> defs, const FontSpec& font);
    DrawList drawing() const override;
    const DialogView& shown() const { return shown_; }

private:
    std::span<const ControlDef> defs_;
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

    void showHelp(const char* fileName, int characters, int captionString) override;

protected:
    // `units`: the client area in dialog units; `caption`: the title until the first paint.
    TemplateDialog(QWidget* parent, int templateId, QSize dialogUnits, std::span<const ControlDef> defs,
                   const LogicFactory& makeLogic, const FontSpec& font = dialogFont(), const char* caption = "",
                   int raiseAboveCentre = 0);
    void paintEvent(QPaintEvent*) override;
    // Controls that only show a state take no touch.
    void displayOnly(int id);
};

// Shows a screen help file in a message box with OK and Cancel.
void showHelpFile(QWidget* owner, const char* fileName, int captionString);

} // namespace screen
