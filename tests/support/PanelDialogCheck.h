#pragma once
// What every dialog and message box must look like on a panel without a window
// manager: frameless, modal, its caption drawn in the bar at its top, its contents
// below the bar, centred over its parent's client area and never at a negative
// coordinate. Header only; include with ${CMAKE_SOURCE_DIR}/tests/support.
#include "platform/PanelDialog.h"

#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <string>

namespace paneltest {

inline const QColor kBarColour(0x00, 0x00, 0x80);

// The dialog drawn as the screen would show it.
inline QImage shotOf(QWidget* w)
{
    QImage shot(w->size(), QImage::Format_RGB32);
    shot.fill(QColor(0xFF, 0x00, 0xFF));
    w->render(&shot);
    return shot;
}

// The bar alone with `caption`, for comparison.
inline QImage barWith(int width, const QString& caption)
{
    QImage bar(width, platform::kCaptionBarHeight, QImage::Format_RGB32);
    bar.fill(QColor(0xFF, 0x00, 0xFF));
    QPainter p(&bar);
    platform::drawDialogCaption(p, width, caption);
    return bar;
}

// Everything wrong with a shown dialog, or "" when it is a proper panel dialog.
inline std::string panelDialogProblems(QDialog* dialog, const QString& caption)
{
    std::string out;
    auto fail = [&](const std::string& what) { out += what + "; "; };
    const int h = platform::kCaptionBarHeight;
    if (!dialog->isWindow())
        fail("not a top-level window");
    if (!(dialog->windowFlags() & Qt::FramelessWindowHint))
        fail("has a frame");
    if (dialog->windowModality() == Qt::NonModal)
        fail("not modal");
    if (dialog->windowTitle() != caption)
        fail("title is \"" + dialog->windowTitle().toStdString() + "\"");

    const QImage shot = shotOf(dialog);
    for (int y = 0; y < h; ++y)
        for (int x : {0, dialog->width() - 1})
            if (shot.pixelColor(x, y) != kBarColour)
                fail("bar colour missing at " + std::to_string(x) + "," + std::to_string(y));
    if (shot.pixelColor(dialog->width() - 1, h) == kBarColour)
        fail("the bar reaches below its height");
    if (shot.copy(0, 0, dialog->width(), h) != barWith(dialog->width(), caption))
        fail("the bar does not show the caption \"" + caption.toStdString() + "\"");

    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(dialog) && child->geometry().top() < h)
            fail("\"" + child->objectName().toStdString() + "\" (" + child->metaObject()->className() +
                 ") reaches into the bar");

    const QPoint expected = platform::placedPosition(dialog);
    if (dialog->pos() != expected)
        fail("at " + std::to_string(dialog->x()) + "," + std::to_string(dialog->y()) + " instead of " +
             std::to_string(expected.x()) + "," + std::to_string(expected.y()));
    if (dialog->x() < 0 || dialog->y() < 0)
        fail("at a negative coordinate");
    return out;
}

} // namespace paneltest
