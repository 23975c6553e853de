/*
 * Runs DBDakoku's stamp functions against an SQLite stamp file and checks the stored rows rather
 * than only the return values. A stamp gets a business date, may cancel recent stamps of the same
 * user, waits as unsent, is marked while its upload is out, receives the upload time on success
 * and may later be trimmed. The flag and send columns carry that state from one call to the next.
 * Table-driven tests loop over cases, and those that store rows rebuild the data with freshCase
 * before each case. Expected times compare exactly with the test clock, so it must stand still
 * unless a test advances it.
 */
#include "LogCapture.h"
#include "StampTestUtil.h"

#include <QFile>

using namespace stamps;

namespace
{

// Fixture for the tests below. Its settings are deliberately unequal, and the boundary times and
// row ages in the case tables are computed from them, so changing a value here means changing
// those tables too.
class StampStore : public StampTest
{
protected:
    void layOut() override
    {
        // The base layout has to come first, because the rows set below adjust what the tests
        // start from.
        StampTest::layOut();
        // Distinct day changes per group, so a kind filed by the wrong setting shows.
        setSettingRow("出勤日替時刻", 300); // 05:00
        // Day changes are minutes after midnight: 360 / 60 gives 06:00, one hour later than the
        // clock-in group, so 05:30 falls on different business dates for the two groups.
        setSettingRow("退勤日替時刻", 360); // 06:00
        setSettingRow("外出再入日替時刻", 120); // 02:00
        setSettingRow("事由日替時刻", 60); // 01:00
        // Cancel windows in seconds, 60 for ordinary stamps and 30 for reason stamps. The cancel
        // tests put rows at ages 60 and 61, and 30 and 31, to hit both sides of each limit.
        setSettingRow("二重打刻有効秒数", 60);
        setSettingRow("二重事由有効秒数", 30);
    }
};

// --- Business date ---------------------------------------------------------------

TEST_F(StampStore, BusinessDateChangesAtEachGroupsDayChangeMinute)
{
    // The kinds sample both ends of several ranges as well as their neighbours: 303 follows the
    // clock-out change while 302 follows the clock-in change, and 900 and 901 are split the same
    // way.
    struct Case {
        int kind;
        const char* boundary; // first second filed under 2024-03-02
    } cases[] = {
        {1, "2024-03-02 05:00:00"},
        {11, "2024-03-02 05:00:00"},
        {302, "2024-03-02 05:00:00"},
        {901, "2024-03-02 05:00:00"},
        {999, "2024-03-02 05:00:00"},
        {4000, "2024-03-02 05:00:00"},
        {4999, "2024-03-02 05:00:00"},
        {9001, "2024-03-02 05:00:00"},
        {9999, "2024-03-02 05:00:00"},
        {102, "2024-03-02 06:00:00"},
        {112, "2024-03-02 06:00:00"},
        {303, "2024-03-02 06:00:00"},
        {900, "2024-03-02 06:00:00"},
        {7000, "2024-03-02 06:00:00"},
        {7999, "2024-03-02 06:00:00"},
        {4, "2024-03-02 02:00:00"},
        {103, "2024-03-02 02:00:00"},
        {2000, "2024-03-02 01:00:00"},
        {2001, "2024-03-02 01:00:00"},
        {2999, "2024-03-02 01:00:00"},
        // Kinds without a day change: the calendar date from midnight on.
        {800, "2024-03-02 00:00:00"},
        {121, "2024-03-02 00:00:00"},
        {22, "2024-03-02 00:00:00"},
        {501, "2024-03-02 00:00:00"},
        {5000, "2024-03-02 00:00:00"},
        {3000, "2024-03-02 00:00:00"},
    };
    // Three probes per kind: the boundary second, the second before it and the last second of the
    // day. For kind 102, 06:00:00 gives 03-02, 05:59:59 gives 03-01 and 23:59:59 gives 03-02
    // again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const QDateTime boundary = at(c.boundary);
        EXPECT_EQ(DBDakoku::toDakokuDate(boundary, c.kind), uint(day("2024-03-02")));
        // For kinds without a day change the boundary is midnight, so this probe is 23:59:59 of
        // the day before and still yields its own calendar date.
        EXPECT_EQ(DBDakoku::toDakokuDate(boundary.addSecs(-1), c.kind), uint(day("2024-03-01")));
        EXPECT_EQ(
            DBDakoku::toDakokuDate(at("2024-03-02 23:59:59"), c.kind), uint(day("2024-03-02")));
    }
}

