#pragma once
// An owner-drawn picture button: it copies its face into its rectangle. While held it
// shows a pressed face, and while locked a locked face; both are drawn here from the
// face, so every language's picture gets them without pictures of its own.
#include <QAbstractButton>
#include <QImage>

#include <functional>

namespace shell {

class FaceButton : public QAbstractButton {
    Q_OBJECT
public:
    FaceButton(int id, QWidget* parent);

    int id() const { return id_; }
    void setFace(const QImage& face);
    // A face of the current language's button pictures, loaded again after every
    // language change.
    void setFaceEntry(int entry);
    const QImage& face() const { return face_; }
    void setLocked(bool locked);
    // Where the locked state is read at every paint (replaces setLocked).
    void setLockedSource(std::function<bool()> source) { lockedSource_ = std::move(source); update(); }
    bool locked() const { return lockedSource_ ? lockedSource_() : locked_; }

    // What the button draws in its current state (for the paint and for tests).
    QImage currentFace() const;

    static QImage pressedFace(const QImage& face, const QSize& size);
    static QImage lockedFace(const QImage& face, const QSize& size);

protected:
    void paintEvent(QPaintEvent*) override;
    QSize sizeHint() const override { return size(); }

private:
    void reloadFace();
    // The faces fitted to the button, made when first drawn and kept until the face
    // or the size changes: a paint then only copies.
    struct Fitted {
        QSize size;
        QImage normal, pressed, locked;
    };
    mutable Fitted fitted_;

    int id_;
    int faceEntry_ = 0;
    QImage face_;
    bool locked_ = false;
    std::function<bool()> lockedSource_;
};

} // namespace shell
