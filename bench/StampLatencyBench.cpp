// One stamp end to end: from a card message written to HalvernX's card socket
// until the real Vellum has drawn the clock screen's confirmation ("…を打刻
// しました") and answered it ready, paired with a bare SQLite insert and
// commit on a copy of the same stamp file, taken right before or right after
// the stamp (in turns), so that both see the same moment of the disk.
//
// The real HalvernX runs in Basic mode in a fresh root; the real Vellum runs
// in a root of its own, and this program sits between the two on the screen
// socket: it passes every byte on as it comes, notes the request that carries
// the confirmation and takes the time of Vellum's ready for it. Every wait is
// on an event (a socket's bytes, the program's output, a timer for the
// give-up), never a poll.
//
// Two terminals are stamped in turns, so that both see the same load of the
// machine: one with a fresh stamp table, one whose table holds a million
// rows of the same employee (all uploaded but the newest few thousand), so
// that what grows with the table shows. Each card is sent once the
// terminal has ended the stamp before it (its beep included), as a card
// meets an idle terminal. Goals, each on the median of the
// per-pair ratios (bench/Paired.h): a stamp under 4 times its bare commit,
// and a stamp at a million rows under 1.5 times the fresh one of its turn.
//
// The floor is a commit's durability: run it with its root (TMPDIR) on the
// disk the stamps would be stored on, not on a memory file system.
//
//   build/bench/hx_stamp_latency_bench [stamps each] [--rows N] [--unsent N]
#include "BareInsert.h"
#include "DBMaster.h"
#include "DBSetting.h"
#include "HalvernXProgram.h"
#include "HxRoot.h"
#include "TestRoot.h"
#include "VellumProgram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace
{

constexpr double GoalTimesBare = 4.0;
constexpr double GoalGrowth = 1.5;

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// Runs the event loop until a condition holds: the condition is checked
// whenever something the bench listens to has happened (notify), and the
// wait gives up after its time.
class Waiter
{
public:
    bool until(const std::function<bool()>& done, int ms)
    {
        if (done())
            return true;
        QEventLoop loop;
        m_done = &done;
        m_loop = &loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        m_done = nullptr;
        m_loop = nullptr;
        return done();
    }
    void notify()
    {
        if (m_loop && (*m_done)())
            m_loop->quit();
    }

private:
    const std::function<bool()>* m_done = nullptr;
    QEventLoop* m_loop = nullptr;
};

// The screen socket between HalvernX and Vellum.
class ScreenTap
{
public:
    ScreenTap(Waiter& waiter, QElapsedTimer& clock)
        : m_waiter(waiter)
        , m_clock(clock)
    {
    }

    bool listen(const QString& hxSide, const QString& vellumSide)
    {
        m_vellumPath = vellumSide;
        QLocalServer::removeServer(hxSide);
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] { accept(); });
        return m_server.listen(hxSide);
    }

    // A touch event as Vellum reports it, straight to HalvernX.
    void touch(const QString& wireId)
    {
        if (!m_hx)
            return;
        m_hx->write(QStringLiteral("<gui><id>%1</id><event>0</event></gui>").arg(wireId).toUtf8());
        m_hx->flush();
    }

    // Everything HalvernX sent since the last clear.
    QByteArray sent;
    // The confirmation: when its request passed (ns of the clock) and when
    // Vellum answered it ready (0 until then).
    qint64 confirmationSentNs = 0;
    qint64 confirmationDrawnNs = 0;
    void expectConfirmation()
    {
        confirmationSentNs = 0;
        confirmationDrawnNs = 0;
        m_confirmationReady = -1;
    }
    qint64 readies() const { return m_readies; }

