/*
 * Checks how lists of texts travel to and from the three tables of shoukai.db: titles, labels and
 * one row per employee. The fixture stores one row in each table, and the tests then read with
 * different lengths, store lists that are too short or too long, and break the file on purpose.
 * Calls report 1 for success and 0 for failure, and finding no row still counts as success.
 * Triggers that refuse one row show that deleting and replacing work on all tables or on none.
 */
#include "DBShoukai.h"
#include "HxRoot.h"
#include "LogCapture.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <QFile>
#include <gtest/gtest.h>

namespace
{

const QString File = QStringLiteral("../DB/shoukai.db");

// Numbers start at 1: texts("v", 3) gives v1, v2, v3.
QList<QString> texts(const QString& stem, int count)
{
    QList<QString> out;
    for (int i = 1; i <= count; ++i)
        out << stem + QString::number(i);
    return out;
}

// Qt treats a null string as equal to an empty one, so these match columns that hold empty text.
QList<QString> empties(int count)
{
    QList<QString> out;
    for (int i = 0; i < count; ++i)
        out << QString();
    return out;
}

class InquiryTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QList<QString> title{"2024年4月", "個人別実績", "非表示"};
        QList<QString> labels = texts("項目", 18);
        QList<QString> values = texts("値", 18);
        ASSERT_EQ(DBShoukai::setShoukaiTitle(&title), 1);
        ASSERT_EQ(DBShoukai::setShoukaiLabel(&labels, 18), 1);
        ASSERT_EQ(DBShoukai::setShoukaiUser("101", "お疲れさまです", &values, 18), 1);
    }
    TestRoot root;
};

