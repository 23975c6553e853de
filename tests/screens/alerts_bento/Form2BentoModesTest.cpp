// The lunch-box screen's other modes driven through the screen: checking and
// cancelling one's own orders, the window's totals and closing it.
#include "BentoScreenSupport.h"
#include "DBBento.h"
#include "LogCapture.h"

using namespace bentotest;

namespace
{

// Returns the first item with exactly this text, or null. The pointer leads into the drawing
// passed in, so it is good only while that drawing lives and is not assigned anew.
const SentItem* textAt(const SentRequest& r, const QString& text)
{
    for (const SentItem& i : r.items)
        if (i.label.present && i.label.text == text)
            return &i;
    return nullptr;
}

// The badges of a drawing: the count drawn at each item's badge place, by the
// item's grid place.
QMap<int, QString> badges(const SentRequest& r)
{
    // Finds badges by their text size of 10 and turns the position back into a grid place, with
    // four columns 189 apart and rows 45 apart, starting at (177, 141). A badge at (366, 186) is
    // column 1, row 1, so place 5. These places match the items' panel positions.
    QMap<int, QString> out;
    for (const SentItem& i : r.items) {
        if (!i.label.present || i.label.px != QStringLiteral("10"))
            continue;
        const int column = (i.label.x - 177) / 189;
        const int row = (i.label.y - 141) / 45;
        out.insert(row * 4 + column, i.label.text);
    }
    return out;
}

// Counts the items drawn with exactly this picture, which tells how many frames or forbidden
// buttons a drawing has.
int pictures(const SentRequest& r, const QString& file)
{
    int n = 0;
    for (const SentItem& i : r.items)
        n += i.filename == file ? 1 : 0;
    return n;
}

// An order of a lunch box of window 0, today unless told otherwise.
void order(const QString& code, int pos, int kind, int user, bool printed = false, int days = 0)
{
    // Grows over all calls, so no two orders share an order time: the first is stamped 08:00:01,
    // the next 08:00:02. Reading back by timestamp_order then gives the order of creation.
    static uint t = 0;
    ++t;
    // The window is the code's second digit, so 2005 goes to window 0 and 2100 to window 1.
    ASSERT_TRUE(DBBento::setOrder(code, int(midnight(days)), uint(at(8, 0).toSecsSinceEpoch()) + t,
        code.mid(1, 1).toInt(), pos, user, kind, printed, false, false));
}

// The codes of an employee's stored orders, oldest first, over all dates and windows. A code
// appears once per unit, so two units of 2000 give it twice.
QStringList leftOf(int user)
{
    QStringList out;
    for (const QStringList& r : rows(QStringLiteral("../DB/bento.db"),
             QStringLiteral("SELECT button_code FROM [order] WHERE user_id = ? "
                            "ORDER BY timestamp_order"),
             {user}))
        out << r.value(0);
    return out;
}

} // namespace

// Shared way into mode 1 for the tests on checking and cancelling.
class Form2BentoModesTest : public BentoScreenTest
{
protected:
    // Opens the screen and shows 山田's orders of window 0 in mode 1.
    SentRequest checkAsYamada()
    {
        // Store the orders before calling this. The drawings of open() and of the prompt are read
        // and dropped, so the one returned is the answer to the card.
        open();
        tap(QStringLiteral("CheckCancel"));
        yamada();
        return next();
    }
};

