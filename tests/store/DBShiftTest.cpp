/*
 * Checks the stores for shifts and work categories through their public calls, and reads or
 * prepares many of the same tables with raw SQL, so a result does not rest only on the store's own
 * readers. The fixture stores two categories before each test, because reading shifts looks up
 * short names in a second database file. Write failures are forced with triggers that abort an
 * insert, which shows whether the steps before it were undone.
 */
#include "DBShift.h"
#include "DB.h"
#include "DBKinmuKubun.h"
#include "LogCapture.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <QFile>
#include <gtest/gtest.h>

namespace
{

const QString Shift = QStringLiteral("../DB/shift.db");
const QString Kinku = QStringLiteral("../DB/kinmukubun.db");
const int Day = 86400;
// The product is 1715731200. It fits a 32-bit int, and so does D0 + 41 * Day, the latest date used
// here.
const int D0 = 19858 * Day; // a UTC midnight

class ShiftTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DBKinmuKubun::setKinku(1, "日勤", "日", 0));
        ASSERT_TRUE(DBKinmuKubun::setKinku(2, "公休", "休", 1));
    }
    static QList<QStringList> shifts()
    {
        // Rowid order shows rows in the order they were inserted, which the expected lists depend
        // on.
        return rowsOf(Shift, "SELECT user_id, date, kinku_code FROM shift ORDER BY rowid");
    }
    static QList<QStringList> lastupdate() { return rowsOf(Shift, "SELECT * FROM lastupdate"); }

    TestRoot root;
};

TEST_F(ShiftTables, WorkCategoriesAreReplacedAndReadInStoredOrder)
{
    // Code 7 is not among the fixture's codes 1 and 2, so the count rises to 3.
    ASSERT_TRUE(DBKinmuKubun::setKinku(7, "夜勤", "夜", 0));
    EXPECT_EQ(DBKinmuKubun::getKinkuCount(), 3);
    QList<DBKinmuKubun::KinkuItem> items;
    ASSERT_TRUE(DBKinmuKubun::getKinkus(&items));
    QList<QStringList> got;
    for (const auto& i : items)
        got << QStringList{i.kinku_code, i.name_s};
    EXPECT_EQ(got, (QList<QStringList>{{"1", "日"}, {"2", "休"}, {"7", "夜"}}));
    EXPECT_EQ(rowsOf(Kinku, "SELECT holiday FROM kinku WHERE kinku_code = 2"),
        (QList<QStringList>{{"1"}}));

    EXPECT_TRUE(DBKinmuKubun::deleteAllKinku());
    EXPECT_EQ(DBKinmuKubun::getKinkuCount(), 0);
    items.clear();
    // An empty table gives false, so a caller cannot tell it from a failure by the result alone.
    EXPECT_FALSE(DBKinmuKubun::getKinkus(&items));
    EXPECT_TRUE(items.isEmpty());
}

