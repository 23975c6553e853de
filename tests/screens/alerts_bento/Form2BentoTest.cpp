// The lunch-box ordering screen on the screen test bed: what it draws, how
// items are chosen, every refusal and confirmation of an order with its
// sounds, the rows it stores, and the calendar.
#include "BentoScreenSupport.h"
#include "DBBento.h"
#include "LogCapture.h"
#include "PrinterTestSupport.h"

using namespace bentotest;

namespace
{

// A null item gives an empty list, which can't equal four expected numbers, so an item missing
// from the drawing shows up as a failed comparison of its box.
QList<int> box(const SentItem* i)
{
    return i ? QList<int>{i->x, i->y, i->w, i->h} : QList<int>{};
}

// Finds the first item, in the order drawn, whose label is exactly this text, or null when there
// is none. The pointer leads into r.items, so it holds only until that request is destroyed or
// assigned anew; the tests look the text up again after each new drawing.
const SentItem* textAt(const SentRequest& r, const QString& text)
{
    for (const SentItem& i : r.items)
        if (i.label.present && i.label.text == text)
            return &i;
    return nullptr;
}

} // namespace

class Form2BentoTest : public BentoScreenTest
{
};

TEST_F(Form2BentoTest, OpensOnTheWindowOpenNowWithItsItemsTabsAndButtons)
{
    const SentRequest r = open();
    EXPECT_EQ(r.steps.mid(0, 2), (QStringList{"New", "Clear"}));
    // A full drawing runs from New and Clear to Copy and Flash. Copy leaves the saved copy that a
    // later partial redraw starts from with Past, so a full drawing without it would leave the
    // partial ones on an old picture.
    EXPECT_EQ(r.steps.mid(r.steps.size() - 2), (QStringList{"Copy", "Flash"}));
    ASSERT_FALSE(r.items.isEmpty());
    EXPECT_EQ(r.items.first().filename, U("../Parts/弁当/背景.png"));
    const SentItem* title = textAt(r, U("弁当-注文"));
    ASSERT_TRUE(title);
    EXPECT_EQ(QList<int>({title->label.x, title->label.y}), QList<int>({70, 24}));
    const SentItem* date = textAt(r, U("03月10日分"));
    ASSERT_TRUE(date);
    EXPECT_EQ(QList<int>({date->label.x, date->label.y}), QList<int>({300, 27}));
    EXPECT_EQ(QStringList({date->label.r, date->label.g, date->label.b}),
        QStringList({"170", "35", "95"}));
    const SentItem* back = r.withId(QStringLiteral("Back"));
    EXPECT_EQ(box(back), QList<int>({680, 14, 84, 51}));
    EXPECT_EQ(back->filename, U("../Parts/右上ボタン/終了.png"));

    // The four action buttons, "CloseOrder" offered inside today's window.
    const struct {
        const char* id;
        int x;
        const char* text;
    } buttons[] = {{"CheckCancel", 145, "確認取消"}, {"SumOrder", 275, "集計"},
        {"Calendar", 405, "カレンダー"}, {"CloseOrder", 535, "締切"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        const SentItem* button = r.withId(QString::fromLatin1(b.id));
        EXPECT_EQ(box(button), QList<int>({b.x, 364, 119, 41}));
        EXPECT_EQ(button->filename, U("../Parts/弁当/ボタン通常.png"));
        const SentItem* text = textAt(r, U(b.text));
        ASSERT_TRUE(text);
        // The label stands at the middle of its button: with a width of 119 the middle lies about
        // 60 to the right of b.x, so "SumOrder" at 275 has its text at 335.
        EXPECT_EQ(QList<int>({text->label.x, text->label.y}), QList<int>({b.x + 60, 374}));
    }

    // Tabs: window 0 chosen, window 1 open, windows 2 and 3 unset.
    EXPECT_EQ(box(r.withId(QStringLiteral("Page0"))), QList<int>({20, 72, 184, 52}));
    EXPECT_EQ(r.withId(QStringLiteral("Page0"))->filename, U("../Parts/弁当/タブ選択.png"));
    EXPECT_EQ(box(r.withId(QStringLiteral("Page1"))), QList<int>({202, 72, 184, 52}));
    EXPECT_EQ(r.withId(QStringLiteral("Page1"))->filename, U("../Parts/弁当/タブ非選択.png"));
    EXPECT_FALSE(r.withId(QStringLiteral("Page2")));
    EXPECT_FALSE(r.withId(QStringLiteral("Page3")));
    // A disabled tab is drawn without its Page id and so takes no touch. It can be found only by
    // its picture, which is why the two unset windows are counted by file name.
    int disabledTabs = 0;
    for (const SentItem& i : r.items)
        disabledTabs += i.filename == U("../Parts/弁当/タブ禁止.png") ? 1 : 0;
    EXPECT_EQ(disabledTabs, 2);
    const SentItem* tabTitle = textAt(r, U("受付時間２"));
    ASSERT_TRUE(tabTitle);
    // The tab's text is centred on it: 202 + 184 / 2 = 294. The title and the times share this x
    // and differ in y alone.
    EXPECT_EQ(QList<int>({tabTitle->label.x, tabTitle->label.y}), QList<int>({294, 80}));
    const SentItem* tabText = textAt(r, U("11:00～13:00"));
    ASSERT_TRUE(tabText);
    EXPECT_EQ(QList<int>({tabText->label.x, tabText->label.y}), QList<int>({294, 102}));
    EXPECT_EQ(tabText->label.r, QStringLiteral("200"));
    EXPECT_TRUE(textAt(r, U("--:--～--:--")));

    // Window 0's items at their grid places, unchosen; window 1's not drawn.
    const struct {
        const char* code;
        int x, y;
        const char* name;
    } items[] = {{"2000", 23, 126, "幕の内"}, {"2001", 212, 126, "のり弁"},
        {"2003", 590, 126, "焼き魚"}, {"2004", 23, 171, "カレー"}, {"2005", 212, 171, "親子丼"}};
    for (const auto& i : items) {
        SCOPED_TRACE(i.code);
        const SentItem* item = r.withId(QString::fromLatin1(i.code));
        EXPECT_EQ(box(item), QList<int>({i.x, i.y, 188, 44}));
        EXPECT_TRUE(item->filename.isEmpty());
        const SentItem* name = textAt(r, U(i.name));
        ASSERT_TRUE(name);
        EXPECT_EQ(QList<int>({name->label.x, name->label.y}), QList<int>({i.x + 93, i.y + 10}));
        // Red 0 is the name of an unchosen item; a chosen one has its name drawn again with red
        // 255, which the test of the five items checks.
        EXPECT_EQ(name->label.r, QStringLiteral("0"));
    }
    EXPECT_FALSE(r.withId(QStringLiteral("2100")));
    EXPECT_EQ(access->currentPage(), 0);
    EXPECT_TRUE(access->active());
}

TEST_F(Form2BentoTest, CloseOrderIsOfferedOnlyInsideTodaysOpenWindow)
{
    // The end of a window counts by the whole minute: at 10:30 closing is still offered, while
    // 7:59 is a minute too early. The last case is inside the hours, so there the close marker
    // alone takes the button away.
    struct Case {
        const char* name;
        QDateTime now;
        bool marker;
        bool offered;
    };
    const Case cases[] = {
        {"inside", at(9, 0), false, true},
        {"before the start", at(7, 59), false, false},
        {"at the end minute", at(10, 30), false, true},
        {"closed by hand", at(9, 0), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("../DB/bento.db"), QStringLiteral("DELETE FROM [order]"));
        if (c.marker)
            ASSERT_TRUE(DBBento::setOrderClose(int(midnight()), 0, 8, 0, false));
        // The clock has to be set before the screen is opened, as the buttons are checked on the
        // opening drawing.
        HxClock::set(c.now);
        const SentRequest r = open();
        EXPECT_EQ(r.withId(QStringLiteral("CloseOrder")) != nullptr, c.offered);
        int disabled = 0;
        for (const SentItem& i : r.items)
            disabled += i.filename == U("../Parts/弁当/ボタン禁止.png") ? 1 : 0;
        // The refused button isn't left out but drawn with the disabled picture and without its
        // id, so exactly one such picture takes the place of the missing "CloseOrder".
        EXPECT_EQ(disabled, c.offered ? 0 : 1);
        // Each case needs a screen built under its own clock and rows. The pointer is cleared with
        // the deletion so that it doesn't dangle until the next screen takes its place.
        delete board.screen;
        board.screen = nullptr;
    }
}

TEST_F(Form2BentoTest, ItemsOffTheGridAreNeitherDrawnNorTakenAndNamedOnce)
{
    // One item lies beyond the last place and one before the first, so both ends of the range
    // check are tried. Both are in window 0, the one shown, so they aren't missing merely because
    // their window is hidden.
    addBento(QStringLiteral("2020"), 0, 20, 520, U("番外"));
    addBento(QStringLiteral("2021"), 0, -1, 521, U("負"));
    LogCapture log;
    SentRequest r = open();
    EXPECT_FALSE(r.withId(QStringLiteral("2020")));
    EXPECT_FALSE(r.withId(QStringLiteral("2021")));
    EXPECT_FALSE(textAt(r, U("番外")));
    // Going to the other window and back draws window 0 afresh. The items must stay out of that
    // drawing too, and the count of log lines below shows that it doesn't report them a second
    // time.
    r = tap(QStringLiteral("Page1"));
    r = tap(QStringLiteral("Page0"));
    EXPECT_FALSE(r.withId(QStringLiteral("2020")));
    int lines = 0;
    for (const QByteArray& l : log.syslogLines())
        lines += QString::fromUtf8(l).contains(U("弁当ボタン位置範囲外")) ? 1 : 0;
    EXPECT_EQ(lines, 2) << "one line for each, at loading";
    // The touch is sent by id although no such item was drawn, so the screen itself has to refuse
    // a code that it left off the grid.
    vellum.touch(QStringLiteral("2020"));
    expectNothingDrawn();
    EXPECT_TRUE(access->selection().isEmpty());
}

TEST_F(Form2BentoTest, FiveItemsAtMostTheSixthDropsTheFirstAndATapUndoes)
{
    open();
    SentRequest r;
    // The choice is kept in the order tapped and holds five. The sixth tap, 2005, pushes out 2000,
    // the oldest, and leaves 2001 to 2005.
    for (const char* code : {"2000", "2001", "2002", "2003", "2004", "2005"})
        r = tap(QString::fromLatin1(code));
    EXPECT_EQ(access->selection(), (QStringList{"2001", "2002", "2003", "2004", "2005"}));
    // A partial redraw: the chosen items over the saved copy, then the caption.
    EXPECT_EQ(r.steps.mid(0, 2), (QStringList{"Clear", "Past"}));
    EXPECT_EQ(r.steps.last(), QStringLiteral("Flash"));
    QStringList framed;
    // The id of a frame is the item's code behind one extra leading character, which mid(1) cuts
    // off before the codes are compared.
    for (const SentItem& i : r.items)
        if (i.filename == U("../Parts/弁当/枠選択.png"))
            framed << i.id.mid(1);
    EXPECT_EQ(framed, (QStringList{"2001", "2002", "2003", "2004", "2005"})) << "menu order";
    const SentItem* name = textAt(r, U("親子丼"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->label.r, QStringLiteral("255"));
    const SentItem* caption = textAt(r, U("親子丼です"));
    ASSERT_TRUE(caption);
    EXPECT_EQ(QList<int>({caption->label.x, caption->label.y}), QList<int>({400, 430}));

    // The item tapped is already chosen, so it leaves the list and the others keep their order. A
    // partial redraw names just the chosen items over the saved copy, so the absence of its name
    // from the request proves that it went back to unchosen.
    r = tap(QStringLiteral("2002"));
    EXPECT_EQ(access->selection(), (QStringList{"2001", "2003", "2004", "2005"}));
    EXPECT_FALSE(textAt(r, U("唐揚げ"))) << "no longer drawn as chosen";
    EXPECT_FALSE(textAt(r, U("唐揚げ弁当です"))) << "a removal shows no caption";

    // A window change empties the choice.
    tap(QStringLiteral("Page1"));
    EXPECT_TRUE(access->selection().isEmpty());
}

TEST_F(Form2BentoTest, EveryRefusalAndConfirmationWithItsSoundsAndTexts)
{
    // Each case opens the screen at openAt, chooses 2000 if tapFirst says so, and then does one
    // act: an identification at identifyAt, or a tap on 2000 when that time is invalid. The
    // remaining fields are what the act must leave behind: drawing, box, sounds, choice and stored
    // orders.
    struct Case {
        const char* name;
        QTime openAt;
        int closer; // close markers of today's windows by this user, -1 none
        bool printing;
        bool accept; // 食券用紙切れ時の処理
        bool failStore;
        bool tapFirst; // choose 2000 before the act
        QTime identifyAt; // invalid: the act is a tap on 2000
        // These two go to the identification: ret says whether it succeeded, and auth is looked at
        // when it failed, where 2 is the master card and 0 the unregistered employee. For a case
        // whose act is a tap they aren't used.
        bool ret;
        int auth;
        // The sounds are compared in order. A tap first gives the display client's kTouchOK and an
        // accepted identification kBuzzerOK; a refusal adds kTouchNG after it. A failed store adds
        // no second sound, so there the box alone tells the employee.
        QStringList beeps;
        QStringList box; // title, line 1, line 2; empty: none
        bool drawn;
        bool keepsSelection;
        int orders;
    };
    // A default-constructed QTime is null and isValid() is false for it, which is what turns the
    // act of a case into a tap.
    const QTime none;
    const Case cases[] = {
        {"item tapped before the start", QTime(7, 0), -1, false, false, false, false, none, true, 0,
            {kTouchOK, kTouchNG}, {U("締切"), U("受付時間1は受付時間前です")}, true, false, 0},
        {"item tapped in a window its closer closed", QTime(9, 0), 8, false, false, false, false,
            none, true, 0, {kTouchOK, kTouchNG}, {U("締切"), U("佐藤さんが"), U("締切ました")}, true,
            false, 0},
        {"item tapped in a window past its end", QTime(10, 31), -1, false, false, false, false,
            none, true, 0, {kTouchOK, kTouchNG},
            {U("締切"), U("受付時間1は締切時間を"), U("過ぎました")}, true, false, 0},
        {"identified before the start", QTime(9, 0), -1, false, false, false, true, QTime(7, 59),
            true, 0, {kBuzzerOK, kTouchNG}, {U("締切"), U("受付時間1は受付時間前です")}, true, true,
            0},
        {"identified after the end", QTime(10, 30), -1, false, false, false, true, QTime(10, 31),
            true, 0, {kBuzzerOK, kTouchNG}, {U("締切"), U("受付時間1は締切時間を"), U("過ぎました")},
            true, false, 0},
        {"ticket failed, not accepted without one", QTime(9, 0), -1, true, false, false, true,
            QTime(9, 1), true, 0, {kBuzzerOK, kTouchNG},
            {U("エラー"), U("用紙切れ、またはプリンタが接続されていません。"),
                U("注文は受付けできません。")},
            true, true, 0},
        {"storing failed", QTime(9, 0), -1, false, false, true, true, QTime(9, 1), true, 0,
            {kBuzzerOK},
            {U("受付"), U("注文の受付に失敗しました"), U("もう一度、注文処理を行なってください")},
            true, true, 0},
        {"stored without a ticket", QTime(9, 0), -1, true, true, false, true, QTime(9, 1), true, 0,
            {kBuzzerOK, kTouchNG},
            {U("エラー"), U("用紙切れ、またはプリンタが接続されていません。"),
                U("注文は受付けました。")},
            true, false, 1},
        {"stored", QTime(9, 0), -1, false, false, false, true, QTime(9, 1), true, 0, {kBuzzerOK},
            {U("受付"), U("山田さんの"), U("弁当を受付けました")}, true, false, 1},
        {"a master card", QTime(9, 0), -1, false, false, false, true, QTime(9, 1), false, 2,
            {kBuzzerNG}, {}, false, true, 0},
        {"identified in a closed window", QTime(9, 0), 8, false, false, false, false, QTime(9, 1),
            true, 0, {kBuzzerNG}, {}, false, true, 0},
        {"an unregistered employee", QTime(9, 0), -1, false, false, false, true, QTime(9, 1), false,
            0, {kBuzzerNG}, {}, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database. Emptying the table must also undo the close markers of the
        // case before, since the cases after a closed window expect it open again or closed by the
        // time alone.
        exec(QStringLiteral("../DB/bento.db"), QStringLiteral("DELETE FROM [order]"));
        // The trigger outlives the case that made it and would make every later store fail. IF
        // EXISTS is needed because the other cases don't create it.
        exec(QStringLiteral("../DB/bento.db"), QStringLiteral("DROP TRIGGER IF EXISTS f"));
        // No ReceiptPrinter is set up in this test, so switching printing on is enough to make the
        // ticket fail. The second setting then decides whether the order is stored without a
        // ticket or refused.
        setSettingRow(U("食券の印刷"), c.printing ? 1 : 0);
        setSettingRow(U("食券用紙切れ時の処理"), c.accept ? 1 : 0);
        // Both windows closed, so that the screen opens on window 0 all the same.
        if (c.closer >= 0)
            for (int w : {0, 1})
                ASSERT_TRUE(DBBento::setOrderClose(int(midnight()), w, c.closer, 0, false));
        // The trigger aborts any insert into the order table, so the store fails inside the
        // database while the screen's own checks have all passed.
        if (c.failStore)
            exec(QStringLiteral("../DB/bento.db"),
                QStringLiteral("CREATE TRIGGER f BEFORE INSERT ON [order] "
                               "BEGIN SELECT RAISE(ABORT, 'forced failure'); END"));
        HxClock::set(QDateTime(kToday, c.openAt));
        open();
        if (c.tapFirst) {
            tap(QStringLiteral("2000"));
            ASSERT_EQ(access->selection(), QStringList{"2000"});
        }
        // The tap that chose 2000 has sounded already; without clearing, its kTouchOK would stand
        // in front of the sounds expected from the act.
        root.clearCalls();
        if (c.identifyAt.isValid()) {
            // The clock moves while the screen stays open. This is how a window that was open at
            // the choice is found closed at the identification: chosen at 10:30, still within the
            // end minute, and identified at 10:31.
            HxClock::set(QDateTime(kToday, c.identifyAt));
            if (c.ret)
                yamada();
            else
                identify(false, c.auth == 0 ? 0 : 9, QString(), c.auth);
        } else {
            vellum.touch(QStringLiteral("2000"));
        }
        if (c.drawn) {
            const SentRequest r = next();
            EXPECT_EQ(r.steps.mid(0, 2), (QStringList{"New", "Clear"}));
            // Copy is forbidden just for a drawing with a box. Saving that picture would carry the
            // box and its untouchable items into later partial redraws. The unregistered
            // employee's drawing has no box and so may save its copy.
            EXPECT_FALSE(r.steps.contains(QStringLiteral("Copy"))
                && !c.box.isEmpty()) << "a box keeps the saved copy";
            EXPECT_EQ(boxOf(r), c.box);
            EXPECT_EQ(access->active(), c.box.isEmpty());
            if (!c.box.isEmpty()) {
                EXPECT_TRUE(access->closeTimerRunning());
                EXPECT_FALSE(r.withId(QStringLiteral("2000"))) << "items take no touch under a box";
                EXPECT_FALSE(r.withId(QStringLiteral("CheckCancel")));
                EXPECT_TRUE(r.withId(QStringLiteral("Back")));
            }
        } else {
            expectNothingDrawn();
        }
        EXPECT_EQ(beeps(), c.beeps);
        // The choice can survive only if one was made. In "identified in a closed window"
        // keepsSelection is set but nothing was tapped first, so the empty list is expected.
        EXPECT_EQ(access->selection(),
            c.keepsSelection && c.tapFirst ? QStringList{"2000"} : QStringList{});
        EXPECT_EQ(orders().size(), c.orders);
        delete board.screen;
        board.screen = nullptr;
    }
}

TEST_F(Form2BentoTest, AroundMidnightADayThatHasEndedTakesNoOrder)
{
    ReceiptPrinter printer(root.path(QStringLiteral("/dev/usb/lp0")));
    ASSERT_TRUE(printer.ok());
    setSettingRow(U("食券の印刷"), 1);
    setSettingRow(U("弁当締切前データ送信"), 1);
    // A window open all day: only the change of day can close it.
    setWindow(2, 0, 23 * 60 + 59);
    addBento(QStringLiteral("2200"), 2, 0, 521, U("夜食"));
    // The screen keeps the day it was opened on, or the one picked in the calendar, and the
    // identification checks that day against the clock. Window 2 ends at 23:59 and its last minute
    // counts whole, so 23:59:59 is still accepted and ten seconds after midnight is not.
    struct Case {
        const char* name;
        QDateTime openAt; // the screen opens on window 2, open all day
        bool pickToday; // the calendar picks today's date before the identification
        QDateTime identifyAt;
        bool refused;
        // Read only for accepted orders; the refused cases store nothing, so their 0 has no
        // effect.
        int orderDay; // the day the orders are for, from today
    };
    const Case cases[] = {
        {"yesterday's screen before midnight", at(23, 59, 50, -1), false, at(23, 59, 59, -1), false,
            -1},
        {"yesterday's screen ten seconds after midnight", at(23, 59, 50, -1), false, at(0, 0, 10),
            true, 0},
        {"yesterday's screen an hour after midnight", at(23, 59, 50, -1), false, at(1, 0), true, 0},
        {"today's screen ten seconds after midnight", at(0, 0, 5), false, at(0, 0, 10), false, 0},
        {"today picked on yesterday's calendar", at(23, 59, 0, -1), true, at(0, 0, 10), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("../DB/bento.db"), QStringLiteral("DELETE FROM [order]"));
        exec(QStringLiteral("../DB/dakoku.db"), QStringLiteral("DELETE FROM dakoku"));
        HxClock::set(c.openAt);
        open();
        // Shortly before and after midnight windows 0 and 1 are both outside their hours, so the
        // screen opens on window 2 by itself and no tab needs to be tapped.
        ASSERT_EQ(access->currentPage(), 2);
        if (c.pickToday) {
            tap(QStringLiteral("Calendar"));
            tap(kToday.toString(QStringLiteral("yyyyMMdd")));
            ASSERT_EQ(access->orderDate(), midnight());
        }
        tap(QStringLiteral("2200"));
        ASSERT_EQ(access->selection(), QStringList{"2200"});
        root.clearCalls();
        HxClock::set(c.identifyAt);
        SentRequest r;
        // The drawing is awaited inside the measured step. The ticket is tried before the box is
        // drawn, as the box reports its outcome, so once the box has arrived the ticket's bytes
        // belong to this step.
        const QByteArray printed = bytesPrintedBy(printer, [&] {
            yamada();
            r = next();
        });
        if (c.refused) {
            EXPECT_EQ(
                boxOf(r), (QStringList{U("締切"), U("受付時間3は締切時間を"), U("過ぎました")}));
            EXPECT_EQ(beeps(), (QStringList{kBuzzerOK, kTouchNG}));
            EXPECT_TRUE(printed.isEmpty()) << "no ticket for a refused order";
            EXPECT_TRUE(orders().isEmpty());
            EXPECT_TRUE(stamps().isEmpty());
            EXPECT_TRUE(access->selection().isEmpty());
        } else {
            EXPECT_EQ(boxOf(r), (QStringList{U("受付"), U("山田さんの"), U("弁当を受付けました")}));
            EXPECT_FALSE(printed.isEmpty());
            const QList<QStringList> stored = orders();
            ASSERT_EQ(stored.size(), 1);
            EXPECT_EQ(stored.at(0).value(1), n(midnight(c.orderDay)));
            EXPECT_EQ(stamps().size(), 1);
        }
        delete board.screen;
        board.screen = nullptr;
    }
}

TEST_F(Form2BentoTest, AnIdentificationWithNothingChosenBeepsAndShowsNothing)
{
    open();
    root.clearCalls();
    yamada();
    expectNothingDrawn();
    EXPECT_EQ(beeps(), QStringList{kBuzzerOK});
    EXPECT_TRUE(orders().isEmpty());
}

TEST_F(Form2BentoTest, OrdersAreStoredInMenuOrderWithTheirFlags)
{
    ReceiptPrinter printer(root.path(QStringLiteral("/dev/usb/lp0")));
    ASSERT_TRUE(printer.ok());
    struct Case {
        const char* name;
        bool printing;
        bool early;
    };
    const Case cases[] = {
        {"plain", false, false},
        {"ticket printed", true, false},
        {"early send", false, true},
        {"ticket and early send", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("../DB/bento.db"), QStringLiteral("DELETE FROM [order]"));
        exec(QStringLiteral("../DB/dakoku.db"), QStringLiteral("DELETE FROM dakoku"));
        setSettingRow(U("食券の印刷"), c.printing ? 1 : 0);
        setSettingRow(U("弁当締切前データ送信"), c.early ? 1 : 0);
        HxClock::set(at(9, 0));
        open();
        // Tapped as 2003, 2000, 2001 and expected in the table as 2001, 2000, 2003. That is
        // neither the order of the taps nor that of the codes, so a store that followed either
        // would be caught.
        for (const char* code : {"2003", "2000", "2001"})
            tap(QString::fromLatin1(code));
        // More than five minutes pass between opening and identification, so the times stored show
        // which moment was taken: it must be that of the identification.
        HxClock::set(at(9, 5, 7));
        yamada();
        EXPECT_EQ(boxOf(next()), (QStringList{U("受付"), U("山田さんの"), U("弁当を受付けました")}));
        const qint64 t = at(9, 5, 7).toSecsSinceEpoch();
        const QString print = c.printing ? n(t) : QStringLiteral("0");
        const QString dakoku = c.early ? n(t) : QStringLiteral("0");
        const QString d = n(midnight());
        // A row reads: code, midnight of the order's day, window, place, employee, the item's
        // kubun, time of the order, time of the ticket or 0, a field that stays 0 here, and time
        // of the early stamp or 0.
        EXPECT_EQ(orders(),
            (QList<QStringList>{{"2001", d, "0", "1", "7", "502", n(t), print, "0", dakoku},
                {"2000", d, "0", "0", "7", "501", n(t), print, "0", dakoku},
                {"2003", d, "0", "3", "7", "504", n(t), print, "0", dakoku}}));
        // A stamp has the employee, the time it was inserted, the day, the time it stands for and
        // the kubun. For an order of today the second and the fourth are the same moment.
        if (c.early)
            EXPECT_EQ(stamps(),
                (QList<QStringList>{{"7", n(t), d, n(t), "502", " ", "0"},
                    {"7", n(t), d, n(t), "501", " ", "0"}, {"7", n(t), d, n(t), "504", " ", "0"}}));
        else
            EXPECT_TRUE(stamps().isEmpty());
        EXPECT_TRUE(access->selection().isEmpty());
        delete board.screen;
        board.screen = nullptr;
    }
}

TEST_F(Form2BentoTest, EarlyStampsOfALaterDayStandAtItsMidnightInsertedNow)
{
    setSettingRow(U("弁当締切前データ送信"), 1);
    // Outside every window of today: a later day ignores today's times.
    HxClock::set(at(15, 0));
    open();
    tap(QStringLiteral("Calendar"));
    vellum.touch(kToday.addDays(2).toString(QStringLiteral("yyyyMMdd")));
    SentRequest r = next();
    EXPECT_TRUE(textAt(r, U("03月12日分")));
    tap(QStringLiteral("2004"));
    yamada();
    EXPECT_EQ(boxOf(next()), (QStringList{U("受付"), U("山田さんの"), U("弁当を受付けました")}));
    // The order is made at 15:00 on the 10th for the 12th. The order row and the stamp's insert
    // time carry 15:00 of the 10th, while the stamp's day and time are both midnight of the 12th,
    // since the current time doesn't belong to that day.
    const qint64 t = at(15, 0).toSecsSinceEpoch();
    const QString later = n(midnight(2));
    EXPECT_EQ(orders(),
        (QList<QStringList>{{"2004", later, "0", "4", "7", "505", n(t), "0", "0", n(t)}}));
    EXPECT_EQ(stamps(), (QList<QStringList>{{"7", n(t), later, later, "505", " ", "0"}}));
}

TEST_F(Form2BentoTest, IdentificationsUnderTheBoxAreIgnoredUntilItCloses)
{
    open();
    tap(QStringLiteral("2000"));
    yamada();
    EXPECT_FALSE(boxOf(next()).isEmpty());
    root.clearCalls();
    // Another employee while the confirmation is shown, and a tap on an item.
    identify(true, 8, U("佐藤"));
    vellum.touch(QStringLiteral("2001"));
    expectNothingDrawn();
    EXPECT_EQ(beeps(), QStringList{kTouchOK}) << "the display client's own beep only";
    EXPECT_EQ(orders().size(), 1);
    // The box closes by itself after its 3 s.
    const SentRequest r = next();
    EXPECT_TRUE(boxOf(r).isEmpty());
    EXPECT_EQ(r.steps.mid(r.steps.size() - 2), (QStringList{"Copy", "Flash"}));
    EXPECT_TRUE(access->active());
    EXPECT_TRUE(r.withId(QStringLiteral("2001")));
    tap(QStringLiteral("2001"));
    identify(true, 8, U("佐藤"));
    EXPECT_EQ(boxOf(next()), (QStringList{U("受付"), U("佐藤さんの"), U("弁当を受付けました")}));
    // The two ignored acts under the box left nothing behind: the second order holds just the item
    // tapped after closing, and with the first it makes two rows.
    EXPECT_EQ(orders().size(), 2);
}

TEST_F(Form2BentoTest, AStoreFailingOnTheSecondItemKeepsNothingAndTheRetryStoresOneSet)
{
    struct Case {
        const char* name;
        const char* file;
        const char* trigger;
    };
    // 2001 is written before 2000, so both triggers let the first row through and fail on the
    // second. In the second case the order rows are in another database file than the failing
    // stamp and must be taken back as well.
    const Case cases[] = {
        {"the second order row", "../DB/bento.db",
            "CREATE TRIGGER f BEFORE INSERT ON [order] WHEN NEW.button_code = '2000' "
            "BEGIN SELECT RAISE(ABORT, 'forced failure'); END"},
        {"the second stamp", "../DB/dakoku.db",
            "CREATE TRIGGER f BEFORE INSERT ON dakoku WHEN NEW.kubun = 501 "
            "BEGIN SELECT RAISE(ABORT, 'forced failure'); END"},
    };
    // Without the early send no stamps are written, and the trigger on dakoku would have nothing
    // to stop.
    setSettingRow(U("弁当締切前データ送信"), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("../DB/bento.db"), QStringLiteral("DELETE FROM [order]"));
        exec(QStringLiteral("../DB/dakoku.db"), QStringLiteral("DELETE FROM dakoku"));
        exec(QString::fromLatin1(c.file), QString::fromLatin1(c.trigger));
        open();
        tap(QStringLiteral("2000"));
        tap(QStringLiteral("2001"));
        yamada();
        EXPECT_EQ(boxOf(next()),
            (QStringList{U("受付"), U("注文の受付に失敗しました"),
                U("もう一度、注文処理を行なってください")}));
        EXPECT_TRUE(orders().isEmpty());
        EXPECT_TRUE(stamps().isEmpty());
        // After a failed store the choice stays, in the order tapped, so that the employee can
        // identify again without choosing anew. The retry below relies on it and taps no item.
        EXPECT_EQ(access->selection(), (QStringList{"2000", "2001"}));

        exec(QString::fromLatin1(c.file), QStringLiteral("DROP TRIGGER f"));
        // An identification is ignored while the box is up, so it has to close before the retry.
        // The next() after it takes the drawing of the closing; left waiting, that drawing would
        // be mistaken for the retry's confirmation.
        access->closeBoxNow();
        next();
        // The retry gets a time of its own, so the rows checked below can't be leftovers of the
        // failed attempt at 9:00.
        HxClock::set(at(9, 2));
        yamada();
        EXPECT_EQ(boxOf(next()).value(2), U("弁当を受付けました"));
        const QString t = n(at(9, 2).toSecsSinceEpoch());
        const QList<QStringList> stored = orders();
        ASSERT_EQ(stored.size(), 2);
        EXPECT_EQ(stored.at(0).mid(0, 1), QStringList{"2001"});
        EXPECT_EQ(stored.at(1).mid(0, 1), QStringList{"2000"});
        for (const QStringList& o : stored)
            EXPECT_EQ(o.value(9), t) << "marked stamped by its stamp";
        const QList<QStringList> s = stamps();
        ASSERT_EQ(s.size(), 2);
        for (const QStringList& st : s)
            EXPECT_EQ(st.value(1), t);
        delete board.screen;
        board.screen = nullptr;
        HxClock::set(at(9, 0));
    }
}

TEST_F(Form2BentoTest, TheCalendarPicksTheOrderDayAndBackKeepsIt)
{
    open();
    tap(QStringLiteral("2000"));
    SentRequest r = tap(QStringLiteral("Calendar"));
    EXPECT_EQ(access->mode(), int(Form2Bento::Calendar));
    EXPECT_FALSE(access->active());
    ASSERT_TRUE(access->calendar());
    EXPECT_EQ(r.items.first().filename, U("../Parts/カレンダー/背景.png"));
    EXPECT_EQ(box(r.withId(QStringLiteral("Left"))), QList<int>({238, 36, 40, 40}));
    EXPECT_EQ(box(r.withId(QStringLiteral("Right"))), QList<int>({520, 36, 40, 40}));
    EXPECT_EQ(box(r.withId(QStringLiteral("Back"))), QList<int>({680, 32, 84, 51}));
    EXPECT_TRUE(textAt(r, U("2026年03月")));
    // Today (row 2, Tuesday) and the next seven days (弁当受付日数 7).
    const SentItem* today = r.withId(QStringLiteral("20260310"));
    // March 2026 begins on a Sunday. With Sunday as column 0, Tuesday the 10th is in column 2, x =
    // 2 * 107 + 27 = 241; with the first week counted as row 1 it is in row 2, y = 2 * 54 + 125 =
    // 233.
    EXPECT_EQ(box(today), QList<int>({2 * 107 + 27, 2 * 54 + 125, 105, 52}));
    EXPECT_EQ(today->filename, U("../Parts/カレンダー/背景黄.png"));
    EXPECT_EQ(r.withId(QStringLiteral("20260317"))->filename, U("../Parts/カレンダー/背景桃.png"));
    // The last day that can be picked is 10 + 7 = 17. Days outside the range lose their id and so
    // their touch, but their number is still drawn, as the text of the 9th below shows.
    EXPECT_FALSE(r.withId(QStringLiteral("20260318")));
    EXPECT_FALSE(r.withId(QStringLiteral("20260309")));
    const SentItem* ninth = textAt(r, QStringLiteral("9"));
    ASSERT_TRUE(ninth);
    EXPECT_EQ(ninth->label.r, QStringLiteral("133"));

    // Months: the next one only; a step beyond sounds NG and draws nothing.
    r = tap(QStringLiteral("Right"));
    EXPECT_TRUE(textAt(r, U("2026年04月")));
    root.clearCalls();
    vellum.touch(QStringLiteral("Right"));
    expectNothingDrawn();
    EXPECT_EQ(beeps(), (QStringList{kTouchOK, kTouchNG}));
    r = tap(QStringLiteral("Left"));
    EXPECT_TRUE(textAt(r, U("2026年03月")));
    root.clearCalls();
    vellum.touch(QStringLiteral("Left"));
    expectNothingDrawn();
    EXPECT_EQ(beeps(), (QStringList{kTouchOK, kTouchNG}));
    // An identification meanwhile is not taken.
    root.clearCalls();
    yamada();
    expectNothingDrawn();
    // Under the calendar an identification gets no sound at all, unlike one on the ordering screen
    // with nothing chosen, which still gives kBuzzerOK.
    EXPECT_TRUE(beeps().isEmpty());

    // Back: the ordering screen again, the day unchanged.
    r = tap(QStringLiteral("Back"));
    EXPECT_TRUE(board.moves.isEmpty()) << "the calendar's Back is not the screen's";
    EXPECT_EQ(access->mode(), int(Form2Bento::Ordering));
    EXPECT_TRUE(access->active());
    EXPECT_EQ(access->orderDate(), midnight());
    EXPECT_TRUE(textAt(r, U("03月10日分")));

    // Opened again it shows the month last shown; a pick sets the day.
    r = tap(QStringLiteral("Calendar"));
    EXPECT_TRUE(textAt(r, U("2026年03月")));
    vellum.touch(QStringLiteral("Page1"));
    expectNothingDrawn();
    EXPECT_EQ(access->currentPage(), 0) << "the screen's tabs sleep under the calendar";
    // Picking a day closes the calendar and draws the ordering screen again. The item chosen
    // before the calendar was opened is dropped with it, so a choice can't be carried over to
    // another day.
    r = tap(QStringLiteral("20260313"));
    EXPECT_EQ(access->orderDate(), midnight(3));
    EXPECT_TRUE(textAt(r, U("03月13日分")));
    EXPECT_EQ(access->currentPage(), 0);
    EXPECT_TRUE(access->selection().isEmpty());
    // The calendar object outlives the pick and is merely put to sleep, so it can still be asked
    // here.
    EXPECT_FALSE(access->calendar()->isActive());
    // A later day: every window open, whatever its close marker says.
    EXPECT_TRUE(r.withId(QStringLiteral("Page1")));
    EXPECT_FALSE(access->currentPageClosed());
}

TEST_F(Form2BentoTest, BackReturnsToTheClockScreen)
{
    open();
    vellum.touch(QStringLiteral("Back"));
    // The screen is gone once Back has been handled, so the test waits on the switchboard's record
    // and not on a drawing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !board.moves.isEmpty(); }, kPatienceMs));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});
    EXPECT_EQ(board.screen, nullptr);
}
