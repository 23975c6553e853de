// The Velto card registration and terminal report against the fake JSON
// service: their bodies, and what each outcome of the service's answer means
// to the request that carried them.
#include "VeltoTestSupport.h"

#include <QFile>

namespace
{

using VeltoReport = VeltoTest;

// ASSERT_TRUE leaves only this helper when a statement fails: the failure is recorded with the
// statement's text, but the calling test runs on. The macro also needs a function that returns
// void, so the helper cannot hand back a value. Values go in through the ? placeholders, in order.
void sql(const QString& statement, const QVariantList& values = {})
{
    QList<QVariant> unused;
    ASSERT_TRUE(
        DB::getInstance()->execQueryBase("../DB/setting.db", statement, values, &unused))
        << statement.toStdString();
}

// Reads the date and time as local time, the way the report prints them. The expected bodies hold
// only in a UTC+9 zone, where second 0 is 1970-01-01 09:00:00.
qint64 secs(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch();
}

// Mode 8 takes the id as plain digits, the idm and a time. The client pads the id to nine digits,
// so "7" goes out as "000000007", while 123456789 already fills the width. The idm is passed
// through as text, so the word CLEAR arrives unchanged.
TEST_F(VeltoReport, ACardRegistrationSendsTheNineDigitIdAndTheIdm)
{
    struct Case {
        int id;
        QString idm;
        QString idCode;
    };
    const Case cases[] = {
        {7, "0123456789ABCDEF", "000000007"},
        {123456789, "CLEAR", "123456789"},
    };
    fake->checkTokens(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The counts of one below are per case, so each case has to begin with an empty request
        // log.
        freshCase();
        ASSERT_TRUE(run(8, QString::number(c.id), c.idm, "20240401090000"));
        EXPECT_EQ(lastEnd(), "finishedPutUserIDm 0");
        const QList<QJsonObject> posts = fake->requests("putUserIDm");
        ASSERT_EQ(posts.size(), 1);
        EXPECT_EQ(posts[0]["path"].toString(), "/api/communication/putUserIDm");
        EXPECT_TRUE(posts[0]["token_ok"].toBool());
        // The token differs from run to run, so it is read back from the request and put into the
        // expected text. The comparison therefore fixes the members, their order and the spacing,
        // while token_ok above covers the token itself.
        const QString token = posts[0]["fields"].toObject()["token"].toString();
        EXPECT_EQ(posts[0]["body"].toString(),
            QStringLiteral(
                R"({"client_key":"HXVLT00042","token":"%1","id_code":"%2","idm_no":"%3"})")
                .arg(token, c.idCode, c.idm));
        EXPECT_EQ(fake->requests("releaseToken").size(), 1);
    }
}

// The end signal carries the service's own code when there is one: a refusal with -7 ends as -7.
// An accepted reply without "result" and an HTTP 500 both end as -9999, so neither can look like
// the 0 of a success.
TEST_F(VeltoReport, TheRegistrationScreenHearsTheServicesCode)
{
    struct Case {
        const char* name;
        QJsonObject reply;
        int code;
        QString progress;
    };
    const QList<Case> cases = {
        {"accepted", {{"action", "accept"}}, 0, "非接触IDm・UID更新データ 送信完了"},
        {"refused", {{"action", "reject"}, {"result", -7}}, -7,
            "非接触IDm・UID更新データ 送信失敗"},
        {"no result", {{"action", "accept"}, {"omit", QJsonArray{"result"}}}, -9999,
            "非接触IDm・UID更新データ 送信失敗"},
        {"HTTP 500", {{"action", "status"}, {"status", 500}}, -9999,
            "非接触IDm・UID更新データ 送信失敗"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        newClient();
        ASSERT_TRUE(fake->script("putUserIDm", c.reply));
        ASSERT_TRUE(run(8, "7", "0123456789ABCDEF", "20240401090000"));
        EXPECT_EQ(lastEnd(), QStringLiteral("finishedPutUserIDm %1").arg(c.code));
        // contains() on a string list compares whole entries, so the expected text must match one
        // progress message exactly, not just a part of it. On a failure all messages are printed,
        // joined by a bar.
        EXPECT_TRUE(ends->progress.contains(c.progress)) << ends->progress.join('|').toStdString();
    }
}

TEST_F(VeltoReport, ARegistrationDuringAnotherRequestIsRefusedAndNotSent)
{
    // The upload needs a stamp to send; with none waiting, mode 2 would send no putStamp and there
    // would be nothing to hold the client busy.
    insertUnsent(1);
    ASSERT_TRUE(fake->script("putStamp", QJsonObject{{"action", "accept"}, {"delay_ms", 800}}));
    newClient();
    client->startDataRequest(2, QString(), QString(), QString());
    // The first request is getToken and the second is putStamp, whose answer is held back for 800
    // ms. Once both have arrived, the client is certainly in the middle of the upload.
    ASSERT_TRUE(fake->waitForRequests(2));
    client->startDataRequest(8, "7", "0123456789ABCDEF", "20240401090000");
    // No event loop runs between the call and this check, so the refusal has to be signalled from
    // inside startDataRequest. It comes first in the list because the upload has not ended yet.
    ASSERT_FALSE(ends->ends.isEmpty());
    EXPECT_EQ(ends->ends.first(), "finishedPutUserIDm -9999");
    // The running upload must survive the refusal and still report its own end, which then follows
    // the registration's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client->busy(); }, 10000));
    EXPECT_EQ(lastEnd(), "allUpdateFinish 2 ");
    EXPECT_TRUE(fake->requests("putUserIDm").isEmpty());
}

// The report carries the version with the program file's time, then every
// reportable setting and every chime entry with its update time.
TEST_F(VeltoReport, TheTerminalReportListsVersionSettingsAndChimes)
{
    // Both tables are emptied first, because the body is compared as a whole and a leftover row
    // would show up in it.
    sql("DELETE FROM setting");
    // Only two of these five rows reach the report, tokei_hyouji and backlight_jikan, in the order
    // they were inserted. The row with an empty key and the terminal-only settings ntp_use and
    // shukkin_higawari are left out. The value -1 is reported like any other.
    const QList<QVariantList> settings = {
        {"tokei_hyouji", 1, secs(2024, 4, 1, 9, 0, 0), "時計表示"},
        {"", 5, secs(2024, 4, 1, 9, 0, 0), "キーのない設定"},
        {"ntp_use", 1, secs(2024, 4, 1, 9, 0, 0), "NTPサーバーを使用"},
        {"shukkin_higawari", 300, secs(2024, 4, 1, 9, 0, 0), "出勤日替"},
        {"backlight_jikan", -1, secs(2024, 3, 15, 18, 30, 45), "バックライト点灯時間"},
    };
    for (const QVariantList& s : settings)
        sql("INSERT INTO setting (item, value, update_time, jname) VALUES (?, ?, ?, ?)", s);
    sql("DELETE FROM chime");
    sql("INSERT INTO chime (jname, value, update_time) VALUES (?, ?, ?)",
        {"時刻(毎日00)", 720, secs(2024, 4, 2, 0, 0, 0)});
    sql("INSERT INTO chime (jname, value, update_time) VALUES (?, ?, ?)",
        {"音源(毎日00)", 1, 0});
    root->writeFile("/HVX/app/App/HalvernX", "program");
    {
        // setFileTime works only on an open file, and ReadWrite opens it without emptying it. The
        // block closes the file before the client reads its time, which the report gives as
        // 20240405102030.
        QFile program(root->path("/HVX/app/App/HalvernX"));
        ASSERT_TRUE(program.open(QIODevice::ReadWrite));
        ASSERT_TRUE(program.setFileTime(QDateTime(QDate(2024, 4, 5), QTime(10, 20, 30)),
            QFileDevice::FileModificationTime));
    }
    fake->checkTokens(true);
    // Nothing newer at the service: the request goes straight to the report.
    ASSERT_TRUE(fake->script("getHalvernDataUpdateTime",
        QJsonObject{{"action", "accept"}, {"set", QJsonObject{{"update_times", QJsonArray()}}}}));

    ASSERT_TRUE(run(3));
    EXPECT_EQ(lastEnd(), "allUpdateFinish 3 success");
    const QList<QJsonObject> posts = fake->requests("putHalvernInfo");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0]["path"].toString(), "/api/communication/putHalvernInfo");
    EXPECT_TRUE(posts[0]["token_ok"].toBool());
    EXPECT_TRUE(posts[0]["problems"].toArray().isEmpty());
    const QString token = posts[0]["fields"].toObject()["token"].toString();
    // Values are sent as quoted text, even numbers, and each entry has a space before its closing
    // brace. The chime sound stored with time 0 is still listed, as 19700101090000. Token and
    // version are filled in by one arg() call, so a percent sign in the first cannot be taken for
    // a placeholder.
    EXPECT_EQ(posts[0]["body"].toString(),
        QStringLiteral("{\"client_key\":\"HXVLT00042\",\"token\":\"%1\",\"infos\":["
                       "{\"key\":\"version\",\"value\":\"%2\",\"update_time\":\"20240405102030\" },"
                       "{\"key\":\"tokei_hyouji\",\"value\":\"1\",\"update_time\":\"20240401090000\" },"
                       "{\"key\":\"backlight_jikan\",\"value\":\"-1\",\"update_time\":\"20240315183045\" },"
                       "{\"key\":\"時刻(毎日00)\",\"value\":\"720\",\"update_time\":\"20240402000000\" },"
                       "{\"key\":\"音源(毎日00)\",\"value\":\"1\",\"update_time\":\"19700101090000\" }]}")
            .arg(token, XSystem::applicationVersion()));
}

