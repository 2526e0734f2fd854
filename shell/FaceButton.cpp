/*
 * Paints a button from one source picture. Each paint picks the locked, pressed or normal look,
 * makes it at the button's size the first time it is needed and copies the kept image after that.
 * A new face empties the kept looks at once; a changed size empties them at the next paint. A face
 * given by entry number is fetched again when the button pictures announce a reload.
 */
#include "FaceButton.h"

#include "Controls.h"

#include "ButtonFaces.h"
#include "Palette.h"
#include "Text.h"

#include <QPainter>
#include <QPainterPath>

namespace shell {

namespace colour = screen::colour;

FaceButton::FaceButton(int id, QWidget* parent) : QAbstractButton(parent), id_(id)
{
    setObjectName(controlName(id));
    setFocusPolicy(Qt::NoFocus);
    // Without a face the button paints nothing, so Qt must go on painting what lies beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void FaceButton::setFace(const QImage& face)
{
    face_ = face;
    fitted_ = Fitted{};
    update();
}


void FaceButton::setFaceEntry(int entry)
{
    // Zero means that no entry has been set. With an entry in place the connection exists already,
    // and a second one would load the picture twice for each reload.
    if (faceEntry_ == 0)
        connect(text::buttonFaces(), &text::ButtonFaceNotifier::reloadRequested, this, &FaceButton::reloadFace);
    faceEntry_ = entry;
    reloadFace();
}

void FaceButton::reloadFace()
{
    if (faceEntry_ > 0)
        setFace(text::loadButtonFace(faceEntry_));
}

// Has no visible effect while a locked source is set, because locked() asks the source first.
void FaceButton::setLocked(bool locked)
{
    if (locked_ == locked)
        return;
    locked_ = locked;
    update();
}

namespace {

QImage fitted(const QImage& face, const QSize& size)
{
    // A face of the right size skips the smooth scaling; other sizes are stretched without keeping
    // their proportions.
    if (face.size() == size)
        return face.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return face.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QImage FaceButton::pressedFace(const QImage& face, const QSize& size)
{
    if (face.isNull() || size.isEmpty())
        return {};
    // The face sinks: shifted down-right by two pixels, a little darker, with the
    // shadow edge of a pushed-in key along the top and left.
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(colour::pressedGround);
    QPainter p(&out);
    // The picture keeps its full size, so its last two columns and rows fall outside and the
    // ground shows along the top and left.
    p.drawImage(QPoint(2, 2), fitted(face, size));
    p.fillRect(out.rect(), colour::pressedShade);
    p.setPen(QPen(colour::pressedShadowEdge, 2));
    p.drawLine(1, 1, size.width() - 1, 1);
    p.drawLine(1, 1, 1, size.height() - 1);
    p.setPen(QPen(colour::pressedLightEdge, 1));
    p.drawLine(0, size.height() - 1, size.width() - 1, size.height() - 1);
    p.drawLine(size.width() - 1, 0, size.width() - 1, size.height() - 1);
    return out;
}

QImage FaceButton::lockedFace(const QImage& face, const QSize& size)
{
    if (face.isNull() || size.isEmpty())
        return {};
    // Greyed out, with a padlock at the right end, so the operator sees at once why
    // the button does nothing.
    QImage grey = fitted(face, size).convertToFormat(QImage::Format_Grayscale8)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&grey);
    p.fillRect(grey.rect(), colour::lockedVeil);
    const int h = size.height();
    // For a button 100 x 40: lockH is 24 and lockW 18, so the body starts at x 78, y 17 and is 14
    // high. The shackle starts 9 above it, at y 8, which centres the whole padlock.
    const int lockH = qMax(8, h * 6 / 10);
    const int lockW = lockH * 3 / 4;
    const QRect body(size.width() - lockW - 4, (h - lockH) / 2 + lockH * 2 / 5, lockW, lockH * 3 / 5);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour::padlockDark, qMax(2, lockW / 6)));
    p.setBrush(Qt::NoBrush);
    const int shackleW = lockW * 2 / 3;
    // Qt counts arc angles in sixteenths of a degree from three o'clock, so this draws the upper
    // half of the ellipse.
    p.drawArc(QRect(body.center().x() - shackleW / 2, body.top() - lockH * 2 / 5, shackleW, lockH * 3 / 5), 0, 180 * 16);
    p.setPen(QPen(colour::padlockDark, 1));
    p.setBrush(colour::padlockBrass);
    p.drawRoundedRect(body, 2, 2);
    p.setBrush(colour::padlockDark);
    p.drawEllipse(QPointF(body.center().x() + 0.5, body.center().y()), lockW / 8.0 + 1, lockW / 8.0 + 1);
    return grey;
}

QImage FaceButton::currentFace() const
{
    if (face_.isNull())
        return {};
    // The three looks share one size, so a resize drops them together and each is made again when
    // next needed.
    if (fitted_.size != size())
        fitted_ = Fitted{size(), {}, {}, {}};
    const auto made = [this](QImage& slot, QImage (*make)(const QImage&, const QSize&)) -> const QImage& {
        if (slot.isNull())
            slot = make(face_, size());
        return slot;
    };
    // Locked is tested before pressed, so a locked button that is held down still shows its
    // padlock.
    if (locked())
        return made(fitted_.locked, &FaceButton::lockedFace);
    if (isDown())
        return made(fitted_.pressed, &FaceButton::pressedFace);
    return made(fitted_.normal, [](const QImage& face, const QSize& size) { return fitted(face, size); });
}

void FaceButton::paintEvent(QPaintEvent*)
{
    const QImage img = currentFace();
    if (img.isNull())
        return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), img);
}

} // namespace shell
