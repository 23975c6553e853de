/*
 * Checks the database layer itself: single-row queries into typed outputs, selects that append
 * whole rows, and sessions that keep the connection for a block. Each call has to leave the mutex
 * free, the connection closed and the heartbeat holds of others untouched, whether it succeeds or
 * fails. Outputs are preset with odd values so that a test can tell a written result from one left
 * alone. The last tests use a second thread to watch a running query and to wait for a mutex held
 * by a session.
 */
#include "DB.h"
#include "Heartbeat.h"
#include "LogCapture.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <QFile>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{

const QString File = QStringLiteral("../DB/setting.db");

// A scratch table in a fresh copy of an installed file.
class DBCore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runSql(File, "CREATE TABLE t (n INTEGER, s TEXT, m INTEGER)");
        runSql(File, "CREATE TABLE empty_t (n INTEGER)");
        // Row 2 has a null m and row 3 has the text x7, which starts with no digit. The null and
        // text conversions below depend on these rows.
        runSql(File, "INSERT INTO t VALUES (1, 'one', 10), (2, 'two', NULL), (3, 'x7', 30)");
    }
    TestRoot root;
};

TEST_F(DBCore, SingleRowFormsDeliverTheLastRowReturned)
{
    // Rows are read to the end and later ones overwrite earlier ones. In ascending order row 3
    // comes last, giving 3, 30 and x7; in descending order row 1 does, giving 1, 10 and one.
    struct Case {
        const char* sql;
        int n, m;
        QString s;
    } cases[] = {
        {"SELECT n, s, m FROM t ORDER BY n", 3, 30, "x7"},
        {"SELECT n, s, m FROM t ORDER BY n DESC", 1, 10, "one"},
        {"SELECT n, s, m FROM t WHERE n < 3 ORDER BY n", 2, 0, "two"}, // null reads 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // No column holds -5, so an output that was never written shows up.
        int n = -5, s = -5, m = -5;
        EXPECT_TRUE(DB::getInstance()->execQuery(File, c.sql, {}, &n, &s, &m));
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(s, 0); // text that is not a number reads as 0
        EXPECT_EQ(m, c.m);
        QString tn = "p", ts = "p", tm = "p";
        EXPECT_TRUE(DB::getInstance()->execQuery(File, c.sql, {}, &tn, &ts, &tm));
        EXPECT_EQ(tn, QString::number(c.n));
        EXPECT_EQ(ts, c.s);
        // An m of 0 in a case stands for null, which works because no row of t stores a real 0
        // there.
        EXPECT_EQ(tm, c.m ? QString::number(c.m) : QString()); // null reads as empty text
    }
}

