// The text services against real files under a temporary volume root.
#include "text/ButtonFaces.h"
#include "text/Text.h"
#include "text/TextFiles.h"
#include "tests/text/TextFixture.h"

#include <QImage>
#include <QSignalSpy>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

using namespace texttest;

namespace {

// Exercises the text services through real files: each test lays out a small card below a fresh
// volume root, calls the public functions and compares what comes back or what was written. The
// base fixture resets the services before and after a test, so the first call in a test is also
// the one that reads the configuration and the tables; files must be in place before it. Later
// changes to a loaded table show after a reset or a setLanguage call. A second fixture at the end
// starts from a card with English files and almost nothing in French, to test the fallbacks and
// their notices.
class TextServices : public TextFixture {};

// ---- Language configuration ---------------------------------------------------------

struct ConfigCase {
    const char* label;
    bool hardDisk;          // "\Hard Disk" exists, so the file lives in it
    bool present;           // the file exists before the first use
    QByteArray content;     // its content
    int expectedIndex;
    QByteArray expectedAfter; // the file's content after the first use
};
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.label; }

// WithParamInterface adds the table row to the existing fixture, so these cases get the same fresh
// volume root and reset as the plain tests.
class ConfigurationCases : public TextServices, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigurationCases, SelectsLanguageAndKeepsFile)
{
    const ConfigCase& c = GetParam();
    if (c.hardDisk)
        makeHardDisk();
    const QString file = c.hardDisk ? QStringLiteral("Hard Disk/TervelLangConfig.txt")
                                    : QStringLiteral("TervelLangConfig.txt");
    if (c.present)
        writeBytes(file, c.content);
    // This is the first use of the services in the test, so it reads the configuration file, or
    // creates it. The file is compared only afterwards for that reason.
    EXPECT_EQ(text::currentLanguage(), c.expectedIndex);
    EXPECT_EQ(readBytes(file), c.expectedAfter);
    if (c.hardDisk) // never a second file at the root
        EXPECT_EQ(readBytes(QStringLiteral("TervelLangConfig.txt")), QByteArray("<missing>"));
}

