// The stamp flow on the clock screen: every check of an identification in
// its order, the store, the confirmation and its sound.
#include "DBBento.h"
#include "DBDakoku.h"
#include "StampTestSupport.h"

using namespace stamptest;

namespace
{

// Beeps and kinds are compared as whole lists, so an empty list asserts that nothing beeped or was
// stored, while an empty text asserts nothing: the master card, lunch box and restricted category
// rows leave the wording open.
struct Outcome {
    QStringList beeps;
    QStringList kinds; // stored
    QString shown; // a text that was sent ("" none checked)
};

} // namespace

// Each row meets one check of an identification. The rows for the two magnetic cards and for the
// card of no employee select cell 0 first, so their refusal cannot come from a missing category;
// the two rows that touch nothing expect exactly that message. The last row passes the checks and
// is the one that stores.
TEST_F(StampTest, IdentificationsAreCheckedInOrder)
{
    // Whatever arrange causes, such as the beep of its touch, is wiped before identify runs, so a
    // row's outcome describes the identification alone.
    struct Case {
        const char* name;
        std::function<void()> arrange; // touches before the identification
        std::function<void()> identify;
        Outcome want;
    } cases[] = {
        {"an unusable magnetic card", [this] { touch(cell(0)); },
            [] { card(false, QStringLiteral("magcard"), 3, 0, QString()); },
            {{kCardNG}, {}, U("利用できないカードです")}},
        {"a magnetic master card", [this] { touch(cell(0)); },
            [] { card(true, QStringLiteral("magcard"), 2, 0, QString()); }, {{kBuzzerNG}, {}, {}}},
        {"lunch box outside reception hours",
            [this] {
                touch(cell(5));
                root.clearCalls();
            },
            [] { yamada(); }, {{kBuzzerNG}, {}, {}}},
        {"restricted category not unlocked", [this] { touch(cell(2)); },
            [] { yamada(); }, {{kCardNG}, {}, {}}},
        {"data-entry card without a category", [] {},
            [] { card(true, QStringLiteral("FFEE"), 1, 0, QString()); },
            {{kBuzzerNG}, {}, U("区分が選択されていません")}},
        {"a card of no employee", [this] { touch(cell(0)); },
            [] { card(false, QStringLiteral("0A0B0C0D0E0F0001"), 0, 0, QString()); },
            {{kCardNG}, {}, U("氏名の登録がありません")}},
        {"an employee without a category", [] {}, [] { yamada(); },
            {{kBuzzerNG}, {}, U("区分が選択されていません")}},
        {"an employee with a category", [this] { touch(cell(6)); },
            [] { yamada(); }, {{kCardOK}, {QStringLiteral("103")}, U("山田「外出」を打刻しました")}},
    };
    // Each row gets a clock screen of its own, because a category selected or a popup opened by
    // one row would change which check the next one meets.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startClock();
        c.arrange();
        root.clearCalls();
        // Emptied after the touch and just before the identification, so the stored kinds are this
        // row's and not those of an earlier one.
        clockdb::exec(QStringLiteral("../DB/dakoku.db"), QStringLiteral("DELETE FROM dakoku"));
        c.identify();
        const QStringList texts = sentTexts();
        EXPECT_EQ(beeps(), c.want.beeps);
        EXPECT_EQ(storedKinds(), c.want.kinds);
        if (!c.want.shown.isEmpty())
            EXPECT_TRUE(texts.contains(c.want.shown)) << texts.join(QLatin1Char('|')).toStdString();
        clock.reset();
    }
}

// The row is read back first, then the confirmation text, then the sound. The sound comes last
// because its player runs in the background and has to be waited for.
TEST_F(StampTest, AStampIsStoredBeforeItIsConfirmedWithTheSoundOfItsKind)
{
    // With a sound number the clock-in is confirmed by hvx_play_sound in place of the buzzer,
    // which is why the test ends by expecting no beep at all.
    setSettingRow(U("出勤音"), 5);
    startClock();
    touch(cell(0));
    root.clearCalls();
    yamada();
    const QList<QStringList> rows = clockdb::stamps();
    ASSERT_EQ(rows.size(), 1);
    // A row of stamps() holds user, kind, flag, send and stamp time at indexes 0 to 4. Here that
    // is employee 7, kind 1 for 出勤, the blank flag of a live stamp and 0 for send; the time is
    // compared on its own.
    EXPECT_EQ(rows.at(0).mid(0, 4), (QStringList{"7", "1", " ", "0"}));
    EXPECT_EQ(rows.at(0).at(4).toLongLong(), HxClock::currentSecs());
    const QStringList texts = sentTexts();
    EXPECT_TRUE(texts.contains(U("山田「出勤」を打刻しました")));
    // The clock-in sound is the player's, started in the background.
    EXPECT_TRUE(QTest::qWaitFor([&] { return called(QStringLiteral("hvx_play_sound")); }, kPatienceMs));
    EXPECT_TRUE(beeps().isEmpty());
}

