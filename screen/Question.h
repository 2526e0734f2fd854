#pragma once
// A question for the program's one message box (screen/MessageBox.h).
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

} // namespace screen
