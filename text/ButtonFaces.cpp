/*
 * Creates the shared notifier on first use and emits its reload signal.
 */
#include "text/ButtonFaces.h"

namespace text {

ButtonFaceNotifier* buttonFaces()
{
    static ButtonFaceNotifier notifier;
    return &notifier;
}

void reloadButtonBitmaps()
{
    Q_EMIT buttonFaces()->reloadRequested();
}

} // namespace text
