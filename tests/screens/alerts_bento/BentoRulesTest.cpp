// The lunch-box screen's rules as tables: when a window counts as closed and
// when an order is outside its time (through the screen, on the settable
// clock and the stored close markers), the tab the screen opens on, and the
// calendar's grid.
#include "BentoRules.h"
#include "BentoScreenSupport.h"
#include "DBBento.h"

using namespace bentotest;

namespace
{

// Stores a close marker for one window of an order date, stamped one hour (3600 s) after the
// date's own midnight. A failed ASSERT leaves this helper but not the calling test, which would
// run on without its marker.
void closeWindow(uint date, int window, int closer)
{
    ASSERT_TRUE(DBBento::setOrderClose(int(date), window, closer, int(date) + 3600, false));
}

} // namespace

// Adds nothing to the bed, but the clock cases need a suite name of their own: GoogleTest does not
// let TEST and TEST_F share one, and the plain rule tests below use BentoRules.
class BentoRulesOnClock : public BentoScreenTest
{
};

// Asks the screen itself, opened afresh for each row on that row's clock, whether window 0 of the
// chosen date is closed.
TEST_F(BentoRulesOnClock, AWindowIsClosedByMarkerEarlierDateOrItsEnd)
{
    struct Case {
        const char* name;
        QDateTime now;
        int dateOffset; // order date from today
        bool marker; // window 0 of the order date carries a close marker
        int end; // end of window 0
        bool closed;
    };
    // The end is in minutes after midnight and its whole minute still counts as open: with 630,
    // 10:30:59 is open and 10:31 is closed. A marker closes today's window but not a later date's,
    // and an earlier date is closed with or without one.
    const Case cases[] = {
        {"later date", at(9, 0), 2, false, 630, false},
        {"later date with marker", at(9, 0), 2, true, 630, false},
        {"later date, today already past its end", at(23, 0), 1, false, 630, false},
        {"earlier date", at(9, 0), -1, false, 630, true},
        {"earlier date with marker", at(9, 0), -1, true, 630, true},
        {"today with marker", at(9, 0), 0, true, 630, true},
        {"today inside", at(9, 0), 0, false, 630, false},
        {"today at the end minute", at(10, 30, 59), 0, false, 630, false},
        {"today a minute after the end", at(10, 31), 0, false, 630, true},
        {"today before the start", at(7, 0), 0, false, 630, false},
        {"today with an unset end", at(9, 0), 0, false, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Close markers are rows of this same table, so emptying it keeps the previous row's
        // marker out of this one.
        exec(QStringLiteral("../DB/bento.db"), QStringLiteral("DELETE FROM [order]"));
        setWindow(0, 8 * 60, c.end);
        if (c.marker)
            closeWindow(midnight(c.dateOffset), 0, 0);
        // The clock has to stand before the screen opens, because a row with offset 0 takes the
        // order date the screen starts with.
        HxClock::set(c.now);
        open();
        // Calls the slot by name with the day as yyyyMMdd, for example 20260309 for offset -1.
        // That reaches past days too, which the calendar gives no id to touch. The redraw is read
        // off so that it does not stay queued.
        if (c.dateOffset != 0) {
            QMetaObject::invokeMethod(board.screen, "onSelect",
                Q_ARG(QString, kToday.addDays(c.dateOffset).toString(QStringLiteral("yyyyMMdd"))));
            next();
        }
        // Makes sure the date really moved; otherwise the closed state below would be today's.
        EXPECT_EQ(access->orderDate(), midnight(c.dateOffset));
        EXPECT_EQ(access->existsBentoClose(0), c.closed);
        // The pointer is cleared with the delete because TearDown deletes board.screen again, and
        // open() overwrites it without deleting the old screen.
        delete board.screen;
        board.screen = nullptr;
    }
}

// One screen serves all the rows, so the answer has to follow the clock at the time of the call
// and not the time of opening. Window 0 runs from 08:00 to 10:30 as SetUp left it; the start
// minute is inside, and so is the end minute up to its last second.
TEST_F(BentoRulesOnClock, AnOrderIsOutOfTimeBeforeTheStartAndAfterTheEndMinute)
{
    struct Case {
        QTime now;
        bool out;
    };
    const Case cases[] = {
        {QTime(7, 59, 59), true},
        {QTime(8, 0), false},
        {QTime(10, 30, 59), false},
        {QTime(10, 31), true},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        HxClock::set(QDateTime(kToday, c.now));
        EXPECT_EQ(access->isOutOfOrderTime(), c.out);
    }
}

// The starting tab is looked up in two passes: a window that is open now and unclosed, then the
// first set window without a marker, even if its time is over. With neither, it is tab 0.
TEST_F(BentoRulesOnClock, TheScreenOpensOnTheFirstWindowOpenNowElseTheFirstSetUnclosed)
{
    struct Case {
        const char* name;
        QTime now;
        // Windows that carry a close marker for today.
        QList<int> markedToday;
        int tab;
    };
    // Window 0 08:00-10:30, window 1 11:00-13:00, window 2 only a start, 3 unset.
    const Case cases[] = {
        {"inside window 0", QTime(9, 0), {}, 0},
        {"inside window 1", QTime(12, 0), {}, 1},
        {"inside window 1, closed: the first set and unclosed, ended or not", QTime(12, 0), {1}, 0},
        {"no window open now", QTime(14, 0), {}, 0},
        {"no window open now, window 0 closed", QTime(14, 0), {0}, 1},
        {"every set window closed", QTime(14, 0), {0, 1}, 0},
        {"before every window, window 0 closed", QTime(6, 0), {0}, 1},
    };
    // Setting names count from 1, so this is window 2. At 14:00 its start is just reached, yet the
    // rows for that time expect tab 0 or 1: a window with no end is not taken as open.
    setSettingRow(U("弁当受付時間帯3(開始)"), 14 * 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("../DB/bento.db"), QStringLiteral("DELETE FROM [order]"));
        for (int w : c.markedToday)
            closeWindow(midnight(), w, 0);
        // A marker of another day does not count.
        closeWindow(midnight(-1), 0, 0);
        // Set before open(), since the tab is chosen while the screen opens and is read right
        // after.
        HxClock::set(QDateTime(kToday, c.now));
        open();
        EXPECT_EQ(access->currentPage(), c.tab);
        delete board.screen;
        board.screen = nullptr;
    }
}

