// The time to store one stamp through the store (business date from the
// settings, file opened, row inserted and committed, file closed), against a
// bare SQLite insert and commit into a copy of the same file on the same file
// system. The two are timed in pairs, in alternation (bench/Paired.h): a
// pair is a block of bare commits and a block of stored stamps, each taken
// as its median, and the goal is judged on the median of the per-pair
// ratios. Also shown, without a goal and in pairs of its own: the clock
// screen's whole attempt (double-stamp cancel, row and recent-stamps entry
// in one transaction).
//
// The floor is a commit's durability: run it with its root (TMPDIR) on the
// disk the stamps would be stored on, not on a memory file system.
//
//   build/bench/hx_stamp_bench [stamps per block] [pairs]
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

constexpr double Goal = 1.1;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int k = argc > 1 ? std::atoi(argv[1]) : 5;
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 41;
    if (k <= 0 || pairs <= 0) {
        std::fprintf(stderr, "usage: hx_stamp_bench [stamps per block] [pairs]\n");
        return 2;
    }
    TestRoot root;
    const QString bareCopy = root.path("/HVX/app/DB/dakoku.bench.db");
    QFile::copy(root.path("/HVX/app/DB/dakoku.db"), bareCopy);
    bench::BareStampFile bare(bareCopy);
    const QDateTime now = HxClock::now();
    int attempt = 0;

    using bench::Ratio;
    auto us = [](double ns) { return ns / 1000; };
    auto bareBlock = [&] { return us(bench::medianNs(k, [&] { bare.insert(); })); };
    const bench::Pairs store = bench::alternate(pairs, Ratio::TimesFloor, bareBlock, [&] {
        return us(bench::medianNs(k, [&] {
            if (!DBDakoku::setDakoku(1000 + attempt++ % 5000, 1.0f, now)) {
                std::fprintf(stderr, "storing a stamp failed\n");
                std::exit(1);
            }
        }));
    });
    const bench::Pairs attempts = bench::alternate(pairs, Ratio::TimesFloor, bareBlock, [&] {
        return us(bench::medianNs(k, [&] {
            if (!DBDakoku::setDakokuAttempt(1000 + attempt++ % 50, {1}, now,
                    QStringLiteral("社員"), {QStringLiteral("出勤")})) {
                std::fprintf(stderr, "storing an attempt failed\n");
                std::exit(1);
            }
        }));
    });
    std::printf("one stamp stored, %d pairs of blocks of %d (median of each block):\n", pairs, k);
    bench::printPairs("storing a stamp at most 1.1x a bare insert and commit",
        "DBDakoku::setDakoku", "floor: bare insert and commit", "us", store, Ratio::TimesFloor,
        Goal);
    std::printf("no goal:\n");
    bench::printSpreadHeader();
    bench::printSpread("setDakokuAttempt", bench::spreadOf(attempts.subject), "us");
    bench::printSpread("floor: bare insert and commit", bench::spreadOf(attempts.floor), "us");
    bench::printSpread("ratio, pair by pair", bench::spreadOf(attempts.ratio), "x");
    return 0;
}
