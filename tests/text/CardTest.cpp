// The built card read back through the text services, as the terminal reads it.
#include "card/tool/CardFaces.h"
#include "card/tool/CardFormats.h"
#include "text/CardInstall.h"
#include "card/tool/CardInventory.h"
#include "card/tool/CardSources.h"
#include "text/Text.h"
#include "text/TextFiles.h"
#include "tests/text/TextFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <iterator>

using namespace texttest;

namespace {

// Every language of the card is complete.
const QString kCompleteCodes[] = {
    QStringLiteral("EN"), QStringLiteral("BG"), QStringLiteral("CS"), QStringLiteral("DA"), QStringLiteral("NL"),
    QStringLiteral("FR"), QStringLiteral("DE"), QStringLiteral("HU"), QStringLiteral("PL"), QStringLiteral("PT"),
    QStringLiteral("RO"), QStringLiteral("RU"), QStringLiteral("ES"),
};

// Linear search of text::kLanguages for a folder code such as "EN". The index is what
// text::setLanguage takes; an unknown code gives -1, and the tests pass the result on unchecked,
// so each code in kCompleteCodes has to be in that table.
int languageIndexOf(const QString& code)
{
    for (int i = 0; i < text::kLanguageCount; ++i) {
        // Pointer and length go in together, so the comparison does not rely on a terminating
        // null.
        if (code == QLatin1String(text::kLanguages[i].code.data(), text::kLanguages[i].code.size()))
            return i;
    }
    return -1;
}

// Reads a language from the source tree, not from the installed card, so the tests have an
// expected side independent of the files under test. A read error is a non-fatal failure and the
// caller may get empty sources: its loops then check nothing, but the test has already failed
// here.
card::LanguageSources sourcesOf(const QString& code)
{
    QStringList errors;
    auto sources = card::readLanguageSources(QStringLiteral(CARD_SOURCE_DIR "/languages/") + code, &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    return sources ? *sources : card::LanguageSources{};
}

// A fresh panel that got the built card on its first run.
class BuiltCard : public TextFixture {
protected:
    // The base SetUp goes first because it makes the volume root the card is copied into.
    // installCardIfMissing returns true when it has installed a card, so a root that already held
    // one would fail here, and a fatal failure in SetUp keeps the test body from running.
    void SetUp() override
    {
        TextFixture::SetUp();
        ASSERT_TRUE(text::installCardIfMissing(CARD_BUILD_DIR));
    }
};

// For each language, compares what the text services read from the installed card with the
// sources, allowing for the changes made on the way: cut texts, code prefixes, expanded tabs and
// CR LF line ends.
TEST_F(BuiltCard, TextsReadBackAsWritten)
{
    for (const QString& code : kCompleteCodes) {
        SCOPED_TRACE(code.toStdString());
        const card::LanguageSources sources = sourcesOf(code);
        text::setLanguage(languageIndexOf(code));
        // fetchText is expected to give at most 100 characters: a source text of 130 comes back as
        // its first 100, a shorter one whole.
        for (const auto& [number, expected] : sources.strings)
            EXPECT_EQ(text::fetchText(number), expected.left(100)) << number;
        for (const card::WarningSource& w : sources.warnings) {
            const card::NodeType* type = card::nodeType(w.type);
            // One warning source serves a run of consecutive nodes: with firstNode 4 and 3 tables,
            // the same text must come back for nodes 4, 5 and 6, each under its own code.
            for (int t = 0; t < type->tables; ++t) {
                const int node = type->firstNode + t;
                EXPECT_EQ(text::fetchWarningText(node, w.id), card::warningCode(node, w.id) + QLatin1Char(' ') + w.text)
                    << node << "/" << w.id;
                // The code at the start leads the shutdown history back to the help files.
                const text::WarningCode back = text::parseWarningCode(text::fetchWarningText(node, w.id));
                // The round trip of the prefix: node 4 with warning 5 is shown as "0405 ...", and
                // parsing that text must give 4 and 5 again.
                EXPECT_EQ(back.node, node);
                EXPECT_EQ(back.warningId, w.id);
            }
            // Each tab comes back as exactly four spaces, whatever column it stands in; there are
            // no tab stops. Help and picture are checked for the first node of the type, not for
            // each of its tables.
            QStringList help = w.help;
            help.replaceInStrings(QStringLiteral("\t"), QStringLiteral("    "));
            EXPECT_EQ(text::readWarningHelpText(type->firstNode, w.id), help) << w.type.toStdString() << w.id;
            EXPECT_FALSE(QImage(QString::fromStdString(text::warningPicturePath(type->firstNode, w.id))).isNull());
        }
        // Help files come back raw, unlike the warning help above: the byte order mark is still
        // the first character and line ends are CR LF. A source body "a\nb" is expected as U+FEFF,
        // "a\r\nb" and a closing "\r\n".
        for (const auto& [name, body] : sources.helpFiles) {
            QString expected = body;
            expected.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            EXPECT_EQ(text::readHelpFile(name.toStdString(), 1999), QChar(0xFEFF) + expected + QStringLiteral("\r\n"))
                << name.toStdString();
        }
    }
}

// Goes by the numbers in the inventory rather than by a language's own sources, so a number that a
// translation leaves out is found as well.
TEST_F(BuiltCard, EveryInventoryNumberHasTextInEachCompleteLanguage)
{
    QStringList errors;
    const auto inventory = card::readInventory(QStringLiteral(CARD_SOURCE_DIR "/inventory.txt"), &errors);
    ASSERT_TRUE(inventory);
    // Guards the loops below: an inventory read as empty or nearly so would let them pass without
    // checking much.
    ASSERT_GT(inventory->size(), 400u);
    for (const QString& code : kCompleteCodes) {
        text::setLanguage(languageIndexOf(code));
        // A text of nothing but spaces counts as missing.
        for (const auto& [number, entry] : *inventory)
            EXPECT_FALSE(text::fetchText(number).trimmed().isEmpty()) << code.toStdString() << " " << number;
    }
    // The stage prompts carry their two numbers in every language.
    for (const QString& code : kCompleteCodes) {
        text::setLanguage(languageIndexOf(code));
        // Formatting 12 and 5 must give "12:05", the second number padded to two digits. The words
        // around it are free, but a translation that loses a number or the colon fails.
        for (int n : {513, 514, 516, 517, 518})
            EXPECT_TRUE(text::formatNumbers(text::fetchText(n), {12, 5}).contains(QStringLiteral("12:05")))
                << code.toStdString() << " " << n;
    }
}

// Loads each face in each language, with entries counted from 1. The null check is fatal because
// the size of a picture that did not load says nothing.
TEST_F(BuiltCard, EveryButtonFaceLoadsAtItsScreenSize)
{
    for (int language = 0; language < text::kLanguageCount; ++language) {
        text::setLanguage(language);
        for (int entry = 1; entry < text::kButtonBitmapCount; ++entry) {
            const QImage face = text::loadButtonBitmap(entry);
            ASSERT_FALSE(face.isNull()) << language << " " << entry;
            EXPECT_EQ(face.size(), card::buttonFaceSize(entry)) << language << " " << entry;
        }
    }
    // The loop above takes its expected sizes from buttonFaceSize, so these literal sizes check
    // that function on its own.
    const std::pair<int, QSize> screens[] = {
        {1, {105, 40}}, {7, {200, 50}}, {12, {180, 50}}, {21, {127, 25}}, {23, {175, 50}}, {41, {159, 41}},
        {42, {200, 50}}, {48, {120, 60}}, {50, {100, 40}}, {62, {160, 47}}, {64, {110, 33}}, {72, {200, 50}},
        {74, {500, 400}},
    };
    for (const auto& [entry, size] : screens)
        EXPECT_EQ(card::buttonFaceSize(entry), size) << entry;
    // The rear-discharge pictures come from the English folder whatever the language.
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_EQ(QImage(QString::fromStdString(text::rearDischargePicturePath(frame))).size(), QSize(500, 400));
}

TEST_F(BuiltCard, RearDischargePicturesChangeOnlyWhereTheHelpDialogRepaints)
{
    // The dialog draws the picture at (10, 0) and repaints (150, 20)-(400, 150) of its
    // client area each 100 ms: in the picture, x 140 to 389 and y 20 to 149.
    const QRect strip(QPoint(140, 20), QPoint(389, 149));
    // QRect built from two points includes both corners. The window's right edge 400 is exclusive,
    // so the last picture column is 400 - 10 - 1 = 389, and the bottom row is 150 - 1 = 149. The
    // strip is 250 by 130 pixels.
    ASSERT_EQ(card::kRearDischargeStrip, strip);
    QImage frames[4];
    for (int frame = 0; frame < 4; ++frame) {
        // One opaque format for all four frames, so that pixel() differs by colour and not by
        // alpha.
        frames[frame] = QImage(QString::fromStdString(text::rearDischargePicturePath(frame)))
                            .convertToFormat(QImage::Format_RGB32);
        // Fatal, because the loops below read 500 by 400 pixels of each frame.
        ASSERT_EQ(frames[frame].size(), QSize(500, 400));
    }
    // Each frame is compared with frame 0, not with the one before it. That is enough for the
    // outside: frames that all equal frame 0 there also equal one another, so any step of the
    // animation stays inside the strip.
    for (int frame = 1; frame < 4; ++frame) {
        int outside = 0, inside = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 500; ++x)
                if (frames[frame].pixel(x, y) != frames[0].pixel(x, y))
                    ++(strip.contains(x, y) ? inside : outside);
        EXPECT_EQ(outside, 0) << "frame " << frame << " changes where no repaint shows it";
        // More than 200 of the strip's 32500 pixels have to change, so a few stray pixels do not
        // pass for an animation.
        EXPECT_GT(inside, 200) << "frame " << frame << " must show the hopper filling";
    }
}

TEST_F(BuiltCard, EveryLanguageOfThePanelHasItsFolder)
{
    // With equal counts and each panel language found in the list below, the two lists hold the
    // same codes, provided none is repeated. A language added to the panel therefore has to be
    // added to kCompleteCodes, or this fails.
    ASSERT_EQ(std::size(kCompleteCodes), static_cast<std::size_t>(text::kLanguageCount));
    for (const text::Language& language : text::kLanguages) {
        const QString code = QString::fromLatin1(language.code.data(), language.code.size());
        EXPECT_TRUE(std::find(std::begin(kCompleteCodes), std::end(kCompleteCodes), code) != std::end(kCompleteCodes))
            << code.toStdString();
        // stringFile is written with backslashes and is relative to the "Hard Disk" folder, so the
        // separators are turned round before the file is looked up.
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("Hard Disk/") +
                                       QString::fromLatin1(language.stringFile.data(), language.stringFile.size())
                                           .replace(QLatin1Char('\\'), QLatin1Char('/')))))
            << code.toStdString();
    }
}

