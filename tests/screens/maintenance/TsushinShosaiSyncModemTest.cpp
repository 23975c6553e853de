// The USB exchange screen's two titles without USB memory: the forced time
// synchronisation (result files polled each period) and the modem dial-in
// (the line forced to the modem, the transfer followed through its lock files).
#include "DBSetting.h"
#include "LogCapture.h"
#include "TsushinShosaiSupport.h"

namespace
{

const QString kOk = QStringLiteral("/var/log/timesync_OK");
const QString kNg = QStringLiteral("/var/log/timesync_NG");
const QString kLock = QStringLiteral("/tmp/halvernx.lock");
const QString kUnlock = QStringLiteral("/tmp/halvernx.unlock");
const QString kWebLock = QStringLiteral("/tmp/webservice.lock");

// The picture a modem drawing shows.
QString modemPicture(const SentRequest& r)
{
    return r.items.isEmpty() ? QString() : r.items.first().filename.section(QLatin1Char('_'), -1);
}

} // namespace

class TimeSyncTest : public TsushinShosaiTest
{
protected:
    // Thirty polls must outlast the start of the stand-in program on a busy machine.
    static constexpr int SyncTickMs = 100;

    void SetUp() override
    {
        TsushinShosaiTest::SetUp();
        Form2TsushinShosai::setTickMs(SyncTickMs);
        setSettingRow(QStringLiteral("NTPサーバーを使用"), 1);
        const int address[] = {192, 168, 1, 1};
        for (int i = 0; i < 4; ++i)
            setSettingRow(QStringLiteral("NTPサーバー%1").arg(i), address[i]);
    }
    // Run, and the requests until the result is drawn: the last one holds it.
    QStringList runUntilResult()
    {
        vellum.touch(QStringLiteral("Run"));
        QStringList requests;
        while (true) {
            const QString r = vellum.nextRequest(20000);
            if (r.isEmpty()) {
                ADD_FAILURE() << "no result came";
                return requests;
            }
            requests << r;
            // The end's drawing: the whole screen, then the result over it.
            const QStringList texts = textsOf(parseRequest(r));
            if (parseRequest(r).steps.first() == QLatin1String("Past")
                && (texts.contains(QStringLiteral("成功"))
                    || texts.contains(QStringLiteral("失敗"))))
                return requests;
        }
    }
    static QString resultOf(const QStringList& requests)
    {
        const QStringList texts = textsOf(parseRequest(requests.last()));
        return texts.contains(QStringLiteral("成功")) ? QStringLiteral("成功")
                                                      : QStringLiteral("失敗");
    }
    // The stand-in leaves no file; the test lays them itself once it has run.
    void silentProgram() { root.writeFile(QStringLiteral("/sim/timesync_silent"), ""); }
    bool programDone() const { return fileExists(QStringLiteral("/sim/hvx_sync_ntp_douki.args")); }
};

