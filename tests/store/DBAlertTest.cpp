/*
 * Runs DBAlert against the database files of a TestRoot, while the test itself arranges and checks
 * rows with plain SQL, so a fault in DBAlert cannot hide behind its own readers. The clock stands
 * still at Now, which makes stamps and age limits exact to the second. Three employees in
 * master.db supply the names and group codes for the joined lists, and alert.db holds the alerts.
 * Besides normal results, the tests force failures and then check that rows, files and the shared
 * mutex are as they should be.
 */
#include "DBAlert.h"
#include "DB.h"
#include "HxClock.h"
#include "LogCapture.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

namespace
{

const QString File = QStringLiteral("../DB/alert.db");
const QString Master = QStringLiteral("../DB/master.db");
const int Now = 1700000000;

class AlertTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Marking an alert as shown and purging by age are later compared with Now itself, so the
        // clock must be fixed before any DBAlert call.
        HxClock::set(QDateTime::fromSecsSinceEpoch(Now));
        // Emptying the table first makes these three employees the only ones known. The list test
        // relies on that for user 99, who must have no master row.
        runSql(Master, "DELETE FROM master");
        runSql(Master,
            "INSERT INTO master (user_id, name, group_code) VALUES "
            "(1, '山田', 10), (2, '佐藤', 10), (3, '鈴木', 20)");
    }
    void TearDown() override { HxClock::useSystemClock(); }

    // Values are bound by position, so the argument list must follow the column order of alert2;
    // the fourth column is fixed at 0. An empty message is replaced by one built from the ids,
    // such as "m1-10-9" for user 1, code 10, key 9, which lets a test rebuild the text it expects.
    static void alert(int user, int code, int key, int recv, int shown = 0, int type = 1,
        const QString& message = QString())
    {
        runSql(File, "INSERT INTO alert2 VALUES (?, ?, ?, 0, ?, ?, ?, ?)",
            {user, code, key, type,
                message.isEmpty() ? QStringLiteral("m%1-%2-%3").arg(user).arg(code).arg(key)
                                  : message,
                recv, shown});
    }
    static QList<QStringList> table()
    {
        // Sorting by rowid gives a fixed order, so whole tables can be compared as lists.
        return rowsOf(File, "SELECT * FROM alert2 ORDER BY rowid");
    }
    // user, code, key of each item
    static QList<QStringList> ids(const QList<DBAlert::AlertItem>& items)
    {
        QList<QStringList> out;
        for (const DBAlert::AlertItem& i : items)
            out << QStringList{i.user_id, i.code, i.key};
        return out;
    }

    TestRoot root;
};

TEST_F(AlertTable, AnAlertIsStoredOncePerEmployeeCodeAndKey)
{
    EXPECT_TRUE(DBAlert::setAlert(1, 10, 5, 2, 1, "残業超過", 1000));
    // The same employee, code and key again: the call still reports success, but the different
    // message, type and time are dropped and the first row stays as it was.
    EXPECT_TRUE(DBAlert::setAlert(1, 10, 5, 3, 0, "別の文", 2000)); // a repeated download
    EXPECT_TRUE(DBAlert::setAlert(1, 10, 6, 2, 1, "新しい鍵", 3000));
    EXPECT_TRUE(DBAlert::setAlert(2, 10, 5, 2, 1, "別の人", 3000));
    EXPECT_EQ(table(),
        (QList<QStringList>{{"1", "10", "5", "2", "1", "残業超過", "1000", "0"},
            {"1", "10", "6", "2", "1", "新しい鍵", "3000", "0"},
            {"2", "10", "5", "2", "1", "別の人", "3000", "0"}}));
}

