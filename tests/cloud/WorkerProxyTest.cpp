// The worker-thread proxies: calls from the main thread run in the worker,
// results come back in the main thread, in order, with their arguments.
#include "CloudAPI.h"
#include "CloudPrinters.h"
#include "CloudWarker.h"
#include "HttpClient.h"
#include "TestRoot.h"
#include "VeltoAPI.h"
#include "VeltoWarker.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <mutex>
#include <gtest/gtest.h>

namespace
{

// What a recording client saw: the call and the thread it ran in.
struct Call {
    QString text;
    // Used only for comparing addresses with the worker's and the main thread's.
    QThread* thread;
};

// Written by the worker thread, read by the test's: a standard mutex, whose
// locking the thread sanitizer sees (QMutex locks inside Qt, out of its sight).
class CallLog
{
public:
    // Stores the thread of whoever calls it, so it has to be called directly inside the slot or
    // listener being observed, not handed on to another thread.
    void add(const QString& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.append({text, QThread::currentThread()});
    }
    // Returns a copy made under the lock, so a test can walk through it while the other thread
    // goes on appending.
    QList<Call> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    // Waits up to 5 seconds for at least n calls and gives false if they do not come. qWaitFor()
    // processes events meanwhile, which is what lets queued signals reach the main thread. More
    // than n calls also satisfy it, so tests that need an exact number check the size afterwards.
    bool waitFor(int n) const
    {
        return QTest::qWaitFor([&] { return calls().size() >= n; }, 5000);
    }

private:
    // Mutable because calls() is const and still has to lock.
    mutable std::mutex m_mutex;
    QList<Call> m_calls;
};

// Holds the worker thread until the test thread opens it; a standard mutex
// and condition, which the thread sanitizer sees.
class Gate
{
public:
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is tested before sleeping and after each wake-up, so a gate opened before
        // the worker arrives lets it straight through, and a spurious wake-up does not.
        m_opened.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        {
            // The flag changes under the mutex so that a waiter cannot miss it between testing the
            // flag and going to sleep. The inner block releases the lock before notifying, so the
            // woken thread can take it at once.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    // Nothing sets this back to false: once opened, a gate stays open, and a test that needs to
    // hold the worker again needs a new one.
    bool m_open = false;
};

// A result signal a client emits in its thread, and what the proxy's
// listener must hear of it in the main thread. The tables are built before
// any worker thread starts, so a worker may read them.
template <class Client> struct Result {
    const char* name;
    // Must run in the client's own thread to act like a real result, so tests reach it by queueing
    // emitResult() with the row's index.
    std::function<void(Client*)> emitter;
    // The text Arrivals::listen() builds: the name and then each argument, separated by single
    // spaces.
    QString relayed;
};

// Rows are looked up by index, and the test loops over the array's size. A new row also needs a
// matching listen() line in that test, or its wait for an arrival runs out. The result codes here
// are texts, whereas the Velto signals carry them as ints.
const Result<CloudAPI> kCloudResults[] = {
    {"allUpdateFinish", [](CloudAPI* a) { Q_EMIT a->allUpdateFinish(1, "failed"); },
        "allUpdateFinish 1 failed"},
    {"apiInfo", [](CloudAPI* a) { Q_EMIT a->apiInfo(3, "打刻データ 送信中 0件"); },
        "apiInfo 3 打刻データ 送信中 0件"},
    {"finishedPutUserIDm", [](CloudAPI* a) { Q_EMIT a->finishedPutUserIDm("-3"); },
        "finishedPutUserIDm -3"},
    {"finishedGetServiceName", [](CloudAPI* a) { Q_EMIT a->finishedGetServiceName("-9999"); },
        "finishedGetServiceName -9999"},
    {"finishedDakokuSending", [](CloudAPI* a) { Q_EMIT a->finishedDakokuSending("0", 450); },
        "finishedDakokuSending 0 450"},
    {"finishedFirmwareVersion",
        [](CloudAPI* a) { Q_EMIT a->finishedFirmwareVersion("0", "v", 9, "h"); },
        "finishedFirmwareVersion 0 v 9 h"},
    {"finishedGetFirmware", [](CloudAPI* a) { Q_EMIT a->finishedGetFirmware("0"); },
        "finishedGetFirmware 0"},
    {"downProgress", [](CloudAPI* a) { Q_EMIT a->downProgress(131072, 400000); },
        "downProgress 131072 400000"},
};

// An empty argument still gets its separator, which is why the first row expects "allUpdateFinish
// 2 " with a space at the end.
const Result<VeltoAPI> kVeltoResults[] = {
    {"allUpdateFinish", [](VeltoAPI* a) { Q_EMIT a->allUpdateFinish(2, ""); },
        "allUpdateFinish 2 "},
    {"apiInfo", [](VeltoAPI* a) { Q_EMIT a->apiInfo(7, "通信周期 受信中"); },
        "apiInfo 7 通信周期 受信中"},
    {"finishedUpdateData", [](VeltoAPI* a) { Q_EMIT a->finishedUpdateData(-1000); },
        "finishedUpdateData -1000"},
    {"finishedPutUserIDm", [](VeltoAPI* a) { Q_EMIT a->finishedPutUserIDm(-9999); },
        "finishedPutUserIDm -9999"},
    {"finishedGetHalvernShoukai", [](VeltoAPI* a) { Q_EMIT a->finishedGetHalvernShoukai(0); },
        "finishedGetHalvernShoukai 0"},
    {"finishedGetHalvernShift", [](VeltoAPI* a) { Q_EMIT a->finishedGetHalvernShift(-3); },
        "finishedGetHalvernShift -3"},
    {"finishedGetServiceName", [](VeltoAPI* a) { Q_EMIT a->finishedGetServiceName(0); },
        "finishedGetServiceName 0"},
    {"finishedDakokuSending", [](VeltoAPI* a) { Q_EMIT a->finishedDakokuSending(-1, 200); },
        "finishedDakokuSending -1 200"},
    {"finishedFirmwareVersion",
        [](VeltoAPI* a) { Q_EMIT a->finishedFirmwareVersion(0, "v", 10, "h"); },
        "finishedFirmwareVersion 0 v 10 h"},
    {"finishedGetFirmware", [](VeltoAPI* a) { Q_EMIT a->finishedGetFirmware(-9999); },
        "finishedGetFirmware -9999"},
    {"downProgress", [](VeltoAPI* a) { Q_EMIT a->downProgress(5, 10); }, "downProgress 5 10"},
};

} // namespace

// Clients whose slots, found by name before the real client's, record the
// call and answer with a result signal, as the real ones do in their thread.
//
// Tests reach a client's thread only through queued calls by name, whose
// arguments Qt copies: a queued lambda is built in the test's thread and run
// in the worker, handed over inside Qt where the thread sanitizer cannot see.
class RecordingCloudAPI : public CloudAPI
{
    Q_OBJECT
public:
    CallLog log;
    // Lives in the client so that both sides reach it: the worker waits through the slot below,
    // and the test opens it directly.
    Gate gate;

public Q_SLOTS:
    // Blocks the worker's event loop, so whatever is queued to this client after it cannot start
    // until the gate opens.
    void waitAtGate() { gate.wait(); }
    void emitResult(int index) { kCloudResults[index].emitter(this); }
    // A call by name is matched on its argument types as well, so changing a parameter type in one
    // of these slots can make the call miss it.
    void startDataRequest(quint8 mode)
    {
        // Logged before the signal is emitted, here and in the slots below. Tests wait for the
        // arrival in the main thread and then read this log without waiting again, which relies on
        // that order.
        log.add(QStringLiteral("startDataRequest %1").arg(mode));
        Q_EMIT allUpdateFinish(mode, QStringLiteral("success"));
    }
    void putUserIDm(int id, QString idm, QString date)
    {
        // The two texts are filled in by one arg() call, so a percent sign in the first could not
        // be taken for the place of the second.
        log.add(QStringLiteral("putUserIDm %1 %2 %3").arg(id).arg(idm, date));
        Q_EMIT finishedPutUserIDm(QStringLiteral("0"));
    }
    void getServiceName()
    {
        log.add(QStringLiteral("getServiceName"));
        Q_EMIT finishedGetServiceName(QStringLiteral("0"));
    }
    void getFirmwareVersion()
    {
        log.add(QStringLiteral("getFirmwareVersion"));
        // Four fixed values of mixed types, so a lost or swapped argument would show in the
        // relayed text "finishedFirmwareVersion 0 X02-4401-C 4096 hash".
        Q_EMIT finishedFirmwareVersion(
            QStringLiteral("0"), QStringLiteral("X02-4401-C"), 4096, QStringLiteral("hash"));
    }
    void getFirmwareFile()
    {
        log.add(QStringLiteral("getFirmwareFile"));
        Q_EMIT finishedGetFirmware(QStringLiteral("0"));
    }
};

// Has a single request slot, because the tests expect the proxy's card, inquiry and shift calls to
// arrive as startDataRequest() too, told apart by the mode.
class RecordingVeltoAPI : public VeltoAPI
{
    Q_OBJECT
public:
    CallLog log;

public Q_SLOTS:
    void emitResult(int index) { kVeltoResults[index].emitter(this); }
    void startDataRequest(int mode, QString str1, QString str2, QString str3)
    {
        // The bars keep empty texts visible and in place: a period send gives
        // "6||20240401|20240430", which shows the first text empty and the dates in the second and
        // third.
        log.add(QStringLiteral("%1|%2|%3|%4").arg(mode).arg(str1, str2, str3));
        // Answers with the same signal for every mode, passing back the mode and the first text so
        // that each answer can be matched to its request.
        Q_EMIT apiInfo(mode, str1);
    }
};

namespace
{

// Records the thread each emission of a proxy signal arrives in.
class Arrivals : public QObject
{
public:
    // The argument types are deduced from the signal itself, so one template serves signals with
    // any number of arguments that QVariant can turn into text.
    template <class Sender, class... Args>
    void listen(Sender* sender, void (Sender::*signal)(Args...), const QString& name)
    {
        // With this object as the context, the lambda runs in the thread the object lives in, and
        // the connection ends when the object is destroyed.
        connect(sender, signal, this, [this, name](Args... args) {
            // Starts with the name; the fold expression then appends each argument in order,
            // numbers in decimal. downProgress(5, 10) becomes "downProgress 5 10".
            QStringList parts{name};
            (parts << ... << QVariant::fromValue(args).toString());
            log.add(parts.join(QLatin1Char(' ')));
        });
    }
    CallLog log;
};

template <class Proxy, class Client> struct Rig {
    // Members are initialised in the order they are declared, so the client has to stay above the
    // proxy that receives it.
    Client* client = new Client;
    Proxy* proxy = new Proxy(client);
    Arrivals arrivals;
    ~Rig()
    {
        // The proxy goes first, since it was given a pointer to the client. The rig owns both, so
        // the proxy must not delete the client. The arrivals member is destroyed after this body
        // and so outlives the two.
        delete proxy;
        delete client;
    }
};

} // namespace

TEST(CloudWarker, ACallRunsInTheWorkerAndItsResultArrivesInTheMainThread)
{
    struct Case {
        const char* name;
        std::function<void(CloudWarker*)> call;
        // The entry expected in the client's log, showing that the arguments reached the worker
        // unchanged.
        QString recorded;
        QString relayed;
    };
    const Case cases[] = {
        {"data request", [](CloudWarker* p) { p->startDataRequest(3); }, "startDataRequest 3",
            "allUpdateFinish 3 success"},
        {"card registration",
            [](CloudWarker* p) { p->putUserIDm(7, "0123456789ABCDEF", "20240401090000"); },
            "putUserIDm 7 0123456789ABCDEF 20240401090000", "finishedPutUserIDm 0"},
        {"server check", [](CloudWarker* p) { p->getServiceName(); }, "getServiceName",
            "finishedGetServiceName 0"},
        {"firmware version", [](CloudWarker* p) { p->getFirmwareVersion(); }, "getFirmwareVersion",
            "finishedFirmwareVersion 0 X02-4401-C 4096 hash"},
        {"firmware file", [](CloudWarker* p) { p->getFirmwareFile(); }, "getFirmwareFile",
            "finishedGetFirmware 0"},
    };
    // A new rig, and so a new worker and empty logs, for every case; the checks for exactly one
    // call depend on that.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig<CloudWarker, RecordingCloudAPI> rig;
        // All five results are listened to before the call is made, so an answer relayed as the
        // wrong signal, or an additional one, would be noticed as well.
        rig.arrivals.listen(rig.proxy, &CloudWarker::allUpdateFinish, "allUpdateFinish");
        rig.arrivals.listen(rig.proxy, &CloudWarker::finishedPutUserIDm, "finishedPutUserIDm");
        rig.arrivals.listen(
            rig.proxy, &CloudWarker::finishedGetServiceName, "finishedGetServiceName");
        rig.arrivals.listen(
            rig.proxy, &CloudWarker::finishedFirmwareVersion, "finishedFirmwareVersion");
        rig.arrivals.listen(rig.proxy, &CloudWarker::finishedGetFirmware, "finishedGetFirmware");
        c.call(rig.proxy);
        // The call only queues: nothing ran in this thread.
        for (const Call& seen : rig.client->log.calls())
            EXPECT_NE(seen.thread, QThread::currentThread());
        // The client logs before it answers, so once the answer has arrived its log already holds
        // the call.
        ASSERT_TRUE(rig.arrivals.log.waitFor(1));
        const QList<Call> calls = rig.client->log.calls();
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].text, c.recorded);
        EXPECT_EQ(calls[0].thread, rig.proxy->workerThread());
        // Needed beside the line above, which would also hold if workerThread() returned the main
        // thread.
        EXPECT_NE(calls[0].thread, QCoreApplication::instance()->thread());
        const QList<Call> arrived = rig.arrivals.log.calls();
        ASSERT_EQ(arrived.size(), 1);
        EXPECT_EQ(arrived[0].text, c.relayed);
        EXPECT_EQ(arrived[0].thread, QCoreApplication::instance()->thread());
    }
}

