/*
 * Checks the chime schedule that DBSetting keeps in the chime table of setting.db, together with
 * the sound names, transfer records and info rows of the same file. A schedule entry is two
 * neighbouring rows, a time and then a sound, and the row number alone says which day and slot
 * they belong to. The tests therefore prepare rows by number with runSql, call DBSetting by day
 * and slot, and read the rows back with SQL of their own. Triggers that refuse an update play the
 * failing write, and presets such as -7 or "p" show whether an output was touched.
 */
#include "DBSetting.h"
#include "HxClock.h"
#include "LogCapture.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

namespace
{

const QString File = QStringLiteral("../DB/setting.db");
// The clock is pinned to this second, so a stamp taken from the clock can be compared exactly.
const int Now = 1700000000;

// gtest builds a new fixture object for each test, so each one gets its own root and changed chime
// rows do not reach the next test.
class ChimeTable : public ::testing::Test
{
protected:
    void SetUp() override { HxClock::set(QDateTime::fromSecsSinceEpoch(Now)); }
    void TearDown() override { HxClock::useSystemClock(); }

    // Gives name, value and update time in that order, so callers take index 1 for the value or
    // mid(1) for value and time. A row that does not exist gives an empty list.
    static QStringList row(int rowid)
    {
        const auto rows
            = rowsOf(File, "SELECT jname, value, update_time FROM chime WHERE rowid = ?", {rowid});
        return rows.value(0);
    }
    // All columns in row order, so two reads are equal only if no row changed in between.
    static QList<QStringList> chime() { return rowsOf(File, "SELECT * FROM chime ORDER BY rowid"); }

