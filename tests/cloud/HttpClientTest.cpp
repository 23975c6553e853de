// The HTTP client against the fake attendance services: results, time-outs,
// memory and file replies, the proxy, TLS verification and the log.
#include "CloudTestSupport.h"

#include "DBProxy.h"
#include "Heartbeat.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkReply>
#include <QTcpServer>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using HttpClientTest = CloudTest;

QJsonObject raw(int status, const QString& body)
{
    return {{"action", "raw"}, {"status", status}, {"body", body}};
}

// A port on which nothing listens.
int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    server.close();
    return port;
}

bool isLinkTo(const QString& link, const QString& target)
{
    const QFileInfo info(link);
    return info.isSymLink() && info.symLinkTarget() == target;
}

} // namespace

TEST_F(HttpClientTest, ARequestEndsWithTheResultOfItsTransfer)
{
    struct Case {
        const char* name;
        QJsonObject reply;
        int ret;
        QByteArray data;
    };
    const Case cases[] = {
        {"200", raw(200, "hello"), 0, "hello"},
        {"500", {{"action", "status"}, {"status", 500}, {"body", "oops"}},
            QNetworkReply::InternalServerError, "oops"},
        {"404", {{"action", "status"}, {"status", 404}, {"body", ""}},
            QNetworkReply::ContentNotFoundError, ""},
        {"broken body", {{"action", "malformed"}, {"body", "{\"result\":"}}, 0, "{\"result\":"},
        {"dropped mid-reply",
            {{"action", "drop"}, {"body", "0123456789abcdef"}, {"after_bytes", 5}},
            QNetworkReply::RemoteHostClosedError, "01234"},
    };
    for (const char* scheme : {"http", "https"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << scheme << " " << c.name);
            freshCase();
            ASSERT_TRUE(fake->script("/t/reply", c.reply));
            Probe probe;
            EXPECT_EQ(probe.request(HttpClient::Get, fake->url(scheme, "/t/reply")), c.ret);
            EXPECT_EQ(probe.started, 0);
            EXPECT_EQ(probe.data(), c.data);
            // The next request's end is the only further one.
            EXPECT_EQ(probe.request(HttpClient::Get, quickUrl()), 0);
            EXPECT_EQ(probe.finishes(), 2);
        }
    }
}

TEST_F(HttpClientTest, ARefusedConnectionEndsWithItsNetworkCode)
{
    for (const char* scheme : {"http", "https"}) {
        SCOPED_TRACE(scheme);
        Probe probe;
        const QString url = QStringLiteral("%1://127.0.0.1:%2/x").arg(scheme).arg(closedPort());
        EXPECT_EQ(probe.request(HttpClient::Post, url, {}, "body"),
            QNetworkReply::ConnectionRefusedError);
        EXPECT_EQ(heartbeatHolds(), 0);
        EXPECT_EQ(probe.request(HttpClient::Get, quickUrl()), 0);
        EXPECT_EQ(probe.finishes(), 2);
    }
}

