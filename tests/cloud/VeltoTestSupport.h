#pragma once

// The Velto client against the fake JSON service: a client of the test's own
// made from a fresh velto.param, requests run to their end, stamps laid out
// and read back in the stamp table. Kept apart from CloudTestSupport.h, which
// both clients' tests share.

#include "CloudTestSupport.h"
#include "DB.h"
#include "DBDakoku.h"
#include "DBTransaction.h"
#include "HxClock.h"
#include "ModeGuard.h"
#include "VeltoAPI.h"
#include "XSystem.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStringList>
#include <QVariantList>
#include <memory>

// A Velto client of the test's own (the application has one, from getInstance()).
class TestVeltoAPI : public VeltoAPI
{
public:
    TestVeltoAPI() = default;
    using VeltoAPI::clientKeyForTest;
    using VeltoAPI::serviceUrlForTest;
};

// Every end signal of a client, as "signal arg arg ..." in the order emitted.
class VeltoEnds
{
public:
    explicit VeltoEnds(VeltoAPI* client)
    {
        QObject* c = &m_context;
        QObject::connect(client, &VeltoAPI::allUpdateFinish, c,
            [this](int m, QString o) { add(QStringLiteral("allUpdateFinish %1 %2").arg(m).arg(o)); });
        QObject::connect(client, &VeltoAPI::finishedUpdateData, c,
            [this](int r) { add(QStringLiteral("finishedUpdateData %1").arg(r)); });
        QObject::connect(client, &VeltoAPI::finishedDakokuSending, c, [this](int r, int n) {
            add(QStringLiteral("finishedDakokuSending %1 %2").arg(r).arg(n));
        });
        QObject::connect(client, &VeltoAPI::finishedPutUserIDm, c,
            [this](int r) { add(QStringLiteral("finishedPutUserIDm %1").arg(r)); });
        QObject::connect(client, &VeltoAPI::finishedGetHalvernShoukai, c,
            [this](int r) { add(QStringLiteral("finishedGetHalvernShoukai %1").arg(r)); });
        QObject::connect(client, &VeltoAPI::finishedGetHalvernShift, c,
            [this](int r) { add(QStringLiteral("finishedGetHalvernShift %1").arg(r)); });
        QObject::connect(client, &VeltoAPI::finishedGetServiceName, c,
            [this](int r) { add(QStringLiteral("finishedGetServiceName %1").arg(r)); });
        QObject::connect(client, &VeltoAPI::finishedFirmwareVersion, c,
            [this](int r, QString v, int size, QString hash) {
                add(QStringLiteral("finishedFirmwareVersion %1 %2 %3 %4")
                        .arg(r)
                        .arg(v)
                        .arg(size)
                        .arg(hash));
            });
        QObject::connect(client, &VeltoAPI::finishedGetFirmware, c,
            [this](int r) { add(QStringLiteral("finishedGetFirmware %1").arg(r)); });
        QObject::connect(client, &VeltoAPI::apiInfo, c,
            [this](int, QString text) { progress << text; });
    }

    QStringList ends;
    QStringList progress;

private:
    void add(const QString& e) { ends << e; }
    QObject m_context;
};

// A fresh root and fake service, the Velto mode, and the parameter file
// pointing at the fake's JSON service.
class VeltoTest : public CloudTest
{
protected:
    static constexpr const char* ClientKey = "HXVLT00042";

    void SetUp() override
    {
        CloudTest::SetUp();
        writeVeltoParam(fake->veltoUrl());
        // Stamps are stored well before now, so no double-stamp window holds
        // one back unless a test says so.
        HxClock::set(QDateTime(QDate(2024, 4, 10), QTime(12, 0)));
    }
    void TearDown() override
    {
        client.reset();
        HxClock::useSystemClock();
        CloudTest::TearDown();
    }

    void writeVeltoParam(const QString& url, const QString& key = QString::fromLatin1(ClientKey))
    {
        root->writeFile(
            QStringLiteral("/HVX/var/velto.param"), (url + QLatin1Char('\n') + key + '\n').toUtf8());
    }

    // A new client from the parameter file as it is now.
    TestVeltoAPI* newClient()
    {
        client = std::make_unique<TestVeltoAPI>();
        ends = std::make_unique<VeltoEnds>(client.get());
        return client.get();
    }

    // Starts a request and waits for its end signal and for the client to be
    // idle again (its token released). False when either did not come.
    bool run(int mode, const QString& s1 = QString(), const QString& s2 = QString(),
        const QString& s3 = QString(), int waitMs = 30000)
    {
        if (!client)
            newClient();
        const int before = ends->ends.size();
        client->startDataRequest(mode, s1, s2, s3);
        return QTest::qWaitFor(
            [&] { return ends->ends.size() > before && !client->busy(); }, waitMs);
    }
    QString lastEnd() const { return ends->ends.isEmpty() ? QString() : ends->ends.last(); }

