// The Velto stamp upload against the fake JSON service: the request body,
// batches of 200 each marked on acceptance, every fault of a batch leaving
// the accepted rows uploaded and the rest unsent, and the read rules of the
// upload modes.
#include "VeltoTestSupport.h"

#include "DBSetting.h"

namespace
{

using VeltoStampUpload = VeltoTest;

const QDateTime kDay(QDate(2024, 4, 1), QTime(0, 0));

qint64 at(int dayOffset, int h, int m, int s)
{
    return kDay.addDays(dayOffset).addSecs(h * 3600 + m * 60 + s).toSecsSinceEpoch();
}

TEST_F(VeltoStampUpload, TheBatchGoesOutInTheServicesForm)
{
    // Business date 2024-04-01; one stamp after the day's midnight, flags of
    // every kind.
    const qint64 d = kDay.toSecsSinceEpoch();
    insertStamp(7, at(0, 8, 30, 5), d, at(0, 8, 30, 0), 1, " ");
    insertStamp(7, at(0, 12, 0, 0), d, at(0, 12, 0, 0), 103, "A");
    insertStamp(12, at(1, 1, 15, 40), d, at(1, 1, 15, 30), 102, "C");
    insertStamp(12, at(1, 2, 0, 0), d, at(1, 2, 0, 0), 2001, "D");
    insertStamp(123456789, at(1, 3, 0, 0), d, at(1, 0, 0, 0), 9001, "S");
    fake->checkTokens(true);

    ASSERT_TRUE(run(4));
    EXPECT_EQ(lastEnd(), "finishedDakokuSending 0 5");

    const QList<QJsonObject> tokens = fake->requests("getToken");
    ASSERT_EQ(tokens.size(), 1);
    EXPECT_EQ(tokens[0]["path"].toString(), "/api/communication/getToken");
    EXPECT_EQ(tokens[0]["body"].toString(), R"({"client_key":"HXVLT00042"})");

    const QList<QJsonObject> posts = fake->requests("putStamp");
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject& post = posts[0];
    EXPECT_EQ(post["method"].toString(), "POST");
    EXPECT_EQ(post["path"].toString(), "/api/communication/putStamp");
    EXPECT_EQ(post["headers"].toObject()["Content-Type"].toString(),
        "application/json; charset=utf-8");
    EXPECT_TRUE(post["problems"].toArray().isEmpty()) << post["problems"].toArray().size();
    EXPECT_TRUE(post["token_ok"].toBool());
    const QString token = post["fields"].toObject()["token"].toString();
    EXPECT_EQ(post["body"].toString(),
        QStringLiteral("{\"client_key\":\"HXVLT00042\",\"token\":\"%1\",\"stamps\":["
                       "{\"ymd\":20240401,\"hms\":83000,\"id_code\":7,\"kubun\":1,\"flag\":0},"
                       "{\"ymd\":20240401,\"hms\":120000,\"id_code\":7,\"kubun\":103,\"flag\":1},"
                       "{\"ymd\":20240401,\"hms\":251530,\"id_code\":12,\"kubun\":102,\"flag\":2},"
                       "{\"ymd\":20240401,\"hms\":260000,\"id_code\":12,\"kubun\":2001,\"flag\":3},"
                       "{\"ymd\":20240401,\"hms\":240000,\"id_code\":123456789,\"kubun\":9001,"
                       "\"flag\":6}]}")
            .arg(token));

    const QList<QJsonObject> releases = fake->requests("releaseToken");
    ASSERT_EQ(releases.size(), 1);
    EXPECT_EQ(releases[0]["path"].toString(), "/api/communication/releaseToken");
    EXPECT_EQ(releases[0]["body"].toString(),
        QStringLiteral(R"({"client_key":"HXVLT00042","token":"%1"})").arg(token));
    EXPECT_TRUE(releases[0]["token_ok"].toBool());
}

TEST_F(VeltoStampUpload, UnsentStampsGoInBatchesOf200UnderOneToken)
{
    insertUnsent(450);
    fake->checkTokens(true);
    ASSERT_TRUE(run(4));
    EXPECT_EQ(lastEnd(), "finishedDakokuSending 0 450");

    const QList<QJsonObject> posts = fake->requests("putStamp");
    ASSERT_EQ(posts.size(), 3);
    const int sizes[] = {200, 200, 50};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(posts[i]["fields"].toObject()["stamps"].toArray().size(), sizes[i]);
        EXPECT_TRUE(posts[i]["token_ok"].toBool());
    }
    EXPECT_EQ(postedStampUsers(), range(1000, 450));
    EXPECT_EQ(fake->requests("getToken").size(), 1);
    EXPECT_EQ(fake->requests("releaseToken").size(), 1);
    const QStringList progress = ends->progress;
    EXPECT_EQ(progress.mid(0, 3),
        QStringList({"打刻データ 送信中 0件", "打刻データ 送信中 200件", "打刻データ 送信中 400件"}));
    for (const auto& s : stampStates())
        EXPECT_EQ(s.second, HxClock::currentSecs()) << s.first;
}

