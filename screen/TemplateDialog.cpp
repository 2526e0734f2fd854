#include "TemplateDialog.h"

#include "Dialogs.h"
#include "HelpBox.h"
#include "Helpers.h"
#include "MessageBox.h"
#include "PanelDialog.h"
#include "Palette.h"
#include "Text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace screen {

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
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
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

TemplateDialog::TemplateDialog(QWidget* parent, int templateId, QSize dialogUnits, std::span<const ControlDef> defs,
                               const FontSpec& font)
    : QDialog(parent), defs_(defs), font_(font)
{
    setObjectName(QString::number(templateId));
    setModal(true);
    platform::makePanelDialog(this);
    setFixedSize(platform::withCaption(platform::dluSize(dialogUnits.width(), dialogUnits.height())));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour::silver);
    pal.setColor(QPalette::Button, colour::silver);
    setPalette(pal);
    setAutoFillBackground(true);
    const QFont qfont = fontFor(font_);
    for (const ControlDef& d : defs_) {
        if (d.kind != ControlKind::button && d.kind != ControlKind::check)
            continue;
        QAbstractButton* b = nullptr;
        if (d.kind == ControlKind::button) {
            auto* push = new QPushButton(QString::fromUtf8(d.text), this);
            push->setAutoDefault(false);
            b = push;
        } else {
            b = new QCheckBox(QString::fromUtf8(d.text), this);
        }
        b->setObjectName(controlName(d.id));
        b->setGeometry(platform::belowCaption(clientRectOf(d)));
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(qfont);
        if (d.kind == ControlKind::button) {
            const int id = d.id;
            // The command runs after the click has been delivered, so that closing the
            // dialog or opening another does not happen inside the button's handling.
            connect(b, &QAbstractButton::clicked, this, [this, id] {
                QTimer::singleShot(0, this, [this, id] { command(id); });
            });
        }
    }
}

DialogView TemplateLogic::paint()
{
    DialogView v = paintView();
    for (const ControlView& c : v.controls)
        marks_[c.id] = c.checked;
    return v;
}

bool TemplateLogic::marked(int id) const
{
    const auto it = marks_.find(id);
    return it != marks_.end() && it->second;
}

void TemplateDialog::setLogic(TemplateLogic& logic)
{
    logic_ = &logic;
    logic_->open();
}

void TemplateDialog::command(int id)
{
    if (logic_->finished())
        return;
    // The rules read the marks as the boxes show them.
    for (const ControlDef& d : defs_)
        if (d.kind == ControlKind::check)
            if (QAbstractButton* b = control(d.id))
                logic_->mark(d.id, b->isChecked());
    logic_->command(id);
    if (logic_->finished()) {
        done(logic_->result());
        return;
    }
    showMarks();
}

void TemplateDialog::showMarks()
{
    for (const auto& [id, on] : logic_->marks())
        if (QAbstractButton* b = control(id); b && b->isCheckable() && b->isChecked() != on)
            b->setChecked(on);
}

QMessageBox::StandardButton TemplateDialog::ask(const Question& q)
{
    return messageBox(this, q.text, q.caption, q.buttons, q.icon);
}

void TemplateDialog::showHelp(const char* fileName, int captionString) { showHelpFile(this, fileName, captionString); }

int TemplateDialog::openChild(int dialogId)
{
    openDialog(dialogId, this);
    return 0;
}

QAbstractButton* TemplateDialog::control(int id) const
{
    return findChild<QAbstractButton*>(controlName(id), Qt::FindDirectChildrenOnly);
}

void TemplateDialog::displayOnly(int id)
{
    if (QAbstractButton* b = control(id))
        b->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TemplateDialog::apply(const DialogView& view)
{
    if (!view.caption.isEmpty() && windowTitle() != view.caption)
        setWindowTitle(view.caption);
    for (const ControlView& v : view.controls) {
        QAbstractButton* b = control(v.id);
        if (!b)
            continue;
        if (v.stringNumber >= 0) {
            // A button's text breaks into lines where it is wider than the button.
            QString t = v.text;
            if (qobject_cast<QPushButton*>(b))
                t = wrapText(v.text, font_, b->width() - 8).join(QLatin1Char('\n'));
            if (b->text() != t)
                b->setText(t);
        }
        if (b->isCheckable() && b->isChecked() != v.checked)
            b->setChecked(v.checked);
    }
}

int TemplateDialog::exec()
{
    ended_ = false;
    logic_->reopen();
    const QPointer<TemplateDialog> self(this);
    const int result = QDialog::exec();
    if (!self)
        return result; // deleted while it ran
    // The loop ended without the dialog's own ending: the program is closing (or the
    // dialog was hidden from outside). What the leaving button does must still happen,
    // say the meter rolls' adjustment ended, before the link stops.
    if (!ended_ && leavingCommand_) {
        command(leavingCommand_);
        return QDialog::result();
    }
    return result;
}

void TemplateDialog::done(int result)
{
    ended_ = true;
    QDialog::done(result);
}

void TemplateDialog::keyPressEvent(QKeyEvent* event)
{
    // A keyboard on the panel: Escape is the leaving button, or nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (leavingCommand_)
            command(leavingCommand_);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TemplateDialog::closeEvent(QCloseEvent* event)
{
    // The window manager's close comes from outside (spontaneous); the program's own
    // close() keeps Qt's meaning.
    if (event->spontaneous() && isVisible()) {
        if (leavingCommand_)
            command(leavingCommand_);
        if (isVisible())
            event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TemplateDialog::paintEvent(QPaintEvent*)
{
    shown_ = logic_->paint();
    apply(shown_);
    QPainter p(this);
    paint(p, templateDrawing(defs_, shown_, font_), platform::clientRect(this));
}

void showHelpFile(QWidget* owner, const char* fileName, int captionString)
{
    showHelpText(owner, T(captionString), text::readHelpFile(fileName, 1999), QMessageBox::Ok | QMessageBox::Cancel,
                 QStringLiteral("HELP"));
}

} // namespace screen
