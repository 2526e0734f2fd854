#pragma once
// What the shutdown history tests share: a fresh folder per test, records with a
// given time, and a look at a store file with plain SQL, from outside the program.
#include "logs/ShutdownHistory.h"
#include "logs/ShutdownStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace historytest {

inline int64_t at(int year, int month, int day, int hour, int minute, int second = 0)
{
    return logs::fileTimeOf(platform::LocalTime{year, month, day, hour, minute, second, 0});
}

inline logs::ShutdownRecord record(const QString& warning, const QString& node, int64_t when)
{
    return logs::ShutdownRecord{warning, node, when};
}

inline QByteArray readAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const std::string& path, const QByteArray& bytes)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Files of a folder whose names start with prefix.
inline QStringList filesStartingWith(const std::string& folder, const QString& prefix)
{
    return QDir(QString::fromStdString(folder)).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

// A row of the store as another process sees it.
struct RawRow {
    long long id = 0;
    std::string warning;
    std::string node;
    long long recorded = 0;
    bool operator==(const RawRow&) const = default;
};

// Reads the table with plain SQL, without changing the file; false when it cannot.
inline bool rawRows(const std::string& path, std::vector<RawRow>* rows, std::string* integrity = nullptr)
{
    rows->clear();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 3000);
    bool ok = true;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT id, warning, node, recorded FROM shutdown_history ORDER BY id", -1, &s, nullptr) ==
        SQLITE_OK) {
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            RawRow r;
            r.id = sqlite3_column_int64(s, 0);
            r.warning = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            r.node = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
            r.recorded = sqlite3_column_int64(s, 3);
            rows->push_back(r);
        }
        ok = rc == SQLITE_DONE;
    } else {
        ok = false;
    }
    sqlite3_finalize(s);
    if (ok && integrity) {
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            *integrity = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return ok;
}

// Runs SQL on a file (to build foreign and hostile files).
inline bool runSql(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace historytest
