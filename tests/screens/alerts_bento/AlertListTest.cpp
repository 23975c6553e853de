// The two alert lists on the screen test bed: what they draw, paging with
// its refused ends, names cut to their columns, Back by groups, and the
// refusals before a printout.
#include "AlertListRules.h"
#include "AlertScreenSupport.h"
#include "LogCapture.h"

using namespace alerttest;

// Walks each list from its first page to its last. A refused page turn must draw nothing and sound
// OK for the touch, then NG for the refusal; an accepted one must redraw with the next rows.
TEST_F(AlertScreenTest, ListsPageByTenAndRefuseToPagePastEitherEnd)
{
    // The row counts run from the first page to the last. No alerts still means one page, an empty
    // one, so 0 maps to {0}; 10 alerts fill one page exactly and 11 open a second with a single
    // row.
    struct Case {
        int alerts;
        QList<int> rowsPerPage;
    };
    const Case cases[] = {
        {0, {0}},
        {10, {10}},
        {11, {10, 1}},
        {25, {10, 10, 5}},
    };
    for (const Case& c : cases) {
        for (bool groupList : {true, false}) {
            SCOPED_TRACE(std::to_string(c.alerts) + (groupList ? " group" : " person"));
            clearAlerts();
            addAlerts(7, c.alerts);
            // A new capture for each run, so the log checks at the end judge this list's lines
            // only.
            LogCapture log;
            SentRequest r = groupList ? openGroup(QStringLiteral("-1")) : openPerson(QStringLiteral("7"));
            QObject* screen = board.screen;
            EXPECT_EQ(rowsOf(r).size(), c.rowsPerPage.first());
            // Newest first.
            if (c.alerts > 0)
                EXPECT_TRUE(rowsOf(r).first().contains(QStringLiteral("alert %1").arg(c.alerts - 1)));
            // The recorded calls are cleared before the touch, so beeps() holds the sounds of this
            // touch alone.
            root.clearCalls();
            vellum.touch(QStringLiteral("Act_Up"));
            expectNothingDrawn();
            EXPECT_EQ(beeps(), (QStringList{kTouchOK, kTouchNG}));
            for (int p = 1; p < c.rowsPerPage.size(); ++p) {
                r = tap(QStringLiteral("Act_Down"));
                // A page turn starts with Clear and Past, where the first drawing of a screen
                // starts with New and Clear.
                EXPECT_EQ(r.steps.mid(0, 2), (QStringList{"Clear", "Past"}));
                EXPECT_EQ(r.steps.last(), QStringLiteral("Flash"));
                EXPECT_EQ(rowsOf(r).size(), c.rowsPerPage.at(p)) << "page " << p;
            }
            root.clearCalls();
            // The loop has left the list on its last page, so Down is refused here. With a single
            // page this is the same page that refused Up.
            vellum.touch(QStringLiteral("Act_Down"));
            expectNothingDrawn();
            EXPECT_EQ(beeps(), (QStringList{kTouchOK, kTouchNG}));
            if (c.rowsPerPage.size() > 1) {
                r = tap(QStringLiteral("Act_Up"));
                // Only the last page can be short, so one step back from it shows ten rows in
                // every case.
                EXPECT_EQ(rowsOf(r).size(), 10);
            }
            // A short last page is normal: a debug line, no error.
            for (const QByteArray& l : log.syslogLines())
                EXPECT_FALSE(QString::fromUtf8(l).contains(U("範囲外"))) << l.constData();
            // The debug line is expected just when the last page is not full: for 0, 11 and 25
            // alerts, but not for 10. The case of 0 needs its own term, because 0 % 10 is 0 as
            // well.
            EXPECT_EQ(!log.stderrLines().filter(U("<DBG>")).filter(U("範囲外 pos:")).isEmpty(),
                c.alerts % 10 != 0 || c.alerts == 0);
            delete screen;
            board.screen = nullptr;
        }
    }
}

