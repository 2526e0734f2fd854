// How long the operator waits the first time a screen or dialog opens (and the second
// time, for comparison): from the press to the first paint of what opened. The
// terminal is built as at start (card installed on a fresh volume root, the hidden
// screens made after the first paint), with no dryer. Not a Google benchmark: a first
// open happens once per process. Run with QT_QPA_PLATFORM=offscreen.
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include "text/CardInstall.h"
#include "screen/Dialogs.h"
#include "pictures/Fonts.h"
#include "platform/VolumeRoot.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Records when the first paint of what opened has been done (a zero timer posted from
// its paint event runs once the paint is over), then closes every modal window so
// that the opener returns. What opened: a widget inside `target`, or with no target
// any widget outside the main window (a dialog).
class PaintWatch : public QObject {
public:
    // Starts one measurement; call it just before the press, since the clock runs from here. It
    // clears the previous result, so paintedMs() stays at -1 until the new paint is done. A null
    // target means that a dialog is awaited.
    void arm(QWidget* mainWindow, QWidget* target)
    {
        main_ = mainWindow;
        target_ = target;
        seen_ = false;
        painted_ = -1;
        clock_.start();
    }
    double paintedMs() const { return painted_; }

protected:
    // Installed on the application, so it sees the events of all objects on this thread before
    // they are delivered. It returns false on every path, because true would swallow the event and
    // the widget would not be painted.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // After the first match seen_ drops later paints, so child widgets painted in the same
        // frame neither restart nor repeat the measurement.
        if (e->type() != QEvent::Paint || seen_)
            return false;
        // The receiver of a paint event need not be a widget; the cast sorts out the others.
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !w->isVisible())
            return false;
        // With a target, a button inside that screen counts as well as the screen itself. Without
        // one, a button on the main window has window() == main_ and is passed over, while a
        // button on a dialog has the dialog as its window and counts.
        const bool opened = target_ ? (w == target_ || target_->isAncestorOf(w)) : w->window() != main_;
        if (opened) {
            seen_ = true;
            // At this point the widget has not painted yet, so reading the clock here would leave
            // out the paint itself. The zero timer waits for the next turn of the event loop.
            QTimer::singleShot(0, this, [this] {
                // Nanoseconds to milliseconds with the fraction kept: 12,345,678 ns gives
                // 12.345678.
                painted_ = clock_.nsecsElapsed() / 1e6;
                closeModals();
            });
        }
        return false;
    }

