#include "screen/Dialog.h"

#include "screen/HelpBox.h"
#include "screen/MessageBox.h"

#include "screen/Dialogs.h"
#include "screen/Helpers.h"
#include "screen/Palette.h"
#include "platform/PanelDialog.h"
#include "screen/PictureButton.h"
#include "text/Text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

namespace screen {

// ---------------------------------------------------------------------------------
// Logic helpers

const ControlView& DialogLogic::control(int id) const
{
    static const ControlView kDefault;
    auto it = controls_.find(id);
    return it == controls_.end() ? kDefault : it->second;
}

void DialogLogic::enable(std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        enable(id, on);
}

void DialogLogic::show(std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        view(id).visible = on;
}

void DialogLogic::label(int id, const QString& text)
{
    ControlView& v = view(id);
    v.text = text;
    v.textSet = true;
}

void DialogLogic::copyIn(int offset, int count, dryer::Item item)
{
    if (s_.flag(item))
        return;
    for (int i = 0; i < count; ++i)
        setPe(offset + i, st(offset + i));
}

void DialogLogic::compareAndQueue(int offset, int count, dryer::Item item)
{
    for (int i = 0; i < count; ++i) {
        if (pe(offset + i) != st(offset + i)) {
            s_.raise(item);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------
// The dialog widget

namespace {

// The owner-drawn picture button; these dialogs stretch their faces pixel by pixel.
QPushButton* pictureButton(const ControlDef& def, QWidget* parent)
{
    auto* b = new PictureButton(def.id, def.bitmapEntry, parent);
    b->setFit(PictureButton::Fit::scaledSharp);
    return b;
}

// A push-like box whose check mark only its dialog sets: a touch runs the dialog's
// command, which decides.
class PushLikeBox : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void nextCheckState() override {}
};

// Runs before the panel dialog's own placement and takes the show event from it, so
// that the dialog goes where its owner says instead of the centre.
class Placement : public QObject {
public:
    Placement(QDialog* dialog, std::function<QPoint()> place) : QObject(dialog), place_(std::move(place)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || event->type() != QEvent::Show)
            return false;
        static_cast<QObject*>(dialog)->event(event);
        dialog->move(place_());
        return true;
    }

private:
    std::function<QPoint()> place_;
};

QString labelOf(const ControlDef& def)
{
    return def.stringNumber ? textOr(def.stringNumber, def.text) : QString::fromLatin1(def.text);
}

} // namespace

Dialog::Dialog(QWidget* parent, const DialogTemplate& t, const LogicFactory& makeLogic)
    : QDialog(parent), t_(t), leavingCommand_(t.leavingCommand)
{
    setObjectName(QString::number(t.id));
    setModal(true);
    setWindowTitle(QString::fromLatin1(t.title));
    platform::makePanelDialog(this);
    platform::raiseAboveCentre(this, t.raiseAboveCentre);
    setFixedSize(platform::withCaption(platform::dluSize(t.width, t.height)));
    const bool moistureFace = t.face == DialogFace::moisture;
    const bool settingsFace = t.face == DialogFace::settings;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour::silver);
    pal.setColor(QPalette::Button, colour::silver);
    // Greyed controls keep a readable label, as the panel draws them.
    if (settingsFace)
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            pal.setColor(QPalette::Disabled, role, colour::shadowGrey);
    setPalette(pal);
    setAutoFillBackground(true);
    if (settingsFace)
        setFont(fontFor(tahoma(13, 700)));

    // The press rule of every dialog: a button acts when the finger leaves it
    // (clicked), not when it lands. The panel's dialogs repeat a held button's
    // command and read a held EXIT as a gesture, which only works when the press
    // itself has not acted yet; and a finger that slides off a button has not
    // pressed it. The command runs after the touch has been delivered, so that a
    // box or another dialog does not open inside the button's own event handling.
    auto runOnRelease = [this](QAbstractButton* b, int id) {
        connect(b, &QAbstractButton::clicked, this,
                [this, id] { QTimer::singleShot(0, this, [this, id] { press(id); }); });
    };

    for (const ControlDef& def : t.controls) {
        QWidget* w = nullptr;
        const QString text = labelOf(def);
        switch (def.kind) {
        case ControlKind::button:
        case ControlKind::pictureButton: {
            auto* b = def.kind == ControlKind::button ? new QPushButton(text, this)
                                                      : pictureButton(def, this);
            b->setAutoDefault(false);
            b->setFocusPolicy(Qt::NoFocus);
            if (moistureFace)
                b->setFont(fontFor(defaultFace(14, 700)));
            runOnRelease(b, def.id);
            w = b;
            break;
        }
        case ControlKind::toggle: {
            auto* b = new PushLikeBox(text, this);
            b->setCheckable(true);
            b->setAutoDefault(false);
            b->setFocusPolicy(Qt::NoFocus);
            runOnRelease(b, def.id);
            w = b;
            break;
        }
        case ControlKind::check: {
            auto* c = new QCheckBox(text, this);
            c->setFocusPolicy(Qt::NoFocus);
            // The logic owns the mark: a touch is a command, and the mark follows it.
            runOnRelease(c, def.id);
            w = c;
            break;
        }
        case ControlKind::radio: {
            // The dialog's buttons make the choice; the radios only show it.
            auto* r = new QRadioButton(text, this);
            r->setAutoExclusive(false);
            r->setFocusPolicy(Qt::NoFocus);
            r->setAttribute(Qt::WA_TransparentForMouseEvents);
            r->setFont(fontFor(tahoma(11, 700)));
            w = r;
            break;
        }
        case ControlKind::group: {
            auto* g = new QGroupBox(text, this);
            g->setAttribute(Qt::WA_TransparentForMouseEvents);
            w = g;
            break;
        }
        case ControlKind::field: {
            auto* l = new QLabel(text, this);
            if (moistureFace) {
                l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                l->setAlignment(Qt::AlignCenter);
                l->setAutoFillBackground(true);
                QPalette fp = l->palette();
                fp.setColor(QPalette::Window, colour::white);
                fp.setColor(QPalette::WindowText, colour::black);
                l->setPalette(fp);
                l->setFont(fontFor(tahoma(16, 700)));
                w = l;
                break;
            }
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            l->setAlignment(Qt::AlignCenter);
            l->setWordWrap(true);
            l->setAutoFillBackground(true);
            QPalette fp = l->palette();
            fp.setColor(QPalette::Window, colour::white);
            l->setPalette(fp);
            w = l;
            break;
        }
        case ControlKind::label:
        case ControlKind::note: {
            auto* l = new QLabel(text, this);
            if (moistureFace) {
                l->setFont(fontFor(defaultFace(13, 700)));
                if (def.kind == ControlKind::note) {
                    // A red note of the program's own, shown only when the logic says.
                    l->setWordWrap(true);
                    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                    QPalette np = l->palette();
                    np.setColor(QPalette::WindowText, colour::red);
                    l->setPalette(np);
                }
                w = l;
                break;
            }
            l->setWordWrap(true);
            w = l;
            break;
        }
        case ControlKind::text: {
            auto* l = new QLabel(text, this);
            l->setWordWrap(true);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = l;
            break;
        }
        }
        w->setObjectName(controlName(def.id));
        w->setGeometry(platform::belowCaption(t.controlsInPixels ? QRect(def.x, def.y, def.w, def.h)
                                                                  : platform::dluRect(def.x, def.y, def.w, def.h)));
        // Groups first in the table, so that they lie below their controls.
        if (def.kind == ControlKind::group)
            w->lower();
        widgets_[def.id] = w;
    }

    logic_ = makeLogic(dryer::dryerState(), *this);
    logic_->open();
    logic_->refresh();
    sync();
}

Dialog::~Dialog() = default;

QWidget* Dialog::control(int id) const
{
    auto it = widgets_.find(id);
    return it == widgets_.end() ? nullptr : it->second;
}

void Dialog::placeWith(std::function<QPoint()> place) { installEventFilter(new Placement(this, std::move(place))); }

QAbstractButton* Dialog::button(int id) const { return qobject_cast<QAbstractButton*>(control(id)); }

void Dialog::press(int id)
{
    if (logic_->finished())
        return;
    logic_->command(id);
    if (logic_->finished()) {
        done(logic_->result());
        return;
    }
    logic_->refresh();
    sync();
    update();
}

void Dialog::sync()
{
    setWindowTitle(logic_->caption().isEmpty() ? textOr(t_.captionString, t_.title) : logic_->caption());
    for (const ControlDef& def : t_.controls) {
        QWidget* w = control(def.id);
        const ControlView& v = logic_->control(def.id);
        w->setEnabled(v.enabled);
        w->setVisible(v.visible);
        const QString text = v.textSet ? v.text : labelOf(def);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text() != text)
                b->setText(text);
            if (b->isCheckable() || def.kind == ControlKind::radio || def.kind == ControlKind::check)
                b->setChecked(v.checked);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (g->title() != text)
                g->setTitle(text);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text() != text)
                l->setText(text);
        }
    }
}

