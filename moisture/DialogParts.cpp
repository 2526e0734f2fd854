/*
 * Provides the base of the template dialogs: it sizes the window, creates the controls in code and
 * names each by its id, so later lookups and text changes need only that id. Control rectangles
 * are client pixels and are shifted below the caption here. A button click reaches the derived
 * dialog's command() through a zero-delay timer.
 */
#include "DialogParts.h"

#include "Draw.h"
#include "Helpers.h"
#include "Palette.h"

#include "PanelDialog.h"
#include "Text.h"
#include "WindowMetrics.h"

#include <QEvent>
#include <QTimer>

namespace moisture {

namespace {

// Runs before the panel dialog's own placement and takes the show event from it, so
// that the dialog goes where its template says instead of the centre.
class Placement : public QObject {
public:
    Placement(QDialog* dialog, std::function<QPoint()> place) : QObject(dialog), place_(std::move(place)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || event->type() != QEvent::Show)
            return false;
        // Calling event() directly bypasses the event filters, so this does not recurse. The move
        // comes afterwards to override any position chosen during the show, and returning true
        // stops a second delivery.
        static_cast<QObject*>(dialog)->event(event);
        dialog->move(place_());
        return true;
    }

private:
    std::function<QPoint()> place_;
};

} // namespace

TemplateDialog::TemplateDialog(QWidget* parent, int templateId, const char* title, int widthDlu, int heightDlu)
    : QDialog(parent)
{
    setObjectName(QString::number(templateId));
    setWindowTitle(QLatin1String(title));
    setModal(true);
    platform::makePanelDialog(this);
    setFixedSize(platform::withCaption(platform::dluSize(widthDlu, heightDlu)));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, screen::colour::silver);
    pal.setColor(QPalette::Button, screen::colour::silver);
    setPalette(pal);
    setAutoFillBackground(true);
}

QPushButton* TemplateDialog::button(int id) const
{
    // Only direct children are searched, so a control with the same id inside a child dialog is
    // not found. The result is null when no button has this id.
    return findChild<QPushButton*>(screen::controlName(id), Qt::FindDirectChildrenOnly);
}

QLabel* TemplateDialog::field(int id) const
{
    return findChild<QLabel*>(screen::controlName(id), Qt::FindDirectChildrenOnly);
}

// The dialog is the context of both the connection and the timer, so a command still waiting is
// dropped if the dialog is destroyed first.
QPushButton* TemplateDialog::addButton(int id, const char* label, const QRect& rect)
{
    auto* b = new QPushButton(QString::fromLatin1(label), this);
    b->setObjectName(screen::controlName(id));
    b->setGeometry(platform::belowCaption(rect));
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    b->setFont(screen::fontFor(screen::defaultFace(14, 700)));
    // The command runs once the touch has been delivered, so a dialog it opens does not
    // run inside the button's own event handling; the held-button repeat of the ticks
    // sends the same signal.
    connect(b, &QPushButton::clicked, this, [this, id] { QTimer::singleShot(0, this, [this, id] { command(id); }); });
    return b;
}

QLabel* TemplateDialog::addField(int id, const QRect& rect)
{
    auto* f = new QLabel(this);
    f->setObjectName(screen::controlName(id));
    f->setGeometry(platform::belowCaption(rect));
    f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    f->setAlignment(Qt::AlignCenter);
    // Without this the label would not paint the white Window colour set below.
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, screen::colour::white);
    pal.setColor(QPalette::WindowText, screen::colour::black);
    f->setPalette(pal);
    f->setFont(screen::fontFor(screen::tahoma(16, 700)));
    return f;
}

QLabel* TemplateDialog::addLabel(int id, const char* text, const QRect& rect)
{
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->setObjectName(screen::controlName(id));
    l->setGeometry(platform::belowCaption(rect));
    l->setFont(screen::fontFor(screen::defaultFace(13, 700)));
    return l;
}

QLabel* TemplateDialog::addNote(int id, const char* text, const QRect& rect, bool shown)
{
    QLabel* l = addLabel(id, text, rect);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, screen::colour::red);
    l->setPalette(pal);
    // A hidden note still exists, so field() finds it and it can be shown later.
    l->setVisible(shown);
    return l;
}

void TemplateDialog::setControlText(int id, int stringNumber)
{
    const QString t = text::fetchText(stringNumber);
    if (t.isEmpty())
        return;
    if (QPushButton* b = button(id))
        b->setText(t);
    else if (QLabel* l = field(id))
        l->setText(t);
}

void TemplateDialog::setCaption(int stringNumber, const char* fallback)
{
    const QString t = screen::textOr(stringNumber, fallback);
    if (windowTitle() != t)
        setWindowTitle(t);
}

// Qt runs the filter installed last first, so this one comes ahead of those installed during
// construction, and after repeated calls the latest place wins. The dialog owns the filter object.
void TemplateDialog::placeWith(std::function<QPoint()> place)
{
    installEventFilter(new Placement(this, std::move(place)));
}


} // namespace moisture
