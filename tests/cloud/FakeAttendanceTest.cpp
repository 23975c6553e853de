// The fake attendance services themselves: every operation the service
// clients use is answered in the form their readers expect, tokens are
// checked, scripts change the replies and the log shows what arrived.
#include "CloudTestSupport.h"

#include "QtJson.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <functional>

namespace
{

const QString kTokenParam = QStringLiteral("ParamForTests01");

class FakeAttendanceTest : public CloudTest
{
protected:
    void SetUp() override
    {
        FakeAttendance::Options options;
        options.tokenParam = kTokenParam;
        startFake(options);
    }

    // One SOAP operation as the Cloud client frames it; the reply's text.
    QByteArray soap(Probe& probe, const QString& op, const QString& children, int* ret = nullptr)
    {
        const QString url = fake->cloudUrl();
        const QString body = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Header></soap:Header>"
            "<soap:Body><%1 xmlns=\"%2\">%3</%1></soap:Body></soap:Envelope>")
                                 .arg(op, url, children);
        const int r = probe.request(HttpClient::Post, url,
            {QStringLiteral("Content-Type: text/xml; charset=utf-8"),
                QStringLiteral("SOAPAction: \"%1/%2\"").arg(url, op)},
            body);
        if (ret)
            *ret = r;
        return probe.data();
    }

    // A Cloud operation with a fresh token, as every operation gets one.
    QByteArray soapWithToken(Probe& probe, const QString& op, const QString& extra = QString())
    {
        const QString seed = firstText(
            soap(probe, "GetTokenSeed", "<client_unique_key>KEY</client_unique_key>"), "seed");
        const QString token = QString::fromLatin1(
            QCryptographicHash::hash((kTokenParam + seed).toUtf8(), QCryptographicHash::Md5)
                .toHex());
        return soap(probe, op,
            QStringLiteral("<client_unique_key>KEY</client_unique_key><token>%1</token>%2")
                .arg(token, extra));
    }

    // One JSON operation as the Velto client frames it; the parsed reply.
    QVariantMap json(Probe& probe, const QString& path, const QString& body, int* ret = nullptr)
    {
        const int r = probe.request(HttpClient::Post, fake->veltoUrl() + path,
            {QStringLiteral("Content-Type: application/json; charset=utf-8")}, body);
        if (ret)
            *ret = r;
        bool ok = false;
        const QVariant v = QtJson::parse(QString::fromUtf8(probe.data()), ok);
        EXPECT_TRUE(ok) << probe.data().toStdString();
        return v.toMap();
    }

    QString veltoToken(Probe& probe)
    {
        return json(probe, "getToken", R"({"client_key":"KEY"})").value("token").toString();
    }

    // Every element local name in the document.
    static QStringList names(const QByteArray& xml)
    {
        QStringList found;
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement)
                found << reader.name().toString();
        }
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
        return found;
    }

    static QString firstText(const QByteArray& xml, const QString& name)
    {
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
                return reader.readElementText();
        }
        return QString();
    }
};

} // namespace

