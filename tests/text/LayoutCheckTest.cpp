// The layout check itself: it passes on the built card and finds a text that the
// card's rooms let through but the screen has no place for.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the layout check as a separate process and judges it by its exit code and its tab-separated
// findings. One test expects the built card to give no findings. The other copies the card's "Hard
// Disk" tree to a temporary folder, overwrites one line of one French file per case, runs the
// check on the copy and puts the file back. The built card itself is only read, and since the
// cases share one copy, each restore must succeed before the next case starts.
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
    // The program path and the inventory path are compile-time definitions, and the inventory
    // comes from the source tree even when the card is a temporary copy. Only standard output is
    // kept for the tests.
    p.start(QStringLiteral(LAYOUT_CHECK),
            {QStringLiteral("--card"), card, QStringLiteral("--inventory"), QStringLiteral(CARD_SOURCE_DIR "/inventory.txt"),
             QStringLiteral("--language"), language, QStringLiteral("--states"), QStringLiteral("12")});
    // Allows two minutes, since the default wait of waitForFinished is 30 seconds. A timeout is
    // recorded as a failure, but the output read so far is still returned for the message.
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

// Replaces line `line` of a card text file (UTF-16LE, CR LF): string n is line n, the
// warning of id w line w + 1.
void replaceLine(const QString& file, int line, const QString& replacement)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // Skips the two bytes of the byte-order mark and halves the rest, because the length is
    // counted in UTF-16 units and not in bytes.
    QString all = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    QStringList lines = all.split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), line);
    lines[line - 1] = replacement;
    all = lines.join(QStringLiteral("\r\n"));
    // The mark was left out of the decoded text, so it has to be written again before the joined
    // lines.
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(all.utf16()), all.size() * 2);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(out);
}

// Callers end the prefix with a tab, so that "FR\t14\t" does not also count the findings of text
// 141.
int findingLines(const QString& out, const QString& prefix)
{
    int n = 0;
    for (const QString& line : out.split(QLatin1Char('\n')))
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

TEST(LayoutCheck, BuiltCardFits)
{
    const CheckRun clean = runCheck(QStringLiteral(CARD_BUILD_DIR), QStringLiteral("FR"));
    EXPECT_EQ(clean.exitCode, 0) << clean.out.toStdString();
    // The leading comma and blank are part of the match: without them "10 findings" would pass as
    // "0 findings".
    EXPECT_TRUE(clean.out.contains(QStringLiteral(", 0 findings\n"))) << clean.out.toStdString();
}

// Each text the card's rooms let through but its place on the screen cannot hold is
// found, with its number (or warning) and screen, and nothing else of the card is.
TEST(LayoutCheck, AnOverlongTextIsFoundWhereItShows)
{
    struct Case {
        const char* what;
        const char* file;
        int line;
        QString text;
        QString finding;
    };
    const Case cases[] = {
        {"status bar line", "FrenchStrings.txt", 301, QStringLiteral("DÉMARRAGE AUTOMATIQUE DU SÉCHOIR"),
         QStringLiteral("FR\t301\twindow DRYER_RIGHT_STATUS_BAR_WINDOW\t")},
        {"caption bar of a child window", "FrenchStrings.txt", 329,
         QStringLiteral("AVERTISSEMENT - LE SÉCHOIR S'ARRÊTE IMMÉDIATEMENT, TOUS LES VENTILATEURS ET BRÛLEURS - 05"),
         QStringLiteral("FR\t329\twindow WARNING_WINDOW\t")},
        {"dialog caption", "FrenchStrings.txt", 395,
         QStringLiteral("RÉGLAGE DE LA RÉGULATION D'HUMIDITÉ À CINQ VITESSES PAR PLAGES AUTOUR DE LA CONSIGNE - 23"),
         QStringLiteral("FR\t395\tdialog 435\t")},
        {"composed text in its longest state only", "FrenchStrings.txt", 462, QStringLiteral("REDÉMARRAGE DANS"),
         QStringLiteral("FR\t462\twindow WARNING_WINDOW\t")},
        {"warning text", "WarningsDIO.txt", 2,
         QStringLiteral("0101 BOUTON D'ARRÊT ENFONCÉ SUR LE PUPITRE DE COMMANDE OU CIRCUIT DU BOUTON D'ARRÊT OUVERT, "
                        "SÉCHOIR ARRÊTÉ"),
         QStringLiteral("FR\twarning 01/01\twindow WARNING_WINDOW\t")},
        {"button of a dialog opened from another dialog", "FrenchStrings.txt", 141,
         QStringLiteral("EFFACER LE DERNIER CHIFFRE"), QStringLiteral("FR\t141\tdialog 225 > dialog 224\t")},
        {"caption of a help box", "FrenchStrings.txt", 359,
         QStringLiteral("AIDE : CHOIX DES CRITÈRES DE SÉCHAGE EN FLUX CONTINU ET DE LEURS OPTIONS DE RÉGULATION"),
         QStringLiteral("FR\t359\tdialog 515 message box\t")},
        {"line of a warning's help text", "WarningBitmaps/NID_01_WARNING_ID_01.txt", 1,
         QStringLiteral("Le bouton d'arrêt du pupitre a été enfoncé ou son circuit est ouvert : le séchoir a arrêté "
                        "tous les ventilateurs, brûleurs et vis."),
         QStringLiteral("FR\twarning 01/01\twarning help (dialog 169)\t")},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(copyTree(QStringLiteral(CARD_BUILD_DIR "/Hard Disk"), dir.path() + QStringLiteral("/Hard Disk")));
    for (const Case& c : cases) {
        // One text broken at a time: the file is put back after each case.
        const QString file = dir.path() + QStringLiteral("/Hard Disk/Languages/FR/") + QLatin1String(c.file);
        // The kept copy lies beside the original, so a rename is enough to restore it.
        const QString kept = file + QStringLiteral(".kept");
        ASSERT_TRUE(QFile::copy(file, kept));
        replaceLine(file, c.line, c.text);
        const CheckRun broken = runCheck(dir.path(), QStringLiteral("FR"));
        // The changed file is removed first because QFile::rename does not replace an existing
        // file. A failure ends the test, as later cases would otherwise run on a card with two
        // changed texts.
        ASSERT_TRUE(QFile::remove(file) && QFile::rename(kept, file));
        EXPECT_EQ(broken.exitCode, 1) << c.what << "\n" << broken.out.toStdString();
        // One text can show in several places, so at least one matching finding is asked for and
        // not exactly one.
        EXPECT_GT(findingLines(broken.out, c.finding), 0) << c.what << "\n" << broken.out.toStdString();
        // Keeps the first two fields: "FR\t301\twindow ..." becomes "FR\t301\t". If the count of
        // findings for this text equals the count of French findings, no other text was reported.
        const QString sameText = c.finding.section(QLatin1Char('\t'), 0, 1) + QLatin1Char('\t');
        EXPECT_EQ(findingLines(broken.out, QStringLiteral("FR\t")), findingLines(broken.out, sameText))
            << c.what << "\n" << broken.out.toStdString();
    }
}

} // namespace
