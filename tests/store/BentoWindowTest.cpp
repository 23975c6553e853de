/*
 * Checks that closing and reopening lunch-box order windows keeps two SQLite files in step: the
 * orders with their close and stamp times in one, the stamps in the other. The first tests call
 * setOrderClose and setOrderOpen directly, make single statements fail by triggers and kill a
 * child process in the middle of its work. The later ones change settings and clock, run
 * checkBentoOrder and compare whole tables with the expected rows. The driver remembers window
 * ends and the early-send flag between runs, so fresh() has to come before each case, and a change
 * of settings shows only after an earlier run has recorded the old ones.
 */
#include "BentoTestUtil.h"
#include "DB.h"
#include "Heartbeat.h"
#include "HxRoot.h"
#include "LogCapture.h"
#include "SettingRows.h"

#include <QElapsedTimer>
#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace bento;

namespace
{

// Each case of a table gets a fresh root; the driver's process-wide state
// starts as in a new process.
class BentoWindows : public ::testing::Test
{
protected:
    void SetUp() override { fresh(); }
    void TearDown() override
    {
        // The replaced clock outlives the fixture, so it is given back for whatever test runs
        // next.
        HxClock::useSystemClock();
        root.reset();
    }
    void fresh()
    {
        // Assigning alone would construct the new root while the old one still exists and destroy
        // the old one afterwards. The reset puts the end of the old root first.
        root.reset();
        root = std::make_unique<TestRoot>();
        recordSync(*root);
        setNow(at(0, 9, 0));
        DBBentoTestAccess::reset();
    }
    static bool mutexFree()
    {
        // A lock that was obtained is given back at once, so the check itself leaves nothing
        // locked.
        if (!DB::getInstance()->getMutex()->tryLock())
            return false;
        DB::getInstance()->getMutex()->unlock();
        return true;
    }

