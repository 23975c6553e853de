// The road of a stamp through the whole simulated terminal, in each mode,
// with every program running as scripts/terminal.sh starts them (headless):
// an IC card touched to the simulated NFC reader, a magnetic card swiped and
// a finger placed on the sensor simulator, all through sim/present, give
// three stamps in dakoku.db and three confirmations on the clock screen's
// information line; in Cloud and Velto mode the fake service then receives
// the three stamps and the rows are marked sent. One signal ends the run and
// no process of it remains.
//
// The run's clock is frozen at a fixed time; in Cloud and Velto mode the test
// moves it on to the data request that carries the stamps instead of waiting
// for it.
//
// The first confirmation is kept as a picture a person can look at:
// build/tests/terminal/artefacts/clock-after-stamp-<mode>.png.

#include "ScreenCheck.h"
#include "TerminalRun.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <ostream>

using namespace terminal_test;

namespace
{

// The run's time: far from every daily deadline of the demo data and the
// shipped settings (the reboot between 03:00 and 04:00, the day change at
// 05:00, midnight), and kMaxAdvanceSecs never takes the clock near one.
const QDateTime kRunClock(QDate(2026, 3, 10), QTime(10, 0));
// Cloud mode: the periodic request (every 60 s with the demo data) takes the
// stamps. Velto mode: the stamps go with the 180 s short cycle, which runs
// only while the periodic request (hourly there) is more than 180 s away, so
// at worst one periodic request and two short cycles after the stamps.
constexpr int kMaxAdvanceSecs = 15 * 60;
// Real time for the upload: the clock's steps and the requests themselves.
constexpr int kUploadMs = 45000;
constexpr int kStampMs = 30000;

struct Mode {
    const char* name;
    const char* argument;
    const char* stampOperation; // in the fake service's request log; null in Basic mode
};

void PrintTo(const Mode& mode, std::ostream* os)
{
    *os << mode.name;
}

const Mode kModes[] = {
    {"Basic", "-Basic", nullptr},
    {"Cloud", "-Cloud", "PutStampRaw"},
    {"Velto", "-Velto", "putStamp"},
};

struct StampRow {
    int user = 0;
    int kubun = 0;
    QString flag;
    qint64 send = 0;
};

// The stamp table of the run as it stands; empty while the file is busy.
QList<StampRow> stampsIn(const QString& root)
{
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("terminal-stamps-%1").arg(++serial);
    QList<StampRow> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(root + QStringLiteral("/HVX/app/DB/dakoku.db"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=1000"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral(
                    "SELECT user_id, kubun, flag, send FROM dakoku ORDER BY rowid"))) {
                while (q.next())
                    rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(),
                        q.value(3).toLongLong()});
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Every "id_code" anywhere below `v`.
void collectIdCodes(const QJsonValue& v, QSet<int>* out)
{
    if (v.isArray()) {
        for (const QJsonValue& e : v.toArray())
            collectIdCodes(e, out);
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.key() == QLatin1String("id_code"))
                out->insert(
                    it.value().isString() ? it.value().toString().toInt() : it.value().toInt());
            else
                collectIdCodes(it.value(), out);
        }
    }
}

// The employees whose stamps the fake service received with `operation`.
QSet<int> uploadedEmployees(const QString& root, const char* operation)
{
    QSet<int> users;
    QFile log(root + QStringLiteral("/sim/attendance/requests.log"));
    if (!log.open(QIODevice::ReadOnly))
        return users;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.value(QStringLiteral("operation")).toString() == QLatin1String(operation))
            collectIdCodes(entry.value(QStringLiteral("fields")), &users);
    }
    return users;
}

class TerminalStamps : public ::testing::TestWithParam<Mode>
{
};

