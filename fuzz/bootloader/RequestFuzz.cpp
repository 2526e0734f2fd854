// Arbitrary bytes from the boot loader's side through the simulated node network.
#include "sim/boot/BootNetwork.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The same network every time: parsed once, a fresh network built from it per input.
    static const bootsim::NetworkConfig config = [] {
        bootsim::NetworkConfig c;
        std::string error;
        for (const char* text : {"di", "fh", "fh", "mi", "mc:gen=2"})
            bootsim::parseNodeSpec(text, &c.nodes, &error);
        bootsim::parseFaultSpec("3:drop-write=1", &c, &error);
        return c;
    }();
    bootsim::BootNetwork network(config, nullptr);
    size_t pos = 0;
    while (pos < size) {
        const size_t chunk = std::min<size_t>(size - pos, 1 + data[pos] % 128);
        const auto reply = network.receive(data + pos, chunk);
        if (!reply.empty() && (reply.size() < 5 || (reply[0] & 0x80) == 0))
            __builtin_trap();
        pos += chunk;
        if (data[pos - 1] == 0xEE)
            network.lineIdle();
    }
    return 0;
}
