// The personal work inquiry on the screen test bed, on the settable clock:
// its days and pages for each past-day count, the refused moves, the column
// sets, the cells it draws from the stamps, and the way back.
#include "Form2Kinmu.h"
#include "HxClock.h"
#include "InquiryTestSupport.h"
#include "MasterRows.h"
#include "ScreenText.h"
#include "SettingsScreenSupport.h"

using namespace inquiry;

// Drives Form2Kinmu through touches and reads back the requests it sends: each full redraw arrives
// as two, the background into `bg` and the table into `fg`, and the expectations work on those
// two. The clock, settings, stamps and panel buttons are put in place before open(), so the first
// drawing already reflects them. Moves then go through moveTo() for a redraw, refused() for a
// rejected touch, or pagesUntilRefused() to walk to an end. A test that opens several screens
// calls close() between them.
class Form2KinmuTest : public InquiryScreenTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, so the employee is added with the test bed already up. 1001
        // is also the default user of open().
        InquiryScreenTest::SetUp();
        masterrows::addEmployee(1001, U("青木 一郎"), 1, QStringLiteral("0123456789ABC001"));
    }

    // The screen opened for a user: its background and its table.
    void open(const QString& user = QStringLiteral("1001"))
    {
        // show() stores the new screen in board.screen without deleting the one before, so a
        // second open() needs a close() first.
        show(new Form2Kinmu(&board, user));
    }
    // Pages moved with `id` until refused; the labels of the page reached.
    int pagesUntilRefused(const QString& id)
    {
        // Counts only the moves that drew something. Three pages drawn and then a refusal give 3,
        // and a refusal at once gives 0 with `bg` and `fg` left as they were.
        int n = 0;
        for (;; ++n) {
            root.clearCalls();
            vellum.touch(id);
            QString r;
            const bool done = QTest::qWaitFor(
                [&] {
                    // The NG sound ends the wait with `r` still empty, which is how the loop below
                    // tells a refusal from a page. The calls are cleared before every touch, so an
                    // earlier sound cannot end the walk too soon.
                    if (!root.calls().filter(QStringLiteral("Chirpd 4 ")).isEmpty())
                        return true;
                    r = vellum.nextRequest(10);
                    return !r.isEmpty();
                },
                kPatienceMs);
            if (!done || r.isEmpty())
                break;
            bg = parseRequest(r);
            // The table request follows the background; it has to be taken here, or the next round
            // would read it as the answer to its own touch.
            fg = parseRequest(vellum.nextRequest());
        }
        // The last touch was refused, so no request may be left over from it.
        EXPECT_EQ(vellum.strayBeforeMarker(label), QString());
        return n;
    }
};

namespace
{

QString dayLabel(const QDate& d)
{
    // The expected text comes from ScreenText::dayText, so these tests pin which days appear and
    // not how a day is written.
    return ScreenText::dayText(d);
}

// The labels a page shows for the days `newest` back to `count` days.
QStringList labelsDown(const QDate& oldest, int count)
{
    // Dates run forward from `oldest`, top row first: 19 April with a count of 3 gives 19, 20 and
    // 21 April. A count of 0 gives an empty list, as for a page without days.
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << dayLabel(oldest.addDays(i));
    return out;
}

} // namespace