// The whole card is installed first and one folder is then removed, so each kind of read (text,
// warning, button, picture, help) has to find its English counterpart.
TEST_F(BuiltCard, MissingLanguageFolderFallsBackToEnglish)
{
    const card::LanguageSources english = sourcesOf(QStringLiteral("EN"));
    ASSERT_TRUE(QDir(path(QStringLiteral("Hard Disk/Languages/FR"))).removeRecursively());
    text::setLanguage(5); // French, its folder gone from the card
    EXPECT_EQ(text::fetchText(303), english.strings.at(303));
    // warnings[10] is a position in the English sources and has to be node 4, warning 5. A warning
    // inserted before it shifts the position, and the expected text and help here must follow.
    EXPECT_EQ(text::fetchWarningText(4, 5), QStringLiteral("0405 ") + english.warnings[10].text);
    for (int entry = 1; entry < text::kButtonBitmapCount; ++entry)
        EXPECT_EQ(text::loadButtonBitmap(entry).size(), card::buttonFaceSize(entry)) << entry;
    EXPECT_FALSE(QImage(QString::fromStdString(text::warningPicturePath(4, 5))).isNull());
    QStringList help = english.warnings[10].help;
    help.replaceInStrings(QStringLiteral("\t"), QStringLiteral("    "));
    EXPECT_EQ(text::readWarningHelpText(4, 5), help);
    EXPECT_FALSE(text::readHelpFile("PlenumDiffHelp.txt", 1999).isEmpty());
    // Falling back concerns the reads alone: the stored choice must still be French after all of
    // them.
    EXPECT_EQ(readBytes(QStringLiteral("Hard Disk/TervelLangConfig.txt")), QByteArray("French"));
}