// Follows one check from the prompt through the card and a tab change back to ordering.
TEST_F(Form2BentoModesTest, CheckingShowsTheOwnOrdersWithBadgesAndCancelButtons)
{
    // 山田 gets three units of 2000, one of them printed, and one of 2005 in window 0, plus 2100 in
    // window 1. 佐藤's 2001 must not show up in 山田's badges.
    order(QStringLiteral("2000"), 0, 501, 7);
    order(QStringLiteral("2000"), 0, 501, 7);
    order(QStringLiteral("2000"), 0, 501, 7, true);
    order(QStringLiteral("2005"), 5, 506, 7);
    order(QStringLiteral("2001"), 1, 502, 8);
    order(QStringLiteral("2100"), 0, 511, 7);
    open();
    // Chooses an item first, so that the empty selection checked below shows that the prompt drops
    // it.
    tap(QStringLiteral("2001"));

    // The prompt: its box with 中止, the message under it, the screen asleep.
    SentRequest r = tap(QStringLiteral("CheckCancel"));
    EXPECT_EQ(access->mode(), int(Form2Bento::CheckCancel));
    EXPECT_TRUE(access->selection().isEmpty());
    EXPECT_EQ(boxOf(r), (QStringList{U("注文確認"), U("カードを読み取らせてください")}));
    const SentItem* stop = r.withId(QStringLiteral("Pop_No"));
    ASSERT_TRUE(stop);
    EXPECT_EQ(QList<int>({stop->x, stop->y, stop->w, stop->h}), QList<int>({340, 318, 119, 41}));
    EXPECT_TRUE(textAt(r, U("中止")));
    EXPECT_TRUE(textAt(r, U("確認取消しをタッチして、カードを読み取らせてください。")));
    // While it waits for a card the screen counts as inactive; the identification makes it active
    // again.
    EXPECT_FALSE(access->active());
    EXPECT_FALSE(access->closeTimerRunning()) << "a prompt waits for its answer";

    // Drops the beeps of the touches so far, leaving just the identification's buzzer to compare.
    root.clearCalls();
    yamada();
    r = next();
    EXPECT_EQ(beeps(), QStringList{kBuzzerOK});
    EXPECT_TRUE(access->active());
    EXPECT_TRUE(textAt(r, U("弁当-確認取消")));
    EXPECT_TRUE(r.withId(QStringLiteral("CancelOrder")));
    EXPECT_TRUE(textAt(r, U("取消")));
    const SentItem* back = r.withId(QStringLiteral("Order"));
    ASSERT_TRUE(back);
    EXPECT_EQ(QList<int>({back->x, back->y}), QList<int>({405, 364}));
    EXPECT_TRUE(textAt(r, U("戻る")));
    // The totals button is not drawn while checking.
    EXPECT_FALSE(r.withId(QStringLiteral("SumOrder")));
    // Every item of the window in the foreground, the ordered ones framed
    // with their badges, names black; printed orders count too.
    EXPECT_EQ(badges(r), (QMap<int, QString>{{0, "3"}, {5, "1"}}));
    // One frame and one badge plate per ordered item, not per unit: 2000 and 2005 make two,
    // although there are four units.
    EXPECT_EQ(pictures(r, U("../Parts/弁当/枠選択.png")), 2);
    EXPECT_EQ(pictures(r, U("../Parts/弁当/枠数量.png")), 2);
    EXPECT_EQ(textAt(r, U("幕の内"))->label.r, QStringLiteral("0"));
    // An item without an order, 2002, keeps its touch id.
    EXPECT_TRUE(r.withId(QStringLiteral("2002")));

    // A tab: that window's own orders, still checking.
    r = tap(QStringLiteral("Page1"));
    EXPECT_EQ(access->mode(), int(Form2Bento::CheckCancel));
    // 2100 sits at position 0 of window 1, so its badge lands on place 0 as well.
    EXPECT_EQ(badges(r), (QMap<int, QString>{{0, "1"}}));
    // "戻る": ordering again, no badges.
    tap(QStringLiteral("Page0"));
    r = tap(QStringLiteral("Order"));
    EXPECT_EQ(access->mode(), int(Form2Bento::Ordering));
    EXPECT_TRUE(badges(r).isEmpty());
    EXPECT_TRUE(r.withId(QStringLiteral("CheckCancel")));
}

