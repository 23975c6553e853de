// The scheduled duties on the settable clock: each deadline of the scheduler
// reaches its handler, and the telephone-line transfer lock.
#include "ClockTestSupport.h"
#include "DBBento.h"
#include "LogCapture.h"
#include "RecordingClients.h"


namespace
{

// The narrow literals carry UTF-8 bytes, so they are decoded explicitly; the setting names must
// match the keys of the settings table exactly.
QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// The inherited SetUp puts the clock at 09:00:01. Deadlines expected below are worked out from
// that moment unless a test sets the clock itself.
class DutiesTest : public ClockTest
{
protected:
    // Two pages of design 0: clock-in and next page on page 0, clock-out and
    // previous page on page 1.
    void twoPages()
    {
        // addPanel splits the code: 0104 gives design 0, page 1, position 4. The tests touch
        // position 4 as _BG_X4_Y0 and position 0 as _BG_X0_Y0, whichever page is shown.
        clockdb::addPanel(QStringLiteral("0000"), 1, U("出勤"));
        clockdb::addPanel(QStringLiteral("0004"), 602, U("次"));
        clockdb::addPanel(QStringLiteral("0100"), 102, U("退勤"));
        clockdb::addPanel(QStringLiteral("0104"), 601, U("前"));
    }
    void addUnsentStamp()
    {
        // The last value, send = 0, is what makes the row count as unsent. The stamp times are
        // fillers.
        clockdb::exec(QStringLiteral("../DB/dakoku.db"),
            QStringLiteral("INSERT INTO dakoku (user_id, insert_datetime, date, stamptime, kubun, "
                           "flag, send) VALUES (7, 1, 1, 1, 1, ' ', 0)"));
    }
    bool exists(const char* path) const { return QFile::exists(root.path(QString::fromLatin1(path))); }
};

} // namespace

TEST_F(DutiesTest, TheTouchPriorityDeadlineResetsTheSelection)
{
    twoPages();
    setSettingRow(U("タッチ選択優先秒数"), 10);
    startClock();
    touch(QStringLiteral("_BG_X0_Y0"));
    ASSERT_EQ(access->selectedKinds(), QList<int>{1});
    // One tick at half of the ten seconds must leave the selection alone; the second lands on the
    // deadline itself, which already counts as reached.
    advance(5);
    EXPECT_EQ(access->selectedKinds(), QList<int>{1});
    advance(5);
    EXPECT_TRUE(access->selectedKinds().isEmpty());
}

TEST_F(DutiesTest, TheFirstPageDeadlineTurnsBackToTheFirstPageOnlyWithSecondsSet)
{
    // With 5 seconds the screen returns to page 0; with 0 it stays on page 1 even when the handler
    // is called.
    struct Case {
        int seconds;
        int pageAfter;
    } cases[] = {{5, 0}, {0, 1}};
    twoPages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        setSettingRow(U("第1画面に戻る秒数"), c.seconds);
        // A touch priority of 60 seconds keeps that deadline out of the way, so a selection lost
        // after 5 seconds can only be the work of the first-page deadline.
        setSettingRow(U("タッチ選択優先秒数"), 60);
        startClock();
        touch(QStringLiteral("_BG_X4_Y0"));
        ASSERT_EQ(access->panelPage(), 1);
        // The same id selects kind 1 on page 0 and kind 102 on page 1, so the selected kind also
        // proves that the page has really turned.
        touch(QStringLiteral("_BG_X0_Y0"));
        ASSERT_EQ(access->selectedKinds(), QList<int>{102});
        if (c.seconds > 0)
            advance(c.seconds);
        else // no seconds: the scheduler never fires it; its handler alone
            Q_EMIT MyTimer::getInstance()->timeoutDaiichiModori(true);
        EXPECT_EQ(access->panelPage(), c.pageAfter);
        EXPECT_TRUE(access->selectedKinds().isEmpty()) << "the selection is reset either way";
        // Released before the next round because startClock constructs the new controller before
        // the assignment destroys the old one. Without this, two controllers would exist for a
        // moment.
        clock.reset();
    }
}

