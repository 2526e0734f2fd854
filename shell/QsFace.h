#pragma once
#include <QImage>

namespace shell {

// The QS (auto-start status) button's face, 44 x 40, the program's own picture.
QImage quickStatusFace();

} // namespace shell