// Runs both prompts to both of their unsuccessful ends on one screen, so each row after the first
// also depends on the one before having returned to ordering.
TEST_F(Form2BentoModesTest, ThePromptsStopAndAFailedIdentificationReturnToOrdering)
{
    struct Case {
        const char* button;
        bool stop; // 中止, else a card of no employee
        QStringList beeps;
    };
    // 中止 is a touch and beeps at touch volume; an unknown card is answered by the buzzer with the
    // NG sound.
    const Case cases[] = {
        {"CheckCancel", true, {kTouchOK}},
        {"CheckCancel", false, {kBuzzerNG}},
        {"CloseOrder", true, {kTouchOK}},
        {"CloseOrder", false, {kBuzzerNG}},
    };
    // Written before the screen opens and left in place for all the rows, so each prompt names the
    // finger instead of the card.
    root.writeFile(QStringLiteral("/tmp/FINGER_OK"), "");
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.stop ? " 中止" : " unknown card"));
        const SentRequest prompt = tap(QString::fromLatin1(c.button));
        // With the finger sensor ready the prompts ask for the finger.
        EXPECT_EQ(boxOf(prompt).value(1), U("指静脈を読み取らせてください"));
        EXPECT_TRUE(textAt(prompt,
            c.button == std::string("CheckCancel") ? U("確認取消しをタッチして、指静脈を読み取らせてください。")
                                                   : U("指静脈を読み取らせてください。")));
        // The tap that opened the prompt has beeped already; without this its sound would be
        // counted with the answer's.
        root.clearCalls();
        if (c.stop)
            vellum.touch(QStringLiteral("Pop_No"));
        else
            identify(false, 0, QString());
        const SentRequest r = next();
        EXPECT_TRUE(boxOf(r).isEmpty());
        EXPECT_EQ(access->mode(), int(Form2Bento::Ordering));
        EXPECT_TRUE(access->active());
        EXPECT_EQ(beeps(), c.beeps);
    }
    // Neither way out of the closing prompt may leave a close marker behind.
    EXPECT_FALSE(DBBento::existsOrderClose(int(midnight()), 0));
}

// Goes through to the identified check view for each row and looks whether the cancel button is
// there.
TEST_F(Form2BentoModesTest, CancelOrderIsOfferedOnlyWhereOrdersCanBeUndone)
{
    struct Case {
        const char* name;
        QTime now;
        bool early;
        bool printing;
        bool marker;
        int days; // the order date picked on the calendar
        bool offered;
    };
    // For today the clock and the marker both withdraw the button. For a later day neither does,
    // as the row at 15:00 with a marker shows, but early sending still does.
    const Case cases[] = {
        {"today inside the window", QTime(9, 0), false, false, false, 0, true},
        {"early send", QTime(9, 0), true, false, false, 0, false},
        {"ticket printing", QTime(9, 0), false, true, false, 0, false},
        {"before the window's start", QTime(7, 0), false, false, false, 0, false},
        {"window closed", QTime(9, 0), false, false, true, 0, false},
        {"a later day, whatever the time", QTime(15, 0), false, false, true, 2, true},
        {"a later day with early send", QTime(15, 0), true, false, false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("../DB/bento.db"), QStringLiteral("DELETE FROM [order]"));
        // Both settings are written for each row, also when off, so that none carries over from
        // the row before.
        setSettingRow(U("弁当締切前データ送信"), c.early ? 1 : 0);
        setSettingRow(U("食券の印刷"), c.printing ? 1 : 0);
        // Marks both set windows. With window 0 alone closed today, the screen would open on
        // window 1, the first set and unclosed one, and the page check below would fail.
        if (c.marker)
            for (int w : {0, 1})
                ASSERT_TRUE(DBBento::setOrderClose(int(midnight(c.days)), w, 0, 0, false));
        HxClock::set(QDateTime(kToday, c.now));
        open();
        // Picks the day through the calendar as a user would; the redraw after the choice is read
        // off before the next tap.
        if (c.days != 0) {
            tap(QStringLiteral("Calendar"));
            vellum.touch(kToday.addDays(c.days).toString(QStringLiteral("yyyyMMdd")));
            next();
        }
        tap(QStringLiteral("CheckCancel"));
        yamada();
        const SentRequest r = next();
        EXPECT_EQ(access->currentPage(), 0);
        EXPECT_EQ(r.withId(QStringLiteral("CancelOrder")) != nullptr, c.offered);
        // Where cancelling is not offered, the button's place shows the forbidden picture instead
        // of staying empty.
        EXPECT_EQ(pictures(r, U("../Parts/弁当/ボタン禁止.png")), c.offered ? 0 : 1);
        delete board.screen;
        board.screen = nullptr;
    }
}

