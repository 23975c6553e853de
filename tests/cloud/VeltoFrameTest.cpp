// The Velto client's frame: its parameters, the token it obtains and gives
// back, the busy rule between requests, its answers when the token cannot be
// had, and what its log lines may show.
#include "VeltoTestSupport.h"

#include "LogCapture.h"
#include "VeltoWarker.h"

#include <QThread>

namespace
{

using VeltoFrame = VeltoTest;

TEST_F(VeltoFrame, ServiceAddressAndKeyComeFromTheFileElseFromTheBuiltInSettings)
{
    struct Case {
        const char* name;
        QByteArray param; // velto.param; empty: no file
        QByteArray eeprom; // the serial number program's output; empty: its usual one
        QString url;
        QString key;
    };
    // Address and key are settled separately: the third row takes its address from the file but,
    // lacking a second line, its key from the serial number, where 7 becomes 00007. The test key
    // comes in when no number can be read.
    const QList<Case> cases = {
        {"both lines", "https://example.test/api/communication/\nKEY0001\n", "",
            "https://example.test/api/communication/", "KEY0001"},
        {"no file: built-in address, key from the serial number", "", "",
            "https://velto.halvern.example/api/communication/", "HXVLT12345"},
        {"short serial number padded to five digits", "https://example.test/a/\n", "SN=7\n",
            "https://example.test/a/", "HXVLT00007"},
        {"no serial number: the test key", "", "no number here\n",
            "https://velto.halvern.example/api/communication/", "HXVTEST001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty param stands for a missing file, so the one written by the case before has to
        // go first. The same holds for the simulated serial number output below.
        QFile::remove(root->path("/HVX/var/velto.param"));
        if (!c.param.isEmpty())
            root->writeFile("/HVX/var/velto.param", c.param);
        QFile::remove(root->path("/sim/eeprom"));
        if (!c.eeprom.isEmpty())
            root->writeFile("/sim/eeprom", c.eeprom);
        // The capture starts before the client is made, so that lines logged while it reads its
        // parameters are searched for the key as well.
        LogCapture log;
        newClient();
        EXPECT_EQ(client->serviceUrlForTest(), c.url);
        EXPECT_EQ(client->clientKeyForTest(), c.key);
        // The key reaches the service, never a log line.
        for (const QByteArray& line : log.syslogLines())
            EXPECT_FALSE(line.contains(c.key.toUtf8())) << line.toStdString();
        for (const QString& line : log.stderrLines())
            EXPECT_FALSE(line.contains(c.key)) << line.toStdString();
    }
}

// A plain TEST is enough, as requestUrl() is called without a client and needs neither the fake
// nor the fixture.
TEST(VeltoRequestUrl, AddressAndPathAreJoinedByExactlyOneSlash)
{
    // The rows put 2, 1, 1, 0 and 4 slashes at the joint, and the result has one each time. The
    // slashes after "https:" must survive, so collapsing doubles across the whole address would
    // not do.
    const struct {
        const char* service;
        const char* path;
    } cases[] = {
        {"https://example.test/api/communication/", "/putStamp"},
        {"https://example.test/api/communication", "/putStamp"},
        {"https://example.test/api/communication/", "putStamp"},
        {"https://example.test/api/communication", "putStamp"},
        {"https://example.test/api/communication//", "//putStamp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " + " + c.path);
        EXPECT_EQ(VeltoAPI::requestUrl(QString::fromLatin1(c.service), QString::fromLatin1(c.path)),
            QStringLiteral("https://example.test/api/communication/putStamp"));
    }
}

// Whether velto.param's address ends in "/" or not, every request of a run,
// the token's and its release included, reaches its operation's path with
// single slashes.
TEST_F(VeltoFrame, EveryRequestGoesToItsPathWithSingleSlashes)
{
    // The second address is the first without its last character, the closing slash.
    for (const QString& address : {fake->veltoUrl(), fake->veltoUrl().chopped(1)}) {
        SCOPED_TRACE(address.toStdString());
        // The path list is compared with the whole log, so requests of the first pass must not
        // remain in it.
        ASSERT_TRUE(fake->clearLog());
        writeVeltoParam(address);
        newClient();
        insertUnsent(2);
        ASSERT_TRUE(run(4));
        QStringList paths;
        for (const QJsonObject& r : fake->requests())
            paths << r.value(QStringLiteral("path")).toString();
        // Both stamps travel in a single putStamp, framed by one getToken and one releaseToken.
        EXPECT_EQ(paths,
            (QStringList{"/api/communication/getToken", "/api/communication/putStamp",
                "/api/communication/releaseToken"}));
    }
}

TEST_F(VeltoFrame, TheKeyIsSentToTheService)
{
    // Eight digits come down to five in the key: 00000815 gives 00815.
    root->writeFile("/sim/eeprom", "SN=00000815\n");
    // The key is left out of the parameter file, since a key given there would be used in place of
    // the serial number.
    writeVeltoParam(fake->veltoUrl(), QString());
    ASSERT_TRUE(run(2));
    const QList<QJsonObject> tokens = fake->requests("getToken");
    ASSERT_EQ(tokens.size(), 1);
    EXPECT_EQ(tokens[0]["body"].toString(), R"({"client_key":"HXVLT00815"})");
}

// Without a token no request goes on: the end signal carries the service's
// code, or -9999 when there was no usable answer, and nothing is released.
TEST_F(VeltoFrame, ARequestWithoutATokenEndsWithTheTokenRequestsCode)
{
    struct Case {
        const char* name;
        QJsonObject reply;
        int code;
    };
    // Being accepted is not enough for the client to go on: the reply must also carry a result and
    // a token that is not empty. The rows two to four each break one of these conditions.
    const QList<Case> cases = {
        {"refused", {{"action", "reject"}, {"result", -5}}, -5},
        {"accepted without a token", {{"action", "accept"}, {"omit", QJsonArray{"token"}}}, -9999},
        {"empty token", {{"action", "accept"}, {"set", QJsonObject{{"token", ""}}}}, -9999},
        {"no result", {{"action", "accept"}, {"omit", QJsonArray{"result"}}}, -9999},
        {"HTTP 500", {{"action", "status"}, {"status", 500}}, -9999},
        {"not JSON", {{"action", "malformed"}}, -9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        insertUnsent(2);
        ASSERT_TRUE(fake->script("getToken", c.reply));
        ASSERT_TRUE(run(4));
        // The second number is the count of stamps sent, 0 here because putStamp is not reached.
        EXPECT_EQ(lastEnd(), QStringLiteral("finishedDakokuSending %1 0").arg(c.code));
        EXPECT_TRUE(fake->requests("putStamp").isEmpty());
        EXPECT_TRUE(fake->requests("releaseToken").isEmpty());
        // State 0 means still unsent, so the stamps are kept for a later run.
        for (const auto& s : stampStates())
            EXPECT_EQ(s.second, 0);
        QList<QVariant> unused;
        // Removes this case's two stamps, or the next case would start with four. The call needs a
        // list for results, which a DELETE does not use.
        DB::getInstance()->execQueryBase("../DB/dakoku.db", "DELETE FROM dakoku", {}, &unused);
    }
}

TEST_F(VeltoFrame, WhileARequestRunsTheSameModeIsIgnoredAndAnyOtherRefused)
{
    struct Case {
        int mode;
        QString refusal; // empty: no signal at all
    };
    // Each mode is refused through its own end signal, so the caller waiting for that signal is
    // not left hanging. Modes 5 and 6 share the one of mode 4. For mode 10 the size is -1, unlike
    // the 0 after a query that the service refused.
    const QList<Case> cases = {
        {4, QString()},
        {1, "allUpdateFinish 1 failed"},
        {2, "allUpdateFinish 2 failed"},
        {3, "allUpdateFinish 3 failed"},
        {5, "finishedDakokuSending -9999 0"},
        {6, "finishedDakokuSending -9999 0"},
        {7, "finishedUpdateData -9999"},
        {8, "finishedPutUserIDm -9999"},
        {9, "finishedGetServiceName -9999"},
        {10, "finishedFirmwareVersion -9999  -1 "},
        {11, "finishedGetFirmware -9999"},
        {12, "finishedGetHalvernShoukai -9999"},
        {13, "finishedGetHalvernShift -9999"},
    };
    insertUnsent(1);
    // The batch's reply waits until the refusals are through.
    ASSERT_TRUE(fake->script("putStamp", QJsonObject{{"action", "accept"}, {"delay_ms", 1500}}));
    newClient();
    // Started directly, as the test has to act while the request is still running.
    client->startDataRequest(4, QString(), QString(), QString());
    // The second request is the delayed putStamp. Once it is logged, the client holds a token and
    // waits for the batch's reply.
    ASSERT_TRUE(fake->waitForRequests(2));
    ASSERT_TRUE(client->busy());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The count is compared right after the call, without waiting, so a refusal has to be
        // emitted from within startDataRequest().
        const int before = ends->ends.size();
        client->startDataRequest(c.mode, "7", "20240401", "20240402");
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(ends->ends.size(), before);
        } else {
            ASSERT_EQ(ends->ends.size(), before + 1);
            EXPECT_EQ(ends->ends.last(), c.refusal);
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client->busy(); }, 10000));
    // The running batch ends as if nothing had happened: code 0 and one stamp sent.
    EXPECT_EQ(lastEnd(), "finishedDakokuSending 0 1");
    // Nothing of the refused requests reached the service.
    QStringList operations;
    for (const QJsonObject& r : fake->requests())
        operations << r["operation"].toString();
    EXPECT_EQ(operations, QStringList({"getToken", "putStamp", "releaseToken"}));
}

TEST_F(VeltoFrame, TheClientIsBusyUntilItsTokenIsGivenBack)
{
    // The delay opens a window between the end signal and the reply to the release, in which the
    // client can be seen busy.
    ASSERT_TRUE(fake->script("releaseToken", QJsonObject{{"action", "accept"}, {"delay_ms", 300}}));
    newClient();
    bool busyAtEnd = false;
    // The state is noted inside the signal itself; a check after the wait would come too late to
    // show what a receiver sees at that moment.
    QObject::connect(client.get(), &VeltoAPI::allUpdateFinish, client.get(),
        [&](int, QString) { busyAtEnd = client->busy(); });
    client->startDataRequest(2, QString(), QString(), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ends->ends.isEmpty(); }, 10000));
    EXPECT_TRUE(busyAtEnd);
    EXPECT_TRUE(client->busy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client->busy(); }, 10000));
    EXPECT_EQ(fake->requests("releaseToken").size(), 1);
}