TEST_F(HttpClientTest, OnlyTimeWithoutProgressEndsARequestWithMinus9999)
{
    HttpClient::setDefaultNoProgressMs(ShortTimeoutMs);
    const QString body = QString(36, QLatin1Char('x'));
    struct Case {
        const char* name;
        QJsonObject reply;
        int method;
        int ret;
    };
    const Case cases[] = {
        {"silence", {{"action", "silence"}}, HttpClient::Post, HttpClient::TimeoutResult},
        // 36 bytes, 4 every 150 ms: longer than two time-outs in all, never
        // one without a byte.
        {"steady trickle",
            {{"action", "trickle"}, {"body", body}, {"chunk", 4}, {"interval_ms", 150}},
            HttpClient::Post, 0},
        {"steady trickle to the reply file",
            {{"action", "trickle"}, {"body", body}, {"chunk", 4}, {"interval_ms", 150}},
            HttpClient::PostToFile, 0},
        {"trickle that stalls",
            {{"action", "trickle"}, {"body", body}, {"chunk", 4}, {"interval_ms", 100},
                {"stall_after", 16}},
            HttpClient::Post, HttpClient::TimeoutResult},
        {"late answer", {{"action", "raw"}, {"body", "late"}, {"delay_ms", 2000}}, HttpClient::Post,
            HttpClient::TimeoutResult},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        ASSERT_TRUE(fake->script("/t/slow", c.reply));
        Probe probe;
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(probe.request(c.method, fake->url("http", "/t/slow"), {}, "q"), c.ret);
        if (c.ret == HttpClient::TimeoutResult) {
            EXPECT_GE(t.elapsed(), ShortTimeoutMs - 50);
        } else if (c.method == HttpClient::PostToFile) {
            EXPECT_EQ(readWholeFile(replyFilePath()), body.toUtf8());
        } else {
            EXPECT_GT(t.elapsed(), ShortTimeoutMs);
            EXPECT_EQ(probe.data(), body.toUtf8());
        }
        EXPECT_EQ(probe.request(HttpClient::Get, quickUrl()), 0);
        EXPECT_EQ(probe.finishes(), 2);
    }
}

TEST_F(HttpClientTest, ARequestGivenUpAtItsTimeOutIsOnlyLoggedWhenItEnds)
{
    HttpClient::setDefaultNoProgressMs(ShortTimeoutMs);
    LogCapture log;
    ASSERT_TRUE(fake->script("/t/slow", QJsonObject{{"action", "silence"}}));
    Probe probe;
    EXPECT_EQ(probe.request(HttpClient::Post, fake->url("http", "/t/slow"), {}, "q"),
        HttpClient::TimeoutResult);
    EXPECT_TRUE(log.syslogContains(QStringLiteral("タイムアウトで通知済み")));
    EXPECT_EQ(probe.request(HttpClient::Get, quickUrl()), 0);
    EXPECT_EQ(probe.finishes(), 2);
}

TEST_F(HttpClientTest, ANewRequestOvertakesOneStillWaiting)
{
    ASSERT_TRUE(fake->script("/t/slow", QJsonObject{{"action", "silence"}}));
    Probe probe;
    probe.client.httpRequest(HttpClient::Post, fake->url("http", "/t/slow"), {}, "first");
    ASSERT_TRUE(fake->waitForRequests(1));
    EXPECT_EQ(probe.request(HttpClient::Get, quickUrl()), 0);
    EXPECT_EQ(probe.data(), patternBytes(3));
    // Only the second request reported; a third proves nothing came late.
    EXPECT_EQ(probe.request(HttpClient::Get, quickUrl()), 0);
    EXPECT_EQ(probe.finishes(), 2);
}

TEST_F(HttpClientTest, TheWatchdogIsToldWhileARequestWaits)
{
    HttpClient::setDefaultNoProgressMs(ShortTimeoutMs);
    struct Case {
        const char* name;
        QJsonObject reply;
        int ret;
    };
    const Case cases[] = {
        {"answered late", {{"action", "raw"}, {"body", "ok"}, {"delay_ms", 250}}, 0},
        {"timed out", {{"action", "silence"}}, HttpClient::TimeoutResult},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        ASSERT_TRUE(fake->script("/t/wait", c.reply));
        ASSERT_EQ(heartbeatHolds(), 0);
        const int before = selftick.load();
        Probe probe;
        ASSERT_EQ(
            probe.client.httpRequest(HttpClient::Get, fake->url("http", "/t/wait"), {}, {}), 0);
        EXPECT_EQ(heartbeatHolds(), 1);
        // The fake holds the request: the hold stays while nothing moves.
        ASSERT_TRUE(fake->waitForRequests(1));
        EXPECT_EQ(heartbeatHolds(), 1);
        EXPECT_EQ(probe.finishes(), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return probe.finishes() == 1; }, 10000));
        EXPECT_EQ(probe.spy.at(0).at(0).toInt(), c.ret);
        EXPECT_EQ(heartbeatHolds(), 0);
        EXPECT_GT(selftick.load(), before);
    }
}

