#pragma once
// Message boxes with the program's fixed captions. They are modal and run a nested
// event loop, in which the timers keep firing, as on the panel.
#include <QMessageBox>

namespace screen {

QMessageBox::StandardButton messageBox(QWidget* parent, const QString& text, const QString& caption,
                                       QMessageBox::StandardButtons buttons, QMessageBox::Icon icon);

} // namespace screen
