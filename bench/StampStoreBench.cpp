// The time to store one stamp the way the clock screen does (settings read,
// file opened, row inserted and committed, file closed), against a bare SQLite
// insert and commit into a copy of the same file on the same file system.
// Prints both and their ratio; the goal is within 1.5 times the bare insert.
//
//   build/bench/hx_stamp_bench [stamps per round]
#include "BareInsert.h"
#include "DBDakoku.h"
#include "HxClock.h"
#include "TestRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{

using bench::Clock;
using bench::perStampUs;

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
        bare = std::min(bare, bench::bareInsert(bareCopy, n));
        store = std::min(store, storeStamps(n));
    }
    std::printf("bare SQLite insert and commit: %8.1f us per stamp\n", bare);
    std::printf("DBDakoku::setDakoku:           %8.1f us per stamp\n", store);
    std::printf("ratio: %.2fx (goal: 1.5x or less)\n", store / bare);
    return 0;
}