TEST_F(TimeSyncTest, TheResultFileDecidesAndOnlySuccessIsRecorded)
{
    struct Case {
        const char* name;
        bool fail;
        const char* result;
        const char* log;
    };
    const Case cases[] = {
        {"ok", false, "成功", "[強制]時刻同期_成功"},
        {"ng", true, "失敗", "[強制]時刻同期_失敗"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        QFile::remove(root.path(QStringLiteral("/sim/timesync_fail")));
        if (c.fail)
            root.writeFile(QStringLiteral("/sim/timesync_fail"), "");
        DBSetting::setTsushin(QStringLiteral("時刻同期"), 0);
        openKey(XSystem::Basic, "06");
        board.timers.clear();
        const QStringList requests = runUntilResult();
        EXPECT_EQ(resultOf(requests), QString::fromUtf8(c.result));
        EXPECT_TRUE(log.syslogContains(QString::fromUtf8(c.log)));
        EXPECT_EQ(tsushinOf(QStringLiteral("時刻同期")) > 0, !c.fail);
        EXPECT_EQ(board.timers, (QStringList{"stop", "set"}));
        EXPECT_EQ(callsStartingWith(QStringLiteral("hvx_sync_ntp_douki 192.168.1.1")), 1);
        // The file that decided is gone; the screen takes touches again.
        EXPECT_FALSE(fileExists(c.fail ? kNg : kOk));
        EXPECT_TRUE(screen()->isActive());
        EXPECT_EQ(screen()->syncState(), Form2TsushinShosai::SyncIdle);
        delete board.screen;
        board.screen = nullptr;
        root.clearCalls();
        mode.reset();
    }
}

TEST_F(TimeSyncTest, BothFilesAtOneTickSucceedAndTheOtherStays)
{
    silentProgram();
    openKey(XSystem::Basic, "06");
    vellum.touch(QStringLiteral("Run"));
    ASSERT_TRUE(waitFor([&] { return programDone(); }));
    root.writeFile(kNg, "");
    root.writeFile(kOk, "");
    const SentRequest result = waitForText(QStringLiteral("成功"));
    EXPECT_FALSE(fileExists(kOk));
    EXPECT_TRUE(fileExists(kNg));
}

TEST_F(TimeSyncTest, LeftoverFilesDoNotCountAndThe31stPollTimesOut)
{
    silentProgram();
    // An earlier run's success must not decide this one.
    root.writeFile(kOk, "");
    LogCapture log;
    openKey(XSystem::Basic, "06");
    const QStringList requests = runUntilResult();
    EXPECT_EQ(resultOf(requests), QStringLiteral("失敗"));
    EXPECT_TRUE(log.syslogContains(QStringLiteral("[強制]時刻同期_タイムアウト")));
    // Two drawings for the dots' first step, one for the second, then one a
    // period: 30 polls and the 31st that times out; two for the result.
    EXPECT_EQ(requests.size(), 3 + Form2TsushinShosai::SyncPolls + 1 + 2);
    EXPECT_EQ(tsushinOf(QStringLiteral("時刻同期")), 0);
}

TEST_F(TimeSyncTest, AResultFileAtTheLastPollStillCounts)
{
    // Long enough for the file to be laid between two polls.
    Form2TsushinShosai::setTickMs(250);
    silentProgram();
    openKey(XSystem::Basic, "06");
    vellum.touch(QStringLiteral("Run"));
    // The drawings before the first poll, then 29 polls that find nothing.
    for (int i = 0; i < 3 + Form2TsushinShosai::SyncPolls - 1; ++i)
        ASSERT_FALSE(vellum.nextRequest().isEmpty()) << i;
    root.writeFile(kNg, "");
    const SentRequest result = waitForText(QStringLiteral("失敗"));
    EXPECT_FALSE(fileExists(kNg)) << "the 30th poll took it";
}

TEST_F(TimeSyncTest, ASyncThatCannotStartFailsAtTheNextTick)
{
    setSettingRow(QStringLiteral("NTPサーバーを使用"), 0);
    LogCapture log;
    openKey(XSystem::Basic, "06");
    const QStringList requests = runUntilResult();
    EXPECT_EQ(resultOf(requests), QStringLiteral("失敗"));
    EXPECT_TRUE(log.syslogContains(QStringLiteral("timeSync error...")));
    EXPECT_EQ(requests.size(), 3 + 1 + 2);
    EXPECT_EQ(callsStartingWith(QStringLiteral("hvx_sync_ntp")), 0);
}

TEST_F(TimeSyncTest, BackAndRunAreIgnoredWhileItRuns)
{
    silentProgram();
    openKey(XSystem::Basic, "06");
    vellum.touch(QStringLiteral("Run"));
    ASSERT_TRUE(waitFor([&] { return programDone(); }));
    vellum.touch(QStringLiteral("Back"));
    vellum.touch(QStringLiteral("Run"));
    // Let the touches in: a few more polls go by.
    for (int i = 0; i < 4; ++i)
        ASSERT_FALSE(vellum.nextRequest().isEmpty());
    root.writeFile(kOk, "");
    waitForText(QStringLiteral("成功"));
    EXPECT_TRUE(board.moves.isEmpty());
    EXPECT_EQ(callsStartingWith(QStringLiteral("hvx_sync_ntp_douki")), 1);
    // Afterwards Back returns to the menu.
    touchAndWaitForMove(QStringLiteral("Back"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("movePage 12")});
}

class ModemTest : public TsushinShosaiTest
{
protected:
    // The next drawing of the screen (a full redraw names its picture).
    QString nextPicture()
    {
        const QString r = vellum.nextRequestWhere([](const QString& q) {
            return parseRequest(q).steps.value(0) == QLatin1String("New");
        });
        return modemPicture(parseRequest(r));
    }
    SentRequest openModem() { return openKey(XSystem::Basic, "07"); }
};

TEST_F(ModemTest, RunWaitsForACallAndRunAgainCancels)
{
    root.writeFile(kWebLock, "");
    EXPECT_EQ(modemPicture(openModem()), QStringLiteral("モデム着信.png"));
    vellum.touch(QStringLiteral("Run"));
    EXPECT_EQ(nextPicture(), QStringLiteral("モデム中止.png"));
    ASSERT_TRUE(waitFor([&] { return gpio44() == QLatin1String("1"); }));
    EXPECT_EQ(screen()->modemState(), Form2TsushinShosai::ModemWaiting);
    EXPECT_EQ(board.timers, QStringList{"stop"});
    EXPECT_FALSE(fileExists(kWebLock));
    // Polled each period: still waiting.
    EXPECT_EQ(nextPicture(), QStringLiteral("モデム中止.png"));
    const SentRequest waiting = waitForText(QStringLiteral("通信待機中"));
    vellum.touch(QStringLiteral("Run"));
    EXPECT_EQ(nextPicture(), QStringLiteral("モデム着信.png"));
    ASSERT_TRUE(waitFor([&] { return gpio44() == QLatin1String("0"); }));
    EXPECT_EQ(board.timers, (QStringList{"stop", "set"}));
    EXPECT_TRUE(fileExists(kWebLock));
}

TEST_F(ModemTest, TheLockFilesMoveItThroughCommunicatingAndFinished)
{
    openModem();
    vellum.touch(QStringLiteral("Run"));
    ASSERT_TRUE(
        waitFor([&] { return screen()->modemState() == Form2TsushinShosai::ModemWaiting; }));
    root.writeFile(kLock, "");
    waitForText(QStringLiteral("通信中"));
    EXPECT_EQ(screen()->modemState(), Form2TsushinShosai::ModemCommunicating);
    EXPECT_EQ(board.timers, (QStringList{"stop", "stop"}));
    // The transfer ends: finished once, the clock's settings marked once.
    QFile::remove(root.path(kLock));
    root.writeFile(kUnlock, "");
    const SentRequest finished = waitForText(QStringLiteral("通信完了"));
    EXPECT_EQ(modemPicture(finished), QStringLiteral("モデム終了.png"));
    for (int i = 0; i < 3; ++i)
        nextPicture();
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("changeSettings")});
    EXPECT_EQ(board.timers, (QStringList{"stop", "stop", "set"}));
    EXPECT_EQ(gpio44(), QStringLiteral("1"));
    // Run goes to the clock screen, which releases the line and the unlock file.
    touchAndWaitForMove(QStringLiteral("Run"));
    EXPECT_EQ(board.moves.last(), QStringLiteral("returnPage release"));
    EXPECT_EQ(gpio44(), QStringLiteral("0"));
    EXPECT_FALSE(fileExists(kUnlock));
}