// Taps in check mode only mark units for cancelling; the badge shows stored units minus marked
// ones.
TEST_F(Form2BentoModesTest, TapsCountDownToTheUnitsThatWillRemain)
{
    for (int i = 0; i < 3; ++i)
        order(QStringLiteral("2000"), 0, 501, 7);
    checkAsYamada();
    // With three units the taps give 2, 1 and no badge. The fourth finds nothing left to mark,
    // changes nothing in the picture, and the count stays at 3.
    const QStringList expected = {"2", "1", "", ""};
    for (int tapNo = 0; tapNo < 4; ++tapNo) {
        SCOPED_TRACE(tapNo + 1);
        const SentRequest r = tap(QStringLiteral("2000"));
        // The drawing starts by clearing, so a badge left from the previous tap cannot remain.
        EXPECT_EQ(r.steps.mid(0, 2), (QStringList{"Clear", "Past"}));
        EXPECT_EQ(badges(r).value(0), expected.at(tapNo));
        // The frame goes with the badge once no unit would remain.
        EXPECT_EQ(pictures(r, U("../Parts/弁当/枠選択.png")), expected.at(tapNo).isEmpty() ? 0 : 1);
    }
    EXPECT_EQ(access->cancelCounts().value(QStringLiteral("2000")), 3);
    // "いいえ" forgets the taps: back to the orders as stored.
    tap(QStringLiteral("CancelOrder"));
    const SentRequest r = tap(QStringLiteral("Pop_No"));
    EXPECT_EQ(access->mode(), int(Form2Bento::CheckCancel));
    EXPECT_EQ(badges(r).value(0), QStringLiteral("3"));
    // Nothing was deleted by the taps or by the question that was declined.
    EXPECT_EQ(leftOf(7).size(), 3);
}

