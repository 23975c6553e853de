// Settings and chimes in Velto mode carry their own update times: the newer
// of the terminal's and the service's copy wins, row by row, and settings
// that only the terminal uses never take the service's value.
#include "VeltoTestSupport.h"

#include "DBSetting.h"

namespace
{

using VeltoSettings = VeltoTest;

const QString kSetting = QStringLiteral("../DB/setting.db");
// The three times are a month apart and written as the service writes them, year first down to the
// seconds. The service's copy is newer, older or equal depending on which of them a row pairs with
// kStored.
const QString kStored = QStringLiteral("20240401090000");
const QString kOlder = QStringLiteral("20240301090000");
const QString kNewer = QStringLiteral("20240501090000");

// One setting before and after an update. The expected value is text because rowsIn returns the
// columns as text, and the times are turned into seconds for the database.
struct Row {
    const char* name;
    QString key; // as the service names it
    int storedValue;
    QString storedTime; // empty: the row's time stays -1
    int serviceValue;
    QString serviceTime;
    QString value; // afterwards
    QString time; // afterwards
};

TEST_F(VeltoSettings, TheNewerSideWinsForEverySetting)
{
    // The service has to be strictly newer to win: at equal times the terminal's 1 stays. A value
    // of -1 is taken like any other. The last two rows keep the terminal's value and time although
    // the service's copy is a month newer.
    const QList<Row> rows = {
        {"service newer: taken", "tokei_hyouji", 1, kStored, 0, kNewer, "0", kNewer},
        {"service older: kept", "backlight_jikan", 10, kStored, 30, kOlder, "10", kStored},
        {"same time: kept", "dakoku_hyouji", 1, kStored, 0, kStored, "1", kStored},
        {"unset and newer: taken", "nijuu_dakoku_byousuu", 60, kStored, -1, kNewer, "-1", kNewer},
        {"terminal's time unknown: taken", "nijuu_jiyuu_byousuu", 60, QString(), 30, kOlder, "30",
            kOlder},
        {"terminal-only setting: kept", "ntp_use", 0, kStored, 1, kNewer, "0", kStored},
        {"terminal-only in Velto mode: kept", "shukkin_higawari", 300, kStored, 0, kNewer, "300",
            kStored},
    };
    // The service's list is built from the same rows. The unknown key is then put in second place,
    // so the six rows behind it also show that the client carries on after it.
    QJsonArray unyous;
    for (const Row& r : rows) {
        // A stored time of -1 lies before every real time, so even the service's kOlder wins over
        // it: 60 becomes 30, and the row takes over that time.
        execIn(kSetting, "UPDATE setting SET value = ?, update_time = ? WHERE item = ?",
            {r.storedValue, r.storedTime.isEmpty() ? -1 : secsOf(r.storedTime), r.key});
        unyous.append(QJsonObject{{"key", r.key}, {"value", r.serviceValue},
            {"update_time", r.serviceTime}});
    }
    // A key the terminal does not have is passed over.
    unyous.insert(1, QJsonObject{{"key", "no_such_setting"}, {"value", 5}, {"update_time", kNewer}});
    // Kind 40 stands for the settings list: announcing a newer time for it makes the client fetch
    // getHalvernUnyou.
    ASSERT_TRUE(fake->script("getHalvernDataUpdateTime", updateTimes({{40, kNewer}})));
    ASSERT_TRUE(fake->script("getHalvernUnyou", replyWith("unyous", unyous)));
    ASSERT_TRUE(run(7));
    EXPECT_EQ(lastEnd(), "finishedUpdateData 0");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(rowsIn(kSetting, "SELECT value, update_time FROM setting WHERE item = ?", {r.key}),
            (QList<QStringList>{{r.value, QString::number(secsOf(r.time))}}));
    }
    // The time of the kind moves on to the announced one although several rows kept the terminal's
    // copy; it records the download, not the single values.
    EXPECT_EQ(rowsIn(kSetting, "SELECT update_time FROM data_update WHERE kind_num = 40"),
        QList<QStringList>{{QString::number(secsOf(kNewer))}});
}

