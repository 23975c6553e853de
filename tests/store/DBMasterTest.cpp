/*
 * Checks the DBMaster functions against a real SQLite file rather than a mock. The fixture fills
 * six tables with plain SQL, each test calls DBMaster, and rowsOf or a second DBMaster call shows
 * what the file then holds. The clock is pinned, so stored times can be compared as literal text.
 * Table-driven cases often share one file from case to case, so where a case changes rows the next
 * one starts from its result and their order matters. Output variables are preset to values the
 * data cannot contain, which tells an untouched output from one that was reset.
 */
#include "DBMaster.h"
#include "HxClock.h"
#include "LogCapture.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

namespace
{

const QString File = QStringLiteral("../DB/master.db");
// Seconds since the epoch. Rows written through DBMaster carry this value, so expected rows spell
// it out as "1700000000"; the fixture's own rows use small times such as 100 or 700 and therefore
// count as older.
const int Now = 1700000000;

// A known set of employees, cards, master cards, groups and fingers in a
// fresh copy of the installed file.
class MasterData : public ::testing::Test
{
protected:
    // Runs after root has been constructed, so the file is already in place when the first
    // statement executes.
    void SetUp() override
    {
        HxClock::set(QDateTime::fromSecsSinceEpoch(Now));
        // Several rows are odd on purpose: 103 will have no card, 104 has a text where auth is a
        // number, and 105 belongs to group 9, which has no row in user_group. Changing them alters
        // what many tests expect.
        runSql(File,
            "INSERT INTO master (user_id, name, password, group_code, auth, login_name) VALUES "
            "(101, '山田太郎', 'pw-101', 1, 0, 'yamada'),"
            "(102, '佐藤花子', 'pw-102', 2, 2, ''),"
            "(103, 'カード無し', 'pw-103', 1, 1, NULL),"
            "(104, '削除済み', '', 3, 'x', NULL),"
            "(105, '鈴木一郎', 'pw-105', 9, 2, NULL),"
            "(106, '高橋', 'pw-106', 1, 0, NULL)");
        // Columns are number, type, length, time, employee and a final 0. Employee 101 has two
        // rows, 105's number is stored in lower case, and SHARED0000000000 belongs to both 101 and
        // 106, with 106 registered later (time 200 against 100).
        runSql(File,
            "INSERT INTO card VALUES "
            "('0123456789ABCDEF', 'FeliCa', 8, 100, 101, 0),"
            "('1111222233334444', 'FeliCa', 8, 100, 102, 0),"
            "('CLEAR', '', 5, 100, 104, 0),"
            "('aaaabbbbccccdddd', 'TypeA', 8, 100, 105, 0),"
            "('SHARED0000000000', 'FeliCa', 8, 100, 101, 0),"
            "('SHARED0000000000', 'FeliCa', 8, 200, 106, 0)");
        // Columns are number, type, length, time and level. C2... and D3... share time 700 but
        // differ in level, which the test of deleting the last card depends on.
        runSql(File,
            "INSERT INTO card_auth VALUES "
            "('A0A0A0A0A0A0A0A0', 'FeliCa', 8, 500, 2),"
            "('B1B1B1B1B1B1B1B1', 'FeliCa', 8, 600, 1),"
            "('C2C2C2C2C2C2C2C2', 'FeliCa', 8, 700, 2),"
            "('D3D3D3D3D3D3D3D3', 'FeliCa', 8, 700, 1)");
        // Inserted as 2, 1, 3 so that a list sorted by code cannot be mistaken for one in stored
        // order.
        runSql(File, "INSERT INTO user_group VALUES (2, '営業'), (1, '総務'), (3, '製造')");
        // Employee 101 has ids 12 and 13, and 104 has a CLEAR row: four rows for three employees,
        // the two figures CountsCountRows tells apart. The ids are texts, not numbers.
        runSql(File,
            "INSERT INTO finger VALUES "
            "('12', 101, 100, 3, 'ZGF0YTE=', 'ZGF0YTI='),"
            "('CLEAR', 104, 100, 3, '', ''),"
            "('7', 102, 100, 3, 'c2V2ZW4x', 'c2V2ZW4y'),"
            "('13', 101, 200, 3, 'bmV3MQ==', 'bmV3Mg==')");
        // Employees 101 and 106 get a switch row although their auth is 0, so the alert test can
        // show that the row alone is not enough.
        runSql(File, "INSERT INTO wee_setting VALUES (102, 1), (101, 1), (106, 0)");
    }
    // HxClock is set for the whole process, so without this the pinned time would carry over into
    // tests that run later.
    void TearDown() override { HxClock::useSystemClock(); }