TEST_F(ShiftTables, ShiftsOfAWindowComeWithTheirShortNames)
{
    // The later day is stored first, so a result sorted by date would not match the stored order
    // expected in the first case. The row with code 9 must still come back, with an empty name,
    // instead of dropping out of the lookup.
    ASSERT_TRUE(DBShift::setShift("5", D0 + Day, 1));
    ASSERT_TRUE(DBShift::setShift("5", D0, 2));
    ASSERT_TRUE(DBShift::setShift("5", D0 + 2 * Day, 9)); // no such category
    ASSERT_TRUE(DBShift::setShift("5", D0 + 3 * Day, 1));
    ASSERT_TRUE(DBShift::setShift("6", D0, 1));
    struct Case {
        const char* name;
        QString user;
        int from, to;
        QList<QStringList> expected;
    } cases[] = {
        {"both bounds included, stored order", "5", D0, D0 + 2 * Day,
            {{QString::number(D0 + Day), "日"}, {QString::number(D0), "休"},
                {QString::number(D0 + 2 * Day), ""}}},
        {"one day", "5", D0 + 3 * Day, D0 + 3 * Day, {{QString::number(D0 + 3 * Day), "日"}}},
        {"another employee", "6", D0, D0 + 41 * Day, {{QString::number(D0), "日"}}},
        {"no shifts in the window", "5", D0 + 4 * Day, D0 + 41 * Day, {}},
        {"unknown employee", "7", D0, D0 + 41 * Day, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QStringList> rows{{"kept"}};
        // The result tells whether rows were found, so an empty window gives false. The row put in
        // beforehand shows that results are appended and nothing is cleared.
        EXPECT_EQ(DBShift::getShifts(c.user, c.from, c.to, &rows), !c.expected.isEmpty());
        EXPECT_EQ(rows, QList<QStringList>{{"kept"}} + c.expected);
    }
}

TEST_F(ShiftTables, ShiftsWithoutTheCategoryFileFailWithTheStatementLogged)
{
    ASSERT_TRUE(DBShift::setShift("5", D0, 1));
    // shift.db stays intact. Only the file with the short names is gone, and that alone must make
    // the read fail.
    ASSERT_TRUE(QFile::remove(root.path("/HVX/app/DB/kinmukubun.db")));
    LogCapture log;
    QList<QStringList> rows;
    EXPECT_FALSE(DBShift::getShifts("5", D0, D0, &rows));
    EXPECT_TRUE(rows.isEmpty());
    const QStringList lines = log.stderrLines().filter("<DBG>");
    // Fatal on a mismatch, because lines[1] is indexed next.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains("ATTACH DATABASE"));
    // The lock can be taken only if the failed read gave it back. The check is fatal so that
    // unlock never runs on a mutex this thread does not hold.
    ASSERT_TRUE(DB::getInstance()->getMutex()->tryLock());
    DB::getInstance()->getMutex()->unlock();
}

TEST_F(ShiftTables, ClearingOneEmployeeKeepsTheOthers)
{
    ASSERT_TRUE(DBShift::setShift("5", D0, 1));
    ASSERT_TRUE(DBShift::setShift("6", D0, 1));
    ASSERT_TRUE(DBShift::setShift("5", D0 + Day, 2));
    EXPECT_EQ(DBShift::getShiftCount(), 3);
    EXPECT_TRUE(DBShift::initShift("5"));
    EXPECT_EQ(shifts(), (QList<QStringList>{{"6", QString::number(D0), "1"}}));
    EXPECT_TRUE(DBShift::initShift());
    EXPECT_EQ(DBShift::getShiftCount(), 0);
}

TEST_F(ShiftTables, TheLastDownloadTimeIsOneRow)
{
    int time = -1;
    // With no row stored yet the call gives false and leaves the preset -1 alone.
    EXPECT_FALSE(DBShift::getLastupdate(&time));
    EXPECT_EQ(time, -1);
    EXPECT_TRUE(DBShift::setLastupdate(100));
    EXPECT_TRUE(DBShift::setLastupdate(200));
    EXPECT_EQ(lastupdate(), (QList<QStringList>{{"200"}}));
    EXPECT_TRUE(DBShift::getLastupdate(&time));
    EXPECT_EQ(time, 200);

    // A failed write keeps the time that was there.
    runSql(Shift,
        "CREATE TRIGGER f BEFORE INSERT ON lastupdate "
        "BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    // The abort hits the insert. If the old row had been removed in a step of its own, the table
    // would now be empty instead of holding 200.
    EXPECT_FALSE(DBShift::setLastupdate(300));
    EXPECT_EQ(lastupdate(), (QList<QStringList>{{"200"}}));
}

TEST_F(ShiftTables, ADownloadReplacesShiftsInOneTransaction)
{
    const QList<DBShift::ShiftRow> five{{"5", D0 + Day, 2}, {"5", D0 + 2 * Day, 1}};
    const QList<DBShift::ShiftRow> none;
    struct Case {
        const char* name;
        std::function<bool()> replace;
        // Tells whether the case inserts shift rows. With none the trigger cannot fire, so the
        // forced failure is skipped for the empty download.
        bool inserts;
        QList<QStringList> shifts;
        QList<QStringList> lastupdate;
    } cases[] = {
        {"every shift", [&] { return DBShift::replaceShifts(five, 500); }, true,
            {{"5", QString::number(D0 + Day), "2"}, {"5", QString::number(D0 + 2 * Day), "1"}},
            {{"500"}}},
        {"an empty download keeps the last time", [&] { return DBShift::replaceShifts(none, 500); },
            false, {}, {{"100"}}},
        {"one employee", [&] { return DBShift::replaceShifts(QStringLiteral("5"), five); }, true,
            {{"6", QString::number(D0), "1"}, {"5", QString::number(D0 + Day), "2"},
                {"5", QString::number(D0 + 2 * Day), "1"}},
            {{"100"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runSql(Shift, "DELETE FROM shift");
        runSql(Shift, "DELETE FROM lastupdate");
        // Each case starts with one shift for employee 5 and one for 6, so the expected lists show
        // whose rows were replaced.
        runSql(Shift, "INSERT INTO shift VALUES (5, ?, 1), (6, ?, 1)", {D0, D0});
        runSql(Shift, "INSERT INTO lastupdate VALUES (100)");

        if (c.inserts) {
            // The second row fails: nothing of the download is kept.
            runSql(Shift,
                QStringLiteral("CREATE TRIGGER f BEFORE INSERT ON shift WHEN NEW.date = %1 "
                               "BEGIN SELECT RAISE(ABORT, 'forced failure'); END")
                    .arg(D0 + 2 * Day));
            // The row for D0 + Day passes the trigger and the one for D0 + 2 * Day aborts, so an
            // unchanged table proves that the deletes and the first insert were both undone.
            const auto before = shifts();
            EXPECT_FALSE(c.replace());
            EXPECT_EQ(shifts(), before);
            EXPECT_EQ(lastupdate(), (QList<QStringList>{{"100"}}));
            runSql(Shift, "DROP TRIGGER f");
        }

        // The same call runs again without the trigger. Replacing one employee leaves the row of 6
        // and the time 100 in place, while replacing every shift also sets the time to 500.
        EXPECT_TRUE(c.replace());
        EXPECT_EQ(shifts(), c.shifts);
        EXPECT_EQ(lastupdate(), c.lastupdate);
    }
}

} // namespace
