/*
 * Checks DBBento's single-order functions on bento.db: storing, totals, cancelling, closing a
 * window, purging and searching by date. An order moves from pending to printed, stamped or closed
 * through time columns that are 0 until set, and most rules here depend on which of them are set.
 * Closing a window also adds a marker, which totals report under button "0000" and which tells who
 * closed it. Rows are mostly arranged through DBBento itself and read back with SQL, under a clock
 * fixed at 9:00.
 */
#include "BentoTestUtil.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

using namespace bento;

namespace
{

class OrderTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recordSync(root);
        setNow(at(0, 9, 0));
        DBBentoTestAccess::reset();
    }
    void TearDown() override { HxClock::useSystemClock(); }

    MemoryTempDir memory;
    TestRoot root;
};

// For results whose row order is not part of what is tested. Joining the columns gives one text
// per row to sort by.
QList<QStringList> sorted(QList<QStringList> rows)
{
    std::sort(rows.begin(), rows.end(),
        [](const QStringList& a, const QStringList& b) { return a.join(',') < b.join(','); });
    return rows;
}

TEST_F(OrderTable, LunchBoxButtonsAreThePanelRowsOfScreenTwo)
{
    runSql("../DB/panel.db", "DELETE FROM panel");
    runSql("../DB/panel.db",
        "INSERT INTO panel VALUES "
        "('2001', 2, 0, 1, 501, '幕の内', 0, '幕の内弁当'),"
        "('1001', 1, 0, 1, 1, '出勤', 0, '出勤'),"
        "('2102', 2, 1, 2, 502, 'のり', 0, 'のり弁')");
    // The row already in the list must stay in front, as getBento appends.
    QList<QStringList> rows{{"kept"}};
    EXPECT_TRUE(DBBento::getBento(&rows));
    // The row of screen 1 is left out. The screen number and the column between the two names are
    // not passed on, so eight columns become six.
    EXPECT_EQ(rows,
        (QList<QStringList>{{"kept"}, {"2001", "0", "1", "501", "幕の内", "幕の内弁当"},
            {"2102", "1", "2", "502", "のり", "のり弁"}}));

    // The row of screen 1 is still in the table, so this is the case of a panel without lunch
    // boxes, not of an empty panel.
    runSql("../DB/panel.db", "DELETE FROM panel WHERE gamen_code = 2");
    rows.clear();
    EXPECT_FALSE(DBBento::getBento(&rows));
    EXPECT_TRUE(rows.isEmpty());
}

