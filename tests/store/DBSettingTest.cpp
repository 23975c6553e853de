/*
 * Checks how DBSetting reads and writes the setting table of setting.db, reads the manual table,
 * collects rows for upload, stores downloads and answers settings from memory. The fixture lays
 * down a small known set of rows, a test calls DBSetting, and the result is read back with plain
 * SQL. The running mode decides whether an update time is written and which rows are uploaded, so
 * a ModeGuard comes before the calls that depend on it. The last tests change the file behind the
 * settings held in memory, to show when those must be read again.
 */
#include "DBSetting.h"
#include "Heartbeat.h"
#include "HxClock.h"
#include "LogCapture.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace
{

// Relative, so it names a file of whichever root is current; OtherConnection opens the same file
// by its full path under the root.
const QString File = QStringLiteral("../DB/setting.db");
const int Now = 1700000000;

// A known set of rows in a fresh copy of the installed file. A table of cases
// starts each case with freshCase().
class SettingTable : public ::testing::Test
{
protected:
    void SetUp() override { freshCase(); }
    // Each row serves a purpose: the empty item key is a setting that must not be uploaded or
    // found by key, no_time has a null update time, and the differing times show which row a stamp
    // came from. The manual rows cover one name with a setting behind it and one without.
    void freshCase()
    {
        root.reset();
        root.emplace();
        HxClock::set(QDateTime::fromSecsSinceEpoch(Now));
        runSql(File, "DELETE FROM setting");
        runSql(File, "DELETE FROM manual");
        runSql(File,
            "INSERT INTO setting (item, value, update_time, jname, min, max) VALUES "
            "('shukkin_higawari', 300, 100, '出勤日替時刻', 0, 1439),"
            "('start_sec', 10, 200, '通信開始秒数', 0, 59),"
            "('', 1, 0, 'ローカル設定', 0, 1),"
            "('volume', 5, 300, '音量', 0, 10),"
            "('menu_a', 3, 400, '時計画面メニュー1', -1, 99),"
            "('menu_b', 4, 500, '時計画面メニュー2', -1, 99),"
            "('kousuu_kanri', 1, 600, '工数管理', 0, 1),"
            "('cycle_sec', 60, 700, '通信間隔秒数', 0, 3600),"
            "('no_time', 7, NULL, '更新日時なし', 0, 9)");
        runSql(File,
            "INSERT INTO manual (name, jname, keytype, report, method) VALUES "
            "('音量', '音量', '数値', '音量の説明', '設定方法'),"
            "('手引きのみ', '手引きのみ', '選択', '', '')");
    }
    void TearDown() override { HxClock::useSystemClock(); }

    // Value and update time, or an empty list when no row has the name, which cannot be mistaken
    // for a row of empty values.
    static QStringList row(const QString& jname)
    {
        const auto rows
            = rowsOf(File, "SELECT value, update_time FROM setting WHERE jname = ?", {jname});
        return rows.isEmpty() ? QStringList() : rows.first();
    }
    static QList<QStringList> table()
    {
        return rowsOf(File, "SELECT * FROM setting ORDER BY rowid");
    }

    // Optional so that freshCase() can replace the root in the middle of a test.
    std::optional<TestRoot> root;
};

TEST_F(SettingTable, ReadsByJapaneseName)
{
    int v = -9, mn = -9, mx = -9;
    EXPECT_TRUE(DBSetting::getSetting("音量", &v));
    EXPECT_EQ(v, 5);
    v = -9;
    EXPECT_TRUE(DBSetting::getSetting("出勤日替時刻", &v, &mn, &mx));
    EXPECT_EQ(v, 300);
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, 1439);
    v = -9;
    // getParamJ reports 0 for success and -1 for a missing row, the reverse of what a bool test of
    // getSetting would suggest.
    EXPECT_EQ(DBSetting::getParamJ("通信開始秒数", &v), 0);
    EXPECT_EQ(v, 10);
    EXPECT_EQ(DBSetting::getParamJ("通信間隔秒数", &v, &mn, &mx), 0);
    EXPECT_EQ(v, 60);
    EXPECT_EQ(mx, 3600);
    QString text = "preset";
    EXPECT_TRUE(DBSetting::getSettingText("音量", &text));
    EXPECT_EQ(text, "5");
}

