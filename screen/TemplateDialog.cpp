/*
 * Runs template dialogs whose buttons and check boxes are widgets and whose frames, labels and
 * fields are drawn. A paint event has TemplateLogic fetch a fresh DialogView and store it as
 * shown_; refresh() passes its texts and marks to the widgets, and templateDrawing() turns the
 * same view into the draw list. A press goes the other way: command() first takes over the check
 * boxes' marks, then runs the press. Marks taken this way wait in held_ and override the view at
 * the next paint.
 */
#include "TemplateDialog.h"

#include "Dialogs.h"
#include "HelpBox.h"
#include "Helpers.h"
#include "MessageBox.h"
#include "PanelDialog.h"
#include "Palette.h"
#include "Text.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <map>
#include <memory>

namespace screen {

// The result refers into `controls`: the next control added may move the vector's storage, so
// finish with it before adding another.
ControlView& DialogView::text(int id, int stringNumber, const char* fallback)
{
    ControlView v;
    v.id = id;
    v.stringNumber = stringNumber;
    v.text = textOr(stringNumber, fallback);
    controls.push_back(std::move(v));
    return controls.back();
}

ControlView& DialogView::plain(int id, const QString& text)
{
    ControlView v;
    v.id = id;
    v.text = text;
    controls.push_back(std::move(v));
    return controls.back();
}

void DialogView::check(int id, bool on)
{
    // Add a control's text before its mark: the first entry with the id takes the mark, while a
    // text added later would sit in a second entry that control() does not reach.
    for (ControlView& c : controls)
        if (c.id == id) {
            c.checked = on;
            return;
        }
    ControlView v;
    v.id = id;
    v.checked = on;
    v.stringNumber = -1; // a mark only: the text stays as it is
    controls.push_back(std::move(v));
}

const ControlView* DialogView::control(int id) const
{
    for (const ControlView& c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

FontSpec dialogFont() { return defaultFace(13, 400); }

QStringList wrapText(const QString& text, const FontSpec& font, int width)
{
    const QFontMetrics fm(fontFor(font));
    // A text that fits stays exactly as written (the pin labels align with blanks).
    if (fm.horizontalAdvance(text) <= width)
        return text.isEmpty() ? QStringList() : QStringList{text};
    QStringList lines;
    QString line;
    // Runs of blanks shrink to one here, as only a text that has to wrap gets this far.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // With a width of 100, words of 60, 30 and 50 and 5 for a blank, the first two share a
        // line of 95 and the third starts the next. A word wider than `width` gets a line of its
        // own, with no empty line before it.
        if (!line.isEmpty() && fm.horizontalAdvance(candidate) > width) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

namespace {

QRect clientRectOf(const ControlDef& d) { return platform::dluRect(d.x, d.y, d.w, d.h); }

QString viewText(const ControlDef& d, const DialogView& view, int* stringNumber)
{
    // Id 0 is not looked up, so such controls keep the template's text, as does one whose view
    // entry holds only a mark.
    if (const ControlView* v = d.id ? view.control(d.id) : nullptr; v && v->stringNumber >= 0) {
        *stringNumber = v->stringNumber;
        return v->text;
    }
    *stringNumber = 0;
    return QString::fromUtf8(d.text);
}

} // namespace

DrawList templateDrawing(std::span<const ControlDef> defs, const DialogView& view, const FontSpec& font)
{
    
    DrawList list;
    list.fill = colour::silver;
    const int lineHeight = QFontMetrics(fontFor(font)).height();
    for (const ControlDef& d : defs) {
        const QRect r = clientRectOf(d);
        int number = 0;
        const QString t = viewText(d, view, &number);
        switch (d.kind) {
        case ControlKind::group: {
            // An etched frame whose top edge runs through the middle of the label.
            const int top = r.top() + lineHeight / 2;
            const QRect f(QPoint(r.left(), top), r.bottomRight());
            // Edges as one-pixel boxes: drawn before the texts, so the label covers them.
            for (int i = 1; i >= 0; --i) {
                // The white frame, one pixel right and down, comes first so that the grey one
                // covers it where they cross; together they look etched.
                const QColor c = i == 0 ? colour::shadowGrey : colour::white;
                const QRect e = f.translated(i, i);
                list.box(QRect(e.left(), e.top(), e.width(), 1), c);
                list.box(QRect(e.left(), e.bottom(), e.width(), 1), c);
                list.box(QRect(e.left(), e.top(), 1, e.height()), c);
                list.box(QRect(e.right(), e.top(), 1, e.height()), c);
            }
            if (!t.isEmpty()) {
                TextItem& item = list.textAt(t, number, QPoint(r.left() + 8, r.top()), font, colour::black);
                item.opaque = true;
                item.background = colour::silver;
            }
            break;
        }
        case ControlKind::label: {
            // Long texts wrap within the label, as a static control does.
            const QStringList lines = wrapText(t, font, r.width());
            for (int i = 0; i < lines.size(); ++i) {
                const QRect line(r.left(), r.top() + i * lineHeight, r.width(), lineHeight);
                list.text(lines[i], number, line, font, colour::black);
            }
            break;
        }
        case ControlKind::field: {
            list.box(r, colour::white);
            list.line(r.topLeft(), r.topRight(), 1, colour::shadowGrey);
            list.line(r.topLeft(), r.bottomLeft(), 1, colour::shadowGrey);
            // The text is centred by height: in a field 22 high, a line of 16 starts 3 down.
            // Clipping cuts a long value at the edge.
            TextItem& item =
                list.text(t, number, r.adjusted(3, (r.height() - lineHeight) / 2, -2, 0), font, colour::black);
            item.clip = true;
            break;
        }
        case ControlKind::button:
        case ControlKind::pictureButton:
        case ControlKind::radio:
        case ControlKind::check:
        case ControlKind::note:
            break;
        }
    }
    return list;
}

DialogView TemplateLogic::paint()
{
    DialogView v = paintView();
    for (const auto& [id, on] : held_)
        v.check(id, on);
    held_.clear();
    shown_ = v;
    return v;
}

void TemplateLogic::mark(int id, bool on)
{
    // The mark goes to three places: held_ for the next paint, shown_ so that marked() answers at
    // once, and the base's check() for the control.
    held_[id] = on;
    shown_.check(id, on);
    check(id, on);
}

void TemplateLogic::setTemplate(std::span<const ControlDef> defs, const FontSpec& font)
{
    // The span is kept, not copied: the definitions must outlive this object.
    defs_ = defs;
    font_ = font;
}

void TemplateLogic::refresh()
{
    if (!shown_.caption.isEmpty())
        setCaption(shown_.caption);
    for (const ControlView& v : shown_.controls) {
        const ControlDef* def = nullptr;
        // Entries for drawn controls find no definition here and are skipped: their texts reach
        // the screen through drawing().
        for (const ControlDef& d : defs_)
            if (d.id == v.id && (d.kind == ControlKind::button || d.kind == ControlKind::check))
                def = &d;
        if (!def)
            continue;
        // A mark-only entry has -1 here and leaves the label alone. A button 80 pixels wide wraps
        // its text at 72.
        if (v.stringNumber >= 0) {
            // A button's text breaks into lines where it is wider than the button.
            if (def->kind == ControlKind::button)
                label(v.id, wrapText(v.text, font_, clientRectOf(*def).width() - 8).join(QLatin1Char('\n')));
            else
                label(v.id, v.text);
        }
        if (def->kind == ControlKind::check)
            check(v.id, v.checked);
    }
}

DrawList TemplateLogic::drawing() const { return templateDrawing(defs_, shown_, font_); }

namespace {

// The base's template of a drawn dialog: its buttons and check boxes, the widgets.
const DialogTemplate& widgetTemplate(int templateId, QSize units, std::span<const ControlDef> defs, const char* caption,
                                     int raise)
{
    struct Kept {
        std::vector<ControlDef> widgets;
        DialogTemplate t;
    };
    static std::map<std::pair<int, const ControlDef*>, std::unique_ptr<Kept>> kept;
    // There is one entry for each pair of template id and definition table, kept until the program
    // ends, so the returned reference stays valid. Units, caption and raise come from the first
    // call with that pair; later calls do not change them.
    std::unique_ptr<Kept>& k = kept[{templateId, defs.data()}];
    if (!k) {
        k = std::make_unique<Kept>();
        for (const ControlDef& d : defs)
            if (d.kind == ControlKind::button || d.kind == ControlKind::check)
                k->widgets.push_back(d);
        k->t = DialogTemplate{templateId, caption, 0, units.width(), units.height(), k->widgets, raise, 0};
    }
    return k->t;
}

} // namespace

// `makeLogic` must produce a TemplateLogic, as logic() casts without a check. The base gets only
// the widgets' definitions; setTemplate hands the logic the full table, which the drawing needs.
TemplateDialog::TemplateDialog(QWidget* parent, int templateId, QSize dialogUnits, std::span<const ControlDef> defs,
                               const LogicFactory& makeLogic, const FontSpec& font, const char* caption,
                               int raiseAboveCentre)
    : Dialog(parent, widgetTemplate(templateId, dialogUnits, defs, caption, raiseAboveCentre), makeLogic)
{
    // The drawn dialogs keep the panel's own face and greys.
    setFont(QApplication::font(this));
    QPalette pal = QApplication::palette(this);
    pal.setColor(QPalette::Window, colour::silver);
    pal.setColor(QPalette::Button, colour::silver);
    setPalette(pal);
    const QFont qfont = fontFor(font);
    for (const ControlDef& d : defs)
        if (QAbstractButton* b = button(d.id))
            b->setFont(qfont);
    logic().setTemplate(defs, font);
}

void TemplateDialog::command(int id)
{
    // This must come before press(), so that its rules read current marks. Only differing marks
    // are passed on, since mark() also holds them over the next paint's view.
    for (const ControlDef& d : dialogTemplate().controls)
        if (d.kind == ControlKind::check)
            if (QAbstractButton* b = button(d.id); b && b->isChecked() != logic().marked(d.id))
                logic().mark(d.id, b->isChecked());
    press(id);
}

void TemplateDialog::displayOnly(int id)
{
    if (QAbstractButton* b = button(id))
        b->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TemplateDialog::showHelp(const char* fileName, int, int captionString)
{
    showHelpFile(this, fileName, captionString);
}

void TemplateDialog::paintEvent(QPaintEvent*)
{
    // A finished dialog must not run paintView() again, as that may act on state.
    if (logic().finished())
        return;
    logic().paint();
    // Widgets and drawn parts both come from the shown_ that paint() has just stored, so they
    // match.
    logic().refresh();
    sync();
    QPainter p(this);
    paint(p, logic().drawing(), platform::clientRect(this));
}

void showHelpFile(QWidget* owner, const char* fileName, int captionString)
{
    showHelpText(owner, T(captionString), text::readHelpFile(fileName, 1999), QMessageBox::Ok | QMessageBox::Cancel,
                 QStringLiteral("HELP"));
}

} // namespace screen
