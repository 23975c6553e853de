// The cloud operations screen (page 14) against the fake attendance services
// in both modes: every operation's success and failure texts, what a success
// records, the codes and date ranges it refuses, and the forced time
// synchronisation.
#include "DBSetting.h"
#include "Form2Tsushin.h"
#include "Form2TsushinShosai2.h"
#include "HxClock.h"
#include "LogCapture.h"
#include "MaintenanceTestSupport.h"
#include "ModeGuard.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

// Drives the cloud operations by touch against a fake service and judges each by its result page,
// the recorded success time, the board's moves and the requests that arrived. openKey prepares
// mode, services and screen, then drops the moves and calls of the opening, so a test counts what
// its own touches cause. Operations run on while events are processed, so a test waits for a page
// or a signal before it checks. In a loop closeScreen ends each case; the rig stays, and with it
// the fake's log and replies until they are cleared.
class TsushinShosai2Test : public MaintenanceScreenTest
{
protected:
    void SetUp() override
    {
        MaintenanceScreenTest::SetUp();
        // The clock is set to a known moment, which lets a recorded success be compared with the
        // current second exactly, and puts the stamps the tests insert in the recent past.
        HxClock::set(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    }
    void TearDown() override
    {
        // The screen side goes first, while the clock, the services and the mode it ran with are
        // still in place. The tick and the clock are static and would otherwise carry over into
        // later tests.
        MaintenanceScreenTest::TearDown();
        Form2TsushinShosai2::setTickMs(0);
        HxClock::useSystemClock();
        rig.reset();
        mode.reset();
    }

    // Opens page 14 for one operation. The assertion on the rig leaves only this helper, so a test
    // goes on after a failed start.
    void openKey(XSystem::_xmode m, const char* key)
    {
        // The tick is put back to 40 on each call, so a test that wants another length must set it
        // after openKey.
        Form2TsushinShosai2::setTickMs(40);
        mode.emplace(m);
        // The services are started once per test; the lines below only point them at the mode of
        // the current case.
        if (!rig) {
            rig.emplace(root);
            ASSERT_TRUE(rig->ready());
        }
        if (m == XSystem::Cloud)
            rig->cloud();
        else
            rig->velto();
        // The key is turned into a string that the lambda holds by value, so the screen does not
        // depend on the caller's pointer.
        const QString k = QString::fromLatin1(key);
        open([k](QObject* p) { return new Form2TsushinShosai2(p, k); });
        // What the opening itself moved or called is forgotten, so later lists and counts start
        // from nothing.
        board.moves.clear();
        root.clearCalls();
    }
    // The cast is unchecked: it holds while the board carries the screen made by openKey, and
    // gives null after closeScreen.
    Form2TsushinShosai2* screen() const { return static_cast<Form2TsushinShosai2*>(board.screen); }
    void closeScreen()
    {
        // The screen is deleted while its mode is still set. The rig is kept, since the next
        // openKey uses it again.
        delete board.screen;
        board.screen = nullptr;
        mode.reset();
    }
    // The lines of the result page, once it is drawn.
    QStringList waitForResult()
    {
        // Drawings of the start page or of the running operation are passed over. A result page is
        // known by its first line, which is 完了, a bare エラー, or エラー followed by a code.
        const QString r = vellum.nextRequestWhere(
            [](const QString& q) {
                const QStringList t = textsOf(parseRequest(q));
                return !t.isEmpty()
                    && (t.first() == QStringLiteral("完了")
                        || t.first().startsWith(QStringLiteral("エラー")));
            },
            30000);
        // The drawing alone is not trusted as proof: the screen must also be in one of its result
        // states.
        EXPECT_TRUE(screen() && TsushinShosai2Rules::isResult(screen()->pageMode()));
        return textsOf(parseRequest(r));
    }
    // The keys, once the keypad has taken (or refused) every one of them.
    void typeKeys(const QString& digits)
    {
        // The spy has to be in place before the first touch, or early clicks would be missed and
        // the wait below would run out.
        QSignalSpy clicks(label, &MyLabel::clicked);
        for (const QChar d : digits)
            vellum.touch(QStringLiteral("Sel3x4_") + d);
        // Clicks are filtered by key name because an earlier touch, such as a Back that the keypad
        // ignores, may still be delivered during the wait.
        const auto keys = [&] {
            int n = 0;
            for (const QList<QVariant>& click : clicks)
                n += click.value(1).toString().startsWith(QLatin1String("Sel3x4_")) ? 1 : 0;
            return n;
        };
        // Clicks are counted, not accepted digits, so a key that the keypad refuses still
        // completes the wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return keys() == digits.size(); }, kPatienceMs));
    }
    // Counts the recorded commands that begin with the prefix since the last clearCalls. Tests
    // compare two counts to see whether a touch caused one more.
    int callsOf(const QString& prefix) const
    {
        int n = 0;
        for (const QString& c : root.calls())
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // Zero stands for no success. The tests write 0 before an operation and afterwards look
    // whether it has changed.
    qint64 tsushinOf(const QString& title) const
    {
        int t = 0;
        DBSetting::getTsushin(title, &t);
        return t;
    }

    std::optional<ModeGuard> mode;
    std::optional<ServiceRig> rig;
};

TEST_F(TsushinShosai2Test, EachOperationShowsItsSuccessAndRecordsIt)
{
    // Three stamps are unsent and two already sent, so the result must speak of 3件 and not 5件.
    insertStamps(3, 2, QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    struct Case {
        XSystem::_xmode mode;
        const char* key;
        const char* title;
        const char* button;
        QStringList lines;
        bool reloads;
        const char* operation; // in the service's request log
    };
    // Sending in Cloud mode and receiving updates in Velto mode make the board reload its
    // settings; the two connection checks do not. The operations differ in their first letter
    // between the services, so the log also shows that the right one was asked.
    const Case cases[] = {
        {XSystem::Cloud, "10", "センター接続確認", "Check", {"完了", "接続に成功しました"}, false,
            "GetServiceName"},
        {XSystem::Cloud, "11", "未送信打刻送信", "D_Send", {"完了", "3件の送信に", "成功しました"},
            true, "PutStampRaw"},
        {XSystem::Velto, "20", "ヴェルト接続確認", "Check", {"完了", "接続に成功しました"}, false,
            "getServiceName"},
        {XSystem::Velto, "21", "更新データ受信", "D_Update", {"完了", "最新の状態です"}, true,
            "getHalvernDataUpdateTime"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        openKey(c.mode, c.key);
        // The old record is wiped, so the time found afterwards can only come from this run.
        DBSetting::setTsushin(QString::fromUtf8(c.title), 0);
        // Requests made while the page opened must not count as proof that the button worked.
        ASSERT_TRUE(rig->fake->clearLog());
        vellum.touch(QString::fromLatin1(c.button));
        EXPECT_EQ(waitForResult(), c.lines);
        EXPECT_EQ(tsushinOf(QString::fromUtf8(c.title)), HxClock::currentSecs());
        EXPECT_EQ(board.moves.contains(QStringLiteral("changeSettings")), c.reloads);
        EXPECT_FALSE(rig->fake->requests(QString::fromLatin1(c.operation)).isEmpty());
        // On the result page the screen accepts touches again.
        EXPECT_TRUE(screen()->isActive());
        closeScreen();
    }
}

TEST_F(TsushinShosai2Test, FailuresShowTheResultTableAndRecordNothing)
{
    // Unsent stamps are needed for both send cases, 11 and 22, to have something to send.
    insertStamps(2, 0, QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    struct Case {
        XSystem::_xmode mode;
        const char* key;
        const char* button;
        const char* operation;
        QJsonObject reply;
        QStringList lines;
    };
    // A refusal with a result number shows that number and its text: -30 gives エラー：-30. The HTTP
    // status 503 carries no such number, so the heading is a bare エラー above the network advice.
    const Case cases[] = {
        {XSystem::Cloud, "10", "Check", "GetServiceName", {{"action", "reject"}, {"result", -30}},
            {"エラー：-30", "指定したハルバーン", "が見つかりません"}},
        {XSystem::Cloud, "11", "D_Send", "PutStampRaw", {{"action", "reject"}, {"result", -12}},
            {"エラー：-12", "内部エラー"}},
        {XSystem::Velto, "20", "Check", "getServiceName", {{"action", "reject"}, {"result", -1001}},
            {"エラー：-1001", "サービス利用期間", "ではありません"}},
        {XSystem::Velto, "22", "D_Send", "putStamp", {{"action", "status"}, {"status", 503}},
            {"エラー", "ネットワーク異常です", "設定および接続を確認", "してください"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.operation);
        openKey(c.mode, c.key);
        const QString title = Form2Tsushin::GetTitle(QString::fromLatin1(c.key));
        DBSetting::setTsushin(title, 0);
        // The prepared reply answers each request of this operation until clear is called at the
        // end of the case, which keeps one failure from reaching the next.
        ASSERT_TRUE(rig->fake->setDefault(QString::fromLatin1(c.operation), c.reply));
        vellum.touch(QString::fromLatin1(c.button));
        EXPECT_EQ(waitForResult(), c.lines);
        // The 0 written above must still be there: a failure does not count as a last success.
        EXPECT_EQ(tsushinOf(title), 0);
        EXPECT_FALSE(board.moves.contains(QStringLiteral("changeSettings")));
        ASSERT_TRUE(rig->fake->clear());
        closeScreen();
    }
}

TEST_F(TsushinShosai2Test, VeltoSendsRecordButDoNotReloadAndADoubleTouchSendsOnce)
{
    insertStamps(4, 0, QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    openKey(XSystem::Velto, "22");
    ASSERT_TRUE(rig->fake->clearLog());
    // The unsent count on the start page.
    vellum.touch(QStringLiteral("D_Send"));
    // The second touch and the Back arrive after the send was started and must both be dropped.
    vellum.touch(QStringLiteral("D_Send"));
    vellum.touch(QStringLiteral("Back"));
    EXPECT_EQ(waitForResult(), (QStringList{"完了", "4件の送信に", "成功しました"}));
    // The double touch is judged here: a second send would have fetched a token of its own.
    EXPECT_EQ(rig->fake->requests(QStringLiteral("getToken")).size(), 1);
    EXPECT_GT(tsushinOf(QStringLiteral("未送信打刻送信")), 0);
    // An empty list shows two things: a Velto send does not reload the settings, and the Back
    // touched during the send was not kept for later.
    EXPECT_TRUE(board.moves.isEmpty()) << board.moves.join('|').toStdString();
    // The result page takes Back again.
    touchAndWaitForMove(QStringLiteral("Back"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("movePage 12")});
}

TEST_F(TsushinShosai2Test, TheUnsentCountShowsOnTheStartPage)
{
    // Five unsent and two sent: operation 11 counts the 5 unsent ones, operation 12 all 5 + 2 = 7.
    insertStamps(5, 2, QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    openKey(XSystem::Cloud, "11");
    // openKey has already read the first drawing, so the screen is built again to see its text.
    // Mode and services remain as openKey left them.
    delete board.screen;
    board.screen = new Form2TsushinShosai2(&board, QStringLiteral("11"));
    EXPECT_EQ(textsOf(parseRequest(vellum.nextRequest())).value(0), QStringLiteral("未送信5件"));
    delete board.screen;
    board.screen = new Form2TsushinShosai2(&board, QStringLiteral("12"));
    EXPECT_EQ(textsOf(parseRequest(vellum.nextRequest())).value(0), QStringLiteral("全打刻7件"));
}

TEST_F(TsushinShosai2Test, TheAllStampSendOpensOnlyWithTheMasterModeCode)
{
    // One unsent and two sent stamps: the operation sends all of them, so the result is 3件.
    insertStamps(1, 2, QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    struct Case {
        const char* name;
        const char* typed;
        bool dropRow;
        bool sends;
    };
    // The third case types the right digits while the setting row is missing, which must refuse
    // too. The accepted case comes last.
    const Case cases[] = {
        {"wrong code", "731469", false, false},
        {"short entry", "7314", false, false},
        {"missing row", "731468", true, false},
        {"right code", "731468", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dropRow)
            dropSettingRow(QStringLiteral("マスターモード暗証番号"));
        else
            setSettingRow(QStringLiteral("マスターモード暗証番号"), 731468);
        openKey(XSystem::Cloud, "12");
        ASSERT_TRUE(rig->fake->clearLog());
        // This button does not send: it opens the keypad, and the operation starts only after
        // Enter with the right code.
        vellum.touch(QStringLiteral("DA_Send"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->isKeypadOpen(); }, kPatienceMs));
        // Back is not taken while the keypad is open.
        vellum.touch(QStringLiteral("Back"));
        typeKeys(QString::fromLatin1(c.typed));
        // Counted after the digits and just before Enter, so that the next chirp of this kind can
        // be put down to Enter refusing the entry.
        const int ngBefore = callsOf(QStringLiteral("Chirpd 4 "));
        vellum.touch(QStringLiteral("Enter"));
        if (c.sends) {
            EXPECT_EQ(waitForResult(), (QStringList{"完了", "3件の送信に", "成功しました"}));
            EXPECT_TRUE(board.moves.contains(QStringLiteral("changeSettings")));
        } else {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return callsOf(QStringLiteral("Chirpd 4 ")) > ngBefore; }, kPatienceMs));
            // A refusal leaves the keypad open for another try.
            EXPECT_TRUE(screen()->isKeypadOpen());
            // Cancel: the start page again, and no request was made.
            vellum.touch(QStringLiteral("Cancel"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->isActive(); }, kPatienceMs));
            // The whole log is empty, not just the stamp requests, so a refused code does not even
            // reach the service.
            EXPECT_TRUE(rig->fake->requests().isEmpty());
            EXPECT_TRUE(board.moves.isEmpty());
        }
        closeScreen();
    }
}

// A refused code leaves nothing behind the mask: the right code typed at once
// sends, never joined to the digits before it.
TEST_F(TsushinShosai2Test, AfterARefusedCodeTheKeypadStartsEmpty)
{
    insertStamps(1, 2, QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    setSettingRow(QStringLiteral("マスターモード暗証番号"), 731468);
    // One refused entry has full length and the other is short, since leftovers of either would
    // spoil the next entry. After 7314 the right code would become a ten-digit number.
    for (const char* refused : {"731469", "7314"}) {
        SCOPED_TRACE(refused);
        openKey(XSystem::Cloud, "12");
        vellum.touch(QStringLiteral("DA_Send"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->isKeypadOpen(); }, kPatienceMs));
        typeKeys(QString::fromLatin1(refused));
        const int ngBefore = callsOf(QStringLiteral("Chirpd 4 "));
        vellum.touch(QStringLiteral("Enter"));
        // The refusal must be over before the next digits are typed, or they could still belong to
        // the old entry.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return callsOf(QStringLiteral("Chirpd 4 ")) > ngBefore; }, kPatienceMs));
        typeKeys(QStringLiteral("731468"));
        vellum.touch(QStringLiteral("Enter"));
        // The second pass finds the stamps already sent by the first and still reports three,
        // because this operation does not look at what was sent before.
        EXPECT_EQ(waitForResult(), (QStringList{"完了", "3件の送信に", "成功しました"}));
        closeScreen();
    }
}

TEST_F(TsushinShosai2Test, ADateRangeIsSentOnlyWhenItIsOne)
{
    // Stamps on the first and last second of each range's first and last
    // days, and just outside them.
    const QDateTime stamps[] = {
        {QDate(2026, 10, 31), QTime(23, 59, 59)},
        {QDate(2026, 11, 1), QTime(0, 0)},
        {QDate(2026, 11, 30), QTime(23, 59, 59)},
        {QDate(2026, 12, 1), QTime(0, 0)},
        {QDate(2026, 12, 7), QTime(18, 0)},
        {QDate(2026, 12, 7), QTime(23, 59, 59)},
        {QDate(2026, 12, 8), QTime(0, 0)},
        {QDate(2026, 12, 13), QTime(23, 59, 59)},
        {QDate(2026, 12, 14), QTime(0, 0)},
        {QDate(2026, 12, 14), QTime(9, 0)},
        {QDate(2026, 12, 14), QTime(23, 59, 59)},
        {QDate(2026, 12, 15), QTime(0, 0)},
    };
    // Each of the twelve stamps is inserted as unsent.
    for (const QDateTime& at : stamps)
        insertStamps(1, 0, at);
    struct Case {
        const char* name;
        const char* typed;
        int sent; // -1: refused
    };
    // Sixteen digits are two dates of eight. The single day holds its stamps at 0:00, 9:00 and
    // 23:59:59, so 3; the two days add the next midnight, so 4. The week has the first midnight
    // and two on its last day, the month its first and last second. Days shared by two cases are
    // sent again, so earlier cases do not lower the numbers.
    const Case cases[] = {
        {"reversed", "2026121520261214", -1},
        {"no such day", "2026023020260301", -1},
        {"short", "202612142026", -1},
        {"before 2016", "2015010120151231", -1},
        {"one day", "2026121420261214", 3},
        {"two days", "2026121420261215", 4},
        {"a week", "2026120120261207", 3},
        {"a month", "2026110120261130", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openKey(XSystem::Velto, "23");
        ASSERT_TRUE(rig->fake->clearLog());
        vellum.touch(QStringLiteral("DP_Send"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->isKeypadOpen(); }, kPatienceMs));
        // Impossible dates are typed in full: the keypad may drop a digit, but the helper still
        // sees its click and returns.
        typeKeys(QString::fromLatin1(c.typed));
        // The keypad itself refuses a key that cannot make a date; Enter's NG comes after.
        const int ngBefore = callsOf(QStringLiteral("Chirpd 4 "));
        vellum.touch(QStringLiteral("Enter"));
        if (c.sent >= 0) {
            EXPECT_EQ(waitForResult(),
                (QStringList{"完了", QStringLiteral("%1件の送信に").arg(c.sent), "成功しました"}));
            // The number on the screen is checked against the stamps that really arrived, added up
            // over the requests in case the send was split.
            int received = 0;
            for (const QJsonObject& post : rig->fake->requests(QStringLiteral("putStamp")))
                received += post[QStringLiteral("fields")]
                                .toObject()[QStringLiteral("stamps")]
                                .toArray()
                                .size();
            EXPECT_EQ(received, c.sent);
        } else {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return callsOf(QStringLiteral("Chirpd 4 ")) > ngBefore; }, kPatienceMs));
            // After a refused range the keypad stays open, and Cancel leads back to the start page
            // with nothing requested.
            EXPECT_TRUE(screen()->isKeypadOpen());
            vellum.touch(QStringLiteral("Cancel"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->isActive(); }, kPatienceMs));
            EXPECT_TRUE(rig->fake->requests().isEmpty());
        }
        closeScreen();
    }
}