TEST(CardFormats, TextFilesAreUtf16WithBomAndCrLf)
{
    const QByteArray bytes = card::utf16Lines({QStringLiteral("A\u00C4\u0416"), QString()});
    // Low byte first: FF FE, then 41 00, C4 00 and 16 04 for the three letters, then 0D 00 0A 00.
    // The empty second line adds just its line end, 16 bytes in all. The length is given because
    // the data holds zeros, and the literal is split before the A because A is a hex digit and
    // would be read as part of \xFE.
    EXPECT_EQ(bytes, QByteArray("\xFF\xFE" "A\0\xC4\0\x16\x04\r\0\n\0\r\0\n\0", 16));
}

TEST(CardFormats, BmpRoundTrip)
{
    // Few colours: stored exactly.
    QImage image(37, 11, QImage::Format_RGB32);
    // At most 5 x 3 x 2 = 30 colours, which fit an 8-bit palette. 7x mod 5 runs 0, 2, 4, 1, 3, so
    // neighbours in a row differ and the encoder meets no run longer than one pixel.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) % 5 * 50, (y % 3) * 100, (x < 20) ? 255 : 0));
    QImage back;
    ASSERT_TRUE(back.loadFromData(card::encodeBmpRle8(image), "BMP"));
    ASSERT_EQ(back.size(), image.size());
    // The mask drops the alpha byte, which is not part of what has to survive.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(back.pixel(x, y) & 0xFFFFFF, image.pixel(x, y) & 0xFFFFFF) << x << "," << y;
    // Many colours: mapped to the fixed palette, still a valid picture of the same size.
    QImage rich(300, 20, QImage::Format_RGB32);
    // Far more than 256 colours: red and blue alone give 256 x 20 = 5120 different pairs. Exact
    // colours cannot survive that, so only loading and size are checked.
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 20; ++y)
            rich.setPixel(x, y, qRgb(x % 256, (x * 3 + y) % 256, y * 12));
    ASSERT_TRUE(back.loadFromData(card::encodeBmpRle8(rich), "BMP"));
    EXPECT_EQ(back.size(), rich.size());
}

