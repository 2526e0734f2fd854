// shutdown_store_writer PATH FIRST: appends records "K<FIRST>", "K<FIRST+1>", ... to the
// store at PATH for ever, one or three to a commit, and after each commit writes the
// number of the next record to standard output. The kill test ends it with SIGKILL.
#include "logs/ShutdownStore.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    logs::ShutdownStore store(argv[1]);
    if (store.open() < 0)
        return 1;
    long long next = std::atoll(argv[2]);
    for (;;) {
        const int n = next % 3 == 0 ? 3 : 1;
        std::vector<logs::ShutdownRecord> batch;
        for (int i = 0; i < n; ++i)
            batch.push_back({QStringLiteral("K%1").arg(next + i), QStringLiteral("MAIN I/O"), next + i});
        if (!store.append(batch).ok())
            return 3;
        next += n;
        const std::string line = std::to_string(next) + "\n";
        if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return 4;
    }
}
