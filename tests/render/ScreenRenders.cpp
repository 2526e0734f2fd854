// Renders the screens offscreen from fixed dryer states to PNG files, and compares two
// such sets pixel for pixel. It goes through the window factories, the main window and
// the editors' own classes only, so the same scenes render before and after a change
// to how the screens draw.
//
//   screen_renders OUTDIR                 write every scene as OUTDIR/<scene>.png
//   screen_renders --golden DIR           write the golden scenes only, replacing DIR's PNGs
//   screen_renders --compare DIR_A DIR_B  compare the PNGs of two sets
//   screen_renders --list                 the scene names
// SCREEN_RENDERS_ONLY=NAME,NAME,... renders only those scenes (each run starts a fresh
// process, so a scene is drawn without the others' font caches).
#include "tests/render/ScreenRenders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    if (args.size() == 3 && args[0] == QLatin1String("--compare")) {
        const renders::Comparison c = renders::compareSets(args[1], args[2]);
        for (const QString& line : c.problems)
            std::printf("%s\n", qPrintable(line));
        std::printf("%d images compared, %d identical, %zu problems\n", c.compared, c.identical,
                    static_cast<size_t>(c.problems.size()));
        return c.problems.isEmpty() && c.compared > 0 ? 0 : 1;
    }
    if (args.size() == 1 && args[0] == QLatin1String("--list")) {
        for (const renders::Scene& s : renders::scenes())
            std::printf("%s\n", s.name);
        return 0;
    }
    const bool goldenOnly = args.size() == 2 && args[0] == QLatin1String("--golden");
    if (!goldenOnly && (args.size() != 1 || args[0].startsWith(QLatin1String("--")))) {
        std::fprintf(stderr, "usage: screen_renders OUTDIR | --golden DIR | --compare DIR_A DIR_B | --list\n");
        return 2;
    }
    const QString out = args.back();
    QString error;
    renders::Session session(&error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QDir().mkpath(out);
    if (goldenOnly)
        for (const QString& name : QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files))
            QFile::remove(out + QLatin1Char('/') + name);
    int written = 0;
    const QByteArray only = qgetenv("SCREEN_RENDERS_ONLY");
    for (const renders::Scene& s : renders::scenes()) {
        if (goldenOnly && !s.golden)
            continue;
        if (!only.isEmpty() && !only.split(',').contains(QByteArray(s.name)))
            continue;
        const QImage image = session.render(s);
        if (image.isNull() || !image.save(out + QLatin1Char('/') + QLatin1String(s.name) + QStringLiteral(".png"))) {
            std::fprintf(stderr, "cannot render or write %s\n", s.name);
            return 1;
        }
        ++written;
    }
    std::printf("%d images written to %s\n", written, qPrintable(out));
    return 0;
}
