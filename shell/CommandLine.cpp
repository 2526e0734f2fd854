/*
 * Turns the program's arguments into the settings of one run and holds the help text. rawArguments
 * converts argv, withoutQtOptions drops what Qt takes for itself, and parseCommandLine checks the
 * rest and fills a CommandLine. The stripping has to come before the parsing, since the parser
 * rejects options it was not given. asksForHelp works on the bare argv and so needs none of these
 * steps. Parsing stops at the first failed check, so the output can be partly filled unless the
 * result is run.
 */
#include "shell/CommandLine.h"
#include "platform/VolumeRoot.h"

#include "remote/ListenAddress.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace shell {

namespace {
// The descriptions stay empty because usageText is written by hand. A new option needs an entry
// here, one in the addOptions call and its lines in that text.
const QCommandLineOption kPort(QStringLiteral("port"), QString(), QStringLiteral("DEVICE"));
const QCommandLineOption kRoot(QStringLiteral("root"), QString(), QStringLiteral("DIR"));
const QCommandLineOption kSimulate(QStringLiteral("simulate"));
const QCommandLineOption kSimLog(QStringLiteral("sim-log"), QString(), QStringLiteral("FILE"));
const QCommandLineOption kSimPrint(QStringLiteral("sim-print"));
const QCommandLineOption kSimOption(QStringLiteral("sim-option"), QString(), QStringLiteral("ARG"));
const QCommandLineOption kSystemClock(QStringLiteral("set-system-clock"));
const QCommandLineOption kWindow(QStringLiteral("window"));
const QCommandLineOption kSpeed(QStringLiteral("speed"), QString(), QStringLiteral("X"));
const QCommandLineOption kRemote(QStringLiteral("remote"), QString(), QStringLiteral("ADDRESS:PORT"));
const QCommandLineOption kMqtt(QStringLiteral("mqtt"), QString(), QStringLiteral("CONFIG"));
const QCommandLineOption kLinkLog(QStringLiteral("link-log"), QString(), QStringLiteral("FILE"));
const QCommandLineOption kHelp(QStringList{QStringLiteral("h"), QStringLiteral("help")});
} // namespace

QString usageText()
{
    // The text is a pattern for arg(), with %1 replaced by the default root; a further percent
    // sign followed by a digit would be taken as another placeholder.
    return QStringLiteral(
        "Usage: TervelDryer [options]\n"
        "The operator terminal of a grain dryer, talking to the dryer's Display I/O.\n"
        "\n"
        "Options:\n"
        "  --port DEVICE   serial device of the dryer link (default /dev/ttyS0)\n"
        "  --root DIR      volume root: the folder that holds \"Hard Disk\" and \"Hard Disk2\"\n"
        "                  (default %1)\n"
        "  --simulate      start dryer-sim on a pseudo-terminal and use it as the port\n"
        "  --sim-log FILE  with --simulate: the file where the simulator logs every frame\n"
        "                  it receives (default: dryer-sim/frames.log in the root)\n"
        "  --sim-print     with --simulate: show those frames on standard output\n"
        "  --sim-option ARG  with --simulate: pass ARG on to dryer-sim, once for each\n"
        "                  argument (--sim-option --stopped, --sim-option --dryer\n"
        "                  --sim-option tower3; dryer-sim --help lists them)\n"
        "  --set-system-clock  the date and time set on the panel set this machine's clock\n"
        "                  (needs the right to; otherwise, and by default, only the\n"
        "                  terminal's own clock moves)\n"
        "  --window        a framed 640 x 480 window for a desktop (default: the panel's\n"
        "                  full screen, frameless and always on top)\n"
        "  --speed X       run the panel's clock X times faster (1 to 1000), so the data\n"
        "                  logs fill in accelerated time; with --simulate the dryer too\n"
        "  --remote ADDRESS:PORT  serve a read-only view of the panel to browsers (off by\n"
        "                  default; PORT alone: 127.0.0.1); see the token in SYSTEM INFORMATION\n"
        "  --mqtt CONFIG   publish the state and the events to an MQTT broker (off by\n"
        "                  default); CONFIG holds key = value lines (host, port, username,\n"
        "                  password, cafile, certfile, keyfile, client_id, prefix), mode 600\n"
        "  --link-log FILE link monitor for service: every frame both ways, time-stamped\n"
        "                  and decoded, one line each (off by default); FILE rotates at\n"
        "                  4 MiB to FILE.1, FILE.2 ... FILE.4 (the oldest is deleted).\n"
        "                  A slow or full disk loses lines, never link time: the file\n"
        "                  says how many\n"
        "  -h, --help      show this text\n"
        "\n"
        "Qt's own options work as usual, for example -platform offscreen (no display),\n"
        "-platform linuxfb (a panel without a window system).\n")
        .arg(defaultVolumeRoot());
}

QString defaultVolumeRoot()
{
    return QString::fromStdString(platform::defaultVolumeRoot());
}

namespace {

// What QGuiApplication and QApplication take from the command line for themselves;
// they accept one dash or two.
const char* const kQtOptionsWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                           "qwindowgeometry", "geometry", "qwindowtitle", "title", "qwindowicon",
                                           "icon", "session", "display", "name", "style", "stylesheet"};
// These take no value, so the argument after one of them is kept.
const char* const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// "-platform" and "--platform" both give "platform". An argument without a dash gives an empty
// name, which matches no entry in the lists.
QString optionName(const QString& argument)
{
    if (argument.startsWith(QLatin1String("--")))
        return argument.mid(2);
    if (argument.startsWith(QLatin1Char('-')))
        return argument.mid(1);
    return {};
}

} // namespace