TEST_F(AlertScreenTest, TheGroupListDrawsItsRowsNamesAndButtons)
{
    // Both names are wider than the name column. Nine full-width characters take 18 columns and
    // are cut to five characters; twelve Latin letters are cut to ten.
    masterrows::addEmployee(9, U("長い名前の社員さん"), 1, QStringLiteral("0102030405060710"));
    masterrows::addEmployee(10, QStringLiteral("ABCDEFGHIJKL"), 1, QStringLiteral("0102030405060711"));
    ASSERT_TRUE(DBAlert::setAlert(9, 1, 1, 1, 0, U("結果のアラート"), received(3)));
    ASSERT_TRUE(DBAlert::setAlert(10, 1, 1, 1, 2, U("予防のアラート"), received(2)));
    // Employee 8 belongs to another group, so this alert, although the oldest of three, must not
    // appear in group 1's list at all.
    ASSERT_TRUE(DBAlert::setAlert(8, 1, 1, 1, 1, U("他の部署"), received(1)));
    const SentRequest r = openGroup(QStringLiteral("1"));
    EXPECT_EQ(r.steps.mid(0, 2), (QStringList{"New", "Clear"}));
    EXPECT_TRUE(r.steps.contains(QStringLiteral("Copy")));
    const SentItem& bg = r.items.first();
    EXPECT_EQ(bg.filename, U("../Parts/アラート/アラートグループ_背景.png"));
    EXPECT_EQ(bg.label.text, U("グループ別アラート一覧"));
    EXPECT_EQ(QList<int>({bg.label.x, bg.label.y}), QList<int>({70, 25}));
    EXPECT_EQ(bg.label.px, QStringLiteral("22"));
    // Each caption is paired with the x of its column; they share one baseline at y 90.
    for (const auto& caption : {std::make_pair("氏名", 76), std::make_pair("受信日", 140),
             std::make_pair("分類", 270), std::make_pair("アラートメッセージ", 310)}) {
        const SentItem* c = textAt(r, U(caption.first));
        // textAt gives a null pointer when the text was not drawn, so this has to stop the test
        // before the fields are read. The pointer refers to an item of the request, which must
        // stay alive meanwhile.
        ASSERT_TRUE(c) << caption.first;
        EXPECT_EQ(QList<int>({c->label.x, c->label.y}), QList<int>({caption.second, 90}));
        EXPECT_EQ(c->label.r, QStringLiteral("255"));
    }
    const SentItem* name = textAt(r, U("総務部"));
    ASSERT_TRUE(name);
    EXPECT_EQ(QList<int>({name->label.x, name->label.y}), QList<int>({530, 435}));
    const SentItem* print = r.withId(QStringLiteral("Print"));
    ASSERT_TRUE(print);
    EXPECT_EQ(QList<int>({print->x, print->y, print->w, print->h}), QList<int>({600, 14, 82, 51}));
    EXPECT_EQ(print->filename, U("../Parts/右上ボタン/印刷戻る.png")) << "groups exist: back to them";
    EXPECT_TRUE(r.withId(QStringLiteral("Back")));
    EXPECT_TRUE(r.withId(QStringLiteral("Act_Up")));
    EXPECT_TRUE(r.withId(QStringLiteral("Act_Down")));

    // Group 1's two alerts, newest first: names cut to 10 columns.
    EXPECT_EQ(rowsOf(r),
        (QList<QStringList>{{U("長い名前の"), U("03-04 (水)"), U("結果のアラート")},
            {QStringLiteral("ABCDEFGHIJ"), U("03-03 (火)"), U("予防のアラート")}}));
    const SentItem* firstName = textAt(r, U("長い名前の"));
    EXPECT_EQ(QList<int>({firstName->label.x, firstName->label.y}), QList<int>({76, 122}));
    EXPECT_EQ(firstName->label.margin, QStringLiteral("1"));
    EXPECT_EQ(QStringList({firstName->label.r, firstName->label.g, firstName->label.b}),
        QStringList({"170", "35", "95"}));
    EXPECT_EQ(textAt(r, U("03-03 (火)"))->label.x, 140);
    EXPECT_EQ(textAt(r, U("予防のアラート"))->label.x, 310);
    QStringList icons;
    for (const SentItem& i : r.items)
        if (i.filename.contains(U("アイコン"))) {
            icons << i.filename;
            EXPECT_EQ(i.x, 256);
            EXPECT_FALSE(i.hasSize);
            EXPECT_TRUE(i.id.isEmpty());
        }
    // The icon follows the alert's kind: 0 draws 結果 and 2 draws 予防. The order is that of the rows,
    // newest first.
    EXPECT_EQ(icons, (QStringList{U("../Parts/アラート/結果アイコン.png"), U("../Parts/アラート/予防アイコン.png")}));
}

TEST_F(AlertScreenTest, AllGroupsListsEveryAlertAlsoOfEmployeesMissingFromTheMaster)
{
    ASSERT_TRUE(DBAlert::setAlert(7, 1, 1, 1, 0, U("山田へ"), received(2)));
    // No employee 99 is added to the master here, so a list built from master rows alone would
    // lose this alert.
    ASSERT_TRUE(DBAlert::setAlert(99, 1, 1, 1, 0, U("退職者へ"), received(1)));
    const SentRequest r = openGroup(QStringLiteral("-1"));
    EXPECT_TRUE(textAt(r, U("全グループ")));
    const QList<QStringList> rows = rowsOf(r);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).first(), U("山田"));
    // The row has two cells instead of three: the missing name leaves no text item, and the date
    // moves up to first place.
    EXPECT_EQ(rows.at(1), (QStringList{U("03-02 (月)"), U("退職者へ")})) << "no name drawn";
}