// The name must match exactly: "german" and "German\r\n" both give index 0. An unusable name
// selects English for the run but leaves the file as it was; only a missing file is written, with
// "English". QByteArray("Polish\0junk", 11) needs its length, since without it the data would stop
// at the NUL and the case would test a plain "Polish".
INSTANTIATE_TEST_SUITE_P(
    Text, ConfigurationCases,
    ::testing::Values(
        ConfigCase{"missing_root", false, false, {}, 0, "English"},
        ConfigCase{"missing_hard_disk", true, false, {}, 0, "English"},
        ConfigCase{"german", true, true, "German", 6, "German"},
        ConfigCase{"russian_root", false, true, "Russian", 11, "Russian"},
        ConfigCase{"spanish_last_entry", true, true, "Spanish", 12, "Spanish"},
        ConfigCase{"lower_case", true, true, "german", 0, "german"},
        ConfigCase{"line_end", true, true, "German\r\n", 0, "German\r\n"},
        ConfigCase{"empty", true, true, "", 0, ""},
        ConfigCase{"unknown", true, true, "Klingon", 0, "Klingon"},
        ConfigCase{"nul_ends_name", true, true, QByteArray("Polish\0junk", 11), 8, QByteArray("Polish\0junk", 11)},
        // Only 200 bytes are read: a name after them is not seen.
        ConfigCase{"beyond_200_bytes", true, true, QByteArray(200, ' ') + "German", 0, QByteArray(200, ' ') + "German"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- String file format -------------------------------------------------------------

TEST_F(TextServices, StringFileLinesAndLimits)
{
    makeHardDisk();
    // 180 characters, longer than both the stored and the fetched length. The first 100 are all
    // "a", so any "b" in the result would mean that too much was returned.
    const QString longLine = QString(120, QLatin1Char('a')) + QString(60, QLatin1Char('b'));
    QString content;
    content += QStringLiteral("FIRST\r\n");                   // 1
    content += longLine + QStringLiteral("\r\n");              // 2: over 150 characters
    content += QStringLiteral("SHORT\rignored after CR\r\n");  // 3
    content += QStringLiteral("LF ONLY\n");                    // 4
    content += QStringLiteral("\r\n");                         // 5: empty line
    content += QStringLiteral("GERMAN \u00C4\u00D6\u00DC\u00DF \u0416\r\n"); // 6
    content += QStringLiteral("AB") + QChar(0) + QStringLiteral("CD\r\n"); // 7: a NUL ends the text
    content += QStringLiteral("NO LINE END");                  // 8: not stored
    writeBytes(QStringLiteral("Hard Disk/Languages/EN/EnglishStrings.txt"), utf16(content));

    EXPECT_EQ(text::fetchText(1), QStringLiteral("FIRST"));
    EXPECT_EQ(text::fetchText(2), longLine.left(100)); // 150 stored, 100 fetched
    EXPECT_EQ(text::fetchText(3), QStringLiteral("SHORT"));
    EXPECT_EQ(text::fetchText(4), QStringLiteral("LF ONLY"));
    EXPECT_EQ(text::fetchText(5), QString());
    EXPECT_EQ(text::fetchText(6), QStringLiteral("GERMAN \u00C4\u00D6\u00DC\u00DF \u0416"));
    EXPECT_EQ(text::fetchText(7), QStringLiteral("AB"));
    EXPECT_EQ(text::fetchText(8), QString());
    // Text numbers start at 1 and end at 1000. The values just outside, a negative one and a very
    // large one must give an empty text and not read beyond the table.
    for (int n : {0, -1, 1001, 100000})
        EXPECT_EQ(text::fetchText(n), QString()) << n;
}

TEST_F(TextServices, StoredLineIsCutTo150Characters)
{
    // Seen through the warning table, which returns up to 149 characters.
    makeHardDisk();
    // 305 characters in all. The line is second in its file because warning tables count from id
    // 0, so id 1 is the second line.
    const QString line = QStringLiteral("0101 ") + QString(300, QLatin1Char('x'));
    writeLines(QStringLiteral("Hard Disk/Languages/EN/WarningsDIO.txt"), {QStringLiteral("0100"), line});
    EXPECT_EQ(text::fetchWarningText(1, 1), line.left(149));
}

TEST_F(TextServices, ReadLimitAndLineCount)
{
    makeHardDisk();
    // All 1200 lines lie within the first 32768 bytes; only 1000 are stored.
    writeLines(QStringLiteral("Hard Disk/Languages/EN/EnglishStrings.txt"), numberedLines(QStringLiteral("L"), 1200));
    EXPECT_EQ(text::fetchText(1000), QStringLiteral("L 1000"));
    EXPECT_EQ(text::fetchText(1001), QString());

    // A line that starts before byte 32768 and ends after it is not stored.
    text::internal::resetTextServices();
    // "LATE" starts at byte 32766 and needs 12 bytes with its line end, so it runs to 32778 and
    // only its first character fits within the 32768 bytes. A partly read line has no line end and
    // is dropped, not stored cut off.
    const QString filler(16380, QLatin1Char('f')); // 2 + 32760 bytes + CR LF = 32766
    writeBytes(QStringLiteral("Hard Disk/Languages/EN/EnglishStrings.txt"),
               utf16(filler + QStringLiteral("\r\nLATE\r\n")));
    EXPECT_EQ(text::fetchText(1), filler.left(100));
    EXPECT_EQ(text::fetchText(2), QString());
}

TEST_F(TextServices, OddLengthAndMissingBom)
{
    makeHardDisk();
    // No byte-order mark: the first character is taken as the mark and lost.
    QByteArray bytes = utf16(QStringLiteral("XYZ\r\nSECOND\r\n"), false);
    // Makes the byte count odd. The extra byte must neither become a character nor disturb the
    // line before it.
    bytes.append('\x41'); // a dangling half character
    writeBytes(QStringLiteral("Hard Disk/Languages/EN/EnglishStrings.txt"), bytes);
    EXPECT_EQ(text::fetchText(1), QStringLiteral("YZ"));
    EXPECT_EQ(text::fetchText(2), QStringLiteral("SECOND"));
    EXPECT_EQ(text::fetchText(3), QString());
}

// ---- Fallbacks and switching --------------------------------------------------------

TEST_F(TextServices, MissingLanguageFileFallsBackToEnglish)
{
    makeHardDisk();
    // French is chosen but the card has no FR folder, so both the strings and the warnings have to
    // come from EN.
    writeBytes(QStringLiteral("Hard Disk/TervelLangConfig.txt"), "French");
    writeLines(QStringLiteral("Hard Disk/Languages/EN/EnglishStrings.txt"), numberedLines(QStringLiteral("EN"), 518));
    writeLines(QStringLiteral("Hard Disk/Languages/EN/WarningsMIO.txt"), {QStringLiteral("0E00"), QStringLiteral("0E01 EN MIO")});
    EXPECT_EQ(text::currentLanguage(), 5);
    EXPECT_EQ(text::fetchText(7), QStringLiteral("EN 7"));
    EXPECT_EQ(text::fetchWarningText(14, 1), QStringLiteral("0E01 EN MIO"));
    // Falling back changes only where the texts come from. The language stays French in memory and
    // in the file, so French files added later are used without a new choice.
    EXPECT_EQ(readBytes(QStringLiteral("Hard Disk/TervelLangConfig.txt")), QByteArray("French"));
}

TEST_F(TextServices, NothingOnTheCardShowsEmptyTexts)
{
    // No folder is made in this test. The calls must cope with an empty root, and the first of
    // them still creates the configuration file checked at the end.
    EXPECT_EQ(text::fetchText(1), QString());
    EXPECT_EQ(text::fetchWarningText(1, 1), QString());
    EXPECT_TRUE(text::loadButtonBitmap(1).isNull());
    EXPECT_EQ(text::readHelpFile("PlenumDiffHelp.txt", 1999), QString());
    // Without "\Hard Disk" everything lives at the root.
    EXPECT_EQ(readBytes(QStringLiteral("TervelLangConfig.txt")), QByteArray("English"));
}

TEST_F(TextServices, SwitchToShorterFileKeepsPreviousTexts)
{
    makeHardDisk();
    writeLines(QStringLiteral("Hard Disk/Languages/EN/EnglishStrings.txt"), numberedLines(QStringLiteral("EN"), 518));
    writeLines(QStringLiteral("Hard Disk/Languages/DE/GermanStrings.txt"), numberedLines(QStringLiteral("DE"), 500));
    EXPECT_EQ(text::fetchText(518), QStringLiteral("EN 518"));
    // The new file is loaded over the texts already held, without clearing them. The German file
    // ends at 500, so numbers 501 to 518 keep their English text.
    text::setLanguage(6);
    EXPECT_EQ(text::currentLanguage(), 6);
    EXPECT_EQ(text::fetchText(500), QStringLiteral("DE 500"));
    EXPECT_EQ(text::fetchText(501), QStringLiteral("EN 501"));
    EXPECT_EQ(text::fetchText(518), QStringLiteral("EN 518"));
    EXPECT_EQ(readBytes(QStringLiteral("Hard Disk/TervelLangConfig.txt")), QByteArray("German"));
    // Back to English: everything English again.
    text::setLanguage(0);
    // The English file has all 518 lines and so covers every German one.
    EXPECT_EQ(text::fetchText(1), QStringLiteral("EN 1"));
    EXPECT_EQ(readBytes(QStringLiteral("Hard Disk/TervelLangConfig.txt")), QByteArray("English"));
}

TEST_F(TextServices, SetLanguageOutOfRangeUsesEnglishFilesAndName)
{
    makeHardDisk();
    writeLines(QStringLiteral("Hard Disk/Languages/EN/EnglishStrings.txt"), {QStringLiteral("ONE")});
    // An index outside the language list is handled as English both for the folder and for the
    // name saved, so the configuration file never receives a name that the next start could not
    // find.
    text::setLanguage(200);
    EXPECT_EQ(text::fetchText(1), QStringLiteral("ONE"));
    EXPECT_EQ(readBytes(QStringLiteral("Hard Disk/TervelLangConfig.txt")), QByteArray("English"));
}

TEST_F(TextServices, SetLanguageAsksScreensToReloadButtonFaces)
{
    // The spy has to be connected before the switch, as it records only signals sent after its
    // creation. The card has no Russian files, so the request to reload does not depend on texts
    // being found.
    QSignalSpy spy(text::buttonFaces(), &text::ButtonFaceNotifier::reloadRequested);
    text::setLanguage(11);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(TextServices, FileNamesMatchWithoutRegardToCase)
{
    // The folders and files are created in lower case while the services are expected to find them
    // under their mixed-case names. On a file system that tells case apart this works only if the
    // lookup compares names itself.
    QDir().mkpath(path(QStringLiteral("hard disk")));
    writeBytes(QStringLiteral("hard disk/tervellangconfig.txt"), "German");
    writeLines(QStringLiteral("hard disk/languages/de/germanstrings.txt"), {QStringLiteral("EINS")});
    EXPECT_EQ(text::currentLanguage(), 6);
    EXPECT_EQ(text::fetchText(1), QStringLiteral("EINS"));
}

// ---- Warning texts --------------------------------------------------------------------

TEST_F(TextServices, WarningTablesByNode)
{
    makeHardDisk();
    // The table for a node is found by number: 1 is DIO, 2 to 7 are FH1 to FH6, 14 is MIO and 15
    // is MC.
    const QStringList files = {"WarningsDIO.txt", "WarningsFH1.txt", "WarningsFH2.txt", "WarningsFH3.txt",
                               "WarningsFH4.txt", "WarningsFH5.txt", "WarningsFH6.txt", "WarningsMIO.txt",
                               "WarningsMC.txt"};
    for (const QString& file : files) {
        QStringList lines;
        // Each line names its file and its zero-based position, so a wrong table and a line that
        // is off by one both show in the failure message.
        for (int id = 0; id <= 6; ++id)
            lines << QStringLiteral("%1 id %2").arg(file).arg(id);
        writeLines(QStringLiteral("Hard Disk/Languages/EN/") + file, lines);
    }
    struct Case {
        int node, id;
        QString expected;
    };
    const Case cases[] = {
        {1, 3, "WarningsDIO.txt id 3"},
        {2, 1, "WarningsFH1.txt id 1"},
        {4, 5, "WarningsFH3.txt id 5"}, // line 6 of the file
        {7, 6, "WarningsFH6.txt id 6"},
        {14, 2, "WarningsMIO.txt id 2"},
        {15, 4, "WarningsMC.txt id 4"},
        {1, 0, ""},  // id 0 is never shown
        {0, 3, ""},
        {8, 3, ""},  // Fan/Heater Interfaces have no table
        {13, 3, ""},
        {16, 3, ""},
        {255, 3, ""},
        {-1, 3, ""},
        {1, 7, ""},  // beyond the file
        {1, 1000, ""},
        {1, 1001, ""},
        {1, -5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::fetchWarningText(c.node, c.id), c.expected) << c.node << "/" << c.id;
}

TEST_F(TextServices, WarningFileFallsBackPerNodeType)
{
    makeHardDisk();
    writeBytes(QStringLiteral("Hard Disk/TervelLangConfig.txt"), "German");
    writeLines(QStringLiteral("Hard Disk/Languages/EN/WarningsFH1.txt"), {QStringLiteral("x"), QStringLiteral("0201 EN")});
    writeLines(QStringLiteral("Hard Disk/Languages/EN/WarningsMC.txt"), {QStringLiteral("x"), QStringLiteral("0F01 EN")});
    writeLines(QStringLiteral("Hard Disk/Languages/DE/WarningsMC.txt"), {QStringLiteral("x"), QStringLiteral("0F01 DE")});
    // German is selected but has no file for node 2, so that one table is English while node 15
    // still gets its German table. One missing file does not send the whole language back to
    // English.
    EXPECT_EQ(text::fetchWarningText(2, 1), QStringLiteral("0201 EN"));
    EXPECT_EQ(text::fetchWarningText(15, 1), QStringLiteral("0F01 DE"));
}

TEST_F(TextServices, WarningReadLimitIs26000Bytes)
{
    makeHardDisk();
    // Line 0 fills up to byte 25994; line 1 ends at 26000 exactly; line 2 lies beyond.
    const QString filler(12994, QLatin1Char('f')); // 2 + 25988 + 4 = 25994
    writeBytes(QStringLiteral("Hard Disk/Languages/EN/WarningsDIO.txt"),
               utf16(filler + QStringLiteral("\r\nA\r\nB\r\n")));
    // "A" and its line end take the 6 bytes from 25994 to 26000, so a line that ends exactly at
    // the limit still counts. Warning tables have this smaller limit of their own; the string file
    // is read up to 32768 bytes.
    EXPECT_EQ(text::fetchWarningText(1, 1), QStringLiteral("A"));
    EXPECT_EQ(text::fetchWarningText(1, 2), QString());
}

struct SplitCase {
    const char* label;
    QString text;
    int limit;
    QString first, second;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.label; }

class SplitCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCases, Splits)
{
    const SplitCase& c = GetParam();
    // Both outputs start with old content, so the cases that expect an empty part fail if
    // splitWarningText leaves an output untouched.
    QString first = QStringLiteral("stale"), second = QStringLiteral("stale");
    text::splitWarningText(c.text, &first, &second, c.limit);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
}

// Builds a text of running letters with blanks only at the given positions, each of which must be
// below length. Neighbouring letters differ, so a split that is one character off gives a visibly
// different result.
QString withBlanks(int length, std::initializer_list<int> blanks)
{
    QString s;
    for (int i = 0; i < length; ++i)
        s += QChar(u'a' + i % 26);
    for (int b : blanks)
        s[b] = QLatin1Char(' ');
    return s;
}

// The split falls at the last blank before half the length, and that blank is dropped. With 80
// characters and blanks at 10, 35 and 45 the first part is 0 to 34 and the second starts at 36. In
// cut_to_limit half of 120 is 60, so the blank at 59 is used; half of the cut length, 49, would
// have picked the one at 20. Without a blank in the first half, the first part is empty and the
// second takes the text.
INSTANTIATE_TEST_SUITE_P(
    Text, SplitCases,
    ::testing::Values(
        // 80 characters, blanks at 10, 35 and 45: half is 40.
        SplitCase{"blanks_10_35_45", withBlanks(80, {10, 35, 45}), 99, withBlanks(80, {10, 35, 45}).left(35),
                  withBlanks(80, {10, 35, 45}).mid(36)},
        // Half (60) comes from the uncut length; the second line ends at the cut (99).
        SplitCase{"cut_to_limit", withBlanks(120, {20, 59, 61}), 99, withBlanks(120, {20, 59, 61}).left(59),
                  withBlanks(120, {20, 59, 61}).mid(60, 39)},
        // A blank exactly at half does not count (position below half only).
        SplitCase{"blank_at_half", withBlanks(80, {10, 40}), 99, withBlanks(80, {10, 40}).left(10),
                  withBlanks(80, {10, 40}).mid(11)},
        SplitCase{"no_blank_in_first_half", withBlanks(70, {50}), 99, QString(), withBlanks(70, {50})},
        SplitCase{"empty", QString(), 99, QString(), QString()}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Warning help files -------------------------------------------------------------

TEST_F(TextServices, WarningHelpFileNames)
{
    makeHardDisk();
    writeBytes(QStringLiteral("Hard Disk/TervelLangConfig.txt"), "Russian");
    struct Case {
        int node, id;
        const char* name;
    };
    // Names use decimal numbers of at least two digits, so 120 keeps three, and node 14 is written
    // 14 here although a warning text writes it as 0E. Nodes 5 and 7 share the files of node 2.
    const Case cases[] = {
        {1, 3, "NID_01_WARNING_ID_03"},
        {2, 5, "NID_02_WARNING_ID_05"},
        {5, 7, "NID_02_WARNING_ID_07"}, // Fan/Heater #4 uses the files of 02
        {7, 12, "NID_02_WARNING_ID_12"},
        {8, 1, "NID_08_WARNING_ID_01"},
        {14, 5, "NID_14_WARNING_ID_05"},
        {15, 120, "NID_15_WARNING_ID_120"},
        {0, 0, "NID_00_WARNING_ID_00"},
    };
    // None of these files exists, in Russian or in English, and the path still comes back in the
    // folder of the current language.
    const std::string folder = dir.path().toStdString() + "/Hard Disk/Languages/RU/WarningBitmaps/";
    for (const Case& c : cases) {
        EXPECT_EQ(text::warningPicturePath(c.node, c.id), folder + c.name + ".bmp");
        EXPECT_EQ(text::warningHelpTextPath(c.node, c.id), folder + c.name + ".txt");
    }
}

TEST_F(TextServices, RearDischargePicturesForMainIoWarning5)
{
    // Always the English folder below "\Hard Disk", whatever the language.
    writeBytes(QStringLiteral("TervelLangConfig.txt"), "German");
    const std::string bitmaps = dir.path().toStdString() + "/Hard Disk/Languages/EN/Bitmaps/";
    // Frames 0 to 3 each have a picture; frame 6 shows that a higher number stays on the last one.
    const std::pair<int, const char*> frames[] = {
        {0, "GRAPHIC_074_REAR_DISCHARGE_IMAGE_1.BMP"}, {1, "GRAPHIC_075_REAR_DISCHARGE_IMAGE_2.BMP"},
        {2, "GRAPHIC_076_REAR_DISCHARGE_IMAGE_3.BMP"}, {3, "GRAPHIC_077_REAR_DISCHARGE_IMAGE_4.BMP"},
        {6, "GRAPHIC_077_REAR_DISCHARGE_IMAGE_4.BMP"},
    };
    // The first pair of numbers is the warning being shown and the second is the current one.
    // While 14/5 is current its frames replace the picture, even though the shown warning here is
    // 3/2.
    for (auto [frame, name] : frames)
        EXPECT_EQ(text::warningHelpPicturePath(3, 2, 14, 5, frame), bitmaps + name);
    // Another current warning: the shown warning's own picture, in the language folder.
    EXPECT_EQ(text::warningHelpPicturePath(14, 5, 14, 4, 0),
              dir.path().toStdString() + "/Languages/DE/WarningBitmaps/NID_14_WARNING_ID_05.bmp");
}

TEST_F(TextServices, WarningHelpTextLines)
{
    makeHardDisk();
    writeBytes(QStringLiteral("Hard Disk/Languages/EN/WarningBitmaps/NID_02_WARNING_ID_05.txt"),
               utf16(QStringLiteral("LINE\tONE\r\n\t\r\nTHREE\rhidden\r\nNOT SHOWN")));
    // A tab becomes four blanks, so the line holding only a tab comes back as four blanks and not
    // as an empty line. Text after a lone CR is hidden, and the last line is missing because it
    // has no line end.
    const QStringList expected = {QStringLiteral("LINE    ONE"), QStringLiteral("    "), QStringLiteral("THREE")};
    // Asked for node 6, but the file on the card is the one for node 2, which the fan/heater nodes
    // share.
    EXPECT_EQ(text::readWarningHelpText(6, 5), expected);
    // A missing file gives one line to display, not an empty list.
    EXPECT_EQ(text::readWarningHelpText(1, 9), QStringList{QStringLiteral("NO TEXT FILE AVAILABLE.")});
}

// ---- Screen help files --------------------------------------------------------------

TEST_F(TextServices, ScreenHelpFile)
{
    makeHardDisk();
    writeBytes(QStringLiteral("Hard Disk/TervelLangConfig.txt"), "German");
    const QString body = QStringLiteral("Hilfe \u00FCber\r\nZeile 2\r\n");
    writeBytes(QStringLiteral("Hard Disk/Languages/DE/PlenumDiffHelp.txt"), utf16(body));
    writeBytes(QStringLiteral("Hard Disk/Languages/EN/BphCalibHelp.txt"), utf16(QStringLiteral("English help")));

    // The byte-order mark stays in the text; the limit counts bytes.
    EXPECT_EQ(text::readHelpFile("PlenumDiffHelp.txt", 1999), QChar(0xFEFF) + body);
    // 12 bytes are the 2 of the mark and 5 characters of 2 bytes each, "Hilfe".
    EXPECT_EQ(text::readHelpFile("PlenumDiffHelp.txt", 12), QChar(0xFEFF) + body.left(5));
    EXPECT_EQ(text::readHelpFile("PlenumDiffHelp.txt", 13), QChar(0xFEFF) + body.left(5)); // odd byte dropped
    // Not yet translated: the English file.
    EXPECT_EQ(text::readHelpFile("BphCalibHelp.txt", 1999), QChar(0xFEFF) + QStringLiteral("English help"));
    // Found in neither language, so the result is empty and, unlike the warning help, holds no
    // replacement line.
    EXPECT_EQ(text::readHelpFile("McExtendedSetupHelp.txt", 1999), QString());

    // A NUL character ends the text.
    writeBytes(QStringLiteral("Hard Disk/Languages/DE/PlenumDiffHelp.txt"),
               utf16(QStringLiteral("AB") + QChar(0) + QStringLiteral("CD")));
    // The file was rewritten after earlier reads and no reset came between, so this also shows
    // that the help text is read from the card at each call.
    EXPECT_EQ(text::readHelpFile("PlenumDiffHelp.txt", 1999), QChar(0xFEFF) + QStringLiteral("AB"));
}

// ---- Button faces -------------------------------------------------------------------

TEST_F(TextServices, ButtonBitmapOfCurrentLanguage)
{
    makeHardDisk();
    writeBytes(QStringLiteral("Hard Disk/TervelLangConfig.txt"), "German");
    // A plain colour and a fixed size make it possible to tell that the picture was really decoded
    // and not replaced by a default.
    QImage face(200, 50, QImage::Format_RGB32);
    face.fill(Qt::red);
    QDir().mkpath(path(QStringLiteral("Hard Disk/Languages/DE/Bitmaps")));
    ASSERT_TRUE(face.save(path(QStringLiteral("Hard Disk/Languages/DE/Bitmaps/GRAPHIC_072_WARNING_HELP_BUTTON.BMP")), "BMP"));
    // A file of another format under a BMP name is not a button face.
    face.save(path(QStringLiteral("Hard Disk/Languages/DE/Bitmaps/GRAPHIC_001_MAIN_TIMERS_BUTTON.BMP")), "PNG");

    const QImage loaded = text::loadButtonBitmap(72);
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.size(), QSize(200, 50));
    EXPECT_EQ(loaded.pixel(10, 10), QColor(Qt::red).rgb());
    // Entry 1 has a file of the right name, but its content is PNG. The format is therefore fixed
    // to BMP when loading and not detected from the content.
    EXPECT_TRUE(text::loadButtonBitmap(1).isNull());
    EXPECT_TRUE(text::loadButtonBitmap(2).isNull()); // missing
    // Numbers outside the picture list must give a null image; 77 is the highest one used by the
    // pictures named in these tests.
    for (int entry : {0, 78, -1})
        EXPECT_TRUE(text::loadButtonBitmap(entry).isNull()) << entry;
}

// ---- Concurrency ----------------------------------------------------------------------

TEST_F(TextServices, LinkThreadNeverSeesAHalfLoadedTable)
{
    makeHardDisk();
    QStringList en, de;
    // 300 lines of about 50 bytes each: well inside the 26000-byte read limit.
    for (int id = 0; id < 300; ++id) {
        // Both places marked %1 take the same padded id, as in "0038 ENGLISH TEXT 0038", so every
        // line is distinct and a text from another id cannot pass.
        en << QStringLiteral("%1 ENGLISH TEXT %1").arg(id, 4, 10, QLatin1Char('0'));
        de << QStringLiteral("%1 DEUTSCHER TEXT %1").arg(id, 4, 10, QLatin1Char('0'));
    }
    writeLines(QStringLiteral("Hard Disk/Languages/EN/WarningsFH1.txt"), en);
    writeLines(QStringLiteral("Hard Disk/Languages/DE/WarningsFH1.txt"), de);

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, reads{0};
    // The link thread's first request may be the first use itself.
    std::thread link([&] {
        while (!stop.load()) {
            // Steps through ids 1, 38, 75 up to 297 to reach the start, middle and end of the
            // table. Id 0 is left out because it gives an empty text.
            for (int id = 1; id < 300; id += 37) {
                const QString t = text::fetchWarningText(2, id);
                // During a switch either language is a valid answer. An empty text, or one from
                // another line, means that the reader saw the table while it was being filled.
                // Both lists are complete before the thread starts and are not changed again, so
                // reading them here needs no lock.
                if (t != en[id] && t != de[id])
                    bad.fetch_add(1);
                reads.fetch_add(1);
            }
        }
    });
    // Alternates English and German so that the table is reloaded again and again while the other
    // thread reads it.
    for (int i = 0; i < 20; ++i)
        text::setLanguage(i % 2 ? 6 : 0);
    // The switches may be over before the thread gets going. Waiting for 100 reads keeps the test
    // from passing without having checked anything.
    while (reads.load() < 100)
        std::this_thread::yield();
    // The thread uses local variables by reference, so it must be stopped and joined before the
    // test returns.
    stop.store(true);
    link.join();
    EXPECT_EQ(bad.load(), 0);
}

// ---- Warning code -------------------------------------------------------------------

TEST(WarningCode, ReadsNodeAndIdFromTheText)
{
    struct Case {
        QString textIn;
        int node, id;
    };
    // The first two characters are the node and the next two the id, both in hexadecimal: "0F1A"
    // is 15 and 1 * 16 + 10 = 26. Only capital letters count as digits, and a bad or missing pair
    // gives 0 without spoiling the other, so "0e05" is node 0 with id 5.
    const Case cases[] = {
        {"0E05 REAR DISCHARGE", 14, 5}, {"0205 FLAME", 2, 5},  {"0F1A X", 15, 26},
        {"0e05 lower", 0, 5},           {"ZZ05", 0, 5},        {"", 0, 0},
        {"01", 1, 0},                   {"FFFF", 255, 255},
    };
    for (const Case& c : cases) {
        const text::WarningCode code = text::parseWarningCode(c.textIn);
        EXPECT_EQ(code.node, c.node) << c.textIn.toStdString();
        EXPECT_EQ(code.warningId, c.id) << c.textIn.toStdString();
    }
}

} // namespace

// ---- A card that lacks part of a language -------------------------------------------

class LanguageGaps : public TextFixture {
protected:
    // The base setup has to come first, because it sets the volume root and clears what an earlier
    // test loaded. The English side gets one sample of each kind of file, while the French side
    // gets only an empty Bitmaps folder, so that each test can add the French files it needs.
    void SetUp() override
    {
        TextFixture::SetUp();
        makeHardDisk();
        writeLines(QStringLiteral("Hard Disk/Languages/EN/EnglishStrings.txt"), numberedLines(QStringLiteral("EN"), 518));
        writeLines(QStringLiteral("Hard Disk/Languages/EN/WarningsMIO.txt"), {QStringLiteral("0E00"), QStringLiteral("0E01 EN MIO")});
        writeLines(QStringLiteral("Hard Disk/Languages/EN/WarningBitmaps/NID_14_WARNING_ID_01.txt"), {QStringLiteral("EN HELP")});
        QImage face(200, 50, QImage::Format_RGB32);
        // Blue marks the English picture, so the tests can tell it from any other face.
        face.fill(Qt::blue);
        QDir().mkpath(path(QStringLiteral("Hard Disk/Languages/EN/Bitmaps")));
        ASSERT_TRUE(face.save(path(QStringLiteral("Hard Disk/Languages/EN/Bitmaps/GRAPHIC_001_MAIN_TIMERS_BUTTON.BMP")), "BMP"));
        QDir().mkpath(path(QStringLiteral("Hard Disk/Languages/FR/Bitmaps")));
    }
};

TEST_F(LanguageGaps, WhatIsMissingShowsInEnglishAndIsSaidOnce)
{
    // The French strings saved as UTF-8 by a text editor: not read as UTF-16 nonsense.
    writeBytes(QStringLiteral("Hard Disk/Languages/FR/FrenchStrings.txt"),
               QStringLiteral("CONTINU\r\nLOTS ÉTAGÉS\r\n").toUtf8());
    text::setLanguage(5);
    // The second switch meets the same gaps again, which is what puts the "said once" rule to the
    // test. The second loadButtonBitmap call below does the same for a picture.
    text::setLanguage(5);
    EXPECT_EQ(text::fetchText(2), QStringLiteral("EN 2"));
    EXPECT_EQ(text::fetchWarningText(14, 1), QStringLiteral("0E01 EN MIO"));
    const QImage face = text::loadButtonBitmap(1);
    ASSERT_FALSE(face.isNull());
    EXPECT_EQ(face.pixel(5, 5), QColor(Qt::blue).rgb());
    text::loadButtonBitmap(1);
    EXPECT_EQ(text::readWarningHelpText(14, 1), QStringList{QStringLiteral("EN HELP")});
    EXPECT_TRUE(QString::fromStdString(text::warningHelpTextPath(14, 1)).contains(QStringLiteral("/EN/")));

    const QStringList notices = text::internal::fallbackNotices();
    // Counts notices that contain a part of the message, so the checks do not depend on the full
    // wording or on the order.
    auto count = [&](const QString& part) {
        return std::count_if(notices.begin(), notices.end(), [&](const QString& n) { return n.contains(part); });
    };
    EXPECT_EQ(count(QStringLiteral("FrenchStrings.txt is not UTF-16")), 1) << notices.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count(QStringLiteral("WarningsMIO.txt is missing")), 1);
    EXPECT_EQ(count(QStringLiteral("GRAPHIC_001_MAIN_TIMERS_BUTTON.BMP")), 1);
    EXPECT_EQ(count(QStringLiteral("NID_14_WARNING_ID_01.txt")), 1);
    // A notice names the French file that was looked for, not the English one used instead, and
    // writes its path with backslashes.
    for (const QString& n : notices)
        EXPECT_TRUE(n.contains(QStringLiteral("Languages\\FR\\"))) << n.toStdString();
}

TEST_F(LanguageGaps, UtfSixteenFilesOfTheLanguageAreStillItsOwn)
{
    // With its mark, and without it (the first character then stands for the mark).
    writeLines(QStringLiteral("Hard Disk/Languages/FR/FrenchStrings.txt"), {QStringLiteral("FLUX CONTINU")});
    text::setLanguage(5);
    EXPECT_EQ(text::fetchText(1), QStringLiteral("FLUX CONTINU"));
    writeBytes(QStringLiteral("Hard Disk/Languages/FR/FrenchStrings.txt"), utf16(QStringLiteral("XAB\r\n"), false));
    // Choosing the language that is already current still reads its files again; the changed file
    // is picked up through this call.
    text::setLanguage(5);
    EXPECT_EQ(text::fetchText(1), QStringLiteral("AB"));
    // A missing mark alone does not make a file count as foreign. It costs the first character,
    // "X" here, but the file stays in use and no notice is given.
    EXPECT_TRUE(text::internal::fallbackNotices().filter(QStringLiteral("FrenchStrings")).isEmpty());
}

TEST_F(LanguageGaps, NoButtonStandsEmpty)
{
    text::setLanguage(5);
    // The card has no picture for these entries in either language. loadButtonFace must still
    // return something to show, where loadButtonBitmap would give a null image.
    for (int entry = 2; entry < 74; ++entry) { // 74 on: the rear-discharge pictures, no buttons
        const QImage face = text::loadButtonFace(entry);
        ASSERT_FALSE(face.isNull()) << entry;
        // A face with something on it: more than one colour.
        const QImage rgb = face.convertToFormat(QImage::Format_RGB32);
        // Every second pixel in both directions is enough to see whether something is drawn, at a
        // quarter of the work. A single colour would mean an empty button.
        std::set<QRgb> colours;
        for (int y = 0; y < rgb.height(); y += 2)
            for (int x = 0; x < rgb.width(); x += 2)
                colours.insert(rgb.pixel(x, y));
        EXPECT_GT(colours.size(), 1u) << entry;
    }
    // When the English picture exists it is preferred to a substitute face. Entry 0 is no button
    // at all and stays null even here.
    EXPECT_EQ(text::loadButtonFace(1).pixel(5, 5), QColor(Qt::blue).rgb()); // the English picture
    EXPECT_TRUE(text::loadButtonFace(0).isNull());
}