TEST_F(DutiesTest, ModeBandsPreselectAndTheDisabledBandRefusesClockIn)
{
    clockdb::addPanel(QStringLiteral("0000"), 1, U("出勤"));
    clockdb::addPanel(QStringLiteral("0001"), 102, U("退勤"));
    // Band limits are minutes since midnight: 9 * 60 + 1 = 541 is 09:01.
    setSettingRow(U("出勤モード(開始)"), 9 * 60 + 1);
    setSettingRow(U("出勤モード(終了)"), 9 * 60 + 2);
    setSettingRow(U("退勤モード(開始)"), 9 * 60 + 2);
    setSettingRow(U("退勤モード(終了)"), 9 * 60 + 3);
    setSettingRow(U("出勤無効時間帯(開始)"), 9 * 60 + 4);
    setSettingRow(U("出勤無効時間帯(終了)"), 9 * 60 + 5);
    HxClock::set(at(9, 0, 30));
    startClock();
    EXPECT_TRUE(access->selectedKinds().isEmpty());

    // Bands include their start and exclude their end. At 09:02:00 the clock-in band ends and the
    // clock-out band begins, and 102 is selected; the disabled band still holds at 09:04:59 and is
    // over at 09:05:00.
    struct Step {
        QDateTime to;
        QList<int> selected;
        bool mukou;
    } steps[] = {
        {at(9, 1, 0), {1}, false},
        {at(9, 2, 0), {102}, false},
        {at(9, 3, 0), {}, false},
        {at(9, 4, 0), {}, true},
        {at(9, 4, 59), {}, true},
        {at(9, 5, 0), {}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.to.toString().toStdString());
        // Each step advances by the difference to its target. From 09:04:00 to 09:04:59 that is
        // eleven ticks of 5 seconds and one of 4, so the scheduler sees the last second of the
        // band.
        advance(HxClock::now().secsTo(s.to));
        EXPECT_EQ(access->selectedKinds(), s.selected);
        EXPECT_EQ(access->shukinMukou(), s.mukou);
        if (s.mukou)
            EXPECT_EQ(access->infoText(), U("出勤無効時間帯　09:04～09:05"));
    }
}

TEST_F(DutiesTest, CloudDataRequestSendsOnlyWhenStampsAreUnsentAndTheClockScreenIsLive)
{
    ModeGuard cloud(XSystem::Cloud);
    CloudRig<CloudWarker, RecordingCloudAPI> rig;
    Form1Clock::setCloudClients(rig.proxy, rig.client);
    setSettingRow(U("通信開始秒"), 30);
    setSettingRow(U("通信周期"), 3600);
    // The alert screen opened below has to stay open through an hour of advanced time.
    setSettingRow(U("時計画面に戻る時間"), 0);
    startClock(false);
    // In this mode the clock screen is drawn only after the first data request has ended. The test
    // waits for that request, reports its end itself, and only then can goLive find the clock
    // screen.
    ASSERT_TRUE(rig.client->log.waitFor(1));
    Q_EMIT rig.client->allUpdateFinish(1, QStringLiteral("success"));
    goLive();
    ASSERT_EQ(MyTimer::getInstance()->deadline(MyTimer::DataRequest), at(9, 0, 30));

    // This passes the 09:00:30 deadline. The next one is a full cycle of 3600 seconds after the
    // old deadline, not after the tick that noticed it.
    advance(30); // nothing unsent
    EXPECT_EQ(rig.client->log.calls().size(), 1);
    EXPECT_EQ(MyTimer::getInstance()->deadline(MyTimer::DataRequest), at(10, 0, 30))
        << "re-armed for the next cycle";

    addUnsentStamp();
    clock->moveToAlert(23, nullptr); // another screen: skipped
    // Now a stamp is unsent but the clock screen is not live. The call count stays at 1, and the
    // duty is armed again rather than lost.
    advance(3600);
    EXPECT_EQ(rig.client->log.calls().size(), 1);
    EXPECT_TRUE(MyTimer::isArmed(MyTimer::getInstance()->deadline(MyTimer::DataRequest)));

    // The return redraws the clock screen, which becomes live only once the drawing is answered
    // with ready.
    clock->returnPage(access->currentForm(), false);
    replyAndSettle("<gui><status>ready</status></gui>");
    advance(HxClock::now().secsTo(MyTimer::getInstance()->deadline(MyTimer::DataRequest)));
    ASSERT_TRUE(rig.client->log.waitFor(2));
    EXPECT_EQ(rig.client->log.calls().at(1), QStringLiteral("startDataRequest 3"));
    // The rig is a local and dies before TearDown runs, so the controller that was given its proxy
    // and client has to go first.
    clock.reset();
}

