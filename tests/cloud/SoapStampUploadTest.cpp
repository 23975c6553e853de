// The Cloud client's stamp upload against the fake service: a stamp counts as
// uploaded only when the service accepted its batch; every other outcome
// leaves it unsent, and the next upload sends exactly what is left.
#include "SoapClientSupport.h"

#include "DBDakoku.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace
{

using namespace soap_test;

// The clock reading SetUp gives to every test here. An accepted batch writes it into the send
// column of its stamps, so the tests can compare that column with one exact value.
const QDateTime UploadTime(QDate(2024, 4, 5), QTime(12, 0), Qt::LocalTime);

// Local midnight at the start of 1 April 2024, in seconds since the epoch. The stamps are built
// from this day, four days before UploadTime.
qint64 day()
{
    return QDateTime(QDate(2024, 4, 1), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
}

// Gives every row of data_update the largest signed 32-bit value as its time, so nothing the
// service lists is newer than the record. The update check that follows an upload then starts no
// download, and the expected operation lists stay short. A failed ASSERT leaves only this helper;
// the caller goes on.
void nothingToDownload()
{
    QList<QVariant> unused;
    ASSERT_TRUE(DB::getInstance()->execQueryBase(QStringLiteral("../DB/setting.db"),
        QStringLiteral("UPDATE data_update SET update_time = 2147483647"), {}, &unused));
}

class SoapUpload : public SoapClientTest
{
protected:
    void SetUp() override
    {
        SoapClientTest::SetUp();
        nothingToDownload();
        HxClock::set(UploadTime);
    }
};

// ---- Faults on the second of three batches ------------------------------------------------

struct Fault {
    // Also the source of the test's name: the generator below strips everything but letters and
    // digits, so what remains must be non-empty and unique among the rows.
    const char* name;
    const char* reply; // the second PutStampRaw's reply, as JSON
    // Whether the second batch counts as uploaded. It decides all expected numbers: 450 marked
    // stamps and three batches if true, 200 marked stamps and two batches if false.
    bool accepted;
};

// Only the first row is an acceptance. The last row refuses with a positive code, so a client that
// took just negative results for failures would not pass.
const Fault Faults[] = {
    {"accepted", R"({"action":"accept"})", true},
    {"rejected code", R"({"action":"reject","result":-3})", false},
    {"HTTP 500", R"({"action":"status","status":500})", false},
    {"time-out", R"({"action":"silence"})", false},
    // A byte every 100 ms: never long without progress, over a minute in all.
    {"dripping", R"({"action":"trickle","chunk":1,"interval_ms":100})", false},
    {"malformed XML", R"({"action":"malformed"})", false},
    {"missing result", R"({"action":"accept","omit":["result"]})", false},
    {"drop mid-reply", R"({"action":"drop","after_bytes":120})", false},
    {"cut document", R"({"action":"truncated","after_bytes":200})", false},
    {"result not zero", R"({"action":"reject","result":1})", false},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Fault.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Fault& f, std::ostream* os)
{
    *os << f.name;
}

class SoapUploadFault : public SoapUpload, public ::testing::WithParamInterface<Fault>
{
};

TEST_P(SoapUploadFault, OnlyAcceptedBatchesAreMarkedAndTheNextUploadSendsTheRest)
{
    const Fault& f = GetParam();
    // Short bounds, so the silent and the dripping case end soon.
    HttpClient::setDefaultNoProgressMs(1500);
    // The two bounds end different cases. Silence hits the 1500 ms without progress; the dripping
    // reply brings a byte every 100 ms, never hits that bound and is ended by the 3000 ms overall.
    HttpClient::setDefaultOverallMs(3000, 3000);
    insertStamps(unsentStamps(450, day()));
    // The table's text must be valid JSON: fromJson returns a null document for text it cannot
    // parse, and object() would then give an empty fault without any error here.
    const QJsonObject fault = QJsonDocument::fromJson(f.reply).object();
    ASSERT_TRUE(fake->script(
        QStringLiteral("PutStampRaw"), QJsonArray{QJsonObject{{"action", "accept"}}, fault}));

    // True says only that the request came to its end, which it also does when the upload fails.
    // The outcome is read from the end signal on the next line.
    ASSERT_TRUE(runDataRequest(3));
    EXPECT_EQ(lastAllUpdate(), f.accepted ? "3 success" : "3 failed");
    const QList<Row> rows = stampRows();
    ASSERT_EQ(rows.size(), 450); // nothing lost
    // The batches hold 200, 200 and 50 stamps. When the second one fails, the first 200 stay
    // marked and 250 are left to send.
    const int accepted = f.accepted ? 450 : 200;
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows.at(i).send, i < accepted ? UploadTime.toSecsSinceEpoch() : 0);
    }
    // A failed batch ends the upload: the third batch was never sent.
    EXPECT_EQ(fake->requests(QStringLiteral("PutStampRaw")).size(), f.accepted ? 3 : 2);

    ASSERT_TRUE(fake->clear());
    // The log has to be emptied before the second upload, or the check of the sent users below
    // would also find the first upload's batches.
    ASSERT_TRUE(fake->clearLog());
    ASSERT_TRUE(runDataRequest(3));
    EXPECT_EQ(lastAllUpdate(), "3 success");
    QList<int> rest;
    // The users are numbered from 1001 in the order of the stamps. With 200 accepted the rest is
    // 1201 to 1450; with 450 accepted the list is empty, so the second upload must send no stamp
    // at all.
    for (int i = accepted; i < 450; ++i)
        rest << 1001 + i;
    EXPECT_EQ(sentUsers(fake->requests(QStringLiteral("PutStampRaw"))), rest);
    for (const Row& r : stampRows())
        EXPECT_EQ(r.send, UploadTime.toSecsSinceEpoch()) << r.user;
}

