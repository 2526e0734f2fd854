#pragma once
// Hands the effects of each decoded status frame from the link thread to the
// user-interface thread: a locked queue and an event descriptor that wakes the Qt
// event loop. No Qt object is touched from the link thread (Qt's own cross-thread
// posting synchronises inside Qt, where ThreadSanitizer cannot follow it).
//
// The ticks wake the user-interface thread every 100 ms anyway: while they promise to
// collect within a while, the link thread only queues, and saves the loop a wake-up
// per frame; once a promise has lapsed (the ticks stopped or are held up), a post
// wakes the loop as before.
#include "link/Effects.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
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
    // Hands every shutdown to `record` in post() itself, on the posting (link) thread,
    // before its effects are queued: a shutdown then reaches the store's writer in the
    // cycle that received it, however busy the user-interface thread is. Set before
    // the link runs.
    void recordShutdownsOnPostingThread(std::function<void(int node, int code)> record);

    // User-interface thread: delivers what is queued now (the notifier does this).
    void deliver();
    // User-interface thread: delivers what is queued and promises to look again
    // within `withinMs`; posts until then do not wake the loop.
    void collect(int withinMs);

Q_SIGNALS:
    // On the user-interface thread, once per decoded frame, in the order decoded.
    void effectsArrived(const dryer::DecodeEffects& effects);

private:
    static constexpr size_t kMaxQueued = 64;

    // Emits everything queued, in order.
    void take();

    int eventFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
    // The steady clock in ms until which the user-interface thread will collect; 0: no promise.
    std::atomic<int64_t> collectBy_{0};
    std::mutex mutex_;
    std::deque<dryer::DecodeEffects> queue_;
    std::function<void(int node, int code)> recordShutdown_;
};

} // namespace shell
