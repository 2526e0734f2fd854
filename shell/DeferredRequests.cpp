/*
 * Turns request flags in the shared decoder state into main window commands. When the event loop
 * is about to wait, a raised flag queues one call to service(), which clears the flag and sends
 * its command through the callback. While a modal widget is open the flags stay set, so a later
 * wait finds them again.
 */
#include "shell/DeferredRequests.h"

#include "link/DryerState.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QThread>

namespace shell {

namespace {
constexpr int kMeterRollCommand = 0x8806;
constexpr int kDefaultsSwitchCommand = 0x8807;
constexpr int kAutoStartStatusCommand = 0x9068;
} // namespace

DeferredRequests::DeferredRequests(std::function<void(int)> sendCommand, QObject* parent)
    : QObject(parent), sendCommand_(std::move(sendCommand))
{
}

bool DeferredRequests::anyPending()
{
    // These conditions must match those in service(): a flag counted here but not cleared there
    // would queue a new look at every wait, and the loop would never rest.
    const auto& d = dryer::decoderState();
    return d.meterRollDialogRequest.load(std::memory_order_relaxed) == 1 ||
           (d.defaultsSwitchRequest.load(std::memory_order_relaxed) != 0 &&
            d.defaultsSwitchAcknowledged.load(std::memory_order_relaxed) == 0) ||
           d.autoStartStatusRequest.load(std::memory_order_relaxed) != 0;
}

void DeferredRequests::watchEventLoop()
{
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (anyPending() && !QApplication::activeModalWidget())
                schedule();
        });
    }
}

void DeferredRequests::schedule()
{
    if (scheduled_)
        return;
    scheduled_ = true;
    // Acting from inside the dispatcher's own signal would open dialogs there; a
    // queued call runs as an ordinary event of the loop instead.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so that a schedule() made while a command runs queues another look
            // instead of being dropped.
            scheduled_ = false;
            service();
        },
        Qt::QueuedConnection);
}

void DeferredRequests::service()
{
    if (servicing_ || QApplication::activeModalWidget())
        return;
    servicing_ = true;
    auto& d = dryer::decoderState();
    if (d.meterRollDialogRequest.load(std::memory_order_relaxed) == 1) {
        // Cleared before the command is sent, so that a request raised again while it runs is not
        // wiped out.
        d.meterRollDialogRequest.store(0, std::memory_order_relaxed);
        sendCommand_(kMeterRollCommand);
    }
    if (d.defaultsSwitchRequest.load(std::memory_order_relaxed) != 0 &&
        d.defaultsSwitchAcknowledged.load(std::memory_order_relaxed) == 0) {
        d.defaultsSwitchRequest.store(0, std::memory_order_relaxed);
        sendCommand_(kDefaultsSwitchCommand);
    }
    if (d.autoStartStatusRequest.load(std::memory_order_relaxed) != 0) {
        d.autoStartStatusRequest.store(0, std::memory_order_relaxed);
        sendCommand_(kAutoStartStatusCommand);
    }
    servicing_ = false;
}

} // namespace shell
