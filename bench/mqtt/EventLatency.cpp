// From the status frame that carries a warning to the event on the broker: dryer-sim,
// TervelDryer --mqtt --link-log and a Mosquitto of its own on loopback. The frame's
// time is the link monitor's (when the terminal read it), the event's the moment a
// subscriber got it; both CLOCK_MONOTONIC.
//
//   mqtt_event_latency [ROUNDS]      (default 20; prints each round, the median and the worst)
#include "tests/mqtt/BrokerHarness.h"

#include <QByteArray>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// The monitor's time of the first status frame after `after` whose warning is node/code.
int64_t frameTime(const std::string& log, int64_t after, int node, int code)
{
    std::istringstream in(log);
    std::string line;
    const std::string wanted = "warning=" + std::to_string(node) + "/" + std::to_string(code);
    while (std::getline(in, line)) {
        if (line.rfind("rx ", 0) != 0 || line.find(wanted) == std::string::npos)
            continue;
        const int64_t t = std::strtoll(line.c_str() + 3, nullptr, 10);
        if (t >= after)
            return t;
    }
    return -1;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    mqtttest::Broker broker;
    if (!broker.start()) {
        std::fprintf(stderr, "broker: %s\n", broker.error().c_str());
        return 1;
    }
    simtest::SimProcess sim;
    if (!sim.start()) {
        std::fprintf(stderr, "dryer-sim did not start\n");
        return 1;
    }
    const std::string dir = simtest::makeTempDir("mqtt-latency");
    const std::string config = dir + "/mqtt.conf";
    std::ofstream(config) << "host = 127.0.0.1\nport = " << broker.port() << "\nusername = " << mqtttest::Broker::kUser
                          << "\npassword = " << mqtttest::Broker::kPassword << "\nprefix = bench/dryer\n";
    ::chmod(config.c_str(), 0600);
    mqtttest::Subscriber watcher;
    if (!watcher.start(broker.port(), {"bench/dryer/event"}))
        return 1;
    simtest::ChildProcess terminal;
    terminal.start(TERVEL_DRYER_BINARY,
                   {"--port", sim.linkPath(), "--root", dir + "/root", "--mqtt", config, "--link-log", dir + "/link.log"},
                   dir + "/terminal.out", dir + "/terminal.err", {"QT_QPA_PLATFORM=offscreen"});
    std::this_thread::sleep_for(4s);

    std::vector<int64_t> latencies;
    for (int i = 0; i < rounds; ++i) {
        const int node = 2 + i % 6, code = 1 + i % 20;
        watcher.clear();
        const int64_t commanded = simtest::steadyNowMs();
        sim.command("warn " + std::to_string(node) + " " + std::to_string(code));
        mqtttest::Received r;
        const bool got = watcher.waitFor("bench/dryer/event", [&](const mqtttest::Received& m) {
            const QJsonObject e = QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object();
            return e["type"].toString() == "warning" && e["node"].toInt() == node && e["code"].toInt() == code;
        }, 3s, &r);
        std::this_thread::sleep_for(300ms); // the monitor writes on its own thread
        const int64_t frame = frameTime(readFile(dir + "/link.log"), commanded, node, code);
        if (!got || frame < 0) {
            std::printf("round %d: %s\n", i + 1, got ? "frame not in the link log" : "no event within 3 s");
            continue;
        }
        latencies.push_back(r.monoMs - frame);
        std::printf("round %d: frame to broker %lld ms (command to broker %lld ms)\n", i + 1,
                    static_cast<long long>(r.monoMs - frame), static_cast<long long>(r.monoMs - commanded));
        sim.command("clear");
        std::this_thread::sleep_for(400ms);
    }
    terminal.stop();
    sim.stop();
    QDir(QString::fromStdString(dir)).removeRecursively();
    if (latencies.empty())
        return 1;
    std::sort(latencies.begin(), latencies.end());
    std::printf("frame to broker over %zu rounds: median %lld ms, worst %lld ms (goal: under 500 ms)\n", latencies.size(),
                static_cast<long long>(latencies[latencies.size() / 2]), static_cast<long long>(latencies.back()));
    return latencies.back() < 500 ? 0 : 1;
}