TEST_F(ModemTest, BothFilesGoneTakesItBackToIdleAndReleasesTheLine)
{
    openModem();
    vellum.touch(QStringLiteral("Run"));
    ASSERT_TRUE(
        waitFor([&] { return screen()->modemState() == Form2TsushinShosai::ModemWaiting; }));
    root.writeFile(kLock, "");
    waitForText(QStringLiteral("通信中"));
    QFile::remove(root.path(kLock));
    EXPECT_EQ(nextPicture(), QStringLiteral("モデム着信.png"));
    EXPECT_EQ(screen()->modemState(), Form2TsushinShosai::ModemIdle);
    ASSERT_TRUE(waitFor([&] { return gpio44() == QLatin1String("0"); }));
    EXPECT_EQ(board.timers, (QStringList{"stop", "stop", "set"}));
    EXPECT_TRUE(fileExists(kWebLock));
}

TEST_F(ModemTest, RunWhileCommunicatingAsksNoResumesYesForcesTheEnd)
{
    root.writeFile(kLock, "");
    // Opened during a transfer: communicating at once, the return held off.
    EXPECT_EQ(modemPicture(openModem()), QStringLiteral("モデム強制終了.png"));
    EXPECT_EQ(board.timers, QStringList{"stop"});
    vellum.touch(QStringLiteral("Run"));
    waitForText(QStringLiteral("本当に通信を強制終了しますか？"));
    vellum.touch(QStringLiteral("Pop_No"));
    EXPECT_EQ(nextPicture(), QStringLiteral("モデム強制終了.png"));
    // Polling again.
    EXPECT_EQ(nextPicture(), QStringLiteral("モデム強制終了.png"));
    EXPECT_EQ(board.timers, (QStringList{"stop", "stop"}));
    root.writeFile(kUnlock, "");
    vellum.touch(QStringLiteral("Run"));
    waitForText(QStringLiteral("本当に通信を強制終了しますか？"));
    vellum.touch(QStringLiteral("Pop_Yes"));
    EXPECT_EQ(nextPicture(), QStringLiteral("モデム着信.png"));
    EXPECT_FALSE(fileExists(kLock));
    EXPECT_FALSE(fileExists(kUnlock));
    EXPECT_EQ(gpio44(), QStringLiteral("0"));
    EXPECT_TRUE(fileExists(kWebLock));
    EXPECT_EQ(board.timers, (QStringList{"stop", "stop", "set"}));
    EXPECT_TRUE(board.moves.isEmpty());
    EXPECT_TRUE(screen()->isActive());
}

