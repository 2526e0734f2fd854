// First run: the built card goes into an empty volume root, never over a card.
#include "text/CardInstall.h"
#include "tests/text/TextFixture.h"

#include <QDirIterator>

using namespace texttest;

namespace {

class CardInstall : public TextFixture {
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        ASSERT_TRUE(card.isValid());
        put(QStringLiteral("Hard Disk/Languages/EN/EnglishStrings.txt"), "card strings");
        put(QStringLiteral("Hard Disk/Languages/DE/Bitmaps/X.BMP"), "card bitmap");
        put(QStringLiteral("CMakeFiles/build.make"), "not for the panel"); // a build's card folder
    }
    void put(const QString& relative, const QByteArray& bytes)
    {
        const QString full = card.path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir card;
};

TEST_F(CardInstall, CopiesIntoEmptyRoot)
{
    // Things a first start may already have made stay as they are.
    writeBytes(QStringLiteral("Hard Disk/ShutdownHistoryDB"), "db");
    EXPECT_TRUE(text::installCardIfMissing(card.path().toStdString()));
    EXPECT_EQ(readBytes(QStringLiteral("Hard Disk/Languages/EN/EnglishStrings.txt")), QByteArray("card strings"));
    EXPECT_EQ(readBytes(QStringLiteral("Hard Disk/Languages/DE/Bitmaps/X.BMP")), QByteArray("card bitmap"));
    EXPECT_EQ(readBytes(QStringLiteral("Hard Disk/ShutdownHistoryDB")), QByteArray("db"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("CMakeFiles"))));
    // Second run: the card is there now.
    EXPECT_FALSE(text::installCardIfMissing(card.path().toStdString()));
}

TEST_F(CardInstall, NeverTouchesACardThatIsThere)
{
    struct Case {
        QString existing;
    };
    for (const QString& existing : {QStringLiteral("Hard Disk/Languages/FR/FrenchStrings.txt"),
                                    QStringLiteral("hard disk/LANGUAGES/x.txt"), QStringLiteral("Languages/x.txt")}) {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        writeBytes(existing, "operator's own");
        EXPECT_FALSE(text::installCardIfMissing(card.path().toStdString())) << existing.toStdString();
        EXPECT_EQ(readBytes(existing), QByteArray("operator's own"));
        EXPECT_EQ(readBytes(QStringLiteral("Hard Disk/Languages/EN/EnglishStrings.txt")), QByteArray("<missing>"));
    }
}

TEST_F(CardInstall, MissingCardFolderDoesNothing)
{
    EXPECT_FALSE(text::installCardIfMissing(dir.path().toStdString() + "/no-such-card"));
    EXPECT_FALSE(text::installCardIfMissing(""));
    EXPECT_EQ(readBytes(QStringLiteral("Hard Disk/Languages/EN/EnglishStrings.txt")), QByteArray("<missing>"));
}

// A power cut in the middle of the first run's copy: the next start finishes the card
// (a file whose data was lost with the power is copied again), and the start after it
// finds a card that is there.
TEST_F(CardInstall, AnInstallCutShortIsFinishedByTheNextStart)
{
    put(QStringLiteral("Hard Disk/Languages/EN/Bitmaps/A.BMP"), "a");
    put(QStringLiteral("Hard Disk/Languages/FR/FrenchStrings.txt"), "french");
    int files = 0;
    text::setCardInstallFileHook([&files] { return ++files <= 2; });
    EXPECT_FALSE(text::installCardIfMissing(card.path().toStdString())) << "the power went";
    text::setCardInstallFileHook({});
    ASSERT_TRUE(QDir(path(QStringLiteral("Hard Disk/Languages"))).exists()) << "a part of the card is there";
    // One of the copied files lost its data with the power.
    const QStringList copied = QDir(path(QStringLiteral("Hard Disk/Languages"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(copied.isEmpty());
    for (const QString& lang : copied) {
        QDirIterator it(path(QStringLiteral("Hard Disk/Languages/") + lang), QDir::Files, QDirIterator::Subdirectories);
        if (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            break;
        }
    }

    EXPECT_TRUE(text::installCardIfMissing(card.path().toStdString()));
    EXPECT_EQ(readBytes(QStringLiteral("Hard Disk/Languages/EN/EnglishStrings.txt")), QByteArray("card strings"));
    EXPECT_EQ(readBytes(QStringLiteral("Hard Disk/Languages/EN/Bitmaps/A.BMP")), QByteArray("a"));
    EXPECT_EQ(readBytes(QStringLiteral("Hard Disk/Languages/DE/Bitmaps/X.BMP")), QByteArray("card bitmap"));
    EXPECT_EQ(readBytes(QStringLiteral("Hard Disk/Languages/FR/FrenchStrings.txt")), QByteArray("french"));
    QDirIterator leftovers(dir.path(), {QStringLiteral("*.installing"), QStringLiteral(".card-installing")},
                          QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(leftovers.hasNext()) << leftovers.next().toStdString();
    EXPECT_FALSE(text::installCardIfMissing(card.path().toStdString())) << "the card is there now";
}

} // namespace