// The stamp can be confirmed on the information line (打刻表示 1) or in a popup (0). Both have to
// report a failed store in the same way, so the same checks run for each.
TEST_F(StampTest, AStoreThatFailsGivesTheErrorAndNoConfirmationOnEitherPath)
{
    for (int display : {1, 0}) {
        SCOPED_TRACE(display ? "information line" : "popup");
        setSettingRow(U("打刻表示"), display);
        startClock();
        touch(cell(0));
        root.clearCalls();
        {
            // Held only around the identification: the clock screen starts and takes its touch
            // with a writable store, so the failure falls on saving the stamp and not on anything
            // earlier.
            UnwritableFile dakoku(root.path(QStringLiteral("/HVX/app/DB/dakoku.db")));
            yamada();
        }
        const QStringList texts = sentTexts();
        EXPECT_EQ(beeps(), QStringList{kTouchNG});
        EXPECT_TRUE(texts.contains(U("打刻データを保存できませんでした")))
            << texts.join(QLatin1Char('|')).toStdString();
        // The fragment を打刻しました ends the confirmation whatever the name or category, as in
        // 山田「出勤」を打刻しました, so a confirmation under any name would be caught.
        for (const QString& t : texts)
            EXPECT_FALSE(t.contains(U("を打刻しました"))) << t.toStdString();
        EXPECT_FALSE(called(QStringLiteral("hvx_play_sound")));
        EXPECT_TRUE(clockdb::stamps().isEmpty());
        // A failed stamp must not leave employee 7 remembered as the last one, or the next try
        // could be taken for a repeat.
        EXPECT_EQ(access->lastUserID(), -1) << "the employee may try again at once";
        clock.reset();
    }
}

// Popup display is chosen because the repeat is ignored while a popup is up. Ignored means in
// silence: no beep, no second row and no error.
TEST_F(StampTest, TheSameEmployeeTwiceWhileThePopupIsUpIsIgnored)
{
    setSettingRow(U("打刻表示"), 0);
    startClock();
    touch(cell(0));
    yamada();
    // The precondition of the test: without a popup the second identification would be an ordinary
    // repeated stamp, and the checks below would say nothing about this rule.
    ASSERT_NE(access->popAlart(), nullptr);
    root.clearCalls();
    yamada();
    EXPECT_TRUE(beeps().isEmpty());
    // The single row is the first identification's; the second added none.
    EXPECT_EQ(storedKinds(), QStringList{"1"});

    // Another employee replaces the popup and stamps.
    clockdb::addEmployee(8, U("佐藤"), QStringLiteral("1111111111111111"));
    // No category is touched again, yet this stamp is stored as kind 1 too, so the employee who
    // replaces the popup stamps under the category selected before.
    card(true, QStringLiteral("1111111111111111"), 0, 8, U("佐藤"));
    EXPECT_EQ(storedKinds(), (QStringList{"1", "1"}));
}

TEST_F(StampTest, AFullStoreRefusesWithTheTouchBeepAlone)
{
    startClock();
    touch(cell(0));
    // The level is raised after the touch, so the category is already selected and the refusal is
    // met at the identification itself.
    access->setCapacityLevelFor(50000);
    root.clearCalls();
    yamada();
    EXPECT_EQ(beeps(), QStringList{kTouchNG});
    EXPECT_TRUE(clockdb::stamps().isEmpty());
    // The touch beep is the whole answer; a popup here would mean that the flow went on past the
    // capacity check.
    EXPECT_EQ(access->popAlart(), nullptr);
}

