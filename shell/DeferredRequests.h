#pragma once
// The three requests that the link thread raises for dialogs (meter-roll speed,
// DEFAULTS dipswitch, auto-start status). As on the panel, they are acted on from the
// main event loop only: never while a modal dialog or message box is open, and
// promptly once it has closed.
#include <QObject>

#include <functional>

namespace shell {

class DeferredRequests : public QObject {
    Q_OBJECT
public:
    // sendCommand delivers a main window command (0x8806, 0x8807, 0x9068).
    explicit DeferredRequests(std::function<void(int)> sendCommand, QObject* parent = nullptr);

    // Looks at the flags each time the event loop is about to wait.
    void watchEventLoop();
    // Looks soon, from the event loop.
    void schedule();
    // Checks the flags in their order and sends the commands of those raised; does
    // nothing while a modal widget is open.
    void service();

    // Whether a request is waiting to be acted on.
    static bool anyPending();

private:
    std::function<void(int)> sendCommand_;
    bool scheduled_ = false;
    bool servicing_ = false;
};

} // namespace shell