TEST_F(HttpClientTest, TheReplyLandsInMemoryOrInTheReplyFile)
{
    struct Case {
        int method;
        int size;
        bool toFile;
    };
    const Case cases[] = {
        {HttpClient::Get, 10, false},
        {HttpClient::Get, 300000, false},
        {HttpClient::GetToFile, 10, true},
        // Several 128 KiB blocks written on the way.
        {HttpClient::GetToFile, 300000, true},
        {HttpClient::PostToFile, 200000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << " " << c.size);
        freshCase();
        Probe probe;
        const QString url = fake->url("http", QStringLiteral("/files/blob?size=%1").arg(c.size));
        ASSERT_EQ(probe.request(c.method, url), 0);
        const QByteArray expected = patternBytes(c.size);
        if (c.toFile) {
            EXPECT_TRUE(probe.data().isEmpty());
            EXPECT_EQ(readWholeFile(replyFilePath()), expected);
            EXPECT_FALSE(
                QFileInfo(replyFilePath()).permissions() & (QFile::ReadOther | QFile::WriteOther));
            EXPECT_EQ(probe.client.getTempFileSize(), c.size);
            EXPECT_EQ(probe.client.getTempFileData(5, 7), qMin(7, c.size - 5));
            EXPECT_EQ(probe.data(), expected.mid(5, 7));
            EXPECT_EQ(probe.client.getTempFileData(c.size - 3, 10), 3);
            EXPECT_EQ(probe.data(), expected.right(3));
        } else {
            EXPECT_EQ(probe.data(), expected);
            EXPECT_FALSE(QFileInfo::exists(replyFilePath()));
        }
    }
}

TEST_F(HttpClientTest, EveryRequestRemovesTheReplyFileOfTheLastOne)
{
    for (int method : {int(HttpClient::Get), int(HttpClient::GetToFile)}) {
        SCOPED_TRACE(method);
        freshCase();
        root->writeFile(
            QStringLiteral("/tmp/cloudrecv.tmp"), "old reply that is much longer than the new one");
        Probe probe;
        ASSERT_EQ(probe.request(method, quickUrl()), 0);
        if (method == HttpClient::Get)
            EXPECT_FALSE(QFileInfo::exists(replyFilePath()));
        else
            EXPECT_EQ(readWholeFile(replyFilePath()), patternBytes(3));
    }
}

TEST_F(HttpClientTest, ALinkPlacedAtTheReplyFilePathIsLeftAlone)
{
    const QString victim = root->path(QStringLiteral("/var/victim"));
    struct Case {
        int method;
        int ret;
    };
    const Case cases[] = {
        {HttpClient::Get, 0},
        {HttpClient::GetToFile, -1},
        {HttpClient::PostToFile, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        freshCase();
        root->writeFile(QStringLiteral("/var/victim"), "precious");
        ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(),
                      QFile::encodeName(replyFilePath()).constData()),
            0);
        LogCapture log;
        Probe probe;
        EXPECT_EQ(probe.request(c.method, quickUrl()), c.ret);
        EXPECT_EQ(readWholeFile(victim), QByteArray("precious"));
        EXPECT_TRUE(isLinkTo(replyFilePath(), victim));
        if (c.ret == -1) {
            EXPECT_TRUE(log.syslogContains(QStringLiteral("Open failed temp file!!")));
        }
        // Nor do the readers of the reply file follow it.
        EXPECT_EQ(probe.client.getTempFileSize(), -1);
        EXPECT_EQ(probe.client.getTempFileData(0, 4), -1);
        EXPECT_EQ(probe.client.moveTempFile(root->path(QStringLiteral("/var/copy"))), -1);
        EXPECT_FALSE(QFileInfo::exists(root->path(QStringLiteral("/var/copy"))));
        EXPECT_TRUE(isLinkTo(replyFilePath(), victim));
        QFile::remove(replyFilePath());
    }
}

