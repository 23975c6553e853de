// The maintenance level's pages on the screen test bed: the touch panel
// calibration (58), the factory reset (59), the demo settings (60, 61) and
// the wireless module's firmware update (62, 63).
#include "BoundedProgram.h"
#include "Form4Settei0MenuBase.h"
#include "Form6Mainte2TouchPanel.h"
#include "Form6Mainte3Initialize.h"
#include "Form6Mainte4DemoMenu.h"
#include "Form6Mainte4DemoShosai.h"
#include "Form6Mainte5Shosai.h"
#include "Form6Mainte5SystemSettei.h"
#include "HeartbeatWatcher.h"
#include "LogCapture.h"
#include "MaintenancePages.h"
#include "MaintenanceTestSupport.h"
#include "PageRegistry.h"

#include <QFile>

namespace
{

// -1 stands for "no exit asked for"; it lives at file level because recordExit is installed as a
// plain function with no object to hold its result.
int g_exitStatus = -1;
// Takes the place of the application's exit: the status is kept and control returns, so the test
// process lives on to check it.
void recordExit(int status)
{
    g_exitStatus = status;
}

} // namespace

// Fixture for the maintenance pages: it sets the menu level before each test and puts back the
// static waits and the exit function afterwards. Those belong to the page classes, not to the
// fixture, so a value left behind would reach the next test.
class MaintenancePagesScreenTest : public MaintenanceScreenTest
{
protected:
    void SetUp() override
    {
        MaintenanceScreenTest::SetUp();
        Form4Settei0MenuBase::StaticMenuMode = MenuModes::Maintenance;
    }
    void TearDown() override
    {
        // The base deletes the open screen first, so no page is alive any more when the waits and
        // the exit function change.
        MaintenanceScreenTest::TearDown();
        Form6Mainte2TouchPanel::setCalibrationWaitMs(0);
        Form6Mainte3Initialize::setRestoreWaitMs(0);
        Form4Settei0ShosaiBase2::setExitFunction(nullptr);
    }
    // Counts the recorded calls by the start of their text, so a program's name matches whatever
    // its arguments, and a name with arguments narrows the count. The count runs from the last
    // clearCalls().
    int callsOf(const QString& prefix) const
    {
        int n = 0;
        for (const QString& c : root.calls())
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // Tells the simulated program how to end through its status file: setEnd("ts_calibrate", "1")
    // writes "1" and a newline to /sim/ts_calibrate.status. It has to be set before the touch that
    // runs the program.
    void setEnd(const char* program, const QByteArray& status)
    {
        root.writeFile(QStringLiteral("/sim/%1.status").arg(QLatin1String(program)), status + '\n');
    }
    // Touches `id`, and the next drawing whose texts hold `text`.
    SentRequest touchUntilText(const QString& id, const QString& text)
    {
        // Drawings without the text are passed over for up to 20 s. The text must equal one whole
        // text of the request, since a string list's contains() does not look inside its entries.
        vellum.touch(id);
        const QString r = vellum.nextRequestWhere(
            [&](const QString& q) { return textsOf(parseRequest(q)).contains(text); }, 20000);
        // A timeout leaves `r` empty and marks the test failed, but the test goes on with the
        // parse of an empty request.
        EXPECT_FALSE(r.isEmpty()) << "never shown: " << text.toStdString();
        return parseRequest(r);
    }
};

TEST_F(MaintenancePagesScreenTest, ThePagesOpenOnlyAtMaintenanceLevel)
{
    registerMaintenancePages();
    // Seven codes at three levels make 21 attempts; only the seven at Maintenance may give a
    // screen.
    for (int code : {57, 58, 59, 60, 61, 62, 63}) {
        for (MenuModes::MenuMode level :
            {MenuModes::Normal, MenuModes::Master, MenuModes::Maintenance}) {
            SCOPED_TRACE(std::to_string(code) + " at " + std::to_string(level));
            PageRegistry::PageArgs args;
            args.mode = level;
            args.item = QStringLiteral("00");
            // The level goes into both the arguments and the static menu mode, so the two never
            // disagree about the level being tried.
            Form4Settei0MenuBase::StaticMenuMode = level;
            QObject* screen = PageRegistry::create(code, &board, args);
            EXPECT_EQ(screen != nullptr, level == MenuModes::Maintenance);
            // This screen is not held by the board, so the loop deletes it itself; deleting the
            // null of a refused page does nothing.
            delete screen;
            vellum.drain();
        }
    }
}

TEST_F(MaintenancePagesScreenTest, TheCalibrationLogsItsOutcomeAndDrawsThePageAgain)
{
    struct Case {
        const char* status; // "missing": no program
        const char* log;
        const char* why;
    };
    // Status "0" alone counts as OK. The four other endings share the outcome NG and are told
    // apart by the reason in the syslog; an empty `why` skips that check.
    const Case cases[] = {
        {"0", " OK", ""},
        {"1", " NG", "failed"},
        {"crash", " NG", "crashed"},
        {"missing", " NG", "not started"},
        {"hang", " NG", "timed out, stopped"},
    };
    // The bound that the "hang" case runs into; 500 ms keeps that case short.
    Form6Mainte2TouchPanel::setCalibrationWaitMs(500);
    const QString bin = root.path(QStringLiteral("/HVX/bin/ts_calibrate"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const bool missing = QLatin1String(c.status) == QLatin1String("missing");
        // Moving the program away makes its start fail. It is put back at the end of the pass, so
        // the next case finds it again.
        if (missing)
            ASSERT_TRUE(QFile::rename(bin, bin + QStringLiteral(".kept")));
        else
            setEnd("ts_calibrate", c.status);
        const SentRequest page = open(
            [](QObject* p) { return new Form6Mainte2TouchPanel(p, MenuModes::Maintenance); });
        const SentItem* start = page.withId(QStringLiteral("Start"));
        ASSERT_TRUE(start);
        EXPECT_EQ(
            QList<int>({start->x, start->y, start->w, start->h}), QList<int>({505, 168, 235, 115}));
        // Drops what is left of the opening, so that the "New" drawing awaited below is the one
        // that follows the run.
        vellum.drain();
        // The log capture and the heartbeat watcher are set up before the touch so that they cover
        // the whole run.
        LogCapture log;
        HeartbeatWatcher watcher;
        vellum.touch(QStringLiteral("Start"));
        // The page again: a whole drawing.
        const QString again = vellum.nextRequestWhere(
            [](const QString& q) { return parseRequest(q).steps.value(0) == QLatin1String("New"); },
            20000);
        ASSERT_FALSE(again.isEmpty());
        EXPECT_TRUE(parseRequest(again).withId(QStringLiteral("Start")));
        bool logged = false;
        // The outcome must close the very line that names logOutcome; an OK or NG on another line
        // does not count.
        for (const QString& line : log.stderrLines())
            logged = logged
                || (line.contains(QLatin1String("logOutcome"))
                    && line.endsWith(QLatin1String(c.log)));
        EXPECT_TRUE(logged) << log.stderrLines().join('\n').toStdString();
        if (*c.why)
            EXPECT_TRUE(log.syslogContains(QString::fromLatin1(c.why)))
                << log.syslogLines().join('\n').toStdString();
        // A program that could not start leaves no record; every other ending leaves exactly one,
        // because the calls are cleared after each case.
        EXPECT_EQ(callsOf(QStringLiteral("ts_calibrate")), missing ? 0 : 1);
        // Only the hanging program lasts until the bound, so only there must a heartbeat pass have
        // been seen during the wait. In all cases the heartbeat must no longer be held afterwards.
        if (QLatin1String(c.status) == QLatin1String("hang"))
            EXPECT_TRUE(watcher.sawPass());
        EXPECT_FALSE(heartbeatHeld());
        if (missing)
            ASSERT_TRUE(QFile::rename(bin + QStringLiteral(".kept"), bin));
        root.clearCalls();
    }
    // Back is touched on the page of the last case. Comparing the whole list also shows that none
    // of the five calibrations asked for a move.
    touchAndWaitForMove(QStringLiteral("_BG_Back"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToMenu 24 mode 2")});
}

TEST_F(MaintenancePagesScreenTest, TheFactoryResetAsksWithTheDeleteBoxAndNoRunsNothing)
{
    open([](QObject* p) { return new Form6Mainte3Initialize(p, MenuModes::Maintenance); });
    const SentRequest box
        = touchUntilText(QStringLiteral("Start"), QStringLiteral("現在のデータがすべて失われます"));
    EXPECT_TRUE(textsOf(box).contains(QStringLiteral("製造出荷時設定に戻しますか")));
    // The box confirms with the delete button, not with the plain Yes; its other button is Pop_No.
    EXPECT_TRUE(box.withId(QStringLiteral("Pop_Del")));
    EXPECT_FALSE(box.withId(QStringLiteral("Pop_Yes")));
    vellum.touch(QStringLiteral("Pop_No"));
    // The page again, nothing run.
    const QString again = vellum.nextRequestWhere([](const QString& q) {
        return parseRequest(q).withId(QStringLiteral("Start")) != nullptr;
    });
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(callsOf(QStringLiteral("hvx_restore")), 0);
    EXPECT_TRUE(board.moves.isEmpty());
}

TEST_F(MaintenancePagesScreenTest, TheFactoryResetsOutcomes)
{
    // `applied` says whether the restore itself succeeded, and it decides the later checks: the
    // calls that follow, the changeSettings move and the button that closes the box.
    struct Case {
        const char* name;
        const char* status;
        bool networkFails;
        const char* line1;
        const char* line2;
        bool applied;
    };
    // A network failure after a good restore adds a second line but still counts as applied. A
    // restore that outlives the bound reads the same as one that failed.
    const Case cases[] = {
        {"restored", "0", false, "製造出荷時設定を反映しました。", "", true},
        {"restored, the network not", "0", true, "製造出荷時設定を反映しました。",
            "ネットワークを設定できませんでした", true},
        {"failed", "1", false, "製造出荷時設定に失敗しました。", "", false},
        {"outliving its bound", "hold", false, "製造出荷時設定に失敗しました。", "", false},
    };
    // Short enough for the "hold" case to outlive it without slowing the test.
    Form6Mainte3Initialize::setRestoreWaitMs(500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool held = QLatin1String(c.status) == QLatin1String("hold");
        setEnd("hvx_restore", c.status);
        // The held program runs on for as long as this file exists; it is removed further down to
        // let the program end.
        if (held)
            root.writeFile(QStringLiteral("/sim/hvx_restore.hold"), "");
        // -1 cannot be part of an IP address, which makes the network setup fail; 192 lets it
        // pass.
        setSettingRow(QStringLiteral("IPアドレス0"), c.networkFails ? -1 : 192);
        board.moves.clear();
        open([](QObject* p) { return new Form6Mainte3Initialize(p, MenuModes::Maintenance); });
        touchUntilText(QStringLiteral("Start"), QStringLiteral("現在のデータがすべて失われます"));
        // Cleared once the question is shown, so the counts below belong to the confirmed reset
        // alone.
        root.clearCalls();
        HeartbeatWatcher watcher;
        const SentRequest box
            = touchUntilText(QStringLiteral("Pop_Del"), QString::fromUtf8(c.line1));
        if (*c.line2)
            EXPECT_TRUE(textsOf(box).contains(QString::fromUtf8(c.line2)))
                << textsOf(box).join('|').toStdString();
        else
            EXPECT_FALSE(
                textsOf(box).contains(QStringLiteral("ネットワークを設定できませんでした")));
        EXPECT_EQ(callsOf(QStringLiteral("hvx_restore")), 1);
        EXPECT_EQ(callsOf(QStringLiteral("hvx_lighttpd_reboot 80")), c.applied ? 1 : 0);
        // The network watcher starts on its own: its record may come later.
        if (c.applied && !c.networkFails)
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return callsOf(QStringLiteral("hvx_netif_watch_starter")) == 1; },
                30000))
                << root.calls().join('|').toStdString();
        else
            EXPECT_EQ(callsOf(QStringLiteral("hvx_netif_watch_starter")), 0);
        EXPECT_EQ(callsOf(QStringLiteral("net_down.sh")), c.networkFails ? 1 : 0);
        // Settings are marked as changed only after an applied restore, even if the network then
        // failed.
        EXPECT_EQ(board.moves.contains(QStringLiteral("changeSettings")), c.applied);
        if (held)
            EXPECT_TRUE(watcher.sawPass());
        // The box's button: the top menu after a restore, the page after a failure.
        if (c.applied) {
            // changeSettings is already in the list by now, so the wait is for one move more and
            // only the last entry is compared.
            touchAndWaitForMove(QStringLiteral("Pop_Info"));
            EXPECT_EQ(board.moves.last(), QStringLiteral("moveToMenu 24 mode 2"));
        } else {
            vellum.touch(QStringLiteral("Pop_Err"));
            const QString again = vellum.nextRequestWhere([](const QString& q) {
                return parseRequest(q).withId(QStringLiteral("Start")) != nullptr;
            });
            EXPECT_FALSE(again.isEmpty());
        }
        if (held) {
            // Left to finish: no second restore starts beside it.
            EXPECT_TRUE(BoundedProgram::stillRunning());
            // While the first program still runs, Start must bring up the refusal instead of the
            // question.
            touchUntilText(
                QStringLiteral("Start"), QStringLiteral("前回の処理がまだ終わっていません。"));
            vellum.touch(QStringLiteral("Pop_Err"));
            // It ends by itself, never stopped; then the restore is offered again.
            QFile::remove(root.path(QStringLiteral("/sim/hvx_restore.hold")));
            // The program's own mark of having ended comes first; the wait after it gives
            // BoundedProgram time to notice. Only then may Start offer the reset again.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return QFile::exists(root.path(QStringLiteral("/sim/hvx_restore.ended"))); },
                kPatienceMs));
            EXPECT_TRUE(
                QTest::qWaitFor([] { return !BoundedProgram::stillRunning(); }, kPatienceMs));
            touchUntilText(
                QStringLiteral("Start"), QStringLiteral("現在のデータがすべて失われます"));
            // Still the one run confirmed above: neither the refused Start nor the new question
            // has run anything.
            EXPECT_EQ(callsOf(QStringLiteral("hvx_restore")), 1);
        }
        if (!c.applied) {
            // The pointer is cleared with the delete because open() and TearDown() delete
            // board.screen as well.
            delete board.screen;
            board.screen = nullptr;
        }
    }
}

