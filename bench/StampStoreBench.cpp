// The time to store one stamp the way the clock screen does (settings read,
// file opened, row inserted and committed, file closed), against a bare SQLite
// insert and commit into a copy of the same file on the same file system.
// Prints both and their ratio; the goal is within 1.5 times the bare insert.
//
//   build/bench/hx_stamp_bench [stamps per round]
#include "DBDakoku.h"
#include "HxClock.h"
#include "TestRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace
{

using Clock = std::chrono::steady_clock;

double perStampUs(Clock::time_point start, int n)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / n;
}

// Bare SQLite: one connection kept open, one prepared insert, each row its
// own committed transaction.
double bareInsert(const QString& path, int n)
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

double storeStamps(int n)
{
    const QDateTime now = HxClock::now();
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        if (!DBDakoku::setDakoku(1000 + i, 1.0f, now)) {
            std::fprintf(stderr, "storing a stamp failed\n");
            std::exit(1);
        }
    }
    return perStampUs(start, n);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 200;
    TestRoot root;
    const QString bareCopy = root.path("/HVX/app/DB/dakoku.bench.db");
    QFile::copy(root.path("/HVX/app/DB/dakoku.db"), bareCopy);

    // Alternate the two so that both see the same state of the disk; keep the
    // best round of each.
    double bare = 1e30, store = 1e30;
    for (int round = 0; round < 5; ++round) {
        bare = std::min(bare, bareInsert(bareCopy, n));
        store = std::min(store, storeStamps(n));
    }
    std::printf("bare SQLite insert and commit: %8.1f us per stamp\n", bare);
    std::printf("DBDakoku::setDakoku:           %8.1f us per stamp\n", store);
    std::printf("ratio: %.2fx (goal: 1.5x or less)\n", store / bare);
    return 0;
}
