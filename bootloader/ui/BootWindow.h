#pragma once
// The boot loader's 640 x 480 window: four actions, each on its coloured band, and the
// 50 ms timer (0x8805) that drives the protocol and closes the splash.
#include "bootloader/BootSession.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>

class QPushButton;

namespace platform {
class SerialPort;
}

namespace bootui {

struct BootOptions {
    std::string port;
    // One of the network-problem start arguments, or empty.
    std::string networkProblem;
    bool splash = true;
};

class BootWindow : public QWidget {
    Q_OBJECT
public:
    explicit BootWindow(BootOptions options, QWidget* parent = nullptr);
    ~BootWindow() override;

    // Opens the port, starts the timer, shows the splash and, when started for a
    // network problem, scans. Call once the window is shown.
    void start();

    boot::BootSession& session() { return session_; }
    // The two lines of band 0 to 3 as the window shows them.
    QStringList bandLines(int band) const;
    bool programSelected() const { return programSelected_; }
    const std::string& selectedFolder() const { return selectedFolder_; }

Q_SIGNALS:
    // The boot loader has handed over (or given up) and ends.
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();
    void scanNetwork();
    void selectProgram();
    void startUpload();
    void exitToDryer();
    void finishExit();
    void closePort();
    // Starts a program file of the storage root, without arguments; false when it is
    // missing or cannot be started.
    bool startStorageProgram(const char* name);
    void end();

    BootOptions options_;
    std::unique_ptr<platform::SerialPort> port_;
    boot::BootSession session_;
    QTimer timer_;
    QDialog* splash_ = nullptr;
    int splashTicks_ = 0;
    bool programSelected_ = false;
    int selectedIndex_ = 0;
    std::string selectedFolder_;
    QPushButton* buttons_[4] = {};
};

} // namespace bootui
