#include "SettingsDialog.h"

#include "HelpBox.h"

#include "SettingsDialogs.h"

#include "KeypadEditors.h"

#include "Dialogs.h"
#include "Helpers.h"
#include "Palette.h"
#include "PanelDialog.h"
#include "PictureButton.h"
#include "Text.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace setup {

// ---------------------------------------------------------------------------------
// Logic helpers

const ControlView& SettingsLogic::control(int id) const
{
    static const ControlView kDefault;
    auto it = controls_.find(id);
    return it == controls_.end() ? kDefault : it->second;
}

void SettingsLogic::enable(std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        enable(id, on);
}

void SettingsLogic::show(std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        view(id).visible = on;
}

void SettingsLogic::label(int id, const QString& text)
{
    ControlView& v = view(id);
    v.text = text;
    v.textSet = true;
}

void SettingsLogic::copyIn(int offset, int count, dryer::Item item)
{
    if (s_.flag(item))
        return;
    for (int i = 0; i < count; ++i)
        setPe(offset + i, st(offset + i));
}

void SettingsLogic::compareAndQueue(int offset, int count, dryer::Item item)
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
    auto* b = new screen::PictureButton(def.id, def.bitmapEntry, parent);
    b->setFit(screen::PictureButton::Fit::scaledSharp);
    return b;
}

QString labelOf(const ControlDef& def)
{
    return def.stringNumber ? screen::textOr(def.stringNumber, def.label) : QString::fromLatin1(def.label);
}

} // namespace

SettingsDialog::SettingsDialog(QWidget* parent, const DialogTemplate& t, const LogicFactory& makeLogic)
    : QDialog(parent), t_(t)
{
    setObjectName(QString::number(t.id));
    setModal(true);
    setWindowTitle(QString::fromLatin1(t.title));
    platform::makePanelDialog(this);
    platform::raiseAboveCentre(this, t.raiseAboveCentre);
    setFixedSize(platform::withCaption(platform::dluSize(t.width, t.height)));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, screen::colour::silver);
    pal.setColor(QPalette::Button, screen::colour::silver);
    // Greyed controls keep a readable label, as the panel draws them.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, screen::colour::shadowGrey);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(screen::fontFor(screen::tahoma(13, 700)));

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
            const int id = def.id;
            // The command runs after the touch has been delivered, so that a box or
            // another dialog does not open inside the button's own event handling.
            connect(b, &QPushButton::clicked, this, [this, id] { QTimer::singleShot(0, this, [this, id] { press(id); }); });
            w = b;
            break;
        }
        case ControlKind::check: {
            auto* c = new QCheckBox(text, this);
            c->setFocusPolicy(Qt::NoFocus);
            const int id = def.id;
            // The logic owns the mark: a touch is a command, and the mark follows it.
            connect(c, &QCheckBox::clicked, this, [this, id] { QTimer::singleShot(0, this, [this, id] { press(id); }); });
            w = c;
            break;
        }
        case ControlKind::radio: {
            // The dialog's buttons make the choice; the radios only show it.
            auto* r = new QRadioButton(text, this);
            r->setAutoExclusive(false);
            r->setFocusPolicy(Qt::NoFocus);
            r->setAttribute(Qt::WA_TransparentForMouseEvents);
            r->setFont(screen::fontFor(screen::tahoma(11, 700)));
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
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            l->setAlignment(Qt::AlignCenter);
            l->setWordWrap(true);
            l->setAutoFillBackground(true);
            QPalette fp = l->palette();
            fp.setColor(QPalette::Window, screen::colour::white);
            l->setPalette(fp);
            w = l;
            break;
        }
        case ControlKind::note: {
            auto* l = new QLabel(text, this);
            l->setWordWrap(true);
            w = l;
            break;
        }
        }
        w->setObjectName(screen::controlName(def.id));
        w->setGeometry(platform::belowCaption(platform::dluRect(def.x, def.y, def.w, def.h)));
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

SettingsDialog::~SettingsDialog() = default;

QWidget* SettingsDialog::control(int id) const
{
    auto it = widgets_.find(id);
    return it == widgets_.end() ? nullptr : it->second;
}

void SettingsDialog::press(int id)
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

void SettingsDialog::sync()
{
    setWindowTitle(screen::textOr(t_.captionString, t_.title));
    for (const ControlDef& def : t_.controls) {
        QWidget* w = control(def.id);
        const ControlView& v = logic_->control(def.id);
        w->setEnabled(v.enabled);
        w->setVisible(v.visible);
        const QString text = v.textSet ? v.text : labelOf(def);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text() != text)
                b->setText(text);
            if (def.kind == ControlKind::radio || def.kind == ControlKind::check)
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

void SettingsDialog::paintEvent(QPaintEvent*)
{
    if (logic_->finished())
        return;
    logic_->refresh();
    sync();
    QPainter p(this);
    screen::paint(p, logic_->drawing(), platform::clientRect(this));
}

QMessageBox::StandardButton SettingsDialog::ask(const Question& q)
{
    QMessageBox box(q.icon, q.caption, q.text, q.buttons, this);
    box.setObjectName(q.caption.trimmed());
    platform::makePanelDialog(&box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void SettingsDialog::showHelp(const char* fileName, int characters, int captionString)
{
    // The limit is in bytes of UTF-16 text, after the byte-order mark.
    screen::showHelpText(this, text::fetchText(captionString), text::readHelpFile(fileName, 2 * characters + 2));
}

int SettingsDialog::openChild(int dialogId)
{
    if (settingsTemplate(dialogId))
        return runSettingsDialog(dialogId, this);
    screen::openDialog(dialogId, this);
    return settingsClosed;
}

void SettingsDialog::editTimer(const TimerEditRequest& request)
{
    openTimerEditor(this, request);
    update();
}

void SettingsDialog::editTemperature(const TemperatureEditRequest& request)
{
    openTemperatureEditor(this, request);
    update();
}

// ---------------------------------------------------------------------------------
// The dialogs by id

namespace {

std::function<void(int, QDialog*)>& openedObserver()
{
    static std::function<void(int, QDialog*)> observer;
    return observer;
}

} // namespace

const DialogTemplate* settingsTemplate(int dialogId)
{
    for (const DialogTemplate* t : settingsTemplates())
        if (t->id == dialogId)
            return t;
    return nullptr;
}

int runSettingsDialog(int dialogId, QWidget* parent)
{
    const DialogTemplate* t = settingsTemplate(dialogId);
    if (!t)
        return settingsClosed;
    SettingsDialog dialog(parent, *t, settingsLogicFactory(dialogId));
    if (openedObserver())
        openedObserver()(dialogId, &dialog);
    return dialog.exec();
}

void installSettingsDialogs(std::function<void(int dialogId, QDialog* dialog)> opened)
{
    openedObserver() = std::move(opened);
    for (const DialogTemplate* t : settingsTemplates()) {
        const int id = t->id;
        screen::setDialogOpener(id, [id](QWidget* owner, int) { runSettingsDialog(id, owner); });
    }
}

} // namespace setup
