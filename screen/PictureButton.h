#pragma once
// The owner-drawn picture button of every screen: it copies its face into its
// rectangle. While held it shows a pressed face, and while locked a locked face; both
// are drawn here from the face, so every language's picture gets them without
// pictures of its own.
#include <QImage>
#include <QPushButton>

#include <cstdint>
#include <functional>

namespace screen {

class PictureButton : public QPushButton {
    Q_OBJECT
public:
    PictureButton(int id, QWidget* parent);
    // A button with face `faceEntry` of the current language's button pictures.
    PictureButton(int id, int faceEntry, QWidget* parent);

    int id() const { return id_; }

    // A face of the current language's button pictures, loaded again after every
    // language change.
    void setFaceEntry(int entry);
    int faceEntry() const { return faceEntry_; }
    // A face of the program's own (it has no language; replaces the face entry).
    void setFace(const QImage& face);
    // The picture the button was given or the card holds; null when the card has it
    // in no language (the button then shows a plain face with the picture's name).
    const QImage& face() const { return face_; }
    // Loads the face entry again.
    void reloadFace();

    // How a face of another size than the button fills it: scaled smoothly to the
    // rectangle; scaled pixel by pixel (as the settings dialogs stretch theirs); or
    // copied at its own size into the top-left corner, the rest showing what lies
    // beneath (as the auto-start wizard's buttons draw the faces of other screens).
    enum class Fit : uint8_t { scaled, scaledSharp, atCorner };
    void setFit(Fit fit);

    void setLocked(bool locked);
    // Where the locked state is read at every paint (replaces setLocked).
    void setLockedSource(std::function<bool()> source);
    bool locked() const { return lockedSource_ ? lockedSource_() : locked_; }

    // When set, the button acts when touched rather than when released: this runs
    // once the press has been delivered, with the button given back its face first.
    std::function<void()> onPress;

    // What the button draws in its current state (for the paint and for tests).
    QImage currentFace() const;

    static QImage fittedFace(const QImage& face, const QSize& size, Fit fit = Fit::scaled);
    static QImage pressedFace(const QImage& face, const QSize& size, Fit fit = Fit::scaled);
    static QImage lockedFace(const QImage& face, const QSize& size, Fit fit = Fit::scaled);

protected:
    void paintEvent(QPaintEvent*) override;
    QSize sizeHint() const override { return size(); }

private:
    // The face drawn: the picture, or the plain face of a picture the card lacks.
    const QImage& shownFace() const;
    void showFace(const QImage& face, const QImage& plain);

    // The faces fitted to the button, made when first drawn and kept until the face
    // or the size changes: a paint then only copies.
    struct Fitted {
        QSize size;
        QImage normal, pressed, locked;
    };
    mutable Fitted fitted_;
    QImage plain_;

    int id_;
    int faceEntry_ = 0;
    Fit fit_ = Fit::scaled;
    QImage face_;
    bool locked_ = false;
    std::function<bool()> lockedSource_;
};

} // namespace screen
