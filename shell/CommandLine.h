#pragma once
// The terminal's command line. Qt's own options (-platform offscreen, ...) are taken
// by QApplication before these are parsed.
#include <QString>
#include <QStringList>

namespace shell {

struct CommandLine {
    QString port = QStringLiteral("/dev/ttyS0"); // the device that stands for "COM1:"
    QString root;      // the volume root; empty: the default under the user's data folder
    bool simulate = false;
    QString simLog;    // with simulate: where the simulator logs the frames it receives
    bool simPrint = false; // with simulate: the simulator prints them on standard output too
    QStringList simOptions; // with simulate: more arguments for dryer-sim (--stopped, --dryer tower3)
    bool setSystemClock = false; // the clock dialog sets the machine's clock, not only the program's
    bool window = false;   // a framed desktop window instead of the panel's full screen
    QString remote;    // --remote ADDRESS:PORT: the read-only remote view; empty: off
    QString linkLog;    // the link monitor's file; empty: off
    QString mqtt;       // --mqtt CONFIG: publish to a broker; empty: off
    double speed = 1.0; // demonstrations and tests: the panel's clock (and with simulate the dryer) run faster
};

enum class ParseResult { run, help, error };

// Parses the arguments after the program name has been removed by the caller or not
// (the first element is taken as the program name). On error, *message says why.
ParseResult parseCommandLine(const QStringList& arguments, CommandLine* out, QString* message);

// True when the raw arguments ask for the help text (checked before Qt starts, so that
// --help works without a display).
bool asksForHelp(int argc, char** argv);

// The arguments without those that Qt's application object takes for itself
// (-platform NAME, -style NAME, -reverse, ...), so that the terminal's own can be
// checked before Qt starts, where a display may be missing.
QStringList withoutQtOptions(const QStringList& arguments);
QStringList rawArguments(int argc, char** argv);

QString usageText();

// The default volume root: a folder under the user's data directory.
QString defaultVolumeRoot();

} // namespace shell