    // Declared before root, so TMPDIR is switched before the first root is made and restored after
    // the last one is gone.
    MemoryTempDir memory;
    std::unique_ptr<TestRoot> root;
};

// --- One window of one date -------------------------------------------------

TEST_F(BentoWindows, CloseStampsTheOpenOrdersAndRecordsTheCloser)
{
    const int t = at(0, 12, 0);
    // Expected rows are in the order of insertion. The marker therefore follows the orders, as it
    // is written by the close.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int closes;
        QList<QStringList> orders;
        QList<QStringList> stamps;
    } cases[] = {
        {"open orders, automatic close",
            [] {
                order(day(0), 0, 1, 501);
                order(day(0), 0, 2, 502);
                order(day(0), 1, 3, 511); // another window
                order(day(1), 0, 4, 501); // another date
            },
            1,
            {orderRow("2001", day(0), 0, 1, 501, t, t), orderRow("2001", day(0), 0, 2, 502, t, t),
                orderRow("2001", day(0), 1, 3, 511, 0, 0),
                orderRow("2001", day(1), 0, 4, 501, 0, 0), marker(day(0), 0, 0, t)},
            {stamp(1, t, day(0), t, 501), stamp(2, t, day(0), t, 502)}},
        {"no orders: the marker alone", [] {}, 1, {marker(day(0), 0, 0, t)}, {}},
        {"an order stamped early gets no second stamp",
            [] {
                // The stamp time 1000 has to survive the close: only timestamp_close of this order
                // changes, and no row for employee 1 appears among the stamps.
                order(day(0), 0, 1, 501, true, 1000);
                order(day(0), 0, 2, 501);
            },
            1,
            {orderRow("2001", day(0), 0, 1, 501, t, 1000),
                orderRow("2001", day(0), 0, 2, 501, t, t), marker(day(0), 0, 0, t)},
            {stamp(2, t, day(0), t, 501)}},
        {"a second close adds a marker and nothing else", [] { order(day(0), 0, 1, 501); }, 2,
            {orderRow("2001", day(0), 0, 1, 501, t, t), marker(day(0), 0, 0, t),
                marker(day(0), 0, 0, t)},
            {stamp(1, t, day(0), t, 501)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        c.arrange();
        // Arranging the orders may flush too. With the log emptied here, the count below covers
        // the closes alone.
        root->clearCalls();
        for (int i = 0; i < c.closes; ++i)
            EXPECT_TRUE(DBBento::setOrderClose(day(0), 0, 0, t, false));
        EXPECT_EQ(root->calls().count("sync"), c.closes); // each committed close is flushed
        EXPECT_EQ(orders(), c.orders);
        EXPECT_EQ(stamps(), c.stamps);
        EXPECT_TRUE(mutexFree());
    }
}

TEST_F(BentoWindows, CloseAtTimeZeroUsesTheCurrentTime)
{
    setNow(at(0, 12, 1, 5));
    order(day(0), 0, 1);
    // Time 0 stands for the clock, here 12:01:05, and that one second appears in the order, the
    // marker and the stamp. The closer, 42, goes into the user column of the marker.
    ASSERT_TRUE(DBBento::setOrderClose(day(0), 0, 42, 0, false));
    const int t = at(0, 12, 1, 5);
    EXPECT_EQ(orders(),
        (QList<QStringList>{orderRow("2001", day(0), 0, 1, 501, t, t), marker(day(0), 0, 42, t)}));
    EXPECT_EQ(stamps(), (QList<QStringList>{stamp(1, t, day(0), t, 501)}));
}

TEST_F(BentoWindows, EarlySendStampsOpenOrdersWithoutClosingThem)
{
    const int base = at(0, 9, 0);
    order(day(0), 0, 1, 501);
    order(day(1), 0, 2, 502);
    order(day(1), 0, 3, 503, true, 777); // stamped by the ordering screen already
    // The last argument asks for early stamps: timestamp_close stays 0 and no marker is written,
    // so the window goes on taking orders.
    ASSERT_TRUE(DBBento::setOrderClose(day(0), 0, 0, base, true));
    // The same base is passed again, yet this date's stamps are inserted at base + 1. Order 3
    // keeps its 777 and gets no second stamp.
    ASSERT_TRUE(DBBento::setOrderClose(day(1), 0, 0, base, true));
    // Each date gets an insert time of its own; the stamp time is the order date.
    EXPECT_EQ(orders(),
        (QList<QStringList>{orderRow("2001", day(0), 0, 1, 501, 0, base),
            orderRow("2001", day(1), 0, 2, 502, 0, base + 1),
            orderRow("2001", day(1), 0, 3, 503, 0, 777)}));
    EXPECT_EQ(stamps(),
        (QList<QStringList>{
            stamp(1, base, day(0), day(0), 501), stamp(2, base + 1, day(1), day(1), 502)}));
}

TEST_F(BentoWindows, ReopenCancelsOrKeepsTheStamps)
{
    const int t = at(0, 12, 0);
    struct Case {
        const char* name;
        bool early; // orders stamped early instead of closed
        // undoEarly withdraws stamps from orders that were never closed. keepStamps opens the
        // orders but leaves their stamp time and the stamp rows in force.
        bool undoEarly, keepStamps;
        QList<QStringList> orders;
        QList<QStringList> stamps;
    } cases[] = {
        {"reopen, cancelling", false, false, false,
            {orderRow("2001", day(0), 0, 1, 501, 0, 0), orderRow("2001", day(0), 0, 2, 502, 0, 0)},
            {stamp(1, t, day(0), t, 501, "C"), stamp(2, t, day(0), t, 502, "C")}},
        {"reopen, keeping the stamps", false, false, true,
            {orderRow("2001", day(0), 0, 1, 501, 0, t), orderRow("2001", day(0), 0, 2, 502, 0, t)},
            {stamp(1, t, day(0), t, 501), stamp(2, t, day(0), t, 502)}},
        {"withdraw early stamps", true, true, false,
            {orderRow("2001", day(0), 0, 1, 501, 0, 0), orderRow("2001", day(0), 0, 2, 502, 0, 0)},
            {stamp(1, t, day(0), day(0), 501, "C"), stamp(2, t, day(0), day(0), 502, "C")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        order(day(0), 0, 1, 501);
        order(day(0), 0, 2, 502);
        // The early flag also decides the stamp time: the order date for an early stamp, t for a
        // normal close. The expected rows differ in that column.
        ASSERT_TRUE(DBBento::setOrderClose(day(0), 0, 0, t, c.early));
        EXPECT_TRUE(DBBento::setOrderOpen(day(0), 0, c.undoEarly, c.keepStamps));
        EXPECT_EQ(orders(), c.orders); // no marker left either
        // Cancelling sets the flag to C and keeps the row, so the number of stamps is the same
        // after each kind of reopen.
        EXPECT_EQ(stamps(), c.stamps);
        EXPECT_FALSE(DBBento::existsOrderClose(day(0), 0));
    }
}

TEST_F(BentoWindows, ReopenTouchesOnlyTheStampsOfItsOrders)
{
    const int t = at(0, 12, 0);
    order(day(0), 0, 1, 501);
    ASSERT_TRUE(DBBento::setOrderClose(day(0), 0, 0, t, false));
    // Another stamp of the same employee: another kind, and one at another time.
    runSql(Dakoku, "INSERT INTO dakoku VALUES (1, ?, ?, ?, 1, ' ', 0), (1, ?, ?, ?, 501, ' ', 0)",
        {t, day(0), t, t + 1, day(0), t + 1});
    // A stamp is cancelled only if employee, kind and time all fit the order. Kind 1 at t fails on
    // the kind, and kind 501 at t + 1 on the time.
    ASSERT_TRUE(DBBento::setOrderOpen(day(0), 0, false, false));
    EXPECT_EQ(stamps(),
        (QList<QStringList>{stamp(1, t, day(0), t, 501, "C"), stamp(1, t, day(0), t, 1),
            stamp(1, t + 1, day(0), t + 1, 501)}));
}

TEST_F(BentoWindows, KeepingStampsWhileWithdrawingThemIsRefused)
{
    order(day(0), 0, 1);
    // Early stamps are made first, so there is something a wrongly accepted call would change.
    ASSERT_TRUE(DBBento::setOrderClose(day(0), 0, 0, at(0, 9, 0), true));
    const auto before = orders();
    // The two flags contradict each other. The call has to return false, leave the orders alone
    // and release the mutex.
    EXPECT_FALSE(DBBento::setOrderOpen(day(0), 0, true, true));
    EXPECT_EQ(orders(), before);
    EXPECT_TRUE(mutexFree());
}

// One forced failure: the trigger is put into the given file and aborts one statement of the close
// or the reopen.
struct FailCase {
    const char* name;
    const char* file; // where the trigger goes
    const char* trigger;
    bool reopen; // the failing operation is a reopen of a closed window
};

TEST_F(BentoWindows, AFailingStatementLeavesBothFilesAsTheyWere)
{
    // RAISE(ABORT) undoes only the statement it hits and leaves the transaction open, so the code
    // under test has to roll back the rest. Triggers that wait for user 2 let work on the first
    // employee happen before the failure.
    const FailCase cases[] = {
        {"close: the marker", "../DB/bento.db",
            "CREATE TRIGGER f BEFORE INSERT ON [order] WHEN NEW.button_code = '0000' "
            "BEGIN SELECT RAISE(ABORT, 'forced failure'); END",
            false},
        {"close: closing the orders", "../DB/bento.db",
            "CREATE TRIGGER f BEFORE UPDATE OF timestamp_close ON [order] "
            "BEGIN SELECT RAISE(ABORT, 'forced failure'); END",
            false},
        {"close: the second stamp", "../DB/dakoku.db",
            "CREATE TRIGGER f BEFORE INSERT ON dakoku WHEN NEW.user_id = 2 "
            "BEGIN SELECT RAISE(ABORT, 'forced failure'); END",
            false},
        {"close: marking the orders stamped", "../DB/bento.db",
            "CREATE TRIGGER f BEFORE UPDATE OF timestamp_dakoku ON [order] "
            "BEGIN SELECT RAISE(ABORT, 'forced failure'); END",
            false},
        {"reopen: cancelling the second employee's stamp", "../DB/dakoku.db",
            "CREATE TRIGGER f BEFORE UPDATE ON dakoku WHEN OLD.user_id = 2 "
            "BEGIN SELECT RAISE(ABORT, 'forced failure'); END",
            true},
        {"reopen: opening the orders", "../DB/bento.db",
            "CREATE TRIGGER f BEFORE UPDATE OF timestamp_close ON [order] WHEN OLD.user_id = 2 "
            "BEGIN SELECT RAISE(ABORT, 'forced failure'); END",
            true},
        {"reopen: removing the marker", "../DB/bento.db",
            "CREATE TRIGGER f BEFORE DELETE ON [order] "
            "BEGIN SELECT RAISE(ABORT, 'forced failure'); END",
            true},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        order(day(0), 0, 1, 501);
        order(day(0), 0, 2, 502);
        // A reopen needs a closed window, and this close must come before the trigger, which could
        // otherwise stop it.
        if (c.reopen)
            ASSERT_TRUE(DBBento::setOrderClose(day(0), 0, 0, at(0, 12, 0), false));
        runSql(c.file, c.trigger);
        // Both tables are read after all preparation, including the close that a reopen case
        // needs, so they show the state the failure has to return to.
        const auto ordersBefore = orders();
        const auto stampsBefore = stamps();
        root->clearCalls();
        LogCapture log;
        const bool ok = c.reopen ? DBBento::setOrderOpen(day(0), 0, false, false)
                                 : DBBento::setOrderClose(day(0), 0, 0, at(0, 12, 0), false);
        EXPECT_FALSE(ok);
        // Finding the trigger's own text shows that the intended statement failed and not
        // something before it.
        EXPECT_FALSE(log.stderrLines().filter("forced failure").isEmpty());
        // The flush belongs to a committed change, so a rolled back one must not reach it.
        EXPECT_FALSE(root->calls().contains("sync"));
        EXPECT_EQ(orders(), ordersBefore);
        EXPECT_EQ(stamps(), stampsBefore);
        EXPECT_TRUE(mutexFree());
    }
}

TEST_F(BentoWindows, AMissingStampFileFailsAndChangesNothing)
{
    order(day(0), 0, 1);
    // The file is taken away after the order was stored, so the orders can be read while the
    // stamps have nowhere to go.
    ASSERT_TRUE(QFile::remove(root->path("/HVX/app/DB/dakoku.db")));
    const auto before = orders();
    EXPECT_FALSE(DBBento::setOrderClose(day(0), 0, 0, at(0, 12, 0), false));
    EXPECT_FALSE(DBBento::setOrderOpen(day(0), 0, false, false));
    EXPECT_EQ(orders(), before);
    // SQLite by default creates a database that does not exist. An empty stamp file made that way
    // would hide the loss, so it must still be missing after both calls.
    EXPECT_FALSE(QFile::exists(root->path("/HVX/app/DB/dakoku.db")));
    EXPECT_TRUE(mutexFree());
}

TEST_F(BentoWindows, BothFilesAreClosedUnderARollbackJournal)
{
    // A write-ahead log cannot commit two files atomically: a file found in
    // that mode is put back to the rollback journal before the close.
    QList<QVariant> mode;
    ASSERT_TRUE(DB::getInstance()->execQueryBase(Dakoku, "PRAGMA journal_mode = WAL", {}, &mode));
    ASSERT_EQ(mode.value(0).toString(), "wal");
    order(day(0), 0, 1);
    ASSERT_TRUE(DBBento::setOrderClose(day(0), 0, 0, at(0, 12, 0), false));
    for (const QString& file : {Bento, Dakoku}) {
        SCOPED_TRACE(file.toStdString());
        // Every connection asks for the persisted journal, so the file's own
        // header tells: its format versions are 2 in WAL mode, 1 otherwise.
        QFile f(hxPath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Offsets 18 and 19 hold the write and read versions, so the last two of the 20 bytes are
        // compared: 0101 here, 0202 for a file in WAL mode.
        EXPECT_EQ(f.read(20).mid(18).toHex(), "0101");
        EXPECT_FALSE(QFile::exists(hxPath(file) + "-wal"));
    }
    EXPECT_EQ(stamps().size(), 1);
}

// A close interrupted at any moment leaves either all of it or none of it:
// every stamp still in force belongs to a stamped order and every stamped
// order has its stamps, a marker goes with the closed orders, and stamps
// come only in whole closes.
void expectFilesAgree(int orderCount)
{
    // Grouping by employee, kind and time makes the two lists comparable row by row. With 1000
    // orders over four employees, a whole close gives four groups of 250 on either side. Markers
    // are left out because they carry a stamp time of 1 and have no stamp.
    const auto stampedOrders = rowsOf(Bento,
        "SELECT user_id, kubun, timestamp_dakoku, COUNT(*) FROM [order] "
        "WHERE button_code <> '0000' AND timestamp_dakoku > 0 GROUP BY 1, 2, 3 ORDER BY 1, 2, 3");
    const auto liveStamps = rowsOf(Dakoku,
        "SELECT user_id, kubun, insert_datetime, COUNT(*) FROM dakoku WHERE flag <> 'C' "
        "GROUP BY 1, 2, 3 ORDER BY 1, 2, 3");
    EXPECT_EQ(stampedOrders, liveStamps);

    const auto state = rowsOf(Bento,
        "SELECT (SELECT COUNT(*) FROM [order] WHERE button_code = '0000'), "
        "(SELECT COUNT(*) FROM [order] WHERE button_code <> '0000' AND timestamp_close > 0)");
    ASSERT_EQ(state.size(), 1);
    const bool closed = state[0][0] != "0"; // a second close adds a second marker
    // Either all orders are closed or none: with a marker the count must be orderCount, without
    // one 0.
    EXPECT_EQ(state[0][1], closed ? n(orderCount) : "0");

    // Cancelled stamps count here too, since a reopen keeps their rows. This relies on every close
    // having its own time: two closes in the same second would add up to twice orderCount.
    const auto partial = rowsOf(Dakoku,
        "SELECT insert_datetime, COUNT(*) FROM dakoku GROUP BY 1 HAVING COUNT(*) <> ?",
        {orderCount});
    EXPECT_TRUE(partial.isEmpty());
}

TEST_F(BentoWindows, KillingTheProcessDuringACloseKeepsOrdersAndStampsInAgreement)
{
    // Enough orders that a close and a reopen take a while next to the flush
    // that follows them, so many kills land inside a transaction.
    const int orderCount = 1000;
    // The remainder of k by 4 spreads the orders over four employees and kinds: k = 0 gives
    // employee 1 with kind 501, k = 5 gives employee 2 with kind 502.
    runSql(Bento,
        "WITH RECURSIVE i(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM i WHERE k < ? - 1) "
        "INSERT INTO [order] SELECT '2001', ?, 0, 1, 1 + k % 4, 501 + k % 4, ?, 0, 0, 0 FROM i",
        {orderCount, day(0), day(-1)});
    // Results are ignored because the child may be killed anywhere in here. The state of the files
    // is what gets checked.
    const auto closeAndReopen = [](int time) {
        DBBento::setOrderClose(day(0), 0, 0, time, false);
        DBBento::setOrderOpen(day(0), 0, false, false);
    };
    QElapsedTimer cycle;
    cycle.start();
    closeAndReopen(at(0, 11, 0));
    // The cycle measured on this machine sets the scale of the pauses. The floor of 1000
    // microseconds keeps their range from shrinking to nothing.
    const int cycleUs = int(qMax<qint64>(cycle.nsecsElapsed() / 1000, 1000));

    // The child closes first and reopens second: kills early in a cycle
    // mostly meet the close. Every other round waits for
    // the child's first committed close before the pause, so committed
    // states are checked as well, however slow the machine.
    std::mt19937 random(20240515);
    // A cycle of 20 ms gives pauses from 0 to 5 ms. The fixed seed repeats the sequence of pauses,
    // though not the exact moment a kill lands.
    std::uniform_int_distribution<int> pause(0, cycleUs / 4);
    const QString journals[]
        = {root->path("/HVX/app/DB/bento.db-journal"), root->path("/HVX/app/DB/dakoku.db-journal")};
    // Cancelled stamps keep their insert time, so a close that was reopened later is still
    // counted.
    const auto closesMade = [] {
        return rowsOf(Dakoku, "SELECT COUNT(DISTINCT insert_datetime) FROM dakoku")
            .value(0)
            .value(0)
            .toInt();
    };
    // The measuring cycle has already made a close, which must not count towards the five wanted
    // below.
    const int closesBefore = closesMade();
    // Kills that caught a close half done: a transaction was left behind and
    // undoing it left the window open.
    int closeHits = 0;
    // The rounds stop once five closes were caught half done and five more were committed. The
    // limit of 300 ends the loop on a machine where that does not happen.
    for (int round = 0; round < 300 && (closeHits < 5 || closesMade() - closesBefore < 5);
         ++round) {
        SCOPED_TRACE(round);
        // Each round starts from an open window, so an undone close shows.
        if (DBBento::existsOrderClose(day(0), 0))
            ASSERT_TRUE(DBBento::setOrderOpen(day(0), 0, false, false));
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child never leaves this block: its loop has no end, and only the kill stops it. It
        // therefore cannot run on into the parent's checks.
        if (child == 0) {
            const int quiet = open("/dev/null", O_WRONLY);
            // Messages of the child go to /dev/null and do not mix with the test's output.
            dup2(quiet, STDERR_FILENO);
            const char go = 1;
            (void)!write(ready[1], &go, 1);
            // Round 2 with i = 3 closes at noon plus 200003 seconds. The step of 100000 keeps the
            // rounds apart as long as a child makes fewer closes than that.
            for (int i = 0;; ++i) // each close at a time of its own
                closeAndReopen(at(0, 12, 0) + round * 100000 + i);
        }
        // With the parent's copy of the write end closed, read returns 0 if the child dies before
        // writing, instead of waiting for ever.
        close(ready[1]);
        char go = 0;
        ASSERT_EQ(read(ready[0], &go, 1), 1);
        close(ready[0]);
        if (round % 2) {
            // The number is taken while the child is running, so a change means that a close was
            // committed in this round. The wait gives up after ten seconds.
            const int closes = closesMade();
            QElapsedTimer waited;
            waited.start();
            while (closesMade() == closes && waited.elapsed() < 10000)
                usleep(1000);
        }
        usleep(useconds_t(pause(random)));
        kill(child, SIGKILL);
        int status = 0;
        // The child has to be gone before the files are examined, or it could still change them
        // between two queries.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        // This comes before the first query, because SQLite rolls back an unfinished transaction
        // when the file is next read, and the trace of it is then lost.
        const bool hot = QFile::exists(journals[0]) || QFile::exists(journals[1]);
        expectFilesAgree(orderCount);
        // An interrupted reopen leaves a journal too, but undoing it brings the marker back, so it
        // is not counted as a close.
        if (hot && !DBBento::existsOrderClose(day(0), 0))
            ++closeHits;
    }
    // Without these two minimums the test could pass although no kill ever met a transaction or no
    // close was ever committed.
    EXPECT_GE(closeHits, 5);
    EXPECT_GE(closesMade() - closesBefore, 5);
}

// --- The window driver --------------------------------------------------------

class BentoDriver : public BentoWindows
{
};

TEST_F(BentoDriver, StartUpCatchesUpTheClosesMissedWhileSwitchedOff)
{
    struct Case {
        const char* name;
        int now;
        bool todayClosed;
    } cases[] = {
        {"before today's end", at(0, 11, 59, 59), false},
        {"from the first second of the end minute", at(0, 12, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Ends are minutes after midnight, so 720 is 12:00.
        setEnd(0, 720);
        // Employees 13 down to 10 order for the days -3 to 0, which ties each expected stamp to
        // one date.
        for (int d = -3; d <= 0; ++d)
            order(day(d), 0, 10 - d, 501);
        setNow(c.now);
        const int tickBefore = selftick;
        LogCapture log;
        DBBento::checkBentoOrder(true);

        QList<QStringList> expectedOrders, expectedStamps;
        for (int d = -3; d <= 0; ++d) {
            const bool closed = d < 0 || c.todayClosed;
            // A missed close is dated to the end of its own day and not to the time of the run:
            // day(d) plus 43200 seconds.
            const int close = day(d) + 720 * 60;
            expectedOrders << orderRow(
                "2001", day(d), 0, 10 - d, 501, closed ? close : 0, closed ? close : 0);
            if (closed)
                expectedStamps << stamp(10 - d, close, day(d), close, 501);
        }
        // The run adds its markers after the existing orders, oldest date first, so they follow
        // all order rows.
        for (int d = -3; d <= 0; ++d)
            if (d < 0 || c.todayClosed)
                expectedOrders << marker(day(d), 0, 0, day(d) + 720 * 60);
        EXPECT_EQ(orders(), expectedOrders);
        EXPECT_EQ(stamps(), expectedStamps);
        EXPECT_GE(selftick - tickBefore, 3); // every committed date proves the thread alive
        EXPECT_TRUE(log.syslogContains("弁当クローズ漏れ: "));
        // The second message belongs to a window passed over because its end is still to come, so
        // it must appear exactly when today stays open.
        EXPECT_EQ(log.syslogContains("締め切り前の弁当クローズをパス: "), !c.todayClosed);
    }
}

TEST_F(BentoDriver, EarlySendStampsTodaysAndLaterOrdersAtOnce)
{
    struct Case {
        const char* name;
        bool atStartUp; // else switched on while running
    } cases[] = {{"start-up in early mode", true}, {"switched on", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        setEnd(0, 720);
        order(day(0), 0, 1, 501);
        order(day(1), 0, 2, 502);
        // This run records that early send is off. Only then is the next one a change while
        // running.
        if (!c.atStartUp)
            DBBento::checkBentoOrder(true);
        setNow(at(0, 9, 30));
        setEarly(true);
        DBBento::checkBentoOrder(c.atStartUp);
        // Today's order is stamped at 09:30:00 and tomorrow's a second later. The stamp time of
        // each is its order date.
        const int now = at(0, 9, 30);
        EXPECT_EQ(orders(),
            (QList<QStringList>{orderRow("2001", day(0), 0, 1, 501, 0, now),
                orderRow("2001", day(1), 0, 2, 502, 0, now + 1)}));
        EXPECT_EQ(stamps(),
            (QList<QStringList>{
                stamp(1, now, day(0), day(0), 501), stamp(2, now + 1, day(1), day(1), 502)}));
        // The driver remembers the mode. A later run compares the setting with it to see that
        // early send was switched off.
        EXPECT_TRUE(DBBentoTestAccess::simekiri());

        // Today's deadline then closes those orders without a second stamp.
        setNow(at(0, 12, 1));
        // The time 0 takes the clock's 12:01 as close time, while the order keeps its stamp from
        // 09:30.
        ASSERT_TRUE(DBBento::setOrderClose(day(0), 0, 0, 0, false));
        EXPECT_EQ(stamps().size(), 2);
        EXPECT_EQ(orders()[0], orderRow("2001", day(0), 0, 1, 501, at(0, 12, 1), now));
    }
}

TEST_F(BentoDriver, EarlySendOffWithdrawsTheStampsOfTodayAndLater)
{
    struct Case {
        const char* name;
        bool init;
    } cases[] = {{"settings load", false}, {"start-up", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        setEnd(0, 720);
        setEarly(true);
        order(day(-1), 0, 1, 501);
        order(day(0), 0, 2, 502);
        order(day(1), 0, 3, 503);
        // Yesterday's window is past its end and is closed at its noon. Today's and tomorrow's
        // orders get early stamps at 09:00:01 and 09:00:02.
        DBBento::checkBentoOrder(true);
        // An order the ordering screen took in early mode, with its own stamp.
        order(day(0), 0, 4, 504, true, at(0, 9, 10));
        runSql(Dakoku, "INSERT INTO dakoku VALUES (4, ?, ?, ?, 504, ' ', 0)",
            {at(0, 9, 10), day(0), at(0, 9, 10)});

        setNow(at(0, 10, 0));
        setEarly(false);
        DBBento::checkBentoOrder(c.init);
        const int yesterdayClose = day(-1) + 720 * 60;
        // The early stamps of the start-up counted on from yesterday's close.
        const int now = at(0, 9, 0);
        // Yesterday's order keeps close and stamp, since withdrawing starts with today. Its marker
        // stands before order 4, which was inserted after the first run.
        EXPECT_EQ(orders(),
            (QList<QStringList>{
                orderRow("2001", day(-1), 0, 1, 501, yesterdayClose, yesterdayClose),
                orderRow("2001", day(0), 0, 2, 502, 0, 0),
                orderRow("2001", day(1), 0, 3, 503, 0, 0), marker(day(-1), 0, 0, yesterdayClose),
                orderRow("2001", day(0), 0, 4, 504, 0, 0)}));
        // The stamp of employee 4 is cancelled as well, although the driver did not make it: its
        // order is for today.
        EXPECT_EQ(stamps(),
            (QList<QStringList>{stamp(1, yesterdayClose, day(-1), yesterdayClose, 501),
                stamp(2, now + 1, day(0), day(0), 502, "C"),
                stamp(3, now + 2, day(1), day(1), 503, "C"),
                stamp(4, at(0, 9, 10), day(0), at(0, 9, 10), 504, "C")}));
        EXPECT_FALSE(DBBentoTestAccess::simekiri());
    }
}

TEST_F(BentoDriver, AnEndMovedLaterReopensTodaysClosedWindow)
{
    struct Case {
        const char* name;
        bool early;
        const char* flag; // of the stamps made at 12:00
    } cases[] = {{"stamps cancelled", false, "C"}, {"early mode keeps the stamps", true, " "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        setEnd(0, 720);
        setEarly(c.early);
        order(day(0), 0, 1, 501);
        setNow(at(0, 12, 0));
        // At noon the window is due, so both cases get a real close with a stamp time of noon,
        // even in early mode.
        DBBento::checkBentoOrder(true);
        const int noon = at(0, 12, 0);
        ASSERT_TRUE(DBBento::existsOrderClose(day(0), 0));

        setNow(at(0, 13, 0));
        // 840 minutes is 14:00, an hour ahead of the clock, so the window closed at noon is no
        // longer due.
        setEnd(0, 840);
        DBBento::checkBentoOrder(false);
        EXPECT_FALSE(DBBento::existsOrderClose(day(0), 0));
        // The single row shows that the marker is gone. In early mode the order still carries its
        // stamp time, which prevents a second stamp at the next close.
        EXPECT_EQ(orders(),
            (QList<QStringList>{orderRow("2001", day(0), 0, 1, 501, 0, c.early ? noon : 0)}));
        EXPECT_EQ(stamps(), (QList<QStringList>{stamp(1, noon, day(0), noon, 501, c.flag)}));

        // The window takes orders again until its new end.
        order(day(0), 0, 2, 502);
        setNow(at(0, 14, 0));
        // 14:00:00 is the first second of the end minute and already counts as due.
        DBBento::checkBentoOrder(true);
        const int two = at(0, 14, 0);
        EXPECT_TRUE(DBBento::existsOrderClose(day(0), 0));
        // Kept stamps are not made twice; cancelled ones are made anew.
        QList<QStringList> expected{stamp(1, noon, day(0), noon, 501, c.flag)};
        if (!c.early)
            expected << stamp(1, two, day(0), two, 501);
        expected << stamp(2, two, day(0), two, 502);
        EXPECT_EQ(stamps(), expected);
    }
}

TEST_F(BentoDriver, AnEndMovedEarlierClosesTodayAtTheNewEnd)
{
    setEnd(0, 840);
    order(day(0), 0, 1, 501);
    // The end of 840 has to be recorded by a run first, so that the next one sees it move.
    DBBento::checkBentoOrder(true);
    EXPECT_FALSE(DBBento::existsOrderClose(day(0), 0));

    setNow(at(0, 11, 0));
    setEnd(0, 600);
    DBBento::checkBentoOrder(false);
    // At 11:00 the new end of 10:00 has passed. The close is dated 10:00, day(0) plus 36000
    // seconds, and not to the time of the run.
    const int close = day(0) + 600 * 60;
    EXPECT_EQ(orders(),
        (QList<QStringList>{
            orderRow("2001", day(0), 0, 1, 501, close, close), marker(day(0), 0, 0, close)}));
    EXPECT_EQ(stamps(), (QList<QStringList>{stamp(1, close, day(0), close, 501)}));
}

TEST_F(BentoDriver, ADeletedWindowClosesEveryDateAndReopensWhenConfiguredAgain)
{
    struct Case {
        const char* name;
        bool init;
        // A settings load still uses the remembered end, so the close falls at 12:00 of the order
        // date. A start-up run takes 0 minutes, which is midnight of that date.
        int endMinutes; // the close time's distance from the order date
    } cases[] = {{"seen by a settings load", false, 720}, {"seen at start-up", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        setEnd(0, 720);
        for (int d = 0; d <= 2; ++d)
            order(day(d), 0, 1 + d, 501);
        DBBento::checkBentoOrder(true);
        ASSERT_TRUE(stamps().isEmpty());

        // An end of -1 marks the window as deleted. Its dates are then closed at once, even those
        // whose end has not come.
        setEnd(0, -1);
        LogCapture log;
        DBBento::checkBentoOrder(c.init);
        EXPECT_TRUE(log.syslogContains("弁当受付時間が削除された"));
        QList<QStringList> expectedStamps;
        for (int d = 0; d <= 2; ++d) {
            SCOPED_TRACE(d);
            const int close = day(d) + c.endMinutes * 60;
            EXPECT_TRUE(DBBento::existsOrderClose(day(d), 0));
            expectedStamps << stamp(1 + d, close, day(d), close, 501);
        }
        EXPECT_EQ(stamps(), expectedStamps);

        // Configured again at 09:00: nothing of today or later is due yet.
        setEnd(0, 720);
        DBBento::checkBentoOrder(false);
        for (int d = 0; d <= 2; ++d) {
            SCOPED_TRACE(d);
            EXPECT_FALSE(DBBento::existsOrderClose(day(d), 0));
        }
        // Column 5 is the flag. Reopening cancelled each stamp the deletion had made, and no new
        // ones were added.
        for (const QStringList& s : stamps())
            EXPECT_EQ(s[5], "C");
    }
}

TEST_F(BentoDriver, AWindowClosedByAnEmployeeStaysClosed)
{
    struct Case {
        const char* name;
        int end; // in force at the run
        bool init;
    } cases[] = {
        {"start-up", 720, true},
        {"settings load, unchanged", 720, false},
        {"end moved later", 840, false},
        {"start-up with the end moved later", 840, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        setEnd(0, 720);
        order(day(0), 0, 1, 501);
        order(day(1), 0, 2, 502);
        DBBento::checkBentoOrder(true);
        setNow(at(0, 10, 0));
        // A closer other than 0 marks a close made by an employee, while the driver's own markers
        // carry 0. The different numbers for the two dates show that each marker is kept.
        ASSERT_TRUE(DBBento::setOrderClose(day(0), 0, 42, 0, false));
        ASSERT_TRUE(DBBento::setOrderClose(day(1), 0, 43, 0, false));
        const auto ordersBefore = orders();
        const auto stampsBefore = stamps();

        setNow(at(0, 10, 30));
        setEnd(0, c.end);
        DBBento::checkBentoOrder(c.init);
        // An end moved to 14:00 would reopen a window the driver had closed. Here the rows have to
        // stay exactly as the employees left them.
        EXPECT_EQ(orders(), ordersBefore);
        EXPECT_EQ(stamps(), stampsBefore);
        QString who;
        EXPECT_TRUE(DBBento::getOrderClose(day(0), 0, &who));
        EXPECT_EQ(who, "42");
    }
}

TEST_F(BentoDriver, AFailedWindowReadStopsTheLoopButTheRunStillFinishes)
{
    setEnd(0, 720);
    setEnd(3, 720);
    setEarly(true);
    order(day(-1), 0, 1, 501);
    order(day(-1), 3, 2, 502);
    // This order is eight days old and shows below whether the run still reached its purge of old
    // orders.
    ASSERT_TRUE(DBBento::setOrder("2001", day(-8), 1, 1, 1, 3, 501, false, true, true));
    // Setting names count windows from 1, so the row with 4 belongs to window 3. Window 0 is read
    // before it and is still processed.
    dropSettingRow(QStringLiteral("弁当受付時間帯4(終了)"));

    LogCapture log;
    DBBento::checkBentoOrder(true);
    EXPECT_TRUE(log.syslogContains("設定参照失敗"));
    EXPECT_TRUE(DBBento::existsOrderClose(day(-1), 0));
    EXPECT_FALSE(DBBento::existsOrderClose(day(-1), 3)); // window 3 was not processed
    EXPECT_EQ(DBBentoTestAccess::end(0), 720);
    // The end of window 3 keeps the 0 it had after the reset, because the failed read stored
    // nothing.
    EXPECT_EQ(DBBentoTestAccess::end(3), 0);
    EXPECT_TRUE(DBBentoTestAccess::simekiri()); // the early-send flag is still recorded
    EXPECT_TRUE(rowsOf(Bento, "SELECT 1 FROM [order] WHERE date = ?", {day(-8)}).isEmpty());
}

TEST_F(BentoDriver, AFailedEarlySendReadDoesNothingAtAll)
{
    setEnd(0, 720);
    order(day(-1), 0, 1, 501);
    ASSERT_TRUE(DBBento::setOrder("2001", day(-8), 1, 1, 1, 3, 501, false, true, true));
    // The early-send setting is needed before any window is handled, so without it the run ends at
    // once, unlike a failed window read.
    dropSettingRow(QStringLiteral("弁当締切前データ送信"));
    const auto before = orders();

    LogCapture log;
    DBBento::checkBentoOrder(true);
    EXPECT_TRUE(log.syslogContains("設定参照失敗"));
    EXPECT_EQ(orders(), before); // nothing closed, nothing purged
    EXPECT_TRUE(stamps().isEmpty());
    // The end of window 0 is still 0 although its setting can be read, so the run stopped before
    // the windows.
    EXPECT_EQ(DBBentoTestAccess::end(0), 0);
}

TEST_F(BentoDriver, AFailedCloseStopsTheLoopAndTheNextRunCatchesUp)
{
    setEnd(0, 720);
    order(day(-2), 0, 1, 501);
    order(day(-1), 0, 2, 502);
    // The trigger hits only the order of day -1. Dates are closed oldest first, so day -2 is
    // committed before the failure.
    runSql(Dakoku,
        "CREATE TRIGGER f BEFORE INSERT ON dakoku WHEN NEW.user_id = 2 "
        "BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    {
        // The block ends the log capture before the later checks and the second run.
        LogCapture log;
        DBBento::checkBentoOrder(true);
        EXPECT_TRUE(log.syslogContains("弁当クローズ失敗: "));
    }
    EXPECT_TRUE(DBBento::existsOrderClose(day(-2), 0)); // done before the failure stays done
    EXPECT_FALSE(DBBento::existsOrderClose(day(-1), 0));
    // The second order was rolled back completely: neither a close time nor a stamp time is left,
    // so the next run can treat it as open.
    EXPECT_EQ(orders()[1], orderRow("2001", day(-1), 0, 2, 502, 0, 0));
    EXPECT_EQ(stamps().size(), 1);

    runSql(Dakoku, "DROP TRIGGER f");
    // Only the date still open is closed now. Two stamps in all show that day -2 was not stamped
    // again.
    DBBento::checkBentoOrder(true);
    EXPECT_TRUE(DBBento::existsOrderClose(day(-1), 0));
    EXPECT_EQ(stamps().size(), 2);
}

} // namespace