// Four calls of three kinds share one worker. The data requests use mode 4 and then mode 1, so an
// order sorted by mode would not pass for the order of the calls.
TEST(CloudWarker, CallsRunAndAnswerInTheOrderTheyWereMade)
{
    Rig<CloudWarker, RecordingCloudAPI> rig;
    rig.arrivals.listen(rig.proxy, &CloudWarker::finishedGetServiceName, "finishedGetServiceName");
    rig.arrivals.listen(
        rig.proxy, &CloudWarker::finishedFirmwareVersion, "finishedFirmwareVersion");
    rig.arrivals.listen(rig.proxy, &CloudWarker::allUpdateFinish, "allUpdateFinish");
    rig.proxy->getServiceName();
    rig.proxy->getFirmwareVersion();
    rig.proxy->startDataRequest(4);
    rig.proxy->startDataRequest(1);
    ASSERT_TRUE(rig.arrivals.log.waitFor(4));
    QStringList ran;
    for (const Call& c : rig.client->log.calls())
        ran << c.text;
    EXPECT_EQ(ran,
        QStringList(
            {"getServiceName", "getFirmwareVersion", "startDataRequest 4", "startDataRequest 1"}));
    // Compared separately from what ran: the first list covers the way into the worker, this one
    // the way back.
    QStringList answered;
    for (const Call& c : rig.arrivals.log.calls())
        answered << c.text;
    EXPECT_EQ(answered,
        QStringList({"finishedGetServiceName 0", "finishedFirmwareVersion 0 X02-4401-C 4096 hash",
            "allUpdateFinish 4 success", "allUpdateFinish 1 success"}));
}