TEST_F(SettingTable, AMissingRowReadsFalseAndKeepsThePreset)
{
    // The trailing space and the "%" check that names are compared exactly, neither trimmed nor
    // taken as a pattern.
    for (const char* name : {"存在しない設定", "", "音量 ", "%"}) {
        SCOPED_TRACE(name);
        int v = 123, mn = -5, mx = 77;
        EXPECT_FALSE(DBSetting::getSetting(name, &v));
        EXPECT_FALSE(DBSetting::getSetting(name, &v, &mn, &mx));
        EXPECT_EQ(DBSetting::getParamJ(name, &v), -1);
        EXPECT_EQ(DBSetting::getParamJ(name, &v, &mn, &mx), -1);
        EXPECT_EQ(v, 123);
        EXPECT_EQ(mn, -5);
        EXPECT_EQ(mx, 77);
        QString text = "preset";
        EXPECT_FALSE(DBSetting::getSettingText(name, &text));
        EXPECT_EQ(text, "preset");
    }
}

TEST_F(SettingTable, AWriteToAMissingRowSucceedsAndChangesNothing)
{
    ModeGuard mode(XSystem::Velto);
    // The whole table is compared because success is returned either way; the return value alone
    // cannot show that nothing was written.
    const auto before = table();
    int value = 8, time = 999;
    EXPECT_TRUE(DBSetting::setSetting("存在しない設定", 1));
    EXPECT_EQ(DBSetting::setParamJ("存在しない設定", 1, 5), 0);
    EXPECT_TRUE(DBSetting::setParam("no_such_item", &value, &time));
    // The fixture has a row whose item is empty and whose value is 1, so a plain match on the key
    // would turn it into 8.
    EXPECT_TRUE(DBSetting::setParam("", &value, &time)); // an empty key names no row
    EXPECT_EQ(table(), before);
}

