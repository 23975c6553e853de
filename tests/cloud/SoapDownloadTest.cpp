// The Cloud client's update check and downloads against the fake service: a
// full update fills every table, a later one replaces them, and a reply that
// fails half way leaves its tables as they were with its kind still pending,
// to be completed by the next data request.
#include "SoapClientSupport.h"

#include "DBMaster.h"
#include "DownloadedData.h"
#include "LogCapture.h"
#include "PeakMemory.h"

#include <QJsonDocument>
#include <QMap>

namespace
{

using namespace soap_test;

using Rows = QList<QStringList>;
using Snapshot = QMap<QString, Rows>;

// Every column comes back as text, which is why the expected rows below spell numbers as strings,
// as in {"1", "1", "30"}.
Rows rows(const QString& file, const QString& sql)
{
    Rows out;
    DB::getInstance()->selectQueryBase(file, sql, {}, &out);
    return out;
}

// Every table a download writes, in a form a test can compare.
Snapshot snapshot()
{
    const QString master = QStringLiteral("../DB/master.db");
    const QString setting = QStringLiteral("../DB/setting.db");
    // The keys are the names that Download::tables uses, so a fault test can pick out just the
    // tables of one download.
    Snapshot s;
    // Rows are compared in order, so the SELECT has to fix it; without ORDER BY, SQLite promises
    // none.
    s["master"] = rows(master, "SELECT user_id, name, group_code FROM master ORDER BY user_id");
    s["card"] = rows(master, "SELECT user_id, card_id FROM card ORDER BY user_id, rowid");
    s["user_group"] = rows(master, "SELECT group_code, name FROM user_group ORDER BY group_code");
    s["panel"] = rows("../DB/panel.db",
        "SELECT button_code, kubun, name, need_mastercard, touch_caption FROM panel "
        "ORDER BY button_code");
    // Three tables in one list: titles, labels, then users. shoukaiRows() builds the expected list
    // in the same order. SELECT * makes the column order of the tables part of the comparison.
    s["shoukai"] = rows("../DB/shoukai.db", "SELECT * FROM shoukai_title")
        + rows("../DB/shoukai.db", "SELECT * FROM shoukai_label")
        + rows("../DB/shoukai.db", "SELECT * FROM shoukai_user");
    s["bulletin"] = rows("../DB/bulletin.db", "SELECT title, line1, line2, line3 FROM bulletin");
    // Settings and communication cycle share one table but come from different downloads. They are
    // kept under two keys, so a failure of one can be checked while the other moves on.
    s["settings"] = rows(setting,
        "SELECT item, value FROM setting WHERE item IN ('tokei_hyouji', 'backlight_jikan', "
        "'dakoku_hyouji') ORDER BY item");
    s["commcycle"] = rows(setting,
        "SELECT item, value FROM setting WHERE item IN ('start_sec', 'cycle_sec', "
        "'unserviced_start', 'unserviced_end') ORDER BY item");
    // Two named settings first, then the chime slots in use; a slot holding -1 is left out. The
    // row {"1", "720"} is thus slot 1 with the value 720.
    s["chime"] = rows(setting,
                     "SELECT jname, value FROM setting WHERE jname IN ('チャイム出力', "
                     "'接点出力秒数') ORDER BY jname")
        + rows(setting, "SELECT rowid, value FROM chime WHERE value <> -1 ORDER BY rowid");
    s["alert"] = rows("../DB/alert.db",
        "SELECT user_id, code, key, level, type, message FROM alert2 ORDER BY user_id, code");
    // The schedule is counted per user and code instead of listed day by day. The last row counts
    // dates that are not a multiple of 86400 seconds and must be 0: a date stored as local
    // midnight would show up there in any zone that is not a whole number of days from UTC.
    s["shift"] = rows("../DB/shift.db",
                     "SELECT user_id, kinku_code, count(*) FROM shift GROUP BY user_id, kinku_code "
                     "ORDER BY user_id, kinku_code")
        + rows("../DB/shift.db",
            "SELECT 'not a UTC midnight', count(*) FROM shift WHERE date % 86400 <> 0");
    s["kinku"] = rows("../DB/kinmukubun.db",
        "SELECT kinku_code, name, name_s, holiday FROM kinku ORDER BY kinku_code");
    return s;
}

qint64 local(const char* text)
{
    // The text carries no zone, so QDateTime takes it as local time and the seconds depend on the
    // time zone in force at the call.
    return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd hh:mm:ss")
        .toSecsSinceEpoch();
}

// Functions, not constants: the test's time zone is set when main starts.
qint64 T0()
{
    return local("2024-04-01 09:00:00"); // the fake's own data
}

qint64 T1()
{
    // Has to stay equal to "update_time" in changedData(), since the tests expect this value to be
    // recorded for each kind downloaded from that data.
    return local("2024-05-01 09:00:00"); // the changed data
}

QJsonObject masterJson()
{
    // Reads master.json from the directory of the fake, so the expected shoukai rows follow that
    // file and are not repeated here.
    QFile f(QFileInfo(QStringLiteral(HX_ATTENDANCE_FAKE)).absolutePath() + "/master.json");
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).object();
}

