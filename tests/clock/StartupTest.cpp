// The controller's start-up per operating mode and the settings that shape
// the clock screen.
#include "ClockTestSupport.h"
#include "LogCapture.h"
#include "DownloadedData.h"
#include "RecordingClients.h"

namespace
{

// The file name must equal the whole relative path as it was sent, so a picture of the same name
// from another design folder does not count.
bool hasPicture(const SentRequest& r, const QString& file)
{
    for (const SentItem& i : r.items)
        if (i.filename == file)
            return true;
    return false;
}

// Only the label of an item is compared, and in full: a text sent as a sublabel, or as part of a
// longer label, gives false.
bool hasText(const SentRequest& r, const QString& text)
{
    for (const SentItem& i : r.items)
        if (i.label.text == text)
            return true;
    return false;
}

} // namespace

// Passing false to startClock leaves the ready unsent, so the state between drawing and going live
// can be seen. formActive is 1 while the drawn clock screen waits for the server's ready, 2 once
// it is live, and 0 while another screen has the display.
TEST_F(ClockTest, BasicModeDrawsTheClockScreenAtConstructionAndGoesLiveOnReady)
{
    startClock(false);
    const QString request = vellum.nextRequest();
    const SentRequest r = parseRequest(request);
    ASSERT_FALSE(r.steps.isEmpty());
    EXPECT_EQ(r.steps.first(), QStringLiteral("New"));
    EXPECT_TRUE(hasPicture(r, QStringLiteral("../Parts/時計/時計1/背景.png")));
    EXPECT_TRUE(hasPicture(r, QStringLiteral("../Parts/時計/時計1/枠時計.png")));
    EXPECT_TRUE(r.steps.contains(QStringLiteral("Flash")));
    EXPECT_EQ(access->formActive(), 1) << "live before the server answered";
    // The start marker exists as soon as the clock screen has been loaded, before the ready. The
    // web-service lock must be absent, as it belongs to the other screens.
    EXPECT_TRUE(QFile::exists(root.path(QStringLiteral("/var/log/iccard_start"))));
    EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("/tmp/webservice.lock"))));

    replyAndSettle("<gui><status>ready</status></gui>");
    EXPECT_EQ(access->formActive(), 2);
}

// A ready may move the state from 1 to 2 and do nothing else. It is sent here in the two other
// states: 2 must stay 2, and 0 must stay 0, or a late answer would make the clock screen live
// underneath an open menu.
TEST_F(ClockTest, ReadyChangesNothingUnlessTheClockScreenWaitsForIt)
{
    startClock();
    replyAndSettle("<gui><status>ready</status></gui>");
    EXPECT_EQ(access->formActive(), 2) << "live stays live";

    clock->moveToAlert(23, nullptr);
    ASSERT_EQ(access->formActive(), 0);
    replyAndSettle("<gui><status>ready</status></gui>");
    EXPECT_EQ(access->formActive(), 0) << "another screen keeps the display";
}

