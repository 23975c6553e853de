// The Cloud client's SOAP frame against the fake service: the request bodies
// as the service receives them, the token, where the parameters come from,
// and what never reaches a log line.
#include "SoapClientSupport.h"

#include "DBMaster.h"
#include "DBSetting.h"
#include "XSystem.h"

namespace
{

using namespace soap_test;

const QString Seed = QStringLiteral("0123456789abcdef");
const QString Head = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Header></soap:Header>"
    "<soap:Body>");
const QString Tail = QStringLiteral("</soap:Body></soap:Envelope>");

qint64 localMidnight(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
}

// Nothing the fake serves is newer than what the terminal has, so data
// requests run without downloads.
void nothingToDownload()
{
    QList<QVariant> unused;
    ASSERT_TRUE(DB::getInstance()->execQueryBase(QStringLiteral("../DB/setting.db"),
        QStringLiteral("UPDATE data_update SET update_time = 2147483647"), {}, &unused));
}

void setTextSetting(const QString& jname, const QString& value)
{
    QList<QVariant> unused;
    ASSERT_TRUE(DB::getInstance()->execQueryBase(QStringLiteral("../DB/setting.db"),
        QStringLiteral("UPDATE setting SET value = ? WHERE jname = ?"), {value, jname}, &unused));
}

class SoapFrame : public SoapClientTest
{
protected:
    void SetUp() override
    {
        SoapClientTest::SetUp();
        nothingToDownload();
        // Every seed is the same, so every token is known.
        ASSERT_TRUE(fake->setDefault(QStringLiteral("GetTokenSeed"),
            QJsonObject{{"action", "accept"}, {"set", QJsonObject{{"seed", Seed}}}}));
        ASSERT_TRUE(fake->checkTokens(true));
    }

    QString url() const { return fake->cloudUrl(); }
    QString token() const { return md5Hex(TokenParam + Seed); }

    QString body(const QString& op, int index = 0) const
    {
        return fake->requests(op).value(index).value(QStringLiteral("body")).toString();
    }
};

TEST_F(SoapFrame, TheTokenRequestCarriesOnlyTheClientKey)
{
    ASSERT_TRUE(runDataRequest(3));
    const QString expected = Head + QStringLiteral("<GetTokenSeed xmlns=\"%1\">").arg(url())
        + QStringLiteral("<client_unique_key>HXTEST0001</client_unique_key></GetTokenSeed>") + Tail;
    EXPECT_EQ(body(QStringLiteral("GetTokenSeed")), expected);
    const QJsonObject headers
        = fake->requests(QStringLiteral("GetTokenSeed")).value(0).value("headers").toObject();
    EXPECT_EQ(headers.value("Content-Type").toString(), "text/xml; charset=utf-8");
    EXPECT_EQ(headers.value("SOAPAction").toString(), "\"" + url() + "/GetTokenSeed\"");
}

TEST_F(SoapFrame, TheTokenIsTheMd5OfTheParameterAndTheSeed)
{
    ASSERT_TRUE(runDataRequest(3));
    const QList<QJsonObject> report = fake->requests(QStringLiteral("PutHalvernInfo"));
    ASSERT_EQ(report.size(), 1);
    EXPECT_EQ(report.first().value("fields").toObject().value("token").toString(),
        md5Hex(TokenParam + Seed));
    EXPECT_EQ(report.first().value("fields").toObject().value("token").toString().size(), 32);
    EXPECT_TRUE(report.first().value("token_ok").toBool());
}

TEST_F(SoapFrame, EveryOperationGetsAFreshTokenTheServiceAccepts)
{
    ASSERT_TRUE(fake->clear(QStringLiteral("GetTokenSeed")));
    insertStamps(unsentStamps(3, localMidnight(2024, 4, 1)));
    ASSERT_TRUE(runDataRequest(3));
    ASSERT_EQ(lastAllUpdate(), "3 success");
    int operations = 0;
    for (const QJsonObject& e : fake->requests()) {
        if (e.value("operation").toString() == "GetTokenSeed")
            continue;
        ++operations;
        SCOPED_TRACE(e.value("operation").toString().toStdString());
        EXPECT_TRUE(e.value("token_ok").toBool());
        EXPECT_TRUE(e.value("problems").toArray().isEmpty());
    }
    EXPECT_EQ(operations, 3); // PutStampRaw, GetHalvernDataUpdateTime, PutHalvernInfo
}