// A given time is stored as it is, and 0 or a null pointer means the current clock. Outside Velto
// mode even a given time is dropped: the Cloud case passes 4321 and the row keeps 200.
TEST_F(SettingTable, UpdateTimeIsWrittenOnlyInVeltoMode)
{
    struct Case {
        const char* name;
        XSystem::_xmode mode;
        std::function<bool()> write;
        QString jname;
        QStringList expected; // value, update_time afterwards
    } cases[] = {
        {"setSetting, Basic", XSystem::Basic, [] { return DBSetting::setSetting("音量", 7); },
            "音量", {"7", "300"}},
        {"setSetting, Cloud", XSystem::Cloud, [] { return DBSetting::setSetting("音量", 7); },
            "音量", {"7", "300"}},
        {"setSetting, Velto", XSystem::Velto, [] { return DBSetting::setSetting("音量", 7); },
            "音量", {"7", QString::number(Now)}},
        {"setParamJ without time, Velto", XSystem::Velto,
            [] { return DBSetting::setParamJ("音量", 5, 0) == 0; }, "音量",
            {"5", QString::number(Now)}},
        {"setParamJ with time, Velto", XSystem::Velto,
            [] { return DBSetting::setParamJ("音量", 6, 1234) == 0; }, "音量", {"6", "1234"}},
        {"setParamJ with time, Cloud", XSystem::Cloud,
            [] { return DBSetting::setParamJ("音量", 6, 1234) == 0; }, "音量", {"6", "300"}},
        {"setParam without time, Velto", XSystem::Velto,
            [] {
                int v = 30;
                return DBSetting::setParam("start_sec", &v, nullptr);
            },
            "通信開始秒数", {"30", QString::number(Now)}},
        {"setParam with time, Velto", XSystem::Velto,
            [] {
                int v = 31, t = 4321;
                return DBSetting::setParam("start_sec", &v, &t);
            },
            "通信開始秒数", {"31", "4321"}},
        {"setParam with time, Cloud", XSystem::Cloud,
            [] {
                int v = 32, t = 4321;
                return DBSetting::setParam("start_sec", &v, &t);
            },
            "通信開始秒数", {"32", "200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected times are those of the fixture, such as 300 for 音量, so a stamp from the
        // case before must not remain.
        freshCase();
        ModeGuard mode(c.mode);
        EXPECT_TRUE(c.write());
        EXPECT_EQ(row(c.jname), c.expected);
    }
}

TEST_F(SettingTable, WritesTouchOnlyTheirOwnRow)
{
    ModeGuard mode(XSystem::Velto);
    auto before = table();
    ASSERT_TRUE(DBSetting::setSetting("音量", 9));
    auto after = table();
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    // Adds 1 for each row that differs in any column, so a second row touched by the same write
    // would show as 2.
    for (int i = 0; i < before.size(); ++i)
        changed += before[i] != after[i];
    EXPECT_EQ(changed, 1);
}

// Only a strictly later server time may overwrite: with 300 stored, 301 is accepted while 300 and
// 299 are not. A null time counts as 0, so anything later wins. A key that matches no row is
// refused with an error line, even for a very late time.
TEST_F(SettingTable, DownloadOverwritesOnlyAnOlderRow)
{
    struct Case {
        const char* name;
        std::function<bool()> check;
        bool expected;
        bool errorLogged;
    } cases[] = {
        {"stored equal", [] { return DBSetting::updatableParam("volume", 300); }, false, false},
        {"stored one second older", [] { return DBSetting::updatableParam("volume", 301); }, true,
            false},
        {"stored newer", [] { return DBSetting::updatableParam("volume", 299); }, false, false},
        {"never written reads as 0", [] { return DBSetting::updatableParamJ("更新日時なし", 1); },
            true, false},
        {"by Japanese name, older", [] { return DBSetting::updatableParamJ("音量", 1000); }, true,
            false},
        {"by Japanese name, equal", [] { return DBSetting::updatableParamJ("音量", 300); }, false,
            false},
        {"missing key", [] { return DBSetting::updatableParam("no_such_item", 2000000000); }, false,
            true},
        {"missing name", [] { return DBSetting::updatableParamJ("存在しない設定", 2000000000); },
            false, true},
        {"empty key matches no local row", [] { return DBSetting::updatableParam("", 5); }, false,
            true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture for each case, so an error line from one case is not found in the next.
        LogCapture log;
        EXPECT_EQ(c.check(), c.expected);
        EXPECT_EQ(log.syslogContains("更新日時 取得失敗"), c.errorLogged);
    }
}

TEST_F(SettingTable, DeleteTokeiMenuEmptiesOnlyTheMenuSlots)
{
    ModeGuard mode(XSystem::Velto);
    auto before = table();
    EXPECT_TRUE(DBSetting::deleteTokeiMenu());
    auto after = table();
    ASSERT_EQ(before.size(), after.size());
    for (int i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].join(',').toStdString());
        QStringList expected = before[i];
        // Columns 1 and 3 are the value and the Japanese name. The fixture's two menu slots hold 3
        // and 4 beforehand, so both have to change.
        if (expected[3].startsWith("時計画面メニュー"))
            expected[1] = "-1"; // value only; update_time untouched
        EXPECT_EQ(after[i], expected);
    }
}

// The lists are in the order the rows are expected to come out, and times stays empty for the read
// that returns none.
struct UploadCase {
    const char* name;
    XSystem::_xmode mode;
    bool withTimes;
    QStringList items;
    QList<int> values;
    QList<int> times;
};

// The running mode, not the function called, selects the rows. Both modes leave out start_sec,
// cycle_sec and the empty key; Velto also leaves out shukkin_higawari and kousuu_kanri but adds
// the chime rows that have a name. The third case calls the Cloud function in Velto mode and gets
// the Velto rows.
TEST_F(SettingTable, UploadReadSkipsLocalAndEmptyKeys)
{
    // Two chime rows with names and one without, for the Velto read.
    runSql(File, "UPDATE chime SET value = 600, update_time = 800 WHERE rowid = 1");
    // Keeps three chime rows, so that the two named ones fit in the 16 places together with the
    // settings.
    runSql(File, "DELETE FROM chime WHERE rowid > 3");
    runSql(File, "UPDATE chime SET jname = '' WHERE rowid = 3");
    const UploadCase cases[] = {
        {"Cloud", XSystem::Cloud, false,
            {"shukkin_higawari", "volume", "menu_a", "menu_b", "kousuu_kanri", "no_time"},
            {300, 5, 3, 4, 1, 7}, {}},
        {"Velto", XSystem::Velto, true,
            {"volume", "menu_a", "menu_b", "no_time", "時刻(毎日00)", "音源(毎日00)"},
            {5, 3, 4, 7, 600, -1}, {300, 400, 500, 0, 800, 0}},
        {"Cloud read in Velto mode", XSystem::Velto, false,
            {"volume", "menu_a", "menu_b", "no_time", "時刻(毎日00)", "音源(毎日00)"},
            {5, 3, 4, 7, 600, -1}, {}},
    };
    for (const UploadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ModeGuard mode(c.mode);
        QString items[16];
        int values[16] = {};
        int times[16] = {};
        const int r = c.withTimes ? DBSetting::getParamAllForVelto(items, values, times, 16)
                                  : DBSetting::getParamAllForCloud(items, values, 16);
        EXPECT_EQ(r, 0);
        QStringList gotItems;
        QList<int> gotValues, gotTimes;
        // The reads return no count: the first empty item marks the end of what was filled in.
        for (int i = 0; i < 16 && !items[i].isEmpty(); ++i) {
            gotItems << items[i];
            gotValues << values[i];
            gotTimes << times[i];
        }
        EXPECT_EQ(gotItems, c.items);
        EXPECT_EQ(gotValues, c.values);
        if (c.withTimes) {
            EXPECT_EQ(gotTimes, c.times);
        }
    }
}

TEST_F(SettingTable, UploadReadNeverWritesBeyondTheRoom)
{
    ModeGuard mode(XSystem::Cloud);
    // The arrays have four places but the call is told of three, so a write past the room would
    // hit the sentinel and not foreign memory.
    QString items[4] = {"", "", "", "sentinel"};
    int values[4] = {0, 0, 0, -77};
    // Running out of room is no error: six rows qualify, the first three are copied and the result
    // is still 0.
    EXPECT_EQ(DBSetting::getParamAllForCloud(items, values, 3), 0);
    EXPECT_EQ(items[0], "shukkin_higawari");
    EXPECT_EQ(items[2], "menu_a");
    EXPECT_EQ(items[3], "sentinel");
    EXPECT_EQ(values[3], -77);
}

TEST_F(SettingTable, UploadReadOfOnlyExcludedRowsReturnsMinusOneAndCopiesNothing)
{
    ModeGuard mode(XSystem::Cloud);
    // These three are the rows the Cloud read skips, so the table has rows but none to upload, and
    // that gives -1 instead of an empty success.
    runSql(File, "DELETE FROM setting WHERE item NOT IN ('', 'start_sec', 'cycle_sec')");
    QString items[4];
    int values[4] = {11, 12, 13, 14};
    EXPECT_EQ(DBSetting::getParamAllForCloud(items, values, 4), -1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(items[i].isEmpty());
        EXPECT_EQ(values[i], 11 + i);
    }
}

// Run once without and once with a hold of the caller's own. The count afterwards must be 0 or 1:
// the read may neither leave a hold behind nor release the one it did not take. It also accepts a
// null pointer for the times.
TEST_F(SettingTable, UploadReadLeavesOtherHoldsAndTheMutexAlone)
{
    ModeGuard mode(XSystem::Velto);
    for (bool other : {false, true}) {
        HeartbeatHold outer;
        if (other)
            outer.take();
        QString items[64];
        int values[64];
        DBSetting::getParamAllForVelto(items, values, nullptr, 64);
        EXPECT_EQ(heartbeatHolds(), other ? 1 : 0);
        // tryLock asks without waiting. When it succeeds the test owns the mutex, so it has to be
        // released at once for the next read.
        ASSERT_TRUE(DB::getInstance()->getMutex()->tryLock());
        DB::getInstance()->getMutex()->unlock();
    }
}

// The manual row decides whether a name is found. 手引きのみ has no setting and is still found, with an
// empty value; 通信開始秒数 has a setting but no manual row and is not found, so the presets stay.
TEST_F(SettingTable, KeyTypesComeFromTheManualTable)
{
    QString keytype = "preset", value = "preset";
    EXPECT_TRUE(DBSetting::getKeyType("音量", &keytype));
    EXPECT_EQ(keytype, "数値");
    EXPECT_TRUE(DBSetting::getManualAndSetting("音量", &keytype, &value));
    EXPECT_EQ(keytype, "数値");
    EXPECT_EQ(value, "5");
    // A manual row with no setting behind it: found, value empty.
    EXPECT_TRUE(DBSetting::getManualAndSetting("手引きのみ", &keytype, &value));
    EXPECT_EQ(keytype, "選択");
    EXPECT_TRUE(value.isEmpty());

    QString report = "r", method = "m";
    keytype = "k";
    EXPECT_TRUE(DBSetting::getManual("音量", &report, &method, &keytype));
    EXPECT_EQ(report, "音量の説明");
    EXPECT_EQ(method, "設定方法");
    EXPECT_EQ(keytype, "数値");

    // No manual row: outputs as preset.
    report = "r", method = "m", keytype = "k", value = "v";
    EXPECT_FALSE(DBSetting::getKeyType("通信開始秒数", &keytype));
    EXPECT_FALSE(DBSetting::getManualAndSetting("通信開始秒数", &keytype, &value));
    EXPECT_FALSE(DBSetting::getManual("通信開始秒数", &report, &method, &keytype));
    EXPECT_EQ(keytype, "k");
    EXPECT_EQ(value, "v");
    EXPECT_EQ(report, "r");
    EXPECT_EQ(method, "m");
}

} // namespace