// The warning window draws everything below its warning text in the 16-pixel bold face
// of its "press the help button" line, centred in 550 pixels; a longer text is clipped
// on both sides.
TEST(CardSources, WarningWindowLinesFitTheWindow)
{
    struct Line {
        int number;
        const char* room;
    };
    // Each room reads as width, pixel height and weight of the face: 550@16/900 is the 550-pixel
    // line in the 16-pixel bold face. The entries are built here by hand, so the check does not
    // depend on what inventory.txt says.
    const Line lines[] = {
        {330, "525@40/900"}, {331, "550@16/900"}, {332, "550@16/900"}, {333, "550@16/900"},
        {334, "550@16/900"}, {335, "550@16/900"}, {336, "550@16/900"}, {337, "550@16/900"},
        {338, "245@24/700"}, {339, "525@30/900"},
    };
    for (const QString& code : kCompleteCodes) {
        const card::LanguageSources sources = sourcesOf(code);
        for (const Line& line : lines) {
            const card::InventoryEntry entry{line.number, QString::fromLatin1(line.room), {}, {}};
            const auto found = sources.strings.find(line.number);
            // Fatal, because found is dereferenced on the next line.
            ASSERT_NE(found, sources.strings.end()) << code.toStdString() << " " << line.number;
            const QStringList problems = card::checkRoom(entry, found->second, true);
            EXPECT_TRUE(problems.isEmpty())
                << code.toStdString() << " " << line.number << ": " << problems.join(QLatin1Char(' ')).toStdString();
        }
    }
}