TEST_F(AlertScreenTest, ThePersonListDrawsItsRowsAndANameThatFits)
{
    // The third argument is the kind given to the alerts, here 0.
    addAlerts(7, 1, 0);
    SentRequest r = openPerson(QStringLiteral("7"));
    EXPECT_EQ(r.items.first().filename, U("../Parts/アラート/アラート個人_背景.png"));
    EXPECT_EQ(r.items.first().label.text, U("個人別アラート一覧"));
    EXPECT_EQ(textAt(r, U("受信日"))->label.x, 30);
    EXPECT_EQ(textAt(r, U("分類"))->label.x, 160);
    EXPECT_EQ(textAt(r, U("アラートメッセージ"))->label.x, 200);
    EXPECT_EQ(r.withId(QStringLiteral("Print"))->filename, U("../Parts/右上ボタン/印刷終了.png"));
    // The person's rows carry no name cell, since the whole list belongs to one employee.
    EXPECT_EQ(rowsOf(r), (QList<QStringList>{{U("03-01 (日)"), QStringLiteral("alert 0")}}));
    EXPECT_EQ(textAt(r, U("03-01 (日)"))->label.x, 30);
    EXPECT_EQ(textAt(r, QStringLiteral("alert 0"))->label.x, 205);
    for (const SentItem& i : r.items)
        if (i.filename.contains(U("アイコン")))
            EXPECT_EQ(QList<int>({i.x, i.y}), QList<int>({150, 119}));
    delete board.screen;
    board.screen = nullptr;

    // The name's size and height depend on its width. Ten full-width characters are 20 columns and
    // stay at 22 px and y 436; one more Latin letter makes 21 columns, which drops to 18 px and y
    // 438. An employee without a card, or without a master row, is shown by number, padded to nine
    // digits.
    struct Case {
        const char* name; // empty: no master row
        const char* card;
        const char* shown;
        int y;
        const char* px;
    };
    const Case cases[] = {
        {"あいうえおかきくけこ", "0102030405060720", "あいうえおかきくけこ", 436, "22"},
        {"あいうえおかきくけこA", "0102030405060721", "あいうえおかきくけこA", 438, "18"},
        {"カード無し", "", "000000021", 436, "22"},
        {"", "", "000000021", 436, "22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Both rows of the previous case are removed first, so a case with an empty name really
        // has no master row.
        masterrows::exec(QStringLiteral("DELETE FROM master WHERE user_id = 21"));
        masterrows::exec(QStringLiteral("DELETE FROM card WHERE user_id = 21"));
        if (*c.name)
            masterrows::addEmployee(21, U(c.name), 1, QString::fromLatin1(c.card));
        r = openPerson(QStringLiteral("21"));
        const SentItem* name = textAt(r, U(c.shown));
        ASSERT_TRUE(name);
        EXPECT_EQ(QList<int>({name->label.x, name->label.y}), QList<int>({640, c.y}));
        EXPECT_EQ(name->label.px, QString::fromLatin1(c.px));
        EXPECT_EQ(name->label.margin, QStringLiteral("1"));
        delete board.screen;
        board.screen = nullptr;
    }
}

// The destination of Back depends on the list and on the group table: the group list returns to
// the choice while groups exist, while the person's list goes to the clock even then.
TEST_F(AlertScreenTest, BackLeadsToTheGroupChoiceWhileGroupsExistElseToTheClock)
{
    openGroup(QStringLiteral("1"));
    vellum.touch(QStringLiteral("Back"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !board.moves.isEmpty(); }, kPatienceMs));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToShokai 17 AlertGroup ")});

    // The board keeps adding moves, so the list is emptied before each touch; otherwise the wait
    // would end at once on the old entry.
    board.moves.clear();
    openPerson(QStringLiteral("7"));
    vellum.touch(QStringLiteral("Back"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !board.moves.isEmpty(); }, kPatienceMs));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});

    // With no groups left there is no choice to return to, so the button's picture changes along
    // with the destination.
    masterrows::exec(QStringLiteral("DELETE FROM user_group"));
    board.moves.clear();
    const SentRequest r = openGroup(QStringLiteral("-1"));
    EXPECT_EQ(r.withId(QStringLiteral("Print"))->filename, U("../Parts/右上ボタン/印刷終了.png"));
    vellum.touch(QStringLiteral("Back"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !board.moves.isEmpty(); }, kPatienceMs));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});
}

