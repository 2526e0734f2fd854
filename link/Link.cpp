#include "link/Link.h"

#include "platform/AutoResetEvent.h"
#include "link/CommandBuilder.h"
#include "link/Crc16.h"
#include "link/LinkMonitor.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace dryer {

namespace {

struct LinkThread {
    std::unique_ptr<platform::SerialPort> port;
    platform::AutoResetEvent wake;
    std::atomic<bool> stopping{false};
    std::atomic<bool> finalCycle{false}; // one more cycle before stopping
    std::thread thread;
};

std::mutex sinkMutex;
EffectsSink effectsSink;

// Owned by the user-interface thread (open, close); linkPulse reads it there too.
std::unique_ptr<LinkThread> current;
// The wake event as the pulse sees it; null while no link runs.
std::atomic<platform::AutoResetEvent*> wakeEvent{nullptr};

void deliver(const DecodeEffects& effects)
{
    std::lock_guard lock(sinkMutex);
    if (effectsSink)
        effectsSink(effects);
}

void linkThreadMain(LinkThread* link)
{
    const EffectsSink sink = [](const DecodeEffects& effects) { deliver(effects); };
    for (;;) {
        link->wake.wait();
        if (link->stopping.load(std::memory_order_acquire)) {
            if (link->finalCycle.load(std::memory_order_relaxed))
                runLinkCycle(*link->port, dryerState(), decoderState(), linkState(), sink);
            return;
        }
        runLinkCycle(*link->port, dryerState(), decoderState(), linkState(), sink);
    }
}

// Count down while above 0, without racing the link thread's reset to 10.
void decrementWhileAboveZero(std::atomic<uint32_t>& counter)
{
    uint32_t v = counter.load(std::memory_order_relaxed);
    while (v > 0 && !counter.compare_exchange_weak(v, v - 1, std::memory_order_relaxed)) {
    }
}

// What reached the driver; nothing while the port is away.
void logSent(LinkMonitor* monitor, const uint8_t* frame, long written)
{
    if (monitor && written > 0)
        monitor->sent(frame, static_cast<size_t>(written));
}

} // namespace

void setEffectsSink(EffectsSink sink)
{
    std::lock_guard lock(sinkMutex);
    effectsSink = std::move(sink);
}

CycleResult runLinkCycle(platform::SerialPort& port, DryerState& state, DecoderState& decoder, LinkState& link,
                         const EffectsSink& sink)
{
    CycleResult result;
    uint8_t rx[kStatusFrameSize];
    const long n = port.read(rx, sizeof rx);
    result.bytesRead = n;
    LinkMonitor* monitor = linkMonitor();
    if (monitor && n > 0)
        monitor->received(rx, static_cast<size_t>(n));

    // Only one whole, intact frame that arrived since the last write counts; anything
    // else (nothing, a fragment, a burst, a bad checksum) is dropped without a word.
    if (n == static_cast<long>(kStatusFrameSize) && crcMatches(rx, kStatusFrameSize - 2)) {
        link.linkAliveCounter.store(10, std::memory_order_relaxed);
        link.lastGoodFrameMs.store(steadyMs(), std::memory_order_relaxed);
        const DecodeEffects effects = decodeStatusFrame(rx, state, decoder);
        result.accepted = true;
        if (sink && !effects.empty())
            sink(effects);
    }

    uint32_t hold = link.resyncHold.load(std::memory_order_relaxed);
    if (hold > 0)
        link.resyncHold.store(--hold, std::memory_order_relaxed);

    // The purge before every write drops whatever arrived after the read, so the next
    // cycle sees only a frame sent in answer to this one.
    if (link.resyncRequest.load(std::memory_order_acquire) && hold == 0) {
        link.resyncRequest.store(0, std::memory_order_relaxed);
        link.resyncHold.store(10, std::memory_order_relaxed);
        uint8_t frame[kResyncFrameSize];
        const size_t size = makeResyncFrame(frame);
        port.purge();
        logSent(monitor, frame, port.write(frame, size));
        result.sent = CycleResult::Sent::resync;
        result.bytesWritten = size;
        return result;
    }

    // The setpoints from the speeds belong to the screen's control of the meter roll: a
    // write of them left over once it ended would overwrite the knob's settings.
    if (!decoder.meterRollScreenControl.load(std::memory_order_relaxed))
        state.clearFlag(itemMeterRollSetpointsFromSpeeds);

    uint8_t tx[kTransmitBufferSize];
    // After a resync the dryer gets keep-alives for a while before new commands.
    if (buildCommandFrame(tx, state) && hold < 2) {
        const size_t size = tx[0];
        appendCrc(tx, size - 2);
        port.purge();
        logSent(monitor, tx, port.write(tx, size));
        result.sent = CycleResult::Sent::command;
        result.bytesWritten = size;
    } else {
        uint8_t frame[kKeepAliveFrameSize];
        const size_t size = makeKeepAliveFrame(frame);
        port.purge();
        logSent(monitor, frame, port.write(frame, size));
        result.sent = CycleResult::Sent::keepAlive;
        result.bytesWritten = size;
    }
    return result;
}

bool openLink(std::unique_ptr<platform::SerialPort> port)
{
    if (!port || current)
        return false;
    auto link = std::make_unique<LinkThread>();
    link->port = std::move(port);
    // The event exists before the thread first waits on it.
    link->thread = std::thread(linkThreadMain, link.get());
    wakeEvent.store(&link->wake, std::memory_order_release);
    current = std::move(link);
    return true;
}

bool openLink(const std::string& device, std::string* error)
{
    auto port = platform::openSerialPort(device, error);
    if (!port)
        return false;
    return openLink(std::move(port));
}

bool linkIsOpen()
{
    return current != nullptr;
}

void closeLink()
{
    if (!current)
        return;
    wakeEvent.store(nullptr, std::memory_order_release);
    // What the screens queued last (a dialog ended by the program's end, say the meter
    // rolls' adjustment) goes out once more in a last frame, not lost with the thread.
    bool pending = false;
    for (int i = 0; i < kItemCount && !pending; ++i)
        pending = dryerState().flag(static_cast<Item>(i));
    current->finalCycle.store(pending, std::memory_order_relaxed);
    current->stopping.store(true, std::memory_order_release);
    current->wake.set();
    current->thread.join();
    current.reset();
}

void linkPulse()
{
    LinkState& link = linkState();
    const uint32_t ticks = link.linkTickCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    if (ticks % 2 == 0) {
        if (platform::AutoResetEvent* wake = wakeEvent.load(std::memory_order_acquire))
            wake->set();
    }
}

void linkAliveSecond()
{
    decrementWhileAboveZero(linkState().linkAliveCounter);
}

void sendClock(const platform::LocalTime& time, DryerState& state)
{
    const uint8_t bytes[5] = {
        static_cast<uint8_t>(time.minute), static_cast<uint8_t>(time.hour), static_cast<uint8_t>(time.day),
        static_cast<uint8_t>(time.month),  static_cast<uint8_t>(time.year % 100),
    };
    state.queueItem(itemClock, bytes, sizeof bytes);
}

void sendClock(const platform::LocalTime& time)
{
    sendClock(time, dryerState());
}

} // namespace dryer