private:
    // Closes from the top down: each pass takes the modal window active at that moment, until none
    // is left.
    static void closeModals()
    {
        while (QWidget* m = QApplication::activeModalWidget()) {
            // QMessageBox is itself a QDialog, so it has to be tested first. Its result is a
            // button value, hence Cancel here and Rejected for the other dialogs.
            if (auto* box = qobject_cast<QMessageBox*>(m))
                box->done(QMessageBox::Cancel);
            else if (auto* d = qobject_cast<QDialog*>(m))
                d->done(QDialog::Rejected);
            else
                m->close();
            // Lets pending events run, so a further modal window that they open is caught by the
            // next pass.
            QCoreApplication::processEvents();
        }
    }

    QWidget* main_ = nullptr;
    QWidget* target_ = nullptr;
    bool seen_ = false;
    QElapsedTimer clock_;
    double painted_ = -1;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    pictures::registerFonts();
    QTemporaryDir root;
    platform::setVolumeRoot(root.path().toStdString());
    // applicationDirPath() needs the application object, and the card is expected beside the
    // folder of the executable.
    const QString card = QCoreApplication::applicationDirPath() + QStringLiteral("/../card");
    text::installCardIfMissing(card.toStdString());

    auto terminal = shell::startTerminal(nullptr, true, true);
    shell::MainWindow* w = terminal->window();
    // Sleeps until an event arrives instead of spinning, and goes on until the window is visible
    // and no hidden screen is left to make.
    while (w->screensPending() || !w->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Works off events still queued from the start, so that they do not fall into the first
    // measurement.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();

    // Installed only now, so the paints of the start are not looked at. Declared after the
    // terminal, it is also destroyed before it.
    PaintWatch watch;
    app.installEventFilter(&watch);
    // Runs the event loop for 50 ms between measurements, so that the repaints after a close do
    // not count in the next opening.
    const auto settle = [] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 50)
            QCoreApplication::processEvents();
    };

    std::printf("%-44s %10s %10s\n", "opened", "first ms", "second ms");
    struct Screen {
        const char* name;
        int command;
        const char* className;
    };
    for (const Screen& s : {Screen{"timer selection (TIMERS)", shell::cmd::timers, shell::cls::timerSelect},
                            Screen{"temperature setpoints (TEMPS)", shell::cmd::temps, shell::cls::tempSelect},
                            Screen{"setup selection (SETUP)", shell::cmd::setup, shell::cls::setupSelection},
                            Screen{"view selection (VIEW)", shell::cmd::view, shell::cls::viewSelection}}) {
        // Index 0 is the first opening in this process, index 1 the same opening repeated.
        double ms[2];
        for (double& m : ms) {
            // Armed before the command, so the work done inside command() is part of the time.
            watch.arm(w, w->child(QLatin1String(s.className)));
            w->command(s.command);
            QElapsedTimer t;
            t.start();
            // Gives up after 2 s; the value then stays -1 and is printed as -1.0.
            while (watch.paintedMs() < 0 && t.elapsed() < 2000)
                QCoreApplication::processEvents();
            m = watch.paintedMs();
            // The view selection is hidden explicitly before the return to the main screen, so the
            // second round starts with it closed.
            if (QWidget* v = w->child(QLatin1String(shell::cls::viewSelection)))
                v->hide();
            w->returnToMainScreen();
            settle();
        }
        std::printf("%-44s %10.1f %10.1f\n", s.name, ms[0], ms[1]);
    }

    struct Dialog {
        const char* name;
        int id;
    };
    namespace d = screen::dialogId;
    for (const Dialog& dlg : {Dialog{"hardware setup 164", d::hardwareSetup}, Dialog{"meter-roll speed 166", d::meterRollSpeed},
                              Dialog{"system diagnostics 168", d::systemDiagnostics},
                              Dialog{"burner differential 170", d::burnerDifferential}, Dialog{"burner mode 177", d::burnerMode},
                              Dialog{"defaults switch 179", d::defaultsSwitch}, Dialog{"graph setup 196", d::graphSetup},
                              Dialog{"shutdown history 197", d::shutdownHistory}, Dialog{"set time and date 199", d::setTimeDate},
                              Dialog{"moisture calibration 223", d::moistureCalibration},
                              Dialog{"moisture setpoint 225", d::moistureSetpoint},
                              Dialog{"unload bushels setup 226", d::unloadBushelsSetup},
                              Dialog{"data log sample time 245", d::dataLogSampleTime}, Dialog{"data logger 258", d::dataLogger},
                              Dialog{"system information 440", d::systemInformation},
                              Dialog{"user settings 479", d::userSettings},
                              Dialog{"drying mode selection 512", d::dryingModeSelection},
                              Dialog{"unload parameters 513", d::unloadParameters},
                              Dialog{"plenum temperature manager 514", d::plenumTemperatureManager},
                              Dialog{"continuous flow setup 515", d::continuousFlowSetup},
                              Dialog{"staged batch setup 516", d::stagedBatchSetup}, Dialog{"units 597", d::units},
                              Dialog{"metering roll reverse 598", d::meteringRollReverse},
                              Dialog{"clear batch counter 599", d::clearBatchCounter},
                              Dialog{"cycled sampler 605", d::cycledSampler}, Dialog{"auto-start status 612", d::autoStartStatus},
                              Dialog{"language 615", d::language}, Dialog{"auto-start 617", d::autoStart}}) {
        double ms[2];
        for (double& m : ms) {
            watch.arm(w, nullptr);
            // When nothing opens there is no paint to wait for; the row is marked with -1 and the
            // wait is skipped.
            if (!screen::openDialog(dlg.id, w->child(QLatin1String(shell::cls::tempSelect)), 3)) {
                m = -1;
                continue;
            }
            QElapsedTimer t;
            t.start();
            // For a modal dialog the timer has already fired and closed it by the time
            // openDialog() returns, so this loop ends at once. It does the waiting for a window
            // that opens without blocking.
            while (watch.paintedMs() < 0 && t.elapsed() < 2000)
                QCoreApplication::processEvents();
            m = watch.paintedMs();
            settle();
        }
        if (ms[0] < 0)
            std::printf("%-44s %10s\n", dlg.name, "no opener");
        else
            std::printf("%-44s %10.1f %10.1f\n", dlg.name, ms[0], ms[1]);
    }
    return 0;
}
