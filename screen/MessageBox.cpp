/*
 * Builds a message box on the stack, prepares it as a panel dialog and blocks in exec() until it
 * closes, then returns exec()'s result as the button.
 */
#include "MessageBox.h"

#include "PanelDialog.h"

namespace screen {

QMessageBox::StandardButton messageBox(QWidget* parent, const QString& text, const QString& caption,
                                       QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(Qt::ApplicationModal);
    platform::makePanelDialog(&box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace screen
