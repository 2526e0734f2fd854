#pragma once
// Hands the effects of each decoded status frame from the link thread to the
// user-interface thread: a locked queue and an event descriptor that wakes the Qt
// event loop. No Qt object is touched from the link thread (Qt's own cross-thread
// posting synchronises inside Qt, where ThreadSanitizer cannot follow it).
#include "Effects.h"

#include <QObject>

#include <deque>
#include <mutex>

class QSocketNotifier;

namespace shell {

class EffectsMailbox : public QObject {
    Q_OBJECT
public:
    explicit EffectsMailbox(QObject* parent = nullptr);
    ~EffectsMailbox() override;

    // Any thread: queue one frame's effects and wake the user-interface thread.
    void post(const dryer::DecodeEffects& effects);
    // Makes post() the link's effects sink (and removes it again on destruction).
    void installAsLinkSink();

    // User-interface thread: delivers what is queued now (the notifier does this).
    void deliver();

Q_SIGNALS:
    // On the user-interface thread, once per decoded frame, in the order decoded.
    void effectsArrived(const dryer::DecodeEffects& effects);

private:
    static constexpr size_t kMaxQueued = 64;

    int eventFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
    std::mutex mutex_;
    std::deque<dryer::DecodeEffects> queue_;
};

} // namespace shell