    // ---- Tables ------------------------------------------------------------

    static QList<QStringList> rowsIn(
        const QString& file, const QString& sql, const QVariantList& values = {})
    {
        QList<QStringList> rows;
        DB::getInstance()->selectQueryBase(file, sql, values, &rows);
        return rows;
    }
    static void execIn(const QString& file, const QString& sql, const QVariantList& values = {})
    {
        QList<QVariant> unused;
        ASSERT_TRUE(DB::getInstance()->execQueryBase(file, sql, values, &unused))
            << sql.toStdString();
    }
    // Local "yyyyMMddhhmmss" as seconds since 1970.
    static qint64 secsOf(const QString& text)
    {
        return QDateTime::fromString(text, QStringLiteral("yyyyMMddhhmmss")).toSecsSinceEpoch();
    }
    // The update times the service names for each kind.
    static QJsonObject updateTimes(const QList<QPair<int, QString>>& kinds)
    {
        QJsonArray list;
        for (const auto& k : kinds)
            list.append(QJsonObject{{"data_kind", k.first}, {"update_time", k.second}});
        return QJsonObject{{"action", "accept"}, {"set", QJsonObject{{"update_times", list}}}};
    }
    // An accepted reply whose member `name` is `value`.
    static QJsonObject replyWith(const QString& name, const QJsonValue& value)
    {
        return QJsonObject{{"action", "accept"}, {"set", QJsonObject{{name, value}}}};
    }

    // ---- Stamps ----------------------------------------------------------

    // One stamp row exactly as given (send 0 unless told).
    static void insertStamp(qint64 user, qint64 insertTime, qint64 date, qint64 stamptime,
        int kind, const QString& flag = QStringLiteral(" "), qint64 send = 0)
    {
        QList<QVariant> unused;
        ASSERT_TRUE(DB::getInstance()->execQueryBase(QStringLiteral("../DB/dakoku.db"),
            QStringLiteral("INSERT INTO dakoku (user_id, insert_datetime, date, stamptime, kubun, "
                           "flag, send) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {user, insertTime, date, stamptime, kind, flag, send}, &unused));
    }

    // `n` unsent clock-in stamps of the employees first, first + 1, ...,
    // stored one second apart an hour before now, in one transaction.
    static void insertUnsent(int n, int first = 1000)
    {
        const qint64 now = HxClock::currentSecs();
        const qint64 day = QDateTime(HxClock::now().date(), QTime(0, 0)).toSecsSinceEpoch();
        QList<DBStatement> statements;
        for (int i = 0; i < n; ++i) {
            const qint64 at = now - 3600 - n + i;
            statements << DBStatement{QStringLiteral("INSERT INTO dakoku (user_id, "
                                                     "insert_datetime, date, stamptime, kubun, "
                                                     "flag, send) VALUES (?, ?, ?, ?, 1, ' ', 0)"),
                {first + i, at, day, at}};
        }
        ASSERT_TRUE(DBTransaction::run(QStringLiteral("../DB/dakoku.db"), statements));
    }

    // (user_id, send) of every stamp row in storing order.
    static QList<QPair<qint64, qint64>> stampStates()
    {
        QList<QStringList> rows;
        DB::getInstance()->selectQueryBase(QStringLiteral("../DB/dakoku.db"),
            QStringLiteral("SELECT user_id, send FROM dakoku ORDER BY insert_datetime, rowid"), {},
            &rows);
        QList<QPair<qint64, qint64>> states;
        for (const QStringList& r : rows)
            states << qMakePair(r.value(0).toLongLong(), r.value(1).toLongLong());
        return states;
    }

    // The employees of every stamp the "/putStamp" requests carried, in order.
    QList<qint64> postedStampUsers(int fromRequest = 0) const
    {
        QList<qint64> users;
        const QList<QJsonObject> posts = fake->requests(QStringLiteral("putStamp"));
        for (int i = fromRequest; i < posts.size(); ++i) {
            const QJsonArray stamps = posts[i]
                                          .value(QStringLiteral("fields"))
                                          .toObject()
                                          .value(QStringLiteral("stamps"))
                                          .toArray();
            for (const QJsonValue& s : stamps)
                users << s.toObject().value(QStringLiteral("id_code")).toVariant().toLongLong();
        }
        return users;
    }

    static QList<qint64> range(qint64 first, int n)
    {
        QList<qint64> r;
        for (int i = 0; i < n; ++i)
            r << first + i;
        return r;
    }

    ModeGuard mode{XSystem::Velto};
    std::unique_ptr<TestVeltoAPI> client;
    std::unique_ptr<VeltoEnds> ends;
};