private:
    void accept()
    {
        QLocalSocket* next = m_server.nextPendingConnection();
        if (m_hx) {
            m_hx->disconnect();
            m_hx->deleteLater();
        }
        if (m_vellum) {
            m_vellum->disconnect();
            m_vellum->deleteLater();
        }
        m_hx = next;
        m_vellum = new QLocalSocket;
        m_vellum->connectToServer(m_vellumPath);
        if (!m_vellum->waitForConnected(5000))
            fail("cannot reach Vellum");
        m_up.clear();
        m_down.clear();
        m_presents = 0;
        m_readies = 0;
        QObject::connect(m_hx, &QLocalSocket::readyRead, [this] { fromHalvernX(); });
        QObject::connect(m_vellum, &QLocalSocket::readyRead, [this] { fromVellum(); });
        fromHalvernX();
    }

    void fromHalvernX()
    {
        const QByteArray bytes = m_hx->readAll();
        if (bytes.isEmpty())
            return;
        m_vellum->write(bytes);
        m_vellum->flush();
        sent += bytes;
        m_up += bytes;
        static const QByteArray end = "</items>";
        static const QByteArray confirmed = QByteArray("を打刻しました").toPercentEncoding();
        for (int at = m_up.indexOf(end); at >= 0; at = m_up.indexOf(end)) {
            const QByteArray request = m_up.left(at + end.size());
            m_up.remove(0, at + end.size());
            // Vellum answers each of these actions with one ready.
            m_presents += request.count("<action>Flash</action>")
                + request.count("<action>FadeIn</action>")
                + request.count("<action>FadeOut</action>");
            if (m_confirmationReady < 0 && request.contains(confirmed)) {
                confirmationSentNs = m_clock.nsecsElapsed();
                m_confirmationReady = m_presents;
            }
        }
        m_waiter.notify();
    }

    void fromVellum()
    {
        const QByteArray bytes = m_vellum->readAll();
        if (bytes.isEmpty())
            return;
        m_hx->write(bytes);
        m_hx->flush();
        m_down += bytes;
        static const QByteArray end = "</gui>";
        for (int at = m_down.indexOf(end); at >= 0; at = m_down.indexOf(end)) {
            if (m_down.left(at).contains("<status>ready</status>")) {
                ++m_readies;
                if (m_confirmationReady > 0 && m_readies >= m_confirmationReady
                    && confirmationDrawnNs == 0)
                    confirmationDrawnNs = m_clock.nsecsElapsed();
            }
            m_down.remove(0, at + end.size());
        }
        m_waiter.notify();
    }

    Waiter& m_waiter;
    QElapsedTimer& m_clock;
    QString m_vellumPath;
    QLocalServer m_server;
    QLocalSocket* m_hx = nullptr;
    QLocalSocket* m_vellum = nullptr;
    QByteArray m_up;
    QByteArray m_down;
    qint64 m_presents = 0;
    qint64 m_readies = 0;
    qint64 m_confirmationReady = -1;
};

// Fills the stamp table up to `rows` rows of one employee, stored every
// 30 s up to a day before `before`: all uploaded but the newest `unsent`.
void fillTable(const QString& path, int user, qint64 before, int rows, int unsent)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK)
        fail("cannot open the stamp file to fill it");
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM dakoku", -1, &count, nullptr);
    sqlite3_step(count);
    const int present = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO dakoku (user_id, insert_datetime, date, stamptime, kubun, flag, send) "
        "VALUES (?, ?, ?, ?, ?, ' ', ?)",
        -1, &insert, nullptr);
    const int adding = std::max(0, rows - present);
    const qint64 newest = before - 86400;
    for (int i = 0; i < adding; ++i) {
        // i = 0 is the oldest.
        const qint64 at = newest - qint64(adding - 1 - i) * 30;
        const QDateTime local = QDateTime::fromSecsSinceEpoch(at);
        const qint64 date = QDateTime(local.date(), QTime(0, 0)).toSecsSinceEpoch();
        sqlite3_bind_int(insert, 1, user);
        sqlite3_bind_int64(insert, 2, at);
        sqlite3_bind_int64(insert, 3, date);
        sqlite3_bind_int64(insert, 4, at);
        sqlite3_bind_int(insert, 5, i % 2 ? 102 : 1);
        sqlite3_bind_int64(insert, 6, i >= adding - unsent ? 0 : at + 3600);
        if (sqlite3_step(insert) != SQLITE_DONE)
            fail("filling the stamp table failed");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail("filling the stamp table failed");
    sqlite3_close(db);
}

