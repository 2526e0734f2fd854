#include "ButtonFaces.h"

namespace text {

ButtonFaceNotifier* buttonFaces()
{
    static ButtonFaceNotifier notifier;
    return &notifier;
}

void reloadButtonBitmaps()
{
    emit buttonFaces()->reloadRequested();
}

} // namespace text
