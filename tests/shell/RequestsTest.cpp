/*
 * Follows the decoder's output to the windows along two paths. Request flags in decoderState() are
 * picked up by DeferredRequests from the event loop and handed on as command ids, which the
 * fixture records in place of running them. DecodeEffects are applied by EffectRouter, which finds
 * the target windows by object name; from another thread they first pass through EffectsMailbox.
 * Most checks therefore raise something, let the event loop run, and then look at what arrived.
 */
#include "tests/shell/Support.h"

#include "shell/ChildWindows.h"
#include "shell/DeferredRequests.h"
#include "shell/EffectRouter.h"
#include "shell/EffectsMailbox.h"
#include "shell/Hooks.h"

#include "link/Effects.h"

#include <QDialog>
#include <QEvent>

#include <thread>
#include <vector>

namespace {

using namespace shell;
using shelltest::Fixture;
using shelltest::waitUntil;

// The command handler only appends the id to sent, so no real dialog opens unless a test opens
// one.
class RequestsTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        requests_ = std::make_unique<DeferredRequests>([this](int id) { sent.push_back(id); });
        requests_->watchEventLoop();
    }
    void TearDown() override
    {
        // sent is declared after requests_ and would be destroyed before it, so the object that
        // writes to sent is ended here first.
        requests_.reset();
        // Hooks set by a test hold references to its locals and must not outlive it.
        hooks() = Hooks{};
        Fixture::TearDown();
    }
    void spin(int ms) { shelltest::spin(ms); }
    std::unique_ptr<DeferredRequests> requests_;
    std::vector<int> sent;
};

TEST_F(RequestsTest, RaisedRequestsAreSentInTheirOrder)
{
    auto& d = dryer::decoderState();
    // Raised in the reverse of the expected order: the ids come out as 0x8806, 0x8807, 0x9068, so
    // the sending order is fixed and does not follow the order of raising.
    d.autoStartStatusRequest = 1;
    d.defaultsSwitchRequest = 1;
    d.meterRollDialogRequest = 1;
    ASSERT_TRUE(waitUntil([&] { return sent.size() == 3; }, 1000));
    EXPECT_EQ(sent, (std::vector<int>{0x8806, 0x8807, 0x9068}));
    EXPECT_EQ(d.meterRollDialogRequest.load(), 0);
    EXPECT_EQ(d.defaultsSwitchRequest.load(), 0);
    EXPECT_EQ(d.autoStartStatusRequest.load(), 0);
}

TEST_F(RequestsTest, ARequestWaitsWhileAModalDialogIsOpen)
{
    std::vector<int> sentWhileOpen;
    QDialog dialog;
    // The zero timer fires inside the event loop of dialog.exec(), so the flag goes up while the
    // dialog is already modal.
    QTimer::singleShot(0, [&] {
        dryer::decoderState().meterRollDialogRequest = 1;
        QTimer::singleShot(300, [&] {
            // Copied before the dialog closes, because the held request is sent soon afterwards
            // and would blur the check.
            sentWhileOpen = sent;
            dialog.accept();
        });
    });
    dialog.exec();
    EXPECT_TRUE(sentWhileOpen.empty());
    ASSERT_TRUE(waitUntil([&] { return !sent.empty(); }, 1000));
    EXPECT_EQ(sent, std::vector<int>{0x8806});
}

TEST_F(RequestsTest, ARequestWaitsWhileAMessageBoxIsOpen)
{
    QTimer::singleShot(0, [&] {
        dryer::decoderState().autoStartStatusRequest = 1;
        // information() blocks until its box is closed, so both the check and the closing have to
        // come from a timer.
        QTimer::singleShot(200, [&] {
            EXPECT_TRUE(sent.empty());
            if (auto* box = testwait::activeModal<QMessageBox>())
                box->done(QMessageBox::Ok);
        });
    });
    QMessageBox::information(nullptr, "caption", "text");
    ASSERT_TRUE(waitUntil([&] { return !sent.empty(); }, 1000));
    EXPECT_EQ(sent, std::vector<int>{0x9068});
}

TEST_F(RequestsTest, AcknowledgedDipswitchRequestStaysWithoutEffect)
{
    auto& d = dryer::decoderState();
    d.defaultsSwitchAcknowledged = 1;
    d.defaultsSwitchRequest = 1;
    spin(100);
    // Calls the service step directly as well, so the empty list does not depend on the event loop
    // having reached it.
    requests_->service();
    EXPECT_TRUE(sent.empty());
    // The request is left standing at 1, neither sent nor cleared.
    EXPECT_EQ(d.defaultsSwitchRequest.load(), 1);
}

TEST_F(RequestsTest, AModalDialogOpenedForARequestHoldsBackTheNextOne)
{
    // The first command opens a dialog (as dialog 166 would); the request raised
    // meanwhile is acted on only after it closes.
    std::vector<int> order;
    DeferredRequests nested(
        [&](int id) {
            order.push_back(id);
            if (id == 0x8806) {
                QDialog dialog;
                // Each 0x8806 raises the flag again from inside its dialog, so the sequence would
                // go on; the checks look at the first three entries only.
                QTimer::singleShot(0, [&] { dryer::decoderState().meterRollDialogRequest = 1; });
                QTimer::singleShot(200, &dialog, &QDialog::accept);
                dialog.exec();
                order.push_back(-1); // dialog closed
            }
        });
    // Both objects would take requests from the same global flags, so the fixture's one has to go
    // before nested starts watching.
    requests_.reset();
    nested.watchEventLoop();
    dryer::decoderState().meterRollDialogRequest = 1;
    ASSERT_TRUE(waitUntil([&] { return order.size() >= 3; }, 2000));
    spin(50);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], 0x8806);
    EXPECT_EQ(order[1], -1);
    EXPECT_EQ(order[2], 0x8806);
}

