/*
 * Builds the frame of a modal setup dialog and routes its input to the derived class. The add
 * functions create a child and hand it to place(), which names it from its id; control(), button()
 * and setLabel() find it again by that name, so ids must be unique within a dialog. Button presses
 * and Escape both end in command(), and refreshTexts() runs before the dialog is shown and on each
 * paint.
 */
#include "SetupDialog.h"

#include "Draw.h"
#include "Helpers.h"
#include "Palette.h"
#include "PanelDialog.h"
#include "WindowMetrics.h"

#include <QLabel>
#include <QTimer>

namespace setup {

namespace {
const screen::FontSpec kControlFont = screen::tahoma(13, 700);
}

SetupDialog::SetupDialog(QWidget* parent, int dialogId, const char* caption, QSize size, int cancelId)
    : QDialog(parent), cancelId_(cancelId)
{
    setObjectName(QString::number(dialogId));
    setWindowTitle(QString::fromLatin1(caption));
    setModal(true);
    platform::makePanelDialog(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, screen::colour::dialogGrey);
    pal.setColor(QPalette::Button, screen::colour::dialogGrey);
    // A choice the module count does not allow stays readable, greyed.
    pal.setColor(QPalette::Disabled, QPalette::WindowText, screen::colour::disabledText);
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, screen::colour::disabledText);
    pal.setColor(QPalette::Disabled, QPalette::Text, screen::colour::disabledText);
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(platform::withCaption(platform::dluSize(size.width(), size.height())));
}

QWidget* SetupDialog::control(int id) const
{
    return findChild<QWidget*>(screen::controlName(id), Qt::FindDirectChildrenOnly);
}

QAbstractButton* SetupDialog::button(int id) const
{
    return qobject_cast<QAbstractButton*>(control(id));
}

void SetupDialog::connectPress(QAbstractButton* b, int id)
{
    connect(b, &QAbstractButton::pressed, this, [this, id] {
        QTimer::singleShot(0, this, [this, id] {
            // The button is looked up again by id because it may have gone since the press; the
            // timer's context object drops the call if the dialog itself is destroyed first.
            if (QAbstractButton* k = button(id))
                k->setDown(false);
            command(id);
        });
    });
}

void SetupDialog::place(QWidget* w, int id, const QRect& dlu)
{
    w->setObjectName(screen::controlName(id));
    w->setGeometry(platform::belowCaption(platform::dluRect(dlu.x(), dlu.y(), dlu.width(), dlu.height())));
    w->setFont(screen::fontFor(kControlFont));
    // Labels fail this cast, so they get a name, a place and a font but no press handling.
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        b->setFocusPolicy(Qt::NoFocus);
        // Without this, Enter in a QDialog could click a button that nobody touched.
        b->setAutoDefault(false);
        connectPress(b, id);
    }
}

QPushButton* SetupDialog::addButton(int id, const char* label, const QRect& dlu)
{
    auto* b = new QPushButton(QString::fromLatin1(label), this);
    place(b, id, dlu);
    return b;
}

PushLikeBox* SetupDialog::addBox(int id, const char* label, const QRect& dlu)
{
    auto* b = new PushLikeBox(QString::fromLatin1(label), this);
    b->setCheckable(true);
    place(b, id, dlu);
    return b;
}

QLabel* SetupDialog::addText(int id, const char* text, const QRect& dlu)
{
    auto* l = new QLabel(QString::fromLatin1(text), this);
    place(l, id, dlu);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

void SetupDialog::setLabel(int id, const QString& text)
{
    QWidget* w = control(id);
    // An id without a control gives null, both casts then fail, and the call does nothing.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
}

void SetupDialog::showEvent(QShowEvent* e)
{
    refreshTexts();
    QDialog::showEvent(e);
}

void SetupDialog::paintEvent(QPaintEvent* e)
{
    refreshTexts();
    QDialog::paintEvent(e);
}

void SetupDialog::reject()
{
    // QDialog::reject() is not called, so Escape closes the dialog only if the cancel button's
    // command does; with a cancelId of 0 it has no effect.
    if (cancelId_)
        command(cancelId_);
}

} // namespace setup
