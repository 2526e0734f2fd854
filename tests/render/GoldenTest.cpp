// Every screen scene rendered now against its image in golden/, pixel for pixel. A
// change that is meant to alter a screen renews the images:
//   build/bin/screen_renders --golden tests/render/golden
// The images hold Tahoma as the wine package draws it; without that face they cannot
// match, and the test says so instead of failing.
#include "tests/render/ScreenRenders.h"

#include "pictures/Fonts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#ifndef RENDER_GOLDEN_DIR
#error "RENDER_GOLDEN_DIR names the golden images"
#endif
#ifndef RENDER_DIFF_DIR
#error "RENDER_DIFF_DIR names where differing renders are written"
#endif

namespace {

TEST(Renders, EveryScreenSceneMatchesItsGoldenImage)
{
    if (!pictures::tahomaFont(16, 400).family().contains(QLatin1String("Tahoma"), Qt::CaseInsensitive))
        GTEST_SKIP() << "no Tahoma face on this machine: the golden images cannot match";
    QString error;
    renders::Session session(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString golden = QStringLiteral(RENDER_GOLDEN_DIR);
    const QString diffs = QStringLiteral(RENDER_DIFF_DIR);
    QDir(diffs).removeRecursively();
    int checked = 0;
    QStringList expectedNames;
    for (const renders::Scene& scene : renders::scenes()) {
        if (!scene.golden)
            continue;
        const QString file = QLatin1String(scene.name) + QStringLiteral(".png");
        expectedNames << file;
        const QImage expected(golden + QLatin1Char('/') + file);
        ASSERT_FALSE(expected.isNull()) << "no golden image " << file.toStdString();
        const QImage actual = session.render(scene);
        const QString diff = renders::imageDifference(expected, actual);
        if (!diff.isEmpty()) {
            QDir().mkpath(diffs);
            actual.save(diffs + QLatin1Char('/') + file);
        }
        EXPECT_TRUE(diff.isEmpty()) << scene.name << ": " << diff.toStdString() << " (the render is in "
                                    << diffs.toStdString() << ")";
        ++checked;
    }
    EXPECT_GT(checked, 40);
    // A scene that is gone leaves no stale image behind.
    for (const QString& name : QDir(golden).entryList({QStringLiteral("*.png")}, QDir::Files))
        EXPECT_TRUE(expectedNames.contains(name)) << name.toStdString() << " has no scene";
}

// What the ticks and the decoder's refreshes left on the screen, repaint by repaint,
// is what a repaint of the whole window shows.
TEST(Renders, TheLiveMainScreenMatchesAWholeRepaint)
{
    QString error;
    renders::Session session(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString diffs = QStringLiteral(RENDER_DIFF_DIR);
    int checked = 0;
    for (const renders::Scene& scene : renders::scenes()) {
        if (!QLatin1String(scene.name).startsWith(QLatin1String("panel-live-")))
            continue;
        const QImage shown = session.render(scene);
        const QImage whole = renders::lastFullRepaint();
        const QString diff = renders::imageDifference(whole, shown);
        if (!diff.isEmpty()) {
            QDir().mkpath(diffs);
            shown.save(diffs + QLatin1Char('/') + QLatin1String(scene.name) + QStringLiteral("-shown.png"));
            whole.save(diffs + QLatin1Char('/') + QLatin1String(scene.name) + QStringLiteral("-whole.png"));
        }
        EXPECT_TRUE(diff.isEmpty()) << scene.name << ": " << diff.toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 12);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
