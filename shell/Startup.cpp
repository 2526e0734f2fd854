#include "shell/Startup.h"

#include "shell/DeferredRequests.h"
#include "shell/EffectRouter.h"
#include "shell/EffectsMailbox.h"
#include "shell/Hooks.h"
#include "shell/MainWindow.h"
#include "shell/Preferences.h"
#include "shell/Ticks.h"

#include "link/DryerState.h"
#include "link/Link.h"
#include "platform/SerialPort.h"
#include "text/Text.h"

#include <QApplication>

namespace shell {

RunningTerminal::~RunningTerminal()
{
    // The link thread must stop handing effects to a router that is going away.
    dryer::setEffectsSink(nullptr);
    dryer::closeLink();
}

std::unique_ptr<RunningTerminal> startTerminal(std::unique_ptr<platform::SerialPort> port, bool show,
                                               bool deferHiddenScreens)
{
    installScreens();
    std::unique_ptr<RunningTerminal> t(new RunningTerminal);
    t->window_ = std::make_unique<MainWindow>();
    MainWindow* w = t->window_.get();

    loadSettings();
    w->createScreens(deferHiddenScreens);

    t->requests_ = new DeferredRequests([w](int id) { w->command(id); }, w);
    t->requests_->watchEventLoop();
    t->router_ = new EffectRouter(w, t->requests_);
    // The link thread's effects travel through the mailbox to the user-interface
    // thread, where the router acts on them.
    auto* mailbox = new EffectsMailbox(w);
    QObject::connect(mailbox, &EffectsMailbox::effectsArrived, t->router_, &EffectRouter::apply);
    // A shutdown goes to the store's writer from the link thread itself (the record
    // routine never waits for the disk): it is committed a few milliseconds after its
    // frame, not after the user-interface thread has come round to it.
    if (hooks().recordShutdown) {
        mailbox->recordShutdownsOnPostingThread(hooks().recordShutdown);
        t->router_->setRecordsShutdowns(false);
    }
    mailbox->installAsLinkSink();

    // Before the first status frame can arrive.
    dryer::dryerState().status[dryer::off::dryerStatus171].store(0xA0, std::memory_order_relaxed);
    if (port)
        dryer::openLink(std::move(port));

    t->ticks_ = new Ticks(w);
    t->ticks_->collectEffectsFrom(mailbox);
    t->ticks_->start();

    text::readLanguageConfiguration();
    if (show)
        w->present(MainWindow::Presentation::window);
    return t;
}

} // namespace shell