TEST_F(SoapFrame, StampBatchBodyIsTokenKeyAndStampsInTheirUploadForm)
{
    const qint64 day = localMidnight(2024, 4, 1);
    QList<Stamp> stamps;
    // kind 1 at 08:30:05; a clock-out at 01:30 filed under the day before;
    // four-digit kinds; every flag code.
    stamps << Stamp{7, day, day + 8 * 3600 + 30 * 60 + 5, 1, " ", 0, day + 1};
    stamps << Stamp{8, day, day + 25 * 3600 + 30 * 60, 102, "D", 0, day + 2};
    stamps << Stamp{9, day, day + 9 * 3600, 4012, "A", 0, day + 3};
    stamps << Stamp{10, day, day + 10 * 3600, 2001, "C", 0, day + 4};
    stamps << Stamp{11, day, day + 11 * 3600, 103, "S", 0, day + 5};
    insertStamps(stamps);
    ASSERT_TRUE(runDataRequest(3));
    const QString expected = Head + QStringLiteral("<PutStampRaw xmlns=\"%1\">").arg(url())
        + QStringLiteral("<token>%1</token><client_unique_key>HXTEST0001</client_unique_key>")
              .arg(token())
        + QStringLiteral("<stamps>"
                         "<StampRaw><id_code>7</id_code><kubun>001</kubun>"
                         "<stamptime>20240401083005</stamptime><flag>0</flag></StampRaw>"
                         "<StampRaw><id_code>8</id_code><kubun>102</kubun>"
                         "<stamptime>20240401253000</stamptime><flag>3</flag></StampRaw>"
                         "<StampRaw><id_code>9</id_code><kubun>4012</kubun>"
                         "<stamptime>20240401090000</stamptime><flag>1</flag></StampRaw>"
                         "<StampRaw><id_code>10</id_code><kubun>2001</kubun>"
                         "<stamptime>20240401100000</stamptime><flag>2</flag></StampRaw>"
                         "<StampRaw><id_code>11</id_code><kubun>103</kubun>"
                         "<stamptime>20240401110000</stamptime><flag>6</flag></StampRaw>"
                         "</stamps></PutStampRaw>")
        + Tail;
    EXPECT_EQ(body(QStringLiteral("PutStampRaw")), expected);
    EXPECT_EQ(fake->requests(QStringLiteral("PutStampRaw"))
                  .value(0)
                  .value("headers")
                  .toObject()
                  .value("SOAPAction")
                  .toString(),
        "\"" + url() + "/PutStampRaw\"");
}

TEST_F(SoapFrame, CardRegistrationBodyPadsTheEmployeeToNineDigits)
{
    QSignalSpy& done = (api(), spies->idm);
    client->putUserIDm(7, QStringLiteral("0123456789ABCDEF"), QStringLiteral("20240401083000"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 1; }, 20000));
    EXPECT_EQ(done.first().first().toString(), "0");
    const QString expected = Head + QStringLiteral("<PutUserIDm xmlns=\"%1\">").arg(url())
        + QStringLiteral("<client_unique_key>HXTEST0001</client_unique_key><token>%1</token>"
                         "<users><UserIDm><id_code>000000007</id_code>"
                         "<idm>0123456789ABCDEF</idm><idm_update_time>20240401083000"
                         "</idm_update_time></UserIDm></users></PutUserIDm>")
              .arg(token())
        + Tail;
    EXPECT_EQ(body(QStringLiteral("PutUserIDm")), expected);
}

