// The command line: any arguments (the input split at NUL bytes, as argv is). The
// parser never crashes, and what it accepts is what the terminal can run with.
#include "shell/CommandLine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::vector<char>> words;
    words.reserve(64);
    for (std::size_t start = 0; start <= size && words.size() < 64;) {
        const auto* end =
            start < size ? static_cast<const std::uint8_t*>(std::memchr(data + start, 0, size - start)) : nullptr;
        const std::size_t stop = end ? static_cast<std::size_t>(end - data) : size;
        words.emplace_back(data + start, data + stop);
        words.back().reserve(words.back().size() + 1);
        start = stop + 1;
    }
    std::vector<char*> argv;
    static char program[] = "TervelDryer";
    argv.push_back(program);
    for (auto& w : words) {
        w.push_back('\0');
        argv.push_back(w.data());
    }
    const int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);

    (void)shell::asksForHelp(argc, argv.data());
    const QStringList raw = shell::rawArguments(argc, argv.data());
    const QStringList own = shell::withoutQtOptions(raw);
    if (own.size() > raw.size())
        std::abort();
    shell::CommandLine line;
    QString message;
    const shell::ParseResult r = shell::parseCommandLine(own, &line, &message);
    if (r == shell::ParseResult::error && message.isEmpty())
        std::abort(); // an error always says why
    if (r == shell::ParseResult::run) {
        if (!(line.speed >= 1.0 && line.speed <= 1000.0))
            std::abort();
        if (line.port.isEmpty())
            std::abort();
    }
    return 0;
}
