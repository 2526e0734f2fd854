#pragma once
// The view selection window: status chart or graph for the right-hand panel, the
// manuals, the shutdown history and the system information.
#include "shell/PlainScreen.h"

#include <QString>

namespace shell {

namespace viewId {
constexpr int chartView = 0x9022;
constexpr int graphView = 0x9021;
constexpr int manuals = 0x901F;
constexpr int history = 0x9025;
constexpr int systemInfo = 0x9028;
constexpr int softwareInfo = 0x9083;
constexpr int exitView = 0x9020;
} // namespace viewId

// The manuals folder and the program that opens it. The viewer is the desktop's
// file opener unless TERVEL_MANUALS_VIEWER names another program.
QString manualsFolder();
QString manualsViewer();

class ViewSelectionWindow : public PlainScreen {
    Q_OBJECT
public:
    ViewSelectionWindow(const ChildWindowDef& def, QWidget* parent);

    // The button commands, as a press sends them.
    void command(int id);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void chooseView(bool graph);
    void openManuals();
};

} // namespace shell
