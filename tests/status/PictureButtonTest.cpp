// The one picture button of every screen: what it draws held, locked and without a
// picture, and that its faces are loaded and fitted once, not at every paint.
#include "screen/PictureButton.h"

#include "text/ButtonFaces.h"
#include "screen/Palette.h"
#include "tests/status/TestCard.h"

#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

namespace colour = screen::colour;

const QSize kSize(120, 40);
const char* const kExitFile = "GRAPHIC_041_SCREEN_EXIT_BUTTON.BMP";

// Two colours that meet in the middle make a shift or a stretch visible. For a width of 120,
// columns 0 to 59 are left and 60 to 119 right.
QImage halves(const QSize& size, const QColor& left, const QColor& right)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(left);
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            img.setPixelColor(x, y, right);
    return img;
}

// Grabbing draws the widget without showing it. The fixed format lets the result be compared with
// an image from halves() pixel for pixel.
QImage shot(screen::PictureButton& b) { return b.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Allows a difference of one in each channel, as blending the shade over the face may round either
// way.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 && std::abs(a.blue() - b.blue()) <= 1;
}

// The red of the face under the pressed shade.
QColor shadedRed()
{
    // Counts on a black shade: drawn over the face, it leaves 255 minus its alpha of the full red
    // and nothing of the other channels.
    const int keep = 255 - colour::pressedShade.alpha();
    return QColor(255 * keep / 255, 0, 0);
}

// Counts exact matches in the columns from fromX up to but not including toX, over the full
// height.
int countOf(const QImage& img, const QColor& c, int fromX, int toX)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = fromX; x < toX; ++x)
            n += img.pixelColor(x, y) == c;
    return n;
}

TEST(PictureButtonFaces, HeldSinksLockedGreysWithAPadlockAndLockedWinsOverHeld)
{
    QWidget parent;
    screen::PictureButton b(0x8801, &parent);
    b.resize(kSize);
    const QImage face = halves(kSize, Qt::red, Qt::blue);
    b.setFace(face);
    const int w = kSize.width(), h = kSize.height(), mid = w / 2;

    struct Case {
        const char* name;
        bool down, locked;
    };
    // The order matters: the locked case stores the picture that the last case, locked and held,
    // is compared with.
    const Case cases[] = {{"up", false, false}, {"held", true, false}, {"locked", false, true}, {"locked, held", true, true}};
    QImage lockedShot;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.setDown(c.down);
        b.setLocked(c.locked);
        const QImage img = shot(b);
        ASSERT_EQ(img.size(), kSize);
        if (!c.down && !c.locked) {
            EXPECT_EQ(img, face) << "an up button is its face, pixel for pixel";
        } else if (!c.locked) {
            // Sunk by two pixels: the red half reaches two columns into the blue one.
            EXPECT_TRUE(near(img.pixelColor(mid + 1, 20), shadedRed())) << img.pixelColor(mid + 1, 20).name().toStdString();
            EXPECT_TRUE(near(img.pixelColor(20, 20), shadedRed()));
            // The shift moves the edge between the colours from column 60 to 62. Column 61 is
            // therefore red, while column 63 already lies in the blue half.
            EXPECT_NE(img.pixelColor(mid + 3, 20), img.pixelColor(20, 20));
            EXPECT_EQ(img.pixelColor(20, 1), colour::pressedShadowEdge) << "the shadow edge along the top";
            EXPECT_EQ(img.pixelColor(1, 20), colour::pressedShadowEdge) << "and the left";
            EXPECT_EQ(img.pixelColor(20, h - 1), colour::pressedLightEdge) << "the light edge along the bottom";
            EXPECT_EQ(img.pixelColor(w - 1, 20), colour::pressedLightEdge) << "and the right";
        } else {
            // Equal red, green and blue mean grey, so the red of the face is gone.
            const QColor left = img.pixelColor(10, h / 2);
            EXPECT_TRUE(left.red() == left.green() && left.green() == left.blue()) << left.name().toStdString();
            // The last quarter is columns 90 to 119. The brass colour has to appear there and
            // nowhere to the left of it.
            EXPECT_GT(countOf(img, colour::padlockBrass, w * 3 / 4, w), 0) << "a padlock at the right end";
            EXPECT_EQ(countOf(img, colour::padlockBrass, 0, w * 3 / 4), 0);
            if (c.down)
                EXPECT_EQ(img, lockedShot) << "a held locked button still shows why it does nothing";
            else
                lockedShot = img;
        }
    }
}