TEST(CloudWarker, TheCallersTextsAreCopiedAtTheCall)
{
    Rig<CloudWarker, RecordingCloudAPI> rig;
    QString idm = QStringLiteral("AAAA");
    QString date = QStringLiteral("20240401090000");
    // The worker cannot run the call before this thread has changed the texts.
    QMetaObject::invokeMethod(rig.client, "waitAtGate", Qt::QueuedConnection);
    // Queued behind waitAtGate() in the same thread, so it is still pending when the two texts
    // change below.
    rig.proxy->putUserIDm(1, idm, date);
    idm = QStringLiteral("BBBB");
    date.clear();
    // Opened before the first ASSERT, so that the worker is not left blocked at the gate if the
    // test ends early and the rig is torn down.
    rig.client->gate.open();
    // Nothing listens for an answer here, so the test waits on the client's own log.
    ASSERT_TRUE(rig.client->log.waitFor(1));
    EXPECT_EQ(rig.client->log.calls()[0].text, QStringLiteral("putUserIDm 1 AAAA 20240401090000"));
}

// Covers signals that start in the client rather than in a call through the proxy, such as the
// progress reports, which no request in these tests triggers.
TEST(CloudWarker, EveryClientResultIsRelayedInTheMainThread)
{
    for (int i = 0; i < int(std::size(kCloudResults)); ++i) {
        SCOPED_TRACE(kCloudResults[i].name);
        Rig<CloudWarker, RecordingCloudAPI> rig;
        CloudWarker* p = rig.proxy;
        // Every signal in the table is connected for every row, so one relayed under another name
        // fails the text check and one relayed twice fails the size check.
        rig.arrivals.listen(p, &CloudWarker::allUpdateFinish, "allUpdateFinish");
        rig.arrivals.listen(p, &CloudWarker::apiInfo, "apiInfo");
        rig.arrivals.listen(p, &CloudWarker::finishedPutUserIDm, "finishedPutUserIDm");
        rig.arrivals.listen(p, &CloudWarker::finishedGetServiceName, "finishedGetServiceName");
        rig.arrivals.listen(p, &CloudWarker::finishedDakokuSending, "finishedDakokuSending");
        rig.arrivals.listen(p, &CloudWarker::finishedFirmwareVersion, "finishedFirmwareVersion");
        rig.arrivals.listen(p, &CloudWarker::finishedGetFirmware, "finishedGetFirmware");
        rig.arrivals.listen(p, &CloudWarker::downProgress, "downProgress");
        // The queued call makes the client emit in its own thread; emitting from here would start
        // the signal in the main thread and test nothing of the crossing.
        QMetaObject::invokeMethod(rig.client, "emitResult", Qt::QueuedConnection, Q_ARG(int, i));
        ASSERT_TRUE(rig.arrivals.log.waitFor(1));
        const QList<Call> arrived = rig.arrivals.log.calls();
        ASSERT_EQ(arrived.size(), 1);
        EXPECT_EQ(arrived[0].text, kCloudResults[i].relayed);
        EXPECT_EQ(arrived[0].thread, QCoreApplication::instance()->thread());
    }
}