// choose() returns the new list and reports through its last argument whether the code was put in
// or taken out.
TEST(BentoRules, ChoosingKeepsFiveItemsDroppingTheOldestAndTogglesAChosenOne)
{
    QStringList chosen;
    bool added = false;
    // Fills the list exactly to its limit of five, so nothing is dropped yet and the order is that
    // of choosing.
    for (const char* code : {"a", "b", "c", "d", "e"})
        chosen = BentoRules::choose(chosen, QString::fromLatin1(code), &added);
    EXPECT_EQ(chosen, (QStringList{"a", "b", "c", "d", "e"}));
    // A sixth code pushes out the oldest: a goes, f joins at the end, and it still counts as
    // added.
    chosen = BentoRules::choose(chosen, QStringLiteral("f"), &added);
    EXPECT_TRUE(added);
    EXPECT_EQ(chosen, (QStringList{"b", "c", "d", "e", "f"}));
    // Choosing d a second time takes it out from the middle; the others keep their order and four
    // remain.
    chosen = BentoRules::choose(chosen, QStringLiteral("d"), &added);
    EXPECT_FALSE(added);
    EXPECT_EQ(chosen, (QStringList{"b", "c", "e", "f"}));
}

// Checks a tab's touchability, picture and greys from its window and two flags alone, without a
// screen.
TEST(BentoRules, TabsLookByTheirWindowsState)
{
    struct Case {
        const char* name;
        BentoRules::Window w;
        bool closed, selected;
        bool touchable;
        const char* image;
        int titleGrey, textGrey;
    };
    // In these rows a tab can be touched when its start is set, even if start and end are equal.
    // Equal bounds give the 禁止 picture, which covers -1/-1 as well, while an end alone keeps the
    // ordinary one. The darker greys 0 and 100 appear just for a tab both closed and selected.
    const Case cases[] = {
        {"open, selected", {480, 630}, false, true, true, "タブ選択", 255, 200},
        {"open, not selected", {480, 630}, false, false, true, "タブ非選択", 255, 200},
        {"closed, selected", {480, 630}, true, true, true, "タブ禁止", 0, 100},
        {"closed, not selected", {480, 630}, true, false, true, "タブ禁止", 255, 200},
        {"unset", {-1, -1}, false, false, false, "タブ禁止", 255, 200},
        {"start equal to end", {600, 600}, false, false, true, "タブ禁止", 255, 200},
        {"only an end", {-1, 600}, false, false, false, "タブ非選択", 255, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BentoRules::Tab t = BentoRules::tabOf(c.w, c.closed, c.selected);
        EXPECT_EQ(t.touchable, c.touchable);
        EXPECT_EQ(t.image, U("../Parts/弁当/%1.png").arg(U(c.image)));
        EXPECT_EQ(t.titleGrey, c.titleGrey);
        EXPECT_EQ(t.textGrey, c.textGrey);
    }
    // Minutes become hh:mm, so 480 is 08:00 and 630 is 10:30; a bound of -1 shows as dashes.
    EXPECT_EQ(BentoRules::windowText({480, 630}), U("08:00～10:30"));
    EXPECT_EQ(BentoRules::windowText({-1, 630}), U("--:--～10:30"));
}

namespace
{

// The pickable part of a calendar grid, reduced to its two ends and its size so that a case can
// state it in one line.
struct Pickable {
    QString first; // first pickable day, yyyyMMdd
    QString last;
    int count = 0;
};

// Relies on the cells coming in date order. With nothing pickable both ends stay null strings,
// which QString compares equal to the "" in the cases.
Pickable pickable(const QList<BentoRules::DayCell>& cells)
{
    Pickable p;
    for (const BentoRules::DayCell& c : cells) {
        // An empty id marks a day that cannot be picked.
        if (c.id.isEmpty())
            continue;
        if (p.first.isEmpty())
            p.first = c.id;
        p.last = c.id;
        ++p.count;
    }
    return p;
}

} // namespace

// Compares whole grids with their expected first cell, pickable range and cell looks, for this
// month's view and the next.
TEST(BentoRules, CalendarGridsShowSixWeeksFromTheSundayBeforeTheFirst)
{
    struct Case {
        const char* name;
        QDate today;
        // Months from today's month: 0 is this month's view, 1 the next.
        int offset;
        // Pickable days counted from today, today included: 8 from 03-10 ends on 03-17.
        int span;
        QDate firstCell;
        Pickable picks;
    };
    // The grid starts on the last Sunday strictly before the 1st: Wednesday 2026-04-01 goes back
    // three days to 03-29, Sunday 2026-03-01 a full week to 02-22. The views overlap, so a span
    // from 03-28 shows all 8 days in March's grid, which ends on 04-04, and 7 in April's, which
    // starts on 03-29.
    const Case cases[] = {
        // 2026-03-01 is a Sunday: the first row is February's last week.
        {"1st on a Sunday", QDate(2026, 3, 10), 0, 8, QDate(2026, 2, 22),
            {"20260310", "20260317", 8}},
        {"1st on a Wednesday", QDate(2026, 4, 10), 0, 1, QDate(2026, 3, 29),
            {"20260410", "20260410", 1}},
        {"span across the month end, this month", QDate(2026, 3, 28), 0, 8, QDate(2026, 2, 22),
            {"20260328", "20260404", 8}},
        {"span across the month end, next month", QDate(2026, 3, 28), 1, 8, QDate(2026, 3, 29),
            {"20260329", "20260404", 7}},
        {"nothing pickable in next month's view", QDate(2026, 3, 10), 1, 8, QDate(2026, 3, 29),
            {"", "", 0}},
        {"only today (弁当受付日数 0 or missing)", QDate(2026, 3, 10), 0, 1, QDate(2026, 2, 22),
            {"20260310", "20260310", 1}},
        {"today even with a span below one", QDate(2026, 3, 10), 0, 0, QDate(2026, 2, 22),
            {"20260310", "20260310", 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<BentoRules::DayCell> cells = BentoRules::calendar(c.today, c.offset, c.span);
        ASSERT_EQ(cells.size(), 42);
        EXPECT_EQ(cells.first().day, c.firstCell);
        EXPECT_EQ(cells.first().column, 0);
        // 42 cells make six rows of seven, so the last one lies 41 days after the first, in row 5
        // and column 6.
        EXPECT_EQ(cells.last().day, c.firstCell.addDays(41));
        EXPECT_EQ(cells.last().column, 6);
        EXPECT_EQ(cells.last().row, 5);
        const Pickable p = pickable(cells);
        EXPECT_EQ(p.first, c.picks.first);
        EXPECT_EQ(p.last, c.picks.last);
        EXPECT_EQ(p.count, c.picks.count);
        for (const BentoRules::DayCell& cell : cells) {
            SCOPED_TRACE(cell.day.toString().toStdString());
            // The grey depends on today and not on the month shown: days before today get 133,
            // while today and later days of a neighbouring month stay black.
            EXPECT_EQ(cell.grey, cell.day < c.today ? 133 : 0);
            EXPECT_EQ(cell.image.isEmpty(), cell.id.isEmpty());
            // Today has the yellow background and other pickable days the pink one. A view that
            // does not contain today never takes the first branch.
            if (cell.day == c.today)
                EXPECT_TRUE(cell.image.contains(U("背景黄"))) << cell.image.toStdString();
            else if (!cell.id.isEmpty())
                EXPECT_TRUE(cell.image.contains(U("背景桃"))) << cell.image.toStdString();
        }
    }
    // The setting counts the days after today, so today is added: 0 gives 1 and 7 gives 8, the
    // spans used in the cases above.
    EXPECT_EQ(BentoRules::daySpan(0), 1);
    EXPECT_EQ(BentoRules::daySpan(7), 8);
}

TEST(BentoRules, TheLastRowsCornerCellsTakeTheRoundedPictures)
{
    // May 2026 starts on a Friday: the grid runs 04-26 to 06-06, its last row
    // from Sunday 05-31.
    const QList<BentoRules::DayCell> fromLastSunday = BentoRules::calendar(QDate(2026, 5, 31), 0, 7);
    // Index 35 is row 5, column 0, and index 41 is row 5, column 6. Seven days from 05-31 fill
    // exactly this row, so both corners are pickable, the left one in today's yellow, and index 38
    // between them keeps the plain picture.
    EXPECT_EQ(fromLastSunday.at(35).day, QDate(2026, 5, 31));
    EXPECT_EQ(fromLastSunday.at(35).image, U("../Parts/カレンダー/背景黄左下.png"));
    EXPECT_EQ(fromLastSunday.at(38).image, U("../Parts/カレンダー/背景桃.png"));
    EXPECT_EQ(fromLastSunday.at(41).day, QDate(2026, 6, 6));
    EXPECT_EQ(fromLastSunday.at(41).image, U("../Parts/カレンダー/背景桃右下.png"));
    EXPECT_EQ(fromLastSunday.at(41).id, QStringLiteral("20260606"));
    // Five days from 05-28 end on 06-01: the left corner, 05-31, is pickable but not today and
    // turns pink, while the right corner, 06-06, has neither picture nor id.
    const QList<BentoRules::DayCell> shortSpan = BentoRules::calendar(QDate(2026, 5, 28), 0, 5);
    EXPECT_EQ(shortSpan.at(35).image, U("../Parts/カレンダー/背景桃左下.png"));
    EXPECT_TRUE(shortSpan.at(41).image.isEmpty()) << "beyond the span";
    EXPECT_TRUE(shortSpan.at(41).id.isEmpty());
}
