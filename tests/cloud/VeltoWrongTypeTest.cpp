// Velto replies with members of the wrong type: a record is refused or kept
// as the Cloud reader would refuse or keep it, and a reply whose list is no
// list is malformed, leaving its tables as they were and its kind pending.
#include "VeltoTestSupport.h"

#include "DBMaster.h"
#include "DownloadedData.h"

#include <QJsonDocument>

namespace
{

// Feeds the Velto client scripted replies whose members have the wrong JSON type, then reads the
// tables back with SQL. The fixture first fills the tables from the fake service; a case then
// announces a newer update time for one kind, scripts the reply to that kind's operation and runs
// mode 7 again. Two outcomes are told apart: a bad record in a well-formed reply is dropped and
// the kind still recorded, while a malformed list changes no row and leaves the kind unrecorded. A
// shared counter ties the announced time to the one looked up afterwards, so it must advance
// before each script.
const QString kMaster = QStringLiteral("../DB/master.db");
const QString kSetting = QStringLiteral("../DB/setting.db");
const QString kPanel = QStringLiteral("../DB/panel.db");
const QString kBulletin = QStringLiteral("../DB/bulletin.db");

// Null means the member is present with a JSON null. A member that is absent is written as an
// undefined value instead, and the cases test the two separately.
const QJsonValue Null(QJsonValue::Null);

// The update time of the n-th change after the fake's own data.
QString changeTime(int n)
{
    // Each n gives its own minute, so no two changes share a time: 1 gives 20240501090100 and 100
    // gives 20240501104000. Local time is used because secsOf() parses the text back as local
    // time.
    return QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::LocalTime)
        .addSecs(60 * n)
        .toString(QStringLiteral("yyyyMMddhhmmss"));
}

// The record is taken by value, so the shared constant passed in stays as it was and each case
// starts from the same good record.
QJsonObject withMember(QJsonObject record, const QString& name, const QJsonValue& value)
{
    if (value.isUndefined())
        record.remove(name);
    else
        record.insert(name, value);
    return record;
}

// The tests of this fixture loop over many cases on one set of tables, so a case starts from what
// the one before it stored. Only the update time, driven by the counter, has to be new each time.
class VeltoWrongType : public VeltoTest
{
protected:
    void SetUp() override
    {
        // The base must run first: it sets up the fake service and writes the parameter file that
        // the client made by run() reads.
        VeltoTest::SetUp();
        ASSERT_TRUE(run(7)); // the fake's own data everywhere
    }
    // One download of `kind` whose reply has `members` in place of the fake's.
    void download(int kind, const QString& operation, const QJsonObject& members)
    {
        // Advanced before the time is built, and left alone afterwards, so that recorded()
        // computes the very time announced here.
        ++changes;
        // Counted beforehand because the fake's request list also holds the requests of SetUp()
        // and of earlier cases.
        const int asked = fake->requests(operation).size();
        ASSERT_TRUE(fake->script(
            QStringLiteral("getHalvernDataUpdateTime"), updateTimes({{kind, changeTime(changes)}})));
        ASSERT_TRUE(fake->script(operation, QJsonObject{{"action", "accept"}, {"set", members}}));
        ASSERT_TRUE(run(7));
        // Exactly one more request shows that the announced time made the kind due and that the
        // scripted list was really asked for. Without this check a case expecting unchanged rows
        // could pass with no download at all.
        ASSERT_EQ(fake->requests(operation).size(), asked + 1);
    }
    // Whether the last download of `kind` was recorded (else it is due again).
    bool recorded(int kind) const
    {
        // The stored seconds must equal the latest announced time, in exactly one row. A row still
        // holding an older time, or no row, gives false, so the answer is meaningful only for the
        // kind scripted last.
        return rowsIn(kSetting,
                   QStringLiteral("SELECT update_time FROM data_update WHERE kind_num = %1")
                       .arg(kind))
            == QList<QStringList>{{QString::number(secsOf(changeTime(changes)))}};
    }
    // The two results are joined end to end, names first and cards after them, each sorted by id.
    // Expected lists must follow that layout: 10, 20 from master, then 10, 20 from card.
    static QList<QStringList> employees()
    {
        return rowsIn(kMaster, "SELECT user_id, name, group_code FROM master ORDER BY user_id")
            + rowsIn(kMaster, "SELECT user_id, card_id FROM card ORDER BY user_id");
    }

    // Zero means nothing has been announced yet; the first case uses changeTime(1). GoogleTest
    // builds a new fixture for each test, so the count starts over with every TEST_F.
    int changes = 0;
};