// Different proxy methods must end up in one slot with the right mode and the arguments in the
// right places. Card registration for id 7 becomes mode 8 with "7" as the first text, and deletion
// takes the same path with CLEAR as the card.
TEST(VeltoWarker, EachRequestReachesTheClientsOneEntryAsItsMode)
{
    struct Case {
        const char* name;
        std::function<void(VeltoWarker*)> call;
        // Mode and three texts between bars. An id travels as text, so getHalvernShift(-1) is
        // expected as "13|-1||".
        QString recorded;
    };
    const Case cases[] = {
        {"period send", [](VeltoWarker* p) { p->startDataRequest(6, "20240401", "20240430"); },
            "6||20240401|20240430"},
        {"periodic request", [](VeltoWarker* p) { p->startDataRequest(3, "", ""); }, "3|||"},
        {"card registration",
            [](VeltoWarker* p) { p->putUserIDm(7, "0123456789ABCDEF", "20240401090000"); },
            "8|7|0123456789ABCDEF|20240401090000"},
        {"card deletion", [](VeltoWarker* p) { p->putUserIDm(12, "CLEAR", "20240401090000"); },
            "8|12|CLEAR|20240401090000"},
        {"inquiry data", [](VeltoWarker* p) { p->getHalvernShoukai(42); }, "12|42||"},
        {"shifts", [](VeltoWarker* p) { p->getHalvernShift(-1); }, "13|-1||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig<VeltoWarker, RecordingVeltoAPI> rig;
        // One signal is enough, since the recording client answers every request with apiInfo.
        rig.arrivals.listen(rig.proxy, &VeltoWarker::apiInfo, "apiInfo");
        c.call(rig.proxy);
        ASSERT_TRUE(rig.arrivals.log.waitFor(1));
        const QList<Call> calls = rig.client->log.calls();
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].text, c.recorded);
        EXPECT_EQ(calls[0].thread, rig.proxy->workerThread());
        EXPECT_NE(calls[0].thread, QCoreApplication::instance()->thread());
        EXPECT_EQ(rig.arrivals.log.calls()[0].thread, QCoreApplication::instance()->thread());
    }
}

