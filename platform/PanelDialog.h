#pragma once
// Dialogs and message boxes as the panel shows them. The panel has no window manager
// (linuxfb, eglfs), so a top-level dialog would show no title bar at all: every dialog
// is frameless and draws its caption (its window title) in a bar of
// kCaptionBarHeight across its top, on the panel and on a desktop alike.
#include "platform/WindowMetrics.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QAbstractButton;
class QDialog;
class QFont;
class QPainter;
class QWidget;

namespace platform {

// Makes `dialog` (a QDialog, or a QMessageBox, which stays one) frameless and captioned,
// keeping its modality. Call once, before it is shown. A message box shows its text as
// plain text: texts come from the storage card, and a translation with a '<' must not
// turn into markup. Afterwards:
// - the bar shows the window title, repainted when the title changes;
// - a dialog laid out by a layout (a message box) keeps its contents below the bar;
//   a dialog placed from a template places its children with belowCaption() and takes
//   its size from withCaption(); its paintEvent draws into clientOrigin();
// - a dialog whose "centreOffsetX" property is set sits that many pixels right of centre;
// - each time it is shown it is centred over its parent's client area (the primary
//   screen without a parent), a negative coordinate clamped to 0;
// - its own "clientTop" property tells a box opened over it where its client area is;
// - a "raiseAboveCentre" property (pixels) places it that much above the centre.
void makePanelDialog(QDialog* dialog);
// The texts a message box's standard buttons (QMessageBox::StandardButton: Yes, No,
// Cancel, Retry...) show, in the panel's language; empty keeps Qt's own. The shell
// installs the card's; a box takes them each time it is shown.
using StandardButtonTexts = std::function<QString(int standardButton)>;
void setStandardButtonTexts(StandardButtonTexts texts);

// A dialog that sits `pixels` higher than centred over its parent (never above the
// top of the screen).
void raiseAboveCentre(QDialog* dialog, int pixels);
// Where a panel dialog goes when it is shown: over its parent, raised as it asks.
QPoint placedPosition(const QWidget* dialog);

// The window size of a captioned dialog whose client area is `client`.
inline QSize withCaption(QSize client) { return QSize(client.width(), client.height() + kCaptionBarHeight); }
// A rectangle given in the client area, in the dialog's own coordinates.
inline QRect belowCaption(QRect client) { return client.translated(0, kCaptionBarHeight); }
inline QPoint clientOrigin() { return QPoint(0, kCaptionBarHeight); }
// The client area of a captioned dialog, in its own coordinates.
QRect clientRect(const QWidget* dialog);

// The client area of `parent` in global coordinates: below its caption bar when it has
// one (its "clientTop" property); the primary screen without a parent.
QRect clientAreaGlobal(const QWidget* parent);
// The panel's screen in global coordinates: the top-left 640 x 480 of the window at
// the root of `widget`'s owners (the main window), whatever dialogs lie between.
QRect panelArea(const QWidget* widget);
// A dialog of `size` at global `at`, moved as little as it takes to lie on the panel of
// `opener` (unchanged without an opener, or when it is larger than the panel).
QPoint keptOnPanel(const QWidget* opener, QPoint at, QSize size);
// Where a dialog of `size` goes over `parent`: centred, then kept inside the panel.
QPoint dialogPositionOver(const QWidget* parent, QSize size);

// A text of the storage card on a button, as it stands: an '&' is shown, not taken as
// a shortcut marker (it is doubled). Sets it only when it differs.
QString plainButtonText(const QString& text);
void setPlainButtonText(QAbstractButton* button, const QString& text);

// The bar itself, across the top of a window of `width`; the caption is drawn in
// `dialogCaptionFont()` within 3 pixels of either end.
void drawDialogCaption(QPainter& p, int width, const QString& caption);
QFont dialogCaptionFont();

} // namespace platform