INSTANTIATE_TEST_SUITE_P(SecondOfThreeBatches, SoapUploadFault, ::testing::ValuesIn(Faults),
    [](const ::testing::TestParamInfo<Fault>& info) {
        QString name = QString::fromLatin1(info.param.name);
        // GoogleTest allows only letters, digits and underscores in these names: "drop mid-reply"
        // becomes "dropmidreply".
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QString());
        return name.toStdString();
    });

// ---- The rest of the upload ---------------------------------------------------------------

TEST_F(SoapUpload, FourHundredFiftyStampsGoInBatchesOf200_200_50)
{
    insertStamps(unsentStamps(450, day()));
    ASSERT_TRUE(runDataRequest(3));
    QList<int> sizes;
    // Each request is wrapped in a list of its own, so the users are counted per batch and not
    // over the whole upload.
    for (const QJsonObject& e : fake->requests(QStringLiteral("PutStampRaw")))
        sizes << sentUsers({e}).size();
    EXPECT_EQ(sizes, (QList<int>{200, 200, 50}));
    // The number in the progress text is what has been sent so far: 0, 200 and 400 before the
    // three batches, 450 after the last. Only the presence of the texts is checked, not their
    // order.
    const QStringList texts = infoTexts();
    for (const char* text : {"打刻データ 送信中 0件", "打刻データ 送信中 200件",
             "打刻データ 送信中 400件", "打刻データ 送信中 450件", "打刻データ 送信完了"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
}

TEST_F(SoapUpload, NoUnsentStampSendsNoBatchAndGoesOnToTheUpdateCheck)
{
    ASSERT_TRUE(runDataRequest(3));
    // With nothing to send there is not even a token request for a batch. The update check and the
    // report each fetch their own token.
    EXPECT_EQ(operations(),
        (QStringList{
            "GetTokenSeed", "GetHalvernDataUpdateTime", "GetTokenSeed", "PutHalvernInfo"}));
    EXPECT_EQ(lastAllUpdate(), "3 success");
}

TEST_F(SoapUpload, ACorrectionMadeWhileItsBatchIsOutIsSentAgainNotCountedAsUploaded)
{
    QList<Stamp> stamps = unsentStamps(250, day());
    insertStamps(stamps);
    // The first batch's reply waits until the correction is made.
    ASSERT_TRUE(fake->script(
        QStringLiteral("PutStampRaw"), QJsonObject{{"action", "accept"}, {"delay_ms", 1500}}));
    // Started directly and not through runDataRequest, because the test has to act while the
    // request is still running.
    api().startDataRequest(3);
    // qWaitFor keeps the event loop running, so the client can send meanwhile. Once the batch is
    // in the log it has left the client, and the delayed reply leaves 1.5 seconds for the
    // correction.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !fake->requests(QStringLiteral("PutStampRaw")).isEmpty(); }, 20000));
    // Index 4 is user 1005, which lies in the first batch of 200.
    const Stamp& corrected = stamps.at(4);
    ASSERT_TRUE(DBDakoku::updateDakokuShoukaiFlag(QString::number(corrected.user),
        int(corrected.date), QString::number(corrected.stamptime), corrected.kubun,
        QStringLiteral("C"), DBDakoku::PickFirst));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends() == 1; }, 30000));
    EXPECT_EQ(lastAllUpdate(), "3 success");

    const QList<QJsonObject> batches = fake->requests(QStringLiteral("PutStampRaw"));
    ASSERT_EQ(batches.size(), 2);
    // Sent first as it was, then again as corrected (flag "C" is code 2).
    const auto flagOf = [&](const QJsonObject& batch) {
        for (const QJsonValue& s : batch.value("fields").toObject().value("stamps").toArray()) {
            if (s.toObject().value("id_code").toString().toInt() == corrected.user)
                return s.toObject().value("flag").toString();
        }
        // No flag code equals this word, so a batch that lacks the stamp fails the comparison.
        return QStringLiteral("absent");
    };
    EXPECT_EQ(flagOf(batches.at(0)), "0");
    EXPECT_EQ(flagOf(batches.at(1)), "2");
    // The first batch marks 199 of its 200 stamps, since the corrected one no longer matches what
    // was sent. That leaves 50 + 1 = 51 for the second.
    EXPECT_EQ(sentUsers({batches.at(1)}).size(), 51);
}

