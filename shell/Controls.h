#pragma once
// Controls are found by their id: a control's objectName is its id in decimal.
// Lookups also accept the hexadecimal spelling ("0x8801") that some screens use.
#include <QString>

class QAbstractButton;
class QWidget;

namespace shell {

QString controlName(int id);

// The button with that id below root (any depth), or null.
QAbstractButton* findControl(const QWidget* root, int id);

// The child window of that class below root, or null.
QWidget* findWindow(const QWidget* root, const QString& className);

} // namespace shell