TEST_P(TerminalStamps, ACardASwipeAndAFingerEachStampOnceAndOneSignalEndsTheRun)
{
    const Mode& mode = GetParam();
    TerminalRun run({QString::fromLatin1(mode.argument)}, kRunClock);

    // The clock screen is live: drawn with its information line, and
    // answered ready by Vellum (the controller's "アクティブ化").
    QByteArray frame;
    const bool live = QTest::qWaitFor(
        [&] {
            if (run.root().isEmpty() || !run.console().contains("アクティブ化"))
                return false;
            frame = readFrameBuffer(run.root());
            return shows(frame, kInfoLine, run.path(kInfoLinePlain));
        },
        kStartMs);
    ASSERT_TRUE(live) << run.console().constData();
    const QString root = run.root();
    // The demo's history of stamps comes first; the run's own follow it.
    const int history = stampsIn(root).size();

    struct Identification {
        const char* what;
        QStringList present;
        int employee;
        QStringList afterwards;
    };
    const Identification identifications[] = {
        {"IC card", {QStringLiteral("card"), QStringLiteral("1")}, 1001, {}},
        {"magnetic card", {QStringLiteral("swipe"), QStringLiteral("2")}, 1002, {}},
        {"finger", {QStringLiteral("finger"), QStringLiteral("3"), QStringLiteral("--rest")}, 1003,
            {QStringLiteral("lift")}},
    };
    QByteArray lastConfirmation = regionBytes(frame, kInfoLine);
    int stamped = 0;
    for (const Identification& id : identifications) {
        SCOPED_TRACE(id.what);
        ASSERT_TRUE(run.present(id.present));
        // One more stamp, the employee's.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<StampRow> rows = stampsIn(root).mid(history);
                return rows.size() > stamped && rows.at(stamped).user == id.employee;
            },
            kStampMs))
            << run.console().constData();
        ++stamped;
        // Its confirmation: the blue line with a text that is not the last one's.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                frame = readFrameBuffer(root);
                return shows(frame, kInfoLine, root + kInfoLineStamped)
                    && regionBytes(frame, kInfoLine) != lastConfirmation;
            },
            kStampMs))
            << "no confirmation on the screen";
        lastConfirmation = regionBytes(frame, kInfoLine);
        if (stamped == 1) {
            const QString picture = QStringLiteral(HX_ARTEFACT_DIR "/clock-after-stamp-%1.png")
                                        .arg(QString::fromLatin1(mode.name).toLower());
            EXPECT_TRUE(saveFramePng(frame, picture)) << picture.toStdString();
        }
        if (!id.afterwards.isEmpty()) {
            ASSERT_TRUE(run.present(id.afterwards));
        }
    }

    // Exactly the three, each once, in/out by order (the demo panel's preset), not cancelled.
    QList<StampRow> rows = stampsIn(root).mid(history);
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows.at(i).user, identifications[i].employee);
        EXPECT_EQ(rows.at(i).kubun, 800);
        EXPECT_EQ(rows.at(i).flag, QStringLiteral(" "));
    }

    if (mode.stampOperation) {
        // Marked sent (the upload time) once the service accepted them. The
        // clock goes on to each data request HalvernX arms, and waits there
        // while the request runs, until one has taken the stamps.
        const auto allSent = [&] {
            rows = stampsIn(root).mid(history);
            return rows.size() == 3 && std::all_of(rows.begin(), rows.end(), [](const StampRow& r) {
                return r.send > 1;
            });
        };
        const QDateTime limit = kRunClock.addSecs(kMaxAdvanceSecs);
        QElapsedTimer upload;
        upload.start();
        bool sent = false;
        while (!(sent = allSent()) && upload.elapsed() < kUploadMs) {
            const QDateTime due = run.dataRequestDue();
            if (due.isValid() && due > run.clock()) {
                ASSERT_LE(due, limit) << run.console().constData();
                ASSERT_TRUE(run.stepClockTo(due)) << "the clock was not read";
            } else {
                QTest::qWait(kSchedulerTickMs);
            }
        }
        ASSERT_TRUE(sent) << "clock " << run.clock().toString(Qt::ISODate).toStdString() << "\n"
                          << run.console().constData();
        const QSet<int> uploaded = uploadedEmployees(root, mode.stampOperation);
        for (const Identification& id : identifications) {
            EXPECT_TRUE(uploaded.contains(id.employee))
                << id.what << " stamp not in the service's log";
        }
    }

    ASSERT_TRUE(run.stopWith(SIGTERM)) << run.console().constData();
    const QString console = QString::fromLocal8Bit(run.console());
    EXPECT_EQ(run.script().exitCode(), 130);
    EXPECT_FALSE(console.contains(QLatin1String("exit status"))) << console.toStdString();
    EXPECT_FALSE(console.contains(QLatin1String("still there"))) << console.toStdString();
    EXPECT_TRUE(processesOfRun(root).empty());
    EXPECT_FALSE(QFileInfo::exists(root));
}

INSTANTIATE_TEST_SUITE_P(Modes, TerminalStamps, ::testing::ValuesIn(kModes),
    [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

} // namespace
