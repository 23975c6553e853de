// The time to store one stamp through the store (business date from the
// settings, file opened, row inserted and committed, file closed), against a
// bare SQLite insert and commit into a copy of the same file on the same file
// system. Rounds alternate the two so both see the same state of the disk;
// each round gives a mean per stamp and their ratio. Also shown, without a
// goal: the clock screen's whole attempt (double-stamp cancel, row and
// recent-stamps entry in one transaction).
//
//   build/bench/hx_stamp_bench [stamps per round] [rounds]
#include "BareInsert.h"
#include "DBDakoku.h"
#include "HxClock.h"
#include "TestRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

using bench::Clock;
using bench::perStampUs;

constexpr double Goal = 1.1;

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

double storeAttempts(int n)
{
    const QDateTime now = HxClock::now();
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        if (!DBDakoku::setDakokuAttempt(1000 + i % 50, {1}, now, QStringLiteral("社員"),
                {QStringLiteral("出勤")})) {
            std::fprintf(stderr, "storing an attempt failed\n");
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
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    if (n <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: hx_stamp_bench [stamps per round] [rounds]\n");
        return 2;
    }
    TestRoot root;
    const QString bareCopy = root.path("/HVX/app/DB/dakoku.bench.db");
    QFile::copy(root.path("/HVX/app/DB/dakoku.db"), bareCopy);

    std::vector<double> bare, store, ratio, attempt;
    for (int round = 0; round < rounds; ++round) {
        bare.push_back(bench::bareInsert(bareCopy, n));
        store.push_back(storeStamps(n));
        ratio.push_back(store.back() / bare.back());
        attempt.push_back(storeAttempts(n));
    }
    std::printf("one stamp stored, %d rounds of %d stamps (mean per stamp in each round):\n",
        rounds, n);
    bench::printSpreadHeader();
    bench::printSpread("bare SQLite insert and commit", bench::spreadOf(bare), "us (floor)");
    bench::printSpread("DBDakoku::setDakoku", bench::spreadOf(store), "us");
    bench::printSpread("setDakoku / bare, per round", bench::spreadOf(ratio), "x");
    bench::printSpread("setDakokuAttempt (no goal)", bench::spreadOf(attempt), "us");
    const double median = bench::spreadOf(ratio).median;
    std::printf("stamp store: %.2fx a bare insert and commit (median), goal %.1fx or less: %s\n",
        median, Goal, median <= Goal ? "met" : "NOT met");
    return 0;
}
