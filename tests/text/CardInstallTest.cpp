// First run: the built card goes into an empty volume root, never over a card.
#include "CardInstall.h"
#include "TextFixture.h"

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

} // namespace