// One terminal: the real Vellum in a root of its own, HalvernX in another
// with the tap between them on the screen socket, and a copy of HalvernX's
// stamp file for the bare commits beside each stamp.
struct Terminal {
    Terminal(QElapsedTimer& clock, int employee, const QString& card)
        : tap(waiter, clock)
    {
        vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
        vellum.start();
        if (!vellum.waitForSocket())
            fail("Vellum did not start");
        root = std::make_unique<TestRoot>();
        root->writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
        // While this root is the process's.
        DBSetting::setSetting(QStringLiteral("時計画面"), 2);
        DBMaster::setUser(employee, QStringLiteral("山田太郎"), 1);
        DBMaster::setCard(card, QStringLiteral("FeliCa"), 8, employee);
        if (!tap.listen(root->path(QStringLiteral("/tmp/vellum.uds")), vellum.socketPath()))
            fail("cannot listen for HalvernX");
        installBuzzer();
        halvernx = std::make_unique<HalvernXProgram>(*root);
        QObject::connect(&halvernx->process(), &QProcess::readyRead, [this] {
            log += QString::fromUtf8(halvernx->process().readAll());
            waiter.notify();
        });
    }

    // The buzzer tool, silent like the recording stand-in it replaces, notes
    // each run as it ends: a beep holds the terminal as long as it sounds
    // (70 ms on the terminal), so the next card is sent once the beep of the
    // stamp before has ended, as a card meets an idle terminal, and not
    // queued behind the bench's own previous stamp.
    void installBuzzer()
    {
        const QString tool = QStringLiteral("/HVX/app/Service/Chirpd");
        root->writeFile(tool, "#!/bin/sh\necho \"$*\" >> \"$HX_ROOT/sim/beeps.log\"\n");
        QFile::setPermissions(root->path(tool),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        root->writeFile(QStringLiteral("/sim/beeps.log"), QByteArray());
        beepWatch.addPath(root->path(QStringLiteral("/sim/beeps.log")));
        QObject::connect(&beepWatch, &QFileSystemWatcher::fileChanged, [this] { waiter.notify(); });
    }

    int beepsEnded() const
    {
        return root->readFile(QStringLiteral("/sim/beeps.log")).count('\n');
    }

    QString stampFile() const { return root->path(QStringLiteral("/HVX/app/DB/dakoku.db")); }

    // HalvernX live on its clock screen with the clock-in button selected,
    // and the copy of its stamp file for the bare commits made.
    void start(const QDateTime& now)
    {
        const QString bareFile = root->path(QStringLiteral("/HVX/app/DB/dakoku.bench.db"));
        QFile::remove(bareFile);
        if (!QFile::copy(stampFile(), bareFile))
            fail("cannot copy the stamp file");
        bare = std::make_unique<bench::BareStampFile>(bareFile);

        halvernx->setClock(now);
        halvernx->start({QStringLiteral("-Basic")});
        if (!waiter.until([&] { return log.contains(QStringLiteral("アクティブ化")); }, 60000))
            fail("HalvernX did not bring up its clock screen");
        // The clock-in button, behind the screen digit of the clock screen,
        // touched once the screen that shows it is drawn.
        const qint64 drawnSoFar = tap.readies();
        waiter.until([&] { return tap.readies() > drawnSoFar; }, 5000);
        const QRegularExpression button(QStringLiteral("<id>(\\d)_BG_1</id>"));
        QRegularExpressionMatch last;
        for (auto it = button.globalMatch(QString::fromUtf8(tap.sent)); it.hasNext();)
            last = it.next();
        if (!last.hasMatch())
            fail("no clock-in button on the clock screen");
        tap.touch(last.captured(1) + QStringLiteral("_BG_1"));
        if (!waiter.until([&] { return log.contains(QStringLiteral("区分採用 : 1")); }, 10000))
            fail("the clock-in button was not selected");
    }

    // One card, until its confirmation is drawn, and one bare commit, the
    // commit first when `bareFirst`.
    void stamp(const QString& card, const QElapsedTimer& clock, bool bareFirst)
    {
        if (beepsAtLastCard >= 0
            && !waiter.until([&] { return beepsEnded() > beepsAtLastCard; }, 10000))
            fail("the stamp before did not beep");
        beepsAtLastCard = beepsEnded();
        double bareMs = bareFirst ? bare->timedInsertMs() : 0;
        tap.expectConfirmation();
        const qint64 start = clock.nsecsElapsed();
        halvernx->sendIcCard(card);
        if (!waiter.until([&] { return tap.confirmationDrawnNs != 0; }, 30000)) {
            std::fprintf(stderr, "a stamp was not confirmed\n%s\n", qPrintable(log.right(3000)));
            std::exit(1);
        }
        if (!bareFirst)
            bareMs = bare->timedInsertMs();
        const double drawnMs = double(tap.confirmationDrawnNs - start) / 1e6;
        drawn.add(bareMs, drawnMs, drawnMs / bareMs);
        sentMs.push_back(double(tap.confirmationSentNs - start) / 1e6);
        // Nothing of this stamp is left in the program's output.
        log.clear();
    }

    VellumProgram vellum;
    std::unique_ptr<TestRoot> root;
    Waiter waiter;
    ScreenTap tap;
    QFileSystemWatcher beepWatch;
    int beepsAtLastCard = -1;
    std::unique_ptr<HalvernXProgram> halvernx;
    std::unique_ptr<bench::BareStampFile> bare;
    QString log;
    // Card to confirmation drawn, against its bare commit.
    bench::Pairs drawn;
    std::vector<double> sentMs;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    QCoreApplication app(argc, argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf8"));
    int n = 300;
    int fillRows = 1000000;
    int unsent = 5000;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows") && i + 1 < args.size())
            fillRows = args[++i].toInt();
        else if (args[i] == QLatin1String("--unsent") && i + 1 < args.size())
            unsent = args[++i].toInt();
        else
            n = args[i].toInt();
    }
    if (n <= 0 || fillRows <= 0 || unsent < 0)
        fail("usage: hx_stamp_latency_bench [stamps] [--rows N] [--unsent N]");

    const int employee = 7;
    const QString card = QStringLiteral("0102030405060708");
    const QDateTime now(QDate(2026, 3, 10), QTime(9, 0, 1));
    QElapsedTimer clock;
    clock.start();

    // Two terminals side by side, stamped in turns, so both see the same load
    // of the machine: one with a fresh stamp table, one with a full one.
    Terminal fresh(clock, employee, card);
    Terminal filled(clock, employee, card);
    QElapsedTimer t;
    t.start();
    fillTable(filled.stampFile(), employee, now.toSecsSinceEpoch(), fillRows, unsent);
    std::fprintf(stderr, "filled to %d rows in %.1f s\n", fillRows, t.elapsed() / 1000.0);
    fresh.start(now);
    filled.start(now);
    // Each turn's order and each stamp's place beside its commit swap from
    // one turn to the next.
    bench::Pairs growth;
    for (int i = 0; i < n; ++i) {
        const bool even = i % 2 == 0;
        Terminal& first = even ? fresh : filled;
        Terminal& second = even ? filled : fresh;
        first.stamp(card, clock, even);
        second.stamp(card, clock, !even);
        const double freshMs = fresh.drawn.subject.back(), filledMs = filled.drawn.subject.back();
        growth.add(freshMs, filledMs, filledMs / freshMs);
    }
    filled.halvernx->kill();
    fresh.halvernx->kill();

    std::printf("card message to the confirmation drawn by Vellum, %d stamps each, in turns:\n", n);
    auto report = [&](const QString& title, const Terminal& p) {
        std::printf("%s\n", qPrintable(title));
        bench::printPairs("the confirmation drawn at most 4x a bare insert and commit",
            "card to confirmation drawn", "floor: bare insert and commit", "ms", p.drawn,
            bench::Ratio::TimesFloor, GoalTimesBare);
        std::printf("no goal:\n");
        bench::printSpread("card to confirmation request sent", bench::spreadOf(p.sentMs), "ms");
    };
    report(QStringLiteral("fresh stamp table"), fresh);
    report(QStringLiteral("stamp table filled to %1 rows of the employee, %2 of them unsent")
               .arg(fillRows)
               .arg(unsent),
        filled);
    std::printf("filled against fresh, turn by turn\n");
    bench::printPairs("a stamp at a million rows at most 1.5x a fresh one", "filled table",
        "fresh table", "ms", growth, bench::Ratio::TimesFloor, GoalGrowth);
    return 0;
}