TEST_F(Form2KinmuTest, DaysAndPagesForEachPastDayCount)
{
    // olderPages and newerPages are counted from the starting page. With 31 past days on 10 April
    // the starting page takes 1 to 10 April, and the 21 days left need three older pages, the last
    // holding 11 March alone.
    struct Case {
        const char* name;
        QDateTime now;
        int pastDays; // INT_MIN: no setting row
        QStringList startLabels;
        int olderPages;
        QStringList oldestLabels;
        int newerPages;
        QStringList newestLabels;
    };
    const QDateTime wed(QDate(2024, 4, 10), QTime(9, 30));
    // From 22 April to 31 May there are 9 + 31 = 40 future days, which fill four pages exactly.
    const QDateTime sunday21(QDate(2024, 4, 21), QTime(12, 0));
    const QDateTime midnight10(QDate(2024, 4, 10), QTime(0, 0));
    const Case cases[] = {
        // 51 future days: page 0 holds 31 May alone in its top row.
        {"31 past days", wed, 31, labelsDown(QDate(2024, 4, 1), 10), 3,
            {dayLabel(QDate(2024, 3, 11))}, 6, {dayLabel(QDate(2024, 5, 31))}},
        {"no past day", wed, 0, {}, 0, {}, 6, {dayLabel(QDate(2024, 5, 31))}},
        {"a negative count", wed, -3, {}, 0, {}, 6, {dayLabel(QDate(2024, 5, 31))}},
        {"no setting row", wed, INT_MIN, {}, 0, {}, 6, {dayLabel(QDate(2024, 5, 31))}},
        // 40 future days: page 0 never shows; page 1 ends with 31 May.
        {"future days a multiple of ten", sunday21, 3, labelsDown(QDate(2024, 4, 19), 3), 0,
            labelsDown(QDate(2024, 4, 19), 3), 4, labelsDown(QDate(2024, 5, 22), 10)},
        // Opened at midnight: today once, at the bottom of the starting page.
        {"opened at 00:00:00", midnight10, 2, labelsDown(QDate(2024, 4, 9), 2), 0,
            labelsDown(QDate(2024, 4, 9), 2), 6, {dayLabel(QDate(2024, 5, 31))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setClock(c.now);
        // INT_MIN removes the row instead of storing a number; the screen must then behave as with
        // a count of 0.
        if (c.pastDays == INT_MIN)
            dropSettingRow(U("データ照会日数"));
        else
            setSettingRow(U("データ照会日数"), c.pastDays);
        open();
        EXPECT_EQ(rowLabelsOf(fg), c.startLabels);
        // An empty row has neither date nor cells.
        EXPECT_EQ(cellsOf(fg).size(), 10 * c.startLabels.size());

        EXPECT_EQ(pagesUntilRefused(QStringLiteral("Act_Up")), c.olderPages);
        EXPECT_EQ(rowLabelsOf(fg), c.oldestLabels);
        // The walk down begins at the oldest page, so it first crosses the older pages again: 3 +
        // 6 = 9 moves in the first case.
        EXPECT_EQ(pagesUntilRefused(QStringLiteral("Act_Down")), c.olderPages + c.newerPages);
        EXPECT_EQ(rowLabelsOf(fg), c.newestLabels);
        if (c.now == sunday21) {
            // The page before the starting one begins with tomorrow.
            moveTo(QStringLiteral("Act_Up"));
            // Three moves up from 22 to 31 May pass 12 to 21 May and 2 to 11 May, and reach the
            // page of 22 April to 1 May.
            moveTo(QStringLiteral("Act_Up"));
            moveTo(QStringLiteral("Act_Up"));
            EXPECT_EQ(rowLabelsOf(fg), labelsDown(QDate(2024, 4, 22), 10));
        }
        close();
    }
}

TEST_F(Form2KinmuTest, RefusedMovesSoundNGAndDrawNothing)
{
    setClock(QDateTime(QDate(2024, 4, 10), QTime(9, 30)));
    // Five past days fit on the starting page, so there is no older page to move to.
    setSettingRow(U("データ照会日数"), 5);
    open();
    refused(QStringLiteral("Act_Up")); // the oldest page already
    refused(QStringLiteral("Act_Left")); // column set 0 already
    moveTo(QStringLiteral("Act_Right"));
    // One move right has reached column set 1, which is the last.
    refused(QStringLiteral("Act_Right"));
    // The reload key does nothing beyond the touch sound.
    root.clearCalls();
    vellum.touch(QStringLiteral("Act_Reload"));
    // Waiting for the touch sound shows that the touch was handled; without it, the check for
    // stray drawings could pass before the screen had reacted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root.calls().filter(QStringLiteral("Chirpd 1 ")).isEmpty(); },
        kPatienceMs));
    EXPECT_EQ(vellum.strayBeforeMarker(label), QString());
    EXPECT_TRUE(root.calls().filter(QStringLiteral("Chirpd 4 ")).isEmpty());
}