TEST_F(HttpClientTest, MovingTheReplyFileKeepsItUnlessTheCopyIsComplete)
{
    struct Case {
        const char* name;
        bool reply;
        QString destination;
        bool destinationExists;
        int ret;
    };
    const Case cases[] = {
        {"free destination", true, "/var/firm.bin", false, 0},
        {"existing destination", true, "/var/firm.bin", true, -1},
        {"missing folder", true, "/var/nowhere/firm.bin", false, -1},
        {"no reply file", false, "/var/firm.bin", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        const QString dest = root->path(c.destination);
        QFile::remove(dest);
        if (c.destinationExists)
            root->writeFile(c.destination, "older image");
        Probe probe;
        if (c.reply) {
            ASSERT_EQ(
                probe.request(HttpClient::GetToFile, fake->url("http", "/files/firm.bin")), 0);
        }
        const QByteArray reply = readWholeFile(replyFilePath());
        EXPECT_EQ(probe.client.moveTempFile(dest), c.ret);
        if (c.ret == 0) {
            EXPECT_EQ(readWholeFile(dest), reply);
            EXPECT_FALSE(QFileInfo::exists(replyFilePath()));
        } else {
            EXPECT_EQ(QFileInfo::exists(replyFilePath()), c.reply);
            EXPECT_EQ(readWholeFile(replyFilePath()), reply);
            EXPECT_EQ(readWholeFile(dest),
                c.destinationExists ? QByteArray("older image") : QByteArray());
        }
    }
}

TEST_F(HttpClientTest, EachMethodSendsItsVerbAndBody)
{
    const QString bodyFile = root->path(QStringLiteral("/var/body.xml"));
    root->writeFile(QStringLiteral("/var/body.xml"), "<file>本文</file>");
    struct Case {
        int method;
        QString body;
        const char* verb;
        QString sent;
    };
    const Case cases[] = {
        {HttpClient::Get, "", "GET", ""},
        {HttpClient::Post, "{\"名前\":\"値\"}", "POST", "{\"名前\":\"値\"}"},
        {HttpClient::Put, "put body", "PUT", "put body"},
        {HttpClient::GetFileBody, bodyFile, "GET", ""},
        {HttpClient::PostFileBody, bodyFile, "POST", "<file>本文</file>"},
        {HttpClient::PutFileBody, bodyFile, "PUT", "<file>本文</file>"},
        {HttpClient::PostToFile, "to file", "POST", "to file"},
        {HttpClient::PutFileBodyToFile, bodyFile, "PUT", "<file>本文</file>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        freshCase();
        ASSERT_TRUE(fake->script("/t/echo", raw(200, "ok")));
        Probe probe;
        ASSERT_EQ(probe.request(c.method, fake->url("https", "/t/echo"), {}, c.body), 0);
        const QList<QJsonObject> seen = fake->requests("/t/echo");
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0]["method"].toString(), QString::fromLatin1(c.verb));
        EXPECT_EQ(seen[0]["body"].toString(), c.sent);
    }
}