TEST_F(SoapFrame, TerminalReportBodyHoldsKeyedSettingsAndStampStatistics)
{
    // A settings table of four rows: two reported (one unset), one only the
    // terminal uses, one without an item key.
    QList<QVariant> unused;
    const QString settingDb = QStringLiteral("../DB/setting.db");
    ASSERT_TRUE(DB::getInstance()->execQueryBase(
        settingDb, QStringLiteral("DELETE FROM setting"), {}, &unused));
    ASSERT_TRUE(DB::getInstance()->execQueryBase(settingDb,
        QStringLiteral("INSERT INTO setting (item, value, jname) VALUES "
                       "('tokei_hyouji', 1, '時計表示'), ('ntp_use', 1, 'NTPサーバーを使用'), "
                       "('backlight_jikan', -1, 'バックライト点灯時間'), "
                       "('', 731468, 'マスターモード暗証番号')"),
        {}, &unused));
    // 3 unsent stamps on 2 and 3 April, 10 uploaded from 25 March on.
    QList<Stamp> stamps;
    for (int i = 0; i < 3; ++i) {
        const qint64 day = localMidnight(2024, 4, 2 + (i > 0));
        stamps << Stamp{1, day, day + 3600, 1, " ", 0, day + i};
    }
    for (int i = 0; i < 10; ++i) {
        const qint64 day = localMidnight(2024, 3, 25) + (i / 2) * 86400;
        stamps << Stamp{2, day, day + 3600, 1, " ", 1711000000, day + i};
    }
    insertStamps(stamps);
    // The resend of everything changes no send state, so the report sees
    // the rows as laid out.
    ASSERT_TRUE(runDataRequest(5));
    const auto entry = [](const QString& name, const QString& value) {
        return QStringLiteral("<HalvernSetting><name>%1</name><value>%2</value></HalvernSetting>")
            .arg(name, value);
    };
    const QString expected = Head + QStringLiteral("<PutHalvernInfo xmlns=\"%1\">").arg(url())
        + QStringLiteral("<client_unique_key>HXTEST0001</client_unique_key><token>%1</token>"
                         "<version>%2</version><settings>")
              .arg(token(), XSystem::applicationVersion())
        + entry("tokei_hyouji", "1") + entry("backlight_jikan", "-1") + entry("stamp_count", "13")
        + entry("unsent_stamp_count", "3") + entry("sent_stamp_count", "10")
        + entry("oldest_stamp_date", "20240325") + entry("newest_stamp_date", "20240403")
        + entry("unsent_oldest_stamp_date", "20240402")
        + entry("unsent_newest_stamp_date", "20240403")
        + entry("sent_oldest_stamp_date", "20240325") + entry("sent_newest_stamp_date", "20240329")
        + QStringLiteral("</settings></PutHalvernInfo>") + Tail;
    EXPECT_EQ(body(QStringLiteral("PutHalvernInfo")), expected);
    EXPECT_TRUE(XSystem::applicationVersion().endsWith("-C"));
}

TEST_F(SoapFrame, AReportOfAnEmptyStampTableHasCountsAndNoDates)
{
    ASSERT_TRUE(runDataRequest(3));
    const QString report = body(QStringLiteral("PutHalvernInfo"));
    EXPECT_TRUE(report.contains("<name>stamp_count</name><value>0</value>"));
    EXPECT_TRUE(report.contains("<name>unsent_stamp_count</name><value>0</value>"));
    EXPECT_TRUE(report.contains("<name>sent_stamp_count</name><value>0</value>"));
    EXPECT_FALSE(report.contains("stamp_date"));
    EXPECT_FALSE(report.contains("<name>ntp_use</name>"));
    EXPECT_FALSE(report.contains("<name>port_number</name>"));
}

// ---- Where the parameters come from ---------------------------------------------------

class SoapParameters : public SoapClientTest
{
protected:
    void SetUp() override
    {
        SoapClientTest::SetUp();
        nothingToDownload();
    }

    // The client key and token verdict of the first operation after a token.
    QJsonObject firstOperation()
    {
        for (const QJsonObject& e : fake->requests()) {
            if (e.value("operation").toString() != "GetTokenSeed")
                return e;
        }
        return {};
    }
};