// ---- Downloads written in one transaction --------------------------------------------------

namespace
{

using Downloaded = DBSetting::Downloaded;

// Value and update time joined by a space, such as "7 0", or an empty string when the row does not
// exist.
QString chimeValue(int rowid)
{
    const auto rows = rowsOf(File, "SELECT value, update_time FROM chime WHERE rowid = ?", {rowid});
    return rows.isEmpty() ? QString() : rows.first().join(QLatin1Char(' '));
}

} // namespace

TEST_F(SettingTable, ADownloadWritesByItemKeyJapaneseNameAndChimeName)
{
    ModeGuard mode(XSystem::Cloud);
    // Asks DBSetting for the row, so the check follows the same name mapping as the write.
    const int chimeRow = DBSetting::gerChimeRowidToParam("chime_wday1_index3_sound");
    // One list mixes all three ways to name a row. The text "07" ends up as the number 7, and in
    // Cloud mode the update times keep their old values.
    EXPECT_TRUE(DBSetting::setDownloaded({{Downloaded::ItemKey, "volume", 9, 0},
        {Downloaded::JapaneseName, "工数管理", 0, 0},
        {Downloaded::Chime, "chime_wday1_index3_sound", QStringLiteral("07"), 0}}));
    EXPECT_EQ(row("音量"), (QStringList{"9", "300"}));
    EXPECT_EQ(row("工数管理"), (QStringList{"0", "600"}));
    EXPECT_EQ(chimeValue(chimeRow), "7 0");
}

