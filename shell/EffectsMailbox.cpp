#include "shell/EffectsMailbox.h"

#include "link/Link.h"

#include <QSocketNotifier>

#include <chrono>

#include <sys/eventfd.h>
#include <unistd.h>

namespace shell {

namespace {
// While the user-interface thread is held up (a modal dialog, a slow disk), frames keep
// coming; beyond the limit they are merged into the last entry. Repaints and calls
// lose nothing by merging; a shutdown record keeps its own entry.
void merge(dryer::DecodeEffects& into, const dryer::DecodeEffects& from)
{
    for (int w = 0; w < dryer::kWindowCount; ++w)
        into.refreshAreas[w] |= from.refreshAreas[w];
    into.refreshRightPanel |= from.refreshRightPanel;
    into.stageButtons |= from.stageButtons;
    into.requests |= from.requests;
}
int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

EffectsMailbox::EffectsMailbox(QObject* parent) : QObject(parent)
{
    eventFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (eventFd_ >= 0) {
        notifier_ = new QSocketNotifier(eventFd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &EffectsMailbox::deliver);
    }
}

EffectsMailbox::~EffectsMailbox()
{
    if (installed_)
        dryer::setEffectsSink(nullptr);
    if (eventFd_ >= 0)
        ::close(eventFd_);
}

void EffectsMailbox::installAsLinkSink()
{
    installed_ = true;
    dryer::setEffectsSink([this](const dryer::DecodeEffects& effects) { post(effects); });
}

void EffectsMailbox::recordShutdownsOnPostingThread(std::function<void(int node, int code)> record)
{
    recordShutdown_ = std::move(record);
}

void EffectsMailbox::post(const dryer::DecodeEffects& effects)
{
    if (effects.shutdown && recordShutdown_)
        recordShutdown_(effects.shutdownNode, effects.shutdownCode);
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= kMaxQueued && !effects.shutdown)
            merge(queue_.back(), effects);
        else
            queue_.push_back(effects);
    }
    // The promise is read after the entry is queued: a collect that set it has either
    // taken the entry already or will take it by then.
    if (nowMs() < collectBy_.load(std::memory_order_acquire))
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(eventFd_, &one, sizeof one);
}

void EffectsMailbox::collect(int withinMs)
{
    collectBy_.store(nowMs() + withinMs, std::memory_order_release);
    // A wake-up already written is left to the notifier, which reads it.
    take();
}

void EffectsMailbox::deliver()
{
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(eventFd_, &count, sizeof count);
    take();
}

void EffectsMailbox::take()
{
    std::deque<dryer::DecodeEffects> ready;
    {
        std::lock_guard lock(mutex_);
        ready.swap(queue_);
    }
    for (const dryer::DecodeEffects& effects : ready)
        Q_EMIT effectsArrived(effects);
}

} // namespace shell