void Dialog::paintEvent(QPaintEvent*)
{
    if (logic_->finished())
        return;
    logic_->refresh();
    sync();
    QPainter p(this);
    paint(p, logic_->drawing(), platform::clientRect(this));
}

int Dialog::exec()
{
    ended_ = false;
    const QPointer<Dialog> self(this);
    const int result = QDialog::exec();
    if (!self)
        return result; // deleted while it ran
    // The loop ended without the dialog's own ending: the program is closing (or the
    // dialog was hidden from outside). What the leaving button does must still happen,
    // say the meter rolls' adjustment ended, before the link stops.
    if (!ended_ && leavingCommand_) {
        press(leavingCommand_);
        return QDialog::result();
    }
    return result;
}

void Dialog::done(int result)
{
    ended_ = true;
    QDialog::done(result);
}

void Dialog::keyPressEvent(QKeyEvent* event)
{
    // A keyboard on the panel: Escape is the leaving button, or nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (leavingCommand_)
            press(leavingCommand_);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Dialog::closeEvent(QCloseEvent* event)
{
    // The window manager's close comes from outside (spontaneous); the program's own
    // close() keeps Qt's meaning.
    if (event->spontaneous() && isVisible()) {
        if (leavingCommand_)
            press(leavingCommand_);
        if (isVisible())
            event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QMessageBox::StandardButton Dialog::ask(const Question& q) { return screen::ask(this, q); }

void Dialog::showHelp(const char* fileName, int characters, int captionString)
{
    showHelpFile(this, fileName, captionString, 2 * characters + 2);
}

int Dialog::openChild(int dialogId)
{
    if (screen::dialogTemplate(dialogId))
        return runDialog(dialogId, this);
    openDialog(dialogId, this);
    return dialogClosed;
}

namespace {

struct Registered {
    const DialogTemplate* t;
    LogicFactory makeLogic;
};

std::vector<Registered>& registry()
{
    static std::vector<Registered> dialogs;
    return dialogs;
}

std::function<void(int, QDialog*)>& openedObserver()
{
    static std::function<void(int, QDialog*)> observer;
    return observer;
}

TimerEditor& timerEditor()
{
    static TimerEditor editor;
    return editor;
}

TemperatureEditor& temperatureEditor()
{
    static TemperatureEditor editor;
    return editor;
}

const Registered* registered(int dialogId)
{
    for (const Registered& r : registry())
        if (r.t->id == dialogId)
            return &r;
    return nullptr;
}

} // namespace

void Dialog::editTimer(const TimerEditRequest& request)
{
    if (timerEditor())
        timerEditor()(this, request);
    update();
}

void Dialog::editTemperature(const TemperatureEditRequest& request)
{
    if (temperatureEditor())
        temperatureEditor()(this, request);
    update();
}

// ---------------------------------------------------------------------------------
// The dialogs by id

void registerDialog(const DialogTemplate& t, LogicFactory makeLogic)
{
    for (Registered& r : registry())
        if (r.t->id == t.id) {
            r = {&t, std::move(makeLogic)};
            return;
        }
    registry().push_back({&t, std::move(makeLogic)});
}

const DialogTemplate* dialogTemplate(int dialogId)
{
    const Registered* r = registered(dialogId);
    return r ? r->t : nullptr;
}

LogicFactory dialogLogicFactory(int dialogId)
{
    const Registered* r = registered(dialogId);
    return r ? r->makeLogic : LogicFactory{};
}

int runDialog(int dialogId, QWidget* parent)
{
    const Registered* r = registered(dialogId);
    if (!r)
        return dialogClosed;
    const LogicFactory makeLogic = r->makeLogic; // the registry may grow while it runs
    Dialog dialog(parent, *r->t, makeLogic);
    if (openedObserver())
        openedObserver()(dialogId, &dialog);
    return dialog.exec();
}

void setDialogOpenedObserver(std::function<void(int dialogId, QDialog* dialog)> opened)
{
    openedObserver() = std::move(opened);
}

void setKeypadEditors(TimerEditor timer, TemperatureEditor temperature)
{
    timerEditor() = std::move(timer);
    temperatureEditor() = std::move(temperature);
}

// ---------------------------------------------------------------------------------
// Drawn dialogs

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

const DialogView& TemplateLogic::paint()
{
    shown_ = paintView();
    for (const auto& [id, on] : held_)
        shown_.check(id, on);
    held_.clear();
    return shown_;
}

void TemplateLogic::mark(int id, bool on)
{
    held_[id] = on;
    shown_.check(id, on);
    check(id, on);
}

void TemplateLogic::touched(int id, bool on)
{
    shown_.check(id, on);
    check(id, on);
}

void TemplateLogic::setTemplate(std::span<const ControlDef> defs, const FontSpec& font)
{
    defs_ = defs;
    font_ = font;
    widgetDefs_.clear();
    for (const ControlDef& d : defs)
        if (d.kind == ControlKind::button || d.kind == ControlKind::check)
            widgetDefs_[d.id] = &d;
}

void TemplateLogic::refresh()
{
    if (!shown_.caption.isEmpty())
        setCaption(shown_.caption);
    for (const ControlView& v : shown_.controls) {
        const auto it = widgetDefs_.find(v.id);
        if (it == widgetDefs_.end())
            continue;
        const ControlDef* def = it->second;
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
    std::unique_ptr<Kept>& k = kept[{templateId, defs.data()}];
    if (!k) {
        k = std::make_unique<Kept>();
        for (const ControlDef& d : defs)
            if (d.kind == ControlKind::button || d.kind == ControlKind::check)
                k->widgets.push_back(d);
        k->t = DialogTemplate{templateId, caption, 0, units.width(), units.height(), k->widgets, raise, 0,
                              DialogFace::drawn};
    }
    return k->t;
}

} // namespace

TemplateDialog::TemplateDialog(QWidget* parent, int templateId, QSize dialogUnits, std::span<const ControlDef> defs,
                               const LogicFactory& makeLogic, const FontSpec& font, const char* caption,
                               int raiseAboveCentre)
    : Dialog(parent, widgetTemplate(templateId, dialogUnits, defs, caption, raiseAboveCentre), makeLogic)
{
    const QFont qfont = fontFor(font);
    for (const ControlDef& d : defs)
        if (QAbstractButton* b = button(d.id)) {
            b->setFont(qfont);
            // Taken at the touch, before its press runs: the press keeps the touched mark.
            if (d.kind == ControlKind::check)
                connect(b, &QAbstractButton::clicked, this, [this, id = d.id](bool on) { logic().touched(id, on); });
        }
    logic().setTemplate(defs, font);
}

void TemplateDialog::command(int id)
{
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

void TemplateDialog::paintEvent(QPaintEvent*)
{
    if (logic().finished())
        return;
    logic().paint();
    logic().refresh();
    sync();
    QPainter p(this);
    paint(p, logic().drawing(), platform::clientRect(this));
}

} // namespace screen
