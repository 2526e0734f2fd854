#pragma once
// The panel's named colours, as the screens give them in #RRGGBB. A screen that needs
// a colour adds it here, never in its own file.
#include <QColor>

namespace screen::colour {

inline QColor rgb(unsigned value) { return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF); }

inline const QColor black{0x00, 0x00, 0x00};
inline const QColor white{0xFF, 0xFF, 0xFF};
inline const QColor red{0xFF, 0x00, 0x00};
inline const QColor green{0x00, 0xFF, 0x00};
inline const QColor blue{0x00, 0x00, 0xFF};
inline const QColor yellow{0xFF, 0xFF, 0x00};
inline const QColor cyan{0x00, 0xFF, 0xFF};
inline const QColor midGreen{0x00, 0xC8, 0x00};
inline const QColor olive{0xC8, 0xC8, 0x00};
inline const QColor lineGrey{0xAF, 0xAF, 0xAF};
inline const QColor captionBlue{0x00, 0x00, 0x80};
// Auto-start: the timeline's background, its outlines and the unload bar's active part.
inline const QColor timelineBackground{0x28, 0x28, 0x28};
inline const QColor timelineGrey{0x60, 0x60, 0x60};
inline const QColor amber{0xFF, 0xA5, 0x00};
// The marks of the selected pair of the bracketed moisture control.
inline const QColor markRed{0xFA, 0x00, 0x00};
// The face of dialogs and their controls.
inline const QColor dialogGrey{0xC0, 0xC0, 0xC0};
inline const QColor disabledText{0x80, 0x80, 0x80};
// The data log screens (status chart, graph traces and their labels).
inline const QColor magenta{0xFF, 0x00, 0xFF};
inline const QColor maroon{0x96, 0x00, 0x00};
inline const QColor pineGreen{0x00, 0x50, 0x00};
inline const QColor lightOrange{0xFF, 0x80, 0x40};
inline const QColor brown{0xC8, 0x69, 0x32};
inline const QColor teal{0x00, 0xC8, 0xC8};
inline const QColor plum{0xC8, 0x00, 0xC8};

// Reds and oranges.
inline const QColor darkRed{0xC8, 0x00, 0x00};
inline const QColor deepRed{0xAF, 0x00, 0x00};
inline const QColor orange{0xC8, 0x64, 0x00};
// Greens.
inline const QColor brightGreen{0x00, 0xFA, 0x00};
inline const QColor limeGreen{0x64, 0xFF, 0x00};
inline const QColor forestGreen{0x00, 0x7D, 0x00};
inline const QColor darkGreen{0x11, 0x7D, 0x0A};
inline const QColor shadowGreen{0x14, 0x32, 0x14};
// Blues and violets.
inline const QColor brightBlue{0x00, 0x00, 0xFA};
inline const QColor mediumBlue{0x00, 0x00, 0xC8};
inline const QColor darkBlue{0x00, 0x00, 0x96};
inline const QColor midnightBlue{0x00, 0x00, 0x64};
inline const QColor indigo{0x10, 0x00, 0xC0};
inline const QColor violetBlue{0x32, 0x00, 0xFA};
inline const QColor purple{0xB0, 0x00, 0xFF};
// Greys: the dialogs' and panels' face, their sunken edge, the dividers of the right
// panel's views and the warning window's ground.
inline const QColor silver{0xC0, 0xC0, 0xC0};
inline const QColor shadowGrey{0x80, 0x80, 0x80};
inline const QColor dividerGrey{0x96, 0x96, 0x96};
inline const QColor darkGrey{0x64, 0x64, 0x64};
// The shaded caption bar of the warning window and its help, left to right.
inline const QColor captionShadeLeft{0x0A, 0x24, 0x6A};
inline const QColor captionShadeRight{0x3A, 0x6E, 0xA5};
// A pressed button's face: the shade laid over it, the ground it sinks into, and its
// shadow and light edges.
inline const QColor pressedShade{0x00, 0x00, 0x00, 70};
inline const QColor pressedGround{0x40, 0x40, 0x40};
inline const QColor pressedShadowEdge{0x20, 0x20, 0x20};
inline const QColor pressedLightEdge{0xE0, 0xE0, 0xE0};
// A locked button's face: the veil over its greyed picture and the padlock.
inline const QColor lockedVeil{0xFF, 0xFF, 0xFF, 90};
inline const QColor padlockDark{0x30, 0x30, 0x30};
inline const QColor padlockBrass{0xC8, 0x96, 0x00};

} // namespace screen::colour