TEST_F(HttpClientTest, RequestsThatCannotGoOutAreRefusedAtOnce)
{
    struct Case {
        const char* name;
        int method;
        QString url;
        QString body;
        QString logged;
    };
    const QString good = fake->url("http", "/t/never");
    const Case cases[] = {
        {"verb 3", 3, good, "", "method指定例外"},
        {"verb 19", 19, good, "", "method指定例外"},
        {"bit 64", 64, good, "", "method指定例外"},
        {"negative", -1, good, "", "method指定例外"},
        {"missing body file", HttpClient::PostFileBody, good, root->path("/var/none"),
            "Open failed send file!!"},
        {"local file URL", HttpClient::GetToFile, "file:///etc/passwd", "",
            "URL is not http or https"},
        {"ftp URL", HttpClient::Get, "ftp://127.0.0.1/x", "", "URL is not http or https"},
        {"no host", HttpClient::Get, "http:///x", "", "URL is not http or https"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        LogCapture log;
        Probe probe;
        // The refusal is reported within the call.
        EXPECT_EQ(probe.client.httpRequest(HttpClient::MethodNum(c.method), c.url, {}, c.body), -1);
        ASSERT_EQ(probe.finishes(), 1);
        EXPECT_EQ(probe.spy.at(0).at(0).toInt(), -1);
        EXPECT_EQ(probe.spy.at(0).at(1).value<HttpClient*>(), &probe.client);
        EXPECT_TRUE(log.syslogContains(c.logged));
        // Nothing went out: the next request is the first the fake sees.
        EXPECT_EQ(probe.request(HttpClient::Get, quickUrl()), 0);
        EXPECT_EQ(probe.finishes(), 2);
        ASSERT_EQ(fake->requests().size(), 1);
        EXPECT_EQ(fake->requests()[0]["operation"].toString(), QStringLiteral("file"));
    }
}

TEST_F(HttpClientTest, HeaderLinesBecomeRequestHeaders)
{
    const QString action
        = QStringLiteral("\"https://cloud.example/hvcloud/WebService/GetTokenSeed\"");
    struct Case {
        QString line;
        QString name;
        QString value; // empty: not sent
    };
    const Case cases[] = {
        {"Content-Type: text/xml; charset=utf-8", "Content-Type", "text/xml; charset=utf-8"},
        {"SOAPAction: " + action, "SOAPAction", action},
        {"X-Note: a: b", "X-Note", "a: b"},
        {"X-Bare", "X-Bare", ""},
        {"X-Split: one\r\nX-Injected: two", "X-Injected", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        freshCase();
        ASSERT_TRUE(fake->script("/t/h", raw(200, "ok")));
        Probe probe;
        ASSERT_EQ(probe.request(HttpClient::Post, fake->url("http", "/t/h"), {c.line}, "b"), 0);
        const QJsonObject headers = fake->requests("/t/h").value(0)["headers"].toObject();
        if (c.value.isEmpty())
            EXPECT_FALSE(headers.contains(c.name));
        else
            EXPECT_EQ(headers[c.name].toString(), c.value);
    }
}

class HttpClientProxyTest : public CloudTest
{
protected:
    void SetUp() override
    {
        FakeAttendance::Options options;
        options.proxy = true;
        startFake(options);
    }
    void proxyOn() { setProxyRows(1, 0, {127, 0, 0, 1}, fake->proxyPort()); }
    void proxyOff() { setProxyRows(0, 0, {127, 0, 0, 1}, fake->proxyPort()); }
};

TEST_F(HttpClientProxyTest, TheProxySettingsDecideEveryRequest)
{
    struct Case {
        const char* name;
        const char* scheme;
        int use;
        QList<int> octets;
        bool portSet;
        QString viaProxy; // the proxy's record, empty: direct
    };
    const QList<int> local{127, 0, 0, 1};
    const Case cases[] = {
        {"http through the proxy", "http", 1, local, true, "POST"},
        {"https through the proxy", "https", 1, local, true, "CONNECT"},
        {"http, proxy off", "http", 0, local, true, ""},
        {"https, proxy off", "https", 0, local, true, ""},
        {"https, an octet unset", "https", 1, {127, 0, -1, 1}, true, ""},
        {"http, an octet beyond 255", "http", 1, {127, 0, 0, 256}, true, ""},
        {"https, port unset", "https", 1, local, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        setProxyRows(c.use, 0, c.octets, c.portSet ? fake->proxyPort() : -1);
        ASSERT_TRUE(fake->script("/t/p", raw(200, "served")));
        Probe probe;
        ASSERT_EQ(probe.request(HttpClient::Post, fake->url(c.scheme, "/t/p"), {}, "b"), 0);
        EXPECT_EQ(probe.data(), QByteArray("served"));
        const QList<QJsonObject> proxied = fake->proxyLog();
        if (c.viaProxy.isEmpty()) {
            EXPECT_TRUE(proxied.isEmpty());
        } else {
            ASSERT_EQ(proxied.size(), 1);
            EXPECT_EQ(proxied[0]["method"].toString(), c.viaProxy);
            EXPECT_TRUE(proxied[0]["target"].toString().contains(QString::number(
                QString::fromLatin1(c.scheme) == "https" ? fake->httpsPort() : fake->httpPort())));
        }
    }
}

TEST_F(HttpClientProxyTest, NoRequestKeepsTheProxyOfAnEarlierOne)
{
    Probe probe;
    struct Step {
        bool on;
        const char* scheme;
        int proxied; // proxy log entries after the step
    };
    const Step steps[] = {
        {true, "https", 1},
        {false, "http", 1},
        {false, "https", 1},
        {true, "http", 2},
        {false, "http", 2},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << ++n);
        s.on ? proxyOn() : proxyOff();
        ASSERT_EQ(probe.request(HttpClient::Get, fake->url(s.scheme, "/files/s?size=2")), 0);
        EXPECT_EQ(fake->proxyLog().size(), s.proxied);
    }
}

// Within a request cycle the proxy settings are those its first request
// read; outside one, and in the next cycle, they are read again.
TEST_F(HttpClientProxyTest, ACycleKeepsTheProxyItsFirstRequestRead)
{
    Probe probe;
    enum Cycle { Keep, Begin, End };
    struct Step {
        Cycle cycle; // before the request
        bool on; // the settings before the request
        int proxied; // proxy log entries after the step
    };
    const Step steps[] = {
        {Begin, true, 1},
        {Keep, false, 2}, // kept through the cycle
        {End, false, 2},
        {Begin, false, 2},
        {Keep, true, 2}, // kept: direct
        {Begin, true, 3}, // the next cycle reads anew
        {End, false, 3},
        {Keep, true, 4},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << ++n);
        s.on ? proxyOn() : proxyOff();
        if (s.cycle == Begin)
            probe.client.beginCycle();
        else if (s.cycle == End)
            probe.client.endCycle();
        ASSERT_EQ(probe.request(HttpClient::Get, fake->url("http", "/files/s?size=2")), 0);
        EXPECT_EQ(fake->proxyLog().size(), s.proxied);
    }
}

class HttpClientProxyAuthTest : public CloudTest
{
protected:
    void SetUp() override
    {
        FakeAttendance::Options options;
        options.proxy = true;
        options.proxyAuth = QStringLiteral("hxuser:s3cret-Pw");
        startFake(options);
    }
};

TEST_F(HttpClientProxyAuthTest, TheProxyUserAuthenticatesAndNeverReachesTheLog)
{
    ASSERT_TRUE(DBProxy::setId(QStringLiteral("プロキシ認証"), QStringLiteral("hxuser")));
    ASSERT_TRUE(DBProxy::setPass(QStringLiteral("プロキシ認証"), QStringLiteral("s3cret-Pw")));
    struct Case {
        const char* scheme;
        int auth;
        bool served;
    };
    const Case cases[] = {
        {"http", 1, true},
        {"https", 1, true},
        {"http", 0, false},
        {"https", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scheme << " auth " << c.auth);
        freshCase();
        setProxyRows(1, c.auth, {127, 0, 0, 1}, fake->proxyPort());
        LogCapture log;
        Probe probe;
        const int ret = probe.request(HttpClient::Get, fake->url(c.scheme, "/files/a?size=4"));
        if (c.served) {
            EXPECT_EQ(ret, 0);
            EXPECT_EQ(probe.data(), patternBytes(4));
            bool authenticated = false;
            for (const QJsonObject& e : fake->proxyLog())
                authenticated = authenticated || e["user"].toString() == QLatin1String("hxuser");
            EXPECT_TRUE(authenticated);
        } else {
            EXPECT_NE(ret, 0);
            EXPECT_TRUE(fake->requests().isEmpty());
        }
        for (const QByteArray& line : log.syslogLines())
            EXPECT_FALSE(line.contains("s3cret-Pw")) << line.constData();
        for (const QString& line : log.stderrLines())
            EXPECT_FALSE(line.contains(QLatin1String("s3cret-Pw"))) << line.toStdString();
    }
}

class HttpClientTlsTest : public CloudTest
{
};

TEST_F(HttpClientTlsTest, OnlyACertificateThatVerifiesIsAccepted)
{
    const QString trustStore = QStringLiteral("/etc/ssl/certs/hx-sim-ca.pem");
    struct Case {
        const char* name;
        bool trusted;
        bool rogue;
        const char* host;
        bool accepted;
    };
    const Case cases[] = {
        {"trusted authority", true, false, "127.0.0.1", true},
        {"authority not in the store", false, false, "127.0.0.1", false},
        {"another authority's certificate", true, true, "127.0.0.1", false},
        {"certificate for another name", true, false, "localhost", false},
    };
    const QByteArray authority = root->readFile(trustStore);
    ASSERT_FALSE(authority.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAttendance::Options options;
        options.rogueCertificate = c.rogue;
        fake.reset();
        fake.emplace(root->path(QStringLiteral("/sim/attendance/%1").arg(c.name)), options);
        ASSERT_TRUE(fake->isReady());
        QFile::remove(root->path(trustStore));
        if (c.trusted)
            root->writeFile(trustStore, authority);
        LogCapture log;
        Probe probe;
        const QString url
            = QStringLiteral("https://%1:%2/files/t?size=5").arg(c.host).arg(fake->httpsPort());
        const int ret = probe.request(HttpClient::Get, url);
        if (c.accepted) {
            EXPECT_EQ(ret, 0);
            EXPECT_EQ(probe.data(), patternBytes(5));
            const QString version = fake->requests("file").value(0)["tls_version"].toString();
            EXPECT_TRUE(version == QLatin1String("TLSv1.2") || version == QLatin1String("TLSv1.3"))
                << version.toStdString();
        } else {
            EXPECT_EQ(ret, QNetworkReply::SslHandshakeFailedError);
            EXPECT_TRUE(probe.data().isEmpty());
            EXPECT_TRUE(log.syslogContains(QStringLiteral("TLS certificate refused")));
            EXPECT_TRUE(fake->requests("file").isEmpty());
        }
    }
}

TEST_F(HttpClientTest, NoLogLineShowsABodyOrTheCredentialsOfAUrl)
{
    LogCapture log;
    ASSERT_TRUE(fake->script("/t/secret", raw(200, "{\"token\":\"reply-Secret-77\"}")));
    Probe probe;
    const QString url
        = QStringLiteral("http://someone:url-Pass-55@127.0.0.1:%1/t/secret?key=query-Secret-66")
              .arg(fake->httpPort());
    ASSERT_EQ(
        probe.request(HttpClient::Post, url, {QStringLiteral("Content-Type: application/json")},
            QStringLiteral("{\"client_key\":\"key-Secret-88\",\"token\":\"tok-Secret-99\"}")),
        0);
    EXPECT_EQ(probe.data(), QByteArray("{\"token\":\"reply-Secret-77\"}"));
    QStringList lines = log.stderrLines();
    for (const QByteArray& l : log.syslogLines())
        lines << QString::fromUtf8(l);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        for (const char* secret : {"Secret-", "url-Pass-55", "someone"})
            EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
    }
}