// Texts that share a screen with different jobs read differently, state words do not
// read as answers, and a button that switches a test off or on offers the action
// rather than naming the state it leads to.
TEST(CardSources, ActionsAndStatesReadAsTheirRoles)
{
    struct Pair {
        int a, b;
        const char* where;
    };
    // Compared without regard to case, so "On" and "ON" count as the same text.
    const Pair different[] = {
        {99, 141, "CLEAR and DELETE of the temperature keypad"},
        {14, 134, "the ON radio and YES"},
        {15, 135, "the OFF radio (plenum manager, data logger) and NO"},
        {14, 15, "ON and OFF"},
        {207, 208, "disable and enable air switch testing"},
    };
    // Lower-case words split at spaces, with empty parts dropped. Punctuation stays on its word,
    // so "off." and "off" are different words.
    const auto words = [](const QString& t) {
        QStringList out;
        for (const QString& w : t.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            out << w;
        return out;
    };
    for (const QString& code : kCompleteCodes) {
        SCOPED_TRACE(code.toStdString());
        const card::LanguageSources sources = sourcesOf(code);
        // A missing number gives an empty text. If both texts of a pair are missing they are
        // equal, and the comparison below fails.
        const auto text = [&](int n) {
            const auto it = sources.strings.find(n);
            return it == sources.strings.end() ? QString() : it->second.trimmed();
        };
        for (const Pair& p : different)
            EXPECT_NE(text(p.a).toLower(), text(p.b).toLower())
                << p.where << ": both \"" << text(p.a).toStdString() << "\"";
        // 209, the check box, states "air switch testing disabled"; its last word is
        // the state. The buttons 207 and 208 are what the operator does.
        const QString state = words(text(209)).value(words(text(209)).size() - 1);
        // If text 209 is missing, value() is asked for index -1 and gives an empty string. No word
        // list contains that, so without this check the loop below would pass unnoticed.
        ASSERT_FALSE(state.isEmpty());
        // Whole words are compared: with the state "disabled", a button reading "disable ..."
        // passes and one that contains "disabled" fails.
        for (int action : {207, 208})
            EXPECT_FALSE(words(text(action)).contains(state))
                << action << " \"" << text(action).toStdString() << "\" reads as the state \"" << state.toStdString()
                << "\"";
    }
}

// A pair of radios that say enabled and disabled shows two words, in every language,
// and the disabled one is not the title of its group.
TEST(CardSources, EnabledAndDisabledAreTwoWords)
{
    constexpr int kEnabled = 83, kDisabled = 525, kUpperSensorGroup = 36;
    for (const QString& code : kCompleteCodes) {
        const card::LanguageSources sources = sourcesOf(code);
        // at() throws for a number that is not there, so a missing text is returned as empty
        // instead.
        const auto text = [&](int n) { return sources.strings.count(n) ? sources.strings.at(n) : QString(); };
        // Needed besides the two comparisons, which an empty text would pass.
        EXPECT_FALSE(text(kDisabled).isEmpty()) << code.toStdString();
        EXPECT_NE(text(kDisabled), text(kEnabled)) << code.toStdString();
        EXPECT_NE(text(kDisabled), text(kUpperSensorGroup)) << code.toStdString();
    }
}

TEST(CardInventory, RoomsAreChecked)
{
    const card::InventoryEntry entry{1, QStringLiteral("10c,wrap10/2"), QStringLiteral("s"), QStringLiteral("r")};
    EXPECT_TRUE(card::checkRoom(entry, QStringLiteral("SHORT"), true).isEmpty());
    // 11 characters break the limit of 10, but wrapped they make "ELEVEN" and "CHAR", two lines
    // within 10. So exactly one problem is reported, not two.
    EXPECT_EQ(card::checkRoom(entry, QStringLiteral("ELEVEN CHAR"), true).size(), 1);
    const card::InventoryEntry narrow{1, QStringLiteral("30@28/700"), QStringLiteral("s"), QStringLiteral("r")};
    // 13 characters in a 28-pixel face cannot fit into 30 pixels.
    EXPECT_FALSE(card::checkRoom(narrow, QStringLiteral("DRYER RUNNING"), true).isEmpty());
    // "one two" is 7 characters and fits 8; adding " three" would make 13, so a new line starts.
    EXPECT_EQ(card::wrappedLines(QStringLiteral("one two three"), 8), (QStringList{"one two", "three"}));
}

} // namespace

namespace {

// Labels are wrapped and made smaller down to 8 px; what does not fit even then would
// run over the face, and the card tool refuses it.
TEST(CardFaces, LabelsThatCannotFitTheirFaceAreFound)
{
    EXPECT_TRUE(card::buttonLabelFits(1, QStringLiteral("TIMERS")));
    // The bar is a forced line break, which gives two short lines here.
    EXPECT_TRUE(card::buttonLabelFits(41, QStringLiteral("EXIT|SCREEN")));
    // One word of 49 letters with nowhere to break: face 1 is 105 pixels wide, about 2 pixels a
    // letter.
    EXPECT_FALSE(card::buttonLabelFits(1, QStringLiteral("ZEITSCHALTUHRENEINSTELLUNGSBILDSCHIRMANZEIGEWERTE")));
    // Nine lines at the smallest 8 pixels need 72 pixels of height, and face 72 has 50.
    EXPECT_FALSE(card::buttonLabelFits(72, QString(12, QLatin1Char('W')) + QStringLiteral("|A|B|C|D|E|F|G|H")));
    EXPECT_TRUE(card::buttonLabelFits(74, QString(200, QLatin1Char('W')))); // a picture, no label
    EXPECT_TRUE(card::warningTitleFits(QStringLiteral("STOP BUTTON PRESSED")));
    EXPECT_FALSE(card::warningTitleFits(QString(120, QLatin1Char('W'))));
}

} // namespace