TEST_F(DutiesTest, VeltoDataRequestsByCycleAndUnsentStamps)
{
    ModeGuard velto(XSystem::Velto);
    CloudRig<VeltoWarker, RecordingVeltoAPI> rig;
    Form1Clock::setVeltoClients(rig.proxy, rig.client);
    startClock(false);
    ASSERT_TRUE(rig.client->log.waitFor(1));
    Q_EMIT rig.client->allUpdateFinish(1, QStringLiteral("success"));
    goLive();
    // The short cycle asks only when stamps are unsent; the regular cycle asks even with none.
    struct Case {
        const char* name;
        bool shot;
        bool unsent;
        const char* request; // "" none
    } cases[] = {
        {"short cycle, nothing unsent", true, false, ""},
        {"short cycle, stamps unsent", true, true, "startDataRequest 2|||"},
        {"regular cycle", false, false, "startDataRequest 3|||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows outlive a round, so the unsent stamp of the second case would otherwise still be
        // there in the third.
        clockdb::exec(QStringLiteral("../DB/dakoku.db"), QStringLiteral("DELETE FROM dakoku"));
        if (c.unsent)
            addUnsentStamp();
        const int before = rig.client->log.calls().size();
        Q_EMIT MyTimer::getInstance()->timeoutDataRequest(c.shot);
        if (*c.request) {
            ASSERT_TRUE(rig.client->log.waitFor(before + 1));
            EXPECT_EQ(rig.client->log.calls().last(), QString::fromLatin1(c.request));
        } else {
            // A cycle that sends nothing must still leave the next deadline armed.
            EXPECT_TRUE(MyTimer::isArmed(MyTimer::getInstance()->deadline(MyTimer::DataRequest)));
            // The proxy hands requests on in order: a marker request that
            // arrives alone proves nothing came before it.
            rig.proxy->startDataRequest(99, QString(), QString());
            ASSERT_TRUE(rig.client->log.waitFor(before + 1));
            EXPECT_EQ(rig.client->log.calls().last(), QStringLiteral("startDataRequest 99|||"));
        }
    }
    clock.reset();
}

TEST_F(DutiesTest, TheLunchBoxCloseClosesTheWindowAndStampsItsOrders)
{
    setSettingRow(U("弁当受付時間帯1(開始)"), 8 * 60);
    setSettingRow(U("弁当受付時間帯1(終了)"), 9 * 60);
    // The date column holds the day's local midnight as a time_t, and the close is looked up by
    // the same value.
    const int today = int(QDateTime(at(0, 0)).toSecsSinceEpoch());
    clockdb::exec(QStringLiteral("../DB/bento.db"),
        QStringLiteral("INSERT INTO [order] (button_code, date, page_code, pos_code, user_id, kubun, "
                       "timestamp_order, timestamp_print, timestamp_close, timestamp_dakoku) "
                       "VALUES ('2000', ?, 0, 0, 7, 501, 1, 0, 0, 0)"),
        {today});
    HxClock::set(at(8, 59, 50));
    startClock();

    // The file cannot be written at the close: the close waits, it is not lost.
    UnwritableFile bento(root.path(QStringLiteral("/HVX/app/DB/bento.db")));
    LogCapture log;
    // From 08:59:50 this runs to 09:01:05, past the close at 09:00. Though ticks go on after the
    // failure, the close is waiting once, not once per tick.
    advance(75);
    EXPECT_TRUE(log.syslogContains(U("弁当の締切に失敗しました。")));
    EXPECT_EQ(access->pendingBentoCloses(), 1);
    EXPECT_FALSE(DBBento::existsOrderClose(today, 0));

    bento.restore();
    // The settable clock is not moved here: the retry comes while the event loop runs, so it is
    // waited for in real time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return access->pendingBentoCloses() == 0; }, kPatienceMs));
    EXPECT_TRUE(DBBento::existsOrderClose(today, 0));
    const QList<QStringList> stamps = clockdb::stamps();
    ASSERT_EQ(stamps.size(), 1);
    // The fifth column, the stamp time, is left out of the comparison. The order of user 7 becomes
    // an unsent stamp of the order's own kind, 501.
    EXPECT_EQ(stamps.at(0).mid(0, 4), (QStringList{"7", "501", " ", "0"}));
}

TEST_F(DutiesTest, TheRebootGoesAheadOnlyOnTheLiveIdleClockScreen)
{
    // Each arrange runs after startClock, on a live screen. The transfer case leaves its lock file
    // in place, so a case added after it would have to remove the file first.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool reboots;
    } cases[] = {
        {"live and idle", [] {}, true},
        {"another screen open", [&] { clock->moveToAlert(23, nullptr); }, false},
        {"a stamp's popup is up",
            [&] {
                clockdb::addEmployee(7, U("山田"), QStringLiteral("0102030405060708"));
                setSettingRow(U("打刻表示"), 0);
                // The controller is already running, so it is told to take up the changed setting
                // and its screen is redrawn and answered before the touch.
                clock->changeSettings();
                clock->returnPage(nullptr, false);
                replyAndSettle("<gui><status>ready</status></gui>");
                touch(QStringLiteral("_BG_1"));
                card(true, QStringLiteral("0102030405060708"), 0, 7, U("山田"));
            },
            false},
        {"a transfer runs",
            [&] {
                // A lock stamped with the current time is fresh, and the tick that follows lets
                // the controller notice it.
                root.writeFile(QStringLiteral("/tmp/halvernx.lock"), QByteArray::number(HxClock::currentSecs()));
                advance(5);
            },
            false},
    };
    setSettingRow(U("時計画面"), 2);
    setSettingRow(U("リブート機能"), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startClock();
        c.arrange();
        // Cleared after arrange, so that only calls made by the reboot itself are counted.
        root.clearCalls();
        exitCode() = -1;
        Q_EMIT MyTimer::getInstance()->timeoutReboot();
        EXPECT_EQ(exitCode(), c.reboots ? 1 : -1);
        if (c.reboots) // started in the background: it records itself a little later
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return called(QStringLiteral("hvx_force_power_off")); }, kPatienceMs));
        // A refused reboot is put off, not dropped: the second reboot deadline is armed at least
        // 60 and less than 300 seconds ahead.
        if (!c.reboots) {
            const qint64 wait
                = HxClock::now().secsTo(MyTimer::getInstance()->deadline(MyTimer::Reboot2));
            EXPECT_GE(wait, 60);
            EXPECT_LT(wait, 300);
        }
        clock.reset();
        // The scheduler is shared by the whole process and outlives the controller, so the
        // deadline armed by a refused reboot would carry over into the next case.
        resetScheduler();
    }
}