Rows shoukaiRows(const QJsonObject& shoukai)
{
    const auto texts = [](const QJsonValue& v) {
        QStringList out;
        for (const QJsonValue& t : v.toArray())
            out << t.toString();
        return out;
    };
    // Same layout as the snapshot: one row of titles, one of labels, then per user the id, the
    // message and the values.
    Rows out{texts(shoukai["titles"]), texts(shoukai["labels"])};
    for (const QJsonValue& u : shoukai["users"].toArray()) {
        out << (QStringList{QString::number(u["id"].toInt()), u["message"].toString()}
            + texts(u["values"]));
    }
    return out;
}

// eighteen("L") gives L1 to L18. Both the data sent and the rows expected are built with it, so
// the two cannot drift apart.
QStringList eighteen(const QString& prefix)
{
    QStringList out;
    for (int i = 1; i <= 18; ++i)
        out << prefix + QString::number(i);
    return out;
}

// The changed data of a second update.
QJsonObject changedData()
{
    // Both placeholders are filled by one arg() call, in a single pass, so a '%' in the first text
    // could not be taken for a placeholder. The data leaves out "dakoku_hyouji" on purpose to the
    // expectations: that setting has to keep its earlier value.
    return QJsonDocument::fromJson(
        QStringLiteral(R"({
      "update_time": "2024-05-01 09:00:00",
      "users": [
        {"id": 5, "name": "高橋 次郎", "group": 3, "idm": "aabbccddeeff0011", "idm_update_time": ""},
        {"id": 6, "name": "伊藤 三郎", "group": -1, "idm": "0", "idm_update_time": ""}],
      "groups": [{"code": 3, "name": "営業部"}],
      "panels": [{"code": "0105", "kubun": 102, "name": "退勤", "caption": "帰る", "need_mastercard": true}],
      "shoukai": {"titles": ["新照会", "先月", "合計"], "labels": %1,
                  "users": [{"id": 5, "message": "注意", "values": %2}]},
      "bulletin": ["新しいお知らせ", "一行目", "二行目", "三行目"],
      "settings": [{"key": "tokei_hyouji", "value": 0}, {"key": "backlight_jikan", "value": 5}],
      "comm_cycle": {"start_sec": 30, "cycle_sec": 1800, "unserviced_start": 3600, "unserviced_end": 7200},
      "chimes": [{"key": "chime_output", "value": 2}, {"key": "chime_output_seconds", "value": 5},
                 {"key": "chime_wday1_index2_at", "value": 540},
                 {"key": "chime_wday1_index2_sound", "value": 3}],
      "alerts": [{"id": 5, "alerts": [{"code": 7, "key": 20240501, "level": 2, "type": 0,
                                      "message": "残業超過"}]}],
      "kinkus": [{"code": 3, "name": "夜勤", "name_s": "夜", "holiday": false, "start": 0, "end": 0}],
      "shift_pattern": [3], "shift_days": 7})")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(eighteen("L")))
                                       .toJson(QJsonDocument::Compact)),
                QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(eighteen("v")))
                                      .toJson(QJsonDocument::Compact)))
            .toUtf8())
        .object();
}

// What the tables hold after an update with the fake's own data.
Snapshot expectedDefault()
{
    Snapshot s;
    s["master"] = {{"1", "山田 太郎", "1"}, {"2", "佐藤 花子", "1"}, {"3", "鈴木 一郎", "2"}};
    s["card"] = {{"1", "0123456789ABCDEF"}, {"2", "0011223344556677"}, {"3", "CLEAR"}};
    s["user_group"] = {{"1", "総務部"}, {"2", "製造部"}};
    s["panel"] = {{"1101", "1", "出勤", "0", "出勤"}, {"1102", "2", "退勤", "0", "退勤"},
        {"1103", "3", "外出", "0", "外出"}, {"1104", "4", "再入", "0", "再入"}};
    // Taken from master.json, unlike the other tables here, which are spelt out and have to be
    // changed along with the fake's data.
    s["shoukai"] = shoukaiRows(masterJson()["shoukai"].toObject());
    s["bulletin"] = {{"お知らせ", "本日は定時退社日です。", "", ""}};
    s["settings"] = {{"backlight_jikan", "10"}, {"dakoku_hyouji", "1"}, {"tokei_hyouji", "1"}};
    s["commcycle"] = {{"cycle_sec", "3600"}, {"start_sec", "0"}, {"unserviced_end", "-1"},
        {"unserviced_start", "-1"}};
    s["chime"] = {{"チャイム出力", "0"}, {"接点出力秒数", "3"}, {"1", "720"}, {"2", "1"}};
    s["alert"] = {{"1", "1", "20240401", "1", "1", "打刻漏れがあります"}};
    // Three users with 30 days of code 1 and 12 days of code 9 each, 42 days per user.
    s["shift"] = {{"1", "1", "30"}, {"1", "9", "12"}, {"2", "1", "30"}, {"2", "9", "12"},
        {"3", "1", "30"}, {"3", "9", "12"}, {"not a UTC midnight", "0"}};
    s["kinku"] = {{"1", "通常勤務", "通", "0"}, {"9", "公休", "休", "1"}};
    return s;
}