TEST_F(AlertTable, OnlyUnshownAlertsOfTheHighestKeyAreCurrent)
{
    struct Case {
        const char* name;
        // Runs inside the loop, after alert2 has been emptied, so the cases do not see each
        // other's rows.
        std::function<void()> arrange;
        int limit;
        QList<QStringList> expected; // user, code, key
    } cases[] = {
        {"highest key all shown, lower key unshown",
            [] {
                // Key 7 is the highest for this employee and both its alerts are shown. The result
                // must be empty instead of falling back to the unshown alert under key 5.
                alert(1, 1, 5, 100);
                alert(1, 2, 7, 100, 500);
                alert(1, 3, 7, 100, 500);
            },
            3, {}},
        {"the lowest codes up to the limit",
            [] {
                // Stored out of order, so the expected 10, 20, 30 can only come from sorting by
                // code. The limit of 3 then cuts off 40 and 50.
                for (int code : {50, 10, 40, 20, 30})
                    alert(1, code, 9, 100);
                alert(1, 5, 8, 100); // a lower key
                alert(2, 1, 9, 100); // another employee
            },
            3, {{"1", "10", "9"}, {"1", "20", "9"}, {"1", "30", "9"}}},
        {"shown alerts of the highest key are skipped",
            [] {
                alert(1, 10, 9, 100, 500);
                alert(1, 20, 9, 100);
            },
            3, {{"1", "20", "9"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runSql(File, "DELETE FROM alert2");
        c.arrange();
        QList<DBAlert::AlertItem> items;
        // The return value says whether anything was found, so it must be false exactly where the
        // expected list is empty.
        EXPECT_EQ(DBAlert::getAlert(1, c.limit, &items), !c.expected.isEmpty());
        EXPECT_EQ(ids(items), c.expected);
        for (const DBAlert::AlertItem& i : items) {
            // getAlert leaves name and recv_date unset: the rows were stored with a receive time
            // of 100, yet the items carry 0.
            EXPECT_TRUE(i.name.isEmpty());
            EXPECT_EQ(i.recv_date, 0);
            EXPECT_EQ(i.message, QStringLiteral("m%1-%2-%3").arg(i.user_id, i.code, i.key));
        }
    }
}

TEST_F(AlertTable, ShowingAnAlertMarksItsCodeUnderEveryKey)
{
    alert(1, 10, 5, 100);
    alert(1, 10, 7, 100);
    alert(1, 11, 7, 100);
    alert(2, 10, 7, 100);
    // Only these three fields are filled in. The row with key 5 is marked too although the item
    // says key 7, so the match is on employee and code alone; code 11 and employee 2 stay unshown.
    DBAlert::AlertItem item;
    item.user_id = "1";
    item.code = "10";
    item.key = "7";
    EXPECT_TRUE(DBAlert::setAlertShown(item));
    EXPECT_EQ(rowsOf(File, "SELECT user_id, code, key, shown_date FROM alert2 ORDER BY rowid"),
        (QList<QStringList>{{"1", "10", "5", QString::number(Now)},
            {"1", "10", "7", QString::number(Now)}, {"1", "11", "7", "0"}, {"2", "10", "7", "0"}}));
}

TEST_F(AlertTable, AlertsOlderThanFortyDaysArePurged)
{
    // The limit is 1700000000 - 3456000 = 1696544000. A row received exactly then is already
    // purged, and one received a second later stays.
    const int limit = Now - 40 * 86400;
    alert(1, 1, 1, limit);
    alert(1, 2, 1, limit + 1);
    alert(1, 3, 1, limit - 86400);
    // The purge also has to clear these rows from alert and alert_shown. The UNION ALL query below
    // comes back empty only if both tables are.
    runSql(File, "INSERT INTO alert VALUES (1, 1, 'old', 1)");
    runSql(File, "INSERT INTO alert_shown VALUES (1, 1, 1)");
    EXPECT_TRUE(DBAlert::deleteAlert());
    EXPECT_EQ(rowsOf(File, "SELECT code FROM alert2"), (QList<QStringList>{{"2"}}));
    EXPECT_TRUE(rowsOf(File, "SELECT 1 FROM alert UNION ALL SELECT 1 FROM alert_shown").isEmpty());
}

TEST_F(AlertTable, ListsCarryNamesNewestFirst)
{
    // Receive times are stored out of order to prove the sorting, and two rows share 300. One
    // alert is already shown (999), which must not keep it out of the lists.
    alert(3, 1, 1, 200, 0, 0, "結果");
    alert(1, 2, 1, 300, 999, 1, "予防");
    alert(2, 3, 1, 300);
    alert(99, 4, 1, 250); // not in the master data
    alert(1, 5, 1, 100);

    // The group code is text. "-1" asks for everyone and so includes user 99 with an empty name,
    // while "10" needs a master row to match and drops that user. "abc" must give nothing and not
    // be taken for "-1".
    struct Case {
        const char* name;
        std::function<bool(QList<DBAlert::AlertItem>*)> read;
        QList<QStringList> expected; // user, name, code, recv_date
    } cases[] = {
        {"all employees", [](auto* l) { return DBAlert::getAlertShownByGroupCode("-1", l); },
            {{"1", "山田", "2", "300"}, {"2", "佐藤", "3", "300"}, {"99", "", "4", "250"},
                {"3", "鈴木", "1", "200"}, {"1", "山田", "5", "100"}}},
        {"one group leaves out employees without master data",
            [](auto* l) { return DBAlert::getAlertShownByGroupCode("10", l); },
            {{"1", "山田", "2", "300"}, {"2", "佐藤", "3", "300"}, {"1", "山田", "5", "100"}}},
        {"a group code that is not a number is no negative code",
            [](auto* l) { return DBAlert::getAlertShownByGroupCode("abc", l); }, {}},
        {"one employee, shown or not", [](auto* l) { return DBAlert::getAlertShown("1", l); },
            {{"1", "山田", "2", "300"}, {"1", "山田", "5", "100"}}},
        {"an employee without master data", [](auto* l) { return DBAlert::getAlertShown("99", l); },
            {{"99", "", "4", "250"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<DBAlert::AlertItem> items;
        // An item already in the list shows that results are appended. It also shows that the
        // return value depends on the rows found, not on whether the list is empty.
        DBAlert::AlertItem kept;
        kept.user_id = "kept";
        items << kept;
        EXPECT_EQ(c.read(&items), !c.expected.isEmpty());
        QList<QStringList> got;
        for (int i = 1; i < items.size(); ++i)
            got << QStringList{items[i].user_id, items[i].name, items[i].code,
                QString::number(items[i].recv_date)};
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(items[0].user_id, "kept"); // appended, never cleared
    }
    QList<DBAlert::AlertItem> one;
    // Must be an ASSERT: if nothing were read, one[0] below would index an empty list.
    ASSERT_TRUE(DBAlert::getAlertShown("3", &one));
    EXPECT_EQ(one[0].type, 0);
    EXPECT_EQ(one[0].message, "結果");
    EXPECT_EQ(one[0].key, "1");
}

TEST_F(AlertTable, AnEmptyTableReadsAsNothing)
{
    QList<DBAlert::AlertItem> items;
    EXPECT_FALSE(DBAlert::getAlert(1, 3, &items));
    EXPECT_FALSE(DBAlert::getAlertShown("1", &items));
    EXPECT_FALSE(DBAlert::getAlertShownByGroupCode("-1", &items));
    EXPECT_TRUE(items.isEmpty());
    EXPECT_EQ(DBAlert::getAlertCount(), 0);
    // Having nothing to delete still counts as success.
    EXPECT_TRUE(DBAlert::deleteAlert());
    alert(1, 1, 1, Now);
    alert(2, 1, 1, Now);
    EXPECT_EQ(DBAlert::getAlertCount(), 2);
}

TEST_F(AlertTable, ListsFailCleanlyWithoutTheMasterFile)
{
    // With a row present, the empty results below cannot be put down to an empty alert table.
    alert(1, 1, 1, Now);
    ASSERT_TRUE(QFile::remove(root.path("/HVX/app/DB/master.db")));
    LogCapture log;
    QList<DBAlert::AlertItem> items;
    EXPECT_FALSE(DBAlert::getAlertShown("1", &items));
    EXPECT_FALSE(DBAlert::getAlertShownByGroupCode("-1", &items));
    EXPECT_TRUE(items.isEmpty());
    // Shows that the reads failed while attaching the master file and not for some other reason.
    EXPECT_FALSE(log.stderrLines().filter("ATTACH").isEmpty());
    // SQLite creates a missing database file by default when attaching it. That would leave an
    // empty master.db behind, so the attach has to avoid it.
    EXPECT_FALSE(QFile::exists(root.path("/HVX/app/DB/master.db")));
    // The failing path must give the mutex back, or later database calls would block. The ASSERT
    // also keeps the test from unlocking a mutex it did not get.
    ASSERT_TRUE(DB::getInstance()->getMutex()->tryLock());
    DB::getInstance()->getMutex()->unlock();
}

TEST_F(AlertTable, ADownloadReplacesAlertsInOneTransaction)
{
    // One day past the forty-day limit, so a successful replace purges this row.
    const int old = Now - 41 * 86400;
    alert(1, 1, 1, old);
    alert(1, 2, 1, Now - 86400, 555); // kept with its times
    // The first entry matches a stored row, the other two share one key. Only one new row can
    // result, and it takes the text of the first of the pair.
    const QList<DBAlert::Received> received{
        {1, 2, 1, 0, 1, "もう一度"}, {1, 3, 2, 0, 1, "新着"}, {1, 3, 2, 0, 1, "重複"}};

    // A failing insert undoes the purge as well.
    runSql(File,
        "CREATE TRIGGER f BEFORE INSERT ON alert2 WHEN NEW.code = 3 "
        "BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    // This snapshot includes the 41-day-old row. Finding it again after the failed call proves
    // that the purge was rolled back together with the insert.
    const auto before = table();
    EXPECT_FALSE(DBAlert::replaceAlerts(received, Now));
    EXPECT_EQ(table(), before);

    runSql(File, "DROP TRIGGER f");
    EXPECT_TRUE(DBAlert::replaceAlerts(received, Now));
    // The old row is gone, code 2 keeps its message, receive time and shown time, and code 3
    // appears once, received at Now and unshown.
    EXPECT_EQ(rowsOf(File, "SELECT code, key, message, recv_date, shown_date FROM alert2"),
        (QList<QStringList>{{"2", "1", "m1-2-1", QString::number(Now - 86400), "555"},
            {"3", "2", "新着", QString::number(Now), "0"}}));
}

} // namespace
