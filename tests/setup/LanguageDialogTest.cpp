// Dialog 615 on the real event loop (offscreen).
#include "text/ButtonFaces.h"
#include "setup/LanguageDialog.h"
#include "tests/support/PanelDialogCheck.h"
#include "text/Text.h"
#include "tests/text/TextFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>

using namespace texttest;

namespace {

// Runs the language chooser on a real event loop against two small string files that SetUp writes.
// Each test builds the dialog over a parent widget, then inspects it directly or queues a
// zero-delay timer before exec(), because exec() blocks until a choice closes the dialog. The
// chosen button's id comes back from exec(), while the switch itself shows in the current
// language, the config file, the reload signal and the new captions.
class LanguageDialogTest : public TextFixture {
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        makeHardDisk();
        // List positions serve as string numbers, so 520 entries leave room for 476 and 478. The
        // two files differ there, which makes a language switch visible in the captions.
        QStringList en(520), de(520);
        en[476] = QStringLiteral("ENGLISH");
        en[478] = QStringLiteral("GERMAN");
        de[476] = QStringLiteral("ENGLISCH");
        de[478] = QStringLiteral("DEUTSCH");
        writeLines(QStringLiteral("Hard Disk/Languages/EN/EnglishStrings.txt"), en);
        writeLines(QStringLiteral("Hard Disk/Languages/DE/GermanStrings.txt"), de);
    }
    QPushButton* button(QWidget& dialog, int id)
    {
        // Buttons carry their control id as object name; an unknown id yields null.
        return dialog.findChild<QPushButton*>(QString::number(id));
    }
};

TEST_F(LanguageDialogTest, ButtonsShowNamesAndCurrentLanguage)
{
    QWidget parent;
    parent.resize(640, 480);
    setup::LanguageDialog dialog(&parent);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("615"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Language to Use"));
    int count = 0;
    for (const auto& place : setup::LanguageDialog::kButtons) {
        QPushButton* b = button(dialog, place.controlId);
        ASSERT_NE(b, nullptr) << place.controlId;
        EXPECT_EQ(b->isChecked(), place.language == 0) << place.controlId;
        EXPECT_TRUE(dialog.rect().contains(b->geometry())) << place.controlId;
        ++count;
    }
    EXPECT_EQ(count, 13);
    EXPECT_EQ(button(dialog, 1492)->text(), QStringLiteral("ENGLISH\n(English)"));
    EXPECT_EQ(button(dialog, 1497)->text(), QStringLiteral("GERMAN\n(German)"));
    EXPECT_EQ(button(dialog, 1503)->text(), QStringLiteral("\n(Spanish)")); // no text yet
}

TEST_F(LanguageDialogTest, ChoiceSwitchesLanguageAndClosesWithButtonId)
{
    QWidget parent;
    parent.resize(640, 480);
    setup::LanguageDialog dialog(&parent);
    QSignalSpy reload(text::buttonFaces(), &text::ButtonFaceNotifier::reloadRequested);
    QTimer::singleShot(0, [&] {
        // Escape does not close it; only a choice does.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers synchronously, so visibility can be checked right after. QDialog's
        // default answer to Escape is reject(), which would end exec() with 0 instead of 1497.
        QApplication::sendEvent(&dialog, &escape);
        EXPECT_TRUE(dialog.isVisible());
        button(dialog, 1497)->click();
    });
    EXPECT_EQ(dialog.exec(), 1497);
    EXPECT_EQ(text::currentLanguage(), 6);
    EXPECT_EQ(readBytes(QStringLiteral("Hard Disk/TervelLangConfig.txt")), QByteArray("German"));
    EXPECT_EQ(reload.count(), 1);
    EXPECT_TRUE(button(dialog, 1497)->isChecked());
    EXPECT_FALSE(button(dialog, 1492)->isChecked());
    // The dialog object outlives exec(), so its refreshed captions can still be read: button 1492
    // now takes entry 476 from the German file.
    EXPECT_EQ(button(dialog, 1492)->text(), QStringLiteral("ENGLISCH\n(English)"));
}

TEST_F(LanguageDialogTest, CentredOverParentClientArea)
{
    QWidget parent;
    parent.setGeometry(0, 0, 640, 480);
    parent.show();
    setup::LanguageDialog dialog(&parent);
    QTimer::singleShot(0, [&] {
        const QPoint parentCentre = parent.mapToGlobal(parent.rect().center());
        const QPoint dialogCentre = dialog.frameGeometry().center();
        // Integer centres round, for example 0..639 gives 319, hence the tolerance of two pixels.
        EXPECT_LE(std::abs(parentCentre.x() - dialogCentre.x()), 2);
        EXPECT_LE(std::abs(parentCentre.y() - dialogCentre.y()), 2);
        dialog.choose(1492);
    });
    EXPECT_EQ(dialog.exec(), 1492);
}

TEST_F(LanguageDialogTest, DrawsItsCaptionWithoutAFrameAboveTheTemplate)
{
    QWidget parent;
    parent.setGeometry(0, 0, 640, 475);
    parent.setProperty("clientTop", platform::kCaptionBarHeight);
    parent.show();
    setup::LanguageDialog dialog(&parent);
    EXPECT_EQ(dialog.size(), platform::withCaption(platform::dluSize(257, 166)));
    for (const auto& place : setup::LanguageDialog::kButtons)
        EXPECT_EQ(button(dialog, place.controlId)->geometry(),
                  platform::belowCaption(platform::dluRect(place.x, place.y, 73, 23)));
    // This starting text makes the last check fail if the timer's lambda never runs; an empty
    // string means no problems were found.
    std::string problems = "not shown";
    QTimer::singleShot(0, [&] {
        problems = paneltest::panelDialogProblems(&dialog, QStringLiteral("Select Language to Use"));
        dialog.choose(1492);
    });
    EXPECT_EQ(dialog.exec(), 1492);
    EXPECT_EQ(problems, "");
}

} // namespace
