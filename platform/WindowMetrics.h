#pragma once
// Window measures shared by every screen and dialog: the one conversion from dialog
// units to pixels, the height of the caption bar that captioned child windows draw
// themselves, and where a dialog goes over its parent.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace platform {

// About 1.8 px per horizontal and 1.75 px per vertical dialog unit: every dialog
// template then fits the 640 x 480 panel together with the pixel-placed drawings in it.
constexpr int kDluNumX = 9, kDluDenX = 5; // 1.8
constexpr int kDluNumY = 7, kDluDenY = 4; // 1.75

constexpr int dluToPxX(int dlu) { return (dlu * kDluNumX + kDluDenX / 2) / kDluDenX; }
constexpr int dluToPxY(int dlu) { return (dlu * kDluNumY + kDluDenY / 2) / kDluDenY; }
inline QRect dluRect(int x, int y, int w, int h)
{
    return QRect(dluToPxX(x), dluToPxY(y), dluToPxX(w), dluToPxY(h));
}
inline QSize dluSize(int w, int h) { return QSize(dluToPxX(w), dluToPxY(h)); }

// The panel's screen.
constexpr int kPanelWidth = 640, kPanelHeight = 480;

// Qt draws no title bar on a child widget; captioned child windows draw their own bar
// of this height at the top of their rectangle, and their client area starts below it.
constexpr int kCaptionBarHeight = 20;

// Top-left corner (global coordinates) of a dialog of `size` centred over a parent
// client area given in global coordinates; a negative coordinate becomes 0.
inline QPoint centredOver(const QRect& parentClientGlobal, const QSize& size)
{
    int x = parentClientGlobal.x() + (parentClientGlobal.width() - size.width()) / 2;
    int y = parentClientGlobal.y() + (parentClientGlobal.height() - size.height()) / 2;
    return QPoint(x < 0 ? 0 : x, y < 0 ? 0 : y);
}

} // namespace platform
