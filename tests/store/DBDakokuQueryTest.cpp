/*
 * Checks the stamp store's counts, upload batches, inquiry lists, searches, corrections and
 * request queries against rows that each test lays out itself, comparing results, outputs, file
 * contents and log lines. The fixture starts from empty request and master tables and fixed
 * double-stamp windows, and tests that loop over cases which store rows call freshCase() first,
 * because their expectations assume that no other stamps are on file. Insert time and storing
 * order decide many results, so the order in which rows are inserted is part of the test data.
 * Triggers that abort a write show whether a multi-step correction is undone as a whole.
 */
#include "LogCapture.h"
#include "StampTestUtil.h"

#include <QFile>

using namespace stamps;

namespace
{

// The business date most cases look at (worked out after the time zone is set).
qint64 D()
{
    return day("2024-03-02");
}

class StampQueries : public StampTest
{
protected:
    void layOut() override
    {
        // The base layout has to run first, since the clears and settings below work on what it
        // provides.
        StampTest::layOut();
        runSql(DakokuFile, "DELETE FROM shinsei");
        // With no master rows left, a user is known to the master data only where a test adds one
        // through master().
        runSql(MasterFile, "DELETE FROM master");
        // The two windows differ so that a query using the wrong one gives another result: the
        // hold-back follows the larger, so a row 60 seconds old is still held and one 61 seconds
        // old is released.
        setSettingRow("二重打刻有効秒数", 60);
        setSettingRow("二重事由有効秒数", 30);
    }