// The calls carry modes 13, 12 and 9 in falling order, so running them sorted by mode would fail.
TEST(VeltoWarker, CallsRunInTheOrderTheyWereMade)
{
    Rig<VeltoWarker, RecordingVeltoAPI> rig;
    rig.arrivals.listen(rig.proxy, &VeltoWarker::apiInfo, "apiInfo");
    rig.proxy->getHalvernShift(1);
    rig.proxy->getHalvernShoukai(2);
    rig.proxy->startDataRequest(9, "", "");
    ASSERT_TRUE(rig.arrivals.log.waitFor(3));
    QStringList ran;
    for (const Call& c : rig.client->log.calls())
        ran << c.text;
    EXPECT_EQ(ran, QStringList({"13|1||", "12|2||", "9|||"}));
    QStringList answered;
    for (const Call& c : rig.arrivals.log.calls())
        answered << c.text;
    // The last answer ends in a space because the first text of that request was empty.
    EXPECT_EQ(answered, QStringList({"apiInfo 13 1", "apiInfo 12 2", "apiInfo 9 "}));
}

TEST(VeltoWarker, EveryClientResultIsRelayedInTheMainThread)
{
    for (int i = 0; i < int(std::size(kVeltoResults)); ++i) {
        SCOPED_TRACE(kVeltoResults[i].name);
        Rig<VeltoWarker, RecordingVeltoAPI> rig;
        VeltoWarker* p = rig.proxy;
        rig.arrivals.listen(p, &VeltoWarker::allUpdateFinish, "allUpdateFinish");
        rig.arrivals.listen(p, &VeltoWarker::apiInfo, "apiInfo");
        rig.arrivals.listen(p, &VeltoWarker::finishedUpdateData, "finishedUpdateData");
        rig.arrivals.listen(p, &VeltoWarker::finishedPutUserIDm, "finishedPutUserIDm");
        rig.arrivals.listen(
            p, &VeltoWarker::finishedGetHalvernShoukai, "finishedGetHalvernShoukai");
        rig.arrivals.listen(p, &VeltoWarker::finishedGetHalvernShift, "finishedGetHalvernShift");
        rig.arrivals.listen(p, &VeltoWarker::finishedGetServiceName, "finishedGetServiceName");
        rig.arrivals.listen(p, &VeltoWarker::finishedDakokuSending, "finishedDakokuSending");
        rig.arrivals.listen(p, &VeltoWarker::finishedFirmwareVersion, "finishedFirmwareVersion");
        rig.arrivals.listen(p, &VeltoWarker::finishedGetFirmware, "finishedGetFirmware");
        rig.arrivals.listen(p, &VeltoWarker::downProgress, "downProgress");
        // Only the index crosses the threads; the worker looks up the row itself in the table,
        // which is constant by then.
        QMetaObject::invokeMethod(rig.client, "emitResult", Qt::QueuedConnection, Q_ARG(int, i));
        ASSERT_TRUE(rig.arrivals.log.waitFor(1));
        const QList<Call> arrived = rig.arrivals.log.calls();
        ASSERT_EQ(arrived.size(), 1);
        EXPECT_EQ(arrived[0].text, kVeltoResults[i].relayed);
        EXPECT_EQ(arrived[0].thread, QCoreApplication::instance()->thread());
    }
}

