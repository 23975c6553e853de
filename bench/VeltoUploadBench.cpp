// The time the Velto client takes to upload 50,000 unsent stamps to the fake
// JSON service over HTTPS on this machine (250 batches of 200, each read and
// marked in the stamp table and posted under one token), and how that time
// splits between the store and the network:
//   store    the same 250 batch reads, stamp texts and acceptance marks
//            without any request, one commit per batch as the upload does;
//   network  250 posts of a 200-stamp body to the same service without the
//            store (the floor: what the upload cannot do without);
//   rest     what the whole upload takes beyond the two (the cascade, the
//            end of the upload).
// The goal is the whole upload in 5 s or less (median over the runs).
//
// The per-post figure shows a property of Qt 5's HTTP access: the body of a
// POST reaches the socket in a second write after the head, on a socket
// without TCP_NODELAY, so against a server that delays its acknowledgements
// (Linux does, on a kept-alive connection) each post may wait about 40 ms.
//
//   build/bench/hx_velto_upload_bench [stamps] [--runs N]
#include "BareInsert.h"
#include "DB.h"
#include "DBDakoku.h"
#include "DBTransaction.h"
#include "FakeAttendance.h"
#include "HttpClient.h"
#include "HxClock.h"
#include "TestRoot.h"
#include "VeltoAPI.h"
#include "VeltoJson.h"
#include "XSystem.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{

class BenchVeltoAPI : public VeltoAPI
{
public:
    BenchVeltoAPI() = default;
};

const QString kDakoku = QStringLiteral("../DB/dakoku.db");

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

void insertUnsent(int n)
{
    QList<QVariant> unused;
    DB::getInstance()->execQueryBase(kDakoku, QStringLiteral("DELETE FROM dakoku"), {}, &unused);
    const qint64 now = HxClock::currentSecs();
    const qint64 day = QDateTime(HxClock::now().date(), QTime(0, 0)).toSecsSinceEpoch();
    QList<DBStatement> statements;
    for (int i = 0; i < n; ++i) {
        const qint64 at = now - 3600 - n + i;
        statements << DBStatement{QStringLiteral("INSERT INTO dakoku (user_id, insert_datetime, "
                                                 "date, stamptime, kubun, flag, send) VALUES "
                                                 "(?, ?, ?, ?, 1, ' ', 0)"),
            {1000 + i % 5000, at, day, at}};
    }
    if (!DBTransaction::run(kDakoku, statements))
        fail("cannot insert the stamps");
}

// Runs the event loop until `done` holds, checked each time the loop has
// handled what was pending and would wait for the next event: no timer of
// its own adds to what is measured.
bool waitUntil(const std::function<bool()>& done, int ms)
{
    if (done())
        return true;
    QEventLoop loop;
    const QMetaObject::Connection check = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
        [&] {
            if (done())
                loop.quit();
        });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(check);
    return done();
}

double secondsOf(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e9;
}

// The whole upload through the client (manual send of unsent stamps).
double wholeUpload(const FakeAttendance& fake, int n)
{
    insertUnsent(n);
    BenchVeltoAPI client;
    int sent = -1;
    int code = 0;
    QObject::connect(&client, &VeltoAPI::finishedDakokuSending, &client, [&](int r, int count) {
        code = r;
        sent = count;
    });
    QElapsedTimer t;
    t.start();
    client.startDataRequest(4, QString(), QString(), QString());
    if (!waitUntil([&] { return sent >= 0 && !client.busy(); }, 600000))
        fail("the upload did not end");
    const double secs = secondsOf(t);
    if (code != 0 || sent != n) {
        std::fprintf(stderr, "upload ended with %d after %d stamps\n", code, sent);
        std::exit(1);
    }
    (void)fake;
    return secs;
}

// The store's part alone: the same batches read, written as text and marked,
// the accepted one marked with the next read, one commit per batch.
double storeOnly(int n)
{
    insertUnsent(n);
    QElapsedTimer t;
    t.start();
    QList<int> accepted;
    for (;;) {
        QList<QStringList> rows;
        if (!DBDakoku::markSentAndTakeUnsend(
                accepted, &rows, VeltoAPI::StampBatchRows, DBDakoku::UnsendOldEnough))
            fail("reading a batch failed");
        if (rows.isEmpty())
            break;
        accepted.clear();
        QStringList stamps;
        for (const QStringList& r : rows) {
            accepted << r.value(5).toInt();
            stamps << VeltoJson::stamp(r);
        }
        if (stamps.join(QLatin1Char(',')).isEmpty())
            fail("no stamp text");
    }
    DBDakoku::trimDakokuSent(50000);
    return secondsOf(t);
}

