// The update check and the downloads of Velto mode against the fake JSON
// service: a full update fills every table, changed data replaces it, a
// download that fails leaves its tables and the update record as they were,
// and a card registered while the employees are downloaded survives.
#include "VeltoTestSupport.h"

#include "DBMaster.h"
#include "DBSetting.h"

#include <functional>

namespace
{

const QString kMaster = QStringLiteral("../DB/master.db");
const QString kSetting = QStringLiteral("../DB/setting.db");
const QString kPanel = QStringLiteral("../DB/panel.db");
const QString kBulletin = QStringLiteral("../DB/bulletin.db");
const QString kAlert = QStringLiteral("../DB/alert.db");

// Times are written as year, month, day, hour, minute and second without separators. kSecond has
// to be later than kFirst, or the second update of a test would find nothing newer and fetch
// nothing.
const QString kFirst = QStringLiteral("20240401090000"); // the fake's update time
const QString kSecond = QStringLiteral("20240501090000");
// In ascending order, which other code relies on: recordAt builds its rows in this order to match
// the ORDER BY in updateRecord, and the failed-download test maps operations to kinds by position.
// The query in updateRecord repeats the numbers, so both must change together.
const QList<int> kKinds = {33, 36, 37, 39, 40, 41, 44, 47};

class VeltoDownload : public VeltoTest
{
protected:
    // The downloads a request made, in order.
    QStringList downloads() const
    {
        QStringList ops;
        for (const QJsonObject& r : fake->requests()) {
            const QString op = r["operation"].toString();
            // The update check shares the prefix of the downloads and has to be taken out by name.
            // Token requests and the final report do not start with the prefix.
            if (op.startsWith("getHalvern") && op != "getHalvernDataUpdateTime")
                ops << op;
        }
        return ops;
    }
    QList<QStringList> updateRecord() const
    {
        return rowsIn(kSetting,
            "SELECT kind_num, update_time FROM data_update WHERE kind_num IN "
            "(33, 36, 37, 39, 40, 41, 44, 47) ORDER BY kind_num");
    }
    // The expected result of updateRecord when every kind was recorded at one time: the same
    // order, with kind and seconds as text, so the two lists can be compared directly.
    static QList<QStringList> recordAt(const QString& time)
    {
        QList<QStringList> rows;
        for (int k : kKinds)
            rows << QStringList{QString::number(k), QString::number(secsOf(time))};
        return rows;
    }
    // Lets the service list all eight kinds with one time. The answer holds for more than one
    // request, which the failed-download test needs: its third run asks again and must still find
    // the kind that failed.
    void allKindsAt(const QString& time)
    {
        QList<QPair<int, QString>> kinds;
        for (int k : kKinds)
            kinds << qMakePair(k, time);
        ASSERT_TRUE(fake->setDefault("getHalvernDataUpdateTime", updateTimes(kinds)));
    }
    // Master data different from the fake's own in every kind.
    void changeServiceData()
    {
        // Employee 2 stays with another card and group, 1 and 3 are gone, and 4 is new with the
        // card "0", which the terminal stores as CLEAR. The settings are not part of this, so a
        // test that needs them changed sets them itself.
        ASSERT_TRUE(fake->setData(QJsonObject{
            {"users",
                QJsonArray{QJsonObject{{"id", 2}, {"name", "佐藤 花子"}, {"group", 3},
                               {"idm", "AAAABBBBCCCCDDDD"}, {"idm_update_time", "20240501080000"}},
                    QJsonObject{{"id", 4}, {"name", "高橋 四郎"}, {"group", 3}, {"idm", "0"},
                        {"idm_update_time", ""}}}},
            {"groups", QJsonArray{QJsonObject{{"code", 3}, {"name", "営業部"}}}},
            {"panels",
                QJsonArray{QJsonObject{{"code", "0105"}, {"kubun", 102}, {"name", "帰宅"},
                    {"caption", "帰宅"}, {"need_mastercard", true}}}},
            {"bulletin", QJsonArray{"新しいお知らせ", "一行目"}},
            {"alerts",
                QJsonArray{QJsonObject{{"id", 2},
                    {"alerts", QJsonArray{QJsonObject{{"code", 7}, {"key", 20240501},
                                   {"level", 2}, {"type", 0}, {"message", "残業が多い"}}}}}}},
        }));
    }