    TestRoot root;
};

// Serves both as the receiver of a lookup and as the expected result in the case tables. Its
// defaults occur in no fixture row, so an output the lookup failed to write shows up as -99 or
// "preset". Cases that leave out the last member keep "preset" there and do not compare it.
struct UserOut {
    int userID = -99;
    QString name = "preset";
    int auth = -99;
    QString password = "preset";
    QString card = "preset";
};

// A failed lookup still writes its outputs: empty texts and auth 0, where the card and finger
// lookups give auth -1. Of 101's two card rows the later one, SHARED0000000000, is returned.
TEST_F(MasterData, AnEmployeeIsKnownOnlyWithAMasterRowAndACardRow)
{
    struct Case {
        const char* name;
        int userID;
        bool known;
        // The leading 0 in each expected value only fills the userID position; the id is an input
        // here and is not compared.
        UserOut out;
    } cases[] = {
        {"master and card", 101, true, {0, "山田太郎", 0, "pw-101", "SHARED0000000000"}},
        {"auth level 2", 102, true, {0, "佐藤花子", 2, "pw-102", "1111222233334444"}},
        {"no card row", 103, false, {0, "", 0, "", ""}},
        {"CLEAR card row is enough; non-numeric auth reads 0", 104, true,
            {0, "削除済み", 0, "", "CLEAR"}},
        {"card stored in lower case comes back upper", 105, true,
            {0, "鈴木一郎", 2, "pw-105", "AAAABBBBCCCCDDDD"}},
        {"no master row", 999, false, {0, "", 0, "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserOut out;
        EXPECT_EQ(
            DBMaster::getUserByUserID(c.userID, &out.name, &out.auth, &out.password, &out.card),
            c.known);
        EXPECT_EQ(out.name, c.out.name);
        EXPECT_EQ(out.auth, c.out.auth);
        EXPECT_EQ(out.password, c.out.password);
        EXPECT_EQ(out.card, c.out.card);
    }
}

// Case is ignored on both sides: a lower-case argument finds an upper-case row, and an upper-case
// argument finds 105's lower-case row. The match must cover the whole number, so the first ten
// digits of 101's card find nobody. On failure the id becomes 0, auth -1 and the texts empty.
TEST_F(MasterData, CardNumberResolvesToItsEmployee)
{
    struct Case {
        const char* name;
        QString card;
        bool known;
        UserOut out;
    } cases[] = {
        {"upper case", "0123456789ABCDEF", true, {101, "山田太郎", 0, "pw-101"}},
        {"lower case given", "0123456789abcdef", true, {101, "山田太郎", 0, "pw-101"}},
        {"lower case stored", "AAAABBBBCCCCDDDD", true, {105, "鈴木一郎", 2, "pw-105"}},
        {"on two employees the later registration wins", "SHARED0000000000", true,
            {106, "高橋", 0, "pw-106"}},
        {"unregistered", "FFFFFFFFFFFFFFFF", false, {0, "", -1, ""}},
        {"beginning of a stored number", "0123456789", false, {0, "", -1, ""}},
        {"empty", "", false, {0, "", -1, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserOut out;
        EXPECT_EQ(
            DBMaster::getUserByCardID(c.card, &out.userID, &out.name, &out.auth, &out.password),
            c.known);
        EXPECT_EQ(out.userID, c.out.userID);
        EXPECT_EQ(out.name, c.out.name);
        EXPECT_EQ(out.auth, c.out.auth);
        EXPECT_EQ(out.password, c.out.password);
    }
}

// Unlike the single id returned for an employee, each stored id leads back to its owner, so 13
// finds 101 although 101 also has 12. The comparison is textual: "07" does not find "7", though
// both are the number 7.
TEST_F(MasterData, FingerIdResolvesToItsEmployee)
{
    struct Case {
        const char* name;
        QString fvID;
        bool known;
        UserOut out;
    } cases[] = {
        {"registered id", "7", true, {102, "佐藤花子", 2, "pw-102"}},
        {"second template id of the same employee", "13", true, {101, "山田太郎", 0, "pw-101"}},
        {"unknown id", "8", false, {0, "", -1, ""}},
        {"ids match exactly, not as numbers", "07", false, {0, "", -1, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserOut out;
        EXPECT_EQ(
            DBMaster::getUserByFingerID(c.fvID, &out.userID, &out.name, &out.auth, &out.password),
            c.known);
        EXPECT_EQ(out.userID, c.out.userID);
        EXPECT_EQ(out.name, c.out.name);
        EXPECT_EQ(out.auth, c.out.auth);
        EXPECT_EQ(out.password, c.out.password);
    }
}

// Each output pointer may be null on its own, and a lookup with no outputs at all still reports
// through its result whether the row exists.
TEST_F(MasterData, LookupsFillOnlyTheOutputsGiven)
{
    QString name;
    EXPECT_TRUE(DBMaster::getUserByUserID(101, &name, nullptr, nullptr, nullptr));
    EXPECT_EQ(name, "山田太郎");
    int id = 0;
    EXPECT_TRUE(DBMaster::getUserByCardID("1111222233334444", &id, nullptr, nullptr, nullptr));
    EXPECT_EQ(id, 102);
    EXPECT_FALSE(DBMaster::getUserByFingerID("99", nullptr, nullptr, nullptr, nullptr));
}

TEST_F(MasterData, LookupsLogTheirStepsButNeverThePassword)
{
    // Has to exist before the lookups run, or their lines would not be captured.
    LogCapture log;
    DBMaster::getUserByUserID(101, nullptr, nullptr, nullptr, nullptr);
    DBMaster::getUserByCardID("1111222233334444", nullptr, nullptr, nullptr, nullptr);
    DBMaster::getUserByFingerID("7", nullptr, nullptr, nullptr, nullptr);
    const QString all = log.stderrLines().join('\n');
    // The two names prove that the lookups did log something; without them the check for "pw-"
    // would also pass on an empty capture. Both employees' passwords begin with "pw-", so one
    // search covers them.
    EXPECT_TRUE(all.contains("山田太郎")) << all.toStdString();
    EXPECT_TRUE(all.contains("佐藤花子")) << all.toStdString();
    EXPECT_FALSE(all.contains("pw-")) << all.toStdString();
}

// The upper-casing is applied to the caller's string whatever the result. Employee 103 has no
// card, so the old content "keep me" is returned as "KEEP ME", and a caller cannot rely on its
// value surviving a failure.
TEST_F(MasterData, CardNumberOfAnEmployeeIsUpperCasedEvenWhenNotFound)
{
    QString card = "keep me";
    EXPECT_TRUE(DBMaster::getCardIDByUserID(105, &card));
    EXPECT_EQ(card, "AAAABBBBCCCCDDDD");
    card = "keep me";
    EXPECT_FALSE(DBMaster::getCardIDByUserID(103, &card));
    EXPECT_EQ(card, "KEEP ME");
}

TEST_F(MasterData, EmployeeListsAppendInStoredOrder)
{
    // The entry already in the list must survive, since rows are appended. A caller that wants a
    // fresh list has to clear it first, as this test does before the next query.
    QList<QStringList> rows{{"before"}};
    EXPECT_TRUE(DBMaster::getUserList("1", &rows));
    EXPECT_EQ(rows,
        (QList<QStringList>{
            {"before"}, {"101", "山田太郎"}, {"103", "カード無し"}, {"106", "高橋"}}));
    rows.clear();
    EXPECT_FALSE(DBMaster::getUserList("42", &rows));
    EXPECT_TRUE(rows.isEmpty());
    // Employees without a card are listed as well: 103 is among the six, although getUserByUserID
    // does not report that employee as known.
    EXPECT_TRUE(DBMaster::getAllUserList(&rows));
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows.first(), (QStringList{"101", "山田太郎"}));
    EXPECT_EQ(rows.last(), (QStringList{"106", "高橋"}));
}

TEST_F(MasterData, CountsCountRows)
{
    EXPECT_EQ(DBMaster::getUserCount(), 6);
    int count = -1;
    EXPECT_TRUE(DBMaster::getUserCount(&count));
    EXPECT_EQ(count, 6);
    EXPECT_EQ(DBMaster::getGroupCount(), 3);
    EXPECT_EQ(DBMaster::getFingerCount(), 4);
    // Distinct employees, not rows: 12 and 13 both belong to 101, so four rows give three. The
    // CLEAR row of 104 is included in both figures.
    EXPECT_EQ(DBMaster::getFingerUserCount(), 3);

    // With the file gone, the forms that return the number answer 0, the same as for an empty
    // table. Only the form with an output parameter tells the two apart: it returns false and
    // leaves count at -1.
    QFile::remove(root.path("/HVX/app/DB/master.db"));
    count = -1;
    EXPECT_EQ(DBMaster::getUserCount(), 0);
    EXPECT_FALSE(DBMaster::getUserCount(&count));
    EXPECT_EQ(count, -1);
    EXPECT_EQ(DBMaster::getGroupCount(), 0);
    EXPECT_EQ(DBMaster::getFingerCount(), 0);
    EXPECT_EQ(DBMaster::getFingerUserCount(), 0);
}

// The name contains both kinds of quote and must arrive unchanged. The caller supplies just the
// id, name and group; auth is stored as 0 and the remaining columns read back empty, so an added
// or moved table column would break this row.
TEST_F(MasterData, NewEmployeeRowIsLaidOutByPosition)
{
    EXPECT_TRUE(DBMaster::setUser(200, "O'Brien \"Bob\"", 4));
    EXPECT_EQ(rowsOf(File, "SELECT * FROM master WHERE user_id = 200"),
        (QList<QStringList>{{"200", "O'Brien \"Bob\"", "", "4", "0", "", "", ""}}));
    EXPECT_TRUE(DBMaster::deleteAllUser());
    EXPECT_EQ(DBMaster::getUserCount(), 0);
}

// A length of 0 means it is worked out from the number, two characters to a byte: 16 characters
// give 8, and the three of "ABC" give 1, rounded down. Any other length is stored as given, so
// "01020304" keeps 7 and not 4.
TEST_F(MasterData, CardsAreStoredInUpperCaseWithTheirLength)
{
    runSql(File, "DELETE FROM card");
    struct Case {
        QString card;
        QString type;
        int len;
        QStringList row;
    } cases[] = {
        {"0123456789abcdef", "FeliCa", 0,
            {"0123456789ABCDEF", "FeliCa", "8", "1700000000", "1", "0"}},
        {"01020304", "TypeA", 7, {"01020304", "TypeA", "7", "1700000000", "1", "0"}},
        {"CLEAR", "", 5, {"CLEAR", "", "5", "1700000000", "1", "0"}},
        {"ABC", "", 0, {"ABC", "", "1", "1700000000", "1", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card.toStdString());
        runSql(File, "DELETE FROM card");
        EXPECT_TRUE(DBMaster::setCard(c.card, c.type, c.len, 1));
        EXPECT_EQ(rowsOf(File, "SELECT * FROM card"), QList<QStringList>{c.row});
    }
}

// The cases build on each other: the row left by the CLEAR case is the one the refused case must
// still find. Replacing removes the old rows and inserts the new one, so a failed insert has to
// bring the removed rows back.
TEST_F(MasterData, ReplacingAnEmployeesCardIsAllOrNothing)
{
    struct Case {
        const char* name;
        QString card;
        QString type;
        int len;
        bool refuse;
        bool ok;
        QList<QStringList> rows; // employee 101's card rows afterwards
    } cases[] = {
        {"both old rows give way to one", "fedcba9876543210", "FeliCa", 0, false, true,
            {{"FEDCBA9876543210", "FeliCa", "8", "1700000000", "101", "0"}}},
        {"a deletion stores CLEAR", "CLEAR", "", 5, false, true,
            {{"CLEAR", "", "5", "1700000000", "101", "0"}}},
        {"a refused insert keeps the old row", "0102030405060708", "TypeA", 0, true, false,
            {{"CLEAR", "", "5", "1700000000", "101", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trigger stays in the file and refuses every later insert into card, so the refusing
        // case must come last.
        if (c.refuse)
            runSql(File,
                "CREATE TRIGGER refuse BEFORE INSERT ON card "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        EXPECT_EQ(DBMaster::replaceCardByUserID(c.card, c.type, c.len, 101), c.ok);
        EXPECT_EQ(rowsOf(File, "SELECT * FROM card WHERE user_id = 101 ORDER BY rowid"), c.rows);
        // Nobody else's card moved.
        EXPECT_EQ(rowsOf(File, "SELECT count(*) FROM card WHERE user_id <> 101").first().first(),
            QStringLiteral("4"));
    }
}

// The extra row belongs to employee 0 and brings the table to seven. Deleting for 0 reports
// success yet leaves all seven; 101 then loses two rows, giving 5, and 999 has none to lose. Only
// deleteAllCard removes the row of employee 0.
TEST_F(MasterData, CardRowsAreDeletedPerEmployeeButNeverForEmployeeZero)
{
    runSql(File, "INSERT INTO card VALUES ('0000000000000000', '', 8, 1, 0, 0)");
    struct Case {
        int userID;
        int remaining;
        int remainingOfZero;
    } cases[] = {{0, 7, 1}, {101, 5, 1}, {999, 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userID);
        EXPECT_TRUE(DBMaster::deleteCardByUserID(c.userID));
        EXPECT_EQ(rowsOf(File, "SELECT count(*) FROM card").first().first().toInt(), c.remaining);
        EXPECT_EQ(
            rowsOf(File, "SELECT count(*) FROM card WHERE user_id = 0").first().first().toInt(),
            c.remainingOfZero);
    }
    EXPECT_TRUE(DBMaster::deleteAllCard());
    EXPECT_TRUE(rowsOf(File, "SELECT * FROM card").isEmpty());
}

// Percent sign and underscore are wildcards in an SQL LIKE pattern, so these cases fail if the
// number is ever matched as a pattern. A miss overwrites the output with -1, here in place of the
// 42 set before each call.
TEST_F(MasterData, CardAuthorityMatchesTheWholeNumberOnly)
{
    struct Case {
        const char* name;
        QString card;
        bool found;
        int auth;
    } cases[] = {
        {"master card", "A0A0A0A0A0A0A0A0", true, 2},
        {"data-entry card in lower case", "b1b1b1b1b1b1b1b1", true, 1},
        {"beginning of a stored number", "A0A0A0A0", false, -1},
        {"single character", "A", false, -1},
        {"stored number extended", "A0A0A0A0A0A0A0A0FF", false, -1},
        {"empty number", "", false, -1},
        {"null number", QString(), false, -1},
        {"percent sign", "%", false, -1},
        {"underscores of the stored length", "________________", false, -1},
        {"number with a percent sign", "A0A0%", false, -1},
        {"unregistered", "FFFFFFFFFFFFFFFF", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int auth = 42;
        EXPECT_EQ(DBMaster::getCardAuthByCardID(c.card, &auth), c.found);
        EXPECT_EQ(auth, c.auth);
    }
}

// setCardAuth adds a row even when the number is already stored. A0... then has level 2 from the
// fixture and level 1 from this call, and the lookup answers with the later one, 1.
TEST_F(MasterData, CardAuthorityOfANumberStoredTwiceIsTheLastRow)
{
    ASSERT_TRUE(DBMaster::setCardAuth("a0a0a0a0a0a0a0a0", "FeliCa", 8, 1));
    int auth = 0;
    EXPECT_TRUE(DBMaster::getCardAuthByCardID("A0A0A0A0A0A0A0A0", &auth));
    EXPECT_EQ(auth, 1);
}

// The result does not say whether a row was removed: a number that matches nothing still returns
// true, and only the empty number returns false. Wildcards and partial numbers must leave all four
// rows in place.
TEST_F(MasterData, CardAuthorityDeletionMatchesTheWholeNumberOnly)
{
    struct Case {
        const char* name;
        QString card;
        bool result;
        QStringList remaining;
    } cases[] = {
        {"empty number deletes nothing", "", false,
            {"A0A0A0A0A0A0A0A0", "B1B1B1B1B1B1B1B1", "C2C2C2C2C2C2C2C2", "D3D3D3D3D3D3D3D3"}},
        {"percent sign deletes nothing", "%", true,
            {"A0A0A0A0A0A0A0A0", "B1B1B1B1B1B1B1B1", "C2C2C2C2C2C2C2C2", "D3D3D3D3D3D3D3D3"}},
        {"beginning of a number deletes nothing", "A0A0", true,
            {"A0A0A0A0A0A0A0A0", "B1B1B1B1B1B1B1B1", "C2C2C2C2C2C2C2C2", "D3D3D3D3D3D3D3D3"}},
        {"whole number in lower case", "b1b1b1b1b1b1b1b1", true,
            {"A0A0A0A0A0A0A0A0", "C2C2C2C2C2C2C2C2", "D3D3D3D3D3D3D3D3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DBMaster::deleteCardAuthByCardID(c.card), c.result);
        QStringList left;
        for (const QStringList& r : rowsOf(File, "SELECT card_id FROM card_auth ORDER BY rowid"))
            left << r.first();
        EXPECT_EQ(left, c.remaining);
    }
}

// As with setCard, length 0 is worked out from the number (16 characters give 8), while a given
// length is kept: "abcd" stays at 4, although half its characters would be 2.
TEST_F(MasterData, NewCardAuthorityRowsAreUpperCasedWithTheirLength)
{
    runSql(File, "DELETE FROM card_auth");
    EXPECT_TRUE(DBMaster::setCardAuth("abcdef0123456789", "FeliCa", 0, 2));
    EXPECT_TRUE(DBMaster::setCardAuth("abcd", "TypeA", 4, 1));
    EXPECT_EQ(rowsOf(File, "SELECT * FROM card_auth ORDER BY rowid"),
        (QList<QStringList>{{"ABCDEF0123456789", "FeliCa", "8", "1700000000", "2"},
            {"ABCD", "TypeA", "4", "1700000000", "1"}}));
}

TEST_F(MasterData, CardAuthorityCountsPerLevelForTheScreensLimitOfNine)
{
    runSql(File, "DELETE FROM card_auth");
    // Each number is a letter and the index padded with zeros to 15 digits, for example
    // M000000000000003, so all of them have 16 characters and none repeats.
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(
            DBMaster::setCardAuth(QStringLiteral("M%1").arg(i, 15, 10, QChar('0')), "", 0, 2));
        ASSERT_TRUE(
            DBMaster::setCardAuth(QStringLiteral("D%1").arg(i, 15, 10, QChar('0')), "", 0, 1));
    }
    // The limit belongs to the settings screen, which reads the count; a tenth
    // card is stored all the same.
    ASSERT_TRUE(DBMaster::setCardAuth("M999999999999999", "", 0, 2));
    // A level without cards is a success with count 0, so zero is no sign of an error.
    struct Case {
        int auth;
        int count;
    } cases[] = {{2, 10}, {1, 9}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.auth);
        int count = 99;
        EXPECT_TRUE(DBMaster::getCardAuthCount(c.auth, &count));
        EXPECT_EQ(count, c.count);
    }
    // A missing file gives false and writes -1 over the preset 99, unlike getUserCount, which
    // leaves its output alone.
    QFile::remove(root.path("/HVX/app/DB/master.db"));
    int count = 99;
    EXPECT_FALSE(DBMaster::getCardAuthCount(2, &count));
    EXPECT_EQ(count, -1);
}

// The added row gives level 2 two cards at time 700, C2... and E4.... The first call removes both
// and leaves D3..., also at 700 but of level 1. Level 1 then loses D3... (700), next B1... (600),
// and a further call finds nothing and still returns true.
TEST_F(MasterData, DeletingTheLastCardOfALevelTakesOnlyThatLevelsCardsOfThatSecond)
{
    runSql(File, "INSERT INTO card_auth VALUES ('E4E4E4E4E4E4E4E4', 'FeliCa', 8, 700, 2)");
    struct Case {
        const char* name;
        int auth;
        QStringList remaining;
    } cases[] = {
        // Two master cards of the newest second; the data-entry card of that
        // second is not the master cards' to delete.
        {"newest master cards", 2, {"A0A0A0A0A0A0A0A0", "B1B1B1B1B1B1B1B1", "D3D3D3D3D3D3D3D3"}},
        {"then the newest data-entry card", 1, {"A0A0A0A0A0A0A0A0", "B1B1B1B1B1B1B1B1"}},
        {"then the older data-entry card", 1, {"A0A0A0A0A0A0A0A0"}},
        {"a level without cards deletes nothing", 1, {"A0A0A0A0A0A0A0A0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(DBMaster::deleteCardAuthLast(c.auth));
        QStringList left;
        for (const QStringList& r : rowsOf(File, "SELECT card_id FROM card_auth ORDER BY rowid"))
            left << r.first();
        EXPECT_EQ(left, c.remaining);
    }
}

// The time plays no part here: A0... from 500 and C2... from 700 both go.
TEST_F(MasterData, DeletingAllCardsOfALevelKeepsTheOtherLevel)
{
    EXPECT_TRUE(DBMaster::deleteCardAuthAll(2));
    EXPECT_EQ(rowsOf(File, "SELECT card_id FROM card_auth ORDER BY rowid"),
        (QList<QStringList>{{"B1B1B1B1B1B1B1B1"}, {"D3D3D3D3D3D3D3D3"}}));
}

// Code -1 stands for all groups and yields a fixed name without a row in user_group. For an
// employee both outputs are written or neither: 105 has group code 9, but as no such group exists
// even the code is withheld.
TEST_F(MasterData, GroupNamesByCodeAndByEmployee)
{
    struct Case {
        const char* name;
        int code;
        bool found;
        QString text;
    } cases[] = {
        {"existing group", 2, true, "営業"},
        {"unknown group leaves the output", 7, false, "preset"},
        {"all groups", -1, true, "全グループ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString name = "preset";
        EXPECT_EQ(DBMaster::getGroupByGroupCode(c.code, &name), c.found);
        EXPECT_EQ(name, c.text);
    }

    struct UserCase {
        const char* name;
        int userID;
        bool found;
        QString code, text;
    } userCases[] = {
        {"employee of an existing group", 102, true, "2", "営業"},
        {"employee of a group that does not exist", 105, false, "c", "n"},
        {"unknown employee", 999, false, "c", "n"},
    };
    for (const UserCase& c : userCases) {
        SCOPED_TRACE(c.name);
        QString code = "c", name = "n";
        EXPECT_EQ(DBMaster::getGroupByUserID(c.userID, &code, &name), c.found);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(name, c.text);
    }
}

// The name for -1 must not depend on the file, while a real code fails without it. The removal is
// asserted because otherwise the first lookup would prove nothing.
TEST_F(MasterData, AllGroupsNeedNoFile)
{
    ASSERT_TRUE(QFile::remove(root.path("/HVX/app/DB/master.db")));
    QString name;
    EXPECT_TRUE(DBMaster::getGroupByGroupCode(-1, &name));
    EXPECT_EQ(name, "全グループ");
    EXPECT_FALSE(DBMaster::getGroupByGroupCode(1, &name));
}

TEST_F(MasterData, GroupListIsOrderedByCode)
{
    QList<QStringList> rows;
    EXPECT_TRUE(DBMaster::existsGroup());
    EXPECT_TRUE(DBMaster::getGroupList(&rows));
    EXPECT_EQ(rows, (QList<QStringList>{{"1", "総務"}, {"2", "営業"}, {"3", "製造"}}));

    EXPECT_TRUE(DBMaster::deleteAllGroup());
    EXPECT_FALSE(DBMaster::existsGroup());
    EXPECT_EQ(DBMaster::getGroupCount(), 0);
    EXPECT_TRUE(DBMaster::setGroup(5, "新規"));
    EXPECT_TRUE(DBMaster::existsGroup());
}

TEST_F(MasterData, ReplacingTheGroupsIsAllOrNothing)
{
    // The argument is the complete new list, so the three fixture groups disappear although their
    // codes do not clash with 10 and 11.
    EXPECT_TRUE(DBMaster::replaceAllGroup({{10, "東京"}, {11, "大阪"}}));
    QList<QStringList> rows;
    DBMaster::getGroupList(&rows);
    EXPECT_EQ(rows, (QList<QStringList>{{"10", "東京"}, {"11", "大阪"}}));

    // A group the file refuses: nothing of the new list is kept, the old
    // groups stay.
    runSql(File,
        "CREATE TRIGGER refuse BEFORE INSERT ON user_group WHEN NEW.name = 'refused' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Group 20 is accepted before 21 is refused, so the failure comes halfway. Both the removal of
    // the old groups and the insert of 20 have to be undone.
    EXPECT_FALSE(DBMaster::replaceAllGroup({{20, "札幌"}, {21, "refused"}}));
    rows.clear();
    DBMaster::getGroupList(&rows);
    EXPECT_EQ(rows, (QList<QStringList>{{"10", "東京"}, {"11", "大阪"}}));

    // An empty list is valid and empties the table. The trigger is still there but has no insert
    // to refuse.
    EXPECT_TRUE(DBMaster::replaceAllGroup({}));
    EXPECT_FALSE(DBMaster::existsGroup());
}

// Both lookups leave their outputs untouched on a miss. The id "70" must not match the stored "7".
TEST_F(MasterData, FingerTemplatesByEmployeeAndById)
{
    QString fv = "preset";
    EXPECT_TRUE(DBMaster::getFingerIDByUserID(101, &fv));
    EXPECT_EQ(fv, "13"); // the later row
    fv = "preset";
    EXPECT_FALSE(DBMaster::getFingerIDByUserID(103, &fv));
    EXPECT_EQ(fv, "preset");

    QString d1 = "a", d2 = "b";
    EXPECT_TRUE(DBMaster::getFingerDataByFingerID("7", &d1, &d2));
    EXPECT_EQ(d1, "c2V2ZW4x");
    EXPECT_EQ(d2, "c2V2ZW4y");
    d1 = "a", d2 = "b";
    EXPECT_FALSE(DBMaster::getFingerDataByFingerID("70", &d1, &d2));
    EXPECT_EQ(d1, "a");
    EXPECT_EQ(d2, "b");
}

// The id is upper-cased, so "clear" is stored as CLEAR. The 3 is supplied by setFinger itself, as
// no argument carries it.
TEST_F(MasterData, NewFingerRowCarriesTimeAndBothTemplates)
{
    runSql(File, "DELETE FROM finger");
    EXPECT_TRUE(DBMaster::setFinger("clear", 300, "T1==", "T2=="));
    EXPECT_EQ(rowsOf(File, "SELECT * FROM finger"),
        (QList<QStringList>{{"CLEAR", "300", "1700000000", "3", "T1==", "T2=="}}));
    EXPECT_TRUE(DBMaster::deleteFingerByUserID(300));
    EXPECT_EQ(DBMaster::getFingerCount(), 0);
}

// Same chain as for cards: 101's ids 12 and 13 become 14, then CLEAR, and the refused 15 leaves
// CLEAR in place. The 2 rows of others are those of 102 and 104.
TEST_F(MasterData, ReplacingAnEmployeesFingerIsAllOrNothing)
{
    struct Case {
        const char* name;
        QString id;
        QString data1;
        QString data2;
        bool refuse;
        bool ok;
        QList<QStringList> rows; // employee 101's finger rows afterwards
    } cases[] = {
        {"both old rows give way to one", "14", "T1==", "T2==", false, true,
            {{"14", "101", "1700000000", "3", "T1==", "T2=="}}},
        {"a deletion stores CLEAR", "clear", "", "", false, true,
            {{"CLEAR", "101", "1700000000", "3", "", ""}}},
        {"a refused insert keeps the old row", "15", "U1==", "U2==", true, false,
            {{"CLEAR", "101", "1700000000", "3", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refuse)
            runSql(File,
                "CREATE TRIGGER refuse BEFORE INSERT ON finger "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        EXPECT_EQ(DBMaster::replaceFingerByUserID(c.id, 101, c.data1, c.data2), c.ok);
        EXPECT_EQ(rowsOf(File, "SELECT * FROM finger WHERE user_id = 101 ORDER BY rowid"), c.rows);
        EXPECT_EQ(rowsOf(File, "SELECT count(*) FROM finger WHERE user_id <> 101").first().first(),
            QStringLiteral("2"));
    }
}

// An empty table succeeds with an empty text, while a table of CLEAR rows gives "0", so a caller
// can tell them apart. Compared as texts "9" would beat "10"; as numbers the answer is "10".
TEST_F(MasterData, LargestFingerIdReadsTextAsZero)
{
    struct Case {
        const char* name;
        const char* rows;
        QString max;
    } cases[] = {
        {"empty table", nullptr, ""},
        {"CLEAR rows only", "('CLEAR', 1, 0, 3, '', ''), ('CLEAR', 2, 0, 3, '', '')", "0"},
        {"numbers compare as numbers",
            "('9', 1, 0, 3, '', ''), ('10', 2, 0, 3, '', ''),"
            "('CLEAR', 3, 0, 3, '', '')",
            "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runSql(File, "DELETE FROM finger");
        if (c.rows)
            runSql(File, QStringLiteral("INSERT INTO finger VALUES ") + c.rows);
        QString max = "preset";
        EXPECT_TRUE(DBMaster::getMaxFingerID(&max));
        EXPECT_EQ(max, c.max);
    }
}

// An id counts only if it is the plain decimal form of a number not below zero: "0012", "x7", "-3"
// and the empty text are skipped, while "0" is kept. The list is replaced, not appended to, so the
// preset -7 disappears even when no id is found.
TEST_F(MasterData, FingerIdsAreTheStoredNumbersInOrder)
{
    struct Case {
        const char* name;
        const char* rows;
        QList<int> ids;
    } cases[] = {
        {"empty table", nullptr, {}},
        {"CLEAR rows only", "('CLEAR', 1, 0, 3, '', '')", {}},
        {"numbers in numeric order, each once",
            "('3276699', 1, 0, 3, '', ''), ('40000', 2, 0, 3, '', ''), ('9', 3, 0, 3, '', ''),"
            "('40000', 4, 0, 3, '', ''), ('0', 5, 0, 3, '', '')",
            {0, 9, 40000, 3276699}},
        {"texts that are no finger's number",
            "('0012', 1, 0, 3, '', ''), ('x7', 2, 0, 3, '', ''), ('-3', 3, 0, 3, '', ''),"
            "('', 4, 0, 3, '', ''), ('12', 5, 0, 3, '', '')",
            {12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runSql(File, "DELETE FROM finger");
        if (c.rows)
            runSql(File, QStringLiteral("INSERT INTO finger VALUES ") + c.rows);
        QList<int> ids{-7};
        EXPECT_TRUE(DBMaster::getFingerIDList(&ids));
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(MasterData, RequestAlertNeedsAuthTwoAndASwitchRow)
{
    // This employee has auth 2 but no row in wee_setting, the counterpart of 101, who has the row
    // but auth 0. In both cases the output keeps its preset -5.
    runSql(File, "INSERT INTO master (user_id, name, auth) VALUES (107, '未設定', 2)");
    struct Case {
        const char* name;
        int userID;
        bool result;
        int alert;
    } cases[] = {
        {"auth 2 with the switch on", 102, true, 1},
        {"auth 2 without a switch row", 107, false, -5},
        {"auth 0 with a switch row", 101, false, -5},
        {"unknown employee", 999, false, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int alert = -5;
        EXPECT_EQ(DBMaster::getShinseiAlert(c.userID, &alert), c.result);
        EXPECT_EQ(alert, c.alert);
    }
}

} // namespace
