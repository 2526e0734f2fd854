#pragma once
#include "tests/support/ModalWait.h"
// Driving the boot loader's real windows on the offscreen platform, and dryer-sim as a
// separate process on a pseudo-terminal.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace guitest {

// A hidden window counts as absent, so a null result serves as the test for a closed dialog.
inline QWidget* window(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name)
            return w;
    return nullptr;
}

template <typename T = QWidget>
T* control(const char* windowName, const char* id)
{
    QWidget* w = window(windowName);
    return w ? w->findChild<T*>(id) : nullptr;
}

// Presses a button from a fresh event, so a dialog it opens runs its own loop
// while the script goes on.
inline bool press(const char* windowName, const char* id)
{
    // A missing, disabled or hidden button only gives false. Actions that ignore the result show
    // the trouble as a timeout of the following step.
    auto* b = control<QAbstractButton>(windowName, id);
    if (!b || !b->isEnabled() || !b->isVisible())
        return false;
    QTimer::singleShot(0, b, &QAbstractButton::click);
    return true;
}

inline QStringList lines(const char* windowName, const char* id)
{
    QStringList out;
    if (auto* list = control<QListWidget>(windowName, id))
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
    return out;
}

inline QMessageBox* messageBox()
{
    return testwait::activeModal<QMessageBox>();
}

inline void closeModals()
{
    testwait::rejectModals(20);
}

// Steps run in order, each when its condition holds, polled every 20 ms from the
// event loop, nested dialog loops included.
class Script {
public:
    Script& step(std::string what, std::function<bool()> until, std::function<void()> act = {})
    {
        steps_.push_back({std::move(what), std::move(until), std::move(act)});
        return *this;
    }
    // Returns empty when every step ran, else the step that did not come in time.
    std::string run(int timeoutMs)
    {
        QEventLoop loop;
        size_t next = 0;
        std::string failed;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (next >= steps_.size()) {
                poll.stop();
                loop.quit();
                return;
            }
            if (steps_[next].until()) {
                if (qEnvironmentVariableIsSet("BOOT_SCRIPT_TRACE"))
                    std::fprintf(stderr, "script: %s\n", steps_[next].what.c_str());
                // The step counts as done before its action runs, so whatever the action opens or
                // closes, the next poll looks at the following step.
                auto act = steps_[next].act;
                ++next;
                if (act)
                    act();
            }
        });
        QTimer deadline, sweeper;
        deadline.setSingleShot(true);
        // On a timeout the first unfinished step gives its name to the result. Moving next to the
        // end keeps any later step from running.
        QObject::connect(&deadline, &QTimer::timeout, [&] {
            if (next < steps_.size())
                failed = steps_[next].what;
            next = steps_.size();
            poll.stop();
            // Dialogs the program opens after this one must not hold the test either.
            sweeper.start(50);
            closeModals();
            loop.quit();
        });
        // Started only by the deadline. loop.exec() cannot return before the dialog loops nested
        // in it have ended, so dialogs are closed every 50 ms until it does.
        QObject::connect(&sweeper, &QTimer::timeout, [] { closeModals(); });
        poll.start();
        deadline.start(timeoutMs);
        loop.exec();
        sweeper.stop();
        return failed;
    }

private:
    struct Step {
        std::string what;
        std::function<bool()> until;
        std::function<void()> act;
    };
    std::vector<Step> steps_;
};

using testwait::spin;

class SimProcess {
public:
    SimProcess(const std::string& linkPath, std::vector<std::string> args) : link_(linkPath)
    {
        std::vector<std::string> argv = {
#ifdef CHILD_EMULATOR_ARGS
            CHILD_EMULATOR_ARGS, // a cross build's simulator runs under the emulator too
#endif
            DRYER_SIM_PATH, "--boot", linkPath};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (auto& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        if (::posix_spawn(&pid_, raw.front(), nullptr, nullptr, raw.data(), environ) != 0)
            pid_ = -1;
    }
    ~SimProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    bool waitReady(int ms = 5000) const
    {
        for (int waited = 0; waited < ms; waited += 20) {
            if (std::filesystem::is_symlink(link_))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    std::string link_;
    pid_t pid_ = -1;
};

// A file that cannot be opened reads as empty.
inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace guitest