    // The rows each kind's download writes.
    QList<QStringList> tablesOf(const QString& operation) const
    {
        if (operation == "getHalvernUser") {
            // The employee download writes two tables. Their rows are joined into one list, so a
            // change in either shows in a single comparison. Ordering by rowid makes the order of
            // storage part of it.
            return rowsIn(kMaster, "SELECT user_id, name, group_code FROM master ORDER BY rowid")
                + rowsIn(kMaster, "SELECT user_id, card_id FROM card ORDER BY rowid");
        }
        if (operation == "getHalvernGroup")
            return rowsIn(kMaster, "SELECT group_code, name FROM user_group ORDER BY rowid");
        if (operation == "getHalvernPanel") {
            return rowsIn(kPanel, "SELECT button_code, kubun, name, touch_caption, "
                                  "need_mastercard FROM panel ORDER BY rowid");
        }
        if (operation == "getHalvernBulletin")
            return rowsIn(kBulletin, "SELECT title, line1, line2, line3 FROM bulletin");
        if (operation == "getHalvernAlert") {
            return rowsIn(kAlert,
                "SELECT user_id, code, key, level, type, message FROM alert2 ORDER BY rowid");
        }
        if (operation == "getHalvernUnyou") {
            return rowsIn(kSetting, "SELECT item, value, update_time FROM setting WHERE item IN "
                                    "('tokei_hyouji', 'backlight_jikan') ORDER BY item");
        }
        // An operation not handled above gives an empty list. Two empty lists would compare equal
        // and prove nothing, which is why the failed-download test first asserts that its list has
        // rows.
        return {};
    }
};

TEST_F(VeltoDownload, AFullUpdateFillsEveryTable)
{
    ASSERT_TRUE(fake->setData(QJsonObject{
        {"settings",
            QJsonArray{QJsonObject{{"key", "tokei_hyouji"}, {"value", 0}},
                QJsonObject{{"key", "backlight_jikan"}, {"value", 25}}}},
        {"chimes",
            QJsonArray{QJsonObject{{"key", "chime_output"}, {"value", 1}},
                QJsonObject{{"key", "chime_output_seconds"}, {"value", 5}},
                QJsonObject{{"key", "chime_everyday_index0_at"}, {"value", 480}},
                QJsonObject{{"key", "chime_everyday_index0_sound"}, {"value", 7}}}},
        {"comm_cycle",
            QJsonObject{{"start_sec", 300}, {"cycle_sec", 1800}, {"unserviced_start", -1},
                {"unserviced_end", -1}}},
    }));
    // Has the fake judge the token of the requests; the loop after the run looks at the verdicts.
    fake->checkTokens(true);
    ASSERT_TRUE(run(7));
    EXPECT_EQ(lastEnd(), "finishedUpdateData 0");
    // A request without a verdict has no token_ok. The undefined value differs from false, so such
    // a request passes and only a token found wrong fails.
    for (const QJsonObject& r : fake->requests())
        EXPECT_NE(r["token_ok"], QJsonValue(false)) << r["operation"].toString().toStdString();

    // Settings and chimes are stored with the service's update time, here kFirst, and not with the
    // terminal's clock. The communication cycle and the alert's receive time below come from the
    // clock instead.
    const qint64 t = secsOf(kFirst);
    const QString ts = QString::number(t);
    EXPECT_EQ(rowsIn(kMaster, "SELECT user_id, name, group_code FROM master ORDER BY user_id"),
        (QList<QStringList>{{"1", "山田 太郎", "1"}, {"2", "佐藤 花子", "1"}, {"3", "鈴木 一郎", "2"}}));
    // The third employee has no card. The row exists all the same and holds the word CLEAR, so
    // each employee has one card row.
    EXPECT_EQ(rowsIn(kMaster, "SELECT user_id, card_id FROM card ORDER BY user_id"),
        (QList<QStringList>{
            {"1", "0123456789ABCDEF"}, {"2", "0011223344556677"}, {"3", "CLEAR"}}));
    EXPECT_EQ(tablesOf("getHalvernGroup"), (QList<QStringList>{{"1", "総務部"}, {"2", "製造部"}}));
    EXPECT_EQ(tablesOf("getHalvernPanel"),
        (QList<QStringList>{{"1101", "1", "出勤", "出勤", "0"}, {"1102", "2", "退勤", "退勤", "0"},
            {"1103", "3", "外出", "外出", "0"}, {"1104", "4", "再入", "再入", "0"}}));
    EXPECT_EQ(tablesOf("getHalvernBulletin"),
        (QList<QStringList>{{"お知らせ", "本日は定時退社日です。", "", ""}}));
    EXPECT_EQ(tablesOf("getHalvernUnyou"),
        (QList<QStringList>{{"backlight_jikan", "25", ts}, {"tokei_hyouji", "0", ts}}));
    EXPECT_EQ(rowsIn(kSetting,
                  "SELECT jname, value, update_time FROM setting WHERE jname IN "
                  "('チャイム出力', '接点出力秒数') ORDER BY item"),
        (QList<QStringList>{{"チャイム出力", "1", ts}, {"接点出力秒数", "5", ts}}));
    // The chime rows are picked by the rowid that gerChimeRowidToParam works out from the
    // service's key, the time of day first and then the sound.
    EXPECT_EQ(rowsIn(kSetting, "SELECT value, update_time FROM chime WHERE rowid IN (?, ?)",
                  {DBSetting::gerChimeRowidToParam("chime_everyday_index0_at"),
                      DBSetting::gerChimeRowidToParam("chime_everyday_index0_sound")}),
        (QList<QStringList>{{"480", ts}, {"7", ts}}));
    EXPECT_EQ(rowsIn(kSetting, "SELECT item, value, update_time FROM setting WHERE item IN "
                               "('start_sec', 'cycle_sec') ORDER BY item"),
        (QList<QStringList>{{"cycle_sec", "1800", QString::number(HxClock::currentSecs())},
            {"start_sec", "300", QString::number(HxClock::currentSecs())}}));
    EXPECT_EQ(rowsIn(kAlert, "SELECT user_id, code, key, level, type, message, recv_date, "
                             "shown_date FROM alert2"),
        (QList<QStringList>{{"1", "1", "20240401", "1", "1", "打刻漏れがあります",
            QString::number(HxClock::currentSecs()), "0"}}));
    // All eight kinds must be recorded, including those whose tables are checked above with
    // queries of their own.
    EXPECT_EQ(updateRecord(), recordAt(kFirst));
    EXPECT_TRUE(ends->progress.contains("ハルバーンユーザー 登録中(3件)"));
    // The working copy used for the employees must be gone once the update has ended.
    EXPECT_FALSE(QFile::exists(root->path("/HVX/app/DB/master.temp.db")));
}

TEST_F(VeltoDownload, ChangedDataReplacesWhatWasStoredAndUnchangedDataIsNotFetched)
{
    ASSERT_TRUE(run(7));
    // The log still holds the first run's downloads. It is emptied so that downloads() speaks only
    // of the second run, in which every listed time equals the record.
    ASSERT_TRUE(fake->clearLog());
    ASSERT_TRUE(run(7));
    EXPECT_TRUE(downloads().isEmpty()) << downloads().join(' ').toStdString();
    EXPECT_EQ(lastEnd(), "finishedUpdateData 0");

    changeServiceData();
    // Changed data alone would not be fetched, because the check compares times and not contents.
    // The new times are what makes the terminal ask again.
    allKindsAt(kSecond);
    ASSERT_TRUE(run(7));
    EXPECT_EQ(lastEnd(), "finishedUpdateData 0");
    // Employees 1 and 3 are gone and not merely left unchanged: the list replaces the table. The
    // same holds for cards, groups, panels and the bulletin.
    EXPECT_EQ(rowsIn(kMaster, "SELECT user_id, name, group_code FROM master ORDER BY user_id"),
        (QList<QStringList>{{"2", "佐藤 花子", "3"}, {"4", "高橋 四郎", "3"}}));
    EXPECT_EQ(rowsIn(kMaster, "SELECT user_id, card_id FROM card ORDER BY user_id"),
        (QList<QStringList>{{"2", "AAAABBBBCCCCDDDD"}, {"4", "CLEAR"}}));
    EXPECT_EQ(tablesOf("getHalvernGroup"), (QList<QStringList>{{"3", "営業部"}}));
    EXPECT_EQ(tablesOf("getHalvernPanel"), (QList<QStringList>{{"0105", "102", "帰宅", "帰宅", "1"}}));
    EXPECT_EQ(tablesOf("getHalvernBulletin"),
        (QList<QStringList>{{"新しいお知らせ", "一行目", "", ""}}));
    // Alerts add up; the earlier one is kept until it is 40 days old.
    EXPECT_EQ(tablesOf("getHalvernAlert"),
        (QList<QStringList>{{"1", "1", "20240401", "1", "1", "打刻漏れがあります"},
            {"2", "7", "20240501", "2", "0", "残業が多い"}}));
    EXPECT_EQ(updateRecord(), recordAt(kSecond));
}

// After a first update (data A), the service changes everything (data B);
// one download of the second update fails. Its tables keep A and its kind is
// fetched again by the next update; a transport failure ends the request
// and records no kind at all.
TEST_F(VeltoDownload, AFailedDownloadLeavesItsTablesAndTheRecordAsTheyWere)
{
    struct Case {
        const char* operation;
        QJsonObject fault;
        // HTTP 500 and a dropped connection end the whole request. A refusal, malformed JSON or a
        // missing result arrives as a complete reply and spoils only its own download.
        bool endsRequest; // a transport failure
    };
    const QJsonObject http500{{"action", "status"}, {"status", 500}};
    const QJsonObject dropped{{"action", "drop"}, {"after_bytes", 20}};
    const QJsonObject refused{{"action", "reject"}, {"result", -1003}};
    const QJsonObject malformed{{"action", "malformed"}};
    const QJsonObject noResult{{"action", "accept"}, {"omit", QJsonArray{"result"}}};
    const QList<Case> cases = {
        {"getHalvernUser", http500, true},
        {"getHalvernUser", dropped, true},
        {"getHalvernUser", refused, false},
        {"getHalvernUser", malformed, false},
        {"getHalvernUser", noResult, false},
        {"getHalvernGroup", refused, false},
        {"getHalvernGroup", http500, true},
        {"getHalvernPanel", malformed, false},
        {"getHalvernPanel", dropped, true},
        {"getHalvernBulletin", refused, false},
        {"getHalvernAlert", malformed, false},
        {"getHalvernUnyou", refused, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.operation, c.fault["action"].toString()).toStdString());
        // Each case gets its own service and client. The service starts first because its address
        // goes into the parameters, and the client is made after both.
        startFake(FakeAttendance::Options());
        writeVeltoParam(fake->veltoUrl());
        newClient();
        ASSERT_TRUE(fake->setData(QJsonObject{{"settings",
            QJsonArray{QJsonObject{{"key", "tokei_hyouji"}, {"value", 0}},
                QJsonObject{{"key", "backlight_jikan"}, {"value", 25}}}}}));
        ASSERT_TRUE(run(7));
        // The state after data A, which the failed download must leave untouched. Without rows
        // here the comparison after the fault would show nothing.
        const QList<QStringList> before = tablesOf(c.operation);
        ASSERT_FALSE(before.isEmpty());

        changeServiceData();
        // changeServiceData leaves the settings alone, so they are changed here, from 0 and 25 to
        // 1 and 40. Otherwise the case of the refused settings could not tell old values from new
        // ones.
        ASSERT_TRUE(fake->setData(QJsonObject{{"settings",
            QJsonArray{QJsonObject{{"key", "tokei_hyouji"}, {"value", 1}, {"update_time", kSecond}},
                QJsonObject{{"key", "backlight_jikan"}, {"value", 40}, {"update_time", kSecond}}}}}));
        allKindsAt(kSecond);
        // The fault answers one request only. The third run gets the normal reply without the
        // script being cleared.
        ASSERT_TRUE(fake->script(c.operation, c.fault));
        ASSERT_TRUE(run(7));
        EXPECT_EQ(tablesOf(c.operation), before);
        EXPECT_FALSE(QFile::exists(root->path("/HVX/app/DB/master.temp.db")));
        if (c.endsRequest) {
            EXPECT_EQ(lastEnd(), "finishedUpdateData -9999");
            // The log has not been emptied since the first run, so this counts the reports of both
            // runs together: one in all.
            EXPECT_TRUE(fake->requests("putHalvernInfo").size() == 1);
            // Nothing is recorded, not even the kinds fetched before the failure, so the next
            // update fetches them all again.
            EXPECT_EQ(updateRecord(), recordAt(kFirst));
        } else {
            EXPECT_EQ(lastEnd(), "finishedUpdateData 0");
            // The names stand in the order of kKinds, so the position of the operation gives its
            // kind: getHalvernUnyou is at index 4, which is kind 40. Both lists must keep the same
            // order.
            const int failedKind = kKinds.at(QStringList({"getHalvernUser", "getHalvernGroup",
                "getHalvernPanel", "getHalvernBulletin", "getHalvernUnyou", "getHalvernChime",
                "getHalvernAlert", "getHalvernCommCycle"}).indexOf(c.operation));
            QList<QStringList> expected = recordAt(kSecond);
            // Only the failed kind keeps its old time; column 1 is update_time. The others move on
            // to kSecond, and the older time is what makes the next update fetch this kind again.
            expected[kKinds.indexOf(failedKind)][1] = QString::number(secsOf(kFirst));
            EXPECT_EQ(updateRecord(), expected);
        }

        // The next update brings the kind that failed.
        ASSERT_TRUE(fake->clearLog());
        ASSERT_TRUE(run(7));
        EXPECT_EQ(lastEnd(), "finishedUpdateData 0");
        EXPECT_TRUE(downloads().contains(c.operation));
        // The tables must now differ from data A. For alerts this means one more row, since the
        // earlier one is kept.
        EXPECT_NE(tablesOf(c.operation), before);
        EXPECT_EQ(updateRecord(), recordAt(kSecond));
        // The client goes before the next case replaces the service it talks to.
        client.reset();
    }
}

