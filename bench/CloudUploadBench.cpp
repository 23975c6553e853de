// The Cloud client's stamp upload, end to end: 50,000 unsent stamps uploaded
// to the fake SOAP service (sim/attendance) in batches of 200, as the periodic
// data request does it (token, PutStampRaw per batch; then the update check
// and the terminal report). The goal is 5 s or less (median over the runs).
//
// The time is split into the store's part and the rest (network, TLS, the
// fake service, building and reading XML): the store's part is measured by
// running the same store operations again on the same rows without the
// network (mark the accepted batch and read the next in one commit, build
// its stamp elements; then the trim), and the rest is the difference. The
// floor is one bare SQLite commit per batch on a copy of the same file: one
// commit per batch is what durability costs. Each run measures its own
// floor; the ratio is taken run by run (bench/Paired.h).
//
//   build/bench/hx_cloud_upload_bench [stamps] [--runs N] [--http]
#include "BareInsert.h"
#include "CloudAPI.h"
#include "DB.h"
#include "DBDakoku.h"
#include "DBTransaction.h"
#include "FakeAttendance.h"
#include "HxClock.h"
#include "ModeGuard.h"
#include "SoapMessage.h"
#include "TestRoot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <vector>

namespace
{

const QString Dakoku = QStringLiteral("../DB/dakoku.db");

class BenchCloudAPI : public CloudAPI
{
public:
    BenchCloudAPI()
        : CloudAPI(nullptr)
    {
    }
};

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

void exec(const QString& file, const QString& sql)
{
    QList<QVariant> unused;
    if (!DB::getInstance()->execQueryBase(file, sql, {}, &unused))
        fail("a set-up statement failed");
}

void insertUnsent(int n)
{
    const qint64 day = QDateTime(QDate(2024, 4, 1), QTime(0, 0)).toSecsSinceEpoch();
    const bool ok = DBTransaction::run(Dakoku, [&](QSqlQuery& q) {
        for (int i = 0; i < n; ++i) {
            const qint64 t = day + 8 * 3600 + i;
            if (!DBTransaction::exec(q,
                    QStringLiteral("INSERT INTO dakoku (user_id, insert_datetime, date, stamptime, "
                                   "kubun, flag, send) VALUES (?, ?, ?, ?, 1, ' ', 0)"),
                    {1000 + i % 5000, t, day, t}))
                return false;
        }
        return true;
    });
    if (!ok)
        fail("inserting the stamps failed");
}

// The upload's store operations alone, on the rows as they are now.
double storeOnlyMs()
{
    QElapsedTimer t;
    t.start();
    QList<int> accepted;
    for (;;) {
        QList<QStringList> rows;
        if (!DBDakoku::markSentAndTakeUnsend(accepted, &rows, 200, DBDakoku::UnsendAll))
            fail("reading a batch failed");
        if (rows.isEmpty())
            break;
        accepted.clear();
        QString batch;
        for (const QStringList& row : rows) {
            accepted << row.value(5).toInt();
            batch += SoapMessage::stampRaw(row);
        }
    }
    DBDakoku::trimDakokuSent(50000);
    return t.elapsed();
}

// A bare SQLite commit (one row updated) on a copy of the stamp file, on one
// connection kept open, with the settings SQLite ships with (the journal
// deleted at each commit, synchronous FULL).
double bareCommitMs(const QString& path, int n)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK)
        fail("cannot open the copy");
    sqlite3_exec(db, "INSERT INTO dakoku (user_id, send) VALUES (1, 0)", nullptr, nullptr, nullptr);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        const QByteArray sql = QByteArray("BEGIN IMMEDIATE; UPDATE dakoku SET send = ")
            + QByteArray::number(i) + " WHERE rowid = 1; COMMIT;";
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail("bare commit failed");
    }
    const double ms = double(t.elapsed()) / n;
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int n = 50000;
    int runs = 5;
    QString scheme = QStringLiteral("https");
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLatin1(argv[i]);
        if (arg == QLatin1String("--http"))
            scheme = QStringLiteral("http");
        else if (arg == QLatin1String("--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            n = std::atoi(argv[i]);
    }
    if (n <= 0 || runs <= 0)
        fail("usage: hx_cloud_upload_bench [stamps] [--runs N] [--http]");
    TestRoot root;
    ModeGuard mode(XSystem::Cloud);
    const QString bareCopy = root.path(QStringLiteral("/HVX/app/DB/dakoku.bench.db"));
    QFile::copy(root.path(QStringLiteral("/HVX/app/DB/dakoku.db")), bareCopy);
    FakeAttendance fake(root.path(QStringLiteral("/sim/attendance")));
    if (!fake.isReady())
        fail("the fake attendance service did not start");
    root.writeFile(QStringLiteral("/HVX/var/cloud.param"),
        QStringLiteral("%1\nHXBENCH01\nHxSimTokenParam\n").arg(fake.cloudUrl(scheme)).toUtf8());
    const int batches = (n + 199) / 200;

    std::vector<double> uploadS, storeS, floorS, restS, timesFloor;
    int requests = 0;
    for (int run = 0; run < runs; ++run) {
        // Nothing to download: the run is the upload.
        exec(QStringLiteral("../DB/setting.db"),
            QStringLiteral("UPDATE data_update SET update_time = 2147483647"));
        exec(Dakoku, QStringLiteral("DELETE FROM dakoku"));
        insertUnsent(n);

        BenchCloudAPI api;
        QSignalSpy done(&api, &CloudAPI::allUpdateFinish);
        // A real event loop, as the worker thread runs: a polling wait would
        // add its own sleeps to every reply.
        QEventLoop loop;
        QObject::connect(&api, &CloudAPI::allUpdateFinish, &loop, &QEventLoop::quit);
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        const int requestsBefore = fake.requests().size();
        QElapsedTimer total;
        total.start();
        api.startDataRequest(3);
        loop.exec();
        if (done.isEmpty())
            fail("the upload did not end");
        const double uploadMs = total.elapsed();
        if (done.first().at(1).toString() != QLatin1String("success"))
            fail("the upload failed");
        uint unsent = 1;
        DBDakoku::getDakokuUnsentCount(&unsent);
        if (unsent != 0)
            fail("stamps were left unsent");
        requests = fake.requests().size() - requestsBefore;

        // The same rows once more, store only; then the floor.
        exec(Dakoku, QStringLiteral("UPDATE dakoku SET send = 0"));
        const double storeMs = storeOnlyMs();
        const double floorMs = bareCommitMs(bareCopy, 50) * batches;
        uploadS.push_back(uploadMs / 1000);
        storeS.push_back(storeMs / 1000);
        floorS.push_back(floorMs / 1000);
        restS.push_back((uploadMs - storeMs) / 1000);
        timesFloor.push_back(uploadMs / floorMs);
    }

    std::printf("Cloud upload of %d stamps (%d batches of 200, %d requests, %s), %d runs:\n", n,
        batches, requests, qPrintable(scheme), runs);
    bench::printSpreadHeader();
    bench::printSpread("one bare commit per batch (floor)", bench::spreadOf(floorS), "s");
    bench::printSpread("store: read, mark, trim", bench::spreadOf(storeS), "s");
    bench::printSpread("network, service and XML", bench::spreadOf(restS), "s");
    const bench::Spread whole = bench::spreadOf(uploadS);
    bench::printSpread("whole upload", whole, "s");
    bench::printSpread("whole / floor, run by run", bench::spreadOf(timesFloor), "x");
    std::printf("whole upload: %.2f s (median), goal 5 s or less: %s\n", whole.median,
        whole.median <= 5.0 ? "met" : "NOT met");
    return 0;
}