    TestRoot root;
};

// The row is kind + 2 * (slot + 20 * group), with kind 1 for a time and 2 for a sound, group 0 for
// 毎日 and groups 1 to 7 for 日 to 土. In the chime_ names wday2 is 火, group 3, so sound index 7 gives
// 2 + 2 * (7 + 20 * 3) = 136. A day or number that cannot be read counts as 0 instead of failing.
TEST(ChimeRowid, ParameterNamesMapToTheirRows)
{
    struct Case {
        const char* name;
        int rowid;
    } cases[] = {
        {"時刻(毎日00)", 1}, {"音源(毎日00)", 2}, {"時刻(日00)", 41}, {"時刻(月05)", 91},
        {"音源(土19)", 320}, {"時刻(毎日19)", 39}, {"chime_wday2_sound_index7_x", 136},
        {"chime_everyday_index7_x", 15}, {"chime_wday6_time_index19", 1 + 2 * (19 + 20 * 7)},
        {"chime_everyday_sound_index", 2}, // no number
        {"時刻(xx05)", 11}, // no day group
        {"音源(?ab)", 2}, // neither day group nor number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DBSetting::gerChimeRowidToParam(c.name), c.rowid);
    }
}

// Code that finds an entry by number relies on the installed table following the formula; a
// shifted row would make it read another slot's chime.
TEST_F(ChimeTable, InstalledRowsAreNamedAfterTheirRowids)
{
    const QString days[] = {"毎日", "日", "月", "火", "水", "木", "金", "土"};
    const auto rows = chime();
    ASSERT_EQ(rows.size(), 320);
    for (int g = 0; g < 8; ++g)
        for (int s = 0; s < 20; ++s)
            for (int k = 1; k <= 2; ++k) {
                // With g = 2, s = 5 and k = 1 this is 1 + 2 * (5 + 40) = 91, the row that must be
                // called 時刻(月05).
                const int rowid = k + 2 * (s + 20 * g);
                const QString name = QStringLiteral("%1(%2%3)")
                                         .arg(k == 1 ? "時刻" : "音源", days[g])
                                         .arg(s, 2, 10, QLatin1Char('0'));
                ASSERT_EQ(row(rowid).value(0), name);
                ASSERT_EQ(DBSetting::gerChimeRowidToParam(name), rowid);
            }
}

TEST_F(ChimeTable, OnlyEntriesWithAPlayableSoundHaveATime)
{
    // Sound 3 is installed; sound 4's file has gone.
    ASSERT_TRUE(QFile::exists(root.path("/HVX/app/Sound/3.wav")));
    // Only the file goes; the path row of sound 4 stays. That separates this case from sound 25,
    // which has no path row and logs a different text.
    ASSERT_TRUE(QFile::remove(root.path("/HVX/app/Sound/4.wav")));
    struct Case {
        const char* name;
        const char* timeValue;
        const char* soundValue;
        bool found;
        int minutes;
        QStringList logged; // texts of the error line, or no line at all
    } cases[] = {
        {"playable", "540", "3", true, 540, {}},
        {"unset sound", "540", "-1", false, -7, {}},
        {"null sound reads as unset", "540", "NULL", false, -7, {}},
        {"sound file missing", "540", "4", false, -7,
            {"音源ファイルが見つからない", "/HVX/app/Sound/4.wav"}},
        {"sound without a path row", "540", "25", false, -7, {"音源パスが参照できない", "25"}},
        {"null time reads -1", "NULL", "3", true, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows 91 and 92 are the time and sound of 月05, the entry read below. The value is pasted
        // in as SQL text, so "NULL" becomes a real null and not a string.
        runSql(
            File, QStringLiteral("UPDATE chime SET value = %1 WHERE rowid = 91").arg(c.timeValue));
        runSql(
            File, QStringLiteral("UPDATE chime SET value = %1 WHERE rowid = 92").arg(c.soundValue));
        LogCapture log;
        // No case stores -7, so it marks an untouched output, whereas -1 is what a null time
        // really reads as.
        int minutes = -7;
        EXPECT_EQ(DBSetting::getChimeTime("月", 5, &minutes), c.found);
        EXPECT_EQ(minutes, c.minutes);
        EXPECT_EQ(log.syslogLines().size(), c.logged.isEmpty() ? 0 : 1);
        for (const QString& text : c.logged)
            EXPECT_TRUE(log.syslogContains(text)) << text.toStdString();
    }
}

TEST_F(ChimeTable, AnEntryWithoutRowsHasNoSound)
{
    // A missing sound row is not the same as a null in an existing one: the first returns false
    // and keeps the preset, the second returns true and gives -1.
    runSql(File, "DELETE FROM chime WHERE rowid = 92");
    LogCapture log;
    int minutes = -7;
    QString sound = "preset";
    EXPECT_FALSE(DBSetting::getChimeSound("月", 5, &sound));
    EXPECT_EQ(sound, "preset");
    EXPECT_FALSE(DBSetting::getChimeTime("月", 5, &minutes));
    EXPECT_TRUE(log.syslogContains("音源番号が参照できない"));

    runSql(File, "UPDATE chime SET value = NULL WHERE rowid = 2");
    EXPECT_TRUE(DBSetting::getChimeSound("毎日", 0, &sound));
    EXPECT_EQ(sound, "-1");
}

TEST_F(ChimeTable, TerminalEditsCarryTheUpdateTimeInVeltoModeOnly)
{
    struct Case {
        const char* name;
        // Held as a callable so that the write runs under the mode guard and after the reset, not
        // while the table is being built.
        std::function<bool()> write;
        int rowid;
        QString value;
        bool stamped; // in Velto mode
    } cases[] = {
        {"setChimeTime", [] { return DBSetting::setChimeTime("火", 3, 600); }, 1 + 2 * (3 + 60),
            "600", true},
        {"setChimeSound", [] { return DBSetting::setChimeSound("火", 3, 7); }, 2 + 2 * (3 + 60),
            "7", true},
        {"setChimeTable",
            [] {
                // The fields are slot, minutes and sound. For 火 slot 3 they belong in rows 127 and
                // 128, of which only the time row is compared.
                DBSetting::ChimeTable e{3, 610, -1};
                return DBSetting::setChimeTable("火", &e, 1);
            },
            1 + 2 * (3 + 60), "610", false},
        {"setChimeValue with a time",
            [] { return DBSetting::setChimeValue("音源(火03)", "9", 1234); }, 2 + 2 * (3 + 60), "9",
            true},
    };
    for (XSystem::_xmode mode : {XSystem::Basic, XSystem::Cloud, XSystem::Velto}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in mode " + std::to_string(mode));
            ModeGuard guard(mode);
            // With 5 in each row beforehand, a 5 afterwards means the write left the update time
            // alone.
            runSql(File, "UPDATE chime SET value = -1, update_time = 5");
            EXPECT_TRUE(c.write());
            const bool stamped = c.stamped && mode == XSystem::Velto;
            // Only the setChimeValue case passes a time of its own; the other stamped writes take
            // the pinned clock.
            const QString time = QString(c.name).contains("Value") ? "1234" : QString::number(Now);
            EXPECT_EQ(row(c.rowid).mid(1), (QStringList{c.value, stamped ? time : "5"}));
        }
    }
}

TEST_F(ChimeTable, DownloadsWriteAChimeRowOnlyWhenOlder)
{
    ModeGuard mode(XSystem::Velto);
    runSql(File, "UPDATE chime SET update_time = 300 WHERE rowid = 136");
    struct Case {
        const char* name;
        int serverTime;
        bool updatable;
    } cases[] = {{"equal", 300, false}, {"older by a second", 301, true}, {"newer", 299, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            DBSetting::updatableChime("chime_wday2_sound_index7_x", c.serverTime), c.updatable);
        // 火 slot 7 is the same row 136 under its Japanese name, so both spellings must get the
        // same answer.
        EXPECT_EQ(DBSetting::updatableChime("音源(火07)", c.serverTime), c.updatable);
    }
    LogCapture log;
    // The formula gives 2 + 2 * (25 + 20 * 7) = 332, while the table ends at 320. Without a stored
    // time to compare, the answer is no, however late the server's time is.
    EXPECT_FALSE(DBSetting::updatableChime("音源(土25)", 5000)); // beyond the table
    EXPECT_TRUE(log.syslogContains("更新日時 取得失敗"));

    // A time of 0 asks for the current clock, so the stamp is Now and not 0.
    EXPECT_TRUE(DBSetting::setChimeValue("chime_wday2_sound_index7_x", "12", 0));
    EXPECT_EQ(row(136).mid(1), (QStringList{"12", QString::number(Now)}));
}

TEST_F(ChimeTable, DeleteChimeClearsTheSoundOnlyAfterTheTime)
{
    runSql(File, "UPDATE chime SET value = 500 WHERE rowid = 1");
    runSql(File, "UPDATE chime SET value = 3 WHERE rowid = 2");
    // Odd rows hold times, so this refuses the time update but would let a sound update through.
    // The 3 left in row 2 shows that an entry whose time cannot be cleared keeps its sound.
    runSql(File,
        "CREATE TRIGGER f BEFORE UPDATE ON chime WHEN OLD.rowid % 2 = 1 "
        "BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    EXPECT_FALSE(DBSetting::deleteChime("毎日", 0));
    EXPECT_EQ(row(2).value(1), "3");

    runSql(File, "DROP TRIGGER f");
    EXPECT_TRUE(DBSetting::deleteChime("毎日", 0));
    EXPECT_EQ(row(1).value(1), "-1");
    EXPECT_EQ(row(2).value(1), "-1");
}

TEST_F(ChimeTable, ADayIsWrittenAllOrNothing)
{
    DBSetting::ChimeTable entries[] = {{0, 480, 1}, {1, 720, 2}, {2, 1020, 3}};
    // This is 280, so slot s of 土 has its time in row 281 + 2 * s and its sound in row 282 + 2 *
    // s.
    const int sat = 2 * 20 * 7; // rows of "土" start after this
    runSql(File,
        QStringLiteral("CREATE TRIGGER f BEFORE UPDATE ON chime WHEN OLD.rowid = %1 "
                       "BEGIN SELECT RAISE(ABORT, 'forced failure'); END")
            .arg(sat + 3)); // the second entry's time
    // The refusal comes at row 283, after the first entry's rows 281 and 282 in table order. An
    // unchanged table shows that no part of the day stays behind.
    const auto before = chime();
    LogCapture log;
    EXPECT_FALSE(DBSetting::setChimeTable("土", entries, 3));
    EXPECT_EQ(chime(), before);
    EXPECT_FALSE(log.stderrLines().filter("forced failure").isEmpty());

    runSql(File, "DROP TRIGGER f");
    // A count of 0 is a success that writes nothing, even though the array has entries.
    EXPECT_TRUE(DBSetting::setChimeTable("土", entries, 0));
    EXPECT_EQ(chime(), before);
    EXPECT_TRUE(DBSetting::setChimeTable("土", entries, 3));
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(row(sat + 1 + 2 * s).value(1), QString::number(entries[s].time));
        EXPECT_EQ(row(sat + 2 + 2 * s).value(1), QString::number(entries[s].sound));
    }
    // Row 287 is the time of slot 3, the first slot after the three entries.
    EXPECT_EQ(row(sat + 7).value(1), "-1");
}

TEST_F(ChimeTable, CountsSeeOnlySetEntries)
{
    int count = -7;
    EXPECT_TRUE(DBSetting::getChimeCount(&count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(DBSetting::getChimeCount(), 0); // an untouched table holds no chime

    // Two full entries, one time without a sound, one sound 0 without a time.
    runSql(File, "UPDATE chime SET value = 480 WHERE rowid IN (1, 41, 91)");
    runSql(File, "UPDATE chime SET value = 2 WHERE rowid IN (2, 42)");
    runSql(File, "UPDATE chime SET value = 0 WHERE rowid = 320");
    // Null and an empty string must count as unset, just like -1, while the sound 0 above is a
    // real sound number.
    runSql(File, "UPDATE chime SET value = NULL WHERE rowid = 4");
    runSql(File, "UPDATE chime SET value = '' WHERE rowid = 6");
    EXPECT_TRUE(DBSetting::getChimeCount(&count));
    // Six set rows at two per entry make 3. Only two entries are complete, and four slots have
    // something set, so the count is neither of those.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(DBSetting::getChimeCount(), 3); // six set rows
}

TEST_F(ChimeTable, SoundsAreReadByNumberAndReset)
{
    struct Case {
        int n;
        bool found;
        QString name, path;
    } cases[] = {
        {0, true, "ピンポン", "/HVX/app/Sound/0.wav"},
        {19, true, "ユーザー音源4", "/HVX/app/Sound/19.wav"},
        {20, false, "p", "p"},
        {-1, false, "p", "p"},
        {100, false, "p", "p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        QString name = "p", path = "p";
        EXPECT_EQ(DBSetting::getSoundName(c.n, &name), c.found);
        EXPECT_EQ(DBSetting::getSoundPath(c.n, &path), c.found);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(path, c.path);
    }
    // With every value overwritten, the name read afterwards can only be right if initSound put it
    // back.
    runSql(File, "UPDATE sound SET value = 'changed'");
    EXPECT_TRUE(DBSetting::initSound());
    QString name;
    ASSERT_TRUE(DBSetting::getSoundName(1, &name));
    EXPECT_EQ(name, "チャイム1");
}

TEST_F(ChimeTable, DataUpdateAndCommunicationRecords)
{
    int count = -7, time = -7;
    EXPECT_TRUE(DBSetting::setDataUpdate(41, 320, 1690000000));
    EXPECT_TRUE(DBSetting::getDataUpdate(41, &count, &time));
    EXPECT_EQ(count, 320);
    EXPECT_EQ(time, 1690000000);

    count = -7, time = -7;
    // An update that matches no row is still a success, so the return value does not tell whether
    // the kind exists; only the read does.
    EXPECT_TRUE(DBSetting::setDataUpdate(999, 1, 2)); // no such kind: nothing written
    EXPECT_FALSE(DBSetting::getDataUpdate(999, &count, &time));
    EXPECT_EQ(count, -7);
    EXPECT_EQ(time, -7);

    EXPECT_TRUE(DBSetting::setTsushin("バックアップ", Now));
    EXPECT_TRUE(DBSetting::getTsushin("バックアップ", &time));
    EXPECT_EQ(time, Now);
    time = -7;
    EXPECT_TRUE(DBSetting::setTsushin("存在しない操作", Now));
    EXPECT_FALSE(DBSetting::getTsushin("存在しない操作", &time));
    EXPECT_EQ(time, -7);
    EXPECT_TRUE(rowsOf(File, "SELECT 1 FROM tsushin WHERE jname = '存在しない操作'").isEmpty());

    runSql(File, "INSERT INTO info VALUES ('key-2', 'https://example.invalid/')");
    QString key = "p", url = "p";
    EXPECT_TRUE(DBSetting::getUniqueInfo(&key, &url));
    EXPECT_EQ(key, "key-2"); // the last row
    EXPECT_EQ(url, "https://example.invalid/");
}

} // namespace

TEST_F(ChimeTable, AnEntrysTimeAndSoundAreStoredTogetherOrNotAtAll)
{
    // Row 91, with the entry's sound next to it in row 92.
    const int time = 1 + 2 * (5 + 20 * 2); // 時刻(月05)
    const int sound = time + 1;
    struct Case {
        const char* name;
        const char* refusedRow; // empty: none
        bool stored;
    } cases[] = {
        {"both rows", "", true},
        {"the sound row refused: the time stays too", "sound", false},
        {"the time row refused", "time", false},
    };
    for (XSystem::_xmode mode : {XSystem::Basic, XSystem::Velto}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in mode " + std::to_string(mode));
            ModeGuard guard(mode);
            // Known old values in both rows let a refused write be told from a half-finished one:
            // afterwards the pair must be 480 and 3 or 600 and 7, never a mix.
            runSql(File, "UPDATE chime SET value = -1, update_time = 5");
            runSql(File, QStringLiteral("UPDATE chime SET value = 480 WHERE rowid = %1").arg(time));
            runSql(File, QStringLiteral("UPDATE chime SET value = 3 WHERE rowid = %1").arg(sound));
            if (*c.refusedRow)
                runSql(File,
                    QStringLiteral("CREATE TRIGGER f BEFORE UPDATE ON chime WHEN OLD.rowid = %1 "
                                   "BEGIN SELECT RAISE(ABORT, 'forced failure'); END")
                        .arg(QLatin1String(c.refusedRow) == QLatin1String("sound") ? sound : time));
            EXPECT_EQ(DBSetting::setChime("月", 5, 600, 7), c.stored);
            // A trigger left in place would refuse the next case's reset of the whole table.
            runSql(File, "DROP TRIGGER IF EXISTS f");
            // The stamp follows the values: it moves only when the entry was stored, and then only
            // in Velto mode.
            const QString stamp = mode == XSystem::Velto && c.stored ? QString::number(Now) : "5";
            EXPECT_EQ(row(time).mid(1), (QStringList{c.stored ? "600" : "480", stamp}));
            EXPECT_EQ(row(sound).mid(1), (QStringList{c.stored ? "7" : "3", stamp}));
            // The same slot of every other day is untouched.
            EXPECT_EQ(row(1 + 2 * 5).value(1), "-1");
        }
    }
    // A slot or day the schedule does not have stores nothing (slot 20 of 月
    // would be slot 0 of 火 by its row number) and says so.
    const auto before = chime();
    EXPECT_FALSE(DBSetting::setChime("月", 20, 600, 7));
    // By the formula slot -1 of 月 would be 1 + 2 * (-1 + 40) = 79, the time of 日 slot 19.
    EXPECT_FALSE(DBSetting::setChime("月", -1, 600, 7));
    EXPECT_FALSE(DBSetting::setChime("月曜", 5, 600, 7));
    EXPECT_EQ(chime(), before);
}

// Unlike getChimeTime, getChimeEntry hands out what the two rows hold without judging it: a
// missing sound file does not hide the entry, and 1500 minutes comes back as it is although a day
// has 1440.
TEST_F(ChimeTable, AnEntryReadsAsTheRowsHoldItWhateverItsSoundFile)
{
    const int time = 1 + 2 * (2 + 20 * 7); // 時刻(土02)
    struct Case {
        const char* name;
        QString time, sound;
        int minutes, number;
    } cases[] = {
        {"set", "600", "3", 600, 3},
        {"a sound whose file is missing", "700", "17", 700, 17},
        {"empty rows read unset", "", "", -1, -1},
        {"a time above a day", "1500", "2", 1500, 2},
    };
    QFile::remove(root.path("/HVX/app/Sound/17.wav"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runSql(File, "UPDATE chime SET value = ? WHERE rowid = ?", {c.time, time});
        runSql(File, "UPDATE chime SET value = ? WHERE rowid = ?", {c.sound, time + 1});
        int minutes = -7, number = -7;
        EXPECT_TRUE(DBSetting::getChimeEntry("土", 2, &minutes, &number));
        EXPECT_EQ(minutes, c.minutes);
        EXPECT_EQ(number, c.number);
    }
    // The chime's own read gives no time for the entry without its file.
    runSql(File, "UPDATE chime SET value = 700 WHERE rowid = ?", {time});
    // The loop left 1500 and 2 in these rows, so the entry with the removed file has to be written
    // again.
    runSql(File, "UPDATE chime SET value = 17 WHERE rowid = ?", {time + 1});
    int minutes = -7;
    EXPECT_FALSE(DBSetting::getChimeTime("土", 2, &minutes));
    EXPECT_EQ(minutes, -7);
}
