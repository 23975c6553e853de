/*
 * Compares the tables of the installed databases with the columns the program expects. Each test
 * opens a fresh root, asks SQLite for the columns of a table through columnsOf, and compares the
 * resulting "name TYPE" texts with a list written out here. Names, declared types and order all
 * count, except for the inquiry tables, where the number of columns, the first column and the
 * types are checked. A schema change therefore needs the same change in these lists.
 */
#include "DB.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <QFile>
#include <gtest/gtest.h>

namespace
{

// One expected table. A database with several tables has several entries, so a failure is traced
// to one file and table.
struct TableCase {
    const char* file;
    const char* table;
    QStringList columns; // "name TYPE" in table order
};

// The tables and columns, in order, that the table classes rely on.
const TableCase Tables[] = {
    {"alert.db", "alert2",
        {"user_id INTEGER", "code INTEGER", "key INTEGER", "level INTEGER", "type INTEGER",
            "message TEXT", "recv_date INTEGER", "shown_date INTEGER"}},
    {"alert.db", "alert", {"user_id INTEGER", "code INTEGER", "message TEXT", "recv_date INTEGER"}},
    {"alert.db", "alert_shown", {"user_id INTEGER", "code INTEGER", "shown_date INTEGER"}},
    {"bento.db", "order",
        {"button_code TEXT", "date INTEGER", "page_code INTEGER", "pos_code INTEGER",
            "user_id INTEGER", "kubun INTEGER", "timestamp_order INTEGER",
            "timestamp_print INTEGER", "timestamp_close INTEGER", "timestamp_dakoku INTEGER"}},
    {"bulletin.db", "bulletin", {"title TEXT", "line1 TEXT", "line2 TEXT", "line3 TEXT"}},
    {"dakoku.db", "dakoku",
        {"user_id INTEGER", "insert_datetime INTEGER", "date INTEGER", "stamptime INTEGER",
            "kubun INTEGER", "flag TEXT", "send INTEGER"}},
    {"dakoku.db", "latest", {"stamptime INTEGER", "name TEXT", "kubun TEXT"}},
    {"dakoku.db", "shinsei", {"user_id INTEGER", "date INTEGER", "status INTEGER"}},
    {"dakoku.db", "error_user", {"user_id INTEGER", "date INTEGER", "message TEXT"}},
    {"kinmukubun.db", "kinku",
        {"kinku_code INTEGER", "name TEXT", "name_s TEXT", "holiday INTEGER"}},
    {"panel.db", "panel",
        {"button_code TEXT", "gamen_code INTEGER", "page_code INTEGER", "pos_code INTEGER",
            "kubun INTEGER", "name TEXT", "need_mastercard INTEGER", "touch_caption TEXT"}},
    {"setting.db", "setting",
        {"item TEXT", "value INTEGER", "update_time INTEGER", "jname TEXT", "min INTEGER",
            "max INTEGER"}},
    {"setting.db", "manual",
        {"name TEXT", "jname TEXT", "keytype TEXT", "report TEXT", "method TEXT"}},
    {"setting.db", "sound", {"jname TEXT", "value TEXT", "init TEXT"}},
    {"setting.db", "chime", {"jname TEXT", "value INTEGER", "update_time INTEGER"}},
    {"setting.db", "data_update", {"kind_num INTEGER", "count INTEGER", "update_time INTEGER"}},
    {"setting.db", "tsushin", {"jname TEXT", "updated_time INTEGER"}},
    {"setting.db", "info", {"unique_key TEXT", "serv_url TEXT"}},
    {"setting.db", "wifi", {"jname TEXT", "ssid TEXT", "password TEXT", "security TEXT"}},
    {"setting.db", "proxy", {"jname TEXT", "id TEXT", "password TEXT"}},
    {"shift.db", "shift", {"user_id INTEGER", "date INTEGER", "kinku_code INTEGER"}},
    {"shift.db", "lastupdate", {"lastupdate INTEGER"}},
};

// Builds one text per column, such as "user_id INTEGER", in table order. An unknown table gives no
// rows and so an empty list, which then fails the comparison in the caller instead of raising an
// SQL error.
QStringList columnsOf(const QString& file, const QString& table)
{
    QStringList out;
    // The table name is bound as a value and not written into the SQL, so the table called order
    // needs no quoting although ORDER is a keyword.
    for (const QStringList& r :
        rowsOf(file, "SELECT name || ' ' || type FROM pragma_table_info(?)", {table}))
        out << r.first();
    return out;
}

// Column order is part of the expectation: the same names in another order make the list
// comparison fail.
QStringList masterColumns()
{
    return {"user_id INTEGER", "name TEXT", "password TEXT", "group_code INTEGER", "auth INTEGER",
        "login_name TEXT", "name_kana TEXT", "reserved TEXT"};
}

TEST(InstalledDatabases, EveryFileOpensWithItsTablesAndColumns)
{
    TestRoot root;
    for (const TableCase& c : Tables) {
        SCOPED_TRACE(std::string(c.file) + " " + c.table);
        EXPECT_EQ(columnsOf(QStringLiteral("../DB/") + c.file, c.table), c.columns);
    }
}

// A master download fills the temp database and then puts it in the place of master.db. A column
// missing from the temp file alone would therefore come to light only after the first download, so
// both files are held to one list.
TEST(InstalledDatabases, MasterAndItsDownloadCopyHaveTheSameTables)
{
    TestRoot root;
    struct Case {
        const char* table;
        QStringList columns;
    } cases[] = {
        {"master", masterColumns()},
        {"card",
            {"card_id TEXT", "card_type TEXT", "id_length INTEGER", "reg_datetime INTEGER",
                "user_id INTEGER", "reserved INTEGER"}},
        {"card_auth",
            {"card_id TEXT", "card_type TEXT", "id_length INTEGER", "reg_datetime INTEGER",
                "auth INTEGER"}},
        {"user_group", {"group_code INTEGER", "name TEXT"}},
        {"finger",
            {"fv_id TEXT", "user_id INTEGER", "reg_datetime INTEGER", "reserved INTEGER",
                "data1 TEXT", "data2 TEXT"}},
        {"wee_setting", {"user_id INTEGER", "alert INTEGER"}},
    };
    for (const char* file : {"../DB/master.db", "../DB/master.temp.db"}) {
        for (const Case& c : cases) {
            // The first operand has to be a std::string, because two C strings cannot be joined
            // with +.
            SCOPED_TRACE(std::string(file) + " " + c.table);
            EXPECT_EQ(columnsOf(file, c.table), c.columns);
        }
    }
}

TEST(InstalledDatabases, InquiryTablesHoldTheirTextColumns)
{
    TestRoot root;
    struct Case {
        const char* table;
        // Only the number of columns is stated, since these tables are wide: 18 for shoukai_label
        // and 20 for shoukai_user.
        int columns;
        const char* first;
    } cases[] = {{"shoukai_title", 3, "title1 TEXT"}, {"shoukai_label", 18, "label1 TEXT"},
        {"shoukai_user", 20, "user_id TEXT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const QStringList cols = columnsOf("../DB/shoukai.db", c.table);
        // This has to be an ASSERT: with a missing table the list is empty, and first() on an
        // empty list is not allowed.
        ASSERT_EQ(cols.size(), c.columns);
        EXPECT_EQ(cols.first(), c.first);
        for (const QString& col : cols)
            EXPECT_TRUE(col.endsWith(" TEXT")) << col.toStdString();
    }
}

} // namespace