TEST_F(MaintenancePagesScreenTest, TheDemoModeOpensTheDemoOnlyRows)
{
    struct Case {
        const char* name;
        int value; // -99: no row
        bool demoRows;
    };
    // Any value but 0 seen here counts as on, even 2, which lies outside the row's range of 0 to
    // 1. A missing row counts as off.
    const Case cases[]
        = {{"off", 0, false}, {"on", 1, true}, {"two", 2, true}, {"unreadable", -99, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value == -99)
            dropSettingRow(QStringLiteral("デモモード"));
        else
            setSettingRowWithRange(QStringLiteral("デモモード"), c.value, 0, 1);
        const SentRequest r
            = open([](QObject* p) { return new Form6Mainte4DemoMenu(p, MenuModes::Maintenance); });
        EXPECT_TRUE(textsOf(r).contains(QStringLiteral("デモの設定")));
        for (const char* id : {"00", "03"})
            EXPECT_TRUE(r.withId(QString::fromLatin1(id))) << id;
        // With the demo mode off, these two rows lose both their button area and their bar, so
        // they cannot be touched; 00 and 03 stay open in every case.
        for (const char* id : {"01", "02"}) {
            EXPECT_EQ(r.withId(QString::fromLatin1(id)) != nullptr, c.demoRows) << id;
            EXPECT_EQ(r.withId(QStringLiteral("Bar") + QLatin1String(id)) != nullptr, c.demoRows)
                << id;
        }
        // A disabled row's caption is grey.
        for (const SentItem& i : r.texts())
            if (i.label.text == QStringLiteral("不法侵入アラートデモ"))
                EXPECT_EQ(i.label.r, c.demoRows ? QStringLiteral("0") : QStringLiteral("133"));
        EXPECT_FALSE(r.withId(QStringLiteral("Prev")));
    }
}

