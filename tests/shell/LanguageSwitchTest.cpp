// A language chosen in dialog 615 while the terminal runs shows at once on every
// screen: the texts each window draws and the faces of its buttons.
#include "tests/shell/Support.h"

#include "text/CardInstall.h"
#include "shell/ChildWindows.h"
#include "screen/Draw.h"
#include "screen/PictureButton.h"
#include "shell/Hooks.h"
#include "setup/LanguageDialog.h"
#include "shell/ScreenRules.h"
#include "shell/Startup.h"
#include "text/Text.h"
#include "text/TextServicesInternal.h"
#include "status/WarningWindow.h"
#include "screen/MessageBox.h"
#include "screen/Dialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QPixmap>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace shell;

// Kept outside the fixture because the observer is a plain function, which has no object to store
// into.
std::vector<std::pair<int, QString>> drawn;

// Texts without a string number do not come from the card's table, so there is no translation to
// compare them with.
void recordText(const screen::DrawnText& d)
{
    if (d.item->stringNumber > 0)
        drawn.emplace_back(d.item->stringNumber, d.item->text);
}

class LanguageSwitch : public shelltest::Fixture {
protected:
    // The order matters: the card has to be in place before the screens are installed and the
    // first window() call makes them load texts and faces.
    void SetUp() override
    {
        Fixture::SetUp();
        text::internal::resetTextServices();
        ASSERT_TRUE(text::installCardIfMissing(CARD_BUILD_DIR));
        installScreens();
    }
    void TearDown() override
    {
        // Also covers a test that stopped halfway with the observer still set: nothing painted
        // from here on is recorded. The window then goes before the factories and hooks it was
        // built with.
        screen::setTextObserver(nullptr);
        window_.reset();
        clearWindowFactories();
        hooks() = Hooks{};
        text::internal::resetTextServices();
    }

    // Every child window painted once; what they drew with a string number.
    std::vector<std::pair<int, QString>> drawEverything()
    {
        // render() paints at once, so each window's texts have arrived when the observer is taken
        // off again. Starting from an empty list lets the test compare one language's pass with
        // another's.
        drawn.clear();
        screen::setTextObserver(&recordText);
        for (const ChildWindowDef& def : kChildWindows) {
            QWidget* w = window().child(QLatin1String(def.className));
            w->show();
            QPixmap pixmap(w->size());
            w->render(&pixmap);
        }
        screen::setTextObserver(nullptr);
        return drawn;
    }
    // Labels and buttons hold their text themselves and Qt paints it, so the text observer does
    // not hear of it; this is the second way to find a text left in the old language.
    std::vector<QString> widgetTexts()
    {
        std::vector<QString> texts;
        for (QWidget* w : window().findChildren<QWidget*>()) {
            if (auto* label = qobject_cast<QLabel*>(w))
                texts.push_back(label->text());
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                texts.push_back(button->text());
        }
        return texts;
    }
};