// The design is held within 0 to 2, and the clock format ends up as 0 or 1, so 3 gives 1 and -2
// gives 0. The two defaults differ when the row is missing: design 0, but format 1, the 24-hour
// clock.
TEST_F(ClockTest, TheScreenSettingsAreClampedAndDefaultedAsLoaded)
{
    struct Case {
        const char* name;
        int tokeiGamen; // -100: row missing
        int tokeiHyouji;
        int gamen;
        int format;
    } cases[] = {
        {"design 5 gives 2", 5, 1, 2, 1},
        {"design -1 gives 0", -1, 1, 0, 1},
        {"no design row gives 0", -100, 1, 0, 1},
        {"clock 0 is the 12-hour clock", 1, 0, 1, 0},
        {"clock 3 is the 24-hour clock", 1, 3, 1, 1},
        {"clock -2 is the 12-hour clock", 1, -2, 1, 0},
        {"no clock row is the 24-hour clock", 1, -100, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows outlive the clock of a case, so each pass writes or drops both of them. Otherwise a
        // case would inherit the value of the one before it.
        if (c.tokeiGamen == -100)
            dropSettingRow(QStringLiteral("時計画面"));
        else
            setSettingRow(QStringLiteral("時計画面"), c.tokeiGamen);
        if (c.tokeiHyouji == -100)
            dropSettingRow(QStringLiteral("時計表示"));
        else
            setSettingRow(QStringLiteral("時計表示"), c.tokeiHyouji);
        startClock();
        EXPECT_EQ(access->gamenMode(), c.gamen);
        EXPECT_EQ(access->clockFormat(), c.format);
        // The settings are read when a clock is started, so the old one has to go before the next
        // case writes its rows and starts anew.
        clock.reset();
    }
}

// The band is stored in minutes of the day and runs over midnight: 1320 to 360, that is 22:00 to
// 06:00. With the start greater than the end, both 23:00 and 3:00 are inside. The end minute still
// belongs to the band, so 6:00 is in force and 6:01 is not.
TEST_F(ClockTest, TheClockInDisabledBandIsInForceByTheTimeOfTheLoad)
{
    struct Case {
        QDateTime now;
        bool inForce;
    } cases[] = {
        {at(23, 0), true},
        {at(3, 0), true},
        {at(6, 0), true},
        {at(6, 1), false},
        {at(21, 59), false},
    };
    setSettingRow(QStringLiteral("出勤無効時間帯(開始)"), 22 * 60);
    setSettingRow(QStringLiteral("出勤無効時間帯(終了)"), 6 * 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        // The time is set before the start because the load decides whether the band is in force.
        HxClock::set(c.now);
        startClock();
        EXPECT_EQ(access->shukinMukou(), c.inForce);
        if (c.inForce)
            EXPECT_EQ(access->infoText(), QStringLiteral("出勤無効時間帯　22:00～06:00"));
        clock.reset();
    }
}

// The band is 480 to 600 minutes, 8:00 to 10:00. Its end is excluded, unlike that of the clock-in
// disabled band, so at 10:00 sharp it is already over. The last two cases use 9:00, well inside
// the band, so that only the changed setting can explain the false.
TEST_F(ClockTest, ModeBandsApplyOnlyInStandardModeWithoutTouchPriority)
{
    struct Case {
        const char* name;
        int touchYusen;
        int mode;
        QDateTime now;
        bool shukin;
    } cases[] = {
        {"inside the band", 0, 0, at(9, 0), true},
        {"the end is excluded", 0, 0, at(10, 0), false},
        {"touch priority turns the bands off", 1, 0, at(9, 0), false},
        {"an in/out mode turns the bands off", 0, 1, at(9, 0), false},
    };
    setSettingRow(QStringLiteral("出勤モード(開始)"), 8 * 60);
    setSettingRow(QStringLiteral("出勤モード(終了)"), 10 * 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSettingRow(QStringLiteral("タッチ選択優先"), c.touchYusen);
        setSettingRow(QStringLiteral("出勤退勤モード"), c.mode);
        HxClock::set(c.now);
        startClock();
        EXPECT_EQ(access->shukinModeActive(), c.shukin);
        clock.reset();
    }
}

// The percentage is cut off, not rounded: 3 of 7 is 42.86 and shows as 42. When the count reaches
// the maximum, the completion text takes the place of a 100 percent.
TEST_F(ClockTest, FingerUploadProgressIsDrawnOnTheStartScreen)
{
    startClock();
    struct Case {
        int cnt, max;
        const char* text;
    } cases[] = {
        {3, 7, "指静脈ユニット初期化中（42％）"},
        {0, 7, "指静脈ユニット初期化中（0％）"},
        {7, 7, "指静脈ユニット初期化完了"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        access->uploadFinger(c.cnt, c.max);
        // One call to uploadFinger is matched by one request read here, so each pass checks its
        // own drawing.
        const SentRequest r = parseRequest(vellum.nextRequest());
        EXPECT_TRUE(hasPicture(r, QStringLiteral("../Parts/起動画面/背景.png")));
        EXPECT_TRUE(hasText(r, QString::fromUtf8(c.text)));
    }
}

// A settings change reported while another screen is up is only remembered, and the return to the
// clock screen carries it out once, however often it was reported.
TEST_F(ClockTest, TwoSettingsChangesLeadToOneFullReloadWhenTheClockScreenReturns)
{
    startClock();
    clock->moveToAlert(23, nullptr);
    vellum.drain();
    // The capture begins after the start, whose own load writes the same line and would be counted
    // as well.
    LogCapture log;
    clock->changeSettings();
    clock->changeSettings();
    // The row is changed after both reports, which shows that its value is read at the reload and
    // not when the change is reported.
    setSettingRow(QStringLiteral("時計画面"), 1);
    clock->returnPage(access->currentForm(), false);
    int reloads = 0;
    for (const QString& line : log.stderrLines())
        if (line.contains(QStringLiteral("時計表示:")))
            ++reloads;
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(access->gamenMode(), 1) << "the changed design is in force";
    EXPECT_FALSE(access->settingsChanged());
}

// In cloud mode the load waits for the end of request 1, the full download. Its progress texts are
// drawn meanwhile, and even a failed end leads to the clock screen, so a terminal without a
// connection still starts.
TEST_F(ClockTest, CloudStartUpShowsTheDownloadProgressAndTheClockScreenAfterItsEnd)
{
    ModeGuard cloud(XSystem::Cloud);
    CloudRig<CloudWarker, RecordingCloudAPI> rig;
    // The clients have to be handed over before the start, because the start-up itself sends the
    // first request through them.
    Form1Clock::setCloudClients(rig.proxy, rig.client);
    startClock(false);
    ASSERT_TRUE(rig.client->log.waitFor(1));
    EXPECT_EQ(rig.client->log.calls(), QStringList{QStringLiteral("startDataRequest 1")});
    EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("/var/log/iccard_start"))))
        << "nothing is loaded before the download ends";

    Q_EMIT rig.client->apiInfo(1, QStringLiteral("従業員データ受信中"));
    const SentRequest progress = parseRequest(vellum.nextRequest());
    EXPECT_TRUE(hasText(progress, QStringLiteral("従業員データ受信中")));

    // Request 3 is not the one the start-up waits for. Had its text been drawn, that drawing would
    // be the next request read below, in place of the clock screen.
    Q_EMIT rig.client->apiInfo(3, QStringLiteral("打刻送信中"));
    Q_EMIT rig.client->allUpdateFinish(1, QStringLiteral("failed"));
    const SentRequest screen = parseRequest(vellum.nextRequest());
    EXPECT_FALSE(hasText(screen, QStringLiteral("打刻送信中")))
        << "progress of another request is not drawn";
    EXPECT_TRUE(hasPicture(screen, QStringLiteral("../Parts/時計/時計1/背景.png")));
    EXPECT_TRUE(QFile::exists(root.path(QStringLiteral("/var/log/iccard_start"))));
    EXPECT_TRUE(MyTimer::isArmed(MyTimer::getInstance()->deadline(MyTimer::DataRequest)))
        << "the periodic request is armed";
    // The clock belongs to the fixture and would outlive the local rig, so it is destroyed here
    // while its clients still exist.
    clock.reset();
}