// One identification under a work category writes two rows, the work category first and its
// clock-in or clock-out second: column 3 gives 4001 then 1, column 4 gives 7002 then 102.
TEST_F(StampTest, WorkCategoriesStoreTheirPairedClockInOrOut)
{
    struct Case {
        int column;
        QStringList kinds;
    } cases[] = {{3, {"4001", "1"}}, {4, {"7002", "102"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        clockdb::exec(QStringLiteral("../DB/dakoku.db"), QStringLiteral("DELETE FROM dakoku"));
        startClock();
        touch(cell(c.column));
        yamada();
        const QList<QStringList> rows = clockdb::stamps();
        // Fatal on a mismatch, since the next line reads two rows by index and would run past the
        // end of a shorter list.
        ASSERT_EQ(storedKinds(), c.kinds);
        EXPECT_EQ(rows.at(0).at(4), rows.at(1).at(4)) << "one stamp time";
        clock.reset();
    }
}

// Cancelling keeps the earlier row and sets its flag to D; the new stamp is stored live beside it.
// Flags and kinds are listed in the order stored, so the first entry belongs to the earlier stamp.
TEST_F(StampTest, ARepeatedStampInsideTheWindowCancelsThePreviousOne)
{
    // The window is 60 seconds: a second stamp 30 seconds later cancels the first, one 61 seconds
    // later leaves both live. The two rows at 0 seconds show that equal stamp times still cancel
    // the earlier stamp and not the new one, with the same category or another.
    struct Case {
        const char* name;
        qint64 after;
        int secondColumn; // the category of the second touch
        QStringList flags;
        QStringList kinds;
    } cases[] = {
        {"inside the window", 30, 1, {"D", " "}, {"1", "102"}},
        {"outside the window", 61, 1, {" ", " "}, {"1", "102"}},
        {"the same card twice in one second", 0, 0, {"D", " "}, {"1", "1"}},
        {"another category in the same second", 0, 1, {"D", " "}, {"1", "102"}},
    };
    setSettingRow(U("二重打刻有効秒数"), 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clockdb::exec(QStringLiteral("../DB/dakoku.db"), QStringLiteral("DELETE FROM dakoku"));
        // Set back for every case, because the advance below moves the clock on and would
        // otherwise carry over into the next case.
        HxClock::set(at(9, 0, 1));
        startClock();
        touch(cell(0));
        yamada();
        HxClock::advanceMs(c.after * 1000);
        // Column 0 means no second touch: the category of the first stamp is still selected, and
        // the expected kinds 1 and 1 depend on that.
        if (c.secondColumn != 0)
            touch(cell(c.secondColumn));
        yamada();
        QStringList flags;
        for (const QStringList& r : clockdb::stamps())
            flags << r.at(2);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(storedKinds(), c.kinds);
        clock.reset();
    }
}

// Touching a restricted category only parks it as pending. It becomes the selection when a
// data-entry card follows, and from then on an employee stamps under it as usual.
TEST_F(StampTest, ARestrictedCategoryIsUnlockedByADataEntryCard)
{
    startClock();
    touch(cell(2));
    EXPECT_EQ(access->pendingKind(), 2001);
    EXPECT_TRUE(access->selectedKinds().isEmpty());
    // The wording follows the reader: the card is passed through on model 1 without the finger
    // module, and touched on model 0 or wherever the module is active.
    if (!FingerModule::isActive() && XSystem::getModel() == 1)
        EXPECT_EQ(access->infoText(), U("データ入力カードを通してください"));
    else if (FingerModule::isActive() || XSystem::getModel() == 0)
        EXPECT_EQ(access->infoText(), U("データ入力カードをタッチしてください"));
    root.clearCalls();
    card(true, QStringLiteral("DATA"), 1, 0, QString());
    EXPECT_EQ(beeps(), QStringList{kTouchOK});
    EXPECT_EQ(access->selectedKinds(), QList<int>{2001});
    yamada();
    EXPECT_EQ(storedKinds(), QStringList{"2001"});
}

// The same data-entry card acts by the state it meets: it unlocks a pending category, and with a
// category already selected it opens the keypad for an employee number. Keys 4 and 2 give number
// 42, which has no name registered and is therefore shown padded to nine digits, 000000042.
TEST_F(StampTest, ADataEntryCardOnASelectionOpensTheNumberKeypad)
{
    struct Case {
        const char* name;
        QStringList keys;
        QStringList stored;
        const char* shown;
    } cases[] = {
        {"an unregistered number is stamped under its number", {"Sel3x4_4", "Sel3x4_2"}, {"1"},
            "000000042「出勤」を打刻しました"},
        {"zero goes back with the touch beep", {"Sel3x4_0"}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clockdb::exec(QStringLiteral("../DB/dakoku.db"), QStringLiteral("DELETE FROM dakoku"));
        startClock();
        touch(cell(0));
        card(true, QStringLiteral("DATA"), 1, 0, QString());
        ASSERT_TRUE(access->keypadActive());
        EXPECT_EQ(access->formActive(), 0);
        vellum.drain();
        for (const QString& k : c.keys)
            touch(k);
        // Cleared after the digits, so that only the beeps from Enter onwards are looked at.
        root.clearCalls();
        touch(QStringLiteral("Enter"));
        EXPECT_EQ(storedKinds(), c.stored);
        EXPECT_FALSE(access->keypadActive());
        // An empty text marks the case of zero, judged by its last beep. If nothing had beeped,
        // value() would return an empty string for index -1, and the check would fail instead of
        // reading out of range.
        if (*c.shown)
            EXPECT_TRUE(sentTexts().contains(U(c.shown)));
        else // after the key's own beep
            EXPECT_EQ(beeps().value(beeps().size() - 1), kTouchNG);
        clock.reset();
    }
}

// No category is touched here. Outside demo mode a data-entry card without a category is refused
// with the buzzer; in demo mode it opens the keypad, and the number entered picks the clock
// design.
TEST_F(StampTest, InDemoModeTheDataEntryCardChoosesTheDesign)
{
    setSettingRow(U("デモモード"), 1);
    startClock();
    card(true, QStringLiteral("DATA"), 1, 0, QString());
    ASSERT_TRUE(access->keypadActive());
    touch(QStringLiteral("Sel3x4_4"));
    root.clearCalls();
    touch(QStringLiteral("Enter"));
    EXPECT_EQ(beeps(), (QStringList{kTouchOK, kTouchNG})) << "the key's beep, then the refusal";
    EXPECT_TRUE(access->keypadActive()) << "a design that does not exist keeps the keypad";
    // The refused 4 is cleared first, so that Enter takes 3 alone.
    touch(QStringLiteral("Sel3x4_C"));
    touch(QStringLiteral("Sel3x4_3"));
    touch(QStringLiteral("Enter"));
    EXPECT_FALSE(access->keypadActive());
    // The mode is one less than the number keyed: 3 gives 2.
    EXPECT_EQ(access->gamenMode(), 2);
}

TEST_F(StampTest, AFingerNotIdentifiedFlashesRedAndSaysSo)
{
    root.writeFile(QStringLiteral("/tmp/FINGER_OK"), "");
    startClock();
    touch(cell(0));
    root.clearCalls();
    // Emitted straight from the module's signal, so no finger device takes part. The false, with
    // user 0 and no name, is what a finger that matched nobody looks like to the clock screen.
    Q_EMIT FingerModule::getInstance()->cardTouch(false, QStringLiteral("finger"), 0, 0, QString());
    EXPECT_EQ(beeps(), QStringList{kCardNG});
    EXPECT_EQ(access->infoText(), U("指静脈は認証できませんでした"));
    // Only the arming of the timer is checked; the test does not let it run out.
    EXPECT_TRUE(MyTimer::isArmed(MyTimer::getInstance()->deadline(MyTimer::DaiichiModori)));
    EXPECT_TRUE(clockdb::stamps().isEmpty());
}

// A message changes the popup and possibly the beep, but never whether the stamp is stored. The
// missing clock-in is the one that turns the beep into kTouchNG; the other two keep kCardOK.
TEST_F(StampTest, MessagesAtStampingChooseThePopup)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int column;
        QString text;
        QString beep; // the first beep after the stamp
    } cases[] = {
        {"clock-out without a clock-in today",
            [] { setSettingRow(U("出退勤打刻エラー処理"), 1); }, 1,
            U("本日の出勤がありません"), kTouchNG},
        {"the interval notice",
            [] {
                // The interval is in minutes: 660 are 11 hours, so a clock-out at 09:00 puts the
                // next clock-in at 20:00.
                setSettingRow(U("インターバル通知機能"), 1);
                setSettingRow(U("インターバル時間"), 660);
            },
            1, U("次の出勤は「 20:00 」以降にしましょう"), kCardOK},
        {"pending applications",
            [] {
                // Employee 7 is given auth 2, a login name and an alert setting of 1; the one
                // application with status 2 is then the 1 counted in the message.
                clockdb::exec(QStringLiteral("../DB/master.db"),
                    QStringLiteral("UPDATE master SET auth = 2, login_name = 'y' WHERE user_id = 7"));
                clockdb::exec(QStringLiteral("../DB/master.db"),
                    QStringLiteral("INSERT INTO wee_setting (user_id, alert) VALUES (7, 1)"));
                clockdb::exec(QStringLiteral("../DB/dakoku.db"),
                    QStringLiteral("INSERT INTO shinsei (user_id, date, status) VALUES (7, 0, 2)"));
            },
            6, U("申請が 1 件あります。"), kCardOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        startClock();
        touch(cell(c.column));
        root.clearCalls();
        yamada();
        EXPECT_NE(access->popAlart(), nullptr);
        const QStringList texts = sentTexts();
        EXPECT_TRUE(texts.contains(c.text)) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(beeps().value(0), c.beep);
        EXPECT_EQ(clockdb::stamps().size(), 1) << "the stamp is stored whatever the message";
        clock.reset();
        // Both settings go back to 0, or the message of one case could still be chosen in the
        // next. The rows added for the pending applications may stay, as that case is the last.
        setSettingRow(U("出退勤打刻エラー処理"), 0);
        setSettingRow(U("インターバル通知機能"), 0);
        clockdb::exec(QStringLiteral("../DB/dakoku.db"), QStringLiteral("DELETE FROM dakoku"));
    }
}

// Sending the popup is not enough to count its alerts as seen; the screen's ready reply is. An
// alert whose popup never reached the glass therefore stays unseen and can be shown again.
TEST_F(StampTest, AlertsAreMarkedShownOnlyOnceTheirPopupIsOnScreen)
{
    // One more than the popup shows: the first three are sent and the fourth is left out, which
    // later tells marking the shown ones from marking all of them.
    for (int code = 1; code <= 4; ++code)
        DBAlert::setAlert(7, code, 5, 1, 1, U("アラート%1").arg(code), 0);
    startClock();
    touch(cell(0));
    yamada();
    ASSERT_NE(access->popAlart(), nullptr);
    const QStringList texts = sentTexts();
    EXPECT_TRUE(texts.contains(U("アラート1")));
    EXPECT_TRUE(texts.contains(U("アラート3")));
    EXPECT_FALSE(texts.contains(U("アラート4")));
    QList<DBAlert::AlertItem> unseen;
    DBAlert::getAlert(7, 10, &unseen);
    EXPECT_EQ(unseen.size(), 4) << "not on screen yet";

    replyAndSettle("<gui><status>ready</status></gui>");
    // Emptied so that the count covers the second query alone: 4 unseen less the 3 shown leaves
    // アラート4.
    unseen.clear();
    DBAlert::getAlert(7, 10, &unseen);
    ASSERT_EQ(unseen.size(), 1);
    EXPECT_EQ(unseen.at(0).message, U("アラート4"));
}

TEST_F(StampTest, ALunchBoxInItsWindowIsOrderedInsteadOfStamped)
{
    // The window is given in minutes after midnight, 480 to 600, that is 08:00 to 10:00, so a
    // clock at 09:00 lies inside it.
    setSettingRow(U("弁当受付時間帯1(開始)"), 8 * 60);
    setSettingRow(U("弁当受付時間帯1(終了)"), 10 * 60);
    clockdb::addPanel(QStringLiteral("2000"), 501, U("弁当"));
    startClock();
    touch(cell(5));
    ASSERT_EQ(access->selectedKinds(), QList<int>{501});
    root.clearCalls();
    yamada();
    EXPECT_EQ(beeps(), QStringList{kCardOK});
    const QList<QStringList> orders = clockdb::rows(QStringLiteral("../DB/bento.db"),
        QStringLiteral("SELECT button_code, page_code, user_id, kubun FROM [order]"));
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders.at(0), (QStringList{"2000", "0", "7", "501"}));
    // Without 弁当締切前データ送信 an order lives in bento.db alone and writes no stamp.
    EXPECT_TRUE(clockdb::stamps().isEmpty()) << "no early sending";
    EXPECT_TRUE(sentTexts().contains(U("山田「弁当」を受付けました")));
}

// The window is checked at the tap and again at the identification. The selection asserted below
// proves that the first check passed, so the refusal can only come from the second.
TEST_F(StampTest, ALunchBoxWindowClosedSinceTheTapIsRefusedNotLost)
{
    setSettingRow(U("弁当受付時間帯1(開始)"), 8 * 60);
    setSettingRow(U("弁当受付時間帯1(終了)"), 10 * 60);
    setSettingRow(U("食券の印刷"), 1);
    clockdb::addPanel(QStringLiteral("2000"), 501, U("弁当"));
    startClock();
    touch(cell(5));
    ASSERT_EQ(access->selectedKinds(), QList<int>{501});
    // The closing is recorded for a day, given as the seconds of its midnight, not for the current
    // time.
    const int today = int(QDateTime(at(0, 0)).toSecsSinceEpoch());
    ASSERT_TRUE(DBBento::setOrderClose(today, 0, 0, 0, false));
    root.clearCalls();
    yamada();
    EXPECT_EQ(beeps(), QStringList{kBuzzerNG});
    const QList<QStringList> orders = clockdb::rows(QStringLiteral("../DB/bento.db"),
        QStringLiteral("SELECT user_id FROM [order] WHERE kubun = 501"));
    EXPECT_TRUE(orders.isEmpty());
    // The buzzer alone: printing, which would have beeped its own error
    // without a printer, was not tried.
    EXPECT_TRUE(sentTexts().contains(U("受付は締切られました")));
}

// Here the clock screen starts before the menu entry is added, the reverse of the other lunch box
// tests. The tap is accepted because the window is open, and the order then fails when the kind is
// looked up.
TEST_F(StampTest, ALunchBoxKindOffTheMenuIsRefusedBeforeATicketIsPrinted)
{
    setSettingRow(U("弁当受付時間帯1(開始)"), 8 * 60);
    setSettingRow(U("弁当受付時間帯1(終了)"), 10 * 60);
    setSettingRow(U("食券の印刷"), 1);
    startClock();
    // The menu gains the kind after the clock screen loaded it: the window
    // is open for it, the menu the screen holds does not know it.
    clockdb::addPanel(QStringLiteral("2000"), 501, U("弁当"));
    touch(cell(5));
    ASSERT_EQ(access->selectedKinds(), QList<int>{501});
    root.clearCalls();
    yamada();
    // The buzzer alone: printing, which would have beeped its own error
    // without a printer, was not tried.
    EXPECT_EQ(beeps(), QStringList{kBuzzerNG});
    EXPECT_TRUE(sentTexts().contains(U("コードが異常です")));
    EXPECT_TRUE(clockdb::rows(QStringLiteral("../DB/bento.db"),
        QStringLiteral("SELECT user_id FROM [order] WHERE kubun = 501"))
                    .isEmpty());
}

// With early sending on, one identification writes an order to bento.db and a stamp to dakoku.db.
// They are two databases, so the failure is forced on the stamp's side to see that no order is
// left behind alone.
TEST_F(StampTest, ALunchBoxOrderIsStoredWithItsEarlyStampOrNotAtAll)
{
    setSettingRow(U("弁当受付時間帯1(開始)"), 8 * 60);
    setSettingRow(U("弁当受付時間帯1(終了)"), 10 * 60);
    setSettingRow(U("弁当締切前データ送信"), 1);
    clockdb::addPanel(QStringLiteral("2000"), 501, U("弁当"));
    // The stamp cannot be stored.
    clockdb::exec(QStringLiteral("../DB/dakoku.db"),
        QStringLiteral("CREATE TRIGGER f BEFORE INSERT ON dakoku "
                       "BEGIN SELECT RAISE(ABORT, 'forced failure'); END"));
    // A function and not a stored result, because the table is read once after the failure and
    // again after the retry.
    const auto orders = [] {
        return clockdb::rows(QStringLiteral("../DB/bento.db"),
            QStringLiteral("SELECT button_code, kubun, timestamp_dakoku FROM [order] ORDER BY rowid"));
    };
    startClock();
    touch(cell(5));
    yamada();
    EXPECT_TRUE(sentTexts().contains(U("もう一度、注文処理を行なってください")));
    // The trigger aborts inserts into dakoku only and nothing hinders the write to bento.db, so an
    // empty table means that the order was given up because of the stamp.
    EXPECT_TRUE(orders().isEmpty()) << "no order marked stamped without its stamp";
    EXPECT_TRUE(clockdb::stamps().isEmpty());

    // Tried again: stored once, with its stamp.
    clockdb::exec(QStringLiteral("../DB/dakoku.db"), QStringLiteral("DROP TRIGGER f"));
    goLive(); // the message returns to the clock screen by itself
    touch(cell(5));
    yamada();
    const QString t = QString::number(HxClock::now().toSecsSinceEpoch());
    // timestamp_dakoku carries the time of the stamp, which ties the order to it. A single row
    // also shows that the failed try left nothing to be stored twice.
    EXPECT_EQ(orders(), (QList<QStringList>{{"2000", "501", t}}));
    EXPECT_EQ(storedKinds(), QStringList{"501"});
}