TEST_F(AlertScreenTest, PrintingIsRefusedInOrderAndBackSleepsUnderTheBox)
{
    struct Case {
        bool person;
        bool permitted;
        int alerts;
        QString box;
        QStringList beeps;
        QString answer;
    };
    // The first row breaks both conditions, no permission and no alerts, and expects the
    // permission box, which fixes the order of the checks. Refusals add the NG sound and are
    // closed by Pop_Err; the question sounds only OK and is answered here with Pop_No, so nothing
    // gets printed.
    const Case cases[] = {
        {false, false, 0, U("印刷は許可されていません"), {kTouchOK, kTouchNG}, QStringLiteral("Pop_Err")},
        {true, false, 3, U("印刷は許可されていません"), {kTouchOK, kTouchNG}, QStringLiteral("Pop_Err")},
        {false, true, 0, U("印刷できるデータがありません"), {kTouchOK, kTouchNG}, QStringLiteral("Pop_Err")},
        {true, true, 0, U("印刷できるデータがありません"), {kTouchOK, kTouchNG}, QStringLiteral("Pop_Err")},
        {false, true, 3, U("印刷しますか？"), {kTouchOK}, QStringLiteral("Pop_No")},
        {true, true, 3, U("印刷しますか？"), {kTouchOK}, QStringLiteral("Pop_No")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.toStdString() + (c.person ? " person" : " group"));
        clearAlerts();
        addAlerts(7, c.alerts);
        setSettingRow(U("アラート照会印刷"), c.permitted ? 1 : 0);
        c.person ? openPerson(QStringLiteral("7")) : openGroup(QStringLiteral("1"));
        QObject* screen = board.screen;
        root.clearCalls();
        // The list drawn asleep, then the box over it.
        const SentRequest r = tap(QStringLiteral("Print"), 2);
        EXPECT_EQ(beeps(), c.beeps);
        EXPECT_TRUE(textAt(r, c.box));
        // While the box is open the list's own buttons are sent without their ids, leaving the
        // box's button as the one to answer.
        EXPECT_FALSE(r.withId(QStringLiteral("Print")));
        EXPECT_FALSE(r.withId(QStringLiteral("Act_Down")));
        EXPECT_TRUE(r.withId(c.answer)) << "the box's button";
        EXPECT_TRUE(r.steps.contains(QStringLiteral("FadeIn")));
        // The screen's own flag must agree with what was drawn: inactive under the box, active
        // again after the answer.
        EXPECT_FALSE(c.person ? AlertListTestAccess::active(person) : AlertListTestAccess::active(group));
        // Back is not taken while the box is open.
        vellum.touch(QStringLiteral("Back"));
        expectNothingDrawn();
        EXPECT_TRUE(board.moves.isEmpty());
        // The answer draws the list anew, live.
        const SentRequest again = tap(c.answer, 2);
        EXPECT_TRUE(again.withId(QStringLiteral("Print")));
        EXPECT_TRUE(c.person ? AlertListTestAccess::active(person) : AlertListTestAccess::active(group));
        delete screen;
        board.screen = nullptr;
    }
}

// Checks the rules directly, without a screen or a database.
TEST(AlertListRules, PagesAndPrintedFields)
{
    struct Page {
        int length, pageMax;
    };
    // pageMax is the index of the last page, not the number of pages: 10 alerts give 0, 11 give 1,
    // and an empty list gives 0 rather than -1.
    for (const Page& p : {Page{0, 0}, Page{1, 0}, Page{10, 0}, Page{11, 1}, Page{20, 1}, Page{21, 2}, Page{25, 2}})
        EXPECT_EQ(AlertListRules::pageMax(p.length), p.pageMax) << p.length;
    // turnPage takes the button, the current page and the last page, and returns the new page. -1
    // means no turn, both at either end and for a button that does not page.
    EXPECT_EQ(AlertListRules::turnPage(QStringLiteral("Act_Up"), 0, 2), -1);
    EXPECT_EQ(AlertListRules::turnPage(QStringLiteral("Act_Down"), 2, 2), -1);
    EXPECT_EQ(AlertListRules::turnPage(QStringLiteral("Act_Down"), 1, 2), 2);
    EXPECT_EQ(AlertListRules::turnPage(QStringLiteral("Act_Up"), 1, 2), 0);
    EXPECT_EQ(AlertListRules::turnPage(QStringLiteral("Other"), 1, 2), -1);
    EXPECT_EQ(AlertListRules::printCheck(false, 0), AlertListRules::NotPermitted) << "permission first";
    EXPECT_EQ(AlertListRules::printCheck(true, 0), AlertListRules::NothingToPrint);
    EXPECT_EQ(AlertListRules::printCheck(true, 1), AlertListRules::Ask);
    // Monday 2026-12-14: one blank before the weekday on screen, none on paper.
    const int monday = int(QDateTime(QDate(2026, 12, 14), QTime(23, 59)).toSecsSinceEpoch());
    EXPECT_EQ(AlertListRules::screenDay(monday), U("12-14 (月)"));
    EXPECT_EQ(AlertListRules::paperDay(monday), U("12-14(月)"));
}