TEST_F(SettingTable, ADownloadedEmptyItemKeyChangesNoRow)
{
    ModeGuard mode(XSystem::Cloud);
    const QList<QStringList> before = table();
    // An empty key would match the ローカル設定 row, whose item is empty; it must keep its 1 and the
    // call still succeeds.
    EXPECT_TRUE(DBSetting::setDownloaded({{Downloaded::ItemKey, "", 42, 0}}));
    EXPECT_EQ(table(), before);
}

TEST_F(SettingTable, ADownloadInVeltoModeStampsItsRowsWithTheGivenTimeOrNow)
{
    ModeGuard mode(XSystem::Velto);
    // Each entry is stamped on its own: 1234 is kept as given, while the 0 of the second becomes
    // Now.
    EXPECT_TRUE(DBSetting::setDownloaded(
        {{Downloaded::ItemKey, "volume", 8, 1234}, {Downloaded::ItemKey, "start_sec", 20, 0}}));
    EXPECT_EQ(row("音量"), (QStringList{"8", "1234"}));
    EXPECT_EQ(row("通信開始秒数"), (QStringList{"20", QString::number(Now)}));
}

TEST_F(SettingTable, ADownloadThatFailsHalfWayLeavesEveryRowAsItWas)
{
    ModeGuard mode(XSystem::Cloud);
    // The trigger refuses chime rows only, so the volume entry ahead of it in the list could be
    // written by itself. Its old value afterwards shows that the failure takes it back too.
    runSql(File,
        "CREATE TRIGGER f BEFORE UPDATE ON chime BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    const QList<QStringList> before = table();
    EXPECT_FALSE(DBSetting::setDownloaded({{Downloaded::ItemKey, "volume", 9, 0},
        {Downloaded::Chime, "chime_everyday_index0_at", QStringLiteral("600"), 0}}));
    EXPECT_EQ(table(), before);
}

// --- The stamp path's settings in memory ---------------------------------------

// A connection of its own on the root's setting.db, as another program would
// hold one.
class OtherConnection
{
public:
    // The connection has its own name, so it is separate from those DBSetting uses. The name is
    // the same for every object of this class, and Qt replaces a connection when its name is added
    // again, so only one may exist at a time.
    explicit OtherConnection(const TestRoot& root)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        db.setDatabaseName(root.path(QStringLiteral("/HVX/app/DB/setting.db")));
        EXPECT_TRUE(db.open());
    }
    ~OtherConnection()
    {
        // The handle here is a temporary that is gone before the next line; Qt warns and leaves
        // queries unusable when a connection is removed while still in use.
        QSqlDatabase::database(Name).close();
        QSqlDatabase::removeDatabase(Name);
    }
    bool exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(Name));
        return q.exec(sql);
    }

