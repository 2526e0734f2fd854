#pragma once
// "DRYER HARDWARE SETUP - 05 " (dialog 164): number of modules, fan/heaters, fuel,
// load system, dryer length or model, the meter-roll size the dryer reports, and two
// options. The radios only show the pending values; each group's SELECT steps its
// code. ACCEPT/EXIT is the only way out and sends what differs from the dryer's.
#include "setup/HardwareSetupRules.h"

#include "screen/Dialog.h"

#include <functional>

namespace setup {

extern const screen::DialogTemplate kHardwareSetup;

class HardwareSetupLogic : public screen::DialogLogic {
public:
    HardwareSetupLogic(dryer::DryerState& s, screen::DialogHost& host);
    void open() override;
    void command(int id) override;
    // The view from the pending values and the dryer's own (meter-roll size, module
    // count); the buttons follow it, the paint draws the rest.
    void refresh() override;
    screen::DrawList drawing() const override { return hardware::drawing(view_); }

    hardware::Family family() const { return family_; }
    const hardware::View& shown() const { return view_; }

private:
    hardware::Family family_;
    hardware::View view_;
};

class HardwareSetupDialog : public screen::Dialog {
public:
    explicit HardwareSetupDialog(QWidget* parent);
    hardware::Family family() const { return logic().family(); }
    // What the dialog shows now (its radios and groups are drawn, not widgets).
    const hardware::View& shown() const { return logic().shown(); }

private:
    const HardwareSetupLogic& logic() const;
};

// Modal; returns the id of the button that closed it (1013).
int openHardwareSetup(QWidget* owner);

// Raised when ACCEPT/EXIT ran, so that the main view is redrawn from the new setup a
// few seconds later (set by the shell).
std::function<void()>& hardwareSetupChangedHook();

} // namespace setup