TEST_F(SoapParameters, AnEmptyServiceUrlLineUsesTheDefaultUrlRow)
{
    setTextSetting(QStringLiteral("クラウド既定URL"), fake->cloudUrl());
    writeCloudParam(QString(), ClientKey, TokenParam);
    ASSERT_TRUE(runDataRequest(3));
    EXPECT_EQ(lastAllUpdate(), "3 success");
    EXPECT_EQ(fake->requests(QStringLiteral("PutHalvernInfo")).size(), 1);
}

TEST_F(SoapParameters, AnEmptyTokenParameterLineUsesTheTokenParameterRow)
{
    FakeAttendance::Options options;
    options.tokenParam = QStringLiteral("RowParam1234567");
    startFake(options);
    mode.emplace(XSystem::Cloud);
    nothingToDownload();
    ASSERT_TRUE(fake->checkTokens(true));
    setTextSetting(QStringLiteral("クラウドトークンパラメータ"), options.tokenParam);
    writeCloudParam(fake->cloudUrl(), ClientKey, QString());
    ASSERT_TRUE(runDataRequest(3));
    EXPECT_EQ(lastAllUpdate(), "3 success");
    EXPECT_TRUE(firstOperation().value("token_ok").toBool());
}

TEST_F(SoapParameters, AnEmptyClientKeyLineIsMadeFromTheRowsAndTheSerialNumber)
{
    struct Case {
        const char* name;
        const char* eeprom; // nullptr: the stand-in's own serial 00012345
        const char* key;
    };
    const Case cases[] = {
        {"serial 00012345", nullptr, "ABCDE12345"},
        {"short serial", "SN=42\n", "ABCDE00042"},
        {"no serial", "ERROR\n", "TESTKEY99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fake->clearLog());
        client.reset();
        spies.reset();
        setTextSetting(QStringLiteral("クラウドキー接頭辞"), QStringLiteral("ABCDE"));
        setTextSetting(QStringLiteral("クラウドテストキー"), QStringLiteral("TESTKEY99"));
        QFile::remove(root->path(QStringLiteral("/sim/eeprom")));
        if (c.eeprom)
            root->writeFile(QStringLiteral("/sim/eeprom"), c.eeprom);
        writeCloudParam(fake->cloudUrl(), QString(), TokenParam);
        ASSERT_TRUE(runDataRequest(3));
        EXPECT_EQ(firstOperation().value("fields").toObject().value("client_unique_key").toString(),
            c.key);
        EXPECT_EQ(api().clientKey(), c.key);
    }
}

TEST_F(SoapParameters, NoLogLineShowsTheClientKeyTheSeedOrTheToken)
{
    ASSERT_TRUE(fake->setDefault(QStringLiteral("GetTokenSeed"),
        QJsonObject{{"action", "accept"}, {"set", QJsonObject{{"seed", Seed}}}}));
    LogCapture logs;
    insertStamps(unsentStamps(2, localMidnight(2024, 4, 1)));
    ASSERT_TRUE(runDataRequest(3));
    QSignalSpy& done = spies->idm;
    client->putUserIDm(7, QStringLiteral("0123456789ABCDEF"), QStringLiteral("20240401083000"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 1; }, 20000));
    const QString secretToken = md5Hex(TokenParam + Seed);
    QStringList lines = logs.stderrLines();
    for (const QByteArray& l : logs.syslogLines())
        lines << QString::fromUtf8(l);
    ASSERT_FALSE(lines.isEmpty());
    bool keyLineSeen = false;
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_FALSE(line.contains(ClientKey));
        EXPECT_FALSE(line.contains(Seed));
        EXPECT_FALSE(line.contains(secretToken));
        EXPECT_FALSE(line.contains(TokenParam));
        keyLineSeen = keyLineSeen || line.contains(QStringLiteral("クラウドKEY:"));
    }
    EXPECT_TRUE(keyLineSeen);
}

} // namespace