// A good employee, 10, beside the record under test.
const QJsonObject kGood{{"id_code", 10}, {"name", "良品 太郎"}, {"group_no", 1},
    {"idm_no", "00000000000000AA"}, {"idm_update_time", "20240401090000"}};
// Valid as it stands, so a refusal can only come from the one member a case alters. Its id sorts
// after 10, which keeps the good employee first in both queries.
const QJsonObject kTried{{"id_code", 20}, {"name", "試験 次郎"}, {"group_no", 2},
    {"idm_no", "00000000000000BB"}, {"idm_update_time", "20240401090000"}};

// A refused record must take nothing else with it: employee 10 is expected in every case. The list
// also replaces the old one, since 21, stored by the second case, must be gone when the third
// sends an id that is refused.
TEST_F(VeltoWrongType, EachEmployeeRecordIsRefusedOrKeptAsTheCloudReaderWould)
{
    const QJsonValue Missing(QJsonValue::Undefined); // the member is left out
    const struct {
        const char* name;
        QString member;
        QJsonValue value;
        QStringList stored; // id, name, group, card of the record; empty: refused
    } cases[] = {
        {"as sent", "id_code", 20, {"20", "試験 次郎", "2", "00000000000000BB"}},
        {"id as decimal text", "id_code", "21", {"21", "試験 次郎", "2", "00000000000000BB"}},
        {"id not a number", "id_code", "abc", {}},
        {"id null", "id_code", Null, {}},
        {"id beyond any int", "id_code", 1e300, {}},
        {"id with a fraction", "id_code", 20.5, {}},
        {"id negative", "id_code", -1, {}},
        {"id missing", "id_code", Missing, {}},
        {"name null", "name", Null, {}},
        {"name a number", "name", 5, {}},
        {"name empty", "name", "", {}},
        {"group unset", "group_no", -1, {"20", "試験 次郎", "-1", "00000000000000BB"}},
        {"group below unset", "group_no", -2, {}},
        {"group not a number", "group_no", "x", {}},
        {"group a list", "group_no", QJsonArray{1}, {}},
        {"card 0", "idm_no", "0", {"20", "試験 次郎", "2", "CLEAR"}},
        {"card empty", "idm_no", "", {"20", "試験 次郎", "2", "CLEAR"}},
        {"card null", "idm_no", Null, {}},
        {"card a number", "idm_no", 123, {}},
        {"card missing", "idm_no", Missing, {}},
        {"registration time missing", "idm_update_time", Missing,
            {"20", "試験 次郎", "2", "00000000000000BB"}},
        {"registration time an object", "idm_update_time", QJsonObject{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        download(33, "getHalvernUser",
            {{"users", QJsonArray{kGood, withMember(kTried, c.member, c.value)}}});
        // Built in the order employees() returns. For the id sent as text "21" this gives the
        // master rows of 10 and 21, then the card rows of 10 and 21; for a refused record just the
        // two rows of 10 remain.
        QList<QStringList> expected{{"10", "良品 太郎", "1"}};
        if (!c.stored.isEmpty())
            expected << c.stored.mid(0, 3);
        expected << QStringList{"10", "00000000000000AA"};
        // The card is the fourth text of the case. Card numbers "0" and "" are expected as a row
        // holding CLEAR, which differs from a refused record, where the card table has no row for
        // that id.
        if (!c.stored.isEmpty())
            expected << QStringList{c.stored.at(0), c.stored.at(3)};
        EXPECT_EQ(employees(), expected);
        // Refusing single records still completes the download, so the kind must not be due again.
        EXPECT_TRUE(recorded(33));
    }
    // A record that is no object.
    download(33, "getHalvernUser", {{"users", QJsonArray{kGood, "20", Null, QJsonArray{}}}});
    // The text, the null and the inner list are each skipped, and the good record ahead of them is
    // still stored with its card.
    EXPECT_EQ(employees(),
        (QList<QStringList>{{"10", "良品 太郎", "1"}, {"10", "00000000000000AA"}}));
}

// The opposite of a refused record: when the list itself, or the alerts list inside a record, has
// the wrong type, nothing of the reply may be stored and the kind's new time may not be recorded.
TEST_F(VeltoWrongType, AMalformedListLeavesEveryTableAsItWasAndItsKindDue)
{
    const QJsonValue Missing(QJsonValue::Undefined);
    const struct {
        const char* name;
        int kind;
        const char* operation;
        const char* member;
        QJsonValue value;
        QString file;
        // Holds a complete SELECT, not a table name. The employee cases alternate between master
        // and card, so both tables that kind 33 fills are covered.
        const char* table;
    } cases[] = {
        {"employees as an object", 33, "getHalvernUser", "users", QJsonObject{{"id_code", 9}},
            kMaster, "SELECT user_id, name, group_code FROM master ORDER BY user_id"},
        {"employees null", 33, "getHalvernUser", "users", Null, kMaster,
            "SELECT user_id, card_id FROM card ORDER BY user_id"},
        {"employees as text", 33, "getHalvernUser", "users", "[]", kMaster,
            "SELECT user_id, name, group_code FROM master ORDER BY user_id"},
        {"employees missing", 33, "getHalvernUser", "users", Missing, kMaster,
            "SELECT user_id, card_id FROM card ORDER BY user_id"},
        {"groups as an object", 36, "getHalvernGroup", "groups", QJsonObject{}, kMaster,
            "SELECT group_code, name FROM user_group ORDER BY group_code"},
        {"panels null", 37, "getHalvernPanel", "panels", Null, kPanel,
            "SELECT button_code, name FROM panel ORDER BY button_code"},
        {"bulletin as text", 39, "getHalvernBulletin", "bulletins", "お知らせ", kBulletin,
            "SELECT title, line1 FROM bulletin"},
        {"bulletin line as an object", 39, "getHalvernBulletin", "bulletins",
            QJsonArray{"題", QJsonObject{}}, kBulletin, "SELECT title, line1 FROM bulletin"},
        {"settings missing", 40, "getHalvernUnyou", "unyous", Missing, kSetting,
            "SELECT item, value FROM setting WHERE item IN ('tokei_hyouji', 'backlight_jikan')"},
        {"chimes as a number", 41, "getHalvernChime", "chimes", 3, kSetting,
            "SELECT jname, value FROM setting WHERE jname IN ('チャイム出力', '接点出力秒数')"},
        {"alerts' inner list null", 44, "getHalvernAlert", "datas",
            QJsonArray{QJsonObject{{"id_code", 1}, {"alerts", Null}}},
            QStringLiteral("../DB/alert.db"), "SELECT user_id, code FROM alert2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QStringList> before = rowsIn(c.file, c.table);
        // An empty result would still compare equal after the table had been wiped, so the case
        // needs rows to lose.
        ASSERT_FALSE(before.isEmpty());
        ++changes;
        ASSERT_TRUE(fake->script(QStringLiteral("getHalvernDataUpdateTime"),
            updateTimes({{c.kind, changeTime(changes)}})));
        QJsonObject reply{{"action", "accept"}};
        // A JSON object cannot hold an undefined value, so "set" has no way to express a missing
        // member; the name goes into the "omit" list instead. This is why the steps of download()
        // are written out here.
        if (c.value.isUndefined())
            reply.insert("omit", QJsonArray{c.member});
        else
            reply.insert("set", QJsonObject{{c.member, c.value}});
        ASSERT_TRUE(fake->script(c.operation, reply));
        ASSERT_TRUE(run(7));
        EXPECT_EQ(rowsIn(c.file, c.table), before);
        // SetUp() may have left an older time for the kind, but recorded() compares with the one
        // just announced, so an old row counts as not recorded.
        EXPECT_FALSE(recorded(c.kind)) << "the kind must be due again";
        // Checked in every case, whichever database the kind belongs to: no temporary master
        // database may be left behind by a reply that was turned down.
        EXPECT_FALSE(QFile::exists(root->path("/HVX/app/DB/master.temp.db")));
    }
}

// A download that reached the tables is counted for the clock screen's
// reload; a refused one stores nothing and is not.
TEST_F(VeltoWrongType, OnlyRepliesThatReachTheTablesCountAsReplaced)
{
    const struct {
        const char* name;
        QJsonObject reply;
        bool counted;
    } cases[] = {
        {"refused", QJsonObject{{"action", "reject"}, {"result", -1003}}, false},
        {"stored", QJsonObject{{"action", "accept"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++changes;
        ASSERT_TRUE(fake->script(
            QStringLiteral("getHalvernDataUpdateTime"), updateTimes({{37, changeTime(changes)}})));
        ASSERT_TRUE(fake->script("getHalvernPanel", c.reply));
        // Read just before the run, so that neither the download in SetUp() nor the previous case
        // is counted. Only a difference is tested, not by how much the number moves.
        const int before = DownloadedData::generation();
        ASSERT_TRUE(run(7));
        EXPECT_EQ(DownloadedData::generation() != before, c.counted);
    }
}

TEST_F(VeltoWrongType, RecordsOfTheOtherDownloadsAreRefusedOrKeptAsTheCloudReaderWould)
{
    const struct {
        const char* name;
        int kind;
        const char* operation;
        QJsonObject members;
        QString file;
        // A complete SELECT again. The panel query gets by without ORDER BY because a single row
        // is expected from it.
        const char* table;
        // What the query must return after the download. Where a setting was refused, the expected
        // value is one the reply did not carry: "abc" and null are sent, yet 1 and 10 are
        // expected.
        QList<QStringList> rows;
    } cases[] = {
        {"groups: code not a number, name null, a good one", 36, "getHalvernGroup",
            {{"groups",
                QJsonArray{QJsonObject{{"no", "x"}, {"name", "甲"}},
                    QJsonObject{{"no", 4}, {"name", Null}}, QJsonObject{{"no", 5}, {"name", "乙"}},
                    QJsonObject{{"no", "6"}, {"name", "丙"}}}}},
            kMaster, "SELECT group_code, name FROM user_group ORDER BY group_code",
            {{"5", "乙"}, {"6", "丙"}}},
        {"panels: code a number, kind text, flag text, a good one", 37, "getHalvernPanel",
            {{"panels",
                QJsonArray{QJsonObject{{"cd", 105}, {"name", "出"}, {"kubun", 1},
                               {"touch_caption", ""}, {"need_mastercard", false}},
                    QJsonObject{{"cd", "0106"}, {"name", "入"}, {"kubun", "a"},
                        {"touch_caption", ""}, {"need_mastercard", false}},
                    QJsonObject{{"cd", "0107"}, {"name", "外"}, {"kubun", 3},
                        {"touch_caption", ""}, {"need_mastercard", "yes"}},
                    QJsonObject{{"cd", "0108"}, {"name", "戻"}, {"kubun", 4},
                        {"touch_caption", "もどり"}, {"need_mastercard", true}}}}},
            kPanel, "SELECT button_code, name, kubun, touch_caption, need_mastercard FROM panel",
            {{"0108", "戻", "4", "もどり", "1"}}},
        {"settings: value text, value null, key a number, a good one", 40, "getHalvernUnyou",
            {{"unyous",
                QJsonArray{QJsonObject{{"key", "tokei_hyouji"}, {"value", "abc"},
                               {"update_time", changeTime(100)}},
                    QJsonObject{{"key", "backlight_jikan"}, {"value", Null},
                        {"update_time", changeTime(100)}},
                    QJsonObject{{"key", 7}, {"value", 1}, {"update_time", changeTime(100)}},
                    QJsonObject{{"key", "dakoku_hyouji"}, {"value", 0},
                        {"update_time", changeTime(100)}}}}},
            kSetting,
            "SELECT item, value FROM setting WHERE item IN ('tokei_hyouji', 'backlight_jikan', "
            "'dakoku_hyouji') ORDER BY item",
            {{"backlight_jikan", "10"}, {"dakoku_hyouji", "0"}, {"tokei_hyouji", "1"}}},
        {"chimes: value null, value a fraction, a good one", 41, "getHalvernChime",
            {{"chimes",
                QJsonArray{QJsonObject{{"key", "chime_output"}, {"value", Null},
                               {"update_time", changeTime(100)}},
                    QJsonObject{{"key", "chime_output_seconds"}, {"value", 2.5},
                        {"update_time", changeTime(100)}},
                    QJsonObject{{"key", "chime_output_seconds"}, {"value", 7},
                        {"update_time", changeTime(101)}}}}},
            kSetting,
            "SELECT jname, value FROM setting WHERE jname IN ('チャイム出力', '接点出力秒数') "
            "ORDER BY jname",
            {{"チャイム出力", "0"}, {"接点出力秒数", "7"}}},
        {"cycle: start null, cycle text", 47, "getHalvernCommCycle",
            {{"comm_mmss", Null}, {"comm_cycle", "x"}}, kSetting,
            "SELECT item, value FROM setting WHERE item IN ('start_sec', 'cycle_sec') ORDER BY item",
            {{"cycle_sec", "3600"}, {"start_sec", "0"}}},
        {"cycle: start negative, cycle good", 47, "getHalvernCommCycle",
            {{"comm_mmss", -5}, {"comm_cycle", 1800}}, kSetting,
            "SELECT item, value FROM setting WHERE item IN ('start_sec', 'cycle_sec') ORDER BY item",
            {{"cycle_sec", "1800"}, {"start_sec", "0"}}},
    };
    // The cases share their tables and run in order. Both cycle cases use kind 47 and show that
    // its two members are judged separately: the first reply has both wrong and expects 3600 and
    // 0, the second has a start of -5 and a cycle of 1800 and expects 1800 and 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        download(c.kind, c.operation, c.members);
        EXPECT_EQ(rowsIn(c.file, c.table), c.rows);
        EXPECT_TRUE(recorded(c.kind));
    }
}

} // namespace
