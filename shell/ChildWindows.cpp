/*
 * Looks up child window definitions by class name and supplies the factory that builds each
 * widget. Factories set from outside live in one shared map; without an entry there, plainFactory
 * tries the view selection window, then a selection screen, and ends with a plain screen.
 */
#include "shell/ChildWindows.h"

#include "screen/Palette.h"
#include "shell/PlainScreen.h"
#include "shell/SelectionScreens.h"
#include "shell/ViewSelection.h"

#include <QHash>

namespace shell {

const ChildWindowDef* findChildWindowDef(const QString& className)
{
    for (const ChildWindowDef& def : kChildWindows) {
        if (className == QLatin1String(def.className))
            return &def;
    }
    // The dialog owner is kept out of kChildWindows, so it needs its own test; an unknown name
    // gives null.
    if (className == QLatin1String(kDialogOwnerDef.className))
        return &kDialogOwnerDef;
    return nullptr;
}

QColor backgroundColour(Background background)
{
    switch (background) {
    case Background::white:
        return screen::colour::white;
    case Background::lightGrey: // the light grey stock brush
    case Background::silver:
        return screen::colour::silver;
    case Background::black:
        break;
    }
    return screen::colour::black;
}

namespace {

QHash<QString, WindowFactory>& factories()
{
    // Built on first use, so a factory can be set even during static initialisation.
    static QHash<QString, WindowFactory> map;
    return map;
}

QWidget* plainFactory(const ChildWindowDef& def, QWidget* parent)
{
    if (QLatin1String(def.className) == QLatin1String(cls::viewSelection))
        return new ViewSelectionWindow(def, parent);
    if (QWidget* screen = createSelectionScreen(def, parent))
        return screen;
    return new PlainScreen(def, parent);
}

} // namespace

void setWindowFactory(const QString& className, WindowFactory factory)
{
    factories().insert(className, std::move(factory));
}

WindowFactory windowFactory(const QString& className)
{
    auto it = factories().constFind(className);
    // An empty function counts as no factory.
    if (it != factories().constEnd() && *it)
        return *it;
    return plainFactory;
}

void clearWindowFactories()
{
    factories().clear();
}

} // namespace shell
