// Identification from the placed finger to the identification event: the
// two steps on the queues, the employee looked up by finger id, and the
// outcomes that identify nobody.
#include "FingerTestSupport.h"

#include "DBMaster.h"
#include "LogCapture.h"

using namespace finger_test;

namespace
{

// An employee known by the master and card tables, with a finger id.
void storeEmployee(int userID, const char* name, const char* card, const char* finger)
{
    ASSERT_TRUE(DBMaster::setUser(userID, QString::fromUtf8(name), 1));
    ASSERT_TRUE(DBMaster::setCard(QString::fromLatin1(card), QStringLiteral("FeliCa"), 8, userID));
    ASSERT_TRUE(DBMaster::setFinger(QString::fromLatin1(finger), userID, QString(), QString()));
}

// Employee 5001 owns finger 312, employee 5002 finger 5, and two more the
// fingers past 32767 up to the last id below the test template's bank;
// fingers 777 and 7232 belong to employees who are not in the master table.
void storeEmployees()
{
    storeEmployee(5001, "山田太郎", "0102030405060708", "312");
    storeEmployee(5002, "佐藤花子", "1112131415161718", "5");
    storeEmployee(5003, "鈴木一郎", "2122232425262728", "40000");
    storeEmployee(5004, "高橋次郎", "3132333435363738", "3276699");
    ASSERT_TRUE(DBMaster::setFinger(QStringLiteral("777"), 7000, QString(), QString()));
    ASSERT_TRUE(DBMaster::setFinger(QStringLiteral("7232"), 7001, QString(), QString()));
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
        {"first template of finger 40000", replyOf(8, 0, 0, 400, 0),
            {"confirm 0 40000", "touch 1 finger 0 5003 鈴木一郎"}, nullptr},
        {"second template of finger 40000, not finger 7232", replyOf(8, 0, 0, 33168, 0),
            {"confirm 0 3316800", "touch 1 finger 0 5003 鈴木一郎"}, nullptr},
        {"first template of the last finger id", replyOf(8, 0, 0, 32766, 99),
            {"confirm 0 3276699", "touch 1 finger 0 5004 高橋次郎"}, nullptr},
        {"second template of the last finger id", replyOf(8, 0, 0, 65534, 99),
            {"confirm 0 6553499", "touch 1 finger 0 5004 高橋次郎"}, nullptr},
        {"finger in bank 0", replyOf(8, 0, 0, 0, 5),
            {"confirm 0 5", "touch 1 finger 0 5002 佐藤花子"}, nullptr},
        {"finger whose employee is gone", replyOf(8, 0, 0, 7, 77),
            {"confirm 0 777", "touch 0 finger 0 0 "}, "指のユーザが存在しない"},
        {"template the finger table does not hold", replyOf(8, 0, 0, 4, 1),
            {"confirm 0 401", "touch 0 finger 0 0 "}, "指のユーザが存在しない"},
        {"the registration screen's test template", replyOf(8, 0, 0, 32767, 0),
            {"confirm 0 3276700", "touch 0 finger 0 0 "}, "指のユーザが存在しない"},
        {"the test template's bank above the second banks", replyOf(8, 0, 0, 65535, 0),
            {"confirm 0 6553500", "touch 0 finger 0 0 "}, "指のユーザが存在しない"},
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