// What they hold after a later update with changedData().
Snapshot expectedChanged()
{
    Snapshot s;
    // Users 1 to 3 are gone: the employee download replaces the table and does not merge into it.
    // Group -1 is stored as sent.
    s["master"] = {{"5", "高橋 次郎", "3"}, {"6", "伊藤 三郎", "-1"}};
    // The card id arrives in lower case and is stored in upper case. The "0" sent for user 6 is
    // stored as CLEAR.
    s["card"] = {{"5", "AABBCCDDEEFF0011"}, {"6", "CLEAR"}};
    s["user_group"] = {{"3", "営業部"}};
    s["panel"] = {{"0105", "102", "退勤", "1", "帰る"}};
    s["shoukai"]
        = Rows{{"新照会", "先月", "合計"}, eighteen("L"), QStringList{"5", "注意"} + eighteen("v")};
    s["bulletin"] = {{"新しいお知らせ", "一行目", "二行目", "三行目"}};
    // Only the settings named in the reply change: dakoku_hyouji is not in changedData() and keeps
    // the 1 from the first update.
    s["settings"] = {{"backlight_jikan", "5"}, {"dakoku_hyouji", "1"}, {"tokei_hyouji", "0"}};
    s["commcycle"] = {{"cycle_sec", "1800"}, {"start_sec", "30"}, {"unserviced_end", "7200"},
        {"unserviced_start", "3600"}};
    // The chime download writes only the slots it names.
    s["chime"] = {{"チャイム出力", "2"}, {"接点出力秒数", "5"}, {"1", "720"}, {"2", "1"},
        {QString::number(DBSetting::gerChimeRowidToParam("chime_wday1_index2_at")), "540"},
        {QString::number(DBSetting::gerChimeRowidToParam("chime_wday1_index2_sound")), "3"}};
    // An alert stays until it is 40 days old.
    s["alert"] = {{"1", "1", "20240401", "1", "1", "打刻漏れがあります"},
        {"5", "7", "20240501", "2", "0", "残業超過"}};
    // The pattern [3] over 7 days gives each of the two users seven days of code 3, and none of
    // the earlier 42 days per user remain.
    s["shift"] = {{"5", "3", "7"}, {"6", "3", "7"}, {"not a UTC midnight", "0"}};
    s["kinku"] = {{"3", "夜勤", "夜", "0"}};
    return s;
}

// Gives the update time recorded for a kind in seconds, or -1 when there is no row. A kind that
// has a row but was not updated yet reads 0, so the two cases stay distinct in a failure message.
qint64 recordedUpdate(int kind)
{
    const Rows r = rows(QStringLiteral("../DB/setting.db"),
        QStringLiteral("SELECT update_time FROM data_update WHERE kind_num = %1").arg(kind));
    return r.isEmpty() ? -1 : r.first().value(0).toLongLong();
}

// Each of the 13 operations is preceded by its own GetTokenSeed, which makes 26 requests: a seed
// is not reused for the next operation. The list is compared as a whole, so the order of the
// downloads counts as well.
const QStringList DownloadChain = {"GetTokenSeed", "GetHalvernDataUpdateTime", "GetTokenSeed",
    "GetHalvernUser", "GetTokenSeed", "GetGroupMaster", "GetTokenSeed", "GetHalvernPanel",
    "GetTokenSeed", "GetHalvernShoukai", "GetTokenSeed", "GetHalvernBulletin", "GetTokenSeed",
    "GetHalvernSetting", "GetTokenSeed", "GetCommCycle", "GetTokenSeed", "GetHalvernChime",
    "GetTokenSeed", "GetHalvernAlert", "GetTokenSeed", "GetHalvernShift", "GetTokenSeed",
    "GetKinkuMaster", "GetTokenSeed", "PutHalvernInfo"};

// The kinds that Downloads below covers. 0 and 7 are missing because no download belongs to them,
// and the full update test checks that they stay at 0.
const int DownloadedKinds[] = {1, 2, 3, 4, 5, 6, 8, 9, 10};

class SoapDownload : public SoapClientTest
{
protected:
    void SetUp() override
    {
        SoapClientTest::SetUp();
        // A fixed clock keeps the age of the data constant. 2 May is 31 days after the alert of 1
        // April, which is under 40 days, so expectedChanged() still holds that alert. A date after
        // 10 May would break this.
        HxClock::set(QDateTime(QDate(2024, 5, 2), QTime(12, 0), Qt::LocalTime));
        // Makes the fake check the tokens, so every download here also depends on the client
        // computing them correctly.
        ASSERT_TRUE(fake->checkTokens(true));
    }
};

TEST_F(SoapDownload, AFullUpdateFillsEveryTableAndRecordsEveryKind)
{
    ASSERT_TRUE(runDataRequest(1));
    EXPECT_EQ(lastAllUpdate(), "1 success");
    EXPECT_EQ(operations(), DownloadChain);
    EXPECT_EQ(snapshot(), expectedDefault());
    for (int kind : DownloadedKinds)
        EXPECT_EQ(recordedUpdate(kind), T0()) << kind;
    // Nothing newer was reported for these.
    EXPECT_EQ(recordedUpdate(0), 0);
    EXPECT_EQ(recordedUpdate(7), 0);
    for (const QJsonObject& e : fake->requests()) {
        // The seed request is the step that a token is built from, so it has no token_ok worth
        // checking.
        if (e.value("operation").toString() != "GetTokenSeed")
            EXPECT_TRUE(e.value("token_ok").toBool())
                << e.value("operation").toString().toStdString();
    }
}