// The start-up asks for request 1 as in cloud mode, but this client's call also carries texts,
// which must be empty here.
TEST_F(ClockTest, VeltoStartUpAsksForTheFullDownloadWithTwoEmptyTexts)
{
    ModeGuard velto(XSystem::Velto);
    CloudRig<VeltoWarker, RecordingVeltoAPI> rig;
    Form1Clock::setVeltoClients(rig.proxy, rig.client);
    startClock(false);
    ASSERT_TRUE(rig.client->log.waitFor(1));
    EXPECT_EQ(rig.client->log.calls(), QStringList{QStringLiteral("startDataRequest 1|||")});
    Q_EMIT rig.client->allUpdateFinish(1, QStringLiteral("success"));
    goLive();
    clock.reset();
}

// The end of a periodic request reloads the settings when it succeeded, and
// also when it failed after some of its downloads had replaced tables.
TEST_F(ClockTest, ARequestThatFailedAfterReplacingTablesStillReloadsThem)
{
    ModeGuard cloud(XSystem::Cloud);
    CloudRig<CloudWarker, RecordingCloudAPI> rig;
    Form1Clock::setCloudClients(rig.proxy, rig.client);
    setSettingRow(QStringLiteral("時計表示"), 1);
    startClock(false);
    ASSERT_TRUE(rig.client->log.waitFor(1));
    Q_EMIT rig.client->allUpdateFinish(1, QStringLiteral("success"));
    goLive();
    ASSERT_EQ(access->clockFormat(), 1);

    const struct {
        const char* name;
        const char* option;
        bool replaced; // a download stored its reply during the request
        bool reloaded;
    } cases[] = {
        {"failed, nothing replaced", "failed", false, false},
        {"failed after a download was stored", "failed", true, true},
        {"succeeded", "success", false, true},
    };
    // Holds the value last written to the row and, between cases, the format in force. Traced: the
    // first case writes 0, nothing is reloaded, 1 stays in force and the variable goes back to 1.
    // The second writes 0 again and the reload puts it in force. The third writes 1, which is
    // loaded too. Each reload thus shows as a change of value.
    int format = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The service changed the clock display; the row says so once stored.
        format = 1 - format;
        setSettingRow(QStringLiteral("時計表示"), format);
        // The mark has to be set before the request ends, since the end is where the controller
        // decides on the reload.
        if (c.replaced)
            DownloadedData::replacing();
        // Relayed to the controller before the emission returns.
        Q_EMIT rig.client->allUpdateFinish(3, QLatin1String(c.option));
        // Only a reload draws the clock screen again and needs a ready to go live, so goLive is
        // left out when nothing was reloaded.
        if (c.reloaded) {
            goLive();
            EXPECT_EQ(access->clockFormat(), format);
        } else {
            EXPECT_EQ(access->clockFormat(), 1 - format) << "nothing was reloaded";
            format = 1 - format;
        }
    }
    clock.reset();
}
