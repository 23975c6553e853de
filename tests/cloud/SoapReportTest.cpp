// The Cloud client's card registration and terminal report against the fake
// service, and what happens to requests that arrive while another one runs.
#include "SoapClientSupport.h"

#include "CloudWarker.h"

#include <QJsonDocument>
#include <QThread>

namespace
{

using namespace soap_test;

void nothingToDownload()
{
    QList<QVariant> unused;
    ASSERT_TRUE(DB::getInstance()->execQueryBase(QStringLiteral("../DB/setting.db"),
        QStringLiteral("UPDATE data_update SET update_time = 2147483647"), {}, &unused));
}

qint64 day()
{
    return QDateTime(QDate(2024, 4, 1), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
}

class SoapReport : public SoapClientTest
{
protected:
    void SetUp() override
    {
        SoapClientTest::SetUp();
        nothingToDownload();
    }

    // Registers a card and waits for the one answer.
    QString registerCard(int id = 7, const QString& idm = QStringLiteral("0123456789ABCDEF"))
    {
        api();
        const int before = spies->idm.size();
        client->putUserIDm(id, idm, QStringLiteral("20240401083000"));
        if (!QTest::qWaitFor([&] { return spies->idm.size() > before; }, 30000))
            return QStringLiteral("no answer");
        return spies->idm.last().first().toString();
    }
};

struct Registration {
    const char* name;
    const char* operation; // the scripted operation
    const char* reply;
    const char* code;
    const char* lastText;
};

const Registration Registrations[] = {
    {"accepted", "PutUserIDm", R"({"action":"accept"})", "0", "非接触IDm・UID更新データ 送信完了"},
    {"refused", "PutUserIDm", R"({"action":"reject","result":-3})", "-3",
        "非接触IDm・UID更新データ 送信完了"},
    {"no answer", "PutUserIDm", R"({"action":"silence"})", "-9999",
        "非接触IDm・UID更新データ 送信失敗"},
    {"cut reply", "PutUserIDm", R"({"action":"truncated","after_bytes":150})", "-9999",
        "非接触IDm・UID更新データ 送信完了"},
    {"token without seed", "GetTokenSeed", R"({"action":"accept","omit":["seed"]})", "-9999",
        "非接触IDm・UID更新データ 送信中"},
    {"token refused", "GetTokenSeed", R"({"action":"reject","result":-7})", "-7",
        "非接触IDm・UID更新データ 送信中"},
};

TEST_F(SoapReport, ACardRegistrationReportsTheServicesAnswer)
{
    HttpClient::setDefaultNoProgressMs(1500);
    for (const Registration& r : Registrations) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(fake->clear());
        ASSERT_TRUE(fake->script(
            QString::fromLatin1(r.operation), QJsonDocument::fromJson(r.reply).object()));
        EXPECT_EQ(registerCard(), r.code);
        EXPECT_EQ(infoTexts().last(), QString::fromUtf8(r.lastText));
    }
}

TEST_F(SoapReport, ADeletedCardIsSentAsClear)
{
    EXPECT_EQ(registerCard(12, QStringLiteral("CLEAR")), "0");
    const QJsonObject user = fake->requests(QStringLiteral("PutUserIDm"))
                                 .value(0)
                                 .value("fields")
                                 .toObject()
                                 .value("users")
                                 .toArray()
                                 .first()
                                 .toObject();
    EXPECT_EQ(user.value("id_code").toString(), "000000012");
    EXPECT_EQ(user.value("idm").toString(), "CLEAR");
}

struct Refusal {
    const char* name;
    quint8 mode;
    const char* reply;
    const char* end;
};

const Refusal Refusals[] = {
    {"periodic, refused", 3, R"({"action":"reject","result":-3})", "all 3 failed"},
    {"periodic, cut", 3, R"({"action":"truncated","after_bytes":100})", "all 3 failed"},
    {"periodic, no result", 3, R"({"action":"accept","omit":["result"]})", "all 3 failed"},
    {"send unsent, refused", 4, R"({"action":"reject","result":-3})", "dakoku -3 3"},
    {"full update, refused", 1, R"({"action":"reject","result":-8})", "all 1 failed"},
};

TEST_F(SoapReport, ATerminalReportTheServiceRefusedEndsTheRequestAsFailed)
{
    for (const Refusal& r : Refusals) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(fake->clear());
        QList<QVariant> unused;
        ASSERT_TRUE(DB::getInstance()->execQueryBase(
            Dakoku, QStringLiteral("DELETE FROM dakoku"), {}, &unused));
        insertStamps(unsentStamps(3, day()));
        ASSERT_TRUE(fake->script(
            QStringLiteral("PutHalvernInfo"), QJsonDocument::fromJson(r.reply).object()));
        const int all = api().busy() ? -1 : spies->all.size();
        const int dakoku = spies->dakoku.size();
        ASSERT_TRUE(runDataRequest(r.mode));
        const QString end = spies->dakoku.size() > dakoku
            ? QStringLiteral("dakoku %1 %2")
                  .arg(spies->dakoku.last().at(0).toString())
                  .arg(spies->dakoku.last().at(1).toInt())
            : QStringLiteral("all ") + lastAllUpdate();
        EXPECT_EQ(end, r.end);
        EXPECT_EQ(spies->all.size() + spies->dakoku.size(), all + dakoku + 1);
        EXPECT_EQ(infoTexts().last(), "ハルバーン状態 送信失敗");
        // The stamps the service accepted keep their mark.
        for (const Row& row : stampRows())
            EXPECT_GT(row.send, 1) << row.user;
    }
}

