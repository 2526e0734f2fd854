#pragma once
// --simulate: dryer-sim started beside this program on a pseudo-terminal, whose slave
// end then serves as the terminal's serial port.
#include <QObject>
#include <QProcess>
#include <QString>

namespace shell {

class Simulator : public QObject {
    Q_OBJECT
public:
    explicit Simulator(QObject* parent = nullptr);
    ~Simulator() override;

    // Starts the simulator with its link at linkPath (a symlink it creates) and waits
    // until the link exists. On failure returns false and *error says why.
    // `more`: further arguments for dryer-sim, after the terminal's own.
    bool start(const QString& linkPath, const QString& frameLog, bool print, QString* error, double speed = 1.0,
               const QStringList& more = {});
    void stop();

    static QString simulatorProgram();

private:
    QProcess process_;
};

} // namespace shell
