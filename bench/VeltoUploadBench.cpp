// The time the Velto client takes to upload 50,000 unsent stamps to the fake
// JSON service over HTTPS on this machine (250 batches of 200, each read and
// marked in the stamp table and posted under one token), and how that time
// splits between the store and the network:
//   store    the same 250 batch reads, stamp texts and acceptance marks
//            without any request;
//   network  250 posts of a 200-stamp body to the same service without the
//            store;
//   rest     what the whole upload takes beyond the two (the cascade, the
//            end of the upload).
// The goal is the whole upload under 10 s on a development machine.
//
// The per-post figure shows a property of Qt 5's HTTP access: the body of a
// POST reaches the socket in a second write after the head, on a socket
// without TCP_NODELAY, so against a server that delays its acknowledgements
// (Linux does, on a kept-alive connection) each post waits about 40 ms.
//
//   build/bench/hx_velto_upload_bench [stamps]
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

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>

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

// Runs the event loop until `done` holds, checking every millisecond (a
// request of the client takes several turns of the loop; a coarser wait
// would count its own sleeps as network time).
bool waitUntil(const std::function<bool()>& done, int ms)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    check.start(1);
    if (!done())
        loop.exec();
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

// The store's part alone: the same batches read, written as text and marked.
double storeOnly(int n)
{
    insertUnsent(n);
    QElapsedTimer t;
    t.start();
    for (;;) {
        QList<QStringList> rows;
        if (!DBDakoku::takeDakokuUnsend(
                &rows, VeltoAPI::StampBatchRows, DBDakoku::UnsendOldEnough))
            break;
        QList<int> ids;
        QStringList stamps;
        for (const QStringList& r : rows) {
            ids << r.value(5).toInt();
            stamps << VeltoJson::stamp(r);
        }
        if (stamps.join(QLatin1Char(',')).isEmpty() || !DBDakoku::setDakokuCloudSendSuccess(ids))
            fail("marking failed");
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
    const int n = argc > 1 ? std::atoi(argv[1]) : 50000;
    if (n <= 0)
        fail("usage: hx_velto_upload_bench [stamps]");

    TestRoot root;
    XSystem::setMode(XSystem::Velto);
    FakeAttendance fake(root.path(QStringLiteral("/sim/attendance")));
    if (!fake.isReady())
        fail("the fake attendance service did not start");
    root.writeFile(QStringLiteral("/HVX/var/velto.param"),
        (fake.veltoUrl() + QStringLiteral("\nHXVLT00042\n")).toUtf8());
    HxClock::set(QDateTime(QDate(2024, 4, 10), QTime(12, 0)));

    const double whole = wholeUpload(fake, n);
    const double store = storeOnly(n);
    const double network = networkOnly(fake, n);
    const double rest = whole - store - network;
    std::printf("Velto upload of %d stamps (%d batches of %d), HTTPS to the local fake:\n", n,
        (n + VeltoAPI::StampBatchRows - 1) / VeltoAPI::StampBatchRows, VeltoAPI::StampBatchRows);
    std::printf("  whole upload  %7.2f s   (goal: under 10 s for 50,000)\n", whole);
    std::printf("  store         %7.2f s   %5.1f %%\n", store, 100.0 * store / whole);
    const int posts = (n + VeltoAPI::StampBatchRows - 1) / VeltoAPI::StampBatchRows;
    std::printf("  network       %7.2f s   %5.1f %%   (%.1f ms per post)\n", network,
        100.0 * network / whole, 1000.0 * network / posts);
    // Three separate runs: on a busy machine the difference may even be negative.
    std::printf("  rest          %7.2f s   %5.1f %%   (whole - store - network)\n", rest,
        100.0 * rest / whole);
    return 0;
}
