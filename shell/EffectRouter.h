#pragma once
// Acts on what the decoder asks of the screens, on the user-interface thread (the
// effects mailbox brings them over from the link thread): window repaints by object
// name (coalesced by Qt), the right-panel refresh, the stage buttons, the shutdown
// record and a prompt look at the deferred requests.
#include <QObject>

#include <atomic>
#include <cstdint>

namespace dryer {
struct DecodeEffects;
}

namespace shell {

class MainWindow;
class DeferredRequests;

class EffectRouter : public QObject {
    Q_OBJECT
public:
    EffectRouter(MainWindow* window, DeferredRequests* requests);

    // User-interface thread.
    void apply(const dryer::DecodeEffects& effects);

    // Shutdowns handed to the record routine since start (a store may not exist yet).
    uint32_t shutdownsRecorded() const { return shutdowns_.load(std::memory_order_relaxed); }
    // Off when the mailbox hands shutdowns to the record routine on the link thread:
    // they are then only counted here.
    void setRecordsShutdowns(bool records) { recordsShutdowns_ = records; }

private:
    MainWindow* window_;
    DeferredRequests* requests_;
    std::atomic<uint32_t> shutdowns_{0};
    bool recordsShutdowns_ = true;
};

// A widget that repaints parts of itself on their own offers
//     Q_INVOKABLE void refreshArea(int area);
// and receives the decoder's area numbers (link/Effects.h). A widget that knows what
// it last drew offers
//     Q_INVOKABLE void refreshChanged();
// and repaints only what differs from it, for a whole-window refresh and for any area
// it does not map itself. Any other widget is repainted whole. The ticks refresh
// their windows the same way.
void refreshWidgetArea(class QWidget* widget, int area);

} // namespace shell
