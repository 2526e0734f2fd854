#include "screen/HelpBox.h"

#include "platform/PanelDialog.h"
#include "text/Text.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QScroller>
#include <QTextEdit>

#include <algorithm>

namespace screen {

namespace {

// Puts `replacement` where `widget` sits in `layout` or one of its sub-layouts.
bool replaceInLayout(QLayout* layout, QWidget* widget, QWidget* replacement)
{
    if (!layout)
        return false;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        const int index = grid->indexOf(widget);
        if (index >= 0) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            grid->addWidget(replacement, row, column, rows, columns);
            return true;
        }
    } else if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
        const int index = box->indexOf(widget);
        if (index >= 0) {
            box->insertWidget(index, replacement, 1);
            return true;
        }
    }
    for (int i = 0; i < layout->count(); ++i)
        if (replaceInLayout(layout->itemAt(i)->layout(), widget, replacement))
            return true;
    return false;
}

} // namespace

HelpBox::HelpBox(const QString& caption, const QString& text, QMessageBox::StandardButtons buttons, QWidget* parent)
    : QMessageBox(QMessageBox::NoIcon, caption, text, buttons, parent)
{
    platform::makePanelDialog(this);
    // The message box's own label grows with its text; the text is shown in a view that
    // scrolls instead, and text() still says what the box shows.
    view_ = new QTextEdit(this);
    view_->setObjectName(QStringLiteral("helpText"));
    view_->setReadOnly(true);
    view_->setTextInteractionFlags(Qt::NoTextInteraction);
    view_->setFrameStyle(QFrame::NoFrame);
    view_->setLineWrapMode(QTextEdit::WidgetWidth);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setPlainText(text);
    QPalette pal = view_->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Window));
    view_->setPalette(pal);
    // A drag of the finger scrolls (the panel's touches arrive as the left button).
    QScroller::grabGesture(view_->viewport(), QScroller::LeftMouseButtonGesture);
    if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        if (replaceInLayout(layout(), label, view_))
            label->hide();
    }
}

void HelpBox::showEvent(QShowEvent* e)
{
    QMessageBox::showEvent(e);
    fit();
}

bool HelpBox::event(QEvent* e)
{
    const bool handled = QMessageBox::event(e);
    // The message box sizes itself again on these; the help box keeps to the panel.
    switch (e->type()) {
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        if (isVisible())
            fit();
        break;
    default:
        break;
    }
    return handled;
}

void HelpBox::fit()
{
    if (fitting_ || !layout())
        return;
    fitting_ = true;
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    // The text's height at the width it gets, then everything else of the box.
    const int textWidth = kWidth - margins.left() - margins.right() - view_->verticalScrollBar()->sizeHint().width() - 4;
    view_->document()->setTextWidth(textWidth);
    const int textHeight = static_cast<int>(view_->document()->size().height()) + 2 * view_->frameWidth() + 2;
    // Everything else of the box: its layout's height without the view's.
    const int others = layout()->totalMinimumSize().height() - view_->minimumHeight();
    const int viewHeight = std::max(40, std::min(textHeight, kMaxHeight - others));
    // Only what changes is set: each change asks for a new layout, which comes back here.
    if (view_->minimumHeight() != viewHeight || view_->maximumHeight() != viewHeight)
        view_->setFixedHeight(viewHeight);
    const QSize size(kWidth, std::min(kMaxHeight, others + viewHeight));
    if (minimumSize() != size || maximumSize() != size)
        setFixedSize(size);
    // It was placed at its size before the text was fitted: a tall box over a low opener
    // would hang below the panel.
    if (parentWidget() && isWindow()) {
        const QPoint at = platform::keptOnPanel(parentWidget(), pos(), size);
        if (at != pos())
            move(at);
    }
    fitting_ = false;
}

QMessageBox::StandardButton showHelpText(QWidget* owner, const QString& caption, QString text,
                                         QMessageBox::StandardButtons buttons, const QString& name)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    HelpBox box(caption, text, buttons, owner);
    box.setObjectName(name);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void showHelpFile(QWidget* owner, const char* fileName, int captionString, int limit)
{
    showHelpText(owner, text::fetchText(captionString), text::readHelpFile(fileName, limit));
}

} // namespace screen