TEST_F(Form2KinmuTest, DrawsTheBackgroundAndTheCellsOfTheStamps)
{
    setClock(QDateTime(QDate(2024, 4, 10), QTime(20, 0)));
    setSettingRow(U("データ照会日数"), 31);
    addPanelButton(QStringLiteral("3000"), 4001, U("日勤"));
    addPanelButton(QStringLiteral("5000"), 3001, U("残業"));
    // Minutes count from midnight: 540 is 09:00, 1080 is 18:00, 600 is 10:00 and 90 is 01:30. The
    // stamp of user 1002 at 08:20 must not show up in the table of 1001.
    addStamps({{1001, "2024-04-10", 540, 1}, {1001, "2024-04-10", 1080, 102, "A"},
        {1001, "2024-04-10", 0, 4001}, {1001, "2024-04-09", 600, 103},
        {1001, "2024-04-09", 90, 3001}, {1002, "2024-04-10", 500, 1}});
    open();

    // One full drawing of the background, then the table over it.
    EXPECT_EQ(bg.steps.mid(0, 2), (QStringList{"New", "Clear"}));
    EXPECT_EQ(bg.steps.mid(bg.steps.size() - 2), (QStringList{"Copy", "Flash"}));
    EXPECT_EQ(fg.steps.mid(0, 2), (QStringList{"Clear", "Past"}));
    EXPECT_EQ(fg.steps.last(), QStringLiteral("Flash"));
    // The items are read by index below, so a shorter list has to stop the test here.
    ASSERT_GE(bg.items.size(), 2);
    EXPECT_EQ(bg.items.at(0).filename, U("../Parts/勤務照会/背景個人.png"));
    EXPECT_EQ(bg.items.at(1).filename, U("../Parts/勤務照会/表.png"));
    EXPECT_EQ(QList<int>({bg.items.at(1).x, bg.items.at(1).y}), QList<int>({20, 80}));
    ASSERT_TRUE(showsText(bg, U("個人別勤務照会")));
    const SentItem* print = bg.withId(QStringLiteral("Print"));
    ASSERT_TRUE(print);
    EXPECT_EQ(print->filename, U("../Parts/右上ボタン/印刷終了.png"));
    EXPECT_EQ(QList<int>({print->x, print->y, print->w, print->h}), QList<int>({600, 14, 82, 51}));
    const SentItem* back = bg.withId(QStringLiteral("Back"));
    ASSERT_TRUE(back);
    EXPECT_EQ(QList<int>({back->x, back->y, back->w, back->h}), QList<int>({682, 14, 82, 51}));
    const char* const actions[] = {"Act_Up", "Act_Down", "Act_Reload", "Act_Left", "Act_Right"};
    for (int j = 0; j < 5; ++j) {
        const SentItem* a = bg.withId(QString::fromLatin1(actions[j]));
        ASSERT_TRUE(a) << actions[j];
        // The buttons stand 66 apart, at x 22, 88, 154, 220 and 286.
        EXPECT_EQ(QList<int>({a->x, a->y, a->w, a->h}), QList<int>({22 + 66 * j, 420, 67, 53}));
    }

    // The starting page: 1 to 10 April, today at the bottom.
    EXPECT_EQ(rowLabelsOf(fg), labelsDown(QDate(2024, 4, 1), 10));
    DrawnTable cells = cellsOf(fg);
    // Cells are keyed by row and column: row 9 is 10 April, row 8 is 9 April and row 0 is 1 April.
    // QMap::value() gives a blank cell for a missing key, so the full count of 100 is what proves
    // that the empty cell at {0, 2} was really drawn.
    ASSERT_EQ(cells.size(), 100);
    EXPECT_EQ(cells.value({9, 0}).text, U("日勤"));
    EXPECT_EQ(cells.value({9, 2}).text, QStringLiteral("09:00"));
    EXPECT_FALSE(cells.value({9, 2}).red);
    EXPECT_EQ(cells.value({9, 5}).text, QStringLiteral("18:00"));
    EXPECT_TRUE(cells.value({9, 5}).red) << "corrected at the terminal";
    EXPECT_EQ(cells.value({8, 3}).text, QStringLiteral("10:00"));
    EXPECT_EQ(cells.value({0, 2}).text, QString());
    // Cells carry short ids of their place.
    EXPECT_EQ(cells.value({9, 5}).touchId, QStringLiteral("C95"));
    QStringList headings;
    for (const SentItem& t : fg.texts())
        if (t.label.y == 88)
            headings << t.label.text;
    EXPECT_EQ(headings, (QStringList{"日付", "勤務", "届出1", "出勤", "外出1", "再入1", "退勤", "外出2",
                            "再入2", "外出3", "再入3"}));

    // Column set 1 shows the same records in other columns, the time items
    // named by their buttons ("---" for a missing one).
    moveTo(QStringLiteral("Act_Right"));
    EXPECT_EQ(bg.items.at(1).filename, U("../Parts/勤務照会/表2.png"));
    headings.clear();
    for (const SentItem& t : fg.texts())
        if (t.label.y == 88)
            headings << t.label.text;
    // Only button 5000 was added, so the tenth column has no name to show.
    EXPECT_EQ(headings, (QStringList{"日付", "勤務", "出勤", "申請出", "退勤", "申請退", "届出1",
                            "届出2", "届出3", "残業", "---"}));
    cells = cellsOf(fg);
    // The same 09:00 stood in column 2 of set 0, because 出勤 moves to column 1 here. The 90 minutes
    // of kind 3001 show only in this set, under 残業.
    EXPECT_EQ(cells.value({9, 1}).text, QStringLiteral("09:00"));
    EXPECT_EQ(cells.value({9, 3}).text, QStringLiteral("18:00"));
    EXPECT_EQ(cells.value({8, 8}).text, QStringLiteral("01:30"));
}

