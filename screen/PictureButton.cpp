/*
 * Paints a push button from one picture in three looks. A face arrives through setFace, or through
 * reloadFace from a face entry, and showFace stores it and drops the copies fitted so far. At a
 * paint, currentFace picks locked before pressed before normal, has the matching static function
 * draw that look and keeps it in fitted_ for later paints. That store is emptied whenever the
 * face, the fit or the size changes.
 */
#include "screen/PictureButton.h"

#include "text/ButtonFaces.h"
#include "screen/Helpers.h"
#include "screen/Palette.h"
#include "text/Text.h"

#include <QPainter>
#include <QTimer>

namespace screen {

PictureButton::PictureButton(int id, QWidget* parent) : QPushButton(parent), id_(id)
{
    setObjectName(controlName(id));
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    // A button without a face entry hears this signal too; reloadFace then returns early, so a
    // picture given by setFace stays.
    connect(text::buttonFaces(), &text::ButtonFaceNotifier::reloadRequested, this, &PictureButton::reloadFace);
    connect(this, &QAbstractButton::pressed, this, [this] {
        if (!onPress)
            return;
        // The command opens a dialog or leaves the screen: run it once the press has
        // been delivered, and give the button back its face first, as a dialog takes
        // the finger's press away.
        QTimer::singleShot(0, this, [this] {
            setDown(false);
            // Checked again because the handler may have been cleared since the press. With `this`
            // as the timer's context, a button destroyed meanwhile runs nothing.
            if (onPress)
                onPress();
        });
    });
}

PictureButton::PictureButton(int id, int faceEntry, QWidget* parent) : PictureButton(id, parent)
{
    setFaceEntry(faceEntry);
}

void PictureButton::setFace(const QImage& face)
{
    // Without an entry, the next language change cannot overwrite this picture.
    faceEntry_ = 0;
    showFace(face, QImage());
}

void PictureButton::showFace(const QImage& face, const QImage& plain)
{
    // A language change brings most buttons the picture they have: their fitted faces
    // stay, and they are not painted again.
    if (face == face_ && plain == plain_)
        return;
    face_ = face;
    plain_ = plain;
    fitted_ = Fitted{};
    update();
}

void PictureButton::setFaceEntry(int entry)
{
    faceEntry_ = entry;
    reloadFace();
}

void PictureButton::reloadFace()
{
    if (faceEntry_ <= 0)
        return;
    const QImage face = text::loadButtonBitmap(faceEntry_);
    // The plain face is loaded only when the picture is missing, so a real picture comes with a
    // null plain one.
    showFace(face, face.isNull() ? text::loadButtonFace(faceEntry_) : QImage());
}

void PictureButton::setLocked(bool locked)
{
    if (locked_ == locked)
        return;
    locked_ = locked;
    update();
}

void PictureButton::setLockedSource(std::function<bool()> source)
{
    lockedSource_ = std::move(source);
    // Two functions cannot be compared, so this repaints every time. A later change in the
    // source's answer does not repaint by itself: it shows at the next paint.
    update();
}

const QImage& PictureButton::shownFace() const { return face_.isNull() ? plain_ : face_; }

void PictureButton::setFit(Fit fit)
{
    if (fit_ == fit)
        return;
    fit_ = fit;
    fitted_ = Fitted{};
    update();
}

QImage PictureButton::fittedFace(const QImage& face, const QSize& size, Fit fit)
{
    if (face.isNull() || size.isEmpty())
        return {};
    if (fit != Fit::scaled && face.size() != size) {
        QImage out(size, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        // At the corner, a larger face is cut off and a smaller one leaves transparent pixels
        // around it. The other case stretches without the smooth-transform hint, which keeps pixel
        // edges hard.
        if (fit == Fit::atCorner)
            p.drawImage(QPoint(0, 0), face);
        else
            p.drawImage(out.rect(), face);
        return out;
    }
    // A face of the right size only changes format, whatever the fit.
    if (face.size() == size)
        return face.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return face.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage PictureButton::pressedFace(const QImage& face, const QSize& size, Fit fit)
{
    if (face.isNull() || size.isEmpty())
        return {};
    // The face sinks: shifted down-right by two pixels, a little darker, with the
    // shadow edge of a pushed-in key along the top and left.
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(colour::pressedGround);
    QPainter p(&out);
    // The shift pushes the face's last two rows and columns out: a 100x40 button shows 98x38
    // pixels of it.
    p.drawImage(QPoint(2, 2), fittedFace(face, size, fit));
    p.fillRect(out.rect(), colour::pressedShade);
    // A two-pixel pen centred on 1 covers pixels 0 and 1, the strip the shifted face leaves free.
    p.setPen(QPen(colour::pressedShadowEdge, 2));
    p.drawLine(1, 1, size.width() - 1, 1);
    p.drawLine(1, 1, 1, size.height() - 1);
    p.setPen(QPen(colour::pressedLightEdge, 1));
    p.drawLine(0, size.height() - 1, size.width() - 1, size.height() - 1);
    p.drawLine(size.width() - 1, 0, size.width() - 1, size.height() - 1);
    return out;
}

QImage PictureButton::lockedFace(const QImage& face, const QSize& size, Fit fit)
{
    if (face.isNull() || size.isEmpty())
        return {};
    // Greyed out, with a padlock at the right end, so the operator sees at once why
    // the button does nothing.
    QImage grey = fittedFace(face, size, fit)
                      .convertToFormat(QImage::Format_Grayscale8)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&grey);
    p.fillRect(grey.rect(), colour::lockedVeil);
    const int h = size.height();
    // For a height of 40, lockH is 24 and lockW 18; the body is 14 high and starts at 17, and the
    // shackle's box starts 9 above it, at 8.
    const int lockH = qMax(8, h * 6 / 10);
    const int lockW = lockH * 3 / 4;
    const QRect body(size.width() - lockW - 4, (h - lockH) / 2 + lockH * 2 / 5, lockW, lockH * 3 / 5);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour::padlockDark, qMax(2, lockW / 6)));
    p.setBrush(Qt::NoBrush);
    const int shackleW = lockW * 2 / 3;
    // Qt counts angles in sixteenths of a degree, so this is the upper half circle.
    p.drawArc(QRect(body.center().x() - shackleW / 2, body.top() - lockH * 2 / 5, shackleW, lockH * 3 / 5), 0, 180 * 16);
    p.setPen(QPen(colour::padlockDark, 1));
    p.setBrush(colour::padlockBrass);
    p.drawRoundedRect(body, 2, 2);
    p.setBrush(colour::padlockDark);
    p.drawEllipse(QPointF(body.center().x() + 0.5, body.center().y()), lockW / 8.0 + 1, lockW / 8.0 + 1);
    return grey;
}

QImage PictureButton::currentFace() const
{
    const QImage& face = shownFace();
    if (face.isNull())
        return {};
    if (fitted_.size != size())
        fitted_ = Fitted{size(), {}, {}, {}};
    const auto made = [&](QImage& slot, QImage (*make)(const QImage&, const QSize&, Fit)) -> const QImage& {
        if (slot.isNull())
            slot = make(face, size(), fit_);
        return slot;
    };
    if (locked())
        return made(fitted_.locked, &PictureButton::lockedFace);
    if (isDown())
        return made(fitted_.pressed, &PictureButton::pressedFace);
    return made(fitted_.normal, &PictureButton::fittedFace);
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QImage img = currentFace();
    if (img.isNull()) {
        // No picture at all: the button stays blank.
        p.fillRect(rect(), colour::silver);
        return;
    }
    p.drawImage(QPoint(0, 0), img);
}

} // namespace screen