// --- effects from the decoder ---

class AreaWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Q_INVOKABLE makes the method callable by name through the meta-object, so a caller need not
    // know this class.
    Q_INVOKABLE void refreshArea(int area) { areas.push_back(area); }
    std::vector<int> areas;
};

// Counts paint events of the widget it is installed on and returns false, so the widget still
// paints itself.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(RequestsTest, EffectsReachTheirWindowsFromTheLinkThread)
{
    window();
    EffectRouter router(&window(), requests_.get());
    PaintCounter counter;
    QWidget* picture = window().child(QLatin1String(cls::dryerPicture));
    picture->installEventFilter(&counter);
    spin(50);
    // Showing the window paints too; those paints are let through first and then discarded.
    counter.paints = 0;

    auto* bar = new AreaWidget(&window());
    bar->setObjectName("OUT_OF_GRAIN_CHILD_WINDOW");
    int shutdowns = 0;
    std::pair<int, int> recorded;
    hooks().recordShutdown = [&](int node, int code) {
        ++shutdowns;
        recorded = {node, code};
    };

    dryer::DecodeEffects e;
    e.refresh(dryer::WindowId::DRYER_PIC_WINDOW);
    e.refresh(dryer::WindowId::OUT_OF_GRAIN_CHILD_WINDOW, dryer::area::timerFirst);
    e.refresh(dryer::WindowId::OUT_OF_GRAIN_CHILD_WINDOW, dryer::area::timerSecond);
    e.refresh(dryer::WindowId::DIALOG_166); // not open: nothing happens
    QWidget dialog612;                        // open, named by its template number
    dialog612.setObjectName("612");
    dialog612.show();
    PaintCounter dialogPaints;
    dialog612.installEventFilter(&dialogPaints);
    spin(50);
    dialogPaints.paints = 0;
    e.refresh(dryer::WindowId::DIALOG_612);
    e.shutdown = true;
    e.shutdownNode = 14;
    e.shutdownCode = 5;
    // From the link thread, as the link hands them over.
    EffectsMailbox mailbox;
    // The default connection type queues a signal emitted on another thread, so apply runs on the
    // thread the router lives in.
    QObject::connect(&mailbox, &EffectsMailbox::effectsArrived, &router, &EffectRouter::apply);
    std::thread linkThread([&] { mailbox.post(e); });
    // The event loop is not running during the join, so post must return without waiting for
    // delivery.
    linkThread.join();
    ASSERT_TRUE(waitUntil([&] { return shutdowns == 1; }, 1000));
    spin(50);
    EXPECT_GE(counter.paints, 1);
    EXPECT_GE(dialogPaints.paints, 1);
    // Two areas of the same window arrive as two calls, in the order they were added.
    EXPECT_EQ(bar->areas, (std::vector<int>{1, 2}));
    EXPECT_EQ(recorded, std::make_pair(14, 5));
    EXPECT_EQ(router.shutdownsRecorded(), 1u);
}

TEST_F(RequestsTest, AFullWindowNameIsFoundBeforeABareTemplateNumberWhereverEachIs)
{
    window();
    EffectRouter router(&window(), requests_.get());
    // A child of the main window with the bare number, a top-level one with the full name.
    auto* bare = new AreaWidget(&window());
    // Sits below the main window while its full-name rival is top-level, so a search that settled
    // for the first match in the main window would pick the wrong one.
    bare->setObjectName("435");
    AreaWidget full;
    full.setObjectName("DIALOG_435");
    // Only a bare number anywhere: that one is refreshed.
    AreaWidget onlyBare;
    onlyBare.setObjectName("516");
    // Found by an earlier frame, then gone: nothing is left to refresh.
    auto* gone = new AreaWidget(&window());
    gone->setObjectName("DIALOG_515");

    dryer::DecodeEffects e;
    e.refresh(dryer::WindowId::DIALOG_435, 3);
    e.refresh(dryer::WindowId::DIALOG_516, 4);
    e.refresh(dryer::WindowId::DIALOG_515, 5);
    router.apply(e);
    EXPECT_EQ(full.areas, std::vector<int>{3});
    EXPECT_TRUE(bare->areas.empty());
    EXPECT_EQ(onlyBare.areas, std::vector<int>{4});
    EXPECT_EQ(gone->areas, std::vector<int>{5});

    delete gone;
    // The same effects go out twice, so the surviving widgets list their area twice, and a pointer
    // kept from the first round would now dangle.
    router.apply(e); // must not reach the deleted widget
    EXPECT_EQ(full.areas, (std::vector<int>{3, 3}));
    EXPECT_EQ(onlyBare.areas, (std::vector<int>{4, 4}));
}

TEST_F(RequestsTest, RightPanelEffectShowsTheBatchWindow)
{
    window();
    EffectRouter router(&window(), requests_.get());
    // Mode 2 is one of the batch modes, for which the right panel shows the batch window.
    setStatus(dryer::off::dryingMode, 2);
    dryer::DecodeEffects e;
    e.refreshRightPanel = true;
    router.apply(e);
    EXPECT_TRUE(window().child(QLatin1String(cls::batchDrying))->isVisible());
}

} // namespace

#include "RequestsTest.moc"
