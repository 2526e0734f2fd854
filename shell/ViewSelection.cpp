/*
 * Runs the window from which the operator switches the right-hand panel between chart and graph,
 * opens the manuals, or brings up the history and system information dialogs. A button press
 * reaches command() with the button's id, and command() passes it to chooseView(), openManuals()
 * or a dialog. A change of view goes three ways: as a queued option byte for the dryer, as the
 * visibility of four children of the main window, and as a stored preference.
 */
#include "shell/ViewSelection.h"

#include "shell/Controls.h"
#include "screen/PictureButton.h"
#include "shell/Hooks.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/Preferences.h"

#include "screen/Draw.h"
#include "screen/Palette.h"
#include "link/DryerState.h"
#include "text/Text.h"
#include "platform/VolumeRoot.h"

#include <QDir>
#include <QPainter>
#include <QProcess>

namespace shell {

namespace {

struct ViewButton {
    int id;
    QRect rect; // client coordinates
    int face;
};

const ViewButton kViewButtons[] = {
    {viewId::chartView, QRect(10, 10, 200, 50), 42},   {viewId::graphView, QRect(10, 70, 200, 50), 43},
    {viewId::manuals, QRect(10, 130, 200, 50), 44},    {viewId::history, QRect(230, 10, 200, 50), 45},
    {viewId::systemInfo, QRect(230, 70, 200, 50), 46}, {viewId::softwareInfo, QRect(230, 130, 200, 50), 47},
    {viewId::exitView, QRect(151, 190, 158, 41), 41},
};

const char* const kNotPermittedCaption = " REQUESTED FUNCTION NOT PERMITTED";

QWidget* mainChild(const char* className)
{
    return findWindow(mainWindow(), QLatin1String(className));
}

void setShown(const char* className, bool shown)
{
    if (QWidget* w = mainChild(className))
        w->setVisible(shown);
}

} // namespace

QString manualsFolder()
{
    return QString::fromStdString(platform::hostPath("\\hard disk\\manuals"));
}

QString manualsViewer()
{
    const QString configured = qEnvironmentVariable("TERVEL_MANUALS_VIEWER");
    // A variable that is set but empty counts the same as an unset one.
    return configured.isEmpty() ? QStringLiteral("xdg-open") : configured;
}

ViewSelectionWindow::ViewSelectionWindow(const ChildWindowDef& def, QWidget* parent) : PlainScreen(def, parent)
{
    for (const ViewButton& vb : kViewButtons) {
        auto* b = new screen::PictureButton(vb.id, this);
        // The table holds client coordinates, so each rectangle is shifted by clientOrigin() to
        // its place in the whole widget.
        b->setGeometry(vb.rect.translated(clientOrigin()));
        b->setFaceEntry(vb.face);
        const int id = vb.id;
        connect(b, &QAbstractButton::clicked, this, [this, id] { command(id); });
        // The button exists but stays hidden, and command() has no case for its id, so that id
        // falls through to the default and does nothing.
        if (vb.id == viewId::softwareInfo)
            b->hide();
    }
}

void ViewSelectionWindow::paintEvent(QPaintEvent*)
{
    // Fetched on each paint, so a changed text shows at the next repaint, while an empty one keeps
    // the title already set. This must come before the caption bar is painted from windowTitle().
    const QString caption = text::fetchText(469);
    if (!caption.isEmpty())
        setWindowTitle(caption);
    QPainter p(this);
    p.fillRect(clientRect(), screen::colour::black);
    screen::paintCaptionBar(p, width(), windowTitle());
}

void ViewSelectionWindow::command(int id)
{
    switch (id) {
    case viewId::chartView:
        chooseView(false);
        break;
    case viewId::graphView:
        chooseView(true);
        break;
    case viewId::manuals:
        openManuals();
        break;
    case viewId::history:
        // This window goes away first, and the dialog gets the main window as its parent instead
        // of the one just hidden.
        hide();
        openDialog(dialogId::shutdownHistory, mainWindow());
        break;
    case viewId::systemInfo:
        hide();
        openDialog(dialogId::systemInformation, mainWindow());
        break;
    case viewId::exitView:
        hide();
        break;
    default:
        break;
    }
}

void ViewSelectionWindow::chooseView(bool graph)
{
    auto& state = dryer::dryerState();
    // The byte carries other options (bit 7 is the units): start from what the dryer
    // has, or from a change still on its way, never from an empty pending byte.
    const uint8_t base = state.flag(dryer::itemUserOptions) ? state.pendingU8(dryer::off::userOptions)
                                                             : state.u8(dryer::off::userOptions);
    // Only bit 6 changes: a base of 0x80 becomes 0xC0 for the graph and returns to 0x80 for the
    // chart.
    state.queueItem(dryer::itemUserOptions, graph ? static_cast<uint8_t>(base | 0x40) : static_cast<uint8_t>(base & ~0x40));
    // Any nonzero drying mode refuses the switch. The return leaves this window open and the
    // panels and stored preference as they were.
    if (state.u8(dryer::off::dryingMode) != 0) {
        messageBox(this,
                   graph ? QStringLiteral("Graph is not available in Batch Drying.")
                         : QStringLiteral("Status Chart is not available in Batch Drying."),
                   QLatin1String(kNotPermittedCaption), QMessageBox::Ok, QMessageBox::NoIcon);
        return;
    }
    // The chart pair and the graph pair get opposite values, so the two views do not share the
    // panel.
    setShown(cls::customView, !graph);
    setShown(cls::averageValues, !graph);
    setShown(cls::graph, graph);
    setShown(cls::drawGraph, graph);
    hide();
    preferences().graphViewSelected = graph ? 1 : 0;
    saveSetting(kScreenViewValue, graph ? 1 : 0);
}

void ViewSelectionWindow::openManuals()
{
    hide();
    // A fresh panel has no manuals: a viewer on a missing or empty folder shows nothing
    // the operator could read (or only an error on standard error); say where they go.
    const QDir folder(manualsFolder());
    // Hidden and system entries count as content, so a folder holding just a hidden file still
    // goes to the viewer.
    if (!folder.exists() || folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        messageBox(mainWindow(),
                   QStringLiteral("No manual is installed on this panel. Copy the manuals into the folder "
                                  "\\Hard Disk\\manuals of the panel's storage (%1).")
                       .arg(QDir::toNativeSeparators(folder.absolutePath())),
                   QStringLiteral(" NO MANUALS INSTALLED"), QMessageBox::Ok, QMessageBox::Information);
        return;
    }
    // The viewer runs detached, so the terminal does not wait for it. The folder is passed as one
    // argument and needs no quoting for spaces. A false result means the program could not be
    // started, not that it failed later.
    if (!QProcess::startDetached(manualsViewer(), {manualsFolder()}))
        messageBox(mainWindow(), QStringLiteral(" Trying to Open Manuals"),
                   QStringLiteral(" Could not execute Explorer Program!"), QMessageBox::Ok, QMessageBox::NoIcon);
}

} // namespace shell