// Confirms a cancellation under five conditions and compares the box, the mode and the orders left
// in the table.
TEST_F(Form2BentoModesTest, ACancellationRemovesEveryTappedUnitOrNothing)
{
    struct Case {
        const char* name;
        QList<QPair<QString, bool>> orders; // code, printed (user 7, oldest first)
        QStringList taps;
        const char* trigger;
        QStringList box; // empty: no box
        QStringList left;
    };
    // A cancellation is all or nothing. Tapping 2000 twice with one unit printed and one pending
    // is refused, and both stay. When the delete of 2001 fails, the 2000 before it is still there
    // afterwards. Of two pending 2000, one tap removes one.
    const Case cases[] = {
        {"all pending", {{"2000", false}, {"2000", false}, {"2001", false}},
            {"2000", "2001"}, nullptr, {U("注文取消"), U("山田さんの"), U("弁当を取り消しました")},
            {"2000"}},
        {"one printed among those tapped", {{"2000", false}, {"2001", true}}, {"2000", "2001"},
            nullptr, {U("注文取消"), U("注文の取消ができないものが"), U("含まれています")},
            {"2000", "2001"}},
        {"fewer pending than tapped", {{"2000", true}, {"2000", false}}, {"2000", "2000"}, nullptr,
            {U("注文取消"), U("注文の取消ができないものが"), U("含まれています")},
            {"2000", "2000"}},
        {"a delete failing half way", {{"2000", false}, {"2001", false}}, {"2000", "2001"},
            "CREATE TRIGGER f BEFORE DELETE ON [order] WHEN OLD.button_code = '2001' "
            "BEGIN SELECT RAISE(ABORT, 'forced failure'); END",
            {U("注文取消"), U("注文の取消に失敗しました"), U("もう一度、取消処理を行なってください")},
            {"2000", "2001"}},
        {"nothing tapped", {{"2000", false}}, {}, nullptr, {}, {"2000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trigger has to go before the table is emptied: it aborts deletes of 2001, so a
        // cleanup under it would fail.
        exec(QStringLiteral("../DB/bento.db"), QStringLiteral("DROP TRIGGER IF EXISTS f"));
        exec(QStringLiteral("../DB/bento.db"), QStringLiteral("DELETE FROM [order]"));
        for (const auto& o : c.orders)
            order(o.first, o.first.right(1).toInt(), 501, 7, o.second);
        // The same lunch box ordered by 佐藤, to show that the delete goes by employee and not just
        // by code.
        order(QStringLiteral("2000"), 0, 501, 8);
        if (c.trigger)
            exec(QStringLiteral("../DB/bento.db"), QString::fromLatin1(c.trigger));
        checkAsYamada();
        for (const QString& code : c.taps)
            tap(code);
        const SentRequest ask = tap(QStringLiteral("CancelOrder"));
        EXPECT_EQ(boxOf(ask), (QStringList{U("注文取消"), U("注文を取り消します。よろしいですか？")}));
        EXPECT_TRUE(ask.withId(QStringLiteral("Pop_Yes")));
        EXPECT_TRUE(textAt(ask, U("はい")));
        EXPECT_TRUE(textAt(ask, U("いいえ")));
        // Asking is a mode of its own; 山田's orders are still untouched here.
        EXPECT_EQ(access->mode(), int(Form2Bento::CancelOrder));
        const SentRequest r = tap(QStringLiteral("Pop_Yes"));
        // With nothing tapped, はい leads straight back to checking without a box.
        EXPECT_EQ(boxOf(r), c.box);
        EXPECT_EQ(access->mode(), int(Form2Bento::CheckCancel));
        // The marked units are forgotten after a refusal or a failure as well, so a new try starts
        // from the stored orders.
        EXPECT_TRUE(access->cancelCounts().isEmpty());
        EXPECT_EQ(leftOf(7), c.left);
        EXPECT_EQ(leftOf(8), QStringList{"2000"}) << "another employee's order stays";
        // Closing by the slot instead of waiting for the timer. The badge is then counted from the
        // table again: 1 where one unit of 2000 is left, 2 where both stayed.
        if (!c.box.isEmpty()) {
            // The box closes by itself with the orders as they now stand.
            access->closeBoxNow();
            EXPECT_EQ(badges(next()).value(0), QString::number(c.left.count("2000")));
        }
        delete board.screen;
        board.screen = nullptr;
    }
}

// A card read while the result box is showing replaces the box at once with the new employee's
// orders.
TEST_F(Form2BentoModesTest, AnIdentificationUnderTheCancellationsBoxShowsThatEmployeesOrders)
{
    order(QStringLiteral("2000"), 0, 501, 7);
    order(QStringLiteral("2000"), 0, 501, 7);
    order(QStringLiteral("2003"), 3, 504, 8);
    checkAsYamada();
    tap(QStringLiteral("2000"));
    tap(QStringLiteral("CancelOrder"));
    // Index 2 is the second text line under the title, so the success box is known to be up when
    // the next card arrives.
    EXPECT_EQ(boxOf(tap(QStringLiteral("Pop_Yes"))).value(2), U("弁当を取り消しました"));
    root.clearCalls();
    identify(true, 8, U("佐藤"));
    const SentRequest r = next();
    EXPECT_TRUE(boxOf(r).isEmpty());
    EXPECT_EQ(beeps(), QStringList{kBuzzerOK});
    // 佐藤's only order, 2003, is at position 3. A badge at place 0 would be 山田's remaining unit.
    EXPECT_EQ(badges(r), (QMap<int, QString>{{3, "1"}}));
    EXPECT_EQ(access->mode(), int(Form2Bento::CheckCancel));
    EXPECT_TRUE(access->active());
}

// Leaves a result box through a card and then moves on, once to a question and once to the
// calendar, to show that the old box's timeout cannot disturb what follows.
TEST_F(Form2BentoModesTest, ABoxClosedByAnIdentificationTakesItsTimerWithIt)
{
    // What follows the closed box: a cancellation asked, or the calendar.
    for (const bool calendar : {false, true}) {
        SCOPED_TRACE(calendar ? "the calendar" : "a cancellation asked");
        exec(QStringLiteral("../DB/bento.db"), QStringLiteral("DELETE FROM [order]"));
        // 山田 has two units so that one is left after the cancellation; 佐藤's single 2003 is what
        // the question concerns later.
        order(QStringLiteral("2000"), 0, 501, 7);
        order(QStringLiteral("2000"), 0, 501, 7);
        order(QStringLiteral("2003"), 3, 504, 8);
        checkAsYamada();
        tap(QStringLiteral("2000"));
        tap(QStringLiteral("CancelOrder"));
        EXPECT_EQ(boxOf(tap(QStringLiteral("Pop_Yes"))).value(2), U("弁当を取り消しました"));
        // Needed for the check after the card to mean something: a timer that never ran would pass
        // it too.
        ASSERT_TRUE(access->closeTimerRunning());
        identify(true, 8, U("佐藤"));
        EXPECT_TRUE(boxOf(next()).isEmpty());
        EXPECT_FALSE(access->closeTimerRunning()) << "the box is gone, so is its timer";

        SentRequest r;
        if (calendar) {
            // The calendar is opened from ordering, so check mode is left first.
            tap(QStringLiteral("Order"));
            r = tap(QStringLiteral("Calendar"));
            EXPECT_EQ(r.items.first().filename, U("../Parts/カレンダー/背景.png"));
        } else {
            tap(QStringLiteral("2003"));
            r = tap(QStringLiteral("CancelOrder"));
            EXPECT_EQ(boxOf(r).value(1), U("注文を取り消します。よろしいですか？"));
        }
        EXPECT_FALSE(access->closeTimerRunning());
        // The close slot reached anyway acts only for a box that still
        // shows: the screen stays as it stands.
        access->closeBoxNow();
        expectNothingDrawn();
        // Both the question and the calendar keep the screen itself inactive; a close slot acting
        // wrongly would have woken it.
        EXPECT_FALSE(access->active());
        if (calendar) {
            EXPECT_EQ(access->mode(), int(Form2Bento::Calendar));
            // The calendar has an active state of its own, apart from the screen's.
            EXPECT_TRUE(access->calendar()->isActive());
            // The calendar still takes its own touches.
            r = tap(QStringLiteral("Back"));
            EXPECT_EQ(access->mode(), int(Form2Bento::Ordering));
        } else {
            EXPECT_EQ(access->mode(), int(Form2Bento::CancelOrder));
            // The question waits for its answer, which still cancels.
            r = tap(QStringLiteral("Pop_Yes"));
            // The box names 佐藤 and not 山田, so the cancellation belongs to the employee identified
            // last.
            EXPECT_EQ(
                boxOf(r), (QStringList{U("注文取消"), U("佐藤さんの"), U("弁当を取り消しました")}));
            EXPECT_TRUE(leftOf(8).isEmpty());
        }
        delete board.screen;
        board.screen = nullptr;
    }
}

// Totals go over all employees but keep to the window and day shown, and the view does not react
// to items or cards.
TEST_F(Form2BentoModesTest, TotalsShowEveryonesOrdersAndIgnoreTapsAndCards)
{
    // Window 0 today has two units of 2000 from two employees and one of 2002, giving 2 at place 0
    // and 1 at place 2. The order for window 1 and tomorrow's must not be added.
    order(QStringLiteral("2000"), 0, 501, 7);
    order(QStringLiteral("2000"), 0, 501, 8);
    order(QStringLiteral("2002"), 2, 503, 8);
    order(QStringLiteral("2100"), 0, 511, 8);
    order(QStringLiteral("2000"), 0, 501, 8, false, 1); // tomorrow's
    open();
    // Chooses an item so that the change to totals has a selection to drop.
    tap(QStringLiteral("2001"));
    SentRequest r = tap(QStringLiteral("SumOrder"));
    EXPECT_EQ(access->mode(), int(Form2Bento::SumOrder));
    EXPECT_TRUE(access->selection().isEmpty());
    EXPECT_TRUE(textAt(r, U("弁当-集計")));
    EXPECT_EQ(r.withId(QStringLiteral("SumOrder"))->filename, U("../Parts/弁当/ボタン選択.png"));
    EXPECT_EQ(r.withId(QStringLiteral("Calendar"))->filename, U("../Parts/弁当/ボタン通常.png"));
    EXPECT_EQ(badges(r), (QMap<int, QString>{{0, "2"}, {2, "1"}}));

    root.clearCalls();
    // Touches directly instead of using tap(), which waits for a drawing and would fail here
    // because none may come.
    vellum.touch(QStringLiteral("2003"));
    yamada();
    expectNothingDrawn();
    EXPECT_EQ(beeps(), QStringList{kTouchOK}) << "the display client's beep only";
    EXPECT_TRUE(access->selection().isEmpty());

    r = tap(QStringLiteral("Page1"));
    EXPECT_EQ(access->mode(), int(Form2Bento::SumOrder));
    EXPECT_EQ(badges(r), (QMap<int, QString>{{0, "1"}}));
    tap(QStringLiteral("Page0"));
    // The same button switches the totals off again and returns to ordering without badges.
    r = tap(QStringLiteral("SumOrder"));
    EXPECT_EQ(access->mode(), int(Form2Bento::Ordering));
    EXPECT_TRUE(badges(r).isEmpty());
    EXPECT_TRUE(textAt(r, U("弁当-注文")));
}

// Closes window 0 with a card and then looks at the table, the redrawn tab and a later attempt to
// order.
TEST_F(Form2BentoModesTest, AnEmployeeClosesTheWindowAndItStaysClosed)
{
    // An open order, to see that closing the window also stamps the orders in it.
    order(QStringLiteral("2000"), 0, 501, 7);
    open();
    SentRequest r = tap(QStringLiteral("CloseOrder"));
    EXPECT_EQ(access->mode(), int(Form2Bento::CloseOrder));
    EXPECT_EQ(boxOf(r), (QStringList{U("締切"), U("カードを読み取らせてください")}));
    EXPECT_TRUE(textAt(r, U("カードを読み取らせてください。")));
    EXPECT_TRUE(textAt(r, U("弁当-注文")));
    root.clearCalls();
    identify(true, 8, U("佐藤"));
    r = next();
    EXPECT_EQ(beeps(), QStringList{kBuzzerOK});
    EXPECT_EQ(boxOf(r), (QStringList{U("締切"), U("佐藤さんが"), U("締め切りました")}));
    // The mode is back to ordering while the result box still shows; the box is closed further
    // down.
    EXPECT_EQ(access->mode(), int(Form2Bento::Ordering));
    QString closer;
    // The marker keeps the closer's user id, which comes back as text.
    ASSERT_TRUE(DBBento::getOrderClose(int(midnight()), 0, &closer));
    EXPECT_EQ(closer, QStringLiteral("8"));
    // Value 8 of a row from orders() is timestamp_close, and 0 means not closed. orders() leaves
    // out the 0000 rows, so row 0 is the lunch box and not the marker.
    EXPECT_NE(orders().value(0).value(8), QStringLiteral("0")) << "the open order closed with it";

    access->closeBoxNow();
    r = next();
    EXPECT_EQ(r.withId(QStringLiteral("Page0"))->filename, U("../Parts/弁当/タブ禁止.png"));
    EXPECT_FALSE(r.withId(QStringLiteral("CloseOrder")));
    // The one forbidden button is the closing button, which has lost its touch id because the
    // window is closed.
    EXPECT_EQ(pictures(r, U("../Parts/弁当/ボタン禁止.png")), 1);
    const SentItem* title = textAt(r, U("受付時間１"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->label.r, QStringLiteral("0")) << "closed and selected";
    root.clearCalls();
    r = tap(QStringLiteral("2001"));
    // Touching an item of the closed window brings a box naming who closed it. The touch itself
    // beeps OK first, then the refusal beeps NG, both at touch volume.
    EXPECT_EQ(boxOf(r), (QStringList{U("締切"), U("佐藤さんが"), U("締切ました")}));
    EXPECT_EQ(beeps(), (QStringList{kTouchOK, kTouchNG}));
}

// When the marker cannot be stored, the screen goes back to ordering with the window still open
// and shows no box.
TEST_F(Form2BentoModesTest, ARefusedCloseIsOnlyLogged)
{
    // The trigger refuses just the rows with code 0000, the close markers, so the failure hits the
    // closing and not ordinary orders.
    exec(QStringLiteral("../DB/bento.db"),
        QStringLiteral("CREATE TRIGGER f BEFORE INSERT ON [order] WHEN NEW.button_code = '0000' "
                       "BEGIN SELECT RAISE(ABORT, 'forced failure'); END"));
    open();
    tap(QStringLiteral("CloseOrder"));
    // Capturing starts after the prompt and before the card, so the message found was logged from
    // the identification on.
    LogCapture log;
    yamada();
    const SentRequest r = next();
    EXPECT_TRUE(boxOf(r).isEmpty());
    EXPECT_TRUE(log.syslogContains(U("締切に失敗しました。")));
    EXPECT_EQ(access->mode(), int(Form2Bento::Ordering));
    EXPECT_TRUE(access->active());
    EXPECT_FALSE(access->currentPageClosed());
    // The closing button is still offered, so the employee can try again.
    EXPECT_TRUE(r.withId(QStringLiteral("CloseOrder")));
    EXPECT_FALSE(DBBento::existsOrderClose(int(midnight()), 0));
}
