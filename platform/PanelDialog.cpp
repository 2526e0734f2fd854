#include "platform/PanelDialog.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

StandardButtonTexts& standardButtonTexts()
{
    static StandardButtonTexts texts;
    return texts;
}

// Qt's buttons speak English: a box shows the panel's words on them, set before it
// sizes itself.
void applyStandardButtonTexts(QMessageBox* box)
{
    const StandardButtonTexts& texts = standardButtonTexts();
    if (!texts)
        return;
    for (QAbstractButton* button : box->buttons()) {
        const QMessageBox::StandardButton which = box->standardButton(button);
        if (which == QMessageBox::NoButton)
            continue;
        const QString text = texts(which);
        if (!text.isEmpty())
            setPlainButtonText(button, text);
    }
}

// Paints the bar after the dialog's own painting, so nothing the dialog draws covers
// it, and places the dialog once its show handling has given it its final size (a
// message box sizes itself only then).
class CaptionFilter : public QObject {
public:
    explicit CaptionFilter(QDialog* dialog) : QObject(dialog) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Paint && type != QEvent::Show && type != QEvent::WindowTitleChange)
            return false;
        // Events also arrive while the dialog is being destroyed, when it is no longer
        // a QDialog: then there is nothing to draw.
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog)
            return false;
        switch (type) {
        case QEvent::Paint: {
            // QObject::event is public; the dialog's own handling runs first.
            static_cast<QObject*>(dialog)->event(event);
            QPainter p(dialog);
            drawDialogCaption(p, dialog->width(), dialog->windowTitle());
            return true;
        }
        case QEvent::Show: {
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                applyStandardButtonTexts(box);
            static_cast<QObject*>(dialog)->event(event);
            dialog->move(placedPosition(dialog));
            return true;
        }
        case QEvent::WindowTitleChange:
            dialog->update(0, 0, dialog->width(), kCaptionBarHeight);
            return false;
        default:
            return false;
        }
    }
};

// The face and size of the captioned child windows' bars: Tahoma bold, 13 px cell.
QFont captionFont()
{
    constexpr int kCellHeight = 13;
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(200);
    const double ratio = QFontMetricsF(font).height() / 200.0;
    const double cellPerEm = ratio > 0.8 && ratio < 2.0 ? ratio : 1.2;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(kCellHeight / cellPerEm))));
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

QPoint placedPosition(const QWidget* dialog)
{
    // A dialog may sit a little right of centre ("centreOffsetX") or above it
    // ("raiseAboveCentre"); either way it stays on the panel.
    QPoint at = dialogPositionOver(dialog->parentWidget(), dialog->size()) +
                QPoint(dialog->property("centreOffsetX").toInt(), 0);
    at.setY(std::max(0, at.y() - dialog->property("raiseAboveCentre").toInt()));
    return keptOnPanel(dialog->parentWidget(), at, dialog->size());
}

void makePanelDialog(QDialog* dialog)
{
    // Changing the flags re-creates the window; the modality must survive it.
    const Qt::WindowModality modality = dialog->windowModality();
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setWindowModality(modality);
    dialog->setProperty("clientTop", kCaptionBarHeight);
    if (dialog->layout()) {
        const QMargins m = dialog->contentsMargins();
        dialog->setContentsMargins(m.left(), m.top() + kCaptionBarHeight, m.right(), m.bottom());
    }
    dialog->installEventFilter(new CaptionFilter(dialog));
    if (auto* box = qobject_cast<QMessageBox*>(dialog))
        box->setTextFormat(Qt::PlainText);
}

QString plainButtonText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    return shown;
}

void setPlainButtonText(QAbstractButton* button, const QString& text)
{
    const QString shown = plainButtonText(text);
    if (button->text() != shown)
        button->setText(shown);
}

void setStandardButtonTexts(StandardButtonTexts texts) { standardButtonTexts() = std::move(texts); }

void raiseAboveCentre(QDialog* dialog, int pixels)
{
    dialog->setProperty("raiseAboveCentre", pixels);
}

QRect clientRect(const QWidget* dialog)
{
    return QRect(0, kCaptionBarHeight, dialog->width(), std::max(0, dialog->height() - kCaptionBarHeight));
}

QRect clientAreaGlobal(const QWidget* parent)
{
    if (!parent) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry() : QRect();
    }
    const int top = std::clamp(parent->property("clientTop").toInt(), 0, parent->height());
    return QRect(parent->mapToGlobal(QPoint(0, top)), QSize(parent->width(), parent->height() - top));
}

QRect panelArea(const QWidget* widget)
{
    // The window the chain of owners starts from (the main window), not the dialog a
    // dialog was opened from.
    const QWidget* root = widget->window();
    while (root->parentWidget())
        root = root->parentWidget()->window();
    QRect panel = root->geometry();
    // A full-screen panel window is black beyond its 640 x 480 screens.
    panel.setSize(panel.size().boundedTo(QSize(kPanelWidth, kPanelHeight)));
    return panel;
}

QPoint keptOnPanel(const QWidget* opener, QPoint at, QSize size)
{
    // Centred over a small window near the panel's edge, or over a dialog smaller than
    // itself, a large dialog would hang off the screen with its keys out of reach: keep
    // it inside the panel, left and top edges first.
    if (opener) {
        const QRect panel = panelArea(opener);
        if (size.width() <= panel.width() && at.x() + size.width() > panel.right() + 1)
            at.setX(panel.right() + 1 - size.width());
        if (size.height() <= panel.height() && at.y() + size.height() > panel.bottom() + 1)
            at.setY(panel.bottom() + 1 - size.height());
        // A negative place is clamped to the panel's corner (a desktop window may sit
        // anywhere on its screen).
        at.setX(std::max(at.x(), std::max(panel.left(), 0)));
        at.setY(std::max(at.y(), std::max(panel.top(), 0)));
    }
    return at;
}

QPoint dialogPositionOver(const QWidget* parent, QSize size)
{
    return keptOnPanel(parent, centredOver(clientAreaGlobal(parent), size), size);
}

QFont dialogCaptionFont() { return captionFont(); }

void drawDialogCaption(QPainter& p, int width, const QString& caption)
{
    // The same bar as the captioned child windows behind the dialogs.
    const QRect bar(0, 0, width, kCaptionBarHeight);
    p.save();
    p.fillRect(bar, QColor(0x00, 0x00, 0x80));
    p.setPen(Qt::white);
    p.setFont(captionFont());
    p.drawText(bar.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, caption);
    p.restore();
}

} // namespace platform