TEST_F(SoapReport, ADataRequestWhileOneRunsIsRefusedAndTheRunningOneEndsOnItsOwn)
{
    insertStamps(unsentStamps(3, day()));
    api().startDataRequest(1);
    ASSERT_TRUE(client->busy());
    client->startDataRequest(3);
    ASSERT_EQ(spies->all.size(), 1);
    EXPECT_EQ(lastAllUpdate(), "3 failed");
    client->startDataRequest(4);
    ASSERT_EQ(spies->dakoku.size(), 1);
    EXPECT_EQ(spies->dakoku.first().at(0).toString(), "-9999");
    EXPECT_EQ(spies->dakoku.first().at(1).toInt(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spies->all.size() == 2; }, 30000));
    EXPECT_EQ(lastAllUpdate(), "1 success");
    EXPECT_FALSE(client->busy());
}

TEST_F(SoapReport, ACardRegisteredDuringADataRequestWaitsForItsEnd)
{
    insertStamps(unsentStamps(250, day()));
    // Record the order in which the two answers arrive.
    QStringList order;
    api();
    QObject::connect(client.get(), &CloudAPI::allUpdateFinish, client.get(),
        [&](int mode, const QString& option) {
            order << QStringLiteral("all %1 %2").arg(mode).arg(option);
        });
    QObject::connect(client.get(), &CloudAPI::finishedPutUserIDm, client.get(),
        [&](const QString& code) { order << QStringLiteral("idm %1").arg(code); });
    client->startDataRequest(3);
    client->putUserIDm(7, QStringLiteral("0123456789ABCDEF"), QStringLiteral("20240401083000"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, 30000));
    EXPECT_EQ(order, (QStringList{"all 3 success", "idm 0"}));
    const QStringList ops = operations();
    EXPECT_EQ(ops.last(), "PutUserIDm");
    EXPECT_EQ(ops.count("PutHalvernInfo"), 1);
    EXPECT_LT(ops.indexOf("PutHalvernInfo"), ops.indexOf("PutUserIDm"));
    for (const Row& r : stampRows())
        EXPECT_GT(r.send, 1) << r.user;
}

TEST_F(SoapReport, ADataRequestAskedForDuringARegistrationRunsAfterIt)
{
    ASSERT_TRUE(fake->script(
        QStringLiteral("PutUserIDm"), QJsonObject{{"action", "accept"}, {"delay_ms", 500}}));
    QStringList order;
    api();
    QObject::connect(client.get(), &CloudAPI::allUpdateFinish, client.get(),
        [&](int mode, const QString& option) {
            order << QStringLiteral("all %1 %2").arg(mode).arg(option);
        });
    QObject::connect(client.get(), &CloudAPI::finishedPutUserIDm, client.get(),
        [&](const QString& code) { order << QStringLiteral("idm %1").arg(code); });
    client->putUserIDm(7, QStringLiteral("0123456789ABCDEF"), QStringLiteral("20240401083000"));
    client->startDataRequest(3);
    EXPECT_TRUE(client->busy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, 30000));
    EXPECT_EQ(order, (QStringList{"idm 0", "all 3 success"}));
    EXPECT_EQ(operations().mid(0, 2), (QStringList{"GetTokenSeed", "PutUserIDm"}));
}

TEST_F(SoapReport, ThroughTheProxyASecondRequestIsRefusedInTheMainThread)
{
    insertStamps(unsentStamps(3, day()));
    // A client in a worker thread, as the terminal runs it.
    auto* worker = new TestCloudAPI;
    {
        CloudWarker proxy(worker);
        QSignalSpy all(&proxy, &CloudWarker::allUpdateFinish);
        QList<QThread*> threads;
        QObject::connect(&proxy, &CloudWarker::allUpdateFinish, &proxy,
            [&](int, const QString&) { threads << QThread::currentThread(); });
        proxy.startDataRequest(3);
        proxy.startDataRequest(3);
        ASSERT_TRUE(QTest::qWaitFor([&] { return all.size() == 2; }, 30000));
        EXPECT_EQ(all.at(0).at(1).toString(), "failed");
        EXPECT_EQ(all.at(1).at(1).toString(), "success");
        for (QThread* t : threads)
            EXPECT_EQ(t, QThread::currentThread());
        EXPECT_EQ(fake->requests(QStringLiteral("PutHalvernInfo")).size(), 1);
        EXPECT_EQ(worker->httpClient()->thread(), proxy.workerThread());
    }
    delete worker;
}

} // namespace
