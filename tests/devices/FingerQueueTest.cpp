// How the finger vein client meets the service's queues: which side creates
// them and with which permissions, missing key files, the ready marker, and
// the end of its receive thread.
#include "FingerTestSupport.h"

#include "LogCapture.h"

#include <QFile>

using namespace finger_test;

namespace
{

int queueOf(const TestRoot& root, const char* keyFile, int proj)
{
    return msgget(ftok(QFile::encodeName(root.path(QLatin1String(keyFile))).constData(), proj), 0);
}

int modeOf(int q)
{
    struct msqid_ds ds;
    return msgctl(q, IPC_STAT, &ds) == 0 ? int(ds.msg_perm.mode & 0777) : -1;
}

} // namespace

using FingerQueueTest = FingerTest;

TEST_F(FingerQueueTest, ClientFirstCreatesBothQueuesForItsOwnerOnly)
{
    FakeFingerService::createKeyFiles();
    FingerModule module;
    ASSERT_TRUE(module.isAttached());
    for (const auto& q : {std::make_pair(FvRequestKeyFile, FvRequestKeyProj),
             std::make_pair(FvReplyKeyFile, FvReplyKeyProj)}) {
        SCOPED_TRACE(q.first);
        const int id = queueOf(root, q.first, q.second);
        ASSERT_NE(id, -1);
        EXPECT_EQ(modeOf(id), 0600);
    }
}

TEST_F(FingerQueueTest, ServiceFirstIsAttachedOnItsQueues)
{
    FakeFingerService fake;
    ASSERT_TRUE(fake.isUp());
    FingerModule module;
    EXPECT_TRUE(module.isAttached());
    // Its version request arrives on the service's request queue.
    ASSERT_TRUE(fake.waitForRequests(1));
    EXPECT_EQ(fake.requests().first().message.cmd, FvCmdInfo);
}

TEST_F(FingerQueueTest, MissingKeyFilesLeaveTheClientDetachedAndSaySo)
{
    struct Case {
        const char* name;
        const char* present; // the one key file that exists, or null
    };
    const Case cases[] = {
        {"no key file", nullptr},
        {"only the request key", FvRequestKeyFile},
        {"only the reply key", FvReplyKeyFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* key : {FvRequestKeyFile, FvReplyKeyFile})
            QFile::remove(root.path(QLatin1String(key)));
        if (c.present)
            root.writeFile(QLatin1String(c.present), QByteArray());
        LogCapture log;
        {
            FingerModule module;
            EXPECT_FALSE(module.isAttached());
            EXPECT_FALSE(module.reqConfirm());
        }
        EXPECT_TRUE(log.syslogContains(QStringLiteral("キュー接続失敗")));
        FakeFingerService::removeQueues();
    }
}

TEST_F(FingerQueueTest, SensorIsUsableOnlyWhileTheMarkerFileExists)
{
    EXPECT_FALSE(FingerModule::isActive());
    root.writeFile(QLatin1String(FvReadyFile), QByteArray());
    EXPECT_TRUE(FingerModule::isActive());
    ASSERT_TRUE(QFile::remove(root.path(QLatin1String(FvReadyFile))));
    EXPECT_FALSE(FingerModule::isActive());
}

TEST_F(FingerQueueTest, RemovedReplyQueueEndsTheReader)
{
    Rig rig;
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.module->isReceiving(); }, 10000));
    ASSERT_EQ(msgctl(rig.fake.replyQueue(), IPC_RMID, nullptr), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rig.module->isReceiving(); }, 10000));
}

TEST_F(FingerQueueTest, ClientStopsItsReaderWhenDestroyed)
{
    FakeFingerService fake;
    {
        FingerModule module;
        ASSERT_TRUE(QTest::qWaitFor([&] { return module.isReceiving(); }, 10000));
        // Its version request answered and the answer taken, so that no
        // answer arrives after the reader is gone.
        ASSERT_TRUE(fake.waitForAnswers(1));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return FakeFingerService::pending(fake.replyQueue()) == 0; }, 10000));
    }
    // The reader is gone with its client: a status now stays on the queue.
    ASSERT_TRUE(fake.sendStatus(2));
    EXPECT_EQ(FakeFingerService::pending(fake.replyQueue()), 1);
}