TEST_F(ModemTest, BackWhileCommunicatingAsksFirstThenEndsAndLeaves)
{
    root.writeFile(kLock, "");
    root.writeFile(QStringLiteral("/sys/class/gpio/gpio44/value"), "1\n");
    openModem();
    vellum.touch(QStringLiteral("Back"));
    waitForText(QStringLiteral("本当に通信を強制終了しますか？"));
    EXPECT_TRUE(board.moves.isEmpty());
    vellum.touch(QStringLiteral("Pop_No"));
    EXPECT_EQ(nextPicture(), QStringLiteral("モデム強制終了.png"));
    EXPECT_TRUE(fileExists(kLock));
    vellum.touch(QStringLiteral("Back"));
    waitForText(QStringLiteral("本当に通信を強制終了しますか？"));
    touchAndWaitForMove(QStringLiteral("Pop_Yes"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("movePage 12")});
    EXPECT_FALSE(fileExists(kLock));
    EXPECT_EQ(gpio44(), QStringLiteral("0"));
}

TEST_F(ModemTest, LeavingWhileWaitingReleasesTheLine)
{
    openModem();
    vellum.touch(QStringLiteral("Run"));
    ASSERT_TRUE(waitFor([&] { return gpio44() == QLatin1String("1"); }));
    touchAndWaitForMove(QStringLiteral("Back"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("movePage 12")});
    EXPECT_EQ(gpio44(), QStringLiteral("0"));
}

TEST_F(ModemTest, EveryCardSoundsNGInEveryState)
{
    openModem();
    QSignalSpy ic(ICCardModule::getInstance(), &ICCardModule::cardTouch);
    // Idle, waiting (Run), communicating (the lock), finished (the unlock).
    const std::function<void()> next[] = {
        [&] { vellum.touch(QStringLiteral("Run")); },
        [&] { root.writeFile(kLock, ""); },
        [&] {
            QFile::remove(root.path(kLock));
            root.writeFile(kUnlock, "");
        },
        [] {},
    };
    for (int state = 0; state < 4; ++state) {
        SCOPED_TRACE(state);
        ASSERT_TRUE(waitFor([&] { return screen()->modemState() == state; }));
        root.clearCalls();
        ASSERT_TRUE(presentIcCard(QStringLiteral("FeliCa"), 8, QString::fromLatin1(MasterCard)));
        ASSERT_TRUE(waitFor([&] { return ic.count() == state + 1; }));
        EXPECT_EQ(callsStartingWith(QStringLiteral("Chirpd 4 ")), 1);
        EXPECT_EQ(screen()->modemState(), state);
        next[state]();
    }
}

TEST_F(ModemTest, AScreenLeftDuringATransferKeepsTheLineAndItsLock)
{
    // A USB screen never touches them; a dial-in screen leaves a running transfer alone.
    for (const char* key : {"00", "07"}) {
        SCOPED_TRACE(key);
        root.writeFile(kLock, "");
        root.writeFile(QStringLiteral("/sys/class/gpio/gpio44/value"), "1\n");
        openKey(XSystem::Basic, key);
        delete board.screen;
        board.screen = nullptr;
        EXPECT_TRUE(fileExists(kLock));
        EXPECT_EQ(gpio44(), QStringLiteral("1"));
        EXPECT_EQ(callsStartingWith(QStringLiteral("hvx_gpio_value 44")), 0);
        mode.reset();
    }
    // Without a transfer, leaving a USB screen still leaves the line alone.
    QFile::remove(root.path(kLock));
    root.writeFile(kUnlock, "");
    openKey(XSystem::Basic, "00");
    delete board.screen;
    board.screen = nullptr;
    EXPECT_TRUE(fileExists(kUnlock));
    EXPECT_EQ(gpio44(), QStringLiteral("1"));
}