TEST(PictureButtonFaces, AFaceOfAnotherSizeIsStretchedSmoothlyOrSharplyOrKeptAtItsOwnSize)
{
    using Fit = screen::PictureButton::Fit;
    const QImage face = halves(kSize, Qt::red, Qt::blue);
    // 241 by 46 pixels for a face of 120 by 40: neither side is a whole multiple, so a smooth
    // stretch has to mix colours where the halves meet.
    const QSize button(kSize.width() * 2 + 1, kSize.height() + 6);
    struct Case {
        const char* name;
        Fit fit;
        bool blended;     // colours between red and blue where the halves meet
        bool transparent; // what lies beneath shows beside the face
    };
    const Case cases[] = {{"smooth", Fit::scaled, true, false},
                          {"sharp", Fit::scaledSharp, false, false},
                          {"at its own size", Fit::atCorner, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        screen::PictureButton b(1, &parent);
        b.resize(button);
        b.setFace(face);
        b.setFit(c.fit);
        const QImage img = b.currentFace();
        // The image has the size of the button in each fit, even when the face covers only a part
        // of it.
        ASSERT_EQ(img.size(), button);
        int blended = 0, transparent = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QColor px = img.pixelColor(x, y);
                transparent += px.alpha() == 0;
                // Only opaque pixels count as blended, so the empty surround of a face at its own
                // size is not taken for a mixture.
                blended += px.alpha() == 255 && px != QColor(Qt::red) && px != QColor(Qt::blue);
            }
        }
        EXPECT_EQ(blended > 0, c.blended) << blended;
        // At its own size the face covers 120 * 40 = 4800 of 241 * 46 = 11086 pixels, which leaves
        // exactly 6286 transparent. The stretched faces leave none.
        EXPECT_EQ(transparent, c.transparent ? button.width() * button.height() - kSize.width() * kSize.height() : 0);
        if (c.transparent)
            EXPECT_EQ(img.copy(QRect(QPoint(0, 0), kSize)).convertToFormat(QImage::Format_RGB32), face);
        else
            EXPECT_EQ(img.pixelColor(button.width() - 1, 10), QColor(Qt::blue)) << "the face fills the button";
    }
}

class PictureButtonCard : public ::testing::Test {
protected:
    // The card is installed before and again after each test, because a test may write a picture
    // into its folder that the next one must not find.
    void SetUp() override { card::install(); }
    void TearDown() override { card::install(); }
    // The picture has the size the tests give the button, so the colour read back is not changed
    // by any stretching.
    void putExitFace(const QColor& c)
    {
        QImage img(159, 41, QImage::Format_RGB32);
        img.fill(c);
        ASSERT_TRUE(img.save(QDir(QString::fromStdString(card::bitmapFolder())).filePath(kExitFile), "BMP"));
    }
};

TEST_F(PictureButtonCard, APictureTheCardLacksShowsAPlainFaceAndNoPictureABlankOne)
{
    QWidget parent;
    screen::PictureButton exit(34836, 41, &parent);
    exit.resize(159, 41);
    EXPECT_TRUE(exit.face().isNull()) << "the card has no face 41";
    const QImage plain = shot(exit);
    EXPECT_GT(countOf(plain, colour::silver, 0, plain.width()), 0);
    // The plain face is silver, so black pixels can only come from something drawn on it.
    EXPECT_GT(countOf(plain, Qt::black, 0, plain.width()), 0) << "the picture's name on it";

    screen::PictureButton none(1, &parent);
    none.resize(kSize);
    const QImage blank = shot(none);
    // Every one of the 4800 pixels is silver, so a button without a picture number shows no text
    // at all.
    EXPECT_EQ(countOf(blank, colour::silver, 0, blank.width()), kSize.width() * kSize.height());
}

TEST_F(PictureButtonCard, FacesAreLoadedAndFittedOnceAndAgainOnlyWhenTheLanguageBringsANewPicture)
{
    putExitFace(Qt::red);
    QWidget parent;
    screen::PictureButton exit(34836, 41, &parent);
    exit.resize(159, 41);
    const QImage first = exit.currentFace();
    ASSERT_EQ(first.pixelColor(50, 20), QColor(Qt::red));

    exit.setDown(true);
    // An equal cache key means the same image data, not merely equal pixels. A face drawn anew
    // would look the same but have another key.
    const qint64 pressed = exit.currentFace().cacheKey();
    exit.setDown(false);
    exit.setDown(true);
    EXPECT_EQ(exit.currentFace().cacheKey(), pressed) << "the pressed face drawn again at every press";
    exit.setDown(false);

    // A paint does not read the card: the face changes with the language, not before.
    putExitFace(Qt::blue);
    // The file on the card is blue by now, but the button still paints the red it loaded.
    EXPECT_EQ(shot(exit).pixelColor(50, 20), QColor(Qt::red));
    EXPECT_EQ(exit.currentFace().cacheKey(), first.cacheKey());
    // Stands for a change of language: only after this call does the button take the new picture
    // from the card.
    text::reloadButtonBitmaps();
    const QImage second = exit.currentFace();
    EXPECT_EQ(second.pixelColor(50, 20), QColor(Qt::blue));
    EXPECT_EQ(shot(exit).pixelColor(50, 20), QColor(Qt::blue));

    // A language whose picture is the same keeps the fitted faces.
    text::reloadButtonBitmaps();
    // The file has not changed since the last reload, so the fitted face must be the same object
    // and not an equal copy.
    EXPECT_EQ(exit.currentFace().cacheKey(), second.cacheKey()) << "the same picture fitted anew";
    exit.setDown(true);
    const qint64 pressedBlue = exit.currentFace().cacheKey();
    exit.setDown(false);
    // Reloaded while the button is up, so the pressed face is not in use at that moment and must
    // still be kept for the next press.
    text::reloadButtonBitmaps();
    exit.setDown(true);
    EXPECT_EQ(exit.currentFace().cacheKey(), pressedBlue);
}

} // namespace
