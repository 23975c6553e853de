// The work inquiries' record loads over a full stamp file (500 employees,
// 50,000 stamps): one page of ten rows, as every draw of the daily inquiry
// loads it, and the error view's load of every employee; each against a bare
// indexed SELECT of the same rows on one open SQLite connection, the two
// timed in pairs in alternation (bench/Paired.h). Prints the times and the
// per-pair ratios; the goal is a page under 100 ms (median).
//
//   build/bench/hx_inquiry_bench [pairs]
#include "HxClock.h"
#include "Paired.h"
#include "TestRoot.h"
#include "WorkRecords.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int Employees = 500;
constexpr int Days = 20;
constexpr int StampsADay = 5; // in, out, going-out, re-entry, a category

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

sqlite3* openFile(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    return db;
}

// 50,000 stamps: every employee, every day, in one transaction.
void fill(const QString& path, qint64 lastDay)
{
    sqlite3* db = openFile(path);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO dakoku (user_id, insert_datetime, date, stamptime, kubun, flag, send) "
        "VALUES (?, ?, ?, ?, ?, ' ', 1)",
        -1, &insert, nullptr);
    const int kinds[StampsADay] = {1, 102, 103, 4, 4001};
    const int minutes[StampsADay] = {540, 1080, 720, 780, 0};
    for (int d = 0; d < Days; ++d) {
        const qint64 day = lastDay - qint64(d) * 86400;
        for (int u = 0; u < Employees; ++u)
            for (int k = 0; k < StampsADay; ++k) {
                sqlite3_bind_int(insert, 1, 1000 + u);
                sqlite3_bind_int64(insert, 2, day + minutes[k] * 60);
                sqlite3_bind_int64(insert, 3, day);
                sqlite3_bind_int64(insert, 4, day + minutes[k] * 60);
                sqlite3_bind_int(insert, 5, kinds[k]);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The same rows, bare: one open connection, one prepared indexed SELECT of
// each employee's live stamps of the day.
double bareLoad(const QString& path, int users, qint64 day)
{
    sqlite3* db = openFile(path);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db,
        "SELECT user_id, date, stamptime, kubun, flag, send FROM dakoku WHERE user_id = ? AND "
        "date = ? AND flag IN (' ', 'A', 'S') ORDER BY insert_datetime",
        -1, &q, nullptr);
    const auto start = Clock::now();
    long rows = 0;
    for (int u = 0; u < users; ++u) {
        sqlite3_bind_int(q, 1, 1000 + u);
        sqlite3_bind_int64(q, 2, day);
        while (sqlite3_step(q) == SQLITE_ROW)
            ++rows;
        sqlite3_reset(q);
    }
    const double ms = msSince(start);
    sqlite3_finalize(q);
    sqlite3_close(db);
    if (rows != long(users) * StampsADay) {
        std::fprintf(stderr, "bare load read %ld rows\n", rows);
        std::exit(1);
    }
    return ms;
}

double recordLoad(int users, qint64 day)
{
    WorkRecords records(WorkRecords::Daily);
    records.setTimeItemKinds(3001, 3002);
    const auto start = Clock::now();
    for (int u = 0; u < users; ++u) {
        const QString id = QString::number(1000 + u);
        records.loadDakokuData(id, id, int(day));
    }
    const double ms = msSince(start);
    if (records.records.value(QStringLiteral("1000_1_0")).text != QLatin1String("09:00")) {
        std::fprintf(stderr, "the records were not loaded\n");
        std::exit(1);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    TestRoot root;
    const QDate today(2024, 4, 10);
    HxClock::set(QDateTime(today, QTime(20, 0)));
    const qint64 day = QDateTime(today, QTime(0, 0)).toSecsSinceEpoch();
    const QString file = root.path(QStringLiteral("/HVX/app/DB/dakoku.db"));
    fill(file, day);
    // Keep the terminal's debug lines off the console while timing.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    using bench::Ratio;
    const bench::Pairs page = bench::alternate(rounds, Ratio::TimesFloor,
        [&] { return bareLoad(file, 10, day); }, [&] { return recordLoad(10, day); });
    const bench::Pairs all = bench::alternate(rounds, Ratio::TimesFloor,
        [&] { return bareLoad(file, Employees, day); },
        [&] { return recordLoad(Employees, day); });
    std::printf("%d employees, %d stamps, %d pairs\n", Employees, Employees * Days * StampsADay,
        rounds);
    bench::printSpreadHeader();
    bench::printSpread("page of 10 rows: bare", bench::spreadOf(page.floor), "ms");
    bench::printSpread("page of 10 rows: records", bench::spreadOf(page.subject), "ms");
    bench::printSpread("  ratio, pair by pair", bench::spreadOf(page.ratio), "x");
    bench::printSpread("error view (500): bare", bench::spreadOf(all.floor), "ms");
    bench::printSpread("error view (500): records", bench::spreadOf(all.subject), "ms");
    bench::printSpread("  ratio, pair by pair", bench::spreadOf(all.ratio), "x");
    const double pageMs = bench::spreadOf(page.subject).median;
    std::printf("a page: %.2f ms (median), goal under 100 ms: %s\n", pageMs,
        pageMs < 100.0 ? "met" : "NOT met");
    return pageMs < 100.0 ? 0 : 1;
}