// Texts, faces and drawings are first taken in English. After each switch the same window, never
// rebuilt, must show the new language and nothing that should have been translated.
TEST_F(LanguageSwitch, EveryScreenAndButtonFaceShowsTheChosenLanguage)
{
    window();
    ASSERT_EQ(text::currentLanguage(), 0);
    std::map<int, QString> english;
    for (int n = 1; n <= 600; ++n)
        english[n] = text::fetchText(n);
    std::vector<QImage> englishFaces;
    // The list is later indexed with b itself, which relies on timersButton being 0. Face numbers
    // on the card run one ahead of the button index, hence b + 1 in the comparison.
    for (int b = timersButton; b < qsButton; ++b)
        englishFaces.push_back(window().mainButton(b)->face());
    auto* warningHelp = window().findChild<screen::PictureButton*>(QStringLiteral("WARNING_HELP"));
    ASSERT_NE(warningHelp, nullptr);
    const QImage englishHelp = warningHelp->face();
    ASSERT_FALSE(englishHelp.isNull());
    const auto before = drawEverything();
    ASSERT_GT(before.size(), 20u);

    // English is not restored in between, so the second and third switch start from a translated
    // screen.
    for (int language : {5, 11, 1}) { // French, Russian, Bulgarian, one after the other
        SCOPED_TRACE(language);
        int controlId = 0;
        for (const auto& place : setup::LanguageDialog::kButtons)
            if (place.language == language)
                controlId = place.controlId;
        setup::LanguageDialog dialog(&window());
        // Goes through the dialog's own choice, by the control id of the language's button,
        // because the refresh of the open screens is what is tested.
        dialog.choose(controlId);
        ASSERT_EQ(text::currentLanguage(), language);

        for (int b = timersButton; b < qsButton; ++b) {
            const QImage face = window().mainButton(b)->face();
            EXPECT_EQ(face, text::loadButtonBitmap(b + 1)) << b;
            EXPECT_NE(face, englishFaces[b]) << b;
        }
        // The warning window's HELP (face 72) too.
        EXPECT_EQ(warningHelp->face(), text::loadButtonFace(72));
        EXPECT_NE(warningHelp->face(), englishHelp) << "the warning window's HELP";
        // Holds the English texts that read differently in this language. A word spelled the same
        // in both is left out, since finding it on a screen proves nothing.
        std::set<QString> englishOnly;
        for (const auto& [n, t] : english)
            if (!t.isEmpty() && t != text::fetchText(n))
                englishOnly.insert(t);
        const auto after = drawEverything();
        // Guards against an empty pass, in which no English would be found either. With the least
        // allowed 21 texts before, 21 / 2 is 10, so at least 11 must be drawn again.
        EXPECT_GT(after.size(), before.size() / 2);
        int translated = 0;
        for (const auto& [n, t] : after) {
            EXPECT_FALSE(englishOnly.count(t)) << n << " still reads \"" << t.toStdString() << "\"";
            // Both halves are needed: the text is the card's present one for that number, and it
            // differs from the English, so an untranslated string does not count.
            if (t == text::fetchText(n) && t != english[n])
                ++translated;
        }
        EXPECT_GT(translated, 10);
        for (const QString& t : widgetTexts())
            EXPECT_FALSE(englishOnly.count(t)) << "a widget still reads \"" << t.toStdString() << "\"";
    }
}

// Qt's standard buttons speak English; a box shows the card's words on them instead,
// on the help boxes and the USB and picture questions alike.
TEST_F(LanguageSwitch, MessageBoxButtonsCarryTheCardsTexts)
{
    window();
    struct Box {
        const char* what;
        std::function<void()> open;
        std::vector<int> strings; // the card's texts expected on its buttons
    };
    const Box boxes[] = {
        {"a help box", [this] { screen::showHelpFile(&window(), "DiagnosticScreenHelp.txt", 390); }, {10}},
        {"Retry and Cancel",
         [this] {
             screen::messageBox(&window(), QStringLiteral("Please instert flash card into USB port."),
                                QStringLiteral("USB FLASH CARD NOT PRESENT"), QMessageBox::Retry | QMessageBox::Cancel,
                                QMessageBox::Critical);
         },
         {524, 10}},
        {"Yes and No",
         [this] {
             screen::messageBox(&window(), QStringLiteral("Delete data log file?"), QStringLiteral("DELETE?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Question);
         },
         {134, 135}},
    };
    // The language is set directly, without the dialog, because each box is opened anew afterwards
    // and no open screen has to change.
    for (int language : {5, 11, 8}) { // French, Russian, Polish
        text::setLanguage(language);
        for (const Box& b : boxes) {
            SCOPED_TRACE(std::to_string(language) + " " + b.what);
            QStringList shown;
            // Armed before the box is opened, since open() blocks in the box's own event loop. The
            // button texts are read while the box is alive, and reject() ends that loop so that
            // open() returns.
            testwait::answerNextModal<QMessageBox>([&](QMessageBox* box) {
                for (QAbstractButton* button : box->buttons())
                    shown << button->text();
                box->reject();
            });
            b.open();
            for (int n : b.strings) {
                // An empty text would make the comparison below meaningless, so it ends the test.
                ASSERT_FALSE(text::fetchText(n).isEmpty()) << n;
                EXPECT_TRUE(shown.contains(text::fetchText(n))) << n << ": " << shown.join(QLatin1Char('|')).toStdString();
            }
            // contains() compares whole entries, so the forms with and without the shortcut mark &
            // are listed separately.
            for (const char* english : {"Cancel", "&Cancel", "Retry", "&Retry", "&Yes", "&No"})
                EXPECT_FALSE(shown.contains(QLatin1String(english))) << english;
        }
    }
}

} // namespace
