// The layout check itself: it passes on the built card and finds a text that the
// card's rooms let through but the screen has no place for.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

struct CheckRun {
    int exitCode = -1;
    QString out;
};

CheckRun runCheck(const QString& card, const QString& language)
{
    QProcess p;
    p.start(QStringLiteral(LAYOUT_CHECK),
            {QStringLiteral("--card"), card, QStringLiteral("--inventory"), QStringLiteral(CARD_SOURCE_DIR "/inventory.txt"),
             QStringLiteral("--language"), language, QStringLiteral("--states"), QStringLiteral("12")});
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

// Replaces string `number` of a card's string file (UTF-16LE, CR LF, line n = number n).
void replaceString(const QString& file, int number, const QString& replacement)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    QString all = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    QStringList lines = all.split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), number);
    lines[number - 1] = replacement;
    all = lines.join(QStringLiteral("\r\n"));
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(all.utf16()), all.size() * 2);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(out);
}

TEST(LayoutCheck, BuiltCardFitsAndAnOverlongTextIsFound)
{
    const CheckRun clean = runCheck(QStringLiteral(CARD_BUILD_DIR), QStringLiteral("FR"));
    EXPECT_EQ(clean.exitCode, 0) << clean.out.toStdString();
    EXPECT_TRUE(clean.out.contains(QStringLiteral(", 0 findings\n"))) << clean.out.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(copyTree(QStringLiteral(CARD_BUILD_DIR "/Hard Disk"), dir.path() + QStringLiteral("/Hard Disk")));
    // The status bar's auto-start word gets more than its row.
    replaceString(dir.path() + QStringLiteral("/Hard Disk/Languages/FR/FrenchStrings.txt"), 301,
                  QStringLiteral("DÉMARRAGE AUTOMATIQUE DU SÉCHOIR"));
    const CheckRun broken = runCheck(dir.path(), QStringLiteral("FR"));
    EXPECT_EQ(broken.exitCode, 1) << broken.out.toStdString();
    EXPECT_TRUE(broken.out.contains(QStringLiteral("FR\t301\twindow DRYER_RIGHT_STATUS_BAR_WINDOW\t")))
        << broken.out.toStdString();
    // Nothing else of the card is reported.
    EXPECT_EQ(broken.out.count(QStringLiteral("\nFR\t")) + (broken.out.startsWith(QStringLiteral("FR\t")) ? 1 : 0),
              broken.out.count(QStringLiteral("FR\t301\t")));
}

} // namespace