TEST_F(SoapDownload, ALaterUpdateWithChangedDataReplacesEveryTable)
{
    ASSERT_TRUE(runDataRequest(1));
    ASSERT_TRUE(fake->setData(changedData()));
    ASSERT_TRUE(fake->clearLog());
    // Runs on top of the tables of the first request; starting from empty ones, rows that should
    // have been removed would go unnoticed.
    ASSERT_TRUE(runDataRequest(3));
    EXPECT_EQ(lastAllUpdate(), "3 success");
    EXPECT_EQ(snapshot(), expectedChanged());
    for (int kind : DownloadedKinds)
        EXPECT_EQ(recordedUpdate(kind), T1()) << kind;
}

TEST_F(SoapDownload, AnUpdateCheckWithNothingNewerDownloadsNothing)
{
    ASSERT_TRUE(runDataRequest(1));
    ASSERT_TRUE(fake->clearLog());
    ASSERT_TRUE(runDataRequest(3));
    EXPECT_EQ(lastAllUpdate(), "3 success");
    // The times reported equal those recorded, so no kind is due and the downloads are skipped.
    // PutHalvernInfo is still sent at the end.
    EXPECT_EQ(operations(),
        (QStringList{
            "GetTokenSeed", "GetHalvernDataUpdateTime", "GetTokenSeed", "PutHalvernInfo"}));
}

TEST_F(SoapDownload, ARefusedUpdateCheckDownloadsNothingAndFails)
{
    // A scripted reply serves one request; later ones get the normal answer again. Tests that need
    // a lasting failure use setDefault() instead.
    ASSERT_TRUE(fake->script(QStringLiteral("GetHalvernDataUpdateTime"),
        QJsonObject{{"action", "reject"}, {"result", -21}}));
    const Snapshot before = snapshot();
    ASSERT_TRUE(runDataRequest(3));
    EXPECT_EQ(lastAllUpdate(), "3 failed");
    // Without the update times the client cannot tell what is due, so it downloads nothing, but
    // the closing PutHalvernInfo is sent even after the failure.
    EXPECT_EQ(operations(),
        (QStringList{
            "GetTokenSeed", "GetHalvernDataUpdateTime", "GetTokenSeed", "PutHalvernInfo"}));
    EXPECT_EQ(snapshot(), before);
    // No update ran before in this fresh root, so 0 is the untouched value here, where other tests
    // expect T0.
    for (int kind : DownloadedKinds)
        EXPECT_EQ(recordedUpdate(kind), 0) << kind;
}

// ---- A reply that fails half way ----------------------------------------------------------

struct Download {
    const char* operation;
    // The number under which the update time is recorded. Two downloads can share one, and then
    // the failure of either has to hold back the time for both.
    int kind;
    // Keys of snapshot(): the tables that must stay unchanged when this download fails.
    QStringList tables;
};

// Kinds 1 and 10 have two downloads each. If GetGroupMaster fails after GetHalvernUser was stored,
// kind 1 still has to keep its old time, or the groups would not be asked for again.
const Download Downloads[] = {
    {"GetHalvernUser", 1, {"master", "card"}},
    {"GetGroupMaster", 1, {"user_group"}},
    {"GetHalvernPanel", 2, {"panel"}},
    {"GetHalvernShoukai", 3, {"shoukai"}},
    {"GetHalvernBulletin", 4, {"bulletin"}},
    {"GetHalvernSetting", 5, {"settings"}},
    {"GetCommCycle", 6, {"commcycle"}},
    {"GetHalvernChime", 8, {"chime"}},
    {"GetHalvernAlert", 9, {"alert"}},
    {"GetHalvernShift", 10, {"shift"}},
    {"GetKinkuMaster", 10, {"kinku"}},
};

struct HalfWay {
    const char* name;
    // The reply as the JSON object that fake->script() takes.
    const char* reply;
};

// "refused" is a complete answer with a negative result, while the others fail at the transfer,
// the HTTP status or the content. The names become part of the test names, so they may hold only
// letters, digits and underscores.
const HalfWay Faults[] = {
    {"cut", R"({"action":"truncated"})"},
    {"malformed", R"({"action":"malformed"})"},
    {"refused", R"({"action":"reject","result":-21})"},
    {"http500", R"({"action":"status","status":500})"},
    {"drop", R"({"action":"drop"})"},
};

struct FaultCase {
    Download download;
    HalfWay fault;
};

// GoogleTest finds this through the argument's namespace and uses it to name the parameter in its
// output; without it a failure would print the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.download.operation << " " << c.fault.name;
}

// Every download with every fault: 11 times 5 gives 55 cases. A row added to either table is
// covered without further changes.
std::vector<FaultCase> faultCases()
{
    std::vector<FaultCase> cases;
    for (const Download& d : Downloads) {
        for (const HalfWay& f : Faults)
            cases.push_back({d, f});
    }
    return cases;
}

class SoapDownloadFault : public SoapDownload, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(SoapDownloadFault, LeavesItsTablesAndKeepsItsKindPendingUntilTheNextRequest)
{
    const FaultCase& c = GetParam();
    // The first update gives the tables and times known contents, so that "unchanged" below means
    // the data of T0 and not just empty tables.
    ASSERT_TRUE(runDataRequest(1));
    ASSERT_EQ(lastAllUpdate(), "1 success");
    const Snapshot before = snapshot();

