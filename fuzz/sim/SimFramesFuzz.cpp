// The fuzzer's bytes are cut into reads by their first byte and fed to the splitter
// with time stepping on, as a line would deliver them; every frame goes through the
// simulator, so item storage and the model see whatever the parser lets through.
#include "sim/DryerModel.h"
#include "sim/Simulator.h"
#include "sim/TerminalFrame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sim::DryerModel model;
    sim::Simulator simulator(model, nullptr);
    sim::FrameSplitter splitter;
    int64_t now = 0;
    size_t pos = 0;
    while (pos < size) {
        const size_t chunk = std::min<size_t>(size - pos, 1 + data[pos] % 64);
        splitter.push(data + pos, chunk, now);
        pos += chunk;
        now += data[pos - 1] % 80;
        splitter.flushIfQuiet(now);
        std::vector<uint8_t> frame;
        while (splitter.pop(&frame)) {
            const sim::TerminalFrame parsed = sim::parseTerminalFrame(frame.data(), frame.size());
            if (parsed.kind == sim::FrameKind::command && parsed.items.empty())
                __builtin_trap();
            simulator.onFrame(frame, now);
        }
        for (const sim::Outgoing& out : simulator.takeDue(now))
            if (out.bytes.size() != sim::DryerModel::kFrameSize)
                __builtin_trap();
    }
    return 0;
}