TEST_F(DBCore, NoRowOrFailureLeavesEveryOutputAsPreset)
{
    // No row, a bad statement and a missing file all give false, so the result alone does not tell
    // them apart. Callers can rely on their presets as defaults in all three.
    struct Case {
        const char* file;
        const char* sql;
    } cases[] = {
        {"../DB/setting.db", "SELECT n, s, m FROM t WHERE n = 99"},
        {"../DB/setting.db", "SELECT n FROM no_such_table"},
        {"../DB/no_such_file.db", "SELECT 1, 2, 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        int a = 7, b = -1, d = 42;
        EXPECT_FALSE(DB::getInstance()->execQuery(c.file, c.sql, {}, &a, &b, &d));
        EXPECT_EQ(a, 7);
        EXPECT_EQ(b, -1);
        EXPECT_EQ(d, 42);
        QString s1 = "keep", s2 = "me", s3, s4 = "x";
        EXPECT_FALSE(DB::getInstance()->execQuery(c.file, c.sql, {}, &s1, &s2, &s3, &s4));
        EXPECT_EQ(s1, "keep");
        EXPECT_EQ(s2, "me");
        EXPECT_TRUE(s3.isEmpty());
        EXPECT_EQ(s4, "x");
        QList<QStringList> rows{{"kept"}};
        EXPECT_FALSE(DB::getInstance()->selectQueryBase(c.file, c.sql, {}, &rows));
        EXPECT_EQ(rows, QList<QStringList>{{"kept"}});
    }
}

TEST_F(DBCore, AggregatesOverAnEmptyTableReturnOneRow)
{
    // An aggregate without GROUP BY returns a row even over an empty table, so the call gives true
    // and the preset is overwritten. A null minimum cannot be told from a stored 0.
    struct Case {
        const char* sql;
        int expected;
    } cases[] = {
        {"SELECT count(*) FROM empty_t", 0},
        {"SELECT min(n) FROM empty_t", 0}, // null minimum reads as 0
        {"SELECT max(n) FROM t", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        int v = -1;
        EXPECT_TRUE(DB::getInstance()->execQuery(File, c.sql, {}, &v));
        EXPECT_EQ(v, c.expected);
    }
}

TEST_F(DBCore, NullOutputsAndMissingColumnsAreSkipped)
{
    int a = -1, c = -1;
    // A null output skips its column but keeps its place, so m still lands in the third output.
    EXPECT_TRUE(DB::getInstance()->execQuery(
        File, "SELECT n, s, m FROM t WHERE n = 1", {}, &a, nullptr, &c));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 10);

    int x = -1, y = -2, z = -3;
    // One column is selected for three outputs. The surplus ones keep their presets, and the call
    // still succeeds.
    EXPECT_TRUE(DB::getInstance()->execQuery(File, "SELECT m FROM t WHERE n = 3", {}, &x, &y, &z));
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, -2);
    EXPECT_EQ(z, -3);

    QString s1, s2 = "two", s3 = "three", s4 = "four";
    EXPECT_TRUE(DB::getInstance()->execQuery(
        File, "SELECT s, n FROM t WHERE n = 1", {}, &s1, &s2, &s3, &s4));
    EXPECT_EQ(s1, "one");
    EXPECT_EQ(s2, "1");
    EXPECT_EQ(s3, "three");
    EXPECT_EQ(s4, "four");
}

TEST_F(DBCore, SelectAppendsToWhatTheCallerPutThere)
{
    QList<QStringList> rows{{"before"}};
    EXPECT_TRUE(
        DB::getInstance()->selectQueryBase(File, "SELECT n, s FROM t ORDER BY n", {}, &rows));
    const QList<QStringList> expected{{"before"}, {"1", "one"}, {"2", "two"}, {"3", "x7"}};
    EXPECT_EQ(rows, expected);
}

TEST_F(DBCore, ValuesAreBoundNeverPartOfTheStatement)
{
    const QString hostile = QStringLiteral("x'); DROP TABLE t; --\"\\");
    runSql(File, "INSERT INTO t (n, s) VALUES (?, ?)", {9, hostile});
    QString back;
    EXPECT_TRUE(DB::getInstance()->execQuery(File, "SELECT s FROM t WHERE n = ?", {9}, &back));
    EXPECT_EQ(back, hostile);
    int count = 0;
    EXPECT_TRUE(DB::getInstance()->execQuery(File, "SELECT count(*) FROM t", {}, &count));
    // Three fixture rows and the new one make 4, so the text was stored as data and the table
    // still exists.
    EXPECT_EQ(count, 4);
    // Numbers given as text still compare as numbers in numeric columns.
    int n = 0;
    EXPECT_TRUE(DB::getInstance()->execQuery(
        File, "SELECT n FROM t WHERE n = ?", {QStringLiteral("2")}, &n));
    EXPECT_EQ(n, 2);
}

