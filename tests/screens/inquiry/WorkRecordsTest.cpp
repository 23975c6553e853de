// The work inquiries' record layer against real stamp rows: what each cell of
// a loaded row holds (text, minutes, red mark), which days put the employee
// on the error list, and that a loaded row is never queried again.
#include "HxClock.h"
#include "InquiryTestSupport.h"
#include "TestRoot.h"
#include "WorkRecords.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace inquiry;

namespace
{

// The same day the fixture's clock stands on; the row's date and its stamps both derive from it.
const char* const kDay = "2024-04-10";
// The daily twin keys its rows by the employee's number, so this one also appears as "42" in the
// record ids.
const int kUser = 42;

// The categories and time items the cases name.
void addPanel()
{
    // The order counts: 4005 stands before 7005, and a stamp of kind 7005 is expected to show the
    // name of the first match. Kind 2999 is left out on purpose, for the case of a reason without
    // a button.
    addPanelButton(QStringLiteral("3000"), 4005, U("日勤"));
    addPanelButton(QStringLiteral("3001"), 7005, U("日勤退"));
    addPanelButton(QStringLiteral("3002"), 4010, U("夜勤"));
    addPanelButton(QStringLiteral("4000"), 2001, U("有休"));
    addPanelButton(QStringLiteral("4001"), 2002, U("遅刻"));
    addPanelButton(QStringLiteral("4002"), 2003, U("早退"));
    addPanelButton(QStringLiteral("4003"), 2004, U("欠勤"));
    addPanelButton(QStringLiteral("5000"), 3001, U("残業"));
    addPanelButton(QStringLiteral("5001"), 3002, U("深夜"));
}

// Loads one day of kUser under the given row key. The categories and time item kinds are set
// before loadDakokuData because the cells' names and the 5000_0 and 5001_0 columns depend on them;
// a row once loaded would not pick them up later.
WorkRecords loaded(WorkRecords::Twin twin, const QString& rowKey)
{
    WorkRecords r(twin);
    QList<DBPanel::KinkuItem> kinkus;
    QList<DBPanel::JiyuuItem> jiyuus;
    DBPanel::getKinkus(&kinkus);
    DBPanel::getJiyuus(&jiyuus);
    r.setCategories(kinkus, jiyuus);
    r.setTimeItemKinds(3001, 3002);
    r.loadDakokuData(rowKey, QString::number(kUser), int(midnight(kDay)));
    return r;
}

// One expected cell: column key, text, minutes, red.
struct Cell {
    const char* column;
    const char* text;
    // Minutes from the day's midnight, beyond 1440 for a stamp after the next midnight; -1 means
    // no stamp, as 0 is a valid value.
    int minutes;
    bool red;
};

struct Case {
    const char* name;
    QList<Stamp> stamps;
    QList<Cell> cells; // cells not named here are empty
    bool error;
    // The 16 columns of kColumns plus the row marker make 17. A fourth pair adds 103_4 and 4_4,
    // which makes 19.
    int records; // 17 for three pairs or fewer
    QStringList absent; // cell columns that must not be loaded
};

// A stamp of kUser on kDay. The blank flag is a plain stamp, "A" is expected to turn the cell red,
// and "C" and "D" keep the stamp out of the row.
Stamp st(int minutes, int kind, const char* flag = " ")
{
    return Stamp{kUser, kDay, minutes, kind, flag};
}

// The columns a row holds even on a day without stamps. The part after the last underscore is the
// pair or place number, 0 where the column has just one place.
const QStringList kColumns = {"1_0", "102_0", "302_0", "303_0", "103_1", "4_1", "103_2", "4_2",
    "103_3", "4_3", "2001_1", "2001_2", "2001_3", "4000_1", "5000_0", "5001_0"};

} // namespace

class WorkRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HxClock::set(QDateTime(QDate(2024, 4, 10), QTime(20, 0)));
        addPanel();
    }
    // A member, so the test root is in place before SetUp writes the panel rows.
    TestRoot root;
};

