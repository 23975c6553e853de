// Template uploads: one finger to its two banks, all fingers after a
// delete-all, the registration screen's test template, refused and
// unanswered writes, and a service that is not there.
#include "FingerTestSupport.h"

#include "DBMaster.h"
#include "Heartbeat.h"
#include "LogCapture.h"

#include <QFile>
#include <memory>
#include <optional>

using namespace finger_test;

namespace
{

// First templates have even seeds and second ones odd seeds, so finger 1 has 2 and 3, finger 2 has
// 4 and 5, and a mix-up shows in the bytes. Just the seed's low byte counts: ids 128 apart get the
// same templates.
QByteArray firstTemplate(int fvId)
{
    return pattern(int(FvTemplateSize), fvId * 2);
}
QByteArray secondTemplate(int fvId)
{
    return pattern(int(FvTemplateSize), fvId * 2 + 1);
}

// The table holds the templates as Base64 text. The employee number 9000 + id keeps fingers from
// sharing an employee. A failed assertion leaves this helper, not the test that called it.
void storeFinger(int fvId)
{
    ASSERT_TRUE(DBMaster::setFinger(QString::number(fvId), 9000 + fvId,
        QString::fromLatin1(firstTemplate(fvId).toBase64()),
        QString::fromLatin1(secondTemplate(fvId).toBase64())));
}

// The write request's text for a template: its 536 bytes, then 4 zeros.
QByteArray writeText(int bank, int slot, const QByteArray& tmpl)
{
    return text(5, 0, 0, bank, slot, tmpl);
}

// Bank and slot of every write request, in order: "3/12".
QStringList writes(const FakeFingerService& fake)
{
    QStringList out;
    for (const FvMessage& m : fake.requests(FvCmdTmplWrite))
        out << QStringLiteral("%1/%2").arg(m.bank).arg(m.mem);
    return out;
}

// Refuses every write to one bank and slot, answers everything else.
FakeFingerService::Responder refusing(int bank, int slot)
{
    // Bank and slot are captured by value, since the responder runs after this function has
    // returned. The second template of the same finger has a bank 32768 higher and is not refused.
    return [bank, slot](const FvMessage& request) -> std::vector<FvMessage> {
        if (request.cmd == FvCmdTmplWrite && request.bank == bank && request.mem == slot)
            return {FakeFingerService::reply(request, -1, FvUnknownErrorText)};
        return FakeFingerService::answerOk(request);
    };
}

// Proves that everything asked before has reached the service: a cancel
// request sent last has arrived.
bool allArrived(Rig& rig)
{
    // Counted before sending, so that a cancel from an earlier call is not taken for this one. The
    // queue hands over messages of one type in the order they were sent, so what the client sent
    // before the cancel has been received as well.
    const int before = rig.fake.requests(FvCmdCancel).size();
    return rig.module->reqCancel()
        && QTest::qWaitFor([&] { return rig.fake.requests(FvCmdCancel).size() > before; }, 10000);
}

} // namespace

using FingerUploadTest = FingerTest;

TEST_F(FingerUploadTest, FingerGoesToItsBankAndTheSecondBankAtItsSlot)
{
    // 312 is bank 3, slot 12; its second template goes 32768 banks higher, to 32771, at the same
    // slot.
    storeFinger(312);
    Rig rig;
    // The call returns after both writes were answered, so the requests can be read without
    // waiting.
    EXPECT_TRUE(rig.module->transFvData(312));
    const QList<FvMessage> sent = rig.fake.requests(FvCmdTmplWrite);
    ASSERT_EQ(sent.size(), 2);
    const auto requests = rig.fake.requests();
    QList<QByteArray> texts;
    for (const auto& r : requests)
        if (r.message.cmd == FvCmdTmplWrite)
            texts << r.text.toHex();
    EXPECT_EQ(texts,
        (QList<QByteArray>{writeText(3, 12, firstTemplate(312)).toHex(),
            writeText(32771, 12, secondTemplate(312)).toHex()}));
}

