/*
 * Looks widgets up by object name, at any depth below a root; a null root or no match gives null.
 */
#include "shell/Controls.h"

#include <QAbstractButton>
#include <QWidget>

namespace shell {

QString controlName(int id)
{
    return QString::number(id);
}

QAbstractButton* findControl(const QWidget* root, int id)
{
    if (!root)
        return nullptr;
    // Id 0x880A is tried as "34826", "0x880A", then "0x880a"; the replace restores the prefix that
    // toUpper has changed.
    const QString names[] = {QString::number(id), QStringLiteral("0x%1").arg(id, 4, 16, QChar('0')).toUpper().replace("0X", "0x"),
                             QStringLiteral("0x%1").arg(id, 4, 16, QChar('0'))};
    for (const QString& name : names) {
        if (auto* button = root->findChild<QAbstractButton*>(name))
            return button;
    }
    return nullptr;
}

QWidget* findWindow(const QWidget* root, const QString& className)
{
    if (!root)
        return nullptr;
    return root->findChild<QWidget*>(className);
}

} // namespace shell