// Uses the real singletons, not a rig, and sends no request: only identity, thread and the place
// of the HTTP client are checked.
TEST(WorkerProxies, TheSingletonsRunTheirClientsInAWorkerThreadWithTheirHttpClients)
{
    TestRoot root;
    struct Case {
        const char* name;
        // Functions rather than ready pointers, so a singleton is asked for only when its case is
        // reached, after the root has been made.
        std::function<QObject*()> proxy;
        std::function<QObject*()> client;
        std::function<QThread*()> worker;
    };
    const Case cases[] = {
        {"cloud", [] { return CloudWarker::getInstance(); }, [] { return CloudAPI::getInstance(); },
            [] { return CloudWarker::getInstance()->workerThread(); }},
        {"velto", [] { return VeltoWarker::getInstance(); }, [] { return VeltoAPI::getInstance(); },
            [] { return VeltoWarker::getInstance()->workerThread(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The proxy is asked for before the client, so that its worker exists by the time the
        // client's thread is compared with it.
        QObject* proxy = c.proxy();
        // A second request must give the same object.
        EXPECT_EQ(c.proxy(), proxy);
        EXPECT_EQ(proxy->thread(), QCoreApplication::instance()->thread());
        QThread* worker = c.worker();
        EXPECT_TRUE(worker->isRunning());
        EXPECT_EQ(c.client()->thread(), worker);
        // Finds an HTTP client only if it is a child of the API object. Qt moves children along
        // with their parent when it changes threads, so one created without a parent would stay
        // behind, and here it would fail the count of one.
        const auto https = c.client()->findChildren<HttpClient*>();
        ASSERT_EQ(https.size(), 1);
        EXPECT_EQ(https[0]->thread(), worker);
    }
}

#include "WorkerProxyTest.moc"
