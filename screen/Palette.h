#pragma once
// The panel's named colours, as the screens give them in #RRGGBB.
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
// The dialogs' face (the system button-face and menu colour of the panel).
inline const QColor buttonFace{0xC0, 0xC0, 0xC0};
inline const QColor navy{0x00, 0x00, 0x64};
inline const QColor disabledGrey{0x80, 0x80, 0x80};
inline const QColor darkGrey{0x64, 0x64, 0x64};
inline const QColor valueBlue{0x32, 0x00, 0xFA};

} // namespace screen::colour
