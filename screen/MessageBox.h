#pragma once
// The program's one question dialog and message box. They are modal and run a nested
// event loop, in which the timers keep firing, as on the panel.
#include <QMessageBox>
#include <QString>

namespace screen {

struct Question {
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The box's object name, by which the shell and the tests find it; empty: the
    // caption without its blanks.
    QString name;
};

// Every box of the program goes through here; returns the button pressed.
QMessageBox::StandardButton ask(QWidget* parent, const Question& q);

// A box named "MessageBox" (the boxes of the program's fixed captions).
QMessageBox::StandardButton messageBox(QWidget* parent, const QString& text, const QString& caption,
                                       QMessageBox::StandardButtons buttons, QMessageBox::Icon icon);

// The card's text for a message box's standard button (Yes 134, No 135, CANCEL 10,
// RETRY 524); empty for the others (OK) and where the card has none. The shell hands
// it to platform::setStandardButtonTexts.
QString standardButtonText(int standardButton);

} // namespace screen