TEST_F(MaintenancePagesScreenTest, SavingTheDemoModeOpensTheRowsOnReturnAndBackStoresNothing)
{
    setSettingRowWithRange(QStringLiteral("デモモード"), 0, 0, 1);
    // Back: the list again, nothing stored.
    open([](QObject* p) { return new Form6Mainte4DemoShosai(p, QStringLiteral("00")); });
    // The choice is changed but not entered, so Back has something to throw away and the stored
    // value must still be 0.
    vellum.touch(QStringLiteral("Sel2_1"));
    touchAndWaitForMove(QStringLiteral("_BG_Back"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToMenu 60 mode 2")});
    EXPECT_EQ(settingValue(QStringLiteral("デモモード")), 0);
    // "有効" and Enter: stored, the clock screen's settings marked, the list again.
    board.moves.clear();
    open([](QObject* p) { return new Form6Mainte4DemoShosai(p, QStringLiteral("00")); });
    vellum.touch(QStringLiteral("Sel2_1"));
    touchAndWaitForMove(QStringLiteral("Enter"));
    // The order counts: the settings are marked as changed before the page moves back to the list.
    EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 60 mode 2"}));
    EXPECT_EQ(settingValue(QStringLiteral("デモモード")), 1);
    // A list made afresh reads the stored 1, so the rows that were closed at 0 are there now.
    const SentRequest list
        = open([](QObject* p) { return new Form6Mainte4DemoMenu(p, MenuModes::Maintenance); });
    EXPECT_TRUE(list.withId(QStringLiteral("01")));
    EXPECT_TRUE(list.withId(QStringLiteral("02")));
}

TEST_F(MaintenancePagesScreenTest, TheScreenshotSettingPutsItsAreaOnEveryRequest)
{
    setSettingRowWithRange(QStringLiteral("スクリーンショット"), 0, 0, 1);
    open([](QObject* p) { return new Form6Mainte4DemoShosai(p, QStringLiteral("03")); });
    vellum.touch(QStringLiteral("Sel2_1"));
    touchAndWaitForMove(QStringLiteral("Enter"));
    EXPECT_EQ(settingValue(QStringLiteral("スクリーンショット")), 1);
    open([](QObject* p) { return new Form6Mainte4DemoMenu(p, MenuModes::Maintenance); });
    // Selecting a row makes the page send another request, which must carry the screenshot area
    // although it is not part of the list itself.
    vellum.touch(QStringLiteral("Bar03"));
    const SentRequest selected = parseRequest(vellum.nextRequest());
    const SentItem* area = selected.withId(QStringLiteral("_SCREENSHOT_"));
    ASSERT_TRUE(area);
    EXPECT_EQ(QList<int>({area->x, area->y, area->w, area->h}), QList<int>({10, 430, 40, 40}));
    // The first picture is the description of the row just touched, which shows that this request
    // is the answer to the selection.
    EXPECT_EQ(selected.images().first().filename,
        QStringLiteral("../Parts/設定系/メンテナンス/説明_スクリーンショット.png"));
}

TEST_F(MaintenancePagesScreenTest, TheWirelessUpdateIsOpenOnlyWithoutTheExpectedVersion)
{
    struct Case {
        const char* name;
        QByteArray version; // empty: no version reported yet
        const char* value;
        bool open;
    };
    // The version is recognised inside a longer text: "RS9110 4.8.4a" counts as the expected one.
    // No version at all leaves the update open, just as an older one does.
    const Case cases[] = {
        {"expected version", "RS9110 4.8.4a\n", "更新済み", false},
        {"older version", "4.8.3\n", "更新可能", true},
        {"no version yet", QByteArray(), "更新可能", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed in every pass; otherwise the last case would still read the "4.8.3" of the case
        // before it.
        QFile::remove(root.path(QStringLiteral("/tmp/wifi.version")));
        if (!c.version.isEmpty())
            root.writeFile(QStringLiteral("/tmp/wifi.version"), c.version);
        board.moves.clear();
        const SentRequest r = open(
            [](QObject* p) { return new Form6Mainte5SystemSettei(p, MenuModes::Maintenance); });
        EXPECT_TRUE(textsOf(r).contains(QString::fromUtf8(c.value)));
        // The row has a touch area only while the update is open; its value text is shown either
        // way.
        EXPECT_EQ(r.withId(QStringLiteral("00")) != nullptr, c.open);
        if (c.open) {
            touchAndWaitForMove(QStringLiteral("00"));
            EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToShosai 63 00")});
        }
    }
}

TEST_F(MaintenancePagesScreenTest,
    TheWirelessUpdateStartsItsProgramAndEndsTheApplicationOnlyWhenItStarted)
{
    root.writeFile(QStringLiteral("/tmp/wifi.version"), "4.8.3\n");
    // A successful start ends the application, which would take the test process with it;
    // recordExit only notes the status.
    Form4Settei0ShosaiBase2::setExitFunction(&recordExit);
    const QString bin = root.path(QStringLiteral("/HVX/bin/hvx_wifi_update"));
    // The pass without the program comes first and puts it back at its end, so the second pass
    // finds it in place.
    for (bool present : {false, true}) {
        SCOPED_TRACE(present);
        g_exitStatus = -1;
        if (!present)
            ASSERT_TRUE(QFile::rename(bin, bin + QStringLiteral(".kept")));
        open([](QObject* p) { return new Form6Mainte5Shosai(p, QStringLiteral("00")); });
        touchUntilText(QStringLiteral("Start"), QStringLiteral("数分間、黒画面が続きますが"));
        root.clearCalls();
        if (present) {
            vellum.touch(QStringLiteral("Pop_Info"));
            // Status 0 and the program's record are awaited separately, because the started
            // program writes its record in its own time.
            ASSERT_TRUE(QTest::qWaitFor([&] { return g_exitStatus == 0; }, kPatienceMs));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return callsOf(QStringLiteral("hvx_wifi_update")) == 1; }, kPatienceMs));
        } else {
            touchUntilText(
                QStringLiteral("Pop_Info"), QStringLiteral("更新を開始できませんでした。"));
            // Without a started updater the application must stay, so the status keeps its -1.
            EXPECT_EQ(g_exitStatus, -1);
            // The space after the 4 keeps a longer number, such as 40, from matching.
            EXPECT_EQ(callsOf(QStringLiteral("Chirpd 4 ")), 1);
            // Its button: the page again, which stays.
            vellum.touch(QStringLiteral("Pop_Err"));
            const QString again = vellum.nextRequestWhere([](const QString& q) {
                return parseRequest(q).withId(QStringLiteral("Start")) != nullptr;
            });
            EXPECT_FALSE(again.isEmpty());
            EXPECT_TRUE(board.moves.isEmpty());
            ASSERT_TRUE(QFile::rename(bin + QStringLiteral(".kept"), bin));
        }
    }
}