TEST_F(FingerUploadTest, FingerWithoutUsableTemplatesIsNotUploaded)
{
    struct Case {
        const char* name;
        QString data1;
        QString data2;
        const char* logged;
    };
    const QString good = QString::fromLatin1(firstTemplate(1).toBase64());
    // The first two cases have the same data: the name decides below whether a row is stored, and
    // the log text tells the two failures apart. The last one's second template decodes to 535
    // bytes, one too few.
    const Case cases[] = {
        {"no row", QString(), QString(), "指静脈データ 取得失敗"},
        {"row with empty templates", QString(), QString(), "指静脈データ 不正"},
        {"first text not Base64", QStringLiteral("!!not base64!!"), good, "指静脈データ 不正"},
        {"second template too short", good,
            QString::fromLatin1(QByteArray(int(FvTemplateSize) - 1, 'a').toBase64()),
            "指静脈データ 不正"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the row of the case before. In the first round there is none, and the call still
        // has to succeed.
        ASSERT_TRUE(DBMaster::deleteFingerByUserID(1));
        if (QLatin1String(c.name) != QLatin1String("no row")) {
            ASSERT_TRUE(DBMaster::setFinger(QStringLiteral("7"), 1, c.data1, c.data2));
        }
        LogCapture log;
        Rig rig;
        EXPECT_FALSE(rig.module->transFvData(7));
        // Without this, an empty list could mean that a write was still on its way.
        ASSERT_TRUE(allArrived(rig));
        EXPECT_TRUE(writes(rig.fake).isEmpty());
        EXPECT_TRUE(log.syslogContains(QString::fromUtf8(c.logged)));
    }
}

TEST_F(FingerUploadTest, LongerTemplateIsCutToTheSensorsSize)
{
    const QByteArray longer = pattern(int(FvBufSize), 4);
    ASSERT_TRUE(DBMaster::setFinger(QStringLiteral("8"), 1, QString::fromLatin1(longer.toBase64()),
        QString::fromLatin1(longer.toBase64())));
    Rig rig;
    EXPECT_TRUE(rig.module->transFvData(8));
    const QList<FvMessage> sent = rig.fake.requests(FvCmdTmplWrite);
    ASSERT_EQ(sent.size(), 2);
    // Bytes 536 to 539 of the stored pattern are not zero, so the zeros here show that they were
    // cut off.
    EXPECT_EQ(QByteArray(sent[0].buf, int(FvBufSize)).toHex(),
        (longer.left(int(FvTemplateSize)) + QByteArray(4, '\0')).toHex());
}

TEST_F(FingerUploadTest, RefusedWriteIsWrittenAgainUntilAccepted)
{
    storeFinger(312);
    Rig rig;
    auto refusals = std::make_shared<int>(2);
    rig.fake.setResponder([refusals](const FvMessage& request) -> std::vector<FvMessage> {
        // The counter goes 2, 1, 0: two writes to 3/12 are refused, the third is accepted, and the
        // second template passes at once.
        if (request.cmd == FvCmdTmplWrite && *refusals > 0) {
            --*refusals;
            return {FakeFingerService::reply(request, -1, FvUnknownErrorText)};
        }
        return FakeFingerService::answerOk(request);
    });
    EXPECT_TRUE(rig.module->transFvData(312));
    EXPECT_EQ(writes(rig.fake), (QStringList{"3/12", "3/12", "3/12", "32771/12"}));
}

TEST_F(FingerUploadTest, WriteRefusedEveryTimeIsGivenUpAfterItsTries)
{
    storeFinger(312);
    LogCapture log;
    Rig rig;
    rig.fake.setResponder(refusing(3, 12));
    EXPECT_FALSE(rig.module->transFvData(312));
    // Three tries is the bound when a test sets none. Once the first template is given up the
    // second is not sent, so 32771/12 does not appear.
    EXPECT_EQ(writes(rig.fake), (QStringList{"3/12", "3/12", "3/12"}));
    EXPECT_TRUE(log.syslogContains(QStringLiteral("指静脈データ 書込み断念")));
}

TEST_F(FingerUploadTest, UploadOfAllFingersGoesOnPastAFailedOneAndReportsIt)
{
    for (int id : {1, 2, 5})
        storeFinger(id);
    Rig rig;
    rig.fake.setResponder(refusing(0, 2)); // finger 2's first template
    EXPECT_FALSE(rig.module->transAllFvData());

    const auto requests = rig.fake.requests();
    ASSERT_GE(requests.size(), 2);
    EXPECT_EQ(requests[1].text.toHex(), text(7, 1, 0, 0, 0).toHex()) << "delete-all comes first";
    EXPECT_EQ(
        writes(rig.fake), (QStringList{"0/1", "32768/1", "0/2", "0/2", "0/2", "0/5", "32768/5"}));
    // Only the stored ids: the numbers between them hold nothing to write.
    EXPECT_EQ(rig.events.lines, (QStringList{"upload 1 5", "upload 2 5", "upload 5 5"}));
}

TEST_F(FingerUploadTest, UploadOfAllFingersSucceedsWhenEveryTemplateIsWritten)
{
    for (int id : {0, 101})
        storeFinger(id);
    Rig rig;
    EXPECT_TRUE(rig.module->transAllFvData());
    EXPECT_EQ(writes(rig.fake), (QStringList{"0/0", "32768/0", "1/1", "32769/1"}));
    // Progress is told as finger id and highest id, not as a count: two fingers end at 101 of 101.
    EXPECT_EQ(rig.events.lines, (QStringList{"upload 0 101", "upload 101 101"}));
}

TEST_F(FingerUploadTest, IdsPastTheOldLimitGoToTheirBanksAndNoneBeyondTheLast)
{
    // 40000 is bank 400, slot 0, and its second bank is 400 + 32768 = 33168. 3276699 gives
    // 32766/99 and 65534/99. 3276700 would be bank 32767, slot 0, which is the test template's
    // position.
    for (int id : {40000, 3276699, 3276700})
        storeFinger(id);
    // An id that is not a number has to be passed over: it is neither written nor signalled below.
    ASSERT_TRUE(DBMaster::setFinger(QStringLiteral("CLEAR"), 9999, QString(), QString()));
    LogCapture log;
    {
        Rig rig;
        EXPECT_TRUE(rig.module->transFvData(40000));
        EXPECT_TRUE(rig.module->transFvData(3276699));
        EXPECT_FALSE(rig.module->transFvData(3276700)) << "the test template's bank";
        EXPECT_TRUE(log.syslogContains(QStringLiteral("指静脈 ID範囲外")));
        EXPECT_EQ(writes(rig.fake), (QStringList{"400/0", "33168/0", "32766/99", "65534/99"}));
    }
    // The first Rig has ended by now; two clients in one root would take messages off the same
    // reply queue.
    Rig all;
    EXPECT_FALSE(all.module->transAllFvData()) << "3276700 has no place on the sensor";
    EXPECT_EQ(writes(all.fake), (QStringList{"400/0", "33168/0", "32766/99", "65534/99"}));
    // The id without a place makes the result false but does not stop the others, and the maximum
    // signalled is the highest id that is written.
    EXPECT_EQ(all.events.lines, (QStringList{"upload 40000 3276699", "upload 3276699 3276699"}));
    EXPECT_TRUE(log.syslogContains(QStringLiteral("指静脈 MAX ID範囲外")));
}

TEST_F(FingerUploadTest, EmptyFingerTableOnlyClearsTheSensor)
{
    Rig rig;
    // An empty table is a success: the sensor is cleared to match it, and a single signal 0 of 0
    // is sent.
    EXPECT_TRUE(rig.module->transAllFvData());
    ASSERT_TRUE(allArrived(rig));
    EXPECT_EQ(rig.fake.requests(FvCmdDelete).size(), 1);
    EXPECT_TRUE(writes(rig.fake).isEmpty());
    EXPECT_EQ(rig.events.lines, QStringList{QStringLiteral("upload 0 0")});
}

TEST_F(FingerUploadTest, UnreadableHighestIdFailsWithoutTouchingTheSensor)
{
    storeFinger(1);
    // Without the database the highest id cannot be read. That must not pass for an empty table,
    // which would clear the sensor.
    ASSERT_TRUE(QFile::remove(root.path(QStringLiteral("/HVX/app/DB/master.db"))));
    LogCapture log;
    Rig rig;
    EXPECT_FALSE(rig.module->transAllFvData());
    ASSERT_TRUE(allArrived(rig));
    EXPECT_TRUE(rig.fake.requests(FvCmdDelete).isEmpty());
    EXPECT_TRUE(writes(rig.fake).isEmpty());
    EXPECT_TRUE(log.syslogContains(QStringLiteral("指静脈 MAX ID取得失敗")));
}

TEST_F(FingerUploadTest, TestTemplateGoesToItsOwnPosition)
{
    const QByteArray tmpl = pattern(int(FvTemplateSize), 11);
    Rig rig;
    EXPECT_TRUE(rig.module->transTestFvData(QString::fromLatin1(tmpl.toBase64())));
    const auto requests = rig.fake.requests();
    EXPECT_EQ(requests.last().text.toHex(), writeText(32767, 0, tmpl).toHex());
}

TEST_F(FingerUploadTest, WriteNobodyAnswersFailsAfterItsBoundFeedingTheWatchdog)
{
    FakeFingerService::createKeyFiles(); // the service made its files, then went away
    LogCapture log;
    FingerModule module;
    FingerModuleTestAccess::setWriteBounds(module, 3, 1500);
    ASSERT_TRUE(module.isAttached());

    // Compared as a difference, since earlier tests may have moved the counter. It has to keep
    // rising during the wait for the answer, so that wait cannot be one long sleep.
    const int before = selftick.load();
    EXPECT_FALSE(module.transTestFvData(QString::fromLatin1(pattern(536, 1).toBase64())));
    EXPECT_GE(selftick.load() - before, 3);
    EXPECT_TRUE(log.syslogContains(QStringLiteral("指静脈データ 書込み応答なし")));
}

TEST_F(FingerUploadTest, UploadOfAllFingersStopsWhenTheServiceDoesNotAnswer)
{
    for (int id : {1, 2, 3})
        storeFinger(id);
    FakeFingerService::createKeyFiles();
    FingerModule module;
    EventLog events(&module);
    FingerModuleTestAccess::setWriteBounds(module, 3, 500);
    ASSERT_TRUE(module.isAttached());

    EXPECT_FALSE(module.transAllFvData());
    // Version, delete-all, finger 1's write that went unanswered, and the
    // question before finger 2's write, unanswered too: the upload ends there.
    const int requestQueue = msgget(
        ftok(QFile::encodeName(root.path(FvRequestKeyFile)).constData(), FvRequestKeyProj), 0);
    // Nobody takes requests off this queue, so its length counts everything the client has sent.
    EXPECT_EQ(FakeFingerService::pending(requestQueue), 4);
    // Finger 2 is signalled although its template was never sent; finger 3 is not reached.
    EXPECT_EQ(events.lines, (QStringList{"upload 1 3", "upload 2 3"}));
}

TEST_F(FingerUploadTest, LateAnswerIsNeverTakenForTheNextWrite)
{
    Rig rig;
    // One try, so that a refusal ends the call and the writes seen match the calls one to one.
    FingerModuleTestAccess::setWriteBounds(*rig.module, 1, 500);
    // The service answers in order: the first write's success comes late,
    // right before the answer to whatever is asked next; the second write is
    // refused, the third written.
    auto late = std::make_shared<std::optional<FvMessage>>();
    auto writesSeen = std::make_shared<int>(0);
    rig.fake.setResponder([late, writesSeen](const FvMessage& request) {
        std::vector<FvMessage> out;
        // The late success goes out once, ahead of the answer to the current request. If the
        // client took it for the answer to the second write, that refused write would be reported
        // as done.
        if (*late) {
            out.push_back(FakeFingerService::reply(**late, 0));
            late->reset();
        }
        if (request.cmd == FvCmdTmplWrite) {
            const int n = (*writesSeen)++;
            if (n == 0) {
                *late = request;
                return out;
            }
            if (n == 1) {
                out.push_back(FakeFingerService::reply(request, -1, FvUnknownErrorText));
                return out;
            }
        }
        for (const FvMessage& m : FakeFingerService::answerOk(request))
            out.push_back(m);
        return out;
    });
    const QString tmpl = QString::fromLatin1(pattern(536, 2).toBase64());
    EXPECT_FALSE(rig.module->transTestFvData(tmpl)) << "unanswered";
    EXPECT_FALSE(rig.module->transTestFvData(tmpl)) << "refused, whatever came late";
    EXPECT_TRUE(rig.module->transTestFvData(tmpl)) << "answers and writes in step again";
}

TEST_F(FingerUploadTest, AnAnswerThatNeverComesHoldsBackNoLaterWrite)
{
    for (int id : {1, 2, 101})
        storeFinger(id);
    struct Case {
        const char* name;
        bool viaTestTemplate; // the unanswered write: the test template, else finger 1's
    };
    for (const Case c : {Case{"after the test template", true}, Case{"after a finger", false}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        FingerModuleTestAccess::setWriteBounds(*rig.module, 3, 500);
        // The service restarts while writing: that one answer is lost for good.
        auto lost = std::make_shared<bool>(false);
        rig.fake.setResponder([lost](const FvMessage& request) -> std::vector<FvMessage> {
            if (request.cmd == FvCmdTmplWrite && !*lost) {
                *lost = true;
                return {};
            }
            return FakeFingerService::answerOk(request);
        });
        if (c.viaTestTemplate)
            EXPECT_FALSE(rig.module->transTestFvData(QString::fromLatin1(pattern(536, 4).toBase64())));
        else
            EXPECT_FALSE(rig.module->transFvData(1));

        // Leaves the lost write out of the comparison, so what remains is the upload alone. Finger
        // 1 is written there in full, whichever write went unanswered.
        const int before = rig.fake.requests(FvCmdTmplWrite).size();
        EXPECT_TRUE(rig.module->transAllFvData());
        EXPECT_EQ(writes(rig.fake).mid(before),
            (QStringList{"0/1", "32768/1", "0/2", "32768/2", "1/1", "32769/1"}));
        EXPECT_EQ(rig.events.lines.last(), QStringLiteral("upload 101 101"));
    }
}

TEST_F(FingerUploadTest, AWriteUnansweredEndsItsFingerOnlyWhileTheServiceAnswers)
{
    for (int id : {1, 2, 5})
        storeFinger(id);
    Rig rig;
    FingerModuleTestAccess::setWriteBounds(*rig.module, 3, 500);
    // Finger 2's first template is never answered; everything else is.
    rig.fake.setResponder([](const FvMessage& request) -> std::vector<FvMessage> {
        if (request.cmd == FvCmdTmplWrite && request.bank == 0 && request.mem == 2)
            return {};
        return FakeFingerService::answerOk(request);
    });
    EXPECT_FALSE(rig.module->transAllFvData());
    // An unanswered write is not repeated, even with three tries allowed, and finger 2's second
    // template is left out. The service still answers other requests, so finger 5 follows; with a
    // silent service the upload ends instead.
    EXPECT_EQ(writes(rig.fake), (QStringList{"0/1", "32768/1", "0/2", "0/5", "32768/5"}));
    EXPECT_EQ(rig.events.lines.last(), QStringLiteral("upload 5 5"));
}

TEST_F(FingerUploadTest, AnswersLeftFromAnEarlierRunAreDropped)
{
    FakeFingerService fake;
    // A write answer and a status, waiting since before this client started.
    ASSERT_TRUE(fake.send(replyOf(5, 0, 0, 32767, 0)));
    // The old write answer names the test template's position, the same one that is written below,
    // so it could pass for the new answer. This old status would be signalled as "detect 0 0".
    ASSERT_TRUE(fake.sendStatus(1));
    auto held = std::make_shared<bool>(true);
    fake.setResponder([held](const FvMessage& request) -> std::vector<FvMessage> {
        if (request.cmd == FvCmdTmplWrite && *held) {
            *held = false;
            return {};
        }
        return FakeFingerService::answerOk(request);
    });
    FingerModule module;
    EventLog events(&module);
    FingerModuleTestAccess::setWriteBounds(module, 1, 500);
    // The responder holds back the answer to this write, so a success here could come from nothing
    // but the old answer.
    EXPECT_FALSE(module.transTestFvData(QString::fromLatin1(pattern(536, 3).toBase64())));

    ASSERT_TRUE(fake.sendStatus(2));
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_EQ(events.lines, QStringList{QStringLiteral("detect 0 1")});
}