    // Rows of user 1 on D, stored one second apart in the given order.
    struct DayRow {
        int kind;
        const char* time; // stamp time on 2024-03-02
        // A blank is a live stamp, A a corrected one and S a live one from elsewhere, and the
        // searches accept these three. C and D mark cancelled rows, which the searches skip but
        // the upload batches and the lists still deliver.
        const char* flag = " ";
        qint64 insert = -1; // -1: one second after the row before
    };
    // The list order becomes both the storing order and, unless a row sets its own, the
    // insert-time order, whatever the stamp times are. The date argument fills only the business
    // date column; the stamp times are built on 2024-03-02 regardless.
    void storeDay(const QList<DayRow>& rows, int user = 1, qint64 date = D())
    {
        // Starting 1000 seconds back keeps the rows older than the double-stamp windows and
        // clearly apart from now(), which the correction test expects as the insert time of a
        // stamp that was added.
        qint64 insert = now() - 1000;
        for (const DayRow& r : rows) {
            const QString stamp = QStringLiteral("2024-03-02 ") + r.time;
            // Zero is an explicit value here, used for a stamp without an insert time, so the
            // comparison must include it. A row with its own time does not advance the counter for
            // the rows after it.
            const qint64 inserted = r.insert >= 0 ? r.insert : insert++;
            insertRow(
                {user, inserted, date, secs(stamp.toLatin1().constData()), r.kind, r.flag, 0});
        }
    }
    // The login is a QVariant so that a test can store NULL by passing QVariant(), which is a
    // different case from an empty login name.
    static void master(int user, int group, int auth = 0, const QVariant& login = "login")
    {
        runSql(MasterFile,
            "INSERT INTO master (user_id, name, group_code, auth, login_name) VALUES (?, ?, ?, ?, "
            "?)",
            {user, QStringLiteral("社員%1").arg(user), group, auth, login});
    }
    void removeFile(const char* name)
    {
        // A failed ASSERT returns from this helper only, not from the test that called it: the
        // test is marked as failed, but its body runs on with the file still there.
        ASSERT_TRUE(QFile::remove(root->path(QStringLiteral("/HVX/app/DB/") + name)));
    }
};

// Shows the stamp time in local time without its date, so two stamps at the same hour on different
// days look alike. Text that is not a number converts to 0 and would show the local time of the
// epoch.
QString timeOf(const DBDakoku::Dakoku& d)
{
    return QDateTime::fromSecsSinceEpoch(d.stamptime.toLongLong()).toString("HH:mm:ss");
}

// --- Counts -------------------------------------------------------------------------

TEST_F(StampQueries, CountsSeparateUnsentFromSentRows)
{
    // The fields run user, insert time, business date, stamp time, kind, flag and send. A send of
    // 0 is unsent, 1 is being sent and a larger value is uploaded, so users 1 and 2 are the unsent
    // ones, the cancelled stamp of user 2 included.
    insertRow({1, 1, D(), 1, 1, " ", 0});
    insertRow({2, 2, D(), 2, 1, "D", 0});
    insertRow({3, 3, D(), 3, 1, " ", 1});
    insertRow({4, 4, D(), 4, 1, " ", 1709000000});
    runSql(DakokuFile, "INSERT INTO dakoku (insert_datetime, send) VALUES (5, 0)"); // no user
    uint unsent = 99;
    EXPECT_TRUE(DBDakoku::getDakokuUnsentCount(&unsent));
    EXPECT_EQ(unsent, 2u); // the row without a user is not counted
    // This count does take the row without a user: users 1 and 2 and that row make 3, one more
    // than the unsent count above. With false, all five rows count, whatever their send value.
    EXPECT_EQ(DBDakoku::getDakokuCount(true), 3u);
    EXPECT_EQ(DBDakoku::getDakokuCount(false), 5u);
}

TEST_F(StampQueries, AnUnsentCountUpToALimitIsTheSmallerOfTheTwo)
{
    // Five unsent rows among rows being sent and uploaded.
    for (int i = 0; i < 5; ++i)
        insertRow({1 + i, 10 + i, D(), 10 + i, 1, i % 2 ? "D" : " ", 0});
    insertRow({7, 20, D(), 20, 1, " ", 1});
    insertRow({8, 21, D(), 21, 1, " ", 1709000000});
    // A limit of 0 gives 0 and does not mean unlimited. The values 4, 5 and 6 lie around the true
    // number of 5, so an error of one at the limit would show.
    const struct {
        uint limit;
        uint expected;
    } cases[] = {{0, 0}, {1, 1}, {4, 4}, {5, 5}, {6, 5}, {50000, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        uint unsent = 99;
        EXPECT_TRUE(DBDakoku::getDakokuUnsentCount(&unsent, c.limit));
        EXPECT_EQ(unsent, c.expected);
    }
}

TEST_F(StampQueries, CountsOfAMissingFile)
{
    removeFile("dakoku.db");
    // The preset 99 must survive a failure, so a caller has to look at the result before using the
    // number. getDakokuCount has no such result, and its 0 for a missing file looks the same as an
    // empty table.
    uint unsent = 99;
    EXPECT_FALSE(DBDakoku::getDakokuUnsentCount(&unsent));
    EXPECT_EQ(unsent, 99u);
    EXPECT_FALSE(DBDakoku::getDakokuUnsentCount(&unsent, 10));
    EXPECT_EQ(unsent, 99u);
    EXPECT_EQ(DBDakoku::getDakokuCount(false), 0u);
}

TEST_F(StampQueries, CountWithOldestAndNewestDatePerTarget)
{
    insertRow({1, 1, day("2024-02-01"), 1, 1, " ", 0});
    // A send of NULL counts as unsent. Together with the row of 1 February it makes 2, with 10
    // February as the newest date. The row with send 1, still on its way, falls on the sent side,
    // which is why that range begins on 5 February.
    runSql(DakokuFile, "INSERT INTO dakoku VALUES (1, 2, ?, 2, 1, ' ', NULL)", {day("2024-02-10")});
    insertRow({1, 3, day("2024-02-05"), 3, 1, " ", 1});
    insertRow({1, 4, day("2024-03-01"), 4, 1, " ", 1709000000});
    struct Case {
        DBDakoku::CountTarget target;
        int count;
        const char* min;
        const char* max;
    } cases[] = {
        {DBDakoku::CountAll, 4, "2024-02-01", "2024-03-01"},
        {DBDakoku::CountUnsent, 2, "2024-02-01", "2024-02-10"},
        {DBDakoku::CountSent, 2, "2024-02-05", "2024-03-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        int count = -1;
        QDateTime lo, hi;
        EXPECT_TRUE(DBDakoku::getDakokuCountMaxMin(&count, &lo, &hi, c.target));
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(lo.toSecsSinceEpoch(), day(c.min));
        EXPECT_EQ(hi.toSecsSinceEpoch(), day(c.max));
    }
}

TEST_F(StampQueries, CountOfAnEmptyTableGivesTheEpoch)
{
    int count = -1;
    // Both dates are preset to a real day, so finding the epoch afterwards proves that the call
    // wrote them although no row matched.
    QDateTime lo = at("2024-01-01 00:00:00"), hi = lo;
    EXPECT_TRUE(DBDakoku::getDakokuCountMaxMin(&count, &lo, &hi, DBDakoku::CountSent));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(lo.toSecsSinceEpoch(), 0);
    EXPECT_EQ(hi.toSecsSinceEpoch(), 0);
    // All three outputs may be null, and the call still reports success.
    EXPECT_TRUE(DBDakoku::getDakokuCountMaxMin(nullptr, nullptr, nullptr, DBDakoku::CountAll));
}

TEST_F(StampQueries, AFailedCountResetsItsOutputsAndLogs)
{
    removeFile("dakoku.db");
    LogCapture log;
    // Unlike the plain unsent count, this call overwrites its outputs when it fails: the 7 becomes
    // 0 and both dates become the epoch, so no earlier value is left for a caller that ignores the
    // result.
    int count = 7;
    QDateTime lo = at("2024-01-01 00:00:00"), hi = lo;
    EXPECT_FALSE(DBDakoku::getDakokuCountMaxMin(&count, &lo, &hi, DBDakoku::CountUnsent));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(lo.toSecsSinceEpoch(), 0);
    EXPECT_EQ(hi.toSecsSinceEpoch(), 0);
    EXPECT_TRUE(log.syslogContains("打刻件数取得失敗："));
}

// --- Batches ------------------------------------------------------------------------

TEST_F(StampQueries, UnsentBatchesGoInStoringOrderWithTheirRowIds)
{
    // Stored out of insert-time order, two in the same second.
    insertRow({3, now() - 50, D(), 30, 1, " ", 0});
    insertRow({1, now() - 90, D(), 10, 1, "D", 0});
    insertRow({2, now() - 70, D(), 20, 102, " ", 1709000000});
    insertRow({4, now() - 50, D(), 40, 2001, " ", 0});
    insertRow({5, now() - 10, D(), 50, 1, " ", 1});
    QList<QStringList> rows;
    // This query applies no hold-back: the rows stored 50 seconds ago are delivered although the
    // stamp window is 60 seconds. getDakokuUnsend2, tested next, is the one that waits.
    EXPECT_TRUE(DBDakoku::getDakokuUnsend(&rows, 200));
    // The oldest insert time goes first, so user 1 leads although its row was stored second. Users
    // 3 and 4 share an insert time, and their row ids 1 and 4 settle the order. The last column is
    // that row id; the uploaded row of user 2 and the one of user 5 being sent are left out.
    const QList<QStringList> expected = {
        {"1", num(D()), "10", "1", "D", "2"},
        {"3", num(D()), "30", "1", " ", "1"},
        {"4", num(D()), "40", "2001", " ", "4"},
    };
    EXPECT_EQ(rows, expected);
    rows.clear();
    EXPECT_TRUE(DBDakoku::getDakokuUnsend(&rows, 2));
    EXPECT_EQ(rows, expected.mid(0, 2));
}

TEST_F(StampQueries, VeltoBatchesHoldBackWhatADoubleStampCouldStillCancel)
{
    // A row is released once its age is greater than the larger window. With 10 and 45, the row
    // aged 46 seconds goes and the one aged 45 stays; with 60 and 30, the row aged 61 is the last
    // to go. With both at 0 the comparison is still strict, so age 1 goes and age 0 does not.
    struct Case {
        const char* name;
        int stamp, reason;
        QStringList users; // in the batch
    } cases[] = {
        {"stamp window is larger", 60, 30, {"1", "2"}},
        {"reason window is larger", 10, 45, {"1", "2", "3"}},
        {"both zero: everything stored before now", 0, 0, {"1", "2", "3", "4", "5"}},
        {"windows unreadable count as zero", -100, -100, {"1", "2", "3", "4", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        // The -100 is only this test's marker for removing both setting rows and is not stored.
        // Missing settings must act like windows of 0 and must not stop the upload.
        if (c.stamp == -100) {
            dropSettingRow("二重打刻有効秒数");
            dropSettingRow("二重事由有効秒数");
        } else {
            setSettingRow("二重打刻有効秒数", c.stamp);
            setSettingRow("二重事由有効秒数", c.reason);
        }
        const int ages[] = {100, 61, 46, 45, 1};
        for (int i = 0; i < 5; ++i)
            insertRow({i + 1, now() - ages[i], D(), i, 1, " ", 0});
        insertRow({9, now(), D(), 9, 1, " ", 0}); // this very second: never yet
        QList<QStringList> rows;
        EXPECT_TRUE(DBDakoku::getDakokuUnsend2(&rows, 200));
        EXPECT_EQ(column(rows, 0), c.users);
        rows.clear();
        // The resend query has to hold back the same rows as the unsent query, or a resend would
        // deliver stamps that a double stamp could still cancel.
        EXPECT_TRUE(DBDakoku::getDakokuAll2(&rows, 200, 0));
        EXPECT_EQ(column(rows, 0), c.users);
    }
}

TEST_F(StampQueries, ResendPagesCoverEveryRowOnceInOneOrder)
{
    // Rows in pairs of equal insert time, some sent, one cancelled.
    for (int i = 0; i < 9; ++i)
        insertRow(
            {i + 1, now() - 100 + i / 2, D(), i, 1, i == 4 ? "C" : " ", i % 3 ? 0 : 1709000000});
    // Insert times come in pairs, since i / 2 gives 0, 0, 1, 1 and so on. With a limit of 1, page
    // boundaries fall inside a pair, so an order without a tiebreaker could repeat one row and
    // skip the other.
    struct Case {
        int limit;
    } cases[] = {{1}, {2}, {4}, {200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        QStringList seen;
        // A page without rows returns false, and that ends the loop. With a limit of 4, the
        // offsets 0, 4 and 8 give 4, 4 and 1 rows, and offset 12 stops it.
        for (int offset = 0;; offset += c.limit) {
            QList<QStringList> page;
            if (!DBDakoku::getDakokuAll(&page, c.limit, offset))
                break;
            ASSERT_LE(page.size(), c.limit);
            seen += column(page, 0);
        }
        EXPECT_EQ(seen, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    }
}

TEST_F(StampQueries, PeriodResendTakesBothBoundsAndTheHoldBack)
{
    const int ages[] = {400, 300, 200, 100, 10};
    for (int i = 0; i < 5; ++i)
        insertRow({i + 1, now() - ages[i], D(), i, 1, " ", 1709000000});
    struct Case {
        // Both are ages in seconds, so from is the larger number and the earlier time. The bounds
        // are inclusive: 300 to 100 takes the rows aged exactly 300 and 100, while 299 to 101
        // leaves only the one aged 200.
        int from, to; // ages
        int limit, offset;
        QStringList users;
    } cases[] = {
        {300, 100, 200, 0, {"2", "3", "4"}},
        {301, 99, 200, 0, {"2", "3", "4"}},
        {299, 101, 200, 0, {"3"}},
        {400, 0, 200, 0, {"1", "2", "3", "4"}}, // the newest is held back
        {400, 0, 2, 1, {"2", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.users.join(',').toStdString());
        QList<QStringList> rows;
        // All rows here are already uploaded, so the period alone selects them and send plays no
        // part. The row aged 10 seconds lies inside the 60-second window and stays out even when
        // the period reaches up to now.
        DBDakoku::getDakokuPart2(&rows, QDateTime::fromSecsSinceEpoch(now() - c.from),
            QDateTime::fromSecsSinceEpoch(now() - c.to), c.limit, c.offset);
        EXPECT_EQ(column(rows, 0), c.users);
    }
}

// --- Inquiry lists ------------------------------------------------------------------

TEST_F(StampQueries, APersonsListIsNewestFirstOverEveryFlagAndDate)
{
    insertRow({1, 10, D(), 100, 1, " ", 0});
    insertRow({1, 30, D() - 86400, 300, 102, "D", 0});
    insertRow({2, 40, D(), 400, 1, " ", 0});
    insertRow({1, 20, D(), 200, 2001, "C", 0});
    // The list starts with an entry because the call appends: that entry must stay in front, and a
    // caller that reuses a list has to clear it first.
    QList<QStringList> rows{{"kept"}};
    EXPECT_TRUE(DBDakoku::getDakokuList(QStringLiteral("1"), &rows, 200));
    const QList<QStringList> expected = {{"kept"}, {"1", num(D() - 86400), "300", "102", "D"},
        {"1", num(D()), "200", "2001", "C"}, {"1", num(D()), "100", "1", " "}};
    EXPECT_EQ(rows, expected);
    rows.clear();
    EXPECT_TRUE(DBDakoku::getDakokuList(QStringLiteral("1"), &rows, 1));
    EXPECT_EQ(rows, expected.mid(1, 1));
    EXPECT_FALSE(DBDakoku::getDakokuList(QStringLiteral("5"), &rows, 200));
}

TEST_F(StampQueries, ADaysListFiltersByGroupThroughTheMasterData)
{
    master(1, 2);
    master(2, 3);
    insertRow({1, 10, D(), 100, 1, " ", 0});
    insertRow({2, 20, D(), 200, 1, "D", 0});
    insertRow({4567, 30, D(), 300, 1, " ", 0}); // no master row
    insertRow({1, 40, D() + 86400, 400, 1, " ", 0}); // another day
    // A group of 0 or -1 means no filter and also lists user 4567, who has no master row. With a
    // positive group the user needs a matching master row, so 4567 drops out, and group 9 finds
    // nobody, which the call reports as false.
    struct Case {
        int group;
        QStringList users;
    } cases[] = {
        {0, {"4567", "2", "1"}},
        {-1, {"4567", "2", "1"}},
        {2, {"1"}},
        {3, {"2"}},
        {9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        QList<QStringList> rows;
        EXPECT_EQ(DBDakoku::getDakokuList(QDateTime::fromSecsSinceEpoch(D()), c.group, &rows, 200),
            !c.users.isEmpty());
        EXPECT_EQ(column(rows, 0), c.users);
    }
}

TEST_F(StampQueries, ADaysListLogsItsValuesAndDetach)
{
    insertRow({1, 10, D(), 100, 1, " ", 0});
    LogCapture log;
    QList<QStringList> rows;
    EXPECT_TRUE(DBDakoku::getDakokuList(QDateTime::fromSecsSinceEpoch(D()), 0, &rows, 200));
    // The list is read with the master file attached under the name dbmaster. The DETACH line
    // shows that it was let go again, which a later ATTACH under that name on the same connection
    // needs.
    const QString lines = log.stderrLines().join('\n');
    EXPECT_TRUE(lines.contains("DB: open OK")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("value[")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("DETACH DATABASE dbmaster")) << lines.toStdString();
}

TEST_F(StampQueries, ADaysListFailsWithoutTheMasterFileAndCreatesNone)
{
    insertRow({1, 10, D(), 100, 1, " ", 0});
    removeFile("master.db");
    QList<QStringList> rows;
    // SQLite's ATTACH creates a missing file by default, and the group lookup would then run
    // against an empty database. The call must fail instead, leave the list empty and create no
    // file.
    EXPECT_FALSE(DBDakoku::getDakokuList(QDateTime::fromSecsSinceEpoch(D()), 0, &rows, 200));
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_FALSE(QFile::exists(root->path("/HVX/app/DB/master.db")));
    EXPECT_FALSE(DBDakoku::getDakokuShoukaiUnknownUsers(&rows));
    // The stamp file itself is fine afterwards (nothing left attached).
    EXPECT_EQ(DBDakoku::getDakokuCount(false), 1u);
}

TEST_F(StampQueries, UsersWithoutAMasterRowAreListedOnceWithAPaddedName)
{
    master(1, 2);
    for (int i = 0; i < 3; ++i)
        insertRow({4567, 10 + i, D(), 100, 1, " ", 0});
    insertRow({1, 20, D(), 100, 1, " ", 0});
    // This id has eleven digits and does not fit in 32 bits, so it also shows that ids are not cut
    // down on the way through the query.
    runSql(DakokuFile, "INSERT INTO dakoku VALUES (12345678901, 30, 0, 0, 1, ' ', 0)");
    QList<QStringList> rows;
    EXPECT_TRUE(DBDakoku::getDakokuShoukaiUnknownUsers(&rows));
    // The name is the id padded with zeros to ten digits, of which the last ten are kept: 4567
    // gives 0000004567, and 12345678901 loses its leading 1. The id column stays complete, and the
    // three rows of 4567 give one entry.
    const QList<QStringList> expected = {{"4567", "0000004567"}, {"12345678901", "2345678901"}};
    EXPECT_EQ(rows, expected);
}

// --- Searches ------------------------------------------------------------------------

TEST_F(StampQueries, ClockInSearchTakesTheLastClockInButOnlyAFirst800)
{
    // The last live clock-in of the day wins, but an 800 counts only when no other clock-in kind
    // or 800 comes before it. For 800 at 08:00 and again at 18:00 the search therefore stops at
    // 08:00, and for 1 at 08:00 followed by 800 at 09:00 it also gives 08:00.
    struct Case {
        const char* name;
        QList<DayRow> rows;
        const char* found; // stamp time, or nullptr for none
    } cases[] = {
        {"two clock-ins: the later", {{1, "08:00:00"}, {1, "09:00:00"}}, "09:00:00"},
        {"800 as the first row counts", {{800, "08:00:00"}}, "08:00:00"},
        {"a later 800 does not", {{800, "08:00:00"}, {800, "18:00:00"}}, "08:00:00"},
        {"800 after a clock-in does not", {{1, "08:00:00"}, {800, "09:00:00"}}, "08:00:00"},
        {"other clock-in kinds", {{800, "07:00:00"}, {11, "08:00:00"}, {9001, "09:00:00"}},
            "09:00:00"},
        {"901 and 999", {{901, "08:00:00"}, {999, "08:30:00"}}, "08:30:00"},
        {"cancelled rows are ignored", {{1, "08:00:00"}, {1, "09:00:00", "D"}}, "08:00:00"},
        {"corrected and live-from-elsewhere rows count",
            {{1, "08:00:00", "A"}, {1, "09:00:00", "S"}}, "09:00:00"},
        {"302 and work categories are not clock-ins", {{302, "08:00:00"}, {4001, "08:00:00"}},
            nullptr},
        {"only cancelled", {{1, "08:00:00", "C"}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        storeDay(c.rows);
        // In the cases that expect nothing, this would be the only clock-in on file, so a search
        // that ignored the employee would be caught.
        storeDay({{1, "06:00:00"}}, 2); // another employee
        DBDakoku::Dakoku out;
        // The preset text shows that a search without a match leaves the output untouched.
        out.stamptime = "preset";
        EXPECT_EQ(DBDakoku::getDakokuShukkin(1, D(), &out), c.found != nullptr);
        EXPECT_EQ(c.found ? timeOf(out) : out.stamptime, c.found ? c.found : "preset");
        // The same through the inquiry entry point.
        DBDakoku::Dakoku viaInquiry;
        viaInquiry.stamptime = "preset";
        // Kind 1 stands for the whole clock-in class here, so the inquiry must find the same
        // stamp, or the same nothing, as the direct search.
        EXPECT_EQ(DBDakoku::getDakokuShoukai("1", D(), 1, &viaInquiry), c.found != nullptr);
        EXPECT_EQ(viaInquiry.stamptime, out.stamptime);
    }
}

TEST_F(StampQueries, ClockOutSearchSkipsWhatCountsAsClockIn)
{
    // An 800 counts as a clock-out only when a clock-in kind or another 800 precedes it. After 1
    // at 08:00, the 800 at 18:00 is the clock-out. After 102 at 08:00, the same 800 has no
    // clock-in before it and is taken as one, so the search falls back to the 102 at 08:00.
    struct Case {
        const char* name;
        QList<DayRow> rows;
        const char* found;
    } cases[] = {
        {"800 then 800: the second", {{800, "08:00:00"}, {800, "18:00:00"}}, "18:00:00"},
        {"102 then 800: the 800 counts as clock-in", {{102, "08:00:00"}, {800, "18:00:00"}},
            "08:00:00"},
        {"clock-in then 800", {{1, "08:00:00"}, {800, "18:00:00"}}, "18:00:00"},
        {"the last clock-out kind", {{102, "17:00:00"}, {112, "18:00:00"}, {900, "19:00:00"}},
            "19:00:00"},
        {"114", {{1, "08:00:00"}, {114, "18:00:00"}}, "18:00:00"},
        {"only clock-ins", {{1, "08:00:00"}, {11, "09:00:00"}, {9999, "10:00:00"}}, nullptr},
        {"303 and work categories are not searched", {{303, "18:00:00"}, {7001, "18:00:00"}},
            nullptr},
        {"cancelled clock-out", {{1, "08:00:00"}, {102, "18:00:00", "D"}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        storeDay(c.rows);
        DBDakoku::Dakoku out;
        out.stamptime = "preset";
        EXPECT_EQ(DBDakoku::getDakokuTaikin(1, D(), &out), c.found != nullptr);
        EXPECT_EQ(c.found ? timeOf(out) : out.stamptime, c.found ? c.found : "preset");
    }
}

TEST_F(StampQueries, ASearchDeliversEveryFieldOfTheStamp)
{
    insertRow({1, 10, D(), secs("2024-03-02 18:00:00"), 112, "A", 1709000000});
    DBDakoku::Dakoku out;
    // The search asks for 102 and finds a 112, because 102 names the clock-out class. The kind
    // delivered is the stored one, which a caller needs if it wants to name this exact stamp
    // later.
    ASSERT_TRUE(DBDakoku::getDakokuShoukai("1", D(), 102, &out));
    EXPECT_EQ(out.user_id, "1");
    EXPECT_EQ(out.date, num(D()));
    EXPECT_EQ(out.stamptime, num(secs("2024-03-02 18:00:00")));
    EXPECT_EQ(out.kubun, 112);
    EXPECT_EQ(out.flag, "A");
    EXPECT_EQ(out.send, 1709000000);
}

TEST_F(StampQueries, ExactKindSearchTakesTheNewestLiveRow)
{
    storeDay({{302, "08:00:00"}, {302, "07:00:00"}, {302, "09:00:00", "D"}, {5000, "01:00:00"}});
    DBDakoku::Dakoku out;
    EXPECT_TRUE(DBDakoku::getDakokuShoukai("1", D(), 302, &out));
    EXPECT_EQ(timeOf(out), "07:00:00"); // stored last among the live ones
    // With a null output, the exact-kind search serves as a plain check that such a stamp exists.
    EXPECT_TRUE(DBDakoku::getDakokuShoukai("1", D(), 5000, nullptr));
    EXPECT_FALSE(DBDakoku::getDakokuShoukai("1", D(), 303, &out));
    EXPECT_FALSE(DBDakoku::getDakokuShoukai("1", D(), 1, nullptr)); // the clock-in search needs out
}

TEST_F(StampQueries, MissingClockOutCheckLooksAtTheLatestDayWithAClockIn)
{
    // The window covers the reference day and the six days before it: 2 March is inside, 1 March,
    // exactly seven days back, is outside, and so is 9 March, the day after.
    const qint64 ref = day("2024-03-08");
    struct Case {
        const char* name;
        QList<Row> rows;
        // True means that no clock-out is missing, and that includes a week without any clock-in.
        // The date tells the two apart: it moves to the day that was checked and stays at the
        // reference day when none was found, unless that day is itself the one checked.
        bool result;
        qint64 date; // afterwards
    } cases[] = {
        {"no clock-in in the week", {}, true, ref},
        {"clock-in six days ago without clock-out",
            {{1, 1, day("2024-03-02"), secs("2024-03-02 08:00:00"), 1, " ", 0}}, false,
            day("2024-03-02")},
        {"a 303 that day counts as its clock-out",
            {{1, 1, day("2024-03-02"), secs("2024-03-02 08:00:00"), 1, " ", 0},
                {1, 2, day("2024-03-02"), secs("2024-03-02 18:00:00"), 303, " ", 0}},
            true, day("2024-03-02")},
        {"exactly seven days ago is outside",
            {{1, 1, day("2024-03-01"), secs("2024-03-01 08:00:00"), 1, " ", 0}}, true, ref},
        {"the reference day itself, with its clock-out",
            {{1, 1, ref, secs("2024-03-08 08:00:00"), 11, " ", 0},
                {1, 2, ref, secs("2024-03-08 18:00:00"), 102, " ", 0}},
            true, ref},
        {"only the latest day is checked",
            {{1, 1, day("2024-03-04"), secs("2024-03-04 08:00:00"), 1, " ", 0},
                {1, 2, day("2024-03-07"), secs("2024-03-07 08:00:00"), 800, " ", 0},
                {1, 3, day("2024-03-07"), secs("2024-03-07 18:00:00"), 800, " ", 0}},
            true, day("2024-03-07")},
        {"302 is a clock-in here",
            {{1, 1, day("2024-03-06"), secs("2024-03-06 08:00:00"), 302, " ", 0}}, false,
            day("2024-03-06")},
        {"a cancelled clock-in is none",
            {{1, 1, day("2024-03-06"), secs("2024-03-06 08:00:00"), 1, "D", 0}}, true, ref},
        {"a cancelled clock-out is none",
            {{1, 1, day("2024-03-06"), secs("2024-03-06 08:00:00"), 1, " ", 0},
                {1, 2, day("2024-03-06"), secs("2024-03-06 18:00:00"), 102, "C", 0}},
            false, day("2024-03-06")},
        {"another employee's clock-in",
            {{2, 1, day("2024-03-06"), secs("2024-03-06 08:00:00"), 1, " ", 0}}, true, ref},
        {"a later day is outside",
            {{1, 1, day("2024-03-09"), secs("2024-03-09 08:00:00"), 1, " ", 0}}, true, ref},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        for (const Row& r : c.rows)
            insertRow(r);
        // Business dates are epoch seconds passed as int. Those of 2024 are about 1.7 billion,
        // below the 32-bit limit of about 2.1 billion.
        int date = int(ref);
        // The kinds 302 and 303 count as clock-in and clock-out in this check, although the two
        // day searches above ignore them, so their kind lists cannot simply be shared.
        EXPECT_EQ(DBDakoku::checkLatestTaikin(1, &date), c.result);
        EXPECT_EQ(date, c.date);
    }
}

TEST_F(StampQueries, KindRangeOrdersBySignOfTheCount)
{
    storeDay({{2003, "10:00:00"}, {2001, "08:00:00"}, {2002, "09:00:00"}, {2004, "11:00:00"},
        {2005, "07:00:00", "D"}, {4001, "08:00:00"}, {7001, "18:00:00"}, {5000, "12:00:00"},
        {4002, "18:00:00"}});
    // A positive count takes that many stamps from the earliest stamp time on, a negative one from
    // the latest backwards. A count of 3 gives 2001, 2002 and 2003 although 2003 was stored first.
    // A count of -2 finds 4002 and 7001, both at 18:00, and puts 4002 in front because it was
    // stored later.
    struct Case {
        const char* name;
        // Kinds from exLo to exHi are taken out, both ends included: excluding 2002 to 2003 leaves
        // 2001 and 2004. The pair -1, -1 excludes nothing, as no kind in the range matches it.
        int lo, hi, count, exLo, exHi;
        QStringList kinds;
    } cases[] = {
        {"first three reasons by time", 2001, 2999, 3, -1, -1, {"2001", "2002", "2003"}},
        {"newest work category", 4000, 7999, -1, 5000, 6999, {"4002"}},
        {"newest two, ties newest stored first", 4000, 7999, -2, 5000, 6999, {"4002", "7001"}},
        {"count zero takes none", 2001, 2999, 0, -1, -1, {}},
        {"the exclusion bounds are included", 2001, 2999, 9, 2002, 2003, {"2001", "2004"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<DBDakoku::Dakoku> out;
        EXPECT_EQ(DBDakoku::getDakokuShoukaiKubunRange(
                      "1", int(D()), c.lo, c.hi, c.count, &out, c.exLo, c.exHi),
            !c.kinds.isEmpty());
        QStringList kinds;
        for (const DBDakoku::Dakoku& d : out)
            kinds << QString::number(d.kubun);
        EXPECT_EQ(kinds, c.kinds);
    }
}

TEST_F(StampQueries, GoingOutAndReEntryComeInTimeOrder)
{
    // The rows are stored out of time order on purpose of the check, so only sorting by stamp time
    // gives the expected list. The 127 is live and still absent, as is the clock-in, because
    // neither kind belongs to this query; the 123 is absent because it is cancelled.
    storeDay({{4, "13:00:00"}, {103, "12:00:00"}, {121, "14:00:00"}, {22, "15:00:00"},
        {123, "16:00:00", "C"}, {127, "16:30:00"}, {1, "08:00:00"}, {26, "17:00:00"}});
    QList<DBDakoku::Dakoku> out;
    EXPECT_TRUE(DBDakoku::getDakokuShoukaiOutIn("1", int(D()), &out));
    QStringList kinds;
    for (const DBDakoku::Dakoku& d : out)
        kinds << QString::number(d.kubun);
    EXPECT_EQ(kinds, (QStringList{"103", "4", "121", "22", "26"}));
    out.clear();
    EXPECT_FALSE(DBDakoku::getDakokuShoukaiOutIn("2", int(D()), &out));
}

// --- Corrections ------------------------------------------------------------------------

// Both corrections name one live stamp by user, business date, stamp time and
// kind (1 and 102 stand for their classes) and take the first or the last
// stored of equal candidates. A cancellation that names nothing fails with
// "参照失敗"; a time correction moves only a stamp with an insert time and a
// kind above 0 and adds a new one otherwise.
TEST_F(StampQueries, CorrectionsMatchOneLiveStampOrFailOrAddAsTheirRulesSay)
{
    enum Op { Cancel, Move };
    struct Case {
        const char* name;
        Op op;
        QList<DayRow> rows;
        const char* stamp; // the stamp time the screen knows, "" for an empty cell
        int kind;
        DBDakoku::PickOrder pick;
        // Minutes count from midnight of the business date and may pass 24 hours: 510 is 08:30,
        // and 1500 is 25 hours, which is 01:00 on the next day while the business date stays the
        // same.
        int minutes; // Move only
        bool result;
        // kind, stamp time ("+" for the next day), flag and send of every row
        QList<QStringList> after;
    } cases[] = {
        {"clock-in class matches 800", Cancel, {{800, "08:00:00"}}, "08:00:00", 1,
            DBDakoku::PickFirst, 0, true, {{"800", "08:00:00", "C", "0"}}},
        {"clock-out class matches 114", Cancel, {{114, "08:00:00"}}, "08:00:00", 102,
            DBDakoku::PickFirst, 0, true, {{"114", "08:00:00", "C", "0"}}},
        {"another kind matches exactly", Cancel, {{302, "08:00:00"}, {303, "08:00:00"}},
            "08:00:00", 303, DBDakoku::PickFirst, 0, true,
            {{"302", "08:00:00", " ", "7"}, {"303", "08:00:00", "C", "0"}}},
        {"the first stored of equal times", Cancel, {{1, "08:00:00"}, {11, "08:00:00"}},
            "08:00:00", 1, DBDakoku::PickFirst, 0, true,
            {{"1", "08:00:00", "C", "0"}, {"11", "08:00:00", " ", "7"}}},
        {"the last stored of equal times", Cancel, {{1, "08:00:00"}, {11, "08:00:00"}},
            "08:00:00", 1, DBDakoku::PickLast, 0, true,
            {{"1", "08:00:00", " ", "7"}, {"11", "08:00:00", "C", "0"}}},
        {"a corrected stamp can be cancelled", Cancel, {{1, "08:00:00", "A"}}, "08:00:00", 1,
            DBDakoku::PickFirst, 0, true, {{"1", "08:00:00", "C", "0"}}},
        {"a cancelled row is no match", Cancel, {{1, "08:00:00", "D"}}, "08:00:00", 1,
            DBDakoku::PickFirst, 0, false, {{"1", "08:00:00", "D", "7"}}},
        {"another time is no match", Cancel, {{1, "08:00:01"}}, "08:00:00", 1, DBDakoku::PickFirst,
            0, false, {{"1", "08:00:01", " ", "7"}}},
        {"a kind outside the class is no match", Cancel, {{102, "08:00:00"}}, "08:00:00", 1,
            DBDakoku::PickFirst, 0, false, {{"102", "08:00:00", " ", "7"}}},
        {"an empty cell names nothing", Cancel, {}, "", 1, DBDakoku::PickFirst, 0, false, {}},
        {"a clock-in class stamp moves and keeps its kind", Move, {{11, "08:00:00"}}, "08:00:00",
            1, DBDakoku::PickLast, 510, true, {{"11", "08:30:00", "A", "0"}}},
        {"a move past midnight", Move, {{102, "23:00:00"}}, "23:00:00", 102, DBDakoku::PickLast,
            1500, true, {{"102", "+01:00:00", "A", "0"}}},
        {"the last stored of equal times moves", Move, {{102, "18:00:00"}, {900, "18:00:00"}},
            "18:00:00", 102, DBDakoku::PickLast, 1140, true,
            {{"102", "18:00:00", " ", "7"}, {"900", "19:00:00", "A", "0"}}},
        {"an empty cell adds a stamp", Move, {}, "", 1, DBDakoku::PickLast, 120, true,
            {{"1", "02:00:00", "A", "0"}}},
        {"no live match adds one", Move, {{5000, "01:00:00", "C"}}, "01:00:00", 5000,
            DBDakoku::PickFirst, 90, true,
            {{"5000", "01:00:00", "C", "7"}, {"5000", "01:30:00", "A", "0"}}},
        {"a match without an insert time stays and one is added", Move,
            {{1, "08:00:00", " ", 0}}, "08:00:00", 1, DBDakoku::PickLast, 510, true,
            {{"1", "08:00:00", " ", "7"}, {"1", "08:30:00", "A", "0"}}},
        {"a match of kind 0 stays and one is added", Move, {{0, "00:00:00"}}, "00:00:00", 0,
            DBDakoku::PickFirst, 60, true,
            {{"0", "00:00:00", " ", "7"}, {"0", "01:00:00", "A", "0"}}},
    };
    // Inside this test the lambda hides the at() helper used elsewhere. It turns 08:30:00 into
    // that time on 2 March and +01:00:00 into 01:00 on 3 March, both as epoch seconds in text
    // form.
    const auto at = [](const QString& time) {
        return time.startsWith(QLatin1Char('+'))
            ? num(secs(("2024-03-03 " + time.mid(1)).toLatin1().constData()))
            : num(secs(("2024-03-02 " + time).toLatin1().constData()));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        storeDay(c.rows);
        // Setting send to 7 makes the effect visible: a corrected or added stamp must end at 0 so
        // that it is uploaded again, while a row the correction should not touch keeps its 7.
        runSql(DakokuFile, "UPDATE dakoku SET send = 7");
        // An empty cell on the screen is passed as a null string, which names no stamp: a
        // cancellation then fails and a time correction adds one.
        const QString stamp = *c.stamp ? at(QString::fromLatin1(c.stamp)) : QString();
        LogCapture log;
        const bool result = c.op == Cancel
            ? DBDakoku::updateDakokuShoukaiFlag("1", int(D()), stamp, c.kind, "C", c.pick)
            : DBDakoku::setDakokuShoukai("1", int(D()), stamp, c.kind, c.minutes, c.pick);
        EXPECT_EQ(result, c.result);
        // The failure line must appear exactly when the call fails. A time correction that finds
        // no match and adds a stamp is a success and must not log it.
        EXPECT_EQ(log.syslogContains("参照失敗"), !c.result);
        QList<QStringList> expected;
        for (QStringList r : c.after) {
            r[1] = at(r[1]);
            expected << r;
        }
        QList<QStringList> after;
        const QList<QStringList> rows = allRows();
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList& r = rows.at(i);
            after << QStringList{r[4], r[3], r[5], r[6]};
            // A new stamp carries the business date given, not one worked
            // out, and is stored now.
            EXPECT_EQ(r[2], num(D()));
            // The rows laid out come first in allRows(), so an index beyond them is a stamp the
            // correction added. A moved stamp keeps its place among the first rows, and its insert
            // time is not compared.
            if (i >= c.rows.size())
                EXPECT_EQ(r[1], num(now()));
        }
        EXPECT_EQ(after, expected);
    }
}

TEST_F(StampQueries, KindChangeRenumbersEveryLiveStampOfTheOldKind)
{
    // Only the first two rows match kind 103 at 12:00 and are live, so both change. The cancelled
    // one, the one at 13:00 and the 4 at the same time must keep their kind and their send value.
    storeDay({{103, "12:00:00"}, {103, "12:00:00", "A"}, {103, "12:00:00", "C"}, {103, "13:00:00"},
        {4, "12:00:00"}});
    runSql(DakokuFile, "UPDATE dakoku SET send = 7");
    EXPECT_TRUE(DBDakoku::updateDakokuShoukaiKubun(
        "1", int(D()), num(secs("2024-03-02 12:00:00")), 103, 121));
    const QList<QStringList> rows = allRows();
    EXPECT_EQ(column(rows, 4), (QStringList{"121", "121", "103", "103", "4"}));
    // A kind change leaves the flag alone, whereas a time correction sets it to A.
    EXPECT_EQ(column(rows, 5), (QStringList{" ", "A", "C", " ", " "}));
    EXPECT_EQ(column(rows, 6), (QStringList{"0", "0", "7", "7", "7"}));
}

TEST_F(StampQueries, CategoryChangeCancelsTheOldAndSetsTheNewTogether)
{
    // The new category is stamped at midnight of the business date, not at the time of the change,
    // so its stamp time equals the date itself.
    const QString midnight = num(D());
    struct Case {
        const char* name;
        QList<DayRow> rows;
        const char* stamp; // the old category's stamp time, "" for an empty cell
        int oldKind;
        bool refuseNewKind; // the file refuses rows of the new kind
        bool result;
        QList<QStringList> after; // kind, stamp time, flag, send of every row
    } cases[] = {
        {"the old category cancelled, the new one at midnight", {{4001, "00:00:00"}}, "00:00:00",
            4001, false, true, {{"4001", midnight, "C", "0"}, {"4002", midnight, "A", "0"}}},
        {"an empty cell only gains the new one", {}, "", 0, false, true,
            {{"4002", midnight, "A", "0"}}},
        {"a refused new category leaves the old one live", {{4001, "00:00:00"}}, "00:00:00", 4001,
            true, false, {{"4001", midnight, " ", "7"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        storeDay(c.rows);
        runSql(DakokuFile, "UPDATE dakoku SET send = 7");
        // The trigger lets the cancellation of 4001 pass and stops only the insert of 4002. The
        // old row still being blank with its 7 shows that the cancellation was rolled back, so the
        // day does not end up without a category. This case comes last, so its trigger cannot
        // affect another one.
        if (c.refuseNewKind)
            runSql(DakokuFile, "CREATE TRIGGER refuse BEFORE INSERT ON dakoku WHEN NEW.kubun = 4002 "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        const QString stamp
            = *c.stamp ? num(secs((std::string("2024-03-02 ") + c.stamp).c_str())) : QString();
        EXPECT_EQ(DBDakoku::setDakokuShoukaiKubun("1", int(D()), stamp, c.oldKind, 4002,
                      DBDakoku::PickFirst),
            c.result);
        QList<QStringList> after;
        for (const QStringList& r : allRows())
            after << QStringList{r[4], r[3], r[5], r[6]};
        EXPECT_EQ(after, c.after);
    }
}

TEST_F(StampQueries, KindRewritesOfOneRowGoTogether)
{
    storeDay({{103, "12:00:00"}, {4, "13:00:00"}});
    runSql(DakokuFile, "UPDATE dakoku SET send = 7");
    const QList<DBDakoku::KubunChange> changes = {
        {int(D()), num(secs("2024-03-02 12:00:00")), 103, 123},
        {int(D()), num(secs("2024-03-02 13:00:00")), 4, 24}};
    // The trigger refuses only the second change, from 4 to 24. The first row must then be back at
    // 103 with its 7, which shows that both updates share one transaction.
    runSql(DakokuFile, "CREATE TRIGGER refuse BEFORE UPDATE ON dakoku WHEN NEW.kubun = 24 "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(DBDakoku::updateDakokuShoukaiKubun("1", changes));
    EXPECT_EQ(column(allRows(), 4), (QStringList{"103", "4"}));
    EXPECT_EQ(column(allRows(), 6), (QStringList{"7", "7"}));
    runSql(DakokuFile, "DROP TRIGGER refuse");
    // The same list goes through once the trigger is gone, so the failure before came from the
    // refusal and not from the changes themselves.
    EXPECT_TRUE(DBDakoku::updateDakokuShoukaiKubun("1", changes));
    EXPECT_EQ(column(allRows(), 4), (QStringList{"123", "24"}));
    EXPECT_EQ(column(allRows(), 6), (QStringList{"0", "0"}));
}

TEST_F(StampQueries, ACorrectionTheFileRefusesChangesNothing)
{
    storeDay({{1, "08:00:00"}});
    runSql(DakokuFile, "UPDATE dakoku SET send = 7");
    runSql(DakokuFile, "CREATE TRIGGER refuse BEFORE UPDATE ON dakoku "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // A correction that names no stamp inserts a row instead of updating one, so it needs a
    // trigger of its own to fail.
    runSql(DakokuFile, "CREATE TRIGGER refuseNew BEFORE INSERT ON dakoku "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QString stamp = num(secs("2024-03-02 08:00:00"));
    // The three calls take different paths: moving an existing stamp, adding one for an empty
    // cell, and cancelling. Each must report the failure and leave the single row blank, with its
    // 7.
    EXPECT_FALSE(DBDakoku::setDakokuShoukai("1", int(D()), stamp, 1, 500, DBDakoku::PickLast));
    EXPECT_FALSE(DBDakoku::setDakokuShoukai("1", int(D()), QString(), 102, 1000, DBDakoku::PickLast));
    EXPECT_FALSE(DBDakoku::updateDakokuShoukaiFlag("1", int(D()), stamp, 1, "C", DBDakoku::PickFirst));
    EXPECT_EQ(allRows().size(), 1);
    EXPECT_EQ(column(allRows(), 5), QStringList{" "});
    EXPECT_EQ(column(allRows(), 6), QStringList{"7"});
}

// --- Requests ---------------------------------------------------------------------------

TEST_F(StampQueries, ARequestIsOpenForStatusOneOrTwoAndTheExactUserId)
{
    // The columns are user, date and status, one user for each status from 1 to 3.
    runSql(DakokuFile, "INSERT INTO shinsei VALUES (123, ?, 1), (124, ?, 2), (125, ?, 3)",
        {D(), D(), D()});
    // The date has to match as well as the user. The id is compared as text, so 0123 does not find
    // user 123, as it would after a conversion to a number.
    struct Case {
        const char* user;
        qint64 date;
        bool open;
    } cases[] = {
        {"123", D(), true},
        {"124", D(), true},
        {"125", D(), false},
        {"123", D() + 86400, false},
        {"0123", D(), false},
        {"999", D(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(DBDakoku::getShinseiEnable(c.user, int(c.date)), c.open);
    }
}

TEST_F(StampQueries, WaitingRequestsCountOnlyUsersWhoCanLogIn)
{
    master(1, 1, 0, "a");
    master(2, 1, 2, "b");
    master(3, 1, -1, "c"); // no login
    master(4, 1, 0, QVariant()); // no login name
    master(5, 1, 0, "");
    // Only status 2 counts as waiting. User 1 has two such requests and user 2 one, beside one of
    // status 1 that is not counted, which makes 3. Users 3, 4 and 5 drop out for a negative auth,
    // a NULL login name and an empty one, and user 6 has no master row.
    runSql(DakokuFile,
        "INSERT INTO shinsei VALUES (1, 0, 2), (1, 1, 2), (2, 0, 2), (2, 0, 1), (3, 0, 2), "
        "(4, 0, 2), (5, 0, 2), (6, 0, 2)");
    LogCapture log;
    int count = -1;
    EXPECT_TRUE(DBDakoku::getShinseiNum(&count));
    EXPECT_EQ(count, 3);
    const QString lines = log.stderrLines().join('\n');
    EXPECT_TRUE(lines.contains("DB: open OK")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("value[")) << lines.toStdString();
}

TEST_F(StampQueries, WaitingRequestsOfAMissingFile)
{
    removeFile("dakoku.db");
    LogCapture log;
    // The -1 must still be there after the failure, so 0 waiting requests and an unreadable file
    // stay distinguishable.
    int count = -1;
    EXPECT_FALSE(DBDakoku::getShinseiNum(&count));
    EXPECT_EQ(count, -1);
    EXPECT_TRUE(log.stderrLines().join('\n').contains("DB: open NG"));
}

} // namespace
