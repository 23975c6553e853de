#include "Heartbeat.h"
#include "SelfWatcher.h"
#include "TestRoot.h"

#include <QThread>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

// Each case runs in a child process (a death test): the watchdog ends the
// whole process when it decides the application froze.
namespace {

constexpr int kPeriodMs = 100;

void startWatcher()
{
    setSelfWatcherPeriodMs(kPeriodMs);
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, nullptr, self_watcher, nullptr), 0);
    QThread::msleep(20);  // let it take its initial values
}

TEST(SelfWatcherDeathTest, StalledHeartbeatPowersOffAndExitsWithOne)
{
    GTEST_FLAG_SET(death_test_style, "fast");  // the child shares this test's root
    TestRoot root;
    EXPECT_EXIT(
        {
            startWatcher();
            QThread::msleep(kPeriodMs * 10);  // blocked main thread, flag clear
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "アプリフリーズ？:.*\n.*exit");
    for (int i = 0; i < 200 && root.calls().isEmpty(); ++i)
        QThread::msleep(10);
    EXPECT_EQ(root.calls(), QStringList{"hvx_force_power_off"});
}

TEST(SelfWatcherDeathTest, MovingHeartbeatKeepsTheProcessAlive)
{
    GTEST_FLAG_SET(death_test_style, "fast");  // the child shares this test's root
    TestRoot root;
    EXPECT_EXIT(
        {
            startWatcher();
            // Beats from another thread count as alive too.
            std::thread worker([] {
                for (int i = 0; i < 40; ++i) {
                    ++selftick;
                    QThread::msleep(kPeriodMs / 4);
                }
            });
            worker.join();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(root.calls().isEmpty());
}

TEST(SelfWatcherDeathTest, SuspensionIsNoStallButTheHeartbeatMustMoveAfterIt)
{
    GTEST_FLAG_SET(death_test_style, "fast");  // the child shares this test's root
    TestRoot root;
    EXPECT_EXIT(
        {
            startWatcher();
            selfcheckpass = true;
            QThread::msleep(kPeriodMs * 10);  // blocked, but suspended
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            startWatcher();
            selfcheckpass = true;
            QThread::msleep(kPeriodMs * 5);
            selfcheckpass = false;  // no beat follows: the next check is a stall
            QThread::msleep(kPeriodMs * 10);
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "アプリフリーズ");
}

TEST(HeartbeatPass, RestoresThePreviousFlag)
{
    selfcheckpass = true;
    {
        HeartbeatPass pass;
        EXPECT_TRUE(selfcheckpass);
    }
    EXPECT_TRUE(selfcheckpass) << "a nested user must not end the outer suspension";
    selfcheckpass = false;
    {
        HeartbeatPass pass;
        EXPECT_TRUE(selfcheckpass);
    }
    EXPECT_FALSE(selfcheckpass);
}

}  // namespace
