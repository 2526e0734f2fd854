#pragma once
// Message boxes with the program's fixed captions. They are modal and run a nested
// event loop, in which the timers keep firing, as on the panel.
#include <QMessageBox>

namespace screen {

QMessageBox::StandardButton messageBox(QWidget* parent, const QString& text, const QString& caption,
                                       QMessageBox::StandardButtons buttons, QMessageBox::Icon icon);

// The card's text for a message box's standard button (Yes 134, No 135, CANCEL 10,
// RETRY 524); empty for the others (OK) and where the card has none. The shell hands
// it to platform::setStandardButtonTexts.
QString standardButtonText(int standardButton);

} // namespace screen
