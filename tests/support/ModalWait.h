#pragma once
// The modal boxes and dialogs that the code under test opens with exec(): watched
// from timers of the event loop, which run inside the dialogs' own loops too.
#include "tests/support/EventLoopWait.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace testwait {

// The modal widget on top when it is a T, else null.
template <typename T = QWidget> T* activeModal()
{
    return dynamic_cast<T*>(QApplication::activeModalWidget());
}

// While it lives, hands the modal widget on top to `answer` every `intervalMs` while
// it is a T. A box still open at the next poll comes again: answer it, or remember it.
template <typename T = QWidget> class ModalWatch {
public:
    explicit ModalWatch(std::function<void(T*)> answer, int intervalMs = 10)
    {
        poll_.setInterval(intervalMs);
        QObject::connect(&poll_, &QTimer::timeout, [answer = std::move(answer)] {
            if (T* w = activeModal<T>())
                answer(w);
        });
        poll_.start();
    }
    void stop() { poll_.stop(); }

private:
    QTimer poll_;
};

// Once: hands the next modal T for which `wanted` holds to `act`. With a `timeoutMs`
// it gives up after that long and calls `timedOut` (when given) instead.
template <typename T = QWidget>
void onNextModal(std::function<bool(T*)> wanted, std::function<void(T*)> act, int intervalMs = 10,
                 int timeoutMs = -1, std::function<void()> timedOut = {})
{
    auto* poll = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    poll->setInterval(intervalMs);
    QObject::connect(poll, &QTimer::timeout, [=] {
        if (T* w = activeModal<T>(); w && wanted(w)) {
            poll->stop();
            poll->deleteLater();
            act(w);
        } else if (timeoutMs >= 0 && clock->elapsed() > timeoutMs) {
            poll->stop();
            poll->deleteLater();
            if (timedOut)
                timedOut();
        }
    });
    poll->start();
}

// Once: hands the next modal T to `act`; a test failure when none comes in time.
template <typename T = QWidget> void answerNextModal(std::function<void(T*)> act, int timeoutMs = 5000)
{
    onNextModal<T>([](T*) { return true; }, std::move(act), 10, timeoutMs,
                   [] { ADD_FAILURE() << "no modal box or dialog came"; });
}

// Runs the event loop until no modal widget is open or the time is up.
inline bool waitForNoModal(int timeoutMs)
{
    return waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, timeoutMs);
}

// Runs the event loop until no modal widget is open and `also` holds, or the time is up.
template <typename Cond> bool waitForNoModal(Cond also, int timeoutMs)
{
    return waitUntil([&] { return QApplication::activeModalWidget() == nullptr && also(); }, timeoutMs);
}

// Once, `delayMs` from now: hands the modal T on top to `act` when one is open and
// `wanted` holds; does nothing when none is (the box may already have gone).
template <typename T = QWidget>
void laterIfModal(int delayMs, std::function<void(T*)> act, std::function<bool(T*)> wanted = {})
{
    QTimer::singleShot(delayMs, [act = std::move(act), wanted = std::move(wanted)] {
        if (T* w = activeModal<T>(); w && (!wanted || wanted(w)))
            act(w);
    });
}

// Closes every open modal widget, the top one first (a failed step's leftovers).
inline void closeModals()
{
    while (QWidget* m = QApplication::activeModalWidget())
        m->close();
}

// Ends the open modal dialogs by done(Rejected), the top one first, at most `upTo` of
// them: a dialog that opens another when rejected cannot hold the test in a loop. Stops
// at a modal widget that is no dialog.
inline void rejectModals(int upTo)
{
    for (int i = 0; i < upTo; ++i) {
        auto* d = activeModal<QDialog>();
        if (!d)
            return;
        d->done(QDialog::Rejected);
    }
}

// Runs `open` (which opens modal dialogs) while a script handles them: step i runs on
// the i-th modal widget that appears (each one being a new widget), given that widget.
// Steps act through the widgets' buttons and return; the dialog's own loop then runs
// what they pressed. Fails and closes everything if a step does not come in time.
class ModalScript {
public:
    using Step = std::function<void(QWidget* modal)>;
    explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {}

    void run(const std::function<void()>& open, int timeoutMs = 5000)
    {
        QTimer poll;
        poll.setInterval(5);
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && !seen(modal) && next_ < steps_.size() && !running_) {
                seen_.emplace_back(modal);
                running_ = true;
                steps_[next_++](modal);
                running_ = false;
            }
            if (clock.elapsed() > timeoutMs) {
                timedOut_ = true;
                closeModals();
            }
        });
        poll.start();
        open();
        poll.stop();
        EXPECT_FALSE(timedOut_) << "a dialog stayed open";
        EXPECT_EQ(next_, steps_.size()) << "not every expected dialog opened";
    }
    size_t stepsRun() const { return next_; }

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
    // Pointers to dialogs that are gone become null, so a new dialog at the same
    // address counts as new.
    bool seen(QWidget* w) const
    {
        for (const QPointer<QWidget>& p : seen_)
            if (p == w)
                return true;
        return false;
    }
    std::vector<QPointer<QWidget>> seen_;
    bool running_ = false;
    bool timedOut_ = false;
};

} // namespace testwait