TEST_F(VeltoFrame, AFailedReleaseStillLeavesTheClientIdleForTheNextRequest)
{
    // A lost release must not block the client: it goes idle despite the HTTP 500, and the next
    // run obtains a token of its own, which makes two getToken requests.
    ASSERT_TRUE(fake->script("releaseToken", QJsonObject{{"action", "status"}, {"status", 500}}));
    ASSERT_TRUE(run(2));
    EXPECT_FALSE(client->busy());
    ASSERT_TRUE(run(2));
    EXPECT_EQ(fake->requests("getToken").size(), 2);
}

TEST_F(VeltoFrame, AModeOutsideOneToThirteenIsRefusedWithoutASignal)
{
    newClient();
    // The values 0 and 14 lie directly beside the valid range of 1 to 13, and -1 covers negative
    // modes.
    for (int mode : {0, 14, -1}) {
        SCOPED_TRACE(mode);
        client->startDataRequest(mode, QString(), QString(), QString());
        EXPECT_FALSE(client->busy());
    }
    EXPECT_TRUE(ends->ends.isEmpty());
    EXPECT_TRUE(fake->requests().isEmpty());
}

// Refused replies are logged as a short excerpt without credentials; the
// key and the tokens never appear.
TEST_F(VeltoFrame, LogLinesShowNoKeyNoTokenAndNoLongReply)
{
    insertUnsent(1);
    const QString secret = QStringLiteral("SECRETTOKENVALUE");
    // The reply is valid JSON with a refusing result, so it gets logged. It carries a token and
    // 3000 characters of filler, which makes it far longer than the 1300 characters allowed for a
    // line below.
    ASSERT_TRUE(fake->script("putStamp",
        QJsonObject{{"action", "raw"}, {"status", 200}, {"content_type", "application/json"},
            {"body", QStringLiteral("{\"result\":-3,\"token\":\"%1\",\"detail\":\"%2\"}")
                         .arg(secret, QString(3000, QLatin1Char('x')))}}));
    LogCapture log;
    ASSERT_TRUE(run(4));
    EXPECT_EQ(lastEnd(), "finishedDakokuSending -3 0");
    QStringList tokens;
    for (const QJsonObject& r : fake->requests())
        tokens << r["fields"].toObject()["token"].toString();
    // Without this flag the test would also pass if nothing were logged at all.
    bool excerptSeen = false;
    QStringList lines = log.stderrLines();
    for (const QByteArray& l : log.syslogLines())
        lines << QString::fromUtf8(l);
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(ClientKey)) << line.toStdString();
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        for (const QString& t : tokens) {
            // A getToken request has no token field and yields an empty string, which is contained
            // in every line and would fail the check.
            if (!t.isEmpty()) {
                EXPECT_FALSE(line.contains(t)) << line.toStdString();
            }
        }
        EXPECT_LT(line.size(), 1300) << line.left(200).toStdString();
        excerptSeen = excerptSeen || line.contains("\"result\":-3");
    }
    EXPECT_TRUE(excerptSeen);
}

// In the application the client runs in the proxy's worker thread.
TEST_F(VeltoFrame, ARequestThroughTheProxyRunsInTheWorkerAndEndsInTheMainThread)
{
    insertUnsent(3);
    newClient();
    VeltoWarker proxy(client.get());
    QThread* endedIn = nullptr;
    // This object lives in the test's thread, so the connected lambda runs there even when the
    // signal comes from the worker, and endedIn needs no lock.
    QObject context;
    QObject::connect(&proxy, &VeltoWarker::allUpdateFinish, &context,
        [&](int, QString) { endedIn = QThread::currentThread(); });
    proxy.startDataRequest(2, QString(), QString());
    // Waiting for the end signal alone would not do: the token is given back after it, and the
    // proxy must not go out of scope while that is under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return endedIn && !client->busy(); }, 20000));
    EXPECT_EQ(endedIn, QThread::currentThread());
    EXPECT_EQ(client->thread(), proxy.workerThread());
    // Mode 2 sends waiting stamps as well, here those of the users 1000, 1001 and 1002.
    EXPECT_EQ(postedStampUsers(), range(1000, 3));
}

} // namespace