    ASSERT_TRUE(fake->setData(changedData()));
    // Only this operation fails; the rest of the service already answers with the changed data.
    ASSERT_TRUE(fake->script(QString::fromLatin1(c.download.operation),
        QJsonDocument::fromJson(c.fault.reply).object()));
    ASSERT_TRUE(runDataRequest(3));
    EXPECT_EQ(lastAllUpdate(), "3 failed");
    const Snapshot failed = snapshot();
    // Only the tables of the failed download are compared, because other downloads may have stored
    // their new data in the same request.
    for (const QString& table : c.download.tables)
        EXPECT_EQ(failed[table], before[table]) << table.toStdString();
    // The old time is what makes the retry work: the next check again finds T1 newer than T0 and
    // asks for this kind once more.
    EXPECT_EQ(recordedUpdate(c.download.kind), T0());

    ASSERT_TRUE(fake->clearLog());
    ASSERT_TRUE(runDataRequest(3));
    EXPECT_EQ(lastAllUpdate(), "3 success");
    EXPECT_TRUE(fake->requests().size() > 0);
    // Compares all tables, so the data stored by the failed request and by the retry must add up
    // to one complete update.
    EXPECT_EQ(snapshot(), expectedChanged());
    EXPECT_EQ(recordedUpdate(c.download.kind), T1());
}

INSTANTIATE_TEST_SUITE_P(HalfWay, SoapDownloadFault, ::testing::ValuesIn(faultCases()),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        // Gives names such as GetHalvernUser_cut, which can be picked with a test filter.
        return std::string(info.param.download.operation) + "_" + info.param.fault.name;
    });

TEST_F(SoapDownload, AReplyLargerThanItsBoundIsRefusedWithItsTablesKeptAndMemoryBounded)
{
    // Replies to the reply file get a small bound here, so the test writes little.
    constexpr qint64 FileBytes = 8 << 20;
    // 8 << 20 is 8 MB. The schedule case sends three times that, 24 MB, so it goes well past the
    // bound without writing much to disk.
    HttpClient::setDefaultReplyLimits(0, FileBytes);
    const struct {
        const char* name;
        const char* operation;
        int kind;
        QStringList tables;
        // Size in bytes of the reply the fake sends; 64 << 20 is 64 MB.
        qint64 size;
        // Whether the length is announced with the reply. If it is not, the client can only notice
        // the excess while the data comes in, so both ways are tested.
        bool announce;
    } cases[] = {
        {"employees, length unannounced", "GetHalvernUser", 1, {"master", "card"}, 64 << 20,
            false},
        {"employees, length announced", "GetHalvernUser", 1, {"master", "card"}, 64 << 20, true},
        {"shift schedule to the reply file", "GetHalvernShift", 10, {"shift"},
            3 * FileBytes, false},
    };
    ASSERT_TRUE(runDataRequest(1));
    ASSERT_TRUE(fake->setData(changedData()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Snapshot before = snapshot();
        ASSERT_TRUE(fake->script(QString::fromLatin1(c.operation),
            QJsonObject{{"action", "oversized"}, {"size", c.size}, {"announce", c.announce}}));
        PeakMemory peak;
        // Started right before the request, after the snapshot, so the memory that the test itself
        // used for reading the tables is not counted as growth.
        ASSERT_TRUE(peak.start());
        ASSERT_TRUE(runDataRequest(3));
        // Read before the next snapshot for the same reason: the peak keeps rising with whatever
        // the test allocates.
        const qint64 grownKb = peak.growthKb();
        EXPECT_EQ(lastAllUpdate(), "3 failed");
        const Snapshot after = snapshot();
        for (const QString& table : c.tables)
            EXPECT_EQ(after[table], before[table]) << table.toStdString();
        EXPECT_EQ(recordedUpdate(c.kind), T0());
        // The bound in memory is 16 MB; the whole reply would be four times that.
        EXPECT_LT(grownKb, 48 * 1024);
        // The refused part must not stay on disk either, where it would take up space or be
        // mistaken for a complete reply.
        EXPECT_FALSE(QFile::exists(replyFilePath()));
    }
    // Once the service answers within the bounds, everything is taken.
    ASSERT_TRUE(runDataRequest(3));
    EXPECT_EQ(lastAllUpdate(), "3 success");
    EXPECT_EQ(snapshot(), expectedChanged());
}

// The clock screen reloads what a request replaced, also when the request
// failed: the downloads that stored their reply are counted.
TEST_F(SoapDownload, AFailedRequestStillCountsTheTablesItReplaced)
{
    const struct {
        const char* name;
        const char* operation;
        // Whether the generation has to change although the request as a whole failed.
        bool replaced;
    } cases[] = {
        {"update check refused", "GetHalvernDataUpdateTime", false},
        {"one download refused among stored ones", "GetHalvernPanel", true},
    };
    ASSERT_TRUE(runDataRequest(1));
    ASSERT_TRUE(fake->setData(changedData()));
    // The order helps here: the refused check stores nothing, so the second case still finds all
    // the changed data waiting and has downloads that succeed beside the refused one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fake->script(QString::fromLatin1(c.operation),
            QJsonObject{{"action", "reject"}, {"result", -21}}));
        const int before = DownloadedData::generation();
        ASSERT_TRUE(runDataRequest(3));
        EXPECT_EQ(lastAllUpdate(), "3 failed");
        // Only a difference counts. How many steps the generation takes during one request is left
        // open, so the test does not depend on the number of downloads.
        EXPECT_EQ(DownloadedData::generation() != before, c.replaced);
    }
}