TEST_F(DutiesTest, TheRebootWaitsForARunningCloudRequest)
{
    ModeGuard cloud(XSystem::Cloud);
    CloudRig<CloudWarker, RecordingCloudAPI> rig;
    Form1Clock::setCloudClients(rig.proxy, rig.client);
    setSettingRow(U("リブート機能"), 1);
    startClock(false);
    ASSERT_TRUE(rig.client->log.waitFor(1));
    Q_EMIT rig.client->allUpdateFinish(1, QStringLiteral("success"));
    goLive();
    // The screen is live and idle for both signals, so the busy client alone decides between
    // refusal and reboot.
    rig.client->setBusy(true);
    Q_EMIT MyTimer::getInstance()->timeoutReboot();
    EXPECT_EQ(exitCode(), -1);
    rig.client->setBusy(false);
    Q_EMIT MyTimer::getInstance()->timeoutReboot();
    EXPECT_EQ(exitCode(), 1);
    clock.reset();
}

TEST_F(DutiesTest, AStaleTransferLockIsRemovedAndTheClockScreenReloaded)
{
    startClock();
    // The lock is 301 seconds old when written and 306 when the tick reads it. The space and
    // newline around the number must not disturb the reading.
    const qint64 old = HxClock::currentSecs() - 301;
    root.writeFile(QStringLiteral("/tmp/halvernx.lock"), " " + QByteArray::number(old) + "\n");
    LogCapture log;
    advance(5);
    EXPECT_FALSE(exists("/tmp/halvernx.lock"));
    EXPECT_FALSE(access->transferLocked());
    EXPECT_TRUE(log.syslogContains(U("TransHVX後、更新")));
    EXPECT_EQ(access->formActive(), 1) << "the clock screen was rebuilt";
}