TEST_F(TsushinShosai2Test, AnOperationTheModeDoesNotOfferStartsNothing)
{
    struct Case {
        XSystem::_xmode mode;
        const char* key;
        const char* button;
    };
    // Each key belongs to the other mode: 21 is a Velto row and 12 a Cloud row. The second one
    // passes through the keypad before the operation is looked up.
    const Case cases[] = {{XSystem::Cloud, "21", "D_Update"}, {XSystem::Velto, "12", "DA_Send"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        LogCapture log;
        openKey(c.mode, c.key);
        ASSERT_TRUE(rig->fake->clearLog());
        vellum.touch(QString::fromLatin1(c.button));
        if (QLatin1String(c.button) == QLatin1String("DA_Send")) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->isKeypadOpen(); }, kPatienceMs));
            typeKeys(QStringLiteral("731468"));
            vellum.touch(QStringLiteral("Enter"));
        }
        // No result page is drawn here, so the log line is the sign that the touch has been
        // handled.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return log.syslogContains(QStringLiteral("ありえない")); }, kPatienceMs));
        EXPECT_TRUE(screen()->isActive());
        EXPECT_FALSE(TsushinShosai2Rules::isRunning(screen()->pageMode()));
        // Back is still taken after the failed start, so the user is not stuck on the page.
        touchAndWaitForMove(QStringLiteral("Back"));
        EXPECT_TRUE(rig->fake->requests().isEmpty());
        closeScreen();
    }
}