TEST_F(SoapDownload, ARefusedDownloadIsTheOnlyOneRetriedByTheNextRequest)
{
    ASSERT_TRUE(runDataRequest(1));
    ASSERT_TRUE(fake->setData(changedData()));
    ASSERT_TRUE(fake->script(
        QStringLiteral("GetHalvernPanel"), QJsonObject{{"action", "reject"}, {"result", -21}}));
    ASSERT_TRUE(runDataRequest(3));
    // The others went on and were recorded.
    EXPECT_EQ(recordedUpdate(2), T0());
    // Kind 2 is the refused panel download and kind 4 the bulletin, which comes later in the
    // chain: the refusal did not stop the downloads after it.
    EXPECT_EQ(recordedUpdate(4), T1());
    // Empties the request log, so operations() below shows the retry alone.
    ASSERT_TRUE(fake->clearLog());
    ASSERT_TRUE(runDataRequest(3));
    // Kinds already recorded at T1 are not due any more, which leaves the panel download between
    // the check and the closing PutHalvernInfo.
    EXPECT_EQ(operations(),
        (QStringList{"GetTokenSeed", "GetHalvernDataUpdateTime", "GetTokenSeed", "GetHalvernPanel",
            "GetTokenSeed", "PutHalvernInfo"}));
    EXPECT_EQ(recordedUpdate(2), T1());
}

// ---- What the terminal writes meanwhile -------------------------------------------------------