// Only a report the service accepted ends a request as a success.
TEST_F(VeltoReport, ARefusedOrUnansweredReportEndsTheRequestAsFailed)
{
    // The same reply is seen through two modes. Mode 3 tells success only by its option text,
    // "success" or empty, whereas mode 7 passes on the code, for example -1 for a refusal.
    struct Case {
        const char* name;
        QJsonObject reply;
        QString periodic; // end of mode 3
        QString manual; // end of mode 7
    };
    const QList<Case> cases = {
        {"accepted", {{"action", "accept"}}, "allUpdateFinish 3 success", "finishedUpdateData 0"},
        {"refused", {{"action", "reject"}, {"result", -1}}, "allUpdateFinish 3 ",
            "finishedUpdateData -1"},
        {"no result", {{"action", "accept"}, {"omit", QJsonArray{"result"}}},
            "allUpdateFinish 3 ", "finishedUpdateData -9999"},
        {"HTTP 500", {{"action", "status"}, {"status", 500}}, "allUpdateFinish 3 ",
            "finishedUpdateData -9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        newClient();
        // The reply has to serve two reports, one for each mode, so it is set as the default; a
        // reply given to script() is used up by one request.
        ASSERT_TRUE(fake->setDefault("putHalvernInfo", c.reply));
        ASSERT_TRUE(run(3));
        EXPECT_EQ(lastEnd(), c.periodic);
        ASSERT_TRUE(run(7));
        EXPECT_EQ(lastEnd(), c.manual);
        // Both runs release their token, also when the report was refused or got no usable answer.
        EXPECT_EQ(fake->requests("putHalvernInfo").size(), 2);
        EXPECT_EQ(fake->requests("releaseToken").size(), 2);
    }
}

// The full download checks for updates and downloads what is newer, sends
// the stamps, then reports, and ends with an empty option.
TEST_F(VeltoReport, TheFullDownloadUpdatesUploadsThenReports)
{
    // Without unsent stamps putStamp would be missing from the sequence; three fit into one batch,
    // so it appears exactly once.
    insertUnsent(3);
    ASSERT_TRUE(run(1));
    EXPECT_EQ(lastEnd(), "allUpdateFinish 1 ");
    QStringList operations;
    for (const QJsonObject& r : fake->requests())
        operations << r["operation"].toString();
    // One token covers the whole request: it is fetched first and released last, after the report.
    // The update check comes before the eight downloads, and the stamps go out only when those are
    // done.
    EXPECT_EQ(operations,
        QStringList({"getToken", "getHalvernDataUpdateTime", "getHalvernUser", "getHalvernGroup",
            "getHalvernPanel", "getHalvernBulletin", "getHalvernUnyou", "getHalvernChime",
            "getHalvernAlert", "getHalvernCommCycle", "putStamp", "putHalvernInfo",
            "releaseToken"}));
}

} // namespace