TEST_F(HttpClientTest, ADrippingPeerIsGivenUpAtTheOverallBound)
{
    constexpr int OverallMs = 1500;
    constexpr int FileOverallMs = 2500;
    HttpClient::setDefaultOverallMs(OverallMs, FileOverallMs);
    // A byte every 100 ms: never long without progress, a minute in all.
    const QJsonObject drip{{"action", "trickle"}, {"body", QString(600, QLatin1Char('x'))},
        {"chunk", 1}, {"interval_ms", 100}};
    struct Case {
        const char* name;
        int method;
        int boundMs;
    };
    const Case cases[] = {
        {"reply in memory", HttpClient::Post, OverallMs},
        {"reply to the reply file", HttpClient::PostToFile, FileOverallMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        ASSERT_TRUE(fake->script("/t/drip", drip));
        Probe probe;
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(probe.request(c.method, fake->url("http", "/t/drip"), {}, "q"),
            HttpClient::TimeoutResult);
        // A coarse timer may fire up to 5 % early.
        EXPECT_GE(t.elapsed(), c.boundMs * 9 / 10);
        // Well before the drip would have ended, or a no-progress time-out.
        EXPECT_LT(t.elapsed(), c.boundMs + 20000);
        EXPECT_EQ(heartbeatHolds(), 0);
        EXPECT_EQ(probe.request(HttpClient::Get, quickUrl()), 0);
        EXPECT_EQ(probe.finishes(), 2);
    }
}

TEST_F(HttpClientTest, AReplyLargerThanItsBoundEndsWithMinus9998)
{
    constexpr qint64 MemoryBytes = 100000;
    constexpr qint64 FileBytes = 300000;
    HttpClient::setDefaultReplyLimits(MemoryBytes, FileBytes);
    const auto file = [&](qint64 size) {
        return fake->url("http", QStringLiteral("/files/big?size=%1").arg(size));
    };
    const auto filler = [&](qint64 size, bool announce) {
        EXPECT_TRUE(fake->script("/t/big",
            QJsonObject{{"action", "oversized"}, {"size", size}, {"announce", announce}}));
        return fake->url("http", "/t/big");
    };
    struct Case {
        const char* name;
        int method;
        std::function<QString()> url;
        qint64 nextLimit; // 0: none
        int ret;
        qint64 kept; // bytes of the reply kept (memory or reply file); -1 none
    };
    const Case cases[] = {
        {"in memory at its bound", HttpClient::Get, [&] { return file(MemoryBytes); }, 0, 0,
            MemoryBytes},
        {"in memory one byte over, announced", HttpClient::Get,
            [&] { return file(MemoryBytes + 1); }, 0, HttpClient::TooLargeResult, -1},
        {"in memory far over, unannounced", HttpClient::Get,
            [&] { return filler(50 * MemoryBytes, false); }, 0, HttpClient::TooLargeResult, -1},
        {"to the file at its bound", HttpClient::GetToFile, [&] { return file(FileBytes); }, 0,
            0, FileBytes},
        {"to the file over, unannounced", HttpClient::GetToFile,
            [&] { return filler(20 * FileBytes, false); }, 0, HttpClient::TooLargeResult, -1},
        {"to the file over the bound set for it", HttpClient::GetToFile,
            [&] { return file(5000); }, 4096, HttpClient::TooLargeResult, -1},
        {"a bound set above the default lowers nothing", HttpClient::Get,
            [&] { return file(MemoryBytes + 1); }, 10 * MemoryBytes,
            HttpClient::TooLargeResult, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        Probe probe;
        if (c.nextLimit > 0)
            probe.client.setNextReplyLimit(c.nextLimit);
        const QString url = c.url();
        EXPECT_EQ(probe.request(c.method, url), c.ret);
        const bool toFile = c.method & HttpClient::GetToFile;
        if (c.kept < 0) {
            EXPECT_TRUE(probe.data().isEmpty());
            EXPECT_FALSE(QFile::exists(replyFilePath()));
        } else if (toFile) {
            EXPECT_EQ(QFileInfo(replyFilePath()).size(), c.kept);
        } else {
            EXPECT_EQ(probe.data(), patternBytes(int(c.kept)));
        }
        EXPECT_EQ(heartbeatHolds(), 0);
        EXPECT_EQ(probe.request(HttpClient::Get, quickUrl()), 0);
        EXPECT_EQ(probe.finishes(), 2);
    }
    // A bound set for one request is gone with it.
    freshCase();
    Probe probe;
    probe.client.setNextReplyLimit(4096);
    EXPECT_EQ(probe.request(HttpClient::GetToFile, file(5000)), HttpClient::TooLargeResult);
    EXPECT_EQ(probe.request(HttpClient::GetToFile, file(5000)), 0);
    EXPECT_EQ(QFileInfo(replyFilePath()).size(), 5000);
}