TEST_F(DBCore, FailuresAreLoggedWithoutTheBoundValues)
{
    LogCapture log;
    QList<QVariant> row;
    EXPECT_FALSE(DB::getInstance()->execQueryBase(
        File, "INSERT INTO no_such_table VALUES (?)", {QStringLiteral("secret-pass")}, &row));
    const QString all = log.stderrLines().join('\n');
    // This shows that the failure was logged at all. Without it the next check would pass on an
    // empty log.
    EXPECT_TRUE(all.contains("no_such_table")) << all.toStdString();
    EXPECT_FALSE(all.contains("secret-pass")) << all.toStdString();

    log.clear();
    QList<QStringList> rows;
    EXPECT_FALSE(DB::getInstance()->selectQueryBase("../DB/missing.db", "SELECT 1", {}, &rows));
    EXPECT_TRUE(log.syslogContains("DB: open NG")) << log.syslogLines().join('\n').toStdString();
    EXPECT_TRUE(log.syslogContains("../DB/missing.db"));

    log.clear();
    // False here does not mean that nothing happened: the UPDATE runs before the call notices that
    // it returns no rows. Callers must not take false as a sign that the data is unchanged.
    EXPECT_FALSE(
        DB::getInstance()->selectQueryBase(File, "UPDATE t SET m = 5 WHERE n = 1", {}, &rows));
    EXPECT_TRUE(log.syslogContains("DB: not select"));
    int m = 0;
    DB::getInstance()->execQuery(File, "SELECT m FROM t WHERE n = 1", {}, &m);
    EXPECT_EQ(m, 5); // the statement took effect all the same
}

TEST_F(DBCore, AMissingFileIsNotCreated)
{
    int v = -1;
    // SQLite creates a missing file on opening by default, so the file's absence has to be checked
    // apart from the result.
    EXPECT_FALSE(DB::getInstance()->execQuery("../DB/gone.db", "SELECT 1", {}, &v));
    EXPECT_FALSE(QFile::exists(root.path("/HVX/app/DB/gone.db")));
}

TEST_F(DBCore, AbsoluteTerminalPathsLandBelowTheRoot)
{
    // The fixture wrote through the relative path, so a count of 3 shows that both spellings reach
    // the same file.
    int count = -1;
    EXPECT_TRUE(DB::getInstance()->execQuery(
        "/HVX/app/DB/setting.db", "SELECT count(*) FROM t", {}, &count));
    EXPECT_EQ(count, 3);
}

TEST_F(DBCore, EveryPathLeavesMutexFreeConnectionClosedAndOnlyOtherHolds)
{
    // The cases cover normal ends, failing statements, files that do not open, and sessions, which
    // end with the lambda's scope.
    struct Case {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"query with rows",
            [] {
                int v;
                DB::getInstance()->execQuery(File, "SELECT n FROM t", {}, &v);
            }},
        {"query without rows",
            [] {
                QString v;
                DB::getInstance()->execQuery(File, "SELECT s FROM t WHERE n = 0", {}, &v);
            }},
        {"failing statement",
            [] {
                QList<QVariant> r;
                DB::getInstance()->execQueryBase(File, "SELEC nonsense", {}, &r);
            }},
        {"missing file",
            [] {
                QList<QVariant> r;
                DB::getInstance()->execQueryBase("../DB/none.db", "SELECT 1", {}, &r);
            }},
        {"select of all rows",
            [] {
                QList<QStringList> r;
                DB::getInstance()->selectQueryBase(File, "SELECT * FROM t", {}, &r);
            }},
        {"select that is no query",
            [] {
                QList<QStringList> r;
                DB::getInstance()->selectQueryBase(File, "DELETE FROM empty_t", {}, &r);
            }},
        {"session", [] { DBSession s(File); }},
        {"session on a missing file", [] { DBSession s("../DB/none.db"); }},
    };
    for (const Case& c : cases) {
        // With no hold and with one of another holder, which must outlive the call.
        for (bool other : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (other ? " another hold" : " no hold"));
            // Made anew in each round, so its hold ends with the round and the final count can be
            // 0.
            HeartbeatHold outer;
            if (other)
                outer.take();
            c.call();
            // With another holder the count must be exactly 1: a 2 would mean the call kept its
            // own hold, a 0 that it dropped the other's.
            EXPECT_EQ(heartbeatHolds(), other ? 1 : 0);
            QMutex* m = DB::getInstance()->getMutex();
            // Fatal, so that unlock is not reached when the lock was not obtained.
            ASSERT_TRUE(m->tryLock());
            m->unlock();
            EXPECT_FALSE(DB::getInstance()->getDBBase().isOpen());
        }
    }
    EXPECT_EQ(heartbeatHolds(), 0);
}