// Each case is loaded from the store and compared cell by cell, including the cells that must be
// empty, so a stamp that lands in a wrong column fails twice: where it is and where it is missing.
TEST_F(WorkRecordsTest, EachStampFixtureGivesItsSeventeenRecords)
{
    // Pairs fill by time. With going-outs at 600 and 660 and a re-entry at 720, the second
    // going-out opens pair 2, so the re-entry goes to 4_2, 4_1 stays empty and the day is an
    // error. Reasons are ordered by stamp time, not by entry: 5, 10 and 20 are kept, 30 finds no
    // place. Of two categories both at minute 0, the one added later wins.
    const QList<Case> cases = {
        {"a day without stamps", {}, {}, false, 17, {}},
        {"clock-in and clock-out, one corrected",
            {st(540, 1), st(1065, 102, "A")},
            {{"1_0", "09:00", 540, false}, {"102_0", "17:45", 1065, true}}, false, 17, {}},
        {"clock-in without clock-out", {st(540, 1)}, {{"1_0", "09:00", 540, false}}, true, 17, {}},
        {"clock-out without clock-in", {st(1080, 102)}, {{"102_0", "18:00", 1080, false}}, true, 17, {}},
        {"applied clock-in without applied clock-out",
            {st(540, 1), st(1080, 102), st(545, 302)},
            {{"1_0", "09:00", 540, false}, {"102_0", "18:00", 1080, false},
                {"302_0", "09:05", 545, false}},
            true, 17, {}},
        {"going-out, going-out, re-entry",
            {st(480, 1), st(1080, 102), st(600, 103), st(660, 103), st(720, 4)},
            {{"1_0", "08:00", 480, false}, {"102_0", "18:00", 1080, false},
                {"103_1", "10:00", 600, false}, {"103_2", "11:00", 660, false},
                {"4_2", "12:00", 720, false}},
            true, 17, {}},
        {"three numbered pairs",
            {st(480, 1), st(1080, 102), st(600, 121), st(630, 22), st(700, 123), st(710, 24),
                st(800, 125), st(810, 26)},
            {{"1_0", "08:00", 480, false}, {"102_0", "18:00", 1080, false},
                {"103_1", "10:00", 600, false}, {"4_1", "10:30", 630, false},
                {"103_2", "11:40", 700, false}, {"4_2", "11:50", 710, false},
                {"103_3", "13:20", 800, false}, {"4_3", "13:30", 810, false}},
            false, 17, {}},
        {"four pairs and a fifth: the fourth held hidden, the fifth not loaded",
            {st(480, 1), st(1080, 102), st(600, 103), st(610, 4), st(620, 103), st(630, 4),
                st(640, 103), st(650, 4), st(660, 103), st(670, 4), st(680, 103), st(690, 4)},
            {{"1_0", "08:00", 480, false}, {"102_0", "18:00", 1080, false},
                {"103_1", "10:00", 600, false}, {"4_1", "10:10", 610, false},
                {"103_2", "10:20", 620, false}, {"4_2", "10:30", 630, false},
                {"103_3", "10:40", 640, false}, {"4_3", "10:50", 650, false},
                {"103_4", "11:00", 660, false}, {"4_4", "11:10", 670, false}},
            false, 19, {"103_5", "4_5"}},
        {"a re-entry first lands beside an empty going-out",
            {st(480, 1), st(1080, 102), st(600, 4), st(660, 103), st(700, 4)},
            {{"1_0", "08:00", 480, false}, {"102_0", "18:00", 1080, false},
                {"4_1", "10:00", 600, false}, {"103_2", "11:00", 660, false},
                {"4_2", "11:40", 700, false}},
            true, 17, {}},
        {"a clock-out at 00:30 after midnight shows 24:30",
            {st(1320, 1), st(1470, 102)},
            {{"1_0", "22:00", 1320, false}, {"102_0", "24:30", 1470, false}}, false, 17, {}},
        {"two clock-in-or-out stamps: the first in, the second out",
            {st(490, 800), st(1090, 800)},
            {{"1_0", "08:10", 490, false}, {"102_0", "18:10", 1090, false}}, false, 17, {}},
        {"a cancelled or double stamp is not shown",
            {st(480, 1, "C"), st(490, 1, "D"), st(1080, 102)},
            {{"102_0", "18:00", 1080, false}}, true, 17, {}},
        {"7005 shows the name of 4005, which the list holds first",
            {st(0, 7005)}, {{"4000_1", "日勤", 0, false}}, false, 17, {}},
        {"the newest work category of the day",
            {st(0, 4005), st(0, 4010, "A")}, {{"4000_1", "夜勤", 0, true}}, false, 17, {}},
        {"the three earliest reasons by stamp time; one not on the panel shows empty",
            {st(30, 2004), st(10, 2999), st(20, 2002), st(5, 2001)},
            {{"2001_1", "有休", 5, false}, {"2001_2", "", 10, false},
                {"2001_3", "遅刻", 20, false}},
            false, 17, {}},
        {"the time items under their panel buttons' kinds",
            {st(90, 3001), st(45, 3002, "A")},
            {{"5000_0", "01:30", 90, false}, {"5001_0", "00:45", 45, true}}, false, 17, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one store, so the stamps of the previous one have to go first.
        execDakoku(QStringLiteral("DELETE FROM dakoku"));
        addStamps(c.stamps);
        const QString rowKey = QString::number(kUser);
        // A new object for each case: the row key is the same each time, and a row already loaded
        // would not be read again.
        WorkRecords r = loaded(WorkRecords::Daily, rowKey);
        EXPECT_EQ(r.records.size(), c.records);
        EXPECT_TRUE(r.records.contains(WorkRecords::rowMarker(rowKey)));
        QMap<QString, Cell> want;
        for (const Cell& cell : c.cells)
            want.insert(QString::fromLatin1(cell.column), cell);
        // The columns a case names are added to the fixed ones, so that 103_4 and 4_4 are checked
        // too although an ordinary row lacks them.
        for (const QString& column : kColumns + want.keys()) {
            SCOPED_TRACE(column.toStdString());
            const QString id = WorkRecords::toDakokuDataKey(rowKey, column);
            // value() would return a default record for a missing key and hide the difference
            // between an empty cell and one not loaded.
            ASSERT_TRUE(r.records.contains(id));
            const WorkRecords::DakokuData& d = r.records.value(id);
            // A column the case does not name is expected empty: no text, -1 minutes, not red.
            const Cell cell = want.value(column, Cell{"", "", -1, false});
            EXPECT_EQ(d.text, U(cell.text));
            EXPECT_EQ(d.minutes, cell.minutes);
            EXPECT_EQ(d.corrected, cell.red);
            // The stamp time is empty exactly where there is no stamp. A category at minute 0 has
            // a stamp time, and so does a reason whose text is empty because the panel lacks it.
            EXPECT_EQ(d.stamptime.isEmpty(), cell.minutes < 0);
            EXPECT_EQ(d.id, id);
            EXPECT_EQ(d.columnId, column);
            EXPECT_EQ(d.user_id, rowKey);
            EXPECT_EQ(d.date, int(midnight(kDay)));
        }
        for (const QString& column : c.absent)
            EXPECT_FALSE(r.records.contains(WorkRecords::toDakokuDataKey(rowKey, column))) << column.toStdString();
        // Compares the whole list, so the row must be on it exactly once, or the list must be
        // empty.
        EXPECT_EQ(r.errors, c.error ? QStringList{rowKey} : QStringList());
    }
}

TEST_F(WorkRecordsTest, KindsAndKeyTypesOfTheColumns)
{
    // An empty cell keeps its column's kind for times and 0 for categories,
    // and carries the key type the correction keypad opens with.
    WorkRecords r = loaded(WorkRecords::Daily, QStringLiteral("42"));
    // The pair number does not enter the kind: 4_3 keeps 4 and 103_2 keeps 103. The time items
    // keep their column's 5000 and 5001, not the 3001 and 3002 they were set to read.
    const struct {
        const char* column;
        int kind;
        const char* keyType;
    } cases[] = {{"1_0", 1, "勤務時刻"}, {"102_0", 102, "勤務時刻"}, {"302_0", 302, "勤務時刻"},
        {"4_3", 4, "勤務時刻"}, {"103_2", 103, "勤務時刻"}, {"2001_2", 0, "事由区分"},
        {"4000_1", 0, "勤務区分"}, {"5000_0", 5000, "勤務時刻2"}, {"5001_0", 5001, "勤務時刻2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        const WorkRecords::DakokuData d
            = r.records.value(WorkRecords::toDakokuDataKey(QStringLiteral("42"), QString::fromLatin1(c.column)));
        EXPECT_EQ(d.kubun, c.kind);
        EXPECT_EQ(d.keyType, U(c.keyType));
        // An empty cell carries the flag of a plain stamp, one blank, not an empty string.
        EXPECT_EQ(d.flag, QStringLiteral(" "));
    }
}

TEST_F(WorkRecordsTest, ThePersonalTwinKeysRowsByTheYearToo)
{
    // The same month and day a year apart are two rows, not one.
    addStamps({st(540, 1), Stamp{kUser, "2023-04-10", 600, 1, " "}});
    // Built without categories, as only clock-ins are looked at. Both days go into the same
    // object, since a shared key would make the second load find the first day's row.
    WorkRecords r(WorkRecords::Personal);
    r.setTimeItemKinds(3001, 3002);
    for (const char* day : {"2024-04-10", "2023-04-10"}) {
        // One midnight value gives both the row key, "20240410" for 10 April 2024, and the date to
        // load.
        const long d = long(midnight(day));
        r.loadDakokuData(WorkRecords::dayRowKey(d), QString::number(kUser), int(d));
    }
    EXPECT_EQ(r.records.value(QStringLiteral("20240410_1_0")).text, QStringLiteral("09:00"));
    EXPECT_EQ(r.records.value(QStringLiteral("20230410_1_0")).text, QStringLiteral("10:00"));
    // Neither day has a clock-out, which puts a row of the daily twin on the error list.
    EXPECT_TRUE(r.errors.isEmpty()) << "only the daily twin keeps an error list";
}

TEST_F(WorkRecordsTest, ALoadedRowIsNeverQueriedAgain)
{
    addStamps({st(540, 1), st(1080, 102), st(0, 4005)});
    WorkRecords r = loaded(WorkRecords::Daily, QStringLiteral("42"));
    // A copy, not a reference: it has to keep the first load's cells while r is loaded again.
    const auto first = r.records;
    hideDakokuFile(root);
    // Every query would fail now and leave its cell empty.
    r.loadDakokuData(QStringLiteral("42"), QString::number(kUser), int(midnight(kDay)));
    // Asserted first, because the loop walks the old keys alone and would not notice a record that
    // was added.
    ASSERT_EQ(r.records.keys(), first.keys());
    for (const QString& id : first.keys())
        EXPECT_EQ(r.records.value(id).text, first.value(id).text) << id.toStdString();
    // Pins one real text, so that the comparison above cannot pass on two sets of empty cells.
    EXPECT_EQ(r.records.value(QStringLiteral("42_1_0")).text, QStringLiteral("09:00"));
    // Cleared, the row is read again: from a store that fails, empty.
    r.clearDakokuData();
    r.loadDakokuData(QStringLiteral("42"), QString::number(kUser), int(midnight(kDay)));
    EXPECT_EQ(r.records.value(QStringLiteral("42_1_0")).text, QString());
}

// Needs no fixture: the keys are computed and the category lists are handed in, so neither the
// panel nor the stamps are read.
TEST(WorkRecordsKeys, KeyTypesBasesAndCategoryNames)
{
    // The base folds numbered going-outs and re-entries into their plain kind: 22 and 28 give 4,
    // 127 gives 103. Other kinds come back unchanged, even those without a key type such as 11 and
    // 5002.
    const struct {
        int kind;
        const char* keyType;
        int base;
    } kinds[] = {{1, "勤務時刻", 1}, {4, "勤務時刻", 4}, {22, "勤務時刻", 4}, {28, "勤務時刻", 4},
        {103, "勤務時刻", 103}, {127, "勤務時刻", 103}, {302, "勤務時刻", 302},
        {800, "勤務時刻", 800}, {900, "勤務時刻", 900}, {2001, "事由区分", 2001},
        {2999, "事由区分", 2999}, {4000, "勤務区分", 4000}, {7999, "勤務区分", 7999},
        {5000, "勤務時刻2", 5000}, {5001, "勤務時刻2", 5001}, {5002, "", 5002}, {11, "", 11},
        {0, "", 0}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        EXPECT_EQ(WorkRecords::getKeyType(k.kind), U(k.keyType));
        EXPECT_EQ(WorkRecords::toKubunBase(k.kind), k.base);
    }
    // The column key can be given in two parts, kind and number, or ready joined as below; both
    // lead to the same form of id.
    EXPECT_EQ(WorkRecords::toDakokuDataKey(QStringLiteral("123456789"), 4000, 1),
        QStringLiteral("123456789_4000_1"));
    EXPECT_EQ(WorkRecords::toDakokuDataKey(QStringLiteral("7"), QStringLiteral("103_2")),
        QStringLiteral("7_103_2"));
    EXPECT_EQ(WorkRecords::dayRowKey(long(midnight("2026-12-14"))), QStringLiteral("20261214"));

    // Work categories: the daily twin matches the last three digits, the
    // personal one all but the first; five-digit codes tell them apart.
    QList<DBPanel::KinkuItem> kinkus = {{QString(), QString(), false}, {"40005", U("甲"), false},
        {"7005", U("乙"), false}};
    QList<DBPanel::JiyuuItem> jiyuus = {{"2001", U("有休"), false}};
    WorkRecords daily(WorkRecords::Daily);
    WorkRecords personal(WorkRecords::Personal);
    daily.setCategories(kinkus, jiyuus);
    personal.setCategories(kinkus, jiyuus);
    // For 4005 the daily twin looks for "005" at the end of a code, and 40005, listed before 7005,
    // fits. The personal twin compares what follows the first digit: "0005" does not fit, 7005
    // does.
    EXPECT_EQ(daily.getKubunName(U("勤務区分"), 4005), U("甲"));
    EXPECT_EQ(personal.getKubunName(U("勤務区分"), 4005), U("乙"));
    EXPECT_EQ(daily.getKubunName(U("事由区分"), 2001), U("有休"));
    // A code that is not in the list gives an empty name, and so do kind 0 and a key type that is
    // no category, even with a number that would match.
    EXPECT_EQ(daily.getKubunName(U("事由区分"), 2002), QString());
    EXPECT_EQ(daily.getKubunName(U("勤務区分"), 0), QString());
    EXPECT_EQ(daily.getKubunName(U("勤務時刻"), 4005), QString());
}
