#pragma once

// The Cloud client (CloudAPI) against the fake SOAP service: a client on the
// test's own thread, pointed at the fake through cloud.param, with a record
// of its signals, and the stamp rows a test lays out and reads back.

#include "CloudAPI.h"
#include "CloudTestSupport.h"
#include "DB.h"
#include "DBTransaction.h"
#include "HxClock.h"
#include "ModeGuard.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSqlQuery>
#include <memory>

// The client with its constructor reachable, living on the test's thread
// (the worker-thread proxy is tested on its own).
class TestCloudAPI : public CloudAPI
{
public:
    TestCloudAPI()
        : CloudAPI(nullptr)
    {
    }
    HttpClient* httpClient() const { return http; }
};

namespace soap_test
{

const QString ClientKey = QStringLiteral("HXTEST0001");
// The fake's own default token parameter.
const QString TokenParam = QStringLiteral("HxSimTokenParam");
const QString Dakoku = QStringLiteral("../DB/dakoku.db");

inline QString md5Hex(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// One stamp row as a test lays it out.
struct Stamp {
    int user = 1;
    qint64 date = 0; // business date (local midnight)
    qint64 stamptime = 0;
    int kubun = 1;
    QString flag = QStringLiteral(" ");
    qint64 send = 0;
    qint64 inserted = 0;
};

// Inserts the rows in one transaction, in the order given (their insert
// order is the order of the list).
inline void insertStamps(const QList<Stamp>& stamps)
{
    ASSERT_TRUE(DBTransaction::run(Dakoku, [&](QSqlQuery& q) {
        for (const Stamp& s : stamps) {
            if (!DBTransaction::exec(q,
                    QStringLiteral("INSERT INTO dakoku (user_id, insert_datetime, date, stamptime, "
                                   "kubun, flag, send) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {s.user, s.inserted, s.date, s.stamptime, s.kubun, s.flag, s.send}))
                return false;
        }
        return true;
    }));
}

// n unsent clock-ins of users 1001, 1002, ... on one day, inserted a second
// apart, oldest first.
inline QList<Stamp> unsentStamps(int n, qint64 day)
{
    QList<Stamp> stamps;
    for (int i = 0; i < n; ++i) {
        Stamp s;
        s.user = 1001 + i;
        s.date = day;
        s.stamptime = day + 8 * 3600 + i;
        s.inserted = day + 8 * 3600 + i;
        stamps << s;
    }
    return stamps;
}

// rowid, user_id, flag, send of every stamp row in insert order.
struct Row {
    qint64 rowid = 0;
    int user = 0;
    QString flag;
    qint64 send = 0;
};

inline QList<Row> stampRows()
{
    QList<QStringList> rows;
    DB::getInstance()->selectQueryBase(Dakoku,
        QStringLiteral(
            "SELECT rowid, user_id, flag, send FROM dakoku ORDER BY insert_datetime, rowid"),
        {}, &rows);
    QList<Row> out;
    for (const QStringList& r : rows)
        out.append(
            {r.value(0).toLongLong(), r.value(1).toInt(), r.value(2), r.value(3).toLongLong()});
    return out;
}

// The user ids of every stamp the requests carried, in order.
inline QList<int> sentUsers(const QList<QJsonObject>& putStampRequests)
{
    QList<int> users;
    for (const QJsonObject& e : putStampRequests) {
        const QJsonValue stamps
            = e.value(QStringLiteral("fields")).toObject().value(QStringLiteral("stamps"));
        const QJsonArray list = stamps.isArray() ? stamps.toArray() : QJsonArray{stamps};
        for (const QJsonValue& s : list)
            users << s.toObject().value(QStringLiteral("id_code")).toString().toInt();
    }
    return users;
}

} // namespace soap_test

// A fresh root and fake, Cloud mode, cloud.param pointing at the fake, and a
// Cloud client made on first use (after the test has laid out what the
// constructor reads).
class SoapClientTest : public CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        mode.emplace(XSystem::Cloud);
        writeCloudParam(fake->cloudUrl(), soap_test::ClientKey, soap_test::TokenParam);
    }
    void TearDown() override
    {
        spies.reset();
        client.reset();
        mode.reset();
        HxClock::useSystemClock();
        CloudTest::TearDown();
    }

    void writeCloudParam(const QString& url, const QString& key, const QString& param)
    {
        root->writeFile(QStringLiteral("/HVX/var/cloud.param"),
            QStringLiteral("%1\n%2\n%3\n").arg(url, key, param).toUtf8());
    }

    struct Spies {
        explicit Spies(CloudAPI* api)
            : all(api, &CloudAPI::allUpdateFinish)
            , dakoku(api, &CloudAPI::finishedDakokuSending)
            , idm(api, &CloudAPI::finishedPutUserIDm)
            , service(api, &CloudAPI::finishedGetServiceName)
            , version(api, &CloudAPI::finishedFirmwareVersion)
            , firmware(api, &CloudAPI::finishedGetFirmware)
            , info(api, &CloudAPI::apiInfo)
        {
        }
        QSignalSpy all;
        QSignalSpy dakoku;
        QSignalSpy idm;
        QSignalSpy service;
        QSignalSpy version;
        QSignalSpy firmware;
        QSignalSpy info;
    };

    TestCloudAPI& api()
    {
        if (!client) {
            client = std::make_unique<TestCloudAPI>();
            spies = std::make_unique<Spies>(client.get());
        }
        return *client;
    }

    // The end signals of data requests so far (both kinds).
    int ends() const { return spies ? spies->all.size() + spies->dakoku.size() : 0; }

    // Starts a data request and waits for its one end signal; false when none
    // came in time.
    bool runDataRequest(quint8 dataMode, int waitMs = 60000)
    {
        api();
        const int before = ends();
        client->startDataRequest(dataMode);
        return QTest::qWaitFor([&] { return ends() > before; }, waitMs);
    }

    // The last allUpdateFinish as "mode option".
    QString lastAllUpdate() const
    {
        if (!spies || spies->all.isEmpty())
            return QString();
        const QList<QVariant> args = spies->all.last();
        return QStringLiteral("%1 %2").arg(args.at(0).toInt()).arg(args.at(1).toString());
    }

    QStringList infoTexts() const
    {
        QStringList texts;
        if (spies) {
            for (const QList<QVariant>& args : spies->info)
                texts << args.at(1).toString();
        }
        return texts;
    }

    // The operations the fake received, in order.
    QStringList operations() const
    {
        QStringList ops;
        for (const QJsonObject& e : fake->requests())
            ops << e.value(QStringLiteral("operation")).toString();
        return ops;
    }

    std::optional<ModeGuard> mode;
    std::unique_ptr<TestCloudAPI> client;
    std::unique_ptr<Spies> spies;
};