TEST_F(SoapDownload, ACardRegisteredDuringTheEmployeeDownloadIsStillThereAfterwards)
{
    // 250 employees: written in batches of 100, 100 and 50.
    QJsonArray users;
    // The card id is the user id padded to 16 digits, so user 3 gets 0000000000000003 and the card
    // of any user can be told from the id.
    for (int id = 1; id <= 250; ++id)
        users.append(QJsonObject{{"id", id}, {"name", QStringLiteral("社員%1").arg(id)},
            {"group", 1}, {"idm", QStringLiteral("%1").arg(id, 16, 10, QLatin1Char('0'))},
            {"idm_update_time", ""}});
    ASSERT_TRUE(fake->setData(QJsonObject{{"users", users}}));
    // The card registration screen stores a card (and a finger) between
    // two batches of the download.
    bool registered = false;
    // Makes the client before connecting, since client is still null until the first api() call.
    api();
    QObject::connect(
        client.get(), &CloudAPI::apiInfo, client.get(),
        [&](int, const QString& text) {
            // This text is reported once the first 100 employees are written. The direct
            // connection runs the lambda inside the signal, so the download waits here and goes on
            // with the second batch afterwards. User 2 belongs to the first batch, so the
            // downloaded card is already there to be replaced.
            if (text != QStringLiteral("氏名マスタ 登録中(100件)"))
                return;
            // The flag becomes true only when all three writes succeed; && stops at the first that
            // fails.
            registered = DBMaster::deleteCardByUserID(2)
                && DBMaster::setCard(
                    QStringLiteral("FEEDFACE00000002"), QStringLiteral("FeliCa"), 0, 2)
                && DBMaster::setFinger(
                    QStringLiteral("201"), 2, QStringLiteral("ZA=="), QStringLiteral("ZB=="));
        },
        Qt::DirectConnection);
    ASSERT_TRUE(runDataRequest(1));
    // Without this the test could not tell a lost card from a lambda that never ran, for example
    // after a change of the info text.
    ASSERT_TRUE(registered);
    EXPECT_EQ(lastAllUpdate(), "1 success");
    EXPECT_EQ(DBMaster::getUserCount(), 250);
    QString card;
    EXPECT_TRUE(DBMaster::getCardIDByUserID(2, &card));
    EXPECT_EQ(card, "FEEDFACE00000002");
    // User 3 was left alone meanwhile and has the downloaded card, so keeping the card of user 2
    // did not come from skipping the card data.
    EXPECT_TRUE(DBMaster::getCardIDByUserID(3, &card));
    EXPECT_EQ(card, "0000000000000003");
    QString finger;
    EXPECT_TRUE(DBMaster::getFingerIDByUserID(2, &finger));
    EXPECT_EQ(finger, "201");
    // The counts in the texts are running totals: 100, 200, and 250 after the last batch of 50.
    const QStringList texts = infoTexts();
    for (const char* t :
        {"氏名マスタ 登録中(100件)", "氏名マスタ 登録中(200件)", "氏名マスタ 登録中(250件)"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    // No temporary database may be left beside master.db once the download is over.
    EXPECT_FALSE(QFile::exists(root->path(QStringLiteral("/HVX/app/DB/master.temp.db"))));
}

// ---- Settings ---------------------------------------------------------------------------------

TEST_F(SoapDownload, SettingsOnlyReachKeyedRowsAndNeverTheTerminalsOwn)
{
    // One reply mixes keys to be taken with keys and values to be passed over. The expectations
    // below show that a rejected entry does not fail the download and does not stop the entries
    // around it: tokei_hyouji stands in the middle and is applied.
    ASSERT_TRUE(fake->setData(QJsonObject{{"settings",
        QJsonArray{QJsonObject{{"key", "ntp_use"}, {"value", 1}},
            QJsonObject{{"key", "port_number"}, {"value", 9999}},
            QJsonObject{{"key", "start_sec"}, {"value", 59}},
            QJsonObject{{"key", ""}, {"value", 5}},
            QJsonObject{{"key", "tokei_hyouji"}, {"value", 0}},
            QJsonObject{{"key", "multi_select_enable"}, {"value", 1}},
            QJsonObject{{"key", "multi_select_seconds"}, {"value", 30}},
            QJsonObject{{"key", "backlight_jikan"}, {"value", -99}}}}}));
    // The same SELECT runs before and after the request, so the test needs no fixed values for
    // these rows. backlight_jikan is among them because -99 must not be stored.
    const Rows before = rows(QStringLiteral("../DB/setting.db"),
        "SELECT jname, value FROM setting WHERE item IN ('', 'ntp_use', 'port_number', "
        "'backlight_jikan') ORDER BY rowid");
    ASSERT_TRUE(runDataRequest(1));
    EXPECT_EQ(rows(QStringLiteral("../DB/setting.db"),
                  "SELECT jname, value FROM setting WHERE item IN ('', 'ntp_use', 'port_number', "
                  "'backlight_jikan') ORDER BY rowid"),
        before);
    int value = -1;
    EXPECT_TRUE(DBSetting::getSetting(QStringLiteral("時計表示"), &value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(DBSetting::getSetting(QStringLiteral("複数区分選択"), &value));
    // The service sent 1 for this setting and 30 for the next one; neither value may arrive.
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(DBSetting::getSetting(QStringLiteral("複数区分選択有効秒数"), &value));
    EXPECT_EQ(value, 5);
    // The communication cycle comes from its own download only.
    EXPECT_TRUE(DBSetting::getSetting(QStringLiteral("通信開始秒"), &value));
    // The settings reply carried 59 for start_sec, while 0 is what the fake's GetCommCycle gives.
    EXPECT_EQ(value, 0);
}

// ---- Server check and firmware -----------------------------------------------------------------

struct ServerCheck {
    const char* name;
    const char* operation;
    const char* reply;
    // The code that the client's signal has to carry, as text.
    const char* code;
};

// A refusal passes on the service's own code, such as -3. When no usable answer comes, whether
// from an HTTP error, a cut reply or a missing seed, the client reports -9999. An answer without a
// name still counts as 0, because the check asks only whether the service replied.
const ServerCheck ServerChecks[] = {
    {"answered", "GetServiceName", R"({"action":"accept"})", "0"},
    {"answered without a name", "GetServiceName", R"({"action":"accept","omit":["service_name"]})",
        "0"},
    {"refused", "GetServiceName", R"({"action":"reject","result":-3})", "-3"},
    {"HTTP 500", "GetServiceName", R"({"action":"status","status":500})", "-9999"},
    {"cut", "GetServiceName", R"({"action":"truncated","after_bytes":150})", "-9999"},
    {"token without seed", "GetTokenSeed", R"({"action":"accept","omit":["seed"]})", "-9999"},
};

TEST_F(SoapDownload, TheServerCheckReportsTheServicesAnswer)
{
    for (const ServerCheck& c : ServerChecks) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fake->clear());
        ASSERT_TRUE(fake->script(
            QString::fromLatin1(c.operation), QJsonDocument::fromJson(c.reply).object()));
        api();
        // The spies live as long as the client and collect the signals of all cases, so each case
        // waits for one more than before and reads the last.
        const int before = spies->service.size();
        client->getServiceName();
        ASSERT_TRUE(QTest::qWaitFor([&] { return spies->service.size() > before; }, 20000));
        EXPECT_EQ(spies->service.last().first().toString(), c.code);
    }
}

class SoapFirmware : public SoapDownload
{
protected:
    // The version query, then the download; the download's result code.
    QString fetch()
    {
        // The order matters: the version answer brings the size and hash that the image is later
        // compared with, so the download starts only after it has arrived. The texts returned on a
        // timeout are no result codes, so a failed comparison shows which of the two steps got no
        // answer.
        api();
        const int versions = spies->version.size();
        client->getFirmwareVersion();
        if (!QTest::qWaitFor([&] { return spies->version.size() > versions; }, 20000))
            return "no version answer";
        const int files = spies->firmware.size();
        client->getFirmwareFile();
        if (!QTest::qWaitFor([&] { return spies->firmware.size() > files; }, 20000))
            return "no download answer";
        return spies->firmware.last().first().toString();
    }
    bool replyFileKept() const { return QFile::exists(replyFilePath()); }
    // Looks for "arun" among the calls recorded in the test root.
    bool updaterStarted() const { return root->calls().filter(QStringLiteral("arun")).size() > 0; }
};

TEST_F(SoapFirmware, TheVersionQueryGivesVersionSizeAndHash)
{
    api();
    client->getFirmwareVersion();
    ASSERT_TRUE(QTest::qWaitFor([&] { return spies->version.size() == 1; }, 20000));
    const QList<QVariant> args = spies->version.first();
    EXPECT_EQ(args.at(0).toString(), "0");
    EXPECT_EQ(args.at(1).toString(), "X02-4401-C");
    EXPECT_EQ(args.at(2).toInt(), 4096);
    // The image is the 4 bytes HXFW followed by 4092 pattern bytes, together the 4096 announced.
    // The hash covers all of it, including the first four bytes.
    QByteArray image("HXFW");
    image += patternBytes(4092);
    EXPECT_EQ(args.at(3).toString(),
        QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Md5).toHex()));
}