// The network's part alone: the same number of posts of the same size.
double networkOnly(const FakeAttendance& fake, int n)
{
    const int batches = (n + VeltoAPI::StampBatchRows - 1) / VeltoAPI::StampBatchRows;
    QStringList stamps;
    for (int i = 0; i < VeltoAPI::StampBatchRows; ++i)
        stamps << QStringLiteral(
            "{\"ymd\":20240410,\"hms\":105959,\"id_code\":1234,\"kubun\":1,\"flag\":0}");
    const QString body = VeltoJson::frame(QStringLiteral("HXVLT00042"),
        QStringLiteral("0123456789abcdef0123456789abcdef"),
        QStringLiteral("\"stamps\":[%1]").arg(stamps.join(QLatin1Char(','))));
    HttpClient http;
    int done = 0;
    int failed = 0;
    QObject::connect(&http, &HttpClient::finish, &http, [&](int ret, HttpClient*) {
        failed += ret != 0;
        ++done;
    });
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < batches; ++i) {
        http.httpRequest(HttpClient::Post, fake.veltoUrl() + QStringLiteral("/putStamp"),
            {QStringLiteral("Content-Type: application/json; charset=utf-8")}, body);
        if (!waitUntil([&] { return done > i; }, 60000))
            fail("a post did not end");
    }
    if (failed)
        fail("a post failed");
    return secondsOf(t);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    QCoreApplication app(argc, argv);
    int n = 50000;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLatin1(argv[i]) == QLatin1String("--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            n = std::atoi(argv[i]);
    }
    if (n <= 0 || runs <= 0)
        fail("usage: hx_velto_upload_bench [stamps] [--runs N]");

    TestRoot root;
    XSystem::setMode(XSystem::Velto);
    FakeAttendance fake(root.path(QStringLiteral("/sim/attendance")));
    if (!fake.isReady())
        fail("the fake attendance service did not start");
    root.writeFile(QStringLiteral("/HVX/var/velto.param"),
        (fake.veltoUrl() + QStringLiteral("\nHXVLT00042\n")).toUtf8());
    HxClock::set(QDateTime(QDate(2024, 4, 10), QTime(12, 0)));

    std::vector<double> wholeS, storeS, networkS, restS, timesFloor;
    for (int run = 0; run < runs; ++run) {
        wholeS.push_back(wholeUpload(fake, n));
        storeS.push_back(storeOnly(n));
        networkS.push_back(networkOnly(fake, n));
        // Three separate runs: on a busy machine the rest may even be negative.
        restS.push_back(wholeS.back() - storeS.back() - networkS.back());
        timesFloor.push_back(wholeS.back() / networkS.back());
    }
    const int posts = (n + VeltoAPI::StampBatchRows - 1) / VeltoAPI::StampBatchRows;
    std::printf("Velto upload of %d stamps (%d batches of %d), HTTPS to the local fake, %d runs:\n",
        n, posts, VeltoAPI::StampBatchRows, runs);
    bench::printSpreadHeader();
    const bench::Spread network = bench::spreadOf(networkS);
    bench::printSpread("network alone (floor)", network, "s");
    bench::printSpread("store alone", bench::spreadOf(storeS), "s");
    bench::printSpread("rest (whole - store - network)", bench::spreadOf(restS), "s");
    const bench::Spread whole = bench::spreadOf(wholeS);
    bench::printSpread("whole upload", whole, "s");
    std::printf("  network per post: %.1f ms (median)\n", 1000.0 * network.median / posts);
    bench::printSpread("whole / network alone, run by run", bench::spreadOf(timesFloor), "x");
    std::printf("whole upload: %.2f s (median), goal 5 s or less: %s\n", whole.median,
        whole.median <= 5.0 ? "met" : "NOT met");
    return 0;
}
