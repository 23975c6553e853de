#pragma once

// The floor the stamp benchmarks compare with: a bare SQLite insert and
// commit of one stamp row, on one connection kept open with one prepared
// statement, into a copy of the stamp file on the same file system.

#include "HxClock.h"
#include "Paired.h"

#include <QFile>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <vector>

namespace bench
{

// Bare SQLite on one file: one connection kept open, one prepared insert,
// each row its own committed transaction, with the settings SQLite ships
// with (rollback journal, synchronous FULL).
class BareStampFile
{
public:
    explicit BareStampFile(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE,
                nullptr)
            != SQLITE_OK) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
            std::exit(1);
        }
        sqlite3_prepare_v2(m_db,
            "INSERT INTO dakoku (user_id, insert_datetime, date, stamptime, kubun, flag, send) "
            "VALUES (?, ?, ?, ?, ?, ' ', 0)",
            -1, &m_insert, nullptr);
    }
    ~BareStampFile()
    {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }
    BareStampFile(const BareStampFile&) = delete;
    BareStampFile& operator=(const BareStampFile&) = delete;

    // Inserts and commits one row.
    void insert()
    {
        const qint64 now = HxClock::currentSecs();
        sqlite3_bind_int(m_insert, 1, 1000 + m_rows++ % 5000);
        sqlite3_bind_int64(m_insert, 2, now);
        sqlite3_bind_int64(m_insert, 3, now - now % 86400);
        sqlite3_bind_int64(m_insert, 4, now);
        sqlite3_bind_int(m_insert, 5, 1);
        if (sqlite3_step(m_insert) != SQLITE_DONE) {
            std::fprintf(stderr, "bare insert failed: %s\n", sqlite3_errmsg(m_db));
            std::exit(1);
        }
        sqlite3_reset(m_insert);
    }
    // One row inserted and committed; the time it took in milliseconds.
    double timedInsertMs()
    {
        const auto start = Clock::now();
        insert();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    int m_rows = 0;
};

} // namespace bench