// A card registered and a finger enrolled on the terminal while the
// employees are being downloaded are there after the download.
TEST_F(VeltoDownload, ACardRegisteredDuringTheEmployeeDownloadSurvives)
{
    // A finger enrolled before the download, for employee 1. Together with the one enrolled during
    // it, it shows that the download drops neither.
    execIn(kMaster, "INSERT INTO finger VALUES ('1', 1, 1, 3, 'ZA==', 'ZB==')");
    newClient();
    bool registered = false;
    // Client and test live in one thread, so the slot runs inside the emit, in the middle of the
    // download. That puts the writes below at the point where a download could overwrite them.
    QObject::connect(client.get(), &VeltoAPI::apiInfo, client.get(), [&](int, QString text) {
        if (registered || !text.startsWith("ハルバーンユーザー 登録中"))
            return;
        // The registering text can come once per batch. The flag makes the writes happen at the
        // first one only.
        registered = true;
        // What the registration screens write, between two batches.
        EXPECT_TRUE(DBMaster::deleteCardByUserID(2));
        // Given in lower case on purpose of comparison: the row checked below holds the same
        // number in upper case.
        EXPECT_TRUE(DBMaster::setCard("fedcba9876543210", "FeliCa", 0, 2));
        EXPECT_TRUE(DBMaster::setFinger("2", 2, "ZQ==", "Zg=="));
        EXPECT_TRUE(DBMaster::setCardAuth("C0C0C0C0C0C0C0C0", "FeliCa", 0, 2));
    });
    ASSERT_TRUE(run(7));
    ASSERT_TRUE(registered);
    // Employee 2 keeps the card registered on the terminal and not 0011223344556677, the one the
    // service lists. The others have the service's data.
    EXPECT_EQ(rowsIn(kMaster, "SELECT user_id, card_id FROM card ORDER BY user_id"),
        (QList<QStringList>{
            {"1", "0123456789ABCDEF"}, {"2", "FEDCBA9876543210"}, {"3", "CLEAR"}}));
    EXPECT_EQ(rowsIn(kMaster, "SELECT fv_id, user_id FROM finger ORDER BY rowid"),
        (QList<QStringList>{{"1", "1"}, {"2", "2"}}));
    int auth = 0;
    // Only the presence of the row counts here; the value written to auth is not compared.
    EXPECT_TRUE(DBMaster::getCardAuthByCardID("C0C0C0C0C0C0C0C0", &auth));
}