TEST_F(SoapUpload, ACorrectionDuringTheLastBatchStaysUnsentWhenTheResendFails)
{
    // Exactly one full batch, so a second batch can exist only because of the correction. The
    // script refuses that one.
    QList<Stamp> stamps = unsentStamps(200, day());
    insertStamps(stamps);
    ASSERT_TRUE(fake->script(QStringLiteral("PutStampRaw"),
        QJsonArray{QJsonObject{{"action", "accept"}, {"delay_ms", 1500}},
            QJsonObject{{"action", "reject"}, {"result", -3}}}));
    api().startDataRequest(3);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !fake->requests(QStringLiteral("PutStampRaw")).isEmpty(); }, 20000));
    const Stamp& corrected = stamps.at(10);
    ASSERT_TRUE(DBDakoku::updateDakokuShoukaiFlag(QString::number(corrected.user),
        int(corrected.date), QString::number(corrected.stamptime), corrected.kubun,
        QStringLiteral("C"), DBDakoku::PickFirst));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends() == 1; }, 30000));
    EXPECT_EQ(lastAllUpdate(), "3 failed");
    // The refused resend must not undo the first batch: 199 stamps keep their mark, and the
    // corrected one keeps both its new flag and its place among the unsent.
    for (const Row& r : stampRows()) {
        if (r.user == corrected.user) {
            EXPECT_EQ(r.send, 0);
            EXPECT_EQ(r.flag, "C");
        } else {
            EXPECT_EQ(r.send, UploadTime.toSecsSinceEpoch()) << r.user;
        }
    }
}

TEST_F(SoapUpload, TheResendOfEverythingMarksNothingAndTrimsNothing)
{
    QList<Stamp> stamps = unsentStamps(300, day());
    // Every third stamp counts as sent before, which makes 100 sent and 200 unsent. The resend
    // must take all 300 and leave both sorts as they are.
    for (int i = 0; i < stamps.size(); i += 3)
        stamps[i].send = 1711000000;
    insertStamps(stamps);
    const QList<Row> before = stampRows();
    ASSERT_TRUE(runDataRequest(5));
    ASSERT_EQ(spies->dakoku.size(), 1);
    EXPECT_EQ(spies->dakoku.first().at(0).toString(), "0");
    EXPECT_EQ(spies->dakoku.first().at(1).toInt(), 300);
    QList<int> expected;
    for (const Stamp& s : stamps)
        expected << s.user;
    EXPECT_EQ(sentUsers(fake->requests(QStringLiteral("PutStampRaw"))), expected);
    // An equal row count shows that no stamp was deleted, equal send values that none was marked,
    // although the service accepted everything.
    const QList<Row> after = stampRows();
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i)
        EXPECT_EQ(after.at(i).send, before.at(i).send) << i;
}

