#pragma once

// The floor the stamp benchmarks compare with: a bare SQLite insert and
// commit of one stamp row, on one connection kept open with one prepared
// statement, into a copy of the stamp file on the same file system.

#include "HxClock.h"

#include <QFile>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace bench
{

using Clock = std::chrono::steady_clock;

inline double perStampUs(Clock::time_point start, int n)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / n;
}

// Bare SQLite: one connection kept open, one prepared insert, each row its
// own committed transaction.
inline double bareInsert(const QString& path, int n)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO dakoku (user_id, insert_datetime, date, stamptime, kubun, flag, send) "
        "VALUES (?, ?, ?, ?, ?, ' ', 0)",
        -1, &insert, nullptr);
    const qint64 now = HxClock::currentSecs();
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        sqlite3_bind_int(insert, 1, 1000 + i);
        sqlite3_bind_int64(insert, 2, now);
        sqlite3_bind_int64(insert, 3, now - now % 86400);
        sqlite3_bind_int64(insert, 4, now);
        sqlite3_bind_int(insert, 5, 1);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            std::fprintf(stderr, "bare insert failed: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        sqlite3_reset(insert);
    }
    const double us = perStampUs(start, n);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return us;
}

} // namespace bench
