#include "EffectRouter.h"

#include "DeferredRequests.h"
#include "FaceButton.h"
#include "Hooks.h"
#include "MainWindow.h"

#include "Effects.h"

#include <QApplication>
#include <QHash>
#include <QMetaMethod>
#include <QPointer>
#include <QWidget>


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

// The windows one frame's effects name, each looked up once. A dialog is found by a
// walk over the main window's widgets and the top-level ones, done once per frame
// however many dialogs the frame names.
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
        const QString name =
            QString::fromLatin1(dryer::objectName(id).data(), static_cast<int>(dryer::objectName(id).size()));
        bool listed = false;
        QWidget* listedWindow = window_->listedChild(name, &listed);
        if (listed)
            return listedWindow;
        // Dialogs are usually children of the window that opened them; a dialog without
        // a parent is a top-level widget of its own. A dialog may also carry its bare
        // template number ("166" for DIALOG_166) as its name.
        walk();
        if (QWidget* w = descendants_.value(name))
            return w;
        if (QWidget* w = topLevels_.value(name))
            return w;
        if (name.startsWith(QLatin1String("DIALOG_"))) {
            const QString bare = name.mid(7);
            if (QWidget* w = descendants_.value(bare))
                return w;
            if (QWidget* w = topLevels_.value(bare))
                return w;
        }
        return nullptr;
    }

    void walk()
    {
        if (walked_)
            return;
        walked_ = true;
        for (QWidget* w : window_->findChildren<QWidget*>()) {
            const QString n = w->objectName();
            if (!n.isEmpty() && !descendants_.contains(n))
                descendants_.insert(n, w);
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            const QString n = top->objectName();
            if (!n.isEmpty() && !topLevels_.contains(n))
                topLevels_.insert(n, top);
        }
    }

    MainWindow* window_;
    bool known_[dryer::kWindowCount] = {};
    // A refresh may take a widget away before a later one is reached.
    QPointer<QWidget> found_[dryer::kWindowCount];
    bool walked_ = false;
    QHash<QString, QPointer<QWidget>> descendants_, topLevels_;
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
    if (effects.stageButtons && hooks().batchStageButtons)
        hooks().batchStageButtons();
    Targets targets(window_);
    effects.forEachRefresh([&targets](dryer::WindowRefresh r) { refreshWidgetArea(targets.of(r.window), r.area); });
    if (effects.shutdown) {
        shutdowns_.fetch_add(1, std::memory_order_relaxed);
        if (hooks().recordShutdown)
            hooks().recordShutdown(effects.shutdownNode, effects.shutdownCode);
    }
    if (effects.requests && requests_)
        requests_->schedule();
}

} // namespace shell