TEST_F(DBCore, AQueryHoldsTheWatchdogOffWhileItRuns)
{
    std::atomic<int> seen{-1};
    ASSERT_EQ(heartbeatHolds(), 0);
    {
        DBSession s(File);
        ASSERT_TRUE(s.isOpen());
        EXPECT_EQ(heartbeatHolds(), 0); // sessions take no hold
    }
    // Read the holds from another thread while the main thread runs a slow query.
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        // Polls without sleeping, since the hold lasts only as long as the query. The recursive
        // query counts to 3000000 to give the watcher time to see it.
        while (!done) {
            if (heartbeatHeld())
                seen = 1;
        }
    });
    int v = 0;
    // Not a fatal check: returning here would destroy a thread that was not joined, which ends the
    // process.
    EXPECT_TRUE(DB::getInstance()->execQuery(File,
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000000) "
        "SELECT count(*) FROM c",
        {}, &v));
    // Must come before the join, or the watcher would loop for good.
    done = true;
    watcher.join();
    EXPECT_EQ(v, 3000000);
    EXPECT_EQ(seen.load(), 1);
    EXPECT_EQ(heartbeatHolds(), 0);
}

// Whether a thread of this process sleeps in the kernel, as one waiting for a
// held mutex does.
bool threadAsleep(pid_t tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter follows the closing bracket and a space. In "42 (my) app) S 1" the last
    // bracket is at index 11, so index 13 holds the S; searching for the first bracket would stop
    // inside the name.
    const int end = line.lastIndexOf(')'); // the name may hold anything
    return end >= 0 && line.mid(end + 2, 1) == "S";
}

TEST_F(DBCore, AnotherThreadWaitsForTheHeldMutexAndUsesItsOwnConnection)
{
    std::atomic<bool> finished{false};
    std::atomic<int> result{-1};
    std::atomic<pid_t> workerTid{0};
    // Declared outside the block so that it can be joined after the session has ended.
    std::thread worker;
    {
        DBSession session(File);
        ASSERT_TRUE(session.isOpen());
        worker = std::thread([&] {
            // The kernel's thread id names the directory below /proc/self/task; the id from
            // std::thread does not.
            workerTid = pid_t(syscall(SYS_gettid));
            int count = -1;
            const bool ok
                = DB::getInstance()->execQuery(File, "SELECT count(*) FROM t", {}, &count);
            // A failed query gives -2, which stays distinct from the -1 of a worker that never got
            // this far.
            result = ok ? count : -2;
            finished = true;
        });
        // The worker cannot get in while the session holds the mutex: it comes
        // to sleep in its query without finishing it.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return finished || (workerTid != 0 && threadAsleep(workerTid)); }, 30000));
        // Also not fatal, because the worker is still running and has to be joined. The wait ends
        // early if the worker finishes, so a missing lock fails here without using up the 30
        // seconds.
        EXPECT_FALSE(finished.load());
    }
    // The session's end has released the mutex by now. Joining inside the block would wait forever
    // for a worker that waits for that mutex.
    worker.join();
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(result.load(), 3);
}

TEST_F(DBCore, SyncRunsTheFlushCommand)
{
    // Only the result is checked, with 0 meaning success, not whether data reached the disk.
    EXPECT_EQ(DB::getInstance()->sync(), 0);
}

} // namespace
