#pragma once
// The card's pictures, drawn with QPainter: button faces at the size each screen uses
// them, warning help pictures and the four rear-discharge pictures.
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace card {

// Registers Tahoma (fonts-wine) with the font database once and returns the family
// to draw with; DejaVu Sans when Tahoma is not installed.
QString faceFamily();
QFont faceFont(int pixelHeight, int weight);

// The size at which the screens draw button face `entry` (1 to 77).
QSize buttonFaceSize(int entry);
// Entries 74 to 77 are pictures of the warning help dialog, not buttons.
bool isRearDischargePicture(int entry);

// A button face with its label ("|" breaks lines; long labels are wrapped and the font
// made smaller until the label fits).
QImage drawButtonFace(int entry, const QString& label);
// Whether the label fits its face (and a warning title its picture's band) at the
// smallest font, 8 px; one that does not runs over the face's edges.
bool buttonLabelFits(int entry, const QString& label);
bool warningTitleFits(const QString& title);

inline constexpr int kWarningPictureWidth = 500;
inline constexpr int kWarningPictureHeight = 400;

// The help picture of a warning: its code and text at the top, a drawing of `kind`
// below. Unknown kinds draw the general warning sign.
QImage drawWarningPicture(const QString& kind, const QString& code, const QString& title);
// Rear-discharge picture 0 to 3: the discharge hopper filling up to its sensor.
// The help dialog draws it at (10, 0) and repaints only (150, 20)-(400, 150) of its
// client area for the animation: all that changes lies in this strip.
inline constexpr QRect kRearDischargeStrip{QPoint(140, 20), QPoint(389, 149)};
QImage drawRearDischarge(int frame);

} // namespace card