TEST_F(FakeAttendanceTest, EverySoapOperationIsAnsweredWithTheElementsItsReaderNeeds)
{
    struct Case {
        const char* op;
        QStringList needed;
    };
    const Case cases[] = {
        {"GetTokenSeed", {"seed"}},
        {"PutStampRaw", {}},
        {"PutUserIDm", {}},
        {"PutHalvernInfo", {}},
        {"GetHalvernDataUpdateTime", {"data_kind", "count", "update_time"}},
        {"GetHalvernUser", {"id_code", "name", "group_code", "idm"}},
        {"GetGroupMaster", {"group_code", "name"}},
        {"GetHalvernPanel", {"button_code", "kubun", "name", "need_mastercard", "touch_caption"}},
        {"GetHalvernChime", {"HalvernChime", "name", "value"}},
        {"GetHalvernShift", {"shifts", "id_code", "Shift", "kinku_code", "date"}},
        {"GetKinkuMaster", {"KinkuMaster", "kinku_code", "name", "name_s", "holiday"}},
        {"GetHalvernShoukai",
            {"title", "labels", "string", "HalvernShoukai", "id_code", "message"}},
        {"GetHalvernAlert",
            {"HalvernAlert", "id_code", "Alert", "alert_code", "key", "level", "type", "message"}},
        {"GetHalvernBulletin", {"string"}},
        {"GetHalvernSetting", {"name", "value"}},
        {"GetCommCycle", {"start_sec", "cycle_sec", "unserviced_start", "unserviced_end"}},
        {"GetServiceName", {"service_name"}},
        {"GetFirmwareVersion", {"version", "size", "hash"}},
        {"GetFirmwareFile", {"firmware_data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        freshCase();
        Probe probe;
        const QByteArray reply = QString::fromLatin1(c.op) == "GetTokenSeed"
            ? soap(probe, c.op, "<client_unique_key>KEY</client_unique_key>")
            : soapWithToken(probe, c.op);
        EXPECT_EQ(firstText(reply, "result"), QStringLiteral("0"));
        const QStringList found = names(reply);
        for (const QString& n : c.needed)
            EXPECT_TRUE(found.contains(n)) << n.toStdString();
        const QJsonObject seen = fake->requests(c.op).value(0);
        EXPECT_EQ(seen["service"].toString(), QStringLiteral("cloud"));
        EXPECT_TRUE(seen["problems"].toArray().isEmpty());
        if (QString::fromLatin1(c.op) != "GetTokenSeed") {
            EXPECT_TRUE(seen["token_ok"].toBool());
        }
    }
}

TEST_F(FakeAttendanceTest, EveryJsonOperationIsAnsweredWithTheMembersItsReaderNeeds)
{
    struct Case {
        const char* path;
        QStringList members;
        QString listMember;
        QStringList itemMembers;
    };
    const Case cases[] = {
        {"/releaseToken", {}, "", {}},
        {"/putStamp", {}, "", {}},
        {"/putUserIDm", {}, "", {}},
        {"/putHalvernInfo", {}, "", {}},
        {"/getHalvernDataUpdateTime", {}, "update_times", {"data_kind", "update_time"}},
        {"/getHalvernUser", {}, "users",
            {"id_code", "name", "group_no", "idm_no", "idm_update_time"}},
        {"/getHalvernGroup", {}, "groups", {"no", "name"}},
        {"/getHalvernPanel", {}, "panels",
            {"cd", "name", "kubun", "touch_caption", "need_mastercard"}},
        {"/getHalvernBulletin", {"bulletins"}, "", {}},
        {"/getHalvernUnyou", {}, "unyous", {"key", "value", "update_time"}},
        {"/getHalvernChime", {}, "chimes", {"key", "value", "update_time"}},
        {"/getHalvernAlert", {}, "datas", {"id_code", "alerts"}},
        {"/getHalvernCommCycle", {"comm_mmss", "comm_cycle"}, "", {}},
        {"/getServiceName", {"service_name"}, "", {}},
        {"/getHalvernFirmwareInfo", {"version", "size", "hash", "url"}, "", {}},
        {"/getHalvernShoukai", {"master", "data"}, "", {}},
        {"/getHalvernShift", {"shifts"}, "", {}},
        {"/getMsKinkuThumbnail", {}, "kinkus",
            {"code", "name", "name_s", "is_koukyuu", "hyoujun_start", "hyoujun_end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        freshCase();
        Probe probe;
        const QString token = veltoToken(probe);
        ASSERT_FALSE(token.isEmpty());
        const QVariantMap reply = json(probe, c.path,
            QStringLiteral(R"({"client_key":"KEY","token":"%1","id_code":1})").arg(token));
        EXPECT_EQ(reply.value("result").toInt(), 0);
        EXPECT_TRUE(reply.contains("result"));
        for (const QString& m : c.members)
            EXPECT_TRUE(reply.contains(m)) << m.toStdString();
        if (!c.listMember.isEmpty()) {
            const QVariantList items = reply.value(c.listMember).toList();
            ASSERT_FALSE(items.isEmpty());
            for (const QString& m : c.itemMembers)
                EXPECT_TRUE(items[0].toMap().contains(m)) << m.toStdString();
        }
        const QJsonObject seen = fake->requests(QString::fromLatin1(c.path).mid(1)).value(0);
        EXPECT_TRUE(seen["problems"].toArray().isEmpty());
        // The service URL ends in a slash and the path starts with one.
        EXPECT_TRUE(seen["path"].toString().contains(QLatin1String("//")));
        EXPECT_TRUE(seen["token_ok"].toBool());
    }
}

TEST_F(FakeAttendanceTest, TheDefaultDataServesAWholeTerminal)
{
    Probe probe;
    // Updates: every downloadable kind, in the form each client reads.
    const QByteArray cloudUpdate = soapWithToken(probe, "GetHalvernDataUpdateTime");
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)")
                    .match(firstText(cloudUpdate, "update_time"))
                    .hasMatch());
    EXPECT_EQ(names(cloudUpdate).count("data_kind"), 9);
    const QString token = veltoToken(probe);
    const QString body = QStringLiteral(R"({"client_key":"KEY","token":"%1"})").arg(token);
    const QVariantList updates
        = json(probe, "/getHalvernDataUpdateTime", body).value("update_times").toList();
    QList<int> kinds;
    for (const QVariant& u : updates) {
        kinds << u.toMap().value("data_kind").toInt();
        EXPECT_TRUE(QRegularExpression(R"(^\d{14}$)")
                        .match(u.toMap().value("update_time").toString())
                        .hasMatch());
    }
    EXPECT_EQ(kinds, QList<int>({33, 36, 37, 39, 40, 41, 44, 47}));
    // Firmware: the image matches its announced size and hash.
    const QByteArray version = soapWithToken(probe, "GetFirmwareVersion");
    const QByteArray file = soapWithToken(probe, "GetFirmwareFile");
    const QByteArray image = QByteArray::fromBase64(firstText(file, "firmware_data").toLatin1());
    EXPECT_EQ(QString::number(image.size()), firstText(version, "size"));
    EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Md5).toHex()),
        firstText(version, "hash"));
    const QVariantMap info = json(probe, "/getHalvernFirmwareInfo", body);
    ASSERT_EQ(probe.request(HttpClient::GetToFile, info.value("url").toString()), 0);
    EXPECT_EQ(readWholeFile(replyFilePath()).size(), info.value("size").toInt());
    EXPECT_EQ(QString::fromLatin1(
                  QCryptographicHash::hash(readWholeFile(replyFilePath()), QCryptographicHash::Md5)
                      .toHex()),
        info.value("hash").toString());
    // Shifts: one code per day of the 42-day window.
    EXPECT_EQ(json(probe, "/getHalvernShift", body).value("shifts").toList().size(), 42);
}

