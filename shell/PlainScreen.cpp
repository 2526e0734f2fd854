/*
 * Fills a child window with its background colour and, when captioned, a caption bar; painting and
 * clientRect() both split the widget by captioned_.
 */
#include "shell/PlainScreen.h"

#include "screen/Draw.h"

#include <QEvent>
#include <QFont>
#include <QPainter>

namespace shell {

PlainScreen::PlainScreen(const ChildWindowDef& def, QWidget* parent)
    : QWidget(parent), captioned_(def.captioned), background_(backgroundColour(def.background))
{
    // Qt no longer clears the widget before a paint, so paintEvent has to cover the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect PlainScreen::clientRect() const
{
    return rect().adjusted(0, captioned_ ? kCaptionHeight : 0, 0, 0);
}

bool PlainScreen::event(QEvent* e)
{
    // paintEvent reads windowTitle() afresh, so a new title needs only the caption strip
    // repainted.
    if (e->type() == QEvent::WindowTitleChange && captioned_)
        update(0, 0, width(), kCaptionHeight);
    return QWidget::event(e);
}

void PlainScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(clientRect(), background_);
    if (captioned_)
        screen::paintCaptionBar(p, width(), windowTitle());
}

} // namespace shell
