/*
 * Works out from the raw arguments and the environment which Qt platform is asked for, and builds
 * the start-up messages that depend on it. The platform string is cut down to its plugin name,
 * which decides which display variable must be set. Nothing is printed here: callers get the text,
 * empty when there is nothing to say.
 */
#include "shell/DisplayCheck.h"

#include <cstring>

namespace shell {

QString requestedPlatform(int argc, char** argv, const std::function<QString(const char*)>& env)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // The first match wins; an option in last place has no value, so the environment decides.
        if ((std::strcmp(a, "-platform") == 0 || std::strcmp(a, "--platform") == 0) && i + 1 < argc)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return env("QT_QPA_PLATFORM");
}

namespace {

// "xcb", "offscreen:size=..." -> the plugin name.
QString pluginName(const QString& platform)
{
    // "Offscreen:size=640x480" gives "offscreen"; of a list such as "wayland;xcb" only the first
    // entry counts.
    return platform.section(QLatin1Char(':'), 0, 0).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

} // namespace

QString missingDisplayAdvice(int argc, char** argv, const std::function<QString(const char*)>& env)
{
    const QString plugin = pluginName(requestedPlatform(argc, argv, env));
    const bool hasX = !env("DISPLAY").isEmpty();
    const bool hasWayland = !env("WAYLAND_DISPLAY").isEmpty();
    bool missing = false;
    // With no platform named either display will do, so both must be absent. Plugins not listed
    // here, such as offscreen or linuxfb, never count as missing a display.
    if (plugin.isEmpty())
        missing = !hasX && !hasWayland;
    else if (plugin == QLatin1String("xcb"))
        missing = !hasX;
    else if (plugin.startsWith(QLatin1String("wayland")))
        missing = !hasWayland;
    if (!missing)
        return {};
    return QStringLiteral(
        "TervelDryer: no display to open the terminal's window on (DISPLAY is not set).\n"
        "Run it headless instead, for example:\n"
        "  TervelDryer -platform offscreen --simulate\n"
        "or on a display of this machine only:\n"
        "  Xvfb :7 -nolisten tcp -screen 0 640x480x24 &   # local socket, no network\n"
        "  DISPLAY=:7 TervelDryer --simulate\n"
        "or on the panel's own framebuffer:\n"
        "  TervelDryer -platform linuxfb\n"
        "To look at a headless terminal remotely, put a VNC server that listens on\n"
        "127.0.0.1 only in front of that X display and reach it through an SSH tunnel.\n");
}

QString networkPlatformWarning(const QString& platform)
{
    if (pluginName(platform) != QLatin1String("vnc"))
        return {};
    return QStringLiteral(
        "TervelDryer: warning: the vnc platform serves the screen on every network interface, "
        "without a password; use it only on a network you trust.\n");
}

} // namespace shell