TEST_F(FakeAttendanceTest, ATokenIsGoodOnlyForTheSeedOrTheRequestItWasMadeFor)
{
    Probe probe;
    struct Case {
        const char* name;
        std::function<QByteArray()> run;
        const char* op;
        bool good;
    };
    const Case cases[] = {
        {"token of a fresh seed", [&] { return soapWithToken(probe, "GetServiceName"); },
            "GetServiceName", true},
        {"token of no seed",
            [&] {
                return soap(probe, "GetServiceName",
                    "<client_unique_key>K</client_unique_key><token>00</token>");
            },
            "GetServiceName", false},
        {"wrong token for the seed",
            [&] {
                soap(probe, "GetTokenSeed", "<client_unique_key>K</client_unique_key>");
                return soap(probe, "GetServiceName",
                    "<client_unique_key>K</"
                    "client_unique_key><token>0123456789abcdef0123456789abcdef</token>");
            },
            "GetServiceName", false},
        {"velto token in use",
            [&] {
                return probe.request(HttpClient::Post, fake->veltoUrl() + "/getServiceName", {},
                           QStringLiteral(R"({"client_key":"K","token":"%1"})")
                               .arg(veltoToken(probe)))
                        == 0
                    ? probe.data()
                    : QByteArray();
            },
            "getServiceName", true},
        {"velto token released",
            [&] {
                const QString t = veltoToken(probe);
                json(probe, "/releaseToken",
                    QStringLiteral(R"({"client_key":"K","token":"%1"})").arg(t));
                return QtJson::serialize(json(probe, "/getServiceName",
                    QStringLiteral(R"({"client_key":"K","token":"%1"})").arg(t)));
            },
            "getServiceName", false},
    };
    for (bool checking : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (checking ? " (checked)" : ""));
            freshCase();
            ASSERT_TRUE(fake->checkTokens(checking));
            const QByteArray reply = c.run();
            const QJsonObject seen = fake->requests(c.op).value(0);
            EXPECT_EQ(seen["token_ok"].toBool(), c.good);
            const bool cloud = QString::fromLatin1(c.op).startsWith('G');
            QString result = cloud
                ? firstText(reply, "result")
                : QString::number(
                    QtJson::parse(QString::fromUtf8(reply)).toMap().value("result").toInt());
            const QString refused = cloud ? QStringLiteral("-101") : QStringLiteral("-1101");
            EXPECT_EQ(result, checking && !c.good ? refused : QStringLiteral("0"));
        }
    }
}

