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

QWidget* findTarget(MainWindow* window, dryer::WindowId id)
{
    if (id == dryer::WindowId::MC_BUTTON)
        return window->mainButton(moistureButton);
    const QString name = QString::fromLatin1(dryer::objectName(id).data(), static_cast<int>(dryer::objectName(id).size()));
    if (QWidget* w = window->child(name))
        return w;
    // Dialogs are usually children of the window that opened them; a dialog without a
    // parent is a top-level widget of its own. A dialog may also carry its bare
    // template number ("166" for DIALOG_166) as its name.
    QStringList names{name};
    if (name.startsWith(QLatin1String("DIALOG_")))
        names << name.mid(7);
    for (const QString& n : names) {
        if (n != name) {
            if (QWidget* w = window->findChild<QWidget*>(n))
                return w;
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == n)
                return top;
        }
    }
    return nullptr;
}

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
    effects.forEachRefresh([this](dryer::WindowRefresh r) { refreshWidgetArea(findTarget(window_, r.window), r.area); });
    if (effects.shutdown) {
        shutdowns_.fetch_add(1, std::memory_order_relaxed);
        if (hooks().recordShutdown)
            hooks().recordShutdown(effects.shutdownNode, effects.shutdownCode);
    }
    if (effects.requests && requests_)
        requests_->schedule();
}

} // namespace shell