TEST_F(Form2KinmuTest, ASecondDrawReadsTheLoadedRecordsWithoutAQuery)
{
    setClock(QDateTime(QDate(2024, 4, 10), QTime(20, 0)));
    setSettingRow(U("データ照会日数"), 10);
    addStamps({{1001, "2024-04-10", 540, 1}, {1001, "2024-04-08", 1080, 102, "A"}});
    open();
    const DrawnTable first = cellsOf(fg);
    // Makes sure the first table holds a stamp; otherwise two blank tables would compare as equal.
    ASSERT_EQ(first.value({9, 2}).text, QStringLiteral("09:00"));
    // From here a query on the stamps fails, so the values can reappear only from what the screen
    // already holds.
    hideDakokuFile(root);
    moveTo(QStringLiteral("Act_Right"));
    moveTo(QStringLiteral("Act_Left"));
    const DrawnTable again = cellsOf(fg);
    ASSERT_EQ(again.size(), first.size());
    for (auto it = first.constBegin(); it != first.constEnd(); ++it) {
        EXPECT_EQ(again.value(it.key()).text, it.value().text);
        EXPECT_EQ(again.value(it.key()).red, it.value().red);
    }
}

TEST_F(Form2KinmuTest, TheNameSizeFollowsItsWidth)
{
    setClock(QDateTime(QDate(2024, 4, 10), QTime(20, 0)));
    masterrows::addEmployee(7, U("山田太郎"), 1, QStringLiteral("C7"));
    masterrows::addEmployee(8, U("寿限無寿限無五劫の擦り切れ"), 1, QStringLiteral("C8"));
    // Four characters are drawn at 22 px and thirteen at 18 px, two pixels lower. User 4721 has no
    // employee row, so the number stands in for the name, padded to nine digits.
    const struct {
        const char* user;
        const char* name;
        int y;
        int px;
    } cases[] = {{"7", "山田太郎", 436, 22}, {"8", "寿限無寿限無五劫の擦り切れ", 438, 18},
        {"4721", "000004721", 436, 22}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        open(QString::fromLatin1(c.user));
        bool found = false;
        for (const SentItem& t : bg.texts()) {
            if (t.label.text != U(c.name))
                continue;
            found = true;
            EXPECT_EQ(QList<int>({t.label.x, t.label.y}), QList<int>({640, c.y}));
            EXPECT_EQ(t.label.px.toInt(), c.px);
            EXPECT_EQ(t.label.r, QStringLiteral("255"));
        }
        // The checks in the loop run only for a matching text, so a name that was never drawn
        // would otherwise pass unnoticed.
        EXPECT_TRUE(found);
        close();
    }
}

TEST_F(Form2KinmuTest, BackReturnsToTheClockScreen)
{
    setClock(QDateTime(QDate(2024, 4, 10), QTime(20, 0)));
    open();
    touchForMove(QStringLiteral("Back"));
    // The whole list is compared, so a second move after the first would fail too.
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});
    EXPECT_EQ(board.screen, nullptr);
}