// Chime entries lie in two tables. The output and the contact seconds are rows of setting, found
// by jname; the slots are rows of chime, found by a rowid worked out from the key. The rule of the
// newer side must hold in both.
TEST_F(VeltoSettings, TheNewerSideWinsForEveryChimeEntry)
{
    struct Chime {
        const char* name;
        QString key;
        QString jname; // the setting row, or empty for a chime slot
        QString storedValue;
        QString storedTime;
        int serviceValue;
        QString serviceTime;
        QString value;
        QString time;
    };
    // The first and the last entry share the key chime_output and so the same database row. The
    // first run lets the service's newer 1 win over 0; the second starts from 2 at kNewer, and the
    // service's older 1 must not replace it.
    const QList<Chime> chimes = {
        {"output, service newer", "chime_output", "チャイム出力", "0", kStored, 1, kNewer, "1",
            kNewer},
        {"contact seconds, service newer", "chime_output_seconds", "接点出力秒数", "3", kStored, 7,
            kNewer, "7", kNewer},
        {"slot time, service newer", "chime_everyday_index0_at", "", "720", kStored, 480, kNewer,
            "480", kNewer},
        {"slot sound", "chime_wday1_index2_sound", "", "-1", kStored, 5, kNewer, "5", kNewer},
        {"slot time, service older", "chime_wday6_index19_at", "", "600", kStored, 900, kOlder,
            "600", kStored},
        {"output, service older", "chime_output", "チャイム出力", "2", kNewer, 1, kStored, "2",
            kNewer},
    };
    QJsonArray list;
    for (int i = 0; i < chimes.size(); ++i) {
        const Chime& c = chimes[i];
        // The last row is a second run on the output setting; it is laid out below.
        if (i < chimes.size() - 1) {
            if (c.jname.isEmpty()) {
                // The rowid comes from the same function that is used to read the slot back below,
                // so the write and the check meet the same row.
                execIn(kSetting, "UPDATE chime SET value = ?, update_time = ? WHERE rowid = ?",
                    {c.storedValue, secsOf(c.storedTime), DBSetting::gerChimeRowidToParam(c.key)});
            } else {
                execIn(kSetting, "UPDATE setting SET value = ?, update_time = ? WHERE jname = ?",
                    {c.storedValue.toInt(), secsOf(c.storedTime), c.jname});
            }
            list.append(QJsonObject{
                {"key", c.key}, {"value", c.serviceValue}, {"update_time", c.serviceTime}});
        }
    }
    // Neither a setting nor a slot: passed over.
    list.append(QJsonObject{{"key", "chime_volume"}, {"value", 9}, {"update_time", kNewer}});
    ASSERT_TRUE(fake->script("getHalvernDataUpdateTime", updateTimes({{41, kNewer}})));
    ASSERT_TRUE(fake->script("getHalvernChime", replyWith("chimes", list)));
    ASSERT_TRUE(run(7));

    // The output setting again, now newer on the terminal.
    const Chime& last = chimes.last();
    // This has to come after the first run, which has just written 1 into the row.
    execIn(kSetting, "UPDATE setting SET value = ?, update_time = ? WHERE jname = ?",
        {last.storedValue.toInt(), secsOf(last.storedTime), last.jname});
    // The kind needs a later time than the 20240501090000 announced in the first run, or the list
    // would not be fetched again. The row would then keep its 2 without the times ever being
    // compared.
    ASSERT_TRUE(fake->script("getHalvernDataUpdateTime",
        updateTimes({{41, QStringLiteral("20240601090000")}})));
    ASSERT_TRUE(fake->script("getHalvernChime",
        replyWith("chimes",
            QJsonArray{QJsonObject{{"key", last.key}, {"value", last.serviceValue},
                {"update_time", last.serviceTime}}})));
    ASSERT_TRUE(run(7));

    for (int i = 0; i < chimes.size(); ++i) {
        const Chime& c = chimes[i];
        if (i == 0)
            continue; // overtaken by the last row
        SCOPED_TRACE(c.name);
        // An empty jname marks a slot, so the entry is read from the table it was laid out in.
        const QList<QStringList> stored = c.jname.isEmpty()
            ? rowsIn(kSetting, "SELECT value, update_time FROM chime WHERE rowid = ?",
                {DBSetting::gerChimeRowidToParam(c.key)})
            : rowsIn(kSetting, "SELECT value, update_time FROM setting WHERE jname = ?", {c.jname});
        // The whole result is compared, so the key must match exactly one row, with both its value
        // and its time as expected.
        EXPECT_EQ(stored, (QList<QStringList>{{c.value, QString::number(secsOf(c.time))}}));
    }
}

} // namespace
