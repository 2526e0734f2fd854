// Bootloader: scans the dryer's node network, uploads firmware to its nodes and hands
// over to the terminal program.
#include "bootloader/ui/BootWindow.h"
#include "bootloader/ScanTable.h"
#include "platform/VolumeRoot.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

void usage()
{
    std::printf("usage: Bootloader [--port DEVICE] [--root DIR] [NETWORK_PROBLEM]\n"
                "  --port DEVICE   serial line to the Display I/O (default /dev/ttyS0)\n"
                "  --root DIR      folder that holds the panel's file system\n"
                "                  (default %s, as the terminal's)\n"
                "  NETWORK_PROBLEM one of DISPLAY_IO_MISSING, MAIN_IO_MISSING, NO_FAN_HEATER_PRESENT,\n"
                "                  INVALID_FH_ADDRESS, CONFLICTING_FH_ADDRESS, DIFFERING_SW_VERSIONS:\n"
                "                  scan at once and explain what the terminal found\n"
                "Qt's own options work as usual, for example -platform offscreen.\n",
                platform::defaultVolumeRoot().c_str());
}

void registerTahoma()
{
    // The first file that loads is enough. When neither does, Qt substitutes another family for
    // "Tahoma".
    for (const char* path : {"/usr/share/fonts/truetype/wine/tahoma.ttf", "/usr/share/wine/fonts/tahoma.ttf"}) {
        if (QFontDatabase::addApplicationFont(path) >= 0)
            return;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Help is answered before QApplication exists, so it needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage();
            return 0;
        }
    }
    // Qt takes its own options (-platform ...) out of the command line first.
    QApplication app(argc, argv);

    bootui::BootOptions options;
    options.port = "/dev/ttyS0";
    std::string root = platform::defaultVolumeRoot();
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // An option that is the last word has no value; it fails this test and ends as an unknown
        // option with exit code 2.
        if (std::strcmp(arg, "--port") == 0 && i + 1 < argc) {
            options.port = argv[++i];
        } else if (std::strcmp(arg, "--root") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else if (!boot::networkProblemText(arg).empty()) {
            options.networkProblem = arg;
        } else if (arg[0] == '-') {
            std::fprintf(stderr, "Bootloader: unknown option %s\n", arg);
            usage();
            return 2;
        }
        // Any other word is ignored, as the panel ignores a command line it does not know.
    }
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    const auto absolute = std::filesystem::absolute(root, ec);
    // An absolute root does not depend on a later change of the working directory. Normalizing
    // removes dot parts: "data/../panel" started in /home gives "/home/panel". The root is set
    // before the window is built, so that paths resolved from then on use it.
    platform::setVolumeRoot(ec ? root : absolute.lexically_normal().string());

    // Needs the QApplication made above, and comes before setFont() so that the family is known
    // when it is asked for.
    registerTahoma();
    QApplication::setFont(QFont("Tahoma"));

    bootui::BootWindow window(options);
    // Queued, so quit() runs from the event loop and not within the code that emits the signal.
    QObject::connect(&window, &bootui::BootWindow::finished, &app, &QApplication::quit, Qt::QueuedConnection);
    window.show();
    // The zero timer fires once exec() runs the event loop. Called directly, start() would run
    // before it, when a quit() has no effect.
    QTimer::singleShot(0, &window, &bootui::BootWindow::start);
    return app.exec();
}