// The second of three batches meets a fault. Whatever it is, the first 200
// stamps are uploaded, the other 250 unsent (none left half sent), no row is
// lost, and the next upload sends exactly those 250.
TEST_F(VeltoStampUpload, AFaultOnTheSecondBatchKeepsTheFirstAndLeavesTheRestUnsent)
{
    struct Case {
        const char* name;
        QJsonArray replies; // the second batch's reply and what follows it
        QString end; // the end of the first upload
        int attempts; // "/putStamp" requests of the first upload
    };
    const QJsonObject accept{{"action", "accept"}};
    const QJsonObject expired{{"action", "reject"}, {"result", -1101}};
    const QList<Case> cases = {
        {"accepted", {accept, accept}, "finishedDakokuSending 0 450", 3},
        {"rejected with a code", {QJsonObject{{"action", "reject"}, {"result", -3}}},
            "finishedDakokuSending -3 200", 2},
        {"HTTP 500", {QJsonObject{{"action", "status"}, {"status", 500}}},
            "finishedDakokuSending -9999 200", 2},
        {"time-out", {QJsonObject{{"action", "silence"}}}, "finishedDakokuSending -9999 200", 2},
        {"malformed JSON", {QJsonObject{{"action", "malformed"}, {"body", "{\"result\":0,"}}},
            "finishedDakokuSending -9999 200", 2},
        {"\"result\" missing",
            {QJsonObject{{"action", "accept"}, {"omit", QJsonArray{"result"}}}},
            "finishedDakokuSending -9999 200", 2},
        {"result a text that is no number",
            {QJsonObject{{"action", "accept"}, {"set", QJsonObject{{"result", "ok"}}}}},
            "finishedDakokuSending -9999 200", 2},
        {"token expired for ever", {expired, expired, expired, expired, expired},
            "finishedDakokuSending -1101 200", 1 + 1 + VeltoAPI::MaxTokenRenewals},
        {"dropped mid-reply",
            {QJsonObject{{"action", "drop"}, {"after_bytes", 4}, {"body", "{\"result\":0}"}}},
            "finishedDakokuSending -9999 200", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFake(FakeAttendance::Options());
        writeVeltoParam(fake->veltoUrl());
        HttpClient::setDefaultNoProgressMs(ShortTimeoutMs);
        newClient();
        insertUnsent(450);
        QJsonArray replies{accept};
        for (const QJsonValue& r : c.replies)
            replies.append(r);
        ASSERT_TRUE(fake->script("putStamp", replies));
        fake->checkTokens(true);

        ASSERT_TRUE(run(4));
        EXPECT_EQ(lastEnd(), c.end);
        const int accepted = c.end.endsWith(" 450") ? 450 : 200;
        const QList<QJsonObject> posts = fake->requests("putStamp");
        ASSERT_EQ(posts.size(), c.attempts);
        // Every attempt of the second batch carried the same rows.
        for (int i = 1; i < posts.size() && accepted == 200; ++i) {
            const QJsonArray stamps = posts[i]["fields"].toObject()["stamps"].toArray();
            ASSERT_EQ(stamps.size(), 200);
            EXPECT_EQ(stamps.first().toObject()["id_code"].toInt(), 1200);
            EXPECT_TRUE(posts[i]["token_ok"].toBool()) << i;
        }

        const QList<QPair<qint64, qint64>> states = stampStates();
        ASSERT_EQ(states.size(), 450);
        for (int i = 0; i < 450; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(states[i].first, 1000 + i);
            if (i < accepted)
                EXPECT_EQ(states[i].second, HxClock::currentSecs());
            else
                EXPECT_EQ(states[i].second, 0);
        }

        // The next upload, with the service answering normally.
        ASSERT_TRUE(fake->clear());
        ASSERT_TRUE(fake->clearLog());
        ASSERT_TRUE(run(4));
        EXPECT_EQ(lastEnd(), QStringLiteral("finishedDakokuSending 0 %1").arg(450 - accepted));
        EXPECT_EQ(postedStampUsers(), range(1000 + accepted, 450 - accepted));
        for (const auto& s : stampStates())
            EXPECT_GT(s.second, 1) << s.first;
        client.reset();
        HttpClient::setDefaultNoProgressMs(HttpClient::DefaultNoProgressMs);
    }
}

// The short-cycle request, the manual one and the full download take the
// same unsent rows; only the end differs.
TEST_F(VeltoStampUpload, EachUnsentModeSendsAndMarksTheSameRows)
{
    struct Case {
        int mode;
        QString end;
    };
    const Case cases[] = {
        {2, "allUpdateFinish 2 "},
        {4, "finishedDakokuSending 0 3"},
        {1, "allUpdateFinish 1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        startFake(FakeAttendance::Options());
        writeVeltoParam(fake->veltoUrl());
        newClient();
        insertUnsent(3);
        ASSERT_TRUE(run(c.mode));
        EXPECT_EQ(lastEnd(), c.end);
        EXPECT_EQ(postedStampUsers(), range(1000, 3));
        for (const auto& s : stampStates())
            EXPECT_EQ(s.second, HxClock::currentSecs());
    }
}

TEST_F(VeltoStampUpload, NoUnsentStampSendsNothingAndEndsTheShortCycle)
{
    insertStamp(7, at(0, 9, 0, 0), kDay.toSecsSinceEpoch(), at(0, 9, 0, 0), 1, " ", 1712000000);
    ASSERT_TRUE(run(2));
    EXPECT_EQ(lastEnd(), "allUpdateFinish 2 ");
    EXPECT_TRUE(fake->requests("putStamp").isEmpty());
    EXPECT_EQ(fake->requests("releaseToken").size(), 1);
    EXPECT_EQ(stampStates().value(0).second, 1712000000);
}

// A stamp a double stamp may still cancel waits for a later upload.
TEST_F(VeltoStampUpload, StampsInsideTheDoubleStampWindowAreHeldBack)
{
    setSettingRow("二重打刻有効秒数", 60);
    setSettingRow("二重事由有効秒数", 30);
    const qint64 now = HxClock::currentSecs();
    const qint64 day = kDay.addDays(9).toSecsSinceEpoch();
    insertStamp(1, now - 61, day, now - 61, 1);
    insertStamp(2, now - 10, day, now - 10, 1);
    ASSERT_TRUE(run(2));
    EXPECT_EQ(postedStampUsers(), QList<qint64>{1});
    EXPECT_EQ(stampStates().value(1).second, 0);

    HxClock::advanceMs(60000);
    ASSERT_TRUE(run(2));
    EXPECT_EQ(postedStampUsers(), (QList<qint64>{1, 2}));
    EXPECT_EQ(stampStates().value(1).second, HxClock::currentSecs());
}

// A program that ended while a batch was out left its rows being sent; the
// next upload sends them.
TEST_F(VeltoStampUpload, RowsLeftBeingSentByAnEarlierRunAreSentAgain)
{
    const qint64 d = kDay.toSecsSinceEpoch();
    insertStamp(5, at(0, 9, 0, 0), d, at(0, 9, 0, 0), 1, " ", 1);
    insertStamp(6, at(0, 9, 1, 0), d, at(0, 9, 1, 0), 1, " ", 0);
    ASSERT_TRUE(run(2));
    EXPECT_EQ(postedStampUsers(), (QList<qint64>{5, 6}));
    for (const auto& s : stampStates())
        EXPECT_EQ(s.second, HxClock::currentSecs());
}

TEST_F(VeltoStampUpload, ResendingEveryStampChangesNoSendState)
{
    insertUnsent(250);
    // Half of them uploaded before.
    QList<QVariant> unused;
    ASSERT_TRUE(DB::getInstance()->execQueryBase("../DB/dakoku.db",
        "UPDATE dakoku SET send = 1700000000 WHERE user_id < 1125", {}, &unused));
    const QList<QPair<qint64, qint64>> before = stampStates();

    ASSERT_TRUE(run(5));
    EXPECT_EQ(lastEnd(), "finishedDakokuSending 0 250");
    EXPECT_EQ(fake->requests("putStamp").size(), 2);
    EXPECT_EQ(postedStampUsers(), range(1000, 250));
    EXPECT_EQ(stampStates(), before);
}

TEST_F(VeltoStampUpload, APeriodIsSentAgainAndEveryRowOfItGetsTheNewUploadTime)
{
    // Stored on 1, 2, 3 and 4 April; the period is the whole of the 2nd and
    // the 3rd, from the 2nd 00:00:00 to the 3rd 23:59:59.
    const qint64 d = kDay.toSecsSinceEpoch();
    insertStamp(1, at(0, 23, 59, 59), d, at(0, 23, 59, 59), 1, " ", 0);
    insertStamp(2, at(1, 0, 0, 0), d, at(1, 0, 0, 0), 1, " ", 1700000000);
    insertStamp(3, at(1, 18, 0, 0), d, at(1, 18, 0, 0), 102, " ", 0);
    insertStamp(4, at(2, 0, 0, 0), d, at(2, 0, 0, 0), 1, " ", 1700000000);
    insertStamp(5, at(2, 23, 59, 59), d, at(2, 23, 59, 59), 1, " ", 0);
    insertStamp(6, at(3, 0, 0, 0), d, at(3, 0, 0, 0), 1, " ", 0);

    ASSERT_TRUE(run(6, QString(), "20240402", "20240403"));
    EXPECT_EQ(lastEnd(), "finishedDakokuSending 0 4");
    EXPECT_EQ(postedStampUsers(), (QList<qint64>{2, 3, 4, 5}));
    const qint64 now = HxClock::currentSecs();
    const QList<QPair<qint64, qint64>> expected
        = {{1, 0}, {2, now}, {3, now}, {4, now}, {5, now}, {6, 0}};
    EXPECT_EQ(stampStates(), expected);
}

// Each page's upload time is set with the next page's mark: every page of a
// long period ends uploaded, not only the last.
TEST_F(VeltoStampUpload, EveryPageOfALongPeriodGetsTheNewUploadTime)
{
    insertUnsent(450);
    ASSERT_TRUE(run(6, QString(), "20240410", "20240411"));
    EXPECT_EQ(lastEnd(), "finishedDakokuSending 0 450");
    EXPECT_EQ(fake->requests("putStamp").size(), 3);
    const QList<QPair<qint64, qint64>> states = stampStates();
    ASSERT_EQ(states.size(), 450);
    for (const auto& s : states)
        EXPECT_EQ(s.second, HxClock::currentSecs()) << s.first;
}

TEST_F(VeltoStampUpload, AFailedPeriodResendLosesNoStamp)
{
    const qint64 d = kDay.toSecsSinceEpoch();
    insertStamp(2, at(1, 9, 0, 0), d, at(1, 9, 0, 0), 1, " ", 1700000000);
    insertStamp(3, at(1, 18, 0, 0), d, at(1, 18, 0, 0), 102, " ", 0);
    ASSERT_TRUE(fake->script("putStamp", QJsonObject{{"action", "reject"}, {"result", -2}}));
    ASSERT_TRUE(run(6, QString(), "20240402", "20240403"));
    EXPECT_EQ(lastEnd(), "finishedDakokuSending -2 0");
    // Both are unsent: the next upload sends them again.
    ASSERT_TRUE(run(2));
    EXPECT_EQ(postedStampUsers(1), (QList<qint64>{2, 3}));
    EXPECT_EQ(stampStates().value(0).second, HxClock::currentSecs());
}

// The full download goes on to the report after a batch the service refused,
// but ends at once when a batch got no answer.
TEST_F(VeltoStampUpload, TheFullDownloadReportsAfterARefusalButNotAfterSilence)
{
    struct Case {
        const char* name;
        QJsonObject reply;
        int reports;
    };
    const Case cases[] = {
        {"refused", {{"action", "reject"}, {"result", -3}}, 1},
        {"no answer", {{"action", "status"}, {"status", 503}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFake(FakeAttendance::Options());
        writeVeltoParam(fake->veltoUrl());
        newClient();
        insertUnsent(5);
        ASSERT_TRUE(fake->script("putStamp", c.reply));
        ASSERT_TRUE(run(1));
        EXPECT_EQ(lastEnd(), "allUpdateFinish 1 ");
        EXPECT_EQ(fake->requests("putHalvernInfo").size(), c.reports);
        for (const auto& s : stampStates())
            EXPECT_EQ(s.second, 0);
    }
}

TEST_F(VeltoStampUpload, UploadedRowsBeyondTheNewest50000AreTrimmedAtTheEnd)
{
    // 50,010 rows: all uploaded long ago but the newest three.
    insertUnsent(50010);
    QList<QVariant> unused;
    ASSERT_TRUE(DB::getInstance()->execQueryBase("../DB/dakoku.db",
        "UPDATE dakoku SET send = 1700000000 WHERE user_id < 51007", {}, &unused));
    ASSERT_TRUE(run(2));
    EXPECT_EQ(postedStampUsers(), range(51007, 3));
    // The ten oldest uploaded rows are gone.
    const QList<QPair<qint64, qint64>> states = stampStates();
    ASSERT_EQ(states.size(), 50000);
    EXPECT_EQ(states.first().first, 1010);
}

} // namespace