private:
    const QString Name = QStringLiteral("other");
};

// Each case reads once to bring 300 into memory, changes the file in a different way and reads
// again. An answer of 300 after the change would be a stale one.
TEST_F(SettingTable, ACachedSettingFollowsEveryKindOfChangeToTheFile)
{
    struct Case {
        const char* name;
        std::function<void(const TestRoot&)> change;
        bool found;
        int value;
    } cases[] = {
        {"a write through the settings class",
            [](const TestRoot&) { EXPECT_TRUE(DBSetting::setSetting("出勤日替時刻", 240)); },
            true, 240},
        {"a statement of the database core",
            [](const TestRoot&) {
                runSql(File, "UPDATE setting SET value = 241 WHERE jname = '出勤日替時刻'");
            },
            true, 241},
        {"a write on another connection",
            [](const TestRoot& r) {
                OtherConnection other(r);
                EXPECT_TRUE(
                    other.exec("UPDATE setting SET value = 242 WHERE jname = '出勤日替時刻'"));
            },
            true, 242},
        {"the row deleted", [](const TestRoot&) {
             runSql(File, "DELETE FROM setting WHERE jname = '出勤日替時刻'");
         },
            false, -7},
        {"a copy put in the file's place, as large and as often changed",
            [](const TestRoot& r) {
                // Both files take one write of the same size and end with the
                // same modification time: only the file's identity tells them
                // apart.
                const QString db = r.path("/HVX/app/DB/setting.db");
                // Copied before either write, so both files start from the same contents and take
                // exactly one change each.
                const QString copy = r.path("/HVX/app/DB/setting.copy.db");
                ASSERT_TRUE(QFile::copy(db, copy));
                runSql("../DB/setting.copy.db",
                    "UPDATE setting SET value = 302 WHERE jname = '出勤日替時刻'");
                runSql(File, "UPDATE setting SET value = 301 WHERE jname = '出勤日替時刻'");
                // This read has to fall between the write and the rename: it makes memory hold 301
                // as belonging to the file that is about to be replaced.
                int v = 0;
                ASSERT_TRUE(DBSetting::getCachedSetting("出勤日替時刻", &v));
                ASSERT_EQ(v, 301);
                struct stat st {
                };
                ASSERT_EQ(::stat(QFile::encodeName(db).constData(), &st), 0);
                // utimensat takes the access time first and the modification time second.
                const struct timespec times[2] = {st.st_atim, st.st_mtim};
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0), 0);
                // The rename puts the copy under the old name but keeps its own inode and the
                // modification time just set, so the path now leads to 302.
                ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(),
                              QFile::encodeName(db).constData()),
                    0);
            },
            true, 302},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        int v = -7;
        ASSERT_TRUE(DBSetting::getCachedSetting("出勤日替時刻", &v));
        ASSERT_EQ(v, 300);
        c.change(*root);
        // Set back to -7 so that the deleted row can show that a failed read leaves the output
        // alone and does not hand out the old 300.
        v = -7;
        EXPECT_EQ(DBSetting::getCachedSetting("出勤日替時刻", &v), c.found);
        EXPECT_EQ(v, c.value);
        // A second read answers the same.
        v = -7;
        EXPECT_EQ(DBSetting::getCachedSetting("出勤日替時刻", &v), c.found);
        EXPECT_EQ(v, c.value);
    }
}