QStringList withoutQtOptions(const QStringList& arguments)
{
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Entry 0 is the program name and is kept whatever it looks like.
        if (i > 0) {
            // Everything after "--" is no longer an option. The marker is kept with the rest, so
            // that the parser sees the same boundary.
            if (a == QLatin1String("--")) {
                rest += arguments.mid(i);
                break;
            }
            const QString name = optionName(a);
            if (std::any_of(std::begin(kQtOptionsWithValue), std::end(kQtOptionsWithValue),
                            [&](const char* o) { return name == QLatin1String(o); })) {
                // "-platform offscreen --window" leaves just "--window". When the option comes
                // last without a value, the index passes the end and the loop stops.
                ++i; // and its value
                continue;
            }
            // This option carries its value behind the equals sign in the same argument, so a
            // prefix test is enough and nothing more is skipped.
            if (name.startsWith(QLatin1String("qmljsdebugger=")) ||
                std::any_of(std::begin(kQtFlags), std::end(kQtFlags), [&](const char* o) { return name == QLatin1String(o); }))
                continue;
        }
        rest.append(a);
    }
    return rest;
}

QStringList rawArguments(int argc, char** argv)
{
    // The program name stays in entry 0, where withoutQtOptions and the parser expect it.
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

bool asksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        // A "--help" behind the "--" marker is an ordinary argument and not a request.
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        // "-help" counts as well, in line with the parser, which reads single-dash words as long
        // options.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 ||
            std::strcmp(argv[i], "-help") == 0)
            return true;
    }
    return false;
}

ParseResult parseCommandLine(const QStringList& arguments, CommandLine* out, QString* message)
{
    QCommandLineParser parser;
    // Without this mode "-port" would be read as the single letters p, o, r and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({kPort, kRoot, kSimulate, kSimLog, kSimPrint, kSimOption, kSystemClock, kWindow, kSpeed, kRemote, kMqtt, kLinkLog, kHelp});
    // The copy lets an empty list be given a program name, which the parser takes from the first
    // entry.
    QStringList args = arguments;
    if (args.isEmpty())
        args.append(QStringLiteral("TervelDryer"));
    if (!parser.parse(args)) {
        *message = parser.errorText();
        return ParseResult::error;
    }
    // Help wins over the checks below, so "--help --speed 0" still gives help. An unknown option
    // has already failed in the parse above.
    if (parser.isSet(kHelp))
        return ParseResult::help;
    if (!parser.positionalArguments().isEmpty()) {
        *message = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        return ParseResult::error;
    }
    // When an option is absent, the field keeps the value it had in out, so the defaults come from
    // the caller's CommandLine.
    if (parser.isSet(kPort))
        out->port = parser.value(kPort);
    if (parser.isSet(kRoot))
        out->root = parser.value(kRoot);
    out->simulate = parser.isSet(kSimulate);
    out->window = parser.isSet(kWindow);
    // This reads out->simulate, so it has to come after that field is set.
    if ((parser.isSet(kSimLog) || parser.isSet(kSimPrint) || parser.isSet(kSimOption)) && !out->simulate) {
        *message = QStringLiteral("--sim-log, --sim-print and --sim-option need --simulate.");
        return ParseResult::error;
    }
    if (parser.isSet(kSpeed)) {
        bool ok = false;
        out->speed = parser.value(kSpeed).toDouble(&ok);
        // The range test is written as a negation so that NaN fails too, since its comparisons are
        // false. 1 and 1000 are accepted, 0.5 is not.
        if (!ok || !(out->speed >= 1.0 && out->speed <= 1000.0)) {
            *message = QStringLiteral("--speed needs a number from 1 to 1000.");
            return ParseResult::error;
        }
    }
    if (parser.isSet(kRemote)) {
        QString host;
        quint16 port = 0;
        // The address is checked here so that a bad one is reported before the run starts. The
        // split host and port are dropped and the text is stored as given.
        if (!remote::checkListenAddress(parser.value(kRemote), &host, &port, message))
            return ParseResult::error;
        out->remote = parser.value(kRemote);
    }
    if (parser.isSet(kMqtt)) {
        out->mqtt = parser.value(kMqtt);
        // "--mqtt=" counts as set but has an empty value, so the value needs its own test;
        // --link-log below is treated the same way.
        if (out->mqtt.isEmpty()) {
            *message = QStringLiteral("--mqtt needs a config file.");
            return ParseResult::error;
        }
    }
    if (parser.isSet(kLinkLog)) {
        out->linkLog = parser.value(kLinkLog);
        if (out->linkLog.isEmpty()) {
            *message = QStringLiteral("--link-log needs a file.");
            return ParseResult::error;
        }
    }
    // These need no isSet test: an absent option gives an empty text or list. --sim-option may be
    // repeated and yields one entry for each use, in order.
    out->simLog = parser.value(kSimLog);
    out->simPrint = parser.isSet(kSimPrint);
    out->simOptions = parser.values(kSimOption);
    out->setSystemClock = parser.isSet(kSystemClock);
    // isSet is asked because out->port holds a default even when --port was not given.
    if (out->simulate && parser.isSet(kPort)) {
        *message = QStringLiteral("--simulate and --port exclude each other.");
        return ParseResult::error;
    }
    // "--port=" would replace the default with nothing. An empty root is refused just when --root
    // was given; without the option it passes.
    if (out->port.isEmpty() || (parser.isSet(kRoot) && out->root.isEmpty())) {
        *message = QStringLiteral("--port and --root need a value.");
        return ParseResult::error;
    }
    return ParseResult::run;
}

} // namespace shell