// Which kinds the update check fetches, from the service's list and the
// terminal's record; what is recorded afterwards.
TEST_F(VeltoDownload, TheUpdateCheckFetchesWhatIsNewerInTheServicesOrder)
{
    struct Case {
        const char* name;
        QList<QPair<int, QString>> listed;
        QList<QPair<int, int>> stored; // data_update rows set before
        QStringList fetched;
        // Kinds that do not appear here must keep the time they had before the run.
        QList<QPair<int, QString>> recorded; // kind, update time afterwards ("0": as before)
    };
    const QString ten = "20240410100000";
    const QString eleven = "20240410110000";
    const qint64 tenSecs = secsOf(ten);
    // In the first case kinds 44 and 25 are both alerts: one download is made and row 44 gets
    // 11:00, the later time. In the second, 36 is listed with 11:00 and then 10:00, and the older
    // entry changes nothing. An equal time counts as not newer, as the case of kind 37 shows.
    const QList<Case> cases = {
        {"alert kinds count as one, the newer time wins",
            {{44, ten}, {25, eleven}}, {}, {"getHalvernAlert"}, {{44, eleven}}},
        {"a kind listed again with an older time keeps the first",
            {{36, eleven}, {36, ten}}, {}, {"getHalvernGroup"}, {{36, eleven}}},
        {"the service's order", {{40, ten}, {33, ten}}, {},
            {"getHalvernUnyou", "getHalvernUser"}, {{40, ten}, {33, ten}}},
        {"as old as the record: nothing", {{37, ten}}, {{37, int(tenSecs)}}, {},
            {{37, ten}}},
        {"a record of -1 is fetched", {{39, ten}}, {{39, -1}}, {"getHalvernBulletin"},
            {{39, ten}}},
        {"a kind without a record: neither fetched nor recorded", {{50, ten}}, {}, {}, {}},
        {"a kind without a download is recorded", {{10, ten}}, {}, {}, {{10, ten}}},
        {"an unusable time is skipped", {{47, "2024"}}, {}, {}, {{47, "0"}}},
        {"an empty list", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        newClient();
        for (const auto& s : c.stored)
            execIn(kSetting, "UPDATE data_update SET update_time = ? WHERE kind_num = ?",
                {s.second, s.first});
        // Read after the stored times are set and before the run, so the only differences left are
        // those the run makes.
        const QList<QStringList> before
            = rowsIn(kSetting, "SELECT kind_num, update_time FROM data_update ORDER BY kind_num");
        ASSERT_TRUE(fake->script("getHalvernDataUpdateTime", updateTimes(c.listed)));
        ASSERT_TRUE(run(7));
        EXPECT_EQ(lastEnd(), "finishedUpdateData 0");
        EXPECT_EQ(downloads(), c.fetched);
        // Starts from the whole table and not just the listed kinds, so a time written to any
        // other row fails the comparison too.
        QList<QStringList> expected = before;
        for (const auto& r : c.recorded) {
            for (QStringList& row : expected) {
                // A recorded "0" stands for no change and leaves the row as it was read, so the
                // unusable time "2024" must not reach the table.
                if (row[0] == QString::number(r.first) && r.second != "0")
                    row[1] = QString::number(secsOf(r.second));
            }
        }
        EXPECT_EQ(rowsIn(kSetting, "SELECT kind_num, update_time FROM data_update ORDER BY kind_num"),
            expected);
        // The report is sent once whether or not anything was fetched, even for the empty list.
        EXPECT_EQ(fake->requests("putHalvernInfo").size(), 1);
        for (const auto& s : c.stored)
            execIn(kSetting, "UPDATE data_update SET update_time = 0 WHERE kind_num = ?", {s.first});
        // Back to 0 for every kind, so a time recorded by this case cannot make the next case's
        // listed times look old.
        execIn(kSetting, "UPDATE data_update SET update_time = 0");
    }
}

TEST_F(VeltoDownload, GroupsAreStoredOnceAndAPositiveResultAddsThem)
{
    struct Case {
        const char* name;
        // Zero replaces the stored groups; a positive result adds to them.
        int result;
        QJsonArray groups;
        QList<QStringList> stored;
    };
    // In the first case code 5 comes twice and its first name stays. In the second, group 1 is not
    // listed and stays, group 2 takes its new name, and group 7 is added.
    const QList<Case> cases = {
        {"replaced, a code listed twice stored once", 0,
            {QJsonObject{{"no", 5}, {"name", "五"}}, QJsonObject{{"no", 6}, {"name", "六"}},
                QJsonObject{{"no", 5}, {"name", "五の二"}}},
            {{"5", "五"}, {"6", "六"}}},
        {"added to the stored ones", 1,
            {QJsonObject{{"no", 2}, {"name", "製造二部"}}, QJsonObject{{"no", 7}, {"name", "七"}}},
            {{"1", "総務部"}, {"2", "製造二部"}, {"7", "七"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        newClient();
        execIn(kMaster, "DELETE FROM user_group");
        execIn(kMaster, "INSERT INTO user_group VALUES (1, '総務部'), (2, '製造部')");
        // Only kind 36 is listed, so the groups are the only download of the run.
        ASSERT_TRUE(fake->script("getHalvernDataUpdateTime", updateTimes({{36, kFirst}})));
        QJsonObject reply = replyWith("groups", c.groups);
        // Replaces the whole "set" object of the reply, so the groups have to be given again next
        // to the result.
        reply["set"] = QJsonObject{{"groups", c.groups}, {"result", c.result}};
        ASSERT_TRUE(fake->script("getHalvernGroup", reply));
        ASSERT_TRUE(run(7));
        EXPECT_EQ(tablesOf("getHalvernGroup"), c.stored);
        execIn(kSetting, "UPDATE data_update SET update_time = 0");
    }
}

TEST_F(VeltoDownload, TheBulletinIsTheFirstFourTexts)
{
    struct Case {
        QJsonArray texts;
        QStringList stored;
    };
    // Missing texts are stored as empty strings, and those from the fifth on are dropped. An empty
    // list still gives one row, with four empty strings.
    const QList<Case> cases = {
        {{"題", "一"}, {"題", "一", "", ""}},
        {{"題", "一", "二", "三", "四", "五"}, {"題", "一", "二", "三"}},
        {{}, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.size());
        freshCase();
        newClient();
        ASSERT_TRUE(fake->script("getHalvernDataUpdateTime", updateTimes({{39, kFirst}})));
        ASSERT_TRUE(fake->script("getHalvernBulletin", replyWith("bulletins", c.texts)));
        ASSERT_TRUE(run(7));
        EXPECT_EQ(tablesOf("getHalvernBulletin"), QList<QStringList>{c.stored});
        execIn(kSetting, "UPDATE data_update SET update_time = 0");
    }
}

TEST_F(VeltoDownload, AnAlertReceivedAgainKeepsItsFirstReceiveTime)
{
    ASSERT_TRUE(run(7));
    const QList<QStringList> first = rowsIn(kAlert, "SELECT user_id, code, key, recv_date FROM alert2");
    ASSERT_EQ(first.size(), 1);
    // The clock moves on by an hour, so a receive time written anew would differ from the first
    // one.
    HxClock::advanceMs(3600 * 1000);
    // The later times make the terminal fetch the same alert again; without them the second run
    // would download nothing and the comparison would prove little.
    allKindsAt(kSecond);
    ASSERT_TRUE(run(7));
    EXPECT_EQ(rowsIn(kAlert, "SELECT user_id, code, key, recv_date FROM alert2"), first);
}

TEST_F(VeltoDownload, EmployeesComeInBatchesOf100AndAnEmptyListRemovesThemAll)
{
    QJsonArray users;
    // 250 employees make batches of 100, 100 and 50. Employee 1 has the card "0" and employee 2 an
    // empty one, both of which mean no card; the others get their number padded to 16 digits, as
    // 0000000000000003 for employee 3.
    for (int id = 1; id <= 250; ++id) {
        users.append(QJsonObject{{"id", id}, {"name", QStringLiteral("社員%1").arg(id)},
            {"group", 1}, {"idm", id == 1 ? "0" : (id == 2 ? "" : QStringLiteral("%1").arg(id, 16, 10, QChar('0')))},
            {"idm_update_time", "20240401090000"}});
    }
    ASSERT_TRUE(fake->setData(QJsonObject{{"users", users}}));
    // A finger and a card_auth row from the terminal itself. The service's list does not contain
    // them, and both must outlast the removal of all employees.
    execIn(kMaster, "INSERT INTO finger VALUES ('1', 1, 1, 3, 'ZA==', 'ZB==')");
    execIn(kMaster, "INSERT INTO card_auth VALUES ('A0A0A0A0A0A0A0A0', 'FeliCa', 8, 5, 2)");
    ASSERT_TRUE(run(7));
    // The progress texts count the employees stored so far and not the size of the batch: 100,
    // 200, 250.
    QStringList batches;
    for (const QString& p : ends->progress) {
        if (p.startsWith("ハルバーンユーザー"))
            batches << p;
    }
    EXPECT_EQ(batches,
        QStringList({"ハルバーンユーザー 受信中", "ハルバーンユーザー 登録中(100件)",
            "ハルバーンユーザー 登録中(200件)", "ハルバーンユーザー 登録中(250件)",
            "ハルバーンユーザー 受信完了"}));
    EXPECT_EQ(DBMaster::getUserCount(), 250);
    EXPECT_EQ(rowsIn(kMaster, "SELECT card_id FROM card WHERE user_id IN (1, 2) ORDER BY user_id"),
        (QList<QStringList>{{"CLEAR"}, {"CLEAR"}}));

    // An empty list is a valid answer and not a failure: it replaces the employees and their cards
    // with nothing.
    ASSERT_TRUE(fake->setData(QJsonObject{{"users", QJsonArray()}}));
    allKindsAt(kSecond);
    ASSERT_TRUE(run(7));
    EXPECT_EQ(DBMaster::getUserCount(), 0);
    EXPECT_TRUE(rowsIn(kMaster, "SELECT * FROM card").isEmpty());
    EXPECT_EQ(rowsIn(kMaster, "SELECT fv_id FROM finger"), QList<QStringList>{{"1"}});
    EXPECT_EQ(rowsIn(kMaster, "SELECT card_id FROM card_auth"),
        QList<QStringList>{{"A0A0A0A0A0A0A0A0"}});
    // Only the employees' own tables are emptied; the groups are still there.
    EXPECT_FALSE(tablesOf("getHalvernGroup").isEmpty());
}

TEST_F(VeltoDownload, ARefusedCommunicationCycleKeepsTheTerminalsCycle)
{
    // A value that differs from what the service might send, so a cycle taken over despite the
    // refusal would show.
    execIn(kSetting, "UPDATE setting SET value = 600 WHERE item = 'cycle_sec'");
    ASSERT_TRUE(fake->script("getHalvernDataUpdateTime", updateTimes({{47, kFirst}})));
    ASSERT_TRUE(fake->script("getHalvernCommCycle", QJsonObject{{"action", "reject"}, {"result", -1000}}));
    ASSERT_TRUE(run(7));
    EXPECT_EQ(rowsIn(kSetting, "SELECT value FROM setting WHERE item = 'cycle_sec'"),
        QList<QStringList>{{"600"}});
    // The refused kind is not recorded. Its time stays 0, so the next update check finds it newer
    // and asks for it again.
    EXPECT_EQ(rowsIn(kSetting, "SELECT update_time FROM data_update WHERE kind_num = 47"),
        QList<QStringList>{{"0"}});
}

} // namespace