// Both roots have the file under the same relative path, so settings kept by that path alone would
// mix them up. The last read, after the inner root has ended, must give 300 again and not the 17
// of the other file.
TEST_F(SettingTable, ACachedSettingOfAnotherRootIsThatRootsOwn)
{
    int v = 0;
    ASSERT_TRUE(DBSetting::getCachedSetting("出勤日替時刻", &v));
    ASSERT_EQ(v, 300);
    {
        TestRoot other;
        runSql(File, "UPDATE setting SET value = 17 WHERE jname = '出勤日替時刻'");
        EXPECT_TRUE(DBSetting::getCachedSetting("出勤日替時刻", &v));
        EXPECT_EQ(v, 17);
    }
    EXPECT_TRUE(DBSetting::getCachedSetting("出勤日替時刻", &v));
    EXPECT_EQ(v, 300);
}

TEST_F(SettingTable, AnUnchangedFileIsNotOpenedForACachedSetting)
{
    int v = 0;
    ASSERT_TRUE(DBSetting::getCachedSetting("出勤日替時刻", &v));
    int missing = -3;
    // Asked before the lock as well, so that the later answer for the missing name can also come
    // from memory.
    EXPECT_FALSE(DBSetting::getCachedSetting("存在しない設定", &missing));
    // Another program holds the file locked: a read of the database waits
    // and fails, the settings in memory are still answered.
    DB::setBusyWaitMs(50);
    OtherConnection other(*root);
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE"));
    int fromFile = -1;
    // Proves that the lock really keeps readers out. Without this failure, the cached read below
    // would show nothing.
    EXPECT_FALSE(DBSetting::getSetting("出勤日替時刻", &fromFile));
    v = -1;
    EXPECT_TRUE(DBSetting::getCachedSetting("出勤日替時刻", &v));
    EXPECT_EQ(v, 300);
    EXPECT_FALSE(DBSetting::getCachedSetting("存在しない設定", &missing));
    EXPECT_EQ(missing, -3);
    EXPECT_TRUE(other.exec("ROLLBACK"));
    DB::setBusyWaitMs(DB::DefaultBusyWaitMs);
}

TEST_F(SettingTable, AFileInWriteAheadLogModeIsAlwaysRead)
{
    // Its header does not move with each commit, so nothing is kept.
    QList<QVariant> mode;
    ASSERT_TRUE(DB::getInstance()->execQueryBase(File, "PRAGMA journal_mode = WAL", {}, &mode));
    ASSERT_EQ(mode.value(0).toString(), "wal");
    // This read would fill the memory in the default journal mode; the 55 below shows that here it
    // was not relied on.
    int v = 0;
    ASSERT_TRUE(DBSetting::getCachedSetting("出勤日替時刻", &v));
    ASSERT_EQ(v, 300);
    {
        OtherConnection other(*root);
        // Kept open, so the log is not folded back into the file at close.
        EXPECT_TRUE(other.exec("UPDATE setting SET value = 55 WHERE jname = '出勤日替時刻'"));
        EXPECT_TRUE(DBSetting::getCachedSetting("出勤日替時刻", &v));
        EXPECT_EQ(v, 55);
    }
}