// Stepping back a day must be done on the calendar, not on the day number: 2024-03-01 04:59:59
// goes to 02-29 in a leap year, while the same time in 2023 goes to 02-28.
TEST_F(StampStore, BusinessDateCrossesMonthAndYearBoundaries)
{
    struct Case {
        const char* stamp;
        int kind;
        const char* date;
    } cases[] = {
        {"2024-01-01 05:59:59", 102, "2023-12-31"},
        {"2024-01-01 06:00:00", 102, "2024-01-01"},
        {"2024-03-01 04:59:59", 1, "2024-02-29"},
        {"2023-03-01 04:59:59", 1, "2023-02-28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        EXPECT_EQ(DBDakoku::toDakokuDate(at(c.stamp), c.kind), uint(day(c.date)));
    }
}

// Kind 114 ignores the time of day. Outside Velto both 00:00:00 and 23:59:59 of 03-02 give 03-01,
// and in Velto both give 03-02.
TEST_F(StampStore, Kind114IsFiledUnderThePreviousDayExceptInVelto)
{
    struct Case {
        XSystem::_xmode mode;
        const char* stamp;
        const char* date;
    } cases[] = {
        {XSystem::Basic, "2024-03-02 00:00:00", "2024-03-01"},
        {XSystem::Basic, "2024-03-02 23:59:59", "2024-03-01"},
        {XSystem::Cloud, "2024-03-02 12:00:00", "2024-03-01"},
        {XSystem::Velto, "2024-03-02 00:00:00", "2024-03-02"},
        {XSystem::Velto, "2024-03-02 23:59:59", "2024-03-02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        // toDakokuDate chooses the rule for this kind by the system mode, so the mode must be in
        // place before the call.
        ModeGuard m(c.mode);
        LogCapture log;
        EXPECT_EQ(DBDakoku::toDakokuDate(at(c.stamp), 114), uint(day(c.date)));
        // The message is required only where the previous-day rule applies; for Velto nothing is
        // asserted about stderr.
        if (c.mode != XSystem::Velto) {
            EXPECT_TRUE(log.stderrLines().join('\n').contains("日替わりなし kubun:"));
        }
    }
}

// With the four settings removed, any attempt to read one would log an error, as the next test
// shows. An empty syslog therefore proves that Velto decides the date before it looks at a
// setting.
TEST_F(StampStore, VeltoFilesEveryStampUnderItsCalendarDateWithoutReadingSettings)
{
    ModeGuard m(XSystem::Velto);
    for (const char* s : {"出勤日替時刻", "退勤日替時刻", "外出再入日替時刻", "事由日替時刻"})
        dropSettingRow(s);
    // One kind from each day-change group, then 114 and 501, which have none. At 00:30 all four
    // configured changes would still lie ahead, so applying one would give 03-01 instead of 03-02.
    for (int kind : {1, 102, 4, 2001, 114, 501}) {
        SCOPED_TRACE(kind);
        LogCapture log;
        EXPECT_EQ(DBDakoku::toDakokuDate(at("2024-03-02 00:30:00"), kind), uint(day("2024-03-02")));
        EXPECT_TRUE(log.syslogLines().isEmpty()); // no unreadable-setting error
    }
}

// A missing setting must not stop a stamp from being filed: the date falls back to the calendar
// day and the error goes to syslog.
TEST_F(StampStore, AnUnreadableDayChangeFilesUnderTheCalendarDateWithAnError)
{
    struct Case {
        const char* setting;
        int kind;
    } cases[] = {
        {"出勤日替時刻", 1},
        {"退勤日替時刻", 102},
        {"外出再入日替時刻", 103},
        {"事由日替時刻", 2001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // Start from a fresh layout, so that only the setting of this case is missing and the
        // logged error can be tied to it.
        freshCase();
        dropSettingRow(c.setting);
        LogCapture log;
        // Midnight is the telling time: with its setting present, each of these kinds would be
        // filed under 03-01, so 03-02 can only come from the fallback.
        EXPECT_EQ(
            DBDakoku::toDakokuDate(at("2024-03-02 00:00:00"), c.kind), uint(day("2024-03-02")));
        EXPECT_TRUE(
            log.syslogContains("## クリティカル ##日替わり設定時刻が取得できませんでした。"));
    }
}

// --- Storing ----------------------------------------------------------------------

TEST_F(StampStore, AStoredStampCarriesItsBusinessDateFlagAndSendState)
{
    // A row reads user, insert time, business date, stamp time, kind, flag, send state. setDakoku
    // takes the insert time from the test clock, which stands at 10:00:00, while setDakokuBento
    // receives it as its last argument.
    struct Case {
        const char* name;
        std::function<bool()> store;
        QStringList row;
    } cases[] = {
        {"clock-out before the day change",
            [] { return DBDakoku::setDakoku(12, 102.0f, at("2024-03-02 05:59:00")); },
            {"12", num(secs("2024-03-02 10:00:00")), num(day("2024-03-01")),
                num(secs("2024-03-02 05:59:00")), "102", " ", "0"}},
        {"work category", [] { return DBDakoku::setDakoku(7, 4001.0f, at("2024-03-02 08:00:00")); },
            {"7", num(secs("2024-03-02 10:00:00")), num(day("2024-03-02")),
                num(secs("2024-03-02 08:00:00")), "4001", " ", "0"}},
        {"lunch box with its own insert time",
            [] {
                return DBDakoku::setDakokuBento(
                    3, 501.0f, at("2024-03-05 00:00:00"), at("2024-03-02 09:00:00"));
            },
            {"3", num(secs("2024-03-02 09:00:00")), num(day("2024-03-05")),
                num(secs("2024-03-05 00:00:00")), "501", " ", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        EXPECT_TRUE(c.store());
        // Comparing the whole table also proves that nothing extra was stored. setDakoku writes a
        // lone 4001 here, whereas setDakokuAttempt adds a clock-in row to the same kind.
        EXPECT_EQ(allRows(), QList<QStringList>{c.row});
    }
}

TEST_F(StampStore, StoringFailsWhenTheFileIsGone)
{
    ASSERT_TRUE(QFile::remove(root->path("/HVX/app/DB/dakoku.db")));
    EXPECT_FALSE(DBDakoku::setDakoku(1, 1.0f, at("2024-03-02 09:00:00")));
    EXPECT_FALSE(DBDakoku::setDakokuAttempt(1, {1}, at("2024-03-02 09:00:00")));
    // SQLite creates a missing database file on a default open, which would leave an empty file
    // without tables. The store must fail without doing that.
    EXPECT_FALSE(QFile::exists(root->path("/HVX/app/DB/dakoku.db")));
}

// --- Double stamps ------------------------------------------------------------------

struct CancelCase {
    const char* name;
    int user;
    int age; // seconds before now it was stored
    int kind;
    const char* flag;
    // 0 is unsent, 1 is being sent, and a larger value is the time at which the row was uploaded.
    qint64 send;
    const char* flagAfter;
};

// Inserts the whole range first and then cancels once for user 1, so the rows of a table are
// judged together and must not depend on one another. The reason argument selects the window and
// the kinds. The expected result is true even when no row qualifies, because finding nothing to
// cancel is not an error.
void checkCancel(bool reason, const CancelCase* begin, const CancelCase* end, bool expected = true)
{
    // Ages count back from this one reading. A row aged exactly 60 only stays inside the window if
    // the clock shows the same second when the cancel runs.
    const qint64 t = HxClock::currentSecs();
    for (const CancelCase* c = begin; c != end; ++c)
        insertRow({c->user, t - c->age, day("2024-03-02"), t - c->age, c->kind, c->flag, c->send});
    EXPECT_EQ(DBDakoku::deleteDakokuLast(1, reason), expected);
    const QList<QStringList> rows = allRows();
    // Cancelling flags a row and leaves it in the table, so the count must not change. The check
    // also protects the indexing of begin below.
    ASSERT_EQ(rows.size(), end - begin);
    for (int i = 0; i < rows.size(); ++i) {
        const CancelCase& c = begin[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows[i][5], c.flagAfter);
        // A cancelled row goes back to unsent so that the server learns of the cancellation: send
        // 1709300000 becomes 0. A row that was not cancelled must keep its send state exactly.
        const bool cancelled = QString(c.flagAfter) != c.flag;
        EXPECT_EQ(rows[i][6], cancelled ? "0" : num(c.send));
    }
}

// The window reaches back 60 seconds inclusive and takes in the current second. Left out are
// reason kinds 2001 to 2999, lunch box kinds 501 to 580, rows whose flag is not blank and other
// users; 2000, 500 and 581 sit just outside those ranges and are cancelled.
TEST_F(StampStore, DoubleStampCancelCoversTheOrdinaryKindsOfTheWindow)
{
    const CancelCase cases[] = {
        {"window start is included", 1, 60, 1, " ", 0, "D"},
        {"one second before the window", 1, 61, 1, " ", 0, " "},
        {"one second ago", 1, 1, 102, " ", 0, "D"},
        {"stored in the current second", 1, 0, 1, " ", 0, "D"},
        {"already uploaded is sent again", 1, 5, 103, " ", 1709300000, "D"},
        {"being sent is sent again", 1, 5, 4, " ", 1, "D"},
        {"reason kind 2001", 1, 10, 2001, " ", 0, " "},
        {"reason kind 2999", 1, 10, 2999, " ", 0, " "},
        {"kind 2000 is no reason", 1, 10, 2000, " ", 0, "D"},
        {"lunch box 501", 1, 10, 501, " ", 0, " "},
        {"lunch box 580", 1, 10, 580, " ", 0, " "},
        {"lunch box 500 is ordinary", 1, 10, 500, " ", 0, "D"},
        {"lunch box 581 is ordinary", 1, 10, 581, " ", 0, "D"},
        {"corrected", 1, 10, 1, "A", 0, "A"},
        {"cancelled", 1, 10, 1, "C", 0, "C"},
        {"live from elsewhere", 1, 10, 1, "S", 0, "S"},
        {"another employee", 2, 10, 1, " ", 0, " "},
    };
    checkCancel(false, std::begin(cases), std::end(cases));
}

// The counterpart for reason stamps: 30 seconds inclusive, and only the reason range. Kind 2000 is
// left alone here and cancelled by the ordinary variant, so the two variants do not overlap.
TEST_F(StampStore, ReasonCancelUsesItsOwnWindowAndKinds)
{
    const CancelCase cases[] = {
        {"window start is included", 1, 30, 2001, " ", 0, "D"},
        {"one second before the window", 1, 31, 2999, " ", 0, " "},
        {"inside", 1, 5, 2999, " ", 0, "D"},
        {"stored in the current second", 1, 0, 2001, " ", 0, "D"},
        {"ordinary kind", 1, 5, 1, " ", 0, " "},
        {"kind 2000", 1, 5, 2000, " ", 0, " "},
        {"lunch box", 1, 5, 501, " ", 0, " "},
        {"another employee", 3, 5, 2001, " ", 0, " "},
    };
    checkCancel(true, std::begin(cases), std::end(cases));
}

// Zero switches the cancel off entirely. A plain comparison with now minus 0 would still catch a
// row stored in the current second, which is why each table holds a row of age 0. An unreadable
// window acts the same way, and both still report success.
TEST_F(StampStore, AnUnreadableOrZeroWindowCancelsNothing)
{
    for (bool reason : {false, true}) {
        for (bool unreadable : {true, false}) {
            SCOPED_TRACE(reason);
            SCOPED_TRACE(unreadable ? "unreadable" : "0 seconds");
            freshCase();
            const char* setting = reason ? "二重事由有効秒数" : "二重打刻有効秒数";
            if (unreadable)
                dropSettingRow(setting);
            else
                setSettingRow(setting, 0);
            // Built inside the loop because the kind has to match the variant: 2001 for reasons
            // and 1 otherwise. With the wrong kind the rows would survive whatever the window was.
            const CancelCase cases[] = {
                {"one second ago", 1, 1, reason ? 2001 : 1, " ", 0, " "},
                {"this second", 1, 0, reason ? 2001 : 1, " ", 0, " "},
            };
            checkCancel(reason, std::begin(cases), std::end(cases));
        }
    }
}

// --- One stamp attempt in one transaction -------------------------------------------

TEST_F(StampStore, AnAttemptCancelsThePreviousStampAndStoresEveryRowWithItsPair)
{
    // The kinds decide both what is stored and what is cancelled. For {4001, 2001} the new rows
    // are 4001, its clock-in 1 and then 2001, and since both an ordinary and a reason kind are
    // present, both earlier rows turn to D.
    struct Case {
        const char* name;
        QList<int> kinds;
        QStringList newKinds; // rows added, in order
        QStringList flagsBefore; // of the earlier clock-in and reason stamp afterwards
    } cases[] = {
        {"clock-in", {1}, {"1"}, {"D", " "}},
        {"work category with clock-in", {4001}, {"4001", "1"}, {"D", " "}},
        {"work category with clock-out", {7001}, {"7001", "102"}, {"D", " "}},
        {"reason", {2001}, {"2001"}, {" ", "D"}},
        {"work category and reason", {4001, 2001}, {"4001", "1", "2001"}, {"D", "D"}},
        {"going out", {103}, {"103"}, {"D", " "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        // Both earlier stamps are 10 seconds old, inside the 60 and the 30 second window, so only
        // the kinds of the attempt decide which of them is cancelled.
        insertRow({1, now() - 10, day("2024-03-02"), now() - 10, 1, " ", 0});
        insertRow({1, now() - 10, day("2024-03-02"), now() - 10, 2005, " ", 0});
        ASSERT_TRUE(DBDakoku::setDakokuAttempt(1, c.kinds, at("2024-03-02 10:00:00")));
        const QList<QStringList> rows = allRows();
        // Rows 0 and 1 are the earlier stamps and the attempt's own rows start at index 2. Column
        // 5 is the flag and column 4 the kind.
        EXPECT_EQ(column(rows.mid(0, 2), 5), c.flagsBefore);
        EXPECT_EQ(column(rows.mid(2), 4), c.newKinds);
        for (const QStringList& r : rows.mid(2)) {
            EXPECT_EQ(r[1], num(now())); // one insert time
            EXPECT_EQ(r[3], num(now()));
            // Blank flags show that the attempt did not cancel its own rows, although they lie in
            // the current second and so inside the window.
            EXPECT_EQ(r[5], " ");
            EXPECT_EQ(r[6], "0");
        }
    }
}

TEST_F(StampStore, PairRowsAreFiledUnderTheirGroupsBusinessDate)
{
    // 05:30: after the clock-in change (05:00), before the clock-out change (06:00).
    struct Case {
        int kind;
        QStringList dates;
    } cases[] = {
        {4001, {num(day("2024-03-02")), num(day("2024-03-02"))}},
        {7001, {num(day("2024-03-01")), num(day("2024-03-01"))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        freshCase();
        ASSERT_TRUE(DBDakoku::setDakokuAttempt(9, {c.kind}, at("2024-03-02 05:30:00")));
        // Column 2 is the business date. The paired row must land on the same day as its category:
        // 4001 and its 1 on 03-02, 7001 and its 102 on 03-01.
        EXPECT_EQ(column(allRows(), 2), c.dates);
    }
}

// An attempt is all or nothing: if any statement fails, the cancel and the inserts made before it
// are undone too, and the next attempt must work normally.
TEST_F(StampStore, AFailingStatementUndoesTheWholeAttempt)
{
    // Each trigger picks the statement that breaks. Filtering on kind 1 lets the 4001 insert
    // through and stops its pair, filtering on 2001 fails after the first category has been
    // stored, and the UPDATE trigger hits the cancel itself.
    struct Case {
        const char* name;
        const char* trigger;
        QList<int> kinds;
    } cases[] = {
        {"paired clock-in row fails",
            "CREATE TRIGGER fail BEFORE INSERT ON dakoku WHEN NEW.kubun = 1 "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
            {4001}},
        {"paired clock-out row fails",
            "CREATE TRIGGER fail BEFORE INSERT ON dakoku WHEN NEW.kubun = 102 "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
            {7001}},
        {"stamp row fails after the cancel",
            "CREATE TRIGGER fail BEFORE INSERT ON dakoku "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
            {102}},
        {"second category fails",
            "CREATE TRIGGER fail BEFORE INSERT ON dakoku WHEN NEW.kubun = 2001 "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
            {4001, 2001}},
        {"cancel fails",
            "CREATE TRIGGER fail BEFORE UPDATE ON dakoku "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
            {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        insertRow({1, now() - 10, day("2024-03-02"), now() - 10, 1, " ", 0});
        insertRow({1, now() - 10, day("2024-03-02"), now() - 10, 2005, " ", 0});
        // This snapshot includes the flags and send states, so the later comparison catches a
        // cancel that was left behind as well as stray rows.
        const QList<QStringList> before = allRows();
        // The trigger goes in after the setup rows. Created earlier, the one that rejects kind 1
        // would abort the insert of the earlier clock-in.
        runSql(DakokuFile, c.trigger);
        EXPECT_FALSE(DBDakoku::setDakokuAttempt(1, c.kinds, at("2024-03-02 10:00:00")));
        EXPECT_EQ(allRows(), before);
        runSql(DakokuFile, "DROP TRIGGER fail");
        // The file is usable afterwards: no transaction was left open.
        EXPECT_TRUE(DBDakoku::setDakokuAttempt(1, c.kinds, at("2024-03-02 10:00:00")));
        // The number of new rows differs by case, one for {1} and three for {4001, 2001}, so only
        // growth is checked.
        EXPECT_GT(allRows().size(), before.size());
    }
}

TEST_F(StampStore, ASecondAttemptInTheSameSecondReplacesTheFirstButNotItsOwnRows)
{
    // Two attempts within one second: the second cancels the first, as the
    // current second is inside the window, and keeps its own pair of rows.
    ASSERT_TRUE(DBDakoku::setDakokuAttempt(1, {1}, at("2024-03-02 10:00:00")));
    ASSERT_TRUE(DBDakoku::setDakokuAttempt(1, {4001}, at("2024-03-02 10:00:00")));
    // The rows are the first 1, then 4001 and its paired 1. The pair can only stay blank if the
    // cancel runs before the attempt's own inserts and is not repeated between them.
    EXPECT_EQ(column(allRows(), 5), (QStringList{"D", " ", " "}));
    // One second later the next cancels the pair.
    HxClock::advanceMs(1000);
    ASSERT_TRUE(DBDakoku::setDakokuAttempt(1, {102}, at("2024-03-02 10:00:01")));
    EXPECT_EQ(column(allRows(), 5), (QStringList{"D", "D", "D", " "}));
}

// --- Send states -------------------------------------------------------------------

TEST_F(StampStore, SendStatesFollowEveryUploadStep)
{
    // An upload time from an earlier run. Only marking a row as being sent may replace it; the
    // success and reset steps must leave it alone.
    const qint64 old = 1709000000;
    const qint64 t = secs("2024-03-02 10:00:00");
    // Four rows start in these states; rowids are 1 to 4.
    const QList<qint64> start = {0, 1, 0, old};
    // The after list is in rowid order. With the list 1, 2, 4 only row 2 gets the upload time,
    // since row 1 is unsent and row 4 was finished before. An empty list must touch nothing,
    // unlike the overload without a list, which covers every row being sent.
    struct Case {
        const char* name;
        std::function<bool()> step;
        QList<qint64> after;
    } cases[] = {
        {"mark a batch",
            [] {
                return DBDakoku::setDakokuCloudSending(QList<int>{1, 3});
            },
            {1, 1, 1, old}},
        {"mark an empty batch", [] { return DBDakoku::setDakokuCloudSending(QList<int>{}); },
            {0, 1, 0, old}},
        {"mark by user, time and kind",
            [] { return DBDakoku::setDakokuCloudSending("0012", 1709337600 + 2, "102"); },
            {0, 1, 1, old}},
        {"success of every row being sent", [] { return DBDakoku::setDakokuCloudSendSuccess(); },
            {0, t, 0, old}},
        {"success of a listed batch: only rows still being sent",
            [] {
                return DBDakoku::setDakokuCloudSendSuccess(QList<int>{1, 2, 4});
            },
            {0, t, 0, old}},
        {"success of an empty list",
            [] { return DBDakoku::setDakokuCloudSendSuccess(QList<int>{}); }, {0, 1, 0, old}},
        {"reset after a failed run", [] { return DBDakoku::resetDakokuCloudSendStatus(); },
            {0, 0, 0, old}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        // Row i has user 10 + i, stamp time 1709337600 + i and kind 100 + i. The lookup by user,
        // time and kind thus finds i = 2, which is rowid 3, and shows that the text 0012 matches
        // user 12.
        for (int i = 0; i < start.size(); ++i)
            insertRow(
                {10 + i, t - 100 + i, day("2024-03-02"), 1709337600 + i, 100 + i, " ", start[i]});
        // The steps return true for an empty list as well, so the result tells nothing about
        // whether a row changed.
        EXPECT_TRUE(c.step());
        QStringList expected;
        for (qint64 s : c.after)
            expected << num(s);
        EXPECT_EQ(column(allRows(), 6), expected);
    }
}

// A row edited during its upload must be sent again, because the server received the old content.
// The edit puts send back to 0, and the success step touches only rows still at 1, so the late
// success cannot hide the edit.
TEST_F(StampStore, AStampChangedWhileItsBatchIsOutStaysUnsent)
{
    const qint64 date = day("2024-03-02");
    // Pairs each way of editing a stamp with one of the two success calls. The edits address user
    // 1 only.
    struct Case {
        const char* name;
        std::function<bool()> change;
        std::function<bool(QList<int>)> success;
    } cases[] = {
        {"double-stamp cancel, success of all", [] { return DBDakoku::deleteDakokuLast(1, false); },
            [](QList<int>) { return DBDakoku::setDakokuCloudSendSuccess(); }},
        {"double-stamp cancel, success by rows",
            [] { return DBDakoku::deleteDakokuLast(1, false); },
            [](QList<int> ids) { return DBDakoku::setDakokuCloudSendSuccess(ids); }},
        {"inquiry delete, success by rows",
            [date] {
                return DBDakoku::updateDakokuShoukaiFlag(
                    "1", date, num(secs("2024-03-02 09:59:50")), 1, "C", DBDakoku::PickFirst);
            },
            [](QList<int> ids) { return DBDakoku::setDakokuCloudSendSuccess(ids); }},
        {"time correction, success of all",
            [date] {
                return DBDakoku::setDakokuShoukai(
                    "1", date, num(secs("2024-03-02 09:59:50")), 1, 540, DBDakoku::PickLast);
            },
            [](QList<int>) { return DBDakoku::setDakokuCloudSendSuccess(); }},
        {"kind change, success by rows",
            [date] {
                return DBDakoku::updateDakokuShoukaiKubun(
                    "1", date, num(secs("2024-03-02 09:59:50")), 1, 11);
            },
            [](QList<int> ids) { return DBDakoku::setDakokuCloudSendSuccess(ids); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        // Two rows that differ only in the user. The second is never edited and serves as the
        // control that must receive the upload time.
        insertRow({1, now() - 10, date, secs("2024-03-02 09:59:50"), 1, " ", 0});
        insertRow({2, now() - 10, date, secs("2024-03-02 09:59:50"), 1, " ", 0});
        QList<QStringList> batch;
        ASSERT_TRUE(DBDakoku::takeDakokuUnsend(&batch, 200, DBDakoku::UnsendAll));
        ASSERT_EQ(batch.size(), 2);
        ASSERT_TRUE(c.change());
        // Column 5 of a taken row is its rowid, unlike in allRows, where it is the flag. Both ids
        // are passed, including that of the edited row, so the store itself has to skip it.
        EXPECT_TRUE(c.success({batch[0][5].toInt(), batch[1][5].toInt()}));
        EXPECT_EQ(column(allRows(), 6), (QStringList{"0", num(now())}));
    }
}

// Rows returned and rows marked as being sent must be the same set. A row marked but not returned
// would not be uploaded in this run, and one returned but not marked could not be completed by the
// success step.
TEST_F(StampStore, TakingABatchMarksExactlyTheRowsItReturns)
{
    const qint64 date = day("2024-03-02");
    struct Case {
        const char* name;
        DBDakoku::UnsendBatch batch;
        int limit;
        QStringList users; // returned, in upload order
        QStringList sendAfter;
    } cases[] = {
        {"every unsent row", DBDakoku::UnsendAll, 200, {"1", "3", "4", "5"},
            {"1", "7", "1", "1", "1"}},
        {"limited", DBDakoku::UnsendAll, 2, {"1", "3"}, {"1", "7", "1", "0", "0"}},
        {"old enough only", DBDakoku::UnsendOldEnough, 200, {"1", "3"}, {"1", "7", "1", "0", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        // Overrides the fixture so that the reason window is the larger one. Rows must outlive
        // both windows before they count as old enough: the row aged 41 is taken and the one aged
        // 40 is held back.
        setSettingRow("二重打刻有効秒数", 20);
        setSettingRow("二重事由有効秒数", 40); // the larger window holds back
        insertRow({1, now() - 100, date, 1, 1, " ", 0});
        // Any value other than 0 keeps a row out of the batch, here 7. The cancelled row below is
        // taken like a live one, since its cancellation has to be uploaded too.
        insertRow({2, now() - 90, date, 2, 1, " ", 7});
        insertRow({3, now() - 41, date, 3, 1, "D", 0});
        insertRow({4, now() - 40, date, 4, 1, " ", 0}); // inside the larger window
        insertRow({5, now() - 1, date, 5, 1, " ", 0});
        // The dummy entry shows that the batch is appended to the caller's list and does not
        // replace it.
        QList<QStringList> rows{{"kept"}};
        EXPECT_TRUE(DBDakoku::takeDakokuUnsend(&rows, c.limit, c.batch));
        EXPECT_EQ(rows.takeFirst(), QStringList{"kept"});
        EXPECT_EQ(column(rows, 0), c.users);
        EXPECT_EQ(column(allRows(), 6), c.sendAfter);
    }
}

TEST_F(StampStore, TakingFromNothingUnsentReportsFalseAndChangesNothing)
{
    insertRow({1, now() - 100, day("2024-03-02"), 1, 1, " ", 7});
    QList<QStringList> rows;
    // Here false means that nothing was taken, so a caller cannot read it as a failure alone.
    // markSentAndTakeUnsend differs and returns true with an empty list.
    EXPECT_FALSE(DBDakoku::takeDakokuUnsend(&rows, 200, DBDakoku::UnsendAll));
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_EQ(column(allRows(), 6), QStringList{"7"});
}

TEST_F(StampStore, BetweenBatchesTheAcceptedRowsAreMarkedAndTheNextTakenInOneStep)
{
    const qint64 date = day("2024-03-02");
    // The upload times in this table are computed once, before the loop, so the clock must read
    // the same second in every case.
    struct Case {
        const char* name;
        std::function<void()> meanwhile; // between the first take and the step
        QStringList taken; // users of the next batch
        QStringList sendAfter;
    } cases[] = {
        {"nothing changed", [] {}, {"3"}, {num(now()), num(now()), "1"}},
        {"a row of the accepted batch corrected",
            [] { runSql("../DB/dakoku.db", "UPDATE dakoku SET flag = 'C', send = 0 WHERE user_id = 2"); },
            {"2", "3"}, {num(now()), "1", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        insertRow({1, now() - 30, date, 1, 1, " ", 0});
        insertRow({2, now() - 20, date, 2, 1, " ", 0});
        insertRow({3, now() - 10, date, 3, 1, " ", 0});
        QList<QStringList> first;
        // The limit of 2 takes users 1 and 2 and leaves user 3 for the step under test.
        ASSERT_TRUE(DBDakoku::takeDakokuUnsend(&first, 2, DBDakoku::UnsendAll));
        c.meanwhile();
        QList<QStringList> next;
        // The ids of the whole first batch go in, edited or not. In the second case row 2 is back
        // at 0, so it is not marked as sent but taken again, ahead of row 3, and ends at 1.
        EXPECT_TRUE(DBDakoku::markSentAndTakeUnsend(
            {first[0][5].toInt(), first[1][5].toInt()}, &next, 2, DBDakoku::UnsendAll));
        EXPECT_EQ(column(next, 0), c.taken);
        EXPECT_EQ(column(allRows(), 6), c.sendAfter);
    }
}

TEST_F(StampStore, TheLastStepMarksTheAcceptedRowsEvenWithNothingLeftToTake)
{
    insertRow({1, now() - 30, day("2024-03-02"), 1, 1, " ", 0});
    QList<QStringList> first;
    ASSERT_TRUE(DBDakoku::takeDakokuUnsend(&first, 200, DBDakoku::UnsendAll));
    QList<QStringList> next;
    // True with an empty next list means that the upload is finished. The caller has to look at
    // the list, not the result, to know when to stop.
    EXPECT_TRUE(DBDakoku::markSentAndTakeUnsend({first[0][5].toInt()}, &next, 200, DBDakoku::UnsendAll));
    EXPECT_TRUE(next.isEmpty());
    EXPECT_EQ(column(allRows(), 6), QStringList{num(now())});
}

TEST_F(StampStore, AStepThatFailsLeavesTheAcceptedRowsBeingSent)
{
    insertRow({1, now() - 30, day("2024-03-02"), 1, 1, " ", 0});
    insertRow({2, now() - 20, day("2024-03-02"), 2, 1, " ", 0});
    QList<QStringList> first;
    ASSERT_TRUE(DBDakoku::takeDakokuUnsend(&first, 1, DBDakoku::UnsendAll));
    // Created after the first take, which itself sets send to 1 and would be aborted. Writing the
    // upload time to row 1 passes the trigger, while marking row 2 as being sent does not.
    runSql("../DB/dakoku.db", "CREATE TRIGGER f BEFORE UPDATE ON dakoku WHEN NEW.send = 1 "
                              "BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    QList<QStringList> next;
    EXPECT_FALSE(DBDakoku::markSentAndTakeUnsend({first[0][5].toInt()}, &next, 1, DBDakoku::UnsendAll));
    EXPECT_TRUE(next.isEmpty());
    // Row 1 is back at 1 rather than at its upload time, so both halves share one transaction. Row
    // 2 stays unsent and can be taken later.
    EXPECT_EQ(column(allRows(), 6), (QStringList{"1", "0"}));
}

// The variant for a caller that already knows the rowids of its next page. The accepted list
// changes only rows at 1, while the next page is marked whatever its state, so a row uploaded
// before can be sent again.
TEST_F(StampStore, BetweenPagesTheAcceptedRowsAreMarkedAndTheNextMarkedBeingSentInOneStep)
{
    const qint64 date = day("2024-03-02");
    const qint64 earlier = now() - 5000;
    struct Case {
        const char* name;
        bool failSending; // the second half of the step fails
        QStringList sendAfter;
    } cases[] = {
        // 1 and 2 were accepted (2 corrected meanwhile stays unsent), 3 and 4
        // are the next page (4 was uploaded before and goes again).
        {"both halves", false, {num(now()), "0", "1", "1"}},
        {"the second half fails: nothing changes", true, {"1", "0", "0", num(earlier)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        // The send states are inserted directly, without a preceding take. Row 2 stands at 0 to
        // represent a correction made while its page was out.
        insertRow({1, now() - 40, date, 1, 1, " ", 1});
        insertRow({2, now() - 30, date, 2, 1, " ", 0});
        insertRow({3, now() - 20, date, 3, 1, " ", 0});
        insertRow({4, now() - 10, date, 4, 1, " ", earlier});
        // The ids are read back from the table in storing order, so the test does not rely on the
        // numbering starting at 1.
        const QStringList ids = column(rowsOf(DakokuFile, "SELECT rowid FROM dakoku ORDER BY rowid"), 0);
        if (c.failSending)
            runSql("../DB/dakoku.db", "CREATE TRIGGER f BEFORE UPDATE ON dakoku WHEN NEW.send = 1 "
                                      "BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
        // In the failing case the trigger refuses only the value 1. Row 1 could therefore take its
        // upload time, and its return to 1 shows the rollback.
        EXPECT_EQ(DBDakoku::markSentAndSending(
                      {ids[0].toInt(), ids[1].toInt()}, {ids[2].toInt(), ids[3].toInt()}),
            !c.failSending);
        EXPECT_EQ(column(allRows(), 6), c.sendAfter);
    }
}

// --- Trim ------------------------------------------------------------------------------

TEST_F(StampStore, TrimDeletesOnlyUploadedRowsOlderThanTheNewestKept)
{
    // Stands for any finished upload. Trimming needs only to tell it apart from 0, 1 and NULL,
    // which must never be deleted.
    const qint64 up = 1709000000;
    // insert time offset and send state of each row, in storing order
    const QList<QPair<int, QVariant>> table
        = {{1, up}, {2, 0}, {3, 1}, {4, up}, {5, up}, {5, up}, {6, QVariant()}, {7, 0}, {8, up}};
    struct Case {
        // Counts the newest rows of any send state; the insert time of the oldest of them is the
        // boundary, and uploaded rows before it go. With 5 the newest are 8, 7, 6, 5, 5, so 1 and
        // 4 are deleted. With 3 the boundary is 6 and both rows at 5 go as well. 0 deletes
        // nothing, as does a count that covers the whole table.
        uint keep;
        QStringList remaining; // insert offsets left
    } cases[] = {
        {0, {"1", "2", "3", "4", "5", "5", "6", "7", "8"}},
        {9, {"1", "2", "3", "4", "5", "5", "6", "7", "8"}},
        {50000, {"1", "2", "3", "4", "5", "5", "6", "7", "8"}},
        {5, {"2", "3", "5", "5", "6", "7", "8"}},
        {4, {"2", "3", "5", "5", "6", "7", "8"}}, // ties with the oldest kept stay
        {3, {"2", "3", "6", "7", "8"}},
        {1, {"2", "3", "6", "7", "8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        freshCase();
        for (const auto& r : table)
            runSql(DakokuFile, "INSERT INTO dakoku VALUES (1, ?, 0, 0, 1, ' ', ?)",
                {r.first, r.second});
        EXPECT_TRUE(DBDakoku::trimDakokuSent(c.keep));
        EXPECT_EQ(column(allRows(), 1), c.remaining);
        // Whatever the keep, every unsent or in-flight row is still there.
        EXPECT_EQ(
            rowsOf(DakokuFile, "SELECT count(*) FROM dakoku WHERE send IN (0, 1) OR send IS NULL"),
            QList<QStringList>{{"4"}});
    }
}

TEST_F(StampStore, TrimOfAnEmptyTableSucceeds)
{
    // No boundary exists in an empty table, and that counts as success, in contrast to the
    // unreadable file in the next test.
    EXPECT_TRUE(DBDakoku::trimDakokuSent(50000));
    EXPECT_TRUE(allRows().isEmpty());
}

TEST_F(StampStore, TrimDeletesNothingWhenItCannotFindTheBoundary)
{
    ASSERT_TRUE(QFile::remove(root->path("/HVX/app/DB/dakoku.db")));
    // Without a boundary there is no telling which rows are old, so the trim must report failure
    // instead of going on to a delete.
    EXPECT_FALSE(DBDakoku::trimDakokuSent(3));
}

// --- Clearing ----------------------------------------------------------------------------

TEST_F(StampStore, DeleteAllEmptiesEveryStampTableAndReportsAFailedOne)
{
    // The second pass makes one of the three tables unreachable. Unlike a stamp attempt, clearing
    // is not all or nothing: the other tables are still emptied and the result turns false.
    for (bool broken : {false, true}) {
        SCOPED_TRACE(broken);
        freshCase();
        insertRow({1, 1, 1, 1, 1, " ", 0});
        runSql(DakokuFile, "INSERT INTO latest VALUES (1, 'name', 'kind')");
        runSql(DakokuFile, "INSERT INTO error_user VALUES (1, 1, 'x')");
        if (broken)
            runSql(DakokuFile, "ALTER TABLE error_user RENAME TO error_user_gone");
        EXPECT_EQ(DBDakoku::deleteAllDakoku(), !broken);
        EXPECT_EQ(rowsOf(DakokuFile,
                      "SELECT (SELECT count(*) FROM dakoku) + "
                      "(SELECT count(*) FROM latest)"),
            QList<QStringList>{{"0"}});
        // The table gets its name back so that its row can be counted. The row survived in the
        // broken pass, which gives 1, and was deleted in the other, which gives 0.
        if (broken)
            runSql(DakokuFile, "ALTER TABLE error_user_gone RENAME TO error_user");
        EXPECT_EQ(rowsOf(DakokuFile, "SELECT count(*) FROM error_user"),
            QList<QStringList>{{broken ? "1" : "0"}});
    }
}

// --- Recent stamps -------------------------------------------------------------------

TEST_F(StampStore, RecentStampsKeepTheNewestEntries)
{
    // Storing a ninth entry removes those with the smallest time, while reading orders by storing.
    // In the last case 300, 301 and 200 push out 100, 101 and 102 in turn, and 200 is listed first
    // because it was stored last. Nine equal times share the smallest value, so all of them go.
    struct Case {
        const char* name;
        QList<int> times; // stamp times in storing order
        QStringList shown; // times read, newest first
        int kept; // entries left in the table
    } cases[] = {
        {"eight", {1, 2, 3, 4, 5, 6, 7, 8}, {"8", "7", "6", "5", "4", "3", "2", "1"}, 8},
        {"ninth drops the oldest", {1, 2, 3, 4, 5, 6, 7, 8, 9},
            {"9", "8", "7", "6", "5", "4", "3", "2"}, 8},
        {"twelve", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
            {"12", "11", "10", "9", "8", "7", "6", "5"}, 8},
        {"equal times all go at the ninth", {5, 5, 5, 5, 5, 5, 5, 5, 5}, {}, 0},
        {"clock set back: later times stay, the list shows the newest by storing",
            {100, 101, 102, 103, 104, 105, 106, 107, 300, 301, 200},
            {"200", "301", "300", "107", "106", "105", "104", "103"}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        for (int t : c.times)
            ASSERT_TRUE(DBDakoku::setDakokuLogLatest(
                "山田", QDateTime::fromSecsSinceEpoch(t), QStringLiteral("出勤")));
        QList<QStringList> rows;
        // Reading returns false when there is nothing to show, which happens in the case of equal
        // times.
        EXPECT_EQ(DBDakoku::getDakokuLogLatest(&rows), !c.shown.isEmpty());
        EXPECT_EQ(column(rows, 0), c.shown);
        // The table is counted separately because reading stops at eight and would hide entries
        // that were not removed.
        EXPECT_EQ(
            rowsOf(DakokuFile, "SELECT count(*) FROM latest"), QList<QStringList>{{num(c.kept)}});
        for (const QStringList& r : rows) {
            EXPECT_EQ(r.mid(1), (QStringList{"山田", "出勤"}));
        }
    }
}

TEST_F(StampStore, RecentStampsAreReadAtMostEightAndAppended)
{
    // Direct inserts bypass the pruning done on storing, so nine entries exist and the limit of
    // the read itself is tested. The times fall from 99 to 92 while the storing order rises, which
    // separates the two orders.
    for (int t = 1; t <= 8; ++t)
        runSql(DakokuFile, "INSERT INTO latest VALUES (?, 'n', 'k')", {100 - t});
    runSql(DakokuFile, "INSERT INTO latest VALUES (1, 'n', 'k')");
    QList<QStringList> rows{{"before"}};
    EXPECT_TRUE(DBDakoku::getDakokuLogLatest(&rows));
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[0], QStringList{"before"});
    EXPECT_EQ(rows[1][0], "1");
    // Newest by storing come 1, 92, 93 and so on up to 98. The entry 99 was stored first and is
    // the one left out.
    EXPECT_EQ(rows[8][0], "98");
}

// --- Upload form of a stamp time ---------------------------------------------------------

TEST_F(StampStore, UploadFormCountsHoursFromTheBusinessDate)
{
    // The business date is passed as its midnight. The text is that date followed by the hours,
    // minutes and seconds elapsed since then, so hours go past 23 for stamps after midnight.
    const qint64 d = day("2024-03-01");
    struct Case {
        // 03-02 01:30:05 is 25 h 30 min 5 s after the date and gives 253005. At 100 hours the hour
        // part grows to three digits, so the text has no fixed length.
        qint64 stamp;
        const char* text;
    } cases[] = {
        {secs("2024-03-01 09:05:07"), "20240301090507"},
        {d, "20240301000000"},
        {secs("2024-03-01 23:59:59"), "20240301235959"},
        {secs("2024-03-02 01:30:05"), "20240301253005"},
        {d + 100 * 3600, "202403011000000"},
        // Before its business date: the difference wraps as an unsigned number.
        {d - 1,
            "20240301119304628"
            "15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // For d - 1 the difference of -1 becomes 4294967295 in 32 unsigned bits. That is 1193046
        // hours, 28 minutes and 15 seconds, which are the digits after 20240301.
        EXPECT_EQ(DBDakoku::toDakokuSendStamptime(num(d), num(c.stamp)), c.text);
    }
}

} // namespace