TEST_F(SoapUpload, AManualBatchWhoseTokenFailsEndsAtOnceWithTheTokenResult)
{
    insertStamps(unsentStamps(5, day()));
    ASSERT_TRUE(fake->script(
        QStringLiteral("GetTokenSeed"), QJsonObject{{"action", "reject"}, {"result", -5}}));
    ASSERT_TRUE(runDataRequest(4));
    ASSERT_EQ(spies->dakoku.size(), 1);
    EXPECT_EQ(spies->dakoku.first().at(0).toString(), "-5");
    EXPECT_EQ(spies->dakoku.first().at(1).toInt(), -1);
    // The failed token ends the whole chain: no batch, no update check and no report follow. The
    // count of -1 in the signal goes with the token's own result code.
    EXPECT_EQ(operations(), QStringList{"GetTokenSeed"});
    for (const Row& r : stampRows())
        EXPECT_EQ(r.send, 0);
    EXPECT_FALSE(api().busy());
}

TEST_F(SoapUpload, ATokenReplyWithoutSeedFailsTheRequestNeverSucceeds)
{
    insertStamps(unsentStamps(5, day()));
    // The reply is an acceptance with only the seed left out, so the result code alone would look
    // like success.
    ASSERT_TRUE(fake->script(QStringLiteral("GetTokenSeed"),
        QJsonObject{{"action", "accept"}, {"omit", QJsonArray{"seed"}}}));
    ASSERT_TRUE(runDataRequest(3));
    EXPECT_EQ(lastAllUpdate(), "3 failed");
    EXPECT_TRUE(infoTexts().contains(QStringLiteral("トークン 取得失敗")));
    EXPECT_TRUE(fake->requests(QStringLiteral("PutStampRaw")).isEmpty());
    for (const Row& r : stampRows())
        EXPECT_EQ(r.send, 0);
}

// ---- The data request modes ---------------------------------------------------------------

struct ModeCase {
    const char* name;
    quint8 mode;
    QStringList operations;
    const char* end; // allUpdateFinish "mode option" or finishedDakokuSending "code count"
    bool marked;
};

// 250 stamps make two batches, of 200 and 50, and each batch fetches a token first. Objects of one
// file are initialised from top to bottom, so these three lists must stay above Modes, which joins
// them.
const QStringList TwoBatches = {"GetTokenSeed", "PutStampRaw", "GetTokenSeed", "PutStampRaw"};
const QStringList Check = {"GetTokenSeed", "GetHalvernDataUpdateTime"};
const QStringList Report = {"GetTokenSeed", "PutHalvernInfo"};

// Mode 1 checks for updates before it uploads, the others upload first. Modes 1 and 3 end with the
// "all" signal, 4 and 5 with the "dakoku" one, and only mode 5 leaves the stamps unmarked.
const ModeCase Modes[] = {
    {"full update", 1, Check + TwoBatches + Report, "all 1 success", true},
    {"periodic send", 3, TwoBatches + Check + Report, "all 3 success", true},
    {"send unsent", 4, TwoBatches + Check + Report, "dakoku 0 250", true},
    {"resend all", 5, TwoBatches + Check + Report, "dakoku 0 250", false},
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SoapModes : public SoapUpload, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(SoapModes, RunsItsChainAndEndsWithItsOneSignal)
{
    const ModeCase& c = GetParam();
    insertStamps(unsentStamps(250, day()));
    ASSERT_TRUE(runDataRequest(c.mode));
    EXPECT_EQ(operations(), c.operations);
    // Must hold before the next statement, which reads the first entry of the dakoku spy when the
    // other spy is empty.
    ASSERT_EQ(ends(), 1);
    const QString end = spies->all.isEmpty() ? QStringLiteral("dakoku %1 %2")
                                                   .arg(spies->dakoku.first().at(0).toString())
                                                   .arg(spies->dakoku.first().at(1).toInt())
                                             : QStringLiteral("all ") + lastAllUpdate();
    EXPECT_EQ(end, c.end);
    for (const Row& r : stampRows())
        EXPECT_EQ(r.send, c.marked ? UploadTime.toSecsSinceEpoch() : 0) << r.user;
    EXPECT_FALSE(api().busy());
}

INSTANTIATE_TEST_SUITE_P(Cloud, SoapModes, ::testing::ValuesIn(Modes),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
        QString name = QString::fromLatin1(info.param.name);
        name.replace(QLatin1Char(' '), QString());
        return name.toStdString();
    });

} // namespace