TEST_F(SoapFirmware, AnImageAsAnnouncedIsKeptForTheScreen)
{
    EXPECT_EQ(fetch(), "0");
    EXPECT_TRUE(replyFileKept());
    // What is kept is the reply with its <firmware_data> element, not an unpacked image.
    EXPECT_TRUE(readWholeFile(replyFilePath()).contains("<firmware_data>"));
    // Receiving an image does not start the update.
    EXPECT_FALSE(updaterStarted());
}

struct BadImage {
    const char* name;
    const char* operation;
    const char* reply;
    const char* code;
};

// The first three cases change the announcement and leave the image correct, so only the
// comparison can find them: 4097 bytes announced against 4096 received, another hash, or no hash
// at all. The last three spoil the download itself. Only the refusal keeps the service's code, -4;
// the others end in -9999.
const BadImage BadImages[] = {
    {"another MD5", "GetFirmwareVersion",
        R"({"action":"accept","set":{"hash":"00000000000000000000000000000000"}})", "-9999"},
    {"one byte more announced", "GetFirmwareVersion", R"({"action":"accept","set":{"size":4097}})",
        "-9999"},
    {"no hash announced", "GetFirmwareVersion", R"({"action":"accept","omit":["hash"]})", "-9999"},
    {"refused download", "GetFirmwareFile", R"({"action":"reject","result":-4})", "-4"},
    {"cut download", "GetFirmwareFile", R"({"action":"truncated"})", "-9999"},
    {"download broken off", "GetFirmwareFile", R"({"action":"drop"})", "-9999"},
};

TEST_F(SoapFirmware, AnImageThatDoesNotMatchTheAnnouncementIsRemoved)
{
    for (const BadImage& b : BadImages) {
        SCOPED_TRACE(b.name);
        ASSERT_TRUE(fake->clear());
        ASSERT_TRUE(fake->script(
            QString::fromLatin1(b.operation), QJsonDocument::fromJson(b.reply).object()));
        EXPECT_EQ(fetch(), b.code);
        // Checked in every case, because a file left behind would look the same as one that passed
        // the comparison.
        EXPECT_FALSE(replyFileKept());
        EXPECT_EQ(infoTexts().last(), "ファームウェア更新データ 受信失敗");
    }
    EXPECT_FALSE(updaterStarted());
}

TEST_F(SoapFirmware, AnImageIsNeverFetchedInClear)
{
    // The same service, over http: the version may come, the image may not.
    writeCloudParam(
        fake->cloudUrl(QStringLiteral("http")), soap_test::ClientKey, soap_test::TokenParam);
    // The client is first made inside fetch(), so it reads the http address written above. The
    // capture also has to stand before that call to see the message.
    LogCapture log;
    EXPECT_EQ(fetch(), "-9999");
    // The version query went through over http, so the -9999 comes from the download and not from
    // an unreachable service.
    EXPECT_EQ(spies->version.last().first().toString(), "0");
    // The client decides before sending: the fake never saw a request for the image.
    EXPECT_TRUE(fake->requests(QStringLiteral("GetFirmwareFile")).isEmpty());
    EXPECT_FALSE(replyFileKept());
    EXPECT_EQ(infoTexts().last(), "ファームウェア更新データ 受信失敗");
    EXPECT_TRUE(log.syslogContains(QStringLiteral("暗号化されない通信のため受信しない")));
    // The client goes on: the next request is served.
    const int before = spies->service.size();
    client->getServiceName();
    ASSERT_TRUE(QTest::qWaitFor([&] { return spies->service.size() > before; }, 20000));
    EXPECT_EQ(spies->service.last().first().toString(), "0");
}

TEST_F(SoapFirmware, ADownloadWithoutAVersionQueryIsNotKept)
{
    api();
    client->getFirmwareFile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return spies->firmware.size() == 1; }, 20000));
    // No announcement means there is no size or hash to compare with, so the image is treated like
    // one that does not match.
    EXPECT_EQ(spies->firmware.first().first().toString(), "-9999");
    EXPECT_FALSE(replyFileKept());
}

TEST_F(SoapFirmware, ATokenFailureEndsTheDownloadWithItsCode)
{
    // A default stays in force for every token request of this test, unlike script(), so a second
    // attempt could not succeed either.
    ASSERT_TRUE(fake->setDefault(
        QStringLiteral("GetTokenSeed"), QJsonObject{{"action", "reject"}, {"result", -6}}));
    api();
    client->getFirmwareFile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return spies->firmware.size() == 1; }, 20000));
    // The code of the token request is passed on as the result of the download, and the download
    // itself is not sent.
    EXPECT_EQ(spies->firmware.first().first().toString(), "-6");
    EXPECT_TRUE(fake->requests(QStringLiteral("GetFirmwareFile")).isEmpty());
}

} // namespace