TEST_F(DutiesTest, ATransferLockHoldsWhileTheApiPortIsConnectedHoweverOld)
{
    setSettingRow(U("ポート番号"), 8080);
    // The connection's local port has to equal the port setting, 8080, for the transfer to count
    // as connected.
    root.writeFile(QStringLiteral("/sim/netstat.out"),
        "tcp        0      0 192.168.0.5:8080        192.168.0.9:51234       ESTABLISHED\n");
    startClock();
    // The time 1000 lies far in the past, so by age alone this lock would be removed like the one
    // in the test before.
    root.writeFile(QStringLiteral("/tmp/halvernx.lock"), "1000\n");
    advance(5);
    EXPECT_TRUE(exists("/tmp/halvernx.lock"));
    EXPECT_TRUE(access->transferLocked());

    // Menu buttons are refused meanwhile.
    root.clearCalls();
    touch(QStringLiteral("_BG_10001"));
    EXPECT_EQ(access->currentForm(), nullptr);

    // The transfer program ends: lock gone, unlock there.
    QFile::remove(root.path(QStringLiteral("/tmp/halvernx.lock")));
    root.writeFile(QStringLiteral("/tmp/halvernx.unlock"), "");
    root.writeFile(QStringLiteral("/tmp/finger.update"), "");
    // One tick takes up the end of the transfer: it releases the lock state, removes both marker
    // files and rebuilds the clock screen.
    advance(5);
    EXPECT_FALSE(access->transferLocked());
    EXPECT_FALSE(exists("/tmp/halvernx.unlock"));
    EXPECT_FALSE(exists("/tmp/finger.update"));
    EXPECT_EQ(access->formActive(), 1);
}

TEST_F(DutiesTest, ALockFileMadeWhileAnotherScreenIsOpenGoesWithTheReturn)
{
    startClock();
    clock->moveToAlert(23, nullptr);
    root.writeFile(QStringLiteral("/tmp/halvernx.lock"), "1000\n");
    advance(5);
    EXPECT_FALSE(access->transferLocked()) << "not looked at while another screen is open";
    clock->returnPage(access->currentForm(), false);
    // No tick runs between the return and this check, so the return itself removes the file.
    EXPECT_FALSE(exists("/tmp/halvernx.lock"));
}

TEST_F(DutiesTest, TheLineIsEndedAfterATransferOnlyWhenTheSettingSaysSo)
{
    for (int kirikae : {1, 0}) {
        SCOPED_TRACE(kirikae);
        setSettingRow(U("着信切替"), kirikae);
        startClock();
        // The unlock file alone, with no lock before it, is enough for the tick to handle the end
        // of a transfer.
        root.writeFile(QStringLiteral("/tmp/halvernx.unlock"), "");
        LogCapture log;
        advance(5);
        // Compared with equality so that both directions are checked: the line appears with
        // setting 1 and must be absent with 0.
        EXPECT_EQ(log.stderrLines().join(QLatin1Char('\n')).contains(U("回線OFF")), kirikae == 1);
        clock.reset();
    }
}
