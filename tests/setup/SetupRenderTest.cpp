// The menus and the hardware setup rendered with the card the build lays out: the
// faces and texts of the language are where the operator looks for them. With
// SETUP_RENDER_DIR set, the images are also written there as PNG files.
#include "setup/HardwareSetup.h"
#include "setup/OtherSettings.h"
#include "setup/SetupMenus.h"

#include "pictures/Pictures.h"
#include "tests/setup/SetupFixture.h"
#include "text/Text.h"
#include "platform/WindowMetrics.h"

#include "screen/Draw.h"

#include <QFontMetrics>

using namespace setup;
namespace off = dryer::off;

namespace {

// Screens are drawn here from the built card, so faces and texts are compared with what the text
// services load from that same card.
class Render : public setuptest::SetupFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first so that the volume root set next stays in force; the text
        // services are reset last, to start from the new root.
        setuptest::SetupFixture::SetUp();
        platform::setVolumeRoot(CARD_BUILD_DIR);
        text::internal::resetTextServices();
    }
    // Renders the widget into an image of its own size, which needs no visible screen, and saves
    // it as name plus .png only when the variable is set.
    QImage grab(QWidget* w, const char* name)
    {
        w->show();
        QTest::qWait(10);
        QImage img(w->size(), QImage::Format_RGB32);
        w->render(&img);
        const QByteArray dir = qgetenv("SETUP_RENDER_DIR");
        if (!dir.isEmpty())
            img.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
        return img;
    }
    // An exact pixel comparison at one place. Both sides are brought to RGB32 because images of
    // different formats do not compare equal, and a null face counts as a failure, so a bitmap
    // missing from the card cannot pass.
    bool faceAt(const QImage& screen, QPoint at, const QImage& face)
    {
        return !face.isNull() && screen.copy(QRect(at, face.size())).convertToFormat(QImage::Format_RGB32) ==
                                     face.convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(Render, SetupMenuShowsTheLanguagesFaces)
{
    setStatus(off::autoStartStatus, 0x40);
    QWidget main;
    main.resize(640, 480);
    SetupMenu menu(&main);
    menu.setGeometry(0, 0, 640, 475);
    main.show();
    const QImage img = grab(&menu, "setup-menu");
    EXPECT_EQ(menu.windowTitle(), text::fetchText(461));
    // The image includes the caption bar, while button places count from below it: a button at
    // (10, 20) is looked for at y = 20 + kCaptionBarHeight.
    const QPoint client(0, platform::kCaptionBarHeight);
    EXPECT_TRUE(faceAt(img, client + QPoint(10, 20), text::loadButtonBitmap(23)));
    EXPECT_TRUE(faceAt(img, client + QPoint(440, 90), text::loadButtonBitmap(29)));
    EXPECT_TRUE(faceAt(img, client + QPoint(230, 395), text::loadButtonBitmap(41)));
}

TEST_F(Render, ExtendedMenuWithTheLanguageButton)
{
    setStatus(off::dryingMode, 1);
    setStatus(off::switchInputs180 + 3, 0x06);
    QWidget main;
    main.resize(640, 480);
    ExtendedSetupMenu menu(&main);
    menu.setGeometry(0, 0, 640, 475);
    main.show();
    const QImage img = grab(&menu, "extended-setup-menu");
    const QPoint client(0, platform::kCaptionBarHeight);
    // This face comes from the program's own pictures, not from the language's button bitmaps as
    // the next one does.
    EXPECT_TRUE(faceAt(img, client + QPoint(555, 300), pictures::bitmap(pictures::res::languageButton)));
    EXPECT_TRUE(faceAt(img, client + QPoint(440, 160), text::loadButtonBitmap(63)));
}

TEST_F(Render, HardwareSetupFitsItsTexts)
{
    // The two dryer types bring different sets of radios, 32 and 21. The module and fan heater
    // bytes are fixed too, so that these counts are determined.
    for (uint8_t type : {0x80, 0x20}) {
        setStatus(off::dryerType225, type);
        setStatus(off::setupByte4, 1);
        setStatus(off::fanHeaterCount, 2);
        HardwareSetupDialog d(nullptr);
        grab(&d, type == 0x80 ? "hardware-setup-lengths" : "hardware-setup-models");
        EXPECT_EQ(d.windowTitle(), text::fetchText(146));
        EXPECT_LE(d.width(), 640);
        EXPECT_LE(d.height(), 480);
        // Every radio label fits its place, and the drawing put a mark beside it.
        const screen::DrawList drawn = hardware::drawing(d.shown());
        size_t labels = 0;
        for (const screen::TextItem& t : drawn.texts) {
            if (t.atPoint)
                continue; // group titles
            ++labels;
            // Measured with the font the item is drawn in; another font would give a width that
            // says nothing about the fit.
            EXPECT_LE(QFontMetrics(screen::fontFor(t.font)).horizontalAdvance(t.text), t.rect.width())
                << t.text.toStdString();
        }
        // One bitmap for each label means that every radio has its mark, whether chosen or not.
        EXPECT_EQ(drawn.bitmaps.size(), labels);
        EXPECT_EQ(labels, type == 0x80 ? 32u : 21u) << "radios shown";
    }
}

TEST_F(Render, OtherSettingsDialogs)
{
    UnitsDialog units(nullptr);
    grab(&units, "units");
    MeteringRollReverseDialog reverse(nullptr);
    grab(&reverse, "metering-roll-reverse");
    UserSettingsDialog user(nullptr);
    grab(&user, "user-settings");
    // Keeps 4 pixels free in the width: a button 60 wide may carry a text of at most 56.
    for (QDialog* d : {static_cast<QDialog*>(&units), static_cast<QDialog*>(&reverse), static_cast<QDialog*>(&user)})
        for (QPushButton* b : d->findChildren<QPushButton*>())
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width() - 4) << b->text().toStdString();
}

} // namespace
