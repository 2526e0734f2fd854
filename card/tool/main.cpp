// card-tool: writes the storage card from the sources in card/.
//   card-tool --sources <card dir> --out <output dir> [--check]
#include "card/tool/CardBuilder.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

// A sheet of every picture of one folder of a built card, for reviewing the faces.
static int writePreview(const QString& folder, const QString& png)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.bmp"), QStringLiteral("*.BMP")}, QDir::Files, QDir::Name);
    const int columns = 4, cellW = 510, cellH = 80;
    int rows = 0, x = 0, rowHeight = 0, y = 0;
    QList<QImage> images;
    // A file that does not load leaves a null image of size 0, which draws nothing and takes only
    // the gap of 8 pixels.
    for (const QString& name : names)
        images.append(QImage(QDir(folder).filePath(name)));
    // The final height is not known yet, so the sheet starts 20000 pixels high, about 163 MB at
    // four bytes a pixel, and is cut down when saved.
    QImage sheet(columns * cellW, 20000, QImage::Format_RGB32);
    sheet.fill(QColor(0x30, 0x30, 0x30));
    QPainter p(&sheet);
    for (int i = 0; i < images.size(); ++i) {
        const QImage& img = images[i];
        // Starts a new row when the picture would cross the right edge at 2040. Pictures 500 wide
        // stand at 0, 508, 1016 and 1524; the fifth would start at 2032 and wraps.
        if (x + img.width() > columns * cellW) {
            x = 0;
            y += rowHeight + 8;
            rowHeight = 0;
            ++rows;
        }
        p.drawImage(x, y, img);
        x += img.width() + 8;
        rowHeight = std::max(rowHeight, std::max(img.height(), cellH - 60));
    }
    p.end();
    // y is the top of the last row, so its height and a margin of 8 give the used part. The result
    // is the exit code.
    return sheet.copy(0, 0, columns * cellW, y + rowHeight + 8).save(png) ? 0 : 1;
}

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when constructed.
    // Offscreen lets the tool run without a display; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Builds the terminal's storage card from its sources."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("sources"), QStringLiteral("card source folder"), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("output folder (gets \"Hard Disk\")"), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("check"), QStringLiteral("check the sources, write nothing")});
    parser.addOption({QStringLiteral("preview"), QStringLiteral("write a PNG sheet of the pictures in <folder> (with --png)"), QStringLiteral("folder")});
    parser.addOption({QStringLiteral("png"), QStringLiteral("the sheet to write"), QStringLiteral("file")});
    parser.process(app);
    // Handled before the check below because a preview needs neither --sources nor --out.
    if (parser.isSet(QStringLiteral("preview")))
        return writePreview(parser.value(QStringLiteral("preview")), parser.value(QStringLiteral("png")));
    // --check can stand in for --out, but --sources is needed either way. Exit code 2 means wrong
    // usage, 1 a failed build.
    if (!parser.isSet(QStringLiteral("sources")) || (!parser.isSet(QStringLiteral("out")) && !parser.isSet(QStringLiteral("check")))) {
        std::fprintf(stderr, "card-tool: --sources and --out are required\n");
        return 2;
    }
    const card::BuildReport report = card::buildCard(parser.value(QStringLiteral("sources")),
                                                     parser.value(QStringLiteral("out")),
                                                     parser.isSet(QStringLiteral("check")));
    for (const QString& w : report.warnings)
        std::fprintf(stderr, "card-tool: warning: %s\n", qPrintable(w));
    for (const QString& e : report.errors)
        std::fprintf(stderr, "card-tool: error: %s\n", qPrintable(e));
    // Warnings alone do not fail the run. The summary goes to standard output only when there are
    // no errors.
    if (!report.errors.isEmpty())
        return 1;
    std::printf("card-tool: %d files, complete languages %s\n", report.files,
                qPrintable(report.completeLanguages.join(QLatin1Char(' '))));
    return 0;
}
