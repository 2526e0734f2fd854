/*
 * Passes the shell's message boxes on to the screen folder's routine; the text comes before the
 * caption.
 */
#include "shell/Messages.h"

#include "screen/MessageBox.h"

namespace shell {

QMessageBox::StandardButton messageBox(QWidget* parent, const QString& text, const QString& caption,
                                       QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)
{
    return screen::messageBox(parent, text, caption, buttons, icon);
}

} // namespace shell
