#pragma once
// Screens keep the button faces they load for as long as they live. After a language
// change they load them again: each screen connects to reloadRequested() of
// buttonFaces() and reloads its faces (with text::loadButtonBitmap) in the slot.
#include <QObject>

namespace text {

class ButtonFaceNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void reloadRequested();
};

ButtonFaceNotifier* buttonFaces();

// Asks every screen to reload its button faces (after each language change).
void reloadButtonBitmaps();

} // namespace text