TEST_F(TsushinShosai2Test, TheForcedSyncShowsItsResultFileTheTimeOutOrARefusal)
{
    struct Case {
        const char* name;
        int useNtp;
        const char* file; // laid by the stand-in; empty: none
        const char* result;
        const char* log;
    };
    // On the page the three failures look alike as 失敗; the log tells a reported failure, a
    // time-out and a bad setting apart. The last case switches NTP off, so the synchronisation
    // goes over HTTP, with the same texts.
    const Case cases[] = {
        {"ok", 1, "ok", "成功", "[強制]時刻同期_成功_クラウドヴェルト"},
        {"ng", 1, "ng", "失敗", "[強制]時刻同期_失敗_クラウドヴェルト"},
        {"none", 1, "", "失敗", "[強制]時刻同期_タイムアウト_クラウドヴェルト"},
        {"refused", 1, "refused", "失敗", "[強制]時刻同期 設定エラー_クラウドヴェルト"},
        {"http", 0, "ok", "成功", "[強制]時刻同期_成功_クラウドヴェルト"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const QString file = QString::fromLatin1(c.file);
        // Both switch files are removed first, or a case would inherit the behaviour of the one
        // before it.
        QFile::remove(root.path(QStringLiteral("/sim/timesync_fail")));
        QFile::remove(root.path(QStringLiteral("/sim/timesync_silent")));
        if (file == QLatin1String("ng"))
            root.writeFile(QStringLiteral("/sim/timesync_fail"), "");
        if (file.isEmpty())
            root.writeFile(QStringLiteral("/sim/timesync_silent"), "");
        setSettingRow(QStringLiteral("NTPサーバーを使用"), c.useNtp);
        // A part of -1 cannot belong to an address, so the refused case fails on its settings
        // before a synchronisation runs.
        const int address[] = {10, 0, 0, file == QLatin1String("refused") ? -1 : 1};
        for (int i = 0; i < 4; ++i)
            setSettingRow(QStringLiteral("NTPサーバー%1").arg(i), address[i]);
        openKey(XSystem::Velto, "24");
        // Thirty polls must outlast the start of the stand-in on a busy machine.
        Form2TsushinShosai2::setTickMs(100);
        // Reset so that a time above 0 at the end proves a success in this case.
        DBSetting::setTsushin(QStringLiteral("時刻同期"), 0);
        vellum.touch(QStringLiteral("T_Sync"));
        // The second touch and the Back fall into the running synchronisation and must have no
        // effect, which the count of commands and the empty move list show.
        vellum.touch(QStringLiteral("T_Sync"));
        vellum.touch(QStringLiteral("Back"));
        // waitForResult would not recognise this page, whose first line is 成功 or 失敗. The test
        // waits for the page mode and then for the drawing whose first text has a size of 44.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->pageMode() == 14; }, 20000));
        const QString r = vellum.nextRequestWhere([](const QString& q) {
            const SentRequest s = parseRequest(q);
            return !s.texts().isEmpty() && s.texts().first().label.px == QLatin1String("44");
        });
        EXPECT_EQ(textsOf(parseRequest(r)).value(0), QString::fromUtf8(c.result));
        EXPECT_TRUE(log.syslogContains(QString::fromUtf8(c.log)));
        // Both sides are yes or no: a time is recorded exactly when the page says 成功.
        EXPECT_EQ(tsushinOf(QStringLiteral("時刻同期")) > 0,
            QString::fromUtf8(c.result) == QStringLiteral("成功"));
        // The two commands are added because a case may use either. Neither name is the start of
        // the other, so no call counts twice. The limit is one and not exactly one, since the
        // refused case need not start a command.
        EXPECT_LE(callsOf(QStringLiteral("hvx_sync_ntp_douki"))
                + callsOf(QStringLiteral("hvx_sync_ntp_http_douki")),
            1);
        // Unlike the sends in Cloud mode, a successful synchronisation does not ask the board to
        // reload its settings.
        EXPECT_TRUE(board.moves.isEmpty());
        EXPECT_TRUE(screen()->isActive());
        closeScreen();
    }
}
