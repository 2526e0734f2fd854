#pragma once
// The terminal (main window, link thread, ticks) in this process on the real event
// loop, talking over a pseudo-terminal to dryer-sim, a process of its own; and what
// the simulator's frame log says the terminal sent.
#include "tests/setup/SetupFixture.h"

#include "shell/MainWindow.h"
#include "platform/SerialPort.h"
#include "tests/support/SimHarness.h"
#include "shell/Startup.h"

#include <optional>
#include <string>
#include <vector>

namespace setuptest {

class TerminalFixture : public SetupFixture {
protected:
    // Starts the simulator with `args` and the terminal on its line.
    void startTerminal(const std::vector<std::string>& args)
    {
        ASSERT_TRUE(sim.start(args)) << sim.stderrText();
        std::string error;
        auto port = platform::openSerialPort(sim.linkPath(), &error);
        ASSERT_TRUE(port) << error;
        terminal = shell::startTerminal(std::move(port), true);
        ASSERT_TRUE(terminal);
    }
    void TearDown() override
    {
        testwait::closeModals();
        terminal.reset();
        sim.stop();
        SetupFixture::TearDown();
    }
    shell::MainWindow* window() { return terminal->window(); }

    // Frames logged from now on start at this index.
    size_t mark() const { return sim.frames().size(); }
    // Waits for a logged frame while the event loop runs: the user-interface thread's
    // 175 ms tick is what wakes the link, so a blocking wait would stop the line.
    std::optional<simtest::LoggedFrame> waitForFrame(const std::function<bool(const simtest::LoggedFrame&)>& match,
                                                     std::chrono::milliseconds timeout, size_t from)
    {
        std::optional<simtest::LoggedFrame> found;
        waitUntil(
            [&] {
                const auto frames = sim.frames();
                for (size_t i = from; i < frames.size(); ++i)
                    if (match(frames[i])) {
                        found = frames[i];
                        return true;
                    }
                return false;
            },
            timeout);
        return found;
    }
    bool anyItem(uint16_t address, size_t from) const
    {
        const auto frames = sim.frames();
        for (size_t i = from; i < frames.size(); ++i)
            if (frames[i].item(address))
                return true;
        return false;
    }

    simtest::SimProcess sim;
    std::unique_ptr<shell::RunningTerminal> terminal;
};

} // namespace setuptest
