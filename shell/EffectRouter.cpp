#include "shell/EffectRouter.h"

#include "shell/DeferredRequests.h"
#include "screen/PictureButton.h"
#include "shell/Hooks.h"
#include "shell/MainWindow.h"

#include "status/BatchWindow.h"
#include "link/Effects.h"

#include <QApplication>
#include <QHash>
#include <QMetaMethod>
#include <QPointer>
#include <QWidget>

#include <array>
#include <string_view>


namespace shell {

namespace {

// A window's refresh methods, looked up once per class: a refresh comes for several
// windows every tick.
struct RefreshMethods {
    int area = -1;
    int changed = -1;
};

const RefreshMethods& refreshMethods(const QMetaObject* meta)
{
    static QHash<const QMetaObject*, RefreshMethods> known;
    auto it = known.constFind(meta);
    if (it == known.constEnd())
        it = known.insert(meta, {meta->indexOfMethod("refreshArea(int)"), meta->indexOfMethod("refreshChanged()")});
    return *it;
}

} // namespace

void refreshWidgetArea(QWidget* widget, int area)
{
    if (!widget)
        return;
    const QMetaObject* meta = widget->metaObject();
    const RefreshMethods& methods = refreshMethods(meta);
    if (area != dryer::area::whole && methods.area >= 0) {
        meta->method(methods.area).invoke(widget, Qt::DirectConnection, Q_ARG(int, area));
        return;
    }
    if (methods.changed >= 0) {
        meta->method(methods.changed).invoke(widget, Qt::DirectConnection);
        return;
    }
    widget->update();
}

namespace {

// The name each window carries, and every name a refresh can find a window by: the
// full one, and for a dialog also its bare template number ("166" for DIALOG_166).
struct WindowNames {
    QString full[dryer::kWindowCount];
    struct Named {
        int window;
        bool bare;
    };
    QHash<QString, Named> known;
};

const WindowNames& windowNames()
{
    static const WindowNames names = [] {
        WindowNames n;
        for (int i = 0; i < dryer::kWindowCount; ++i) {
            const std::string_view name = dryer::objectName(static_cast<dryer::WindowId>(i));
            n.full[i] = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
            n.known.insert(n.full[i], {i, false});
            if (n.full[i].startsWith(QLatin1String("DIALOG_")))
                n.known.insert(n.full[i].mid(7), {i, true});
        }
        return n;
    }();
    return names;
}

// The windows one frame's effects name, each looked up once. A dialog is found by a
// walk over the main window's widgets and the top-level ones, done once per frame
// however many dialogs the frame names; the walk keeps only widgets that carry a
// window's name.
class Targets {
public:
    explicit Targets(MainWindow* window) : window_(window) {}

    QWidget* of(dryer::WindowId id)
    {
        const int i = static_cast<int>(id);
        if (!known_[i]) {
            known_[i] = true;
            found_[i] = find(id);
        }
        return found_[i];
    }

private:
    QWidget* find(dryer::WindowId id)
    {
        if (id == dryer::WindowId::MC_BUTTON)
            return window_->mainButton(moistureButton);
        const int i = static_cast<int>(id);
        bool listed = false;
        QWidget* listedWindow = window_->listedChild(windowNames().full[i], &listed);
        if (listed)
            return listedWindow;
        // Dialogs are usually children of the window that opened them; a dialog without
        // a parent is a top-level widget of its own. A dialog may also carry its bare
        // template number as its name.
        walk();
        for (const Found* found : {&descendants_, &topLevels_})
            if (QWidget* w = (*found)[i][0])
                return w;
        for (const Found* found : {&descendants_, &topLevels_})
            if (QWidget* w = (*found)[i][1])
                return w;
        return nullptr;
    }

    // By window, the first widget with its full name and the first with its bare one.
    using Found = std::array<std::array<QPointer<QWidget>, 2>, dryer::kWindowCount>;

    static void note(QWidget* w, Found& found)
    {
        const auto& known = windowNames().known;
        const auto it = known.constFind(w->objectName());
        if (it == known.constEnd())
            return;
        QPointer<QWidget>& slot = found[it->window][it->bare ? 1 : 0];
        if (!slot)
            slot = w;
    }

    void walk()
    {
        if (walked_)
            return;
        walked_ = true;
        for (QWidget* w : window_->findChildren<QWidget*>())
            note(w, descendants_);
        for (QWidget* top : QApplication::topLevelWidgets())
            note(top, topLevels_);
    }

    MainWindow* window_;
    bool known_[dryer::kWindowCount] = {};
    // A refresh may take a widget away before a later one is reached.
    QPointer<QWidget> found_[dryer::kWindowCount];
    bool walked_ = false;
    Found descendants_, topLevels_;
};

} // namespace

EffectRouter::EffectRouter(MainWindow* window, DeferredRequests* requests)
    : QObject(window), window_(window), requests_(requests)
{
}

void EffectRouter::apply(const dryer::DecodeEffects& effects)
{
    if (effects.refreshRightPanel)
        window_->refreshRightPanel();
    if (effects.stageButtons)
        screens::updateBatchStageButtons();
    Targets targets(window_);
    effects.forEachRefresh([&targets](dryer::WindowRefresh r) { refreshWidgetArea(targets.of(r.window), r.area); });
    if (effects.shutdown) {
        shutdowns_.fetch_add(1, std::memory_order_relaxed);
        if (recordsShutdowns_ && hooks().recordShutdown)
            hooks().recordShutdown(effects.shutdownNode, effects.shutdownCode);
    }
    if (effects.requests && requests_)
        requests_->schedule();
}

} // namespace shell
