// Identification from the placed finger to the identification event: the
// two steps on the queues, the employee looked up by finger id, and the
// outcomes that identify nobody.
#include "FingerTestSupport.h"

#include "DBMaster.h"
#include "LogCapture.h"

using namespace finger_test;

namespace
{

// Employee 5001 owns finger 312, employee 5002 finger 5; finger 777 belongs
// to employee 7000, who is not in the master table.
void storeEmployees()
{
    ASSERT_TRUE(DBMaster::setUser(5001, QStringLiteral("山田太郎"), 1));
    ASSERT_TRUE(
        DBMaster::setCard(QStringLiteral("0102030405060708"), QStringLiteral("FeliCa"), 8, 5001));
    ASSERT_TRUE(DBMaster::setFinger(QStringLiteral("312"), 5001, QString(), QString()));
    ASSERT_TRUE(DBMaster::setUser(5002, QStringLiteral("佐藤花子"), 1));
    ASSERT_TRUE(
        DBMaster::setCard(QStringLiteral("1112131415161718"), QStringLiteral("FeliCa"), 8, 5002));
    ASSERT_TRUE(DBMaster::setFinger(QStringLiteral("5"), 5002, QString(), QString()));
    ASSERT_TRUE(DBMaster::setFinger(QStringLiteral("777"), 7000, QString(), QString()));
}

// The service's side of an identification: step 0 asks for the next step,
// step 1 answers with the given result.
FakeFingerService::Responder identifying(FvMessage result)
{
    return [result](const FvMessage& request) -> std::vector<FvMessage> {
        if (request.cmd != FvCmdConfirm)
            return FakeFingerService::answerOk(request);
        if (request.stat == 0)
            return {replyOf(FvCmdConfirm, 0x2102, 0, -1, -1)};
        return {result};
    };
}

} // namespace

using FingerIdentifyTest = FingerTest;

TEST_F(FingerIdentifyTest, IdentificationTakesTwoStepsAndEndsInTheEvent)
{
    storeEmployees();
    struct Case {
        const char* name;
        FvMessage result;
        QStringList events;
        const char* logged; // an error line expected, or null
    };
    const Case cases[] = {
        {"first template of an employee's finger", replyOf(8, 0, 0, 3, 12),
            {"confirm 0 312", "touch 1 finger 0 5001 山田太郎"}, nullptr},
        {"second template of the same finger", replyOf(8, 0, 0, 32771, 12),
            {"confirm 0 3277112", "touch 1 finger 0 5001 山田太郎"}, nullptr},
        {"finger in bank 0", replyOf(8, 0, 0, 0, 5),
            {"confirm 0 5", "touch 1 finger 0 5002 佐藤花子"}, nullptr},
        {"finger whose employee is gone", replyOf(8, 0, 0, 7, 77),
            {"confirm 0 777", "touch 0 finger 0 0 "}, "指のユーザが存在しない"},
        {"template the finger table does not hold", replyOf(8, 0, 0, 4, 1),
            {"confirm 0 401", "touch 0 finger 0 0 "}, "指のユーザが存在しない"},
        {"the registration screen's test template", replyOf(8, 0, 0, 32767, 0),
            {"confirm 0 3276700", "touch 0 finger 0 0 "}, "指のユーザが存在しない"},
        {"sensor could not identify", replyOf(8, 0, 1, -1, -1, QByteArray("該当なし")),
            {"confirm 1 -1", "touch 0 finger 0 0 "}, "何かしらのエラー"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Rig rig;
        rig.fake.setResponder(identifying(c.result));
        ASSERT_TRUE(rig.module->reqConfirm());
        ASSERT_TRUE(rig.events.waitFor(2));

        const QList<FvMessage> steps = rig.fake.requests(FvCmdConfirm);
        ASSERT_EQ(steps.size(), 2);
        EXPECT_EQ(steps[0].stat, 0);
        EXPECT_EQ(steps[1].stat, 1);
        EXPECT_EQ(steps[1].bank, -1);
        EXPECT_EQ(steps[1].mem, -1);

        ASSERT_TRUE(rig.settle());
        EXPECT_EQ(rig.events.lines, c.events + QStringList{kSettled});
        if (c.logged) {
            EXPECT_TRUE(log.syslogContains(QString::fromUtf8(c.logged)));
        }
    }
}

TEST_F(FingerIdentifyTest, IdentificationWithoutTheServiceNeverSignals)
{
    FakeFingerService::createKeyFiles();
    FingerModule module;
    EventLog events(&module);
    ASSERT_TRUE(module.isAttached());
    EXPECT_TRUE(module.reqConfirm());

    // The next thing on the reply queue is a finger-placed status; when its
    // event arrives, no identification can have come before it.
    FvQueueMessage raw;
    const std::size_t size = fvToQueue(replyOf(0, 2, 0, -1, -1), &raw);
    const int replyQueue
        = msgget(ftok(QFile::encodeName(root.path(FvReplyKeyFile)).constData(), FvReplyKeyProj), 0);
    ASSERT_NE(replyQueue, -1);
    ASSERT_EQ(msgsnd(replyQueue, &raw, size, 0), 0);
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_EQ(events.lines, QStringList{QStringLiteral("detect 0 1")});
}

TEST_F(FingerIdentifyTest, IdentificationThatNeverEndsIsEndedAsFailed)
{
    Rig rig;
    rig.fake.setResponder([](const FvMessage& request) -> std::vector<FvMessage> {
        if (request.cmd == FvCmdConfirm)
            return {replyOf(FvCmdConfirm, 0x2102, 0, -1, -1)};
        return FakeFingerService::answerOk(request);
    });
    ASSERT_TRUE(rig.module->reqConfirm());
    ASSERT_TRUE(rig.events.waitFor(2));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(
        rig.events.lines, (QStringList{"confirm -3 -1", "touch 0 finger 0 0 ", kSettled}));
    EXPECT_EQ(rig.fake.requests(FvCmdConfirm).size(), 21); // the first step and 20 more

    // The next identification starts counting afresh.
    rig.fake.setResponder(identifying(replyOf(8, 0, 0, 0, 5)));
    rig.events.lines.clear();
    ASSERT_TRUE(rig.module->reqConfirm());
    ASSERT_TRUE(rig.events.waitFor(2));
    EXPECT_EQ(rig.events.lines.first(), QStringLiteral("confirm 0 5"));
}