TEST_F(FakeAttendanceTest, ScriptedRepliesComeInOrderThenTheDefault)
{
    Probe probe;
    ASSERT_TRUE(fake->script("GetServiceName",
        QJsonArray{QJsonObject{{"action", "reject"}, {"result", -3}},
            QJsonObject{{"action", "accept"}, {"set", QJsonObject{{"service_name", "renamed"}}}},
            QJsonObject{{"action", "status"}, {"status", 500}},
            QJsonObject{{"action", "malformed"}}}));
    ASSERT_TRUE(fake->setDefault(
        "GetServiceName", QJsonObject{{"action", "accept"}, {"omit", QJsonArray{"service_name"}}}));
    struct Expect {
        int ret;
        QString result;
        QString serviceName;
    };
    const Expect expected[] = {
        {0, "-3", ""},
        {0, "0", "renamed"},
        {QNetworkReply::InternalServerError, "", ""},
        {0, "", ""},
        {0, "0", ""},
        {0, "0", ""},
    };
    int n = 0;
    for (const Expect& e : expected) {
        SCOPED_TRACE(testing::Message() << "request " << ++n);
        int ret = -1;
        const QByteArray reply
            = soap(probe, "GetServiceName", "<client_unique_key>K</client_unique_key>", &ret);
        EXPECT_EQ(ret, e.ret);
        EXPECT_EQ(firstText(reply, "result"), e.result);
        EXPECT_EQ(firstText(reply, "service_name"), e.serviceName);
    }
    QStringList actions;
    for (const QJsonObject& entry : fake->requests("GetServiceName"))
        actions << entry["reply"].toString();
    EXPECT_EQ(
        actions, QStringList({"reject", "accept", "status", "malformed", "accept", "accept"}));
}

TEST_F(FakeAttendanceTest, TheLogShowsTheFieldsOfWhatArrived)
{
    Probe probe;
    soapWithToken(probe, "PutStampRaw",
        "<stamps><StampRaw><id_code>7</id_code><kubun>001</kubun><stamptime>20240401083000</"
        "stamptime>"
        "<flag>0</flag></StampRaw></stamps>");
    soapWithToken(probe, "PutStampRaw",
        "<stamps><StampRaw><id_code>7</id_code><kubun>002</kubun><stamptime>20240401173000</"
        "stamptime>"
        "<flag>0</flag></StampRaw><StampRaw><id_code>8</id_code><kubun>001</kubun>"
        "<stamptime>20240402250000</stamptime><flag>3</flag></StampRaw></stamps>");
    const QList<QJsonObject> puts = fake->requests("PutStampRaw");
    ASSERT_EQ(puts.size(), 2);
    const QJsonArray first = puts[0]["fields"].toObject()["stamps"].toArray();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].toObject()["kubun"].toString(), QStringLiteral("001"));
    const QJsonArray second = puts[1]["fields"].toObject()["stamps"].toArray();
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[1].toObject()["stamptime"].toString(), QStringLiteral("20240402250000"));
    EXPECT_EQ(second[1].toObject()["flag"].toString(), QStringLiteral("3"));
    EXPECT_EQ(puts[1]["fields"].toObject()["client_unique_key"].toString(), QStringLiteral("KEY"));
    EXPECT_EQ(puts[1]["headers"].toObject()["SOAPAction"].toString(),
        QStringLiteral("\"%1/PutStampRaw\"").arg(fake->cloudUrl()));
    EXPECT_EQ(puts[1]["namespace"].toString(), fake->cloudUrl());
}