TEST_F(InquiryTables, ReadsAppendNTextsPerRow)
{
    // The number passed to a read is the count of texts per row. Three titles read with 5 gain two
    // empty texts, and read with 1 they are cut to the first. An employee row takes 20: the id,
    // the message and 18 values.
    struct Case {
        const char* name;
        std::function<int(QList<QString>*)> read;
        QList<QString> expected;
    } cases[] = {
        {"titles, three", [](QList<QString>* o) { return DBShoukai::getShoukaiTitle(o, 3); },
            {"2024年4月", "個人別実績", "非表示"}},
        {"titles padded to five",
            [](QList<QString>* o) { return DBShoukai::getShoukaiTitle(o, 5); },
            {"2024年4月", "個人別実績", "非表示", "", ""}},
        {"titles cut to one", [](QList<QString>* o) { return DBShoukai::getShoukaiTitle(o, 1); },
            {"2024年4月"}},
        {"labels", [](QList<QString>* o) { return DBShoukai::getShoukaiLabel(o, 18); },
            texts("項目", 18)},
        {"employee row", [](QList<QString>* o) { return DBShoukai::getShoukaiUser("101", o, 20); },
            QList<QString>{"101", "お疲れさまです"} + texts("値", 18)},
        {"employee without a row",
            [](QList<QString>* o) { return DBShoukai::getShoukaiUser("102", o, 20); }, {}},
        {"n of 0", [](QList<QString>* o) { return DBShoukai::getShoukaiLabel(o, 0); }, {}},
        {"no list", [](QList<QString>*) { return DBShoukai::getShoukaiTitle(nullptr, 3); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QString> out{"before"};
        // Even a missing row, a count of 0 and a null list give 1, so callers must look at the
        // list to learn whether something was found.
        EXPECT_EQ(c.read(&out), 1);
        EXPECT_EQ(out, QList<QString>{"before"} + c.expected);
    }
}

TEST_F(InquiryTables, SeveralTitleRowsComeFirstRowFirst)
{
    QList<QString> second{"A", "B", "C"};
    // Setting a title adds a row and leaves the fixture's row in place, so reading 3 texts per row
    // gives six.
    ASSERT_EQ(DBShoukai::setShoukaiTitle(&second), 1);
    QList<QString> out;
    EXPECT_EQ(DBShoukai::getShoukaiTitle(&out, 3), 1);
    EXPECT_EQ(out, (QList<QString>{"2024年4月", "個人別実績", "非表示", "A", "B", "C"}));
}

TEST_F(InquiryTables, ShortListsAreStoredWithEmptyTextsAndLongOnesCut)
{
    struct Case {
        const char* name;
        QList<QString> values;
        QList<QString> stored;
    } cases[] = {
        {"ten values", texts("v", 10), texts("v", 10) + empties(8)},
        {"no values", {}, empties(18)},
        {"twenty values", texts("v", 20), texts("v", 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A row left by an earlier case could otherwise be read in place of the one under test.
        runSql(File, "DELETE FROM shoukai_user");
        QList<QString> values = c.values;
        // The count passed is 3, yet ten values are all stored and twenty are cut to 18. The list
        // and the number of columns decide, not this argument.
        EXPECT_EQ(DBShoukai::setShoukaiUser("7", "msg", &values, 3), 1);
        QList<QString> out;
        DBShoukai::getShoukaiUser("7", &out, 20);
        EXPECT_EQ(out, (QList<QString>{"7", "msg"} + c.stored));
    }
    runSql(File, "DELETE FROM shoukai_title");
    QList<QString> one{"only"};
    EXPECT_EQ(DBShoukai::setShoukaiTitle(&one), 1);
    // The 0 for title2 IS NULL shows that missing titles are stored as empty text, not as NULL.
    EXPECT_EQ(rowsOf(File, "SELECT title1, title2 IS NULL, title3 FROM shoukai_title"),
        (QList<QStringList>{{"only", "0", ""}}));
    EXPECT_EQ(DBShoukai::setShoukaiLabel(nullptr, 18), 1);
}

TEST_F(InquiryTables, QuotesAreStoredUnchanged)
{
    QList<QString> values{"it's", "\"q\"", "a\\b"};
    // The message would end the statement early if it were pasted into the SQL. Reading 5 texts
    // returns the id, the message and the first three values.
    EXPECT_EQ(DBShoukai::setShoukaiUser("O'1", "x'); DROP TABLE shoukai_user; --", &values, 18), 1);
    QList<QString> out;
    DBShoukai::getShoukaiUser("O'1", &out, 5);
    EXPECT_EQ(
        out, (QList<QString>{"O'1", "x'); DROP TABLE shoukai_user; --", "it's", "\"q\"", "a\\b"}));
}

TEST_F(InquiryTables, DeletingEmptiesAllThreeTablesTogether)
{
    EXPECT_EQ(DBShoukai::getShoukaiCount(), 1);
    EXPECT_EQ(DBShoukai::deleteShoukaiAll(), 1);
    for (const char* table : {"shoukai_title", "shoukai_label", "shoukai_user"}) {
        SCOPED_TRACE(table);
        EXPECT_TRUE(rowsOf(File, QStringLiteral("SELECT * FROM ") + table).isEmpty());
    }
    EXPECT_EQ(DBShoukai::getShoukaiCount(), 0);
}

TEST_F(InquiryTables, ADeleteThatFailsPartWayIsReportedAndKeepsEverything)
{
    runSql(File,
        "CREATE TRIGGER refuse BEFORE DELETE ON shoukai_title "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The label row must survive although only the title table refuses its delete, whichever table
    // is emptied first.
    EXPECT_EQ(DBShoukai::deleteShoukaiAll(), 0);
    EXPECT_EQ(DBShoukai::getShoukaiCount(), 1);
    EXPECT_EQ(rowsOf(File, "SELECT count(*) FROM shoukai_label"), QList<QStringList>{{"1"}});
}

TEST_F(InquiryTables, ReplacingTheTablesIsAllOrNothing)
{
    const QList<QList<QString>> titles{{"5月", "実績", ""}};
    const QList<QList<QString>> labels{texts("L", 18)};
    // The second employee has only three values, so replacing has to accept short lists too.
    const QList<DBShoukai::UserRow> users{
        {"201", "m1", texts("a", 18)}, {"202", "m2", texts("b", 3)}};
    EXPECT_EQ(DBShoukai::replaceShoukai(titles, labels, users), 1);
    QList<QString> out;
    DBShoukai::getShoukaiTitle(&out, 3);
    EXPECT_EQ(out, (QList<QString>{"5月", "実績", ""}));
    out.clear();
    DBShoukai::getShoukaiUser("202", &out, 5);
    EXPECT_EQ(out, (QList<QString>{"202", "m2", "b1", "b2", "b3"}));
    // There is one title row and one label row but two employees, so the count follows the
    // employee table.
    EXPECT_EQ(DBShoukai::getShoukaiCount(), 2);

    runSql(File,
        "CREATE TRIGGER refuse BEFORE INSERT ON shoukai_user WHEN NEW.user_id = '302' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Employee 301 passes the trigger and 302 is refused. The old title shows that the tables were
    // restored, which the count alone would not prove as clearly.
    EXPECT_EQ(DBShoukai::replaceShoukai(
                  {{"6月"}}, labels, {{"301", "", texts("c", 18)}, {"302", "", texts("d", 18)}}),
        0);
    out.clear();
    DBShoukai::getShoukaiTitle(&out, 1);
    EXPECT_EQ(out, QList<QString>{"5月"});
    EXPECT_EQ(DBShoukai::getShoukaiCount(), 2);
}

TEST_F(InquiryTables, FailuresAreLoggedAndAppendNothing)
{
    struct Case {
        const char* name;
        std::function<void()> damage;
        const char* line;
    } cases[] = {
        {"statement fails", [] { runSql(File, "DROP TABLE shoukai_label"); }, "DB query exec NG"},
        {"file missing", [] { QFile::remove(hxPath("../DB/shoukai.db")); }, "DB open NG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The damage adds up: the first case drops a table, the second removes the whole file. The
        // calls after the loop therefore run against a missing file.
        c.damage();
        LogCapture log;
        QList<QString> out;
        EXPECT_EQ(DBShoukai::getShoukaiLabel(&out, 18), 0);
        EXPECT_TRUE(out.isEmpty());
        EXPECT_TRUE(log.syslogContains(c.line));
    }
    // A count of 0 can mean an empty table or, as here, a file that cannot be opened.
    EXPECT_EQ(DBShoukai::getShoukaiCount(), 0);
    QList<QString> title{"x"};
    EXPECT_EQ(DBShoukai::setShoukaiTitle(&title), 0);
}

} // namespace
