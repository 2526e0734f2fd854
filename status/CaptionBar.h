#pragma once
// Captioned windows draw their own caption bar (a child widget has no title bar).
// The window's rectangle includes the bar; its client area starts below it.
#include <QString>

class QPainter;

namespace status {

constexpr int kCaptionHeight = 20;

// Draws the bar across the top of a window of the given width.
void drawCaptionBar(QPainter& p, int width, const QString& title);

} // namespace status