TEST_F(OrderTable, SetOrderStampsTheFlaggedTimesWithTheOrderTime)
{
    struct Case {
        const char* name;
        bool printed, closed, stamped;
        QStringList times; // print, close, dakoku
    } cases[] = {
        {"plain", false, false, false, {"0", "0", "0"}},
        {"printed", true, false, false, {"1000", "0", "0"}},
        {"early send", false, false, true, {"0", "0", "1000"}},
        {"all", true, true, true, {"1000", "1000", "1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runSql(Bento, "DELETE FROM [order]");
        // The order time 1000 is far from the fixed clock, so a flagged column holding 1000 was
        // copied from the order time. Unflagged columns stay 0.
        ASSERT_TRUE(
            DBBento::setOrder("2003", day(1), 1000, 2, 3, 77, 503, c.printed, c.closed, c.stamped));
        // Reading with * ties the expectation to the column order of the table as well as to its
        // values.
        const auto rows = rowsOf(Bento, "SELECT * FROM [order]");
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(
            rows[0], QStringList({"2003", n(day(1)), "2", "3", "77", "503", "1000"}) + c.times);
    }
}

TEST_F(OrderTable, TotalsCountRowsPerButtonAndShowAClosedWindowsMarker)
{
    // Today's window 0 gets three 2001 orders, two of them from the same user, and one 2002. The
    // window 1 order and tomorrow's order must not be counted.
    order(day(0), 0, 1, 501, false, 0, "2001");
    order(day(0), 0, 1, 501, false, 0, "2001");
    order(day(0), 0, 2, 501, false, 0, "2001");
    order(day(0), 0, 2, 502, false, 0, "2002");
    order(day(0), 1, 2, 511, false, 0, "2101");
    order(day(1), 0, 2, 501, false, 0, "2001");

    // Once the window is closed, the total for all users gains a "0000" row with count 1. User 7
    // ordered nothing but closed the window, so that user's total is the marker alone; user 2 sees
    // no marker.
    struct Case {
        const char* name;
        int user; // -1: every user
        bool closedBy7;
        QList<QStringList> expected;
    } cases[] = {
        {"all users, open", -1, false, {{"2001", "3"}, {"2002", "1"}}},
        {"one user, open", 2, false, {{"2001", "1"}, {"2002", "1"}}},
        {"all users, closed", -1, true, {{"0000", "1"}, {"2001", "3"}, {"2002", "1"}}},
        {"the closer sees the marker", 7, true, {{"0000", "1"}}},
        {"another user does not", 2, true, {{"2001", "1"}, {"2002", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases build on each other: the first closed one sets the marker and the later ones
        // find it there. The open cases therefore have to come first.
        if (c.closedBy7 && !DBBento::existsOrderClose(day(0), 0))
            ASSERT_TRUE(DBBento::setOrderClose(day(0), 0, 7, at(0, 10, 0), false));
        QList<QStringList> rows;
        const bool found = c.user < 0 ? DBBento::getOrderTotal(day(0), 0, &rows)
                                      : DBBento::getOrderUserTotal(day(0), 0, c.user, &rows);
        EXPECT_TRUE(found);
        EXPECT_EQ(sorted(rows), c.expected);
    }
}

TEST_F(OrderTable, ADateWithoutOrdersHasNoTotals)
{
    // Each call below misses this order in one point only: the date, the window or the user.
    order(day(0), 0, 1);
    QList<QStringList> rows{{"kept"}};
    EXPECT_FALSE(DBBento::getOrderTotal(day(1), 0, &rows));
    EXPECT_FALSE(DBBento::getOrderTotal(day(0), 1, &rows));
    EXPECT_FALSE(DBBento::getOrderUserTotal(day(0), 0, 2, &rows));
    // Finding nothing leaves the caller's list untouched.
    EXPECT_EQ(rows, (QList<QStringList>{{"kept"}}));
}

TEST_F(OrderTable, OnlyAPendingOrderCanBeCancelled)
{
    struct Case {
        const char* name;
        bool printed, closed, stamped;
        bool deletable;
    } cases[] = {
        {"pending", false, false, false, true},
        {"printed at ordering", true, false, false, false},
        {"closed", false, true, false, false},
        {"stamped early", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runSql(Bento, "DELETE FROM [order]");
        ASSERT_TRUE(
            DBBento::setOrder("2001", day(0), 5000, 0, 1, 9, 501, c.printed, c.closed, c.stamped));
        LogCapture log;
        EXPECT_EQ(DBBento::deletableOldOne(day(0), "2001", 9), c.deletable);
        // The message that there is nothing to delete must be logged exactly when the answer is
        // no.
        EXPECT_EQ(log.stderrLines().filter("削除対象がない").isEmpty(), c.deletable);
        // Returns true even when no order qualified, so the result does not tell whether a row was
        // removed; only the row count does.
        EXPECT_TRUE(DBBento::deleteOldOne(day(0), "2001", 9));
        EXPECT_EQ(orders().size(), c.deletable ? 0 : 1);
    }
}

TEST_F(OrderTable, CancellingRemovesTheOldestPendingOrderOnly)
{
    // The order to go is the one at 2000. It is stored after the one at 3000, so age must come
    // from the order time and not from the insertion order. The remaining four are older still,
    // but each is ruled out by one thing: printed, another user, another button or another date.
    ASSERT_TRUE(DBBento::setOrder("2001", day(0), 3000, 0, 1, 9, 501, false, false, false));
    ASSERT_TRUE(DBBento::setOrder("2001", day(0), 2000, 0, 1, 9, 501, false, false, false));
    ASSERT_TRUE(DBBento::setOrder("2001", day(0), 1000, 0, 1, 9, 501, true, false, false));
    ASSERT_TRUE(DBBento::setOrder("2001", day(0), 500, 0, 1, 8, 501, false, false, false));
    ASSERT_TRUE(DBBento::setOrder("2002", day(0), 400, 0, 1, 9, 502, false, false, false));
    ASSERT_TRUE(DBBento::setOrder("2001", day(1), 300, 0, 1, 9, 501, false, false, false));
    EXPECT_TRUE(DBBento::deletableOldOne(day(0), "2001", 9));
    EXPECT_TRUE(DBBento::deleteOldOne(day(0), "2001", 9));
    const auto left = rowsOf(Bento, "SELECT timestamp_order FROM [order] ORDER BY rowid");
    EXPECT_EQ(left, (QList<QStringList>{{"3000"}, {"1000"}, {"500"}, {"400"}, {"300"}}));
}

TEST_F(OrderTable, CloseMarkerTellsWhetherAndByWhomAWindowWasClosed)
{
    struct Case {
        const char* name;
        // An automatic close is stored as user 0, so getOrderClose returns true with "0". The
        // return value, not the text, tells whether a marker exists.
        int closer;
    } cases[] = {{"automatic", 0}, {"by an employee", 42}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runSql(Bento, "DELETE FROM [order]");
        order(day(0), 1, 5);
        EXPECT_FALSE(DBBento::existsOrderClose(day(0), 1));
        // Without a marker the output must keep the value it had before the call.
        QString who = "preset";
        EXPECT_FALSE(DBBento::getOrderClose(day(0), 1, &who));
        EXPECT_EQ(who, "preset");

        ASSERT_TRUE(DBBento::setOrderClose(day(0), 1, c.closer, at(0, 10, 0), false));
        EXPECT_TRUE(DBBento::existsOrderClose(day(0), 1));
        // The marker holds for one window on one date: neither window 0 of the same day nor window
        // 1 of the next counts as closed.
        EXPECT_FALSE(DBBento::existsOrderClose(day(0), 0));
        EXPECT_FALSE(DBBento::existsOrderClose(day(1), 1));
        EXPECT_TRUE(DBBento::getOrderClose(day(0), 1, &who));
        EXPECT_EQ(who, n(c.closer));

        EXPECT_TRUE(DBBento::deleteOrderClose(day(0), "1"));
        EXPECT_FALSE(DBBento::existsOrderClose(day(0), 1));
        EXPECT_EQ(orders().size(), 1); // the order itself stays
    }
}

TEST_F(OrderTable, PurgeKeepsAWeekAndEverythingStillOpenOrUnstamped)
{
    // Purging takes an order that is closed, stamped and dated before day(-7). The limit itself is
    // kept and one second earlier is not. If either the close or the stamp is missing, even a
    // month-old order stays.
    struct Case {
        const char* name;
        int date;
        bool closed, stamped;
        bool kept;
    } cases[] = {
        {"closed and stamped, 8 days ago", day(-8), true, true, false},
        {"closed and stamped, 7 days ago", day(-7), true, true, true},
        {"closed and stamped, one second before the limit", day(-7) - 1, true, true, false},
        {"open, a month ago", day(-30), false, false, true},
        {"closed but not stamped, a month ago", day(-30), true, false, true},
        {"stamped early and open, a month ago", day(-30), false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runSql(Bento, "DELETE FROM [order]");
        // The order time equals the order date, so both are the same age in each case.
        ASSERT_TRUE(DBBento::setOrder(
            "2001", c.date, uint(c.date), 0, 1, 3, 501, false, c.closed, c.stamped));
        EXPECT_TRUE(DBBento::deletePastOrder());
        EXPECT_EQ(orders().size(), c.kept ? 1 : 0);
    }
}

TEST_F(OrderTable, DateSearchesFindTheWindowsOldestOpenAndNewestClosedDates)
{
    // Window 0: open orders yesterday and tomorrow, today stamped early.
    order(day(-1), 0, 1);
    order(day(0), 0, 1, 501, true);
    order(day(1), 0, 1);
    // Window 1: closed yesterday, today and in two days.
    for (int d : {-1, 0, 2}) {
        // The marker's close time is 43200 seconds, twelve hours, after the start of its date.
        order(day(d), 1, 2);
        ASSERT_TRUE(DBBento::setOrderClose(day(d), 1, 0, day(d) + 43200, false));
    }
    // Window 2: stamped early and open only in the past.
    order(day(-2), 2, 3, 501, true);

    using Search = bool (*)(int*, int*);
    // The searches look in different directions. getOrderOpen takes the oldest date, past ones
    // included, so window 0 gives yesterday and not tomorrow. The marker search takes the newest
    // from today on, so window 1 gives day(2) and not today.
    struct Case {
        const char* name;
        // getOrderClose is overloaded; the casts in the table select the form with two int
        // pointers.
        Search search;
        int window;
        bool found;
        int date;
    } cases[] = {
        {"oldest open, in the past", DBBento::getOrderOpen, 0, true, day(-1)},
        {"oldest open and unstamped", DBBento::getOrderFullOpen, 0, true, day(-1)},
        {"no open order", DBBento::getOrderOpen, 1, false, 0},
        {"newest marker from today on", static_cast<Search>(DBBento::getOrderClose), 1, true,
            day(2)},
        {"markers only", static_cast<Search>(DBBento::getOrderClose), 0, false, 0},
        {"newest open stamped from today on", DBBento::getOrderDakokuNotClose, 0, true, day(0)},
        {"open stamped only in the past", DBBento::getOrderDakokuNotClose, 2, false, 0},
        {"early stamps are not full open", DBBento::getOrderFullOpen, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value no case expects, to show that an unsuccessful search does not write the date.
        // The window pointer is an input here and must come back unchanged.
        int date = -77;
        int window = c.window;
        EXPECT_EQ(c.search(&date, &window), c.found);
        EXPECT_EQ(date, c.found ? c.date : -77);
        EXPECT_EQ(window, c.window);
    }
}

TEST_F(OrderTable, ClosedDatesBeforeTodayAreNeverOfferedForReopening)
{
    // Yesterday gets both a marker and an order stamped early but open. Both searches start at
    // today, so neither may return it, although getOrderOpen does reach into the past.
    order(day(-1), 1, 2);
    ASSERT_TRUE(DBBento::setOrderClose(day(-1), 1, 0, day(-1) + 43200, false));
    order(day(-1), 1, 2, 501, true);
    int date = -77, window = 1;
    EXPECT_FALSE(DBBento::getOrderClose(&date, &window));
    EXPECT_FALSE(DBBento::getOrderDakokuNotClose(&date, &window));
    EXPECT_EQ(date, -77);
}

} // namespace
