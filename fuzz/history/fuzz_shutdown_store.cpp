// Whatever file is found where the store should be (a damaged card, a foreign file,
// a store edited by hand), the store opens, reads, records and counts without a
// crash, and a file it does not trust is kept aside byte for byte.
//
// The input is either the file itself (first byte 'R') or edits to a good store of a
// few records: pairs of a two-byte offset and a byte, with an optional cut-off length.
#include "fuzz/FuzzFiles.h"
#include "logs/ShutdownStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir& folder()
{
    // In memory where there is a tmpfs: each run syncs the store, and a disk's sync
    // would set the pace.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/fuzz-store-XXXXXX")
                                                                         : QDir::tempPath() + QStringLiteral("/fuzz-store-XXXXXX"));
    return dir;
}

std::string storePath() { return folder().path().toStdString() + "/ShutdownHistoryDB"; }

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file of the folder goes (the store, its journal files, a file kept aside).
void clean()
{
    static const std::string path = folder().path().toStdString();
    fuzzfiles::emptyFolder(path);
}

const QByteArray& goodStore()
{
    static const QByteArray image = [] {
        clean();
        {
            logs::ShutdownStore store(storePath());
            std::vector<logs::ShutdownRecord> records;
            for (int i = 0; i < 40; ++i)
                records.push_back({QStringLiteral("0E%1 MAIN I/O WARNING").arg(i, 2, 16, QLatin1Char('0')),
                                   QStringLiteral("MAIN I/O"), 130000000000000000LL + i});
            store.append(records);
        }
        return readFile(QString::fromStdString(storePath()));
    }();
    return image;
}

} // namespace

// SQLite's memory statistics take a mutex on every allocation; nothing here reads them.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray good = goodStore();
    QByteArray file;
    if (size > 0 && data[0] == 'R') {
        file = QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    } else {
        file = good;
        size_t i = 0;
        if (size >= 2) {
            const size_t cut = (size_t(data[0]) << 8 | data[1]) * 16;
            if (cut > 0 && cut < static_cast<size_t>(file.size()))
                file.truncate(static_cast<qsizetype>(cut));
            i = 2;
        }
        for (; i + 3 <= size && !file.isEmpty(); i += 3) {
            const size_t offset = (size_t(data[i]) << 8 | data[i + 1]) % static_cast<size_t>(file.size());
            file[static_cast<qsizetype>(offset)] = static_cast<char>(data[i + 2]);
        }
    }
    static const std::string path = storePath();
    clean();
    fuzzfiles::writeFile(path, file.constData(), static_cast<size_t>(file.size()));

    logs::ShutdownStore store(path);
    const int count = store.open();
    const std::string aside = store.takeKeptAside();
    if (!aside.empty() && readFile(folder().path() + "/" + QString::fromStdString(aside)) != file)
        std::abort(); // the file kept aside must be the file as found
    if (count < -1)
        std::abort();
    for (auto sort : {logs::ShutdownSort::byWarning, logs::ShutdownSort::byNode, logs::ShutdownSort::byDateTime}) {
        store.read(sort, [](const logs::ShutdownRecord& r) {
            if (r.warningText.size() > 149 || r.nodeName.size() > 149)
                std::abort();
        });
    }
    const int before = store.count();
    const bool added = store.append({{QStringLiteral("NEW"), QStringLiteral("MAIN I/O"), 0}}).ok();
    const int after = store.count();
    if (added && before >= 0 && after >= 0 && after != before + 1)
        std::abort(); // a committed record is counted
    return 0;
}
