/*
 * Keeps the terminal's settings, chime schedule, sound list and data update times in one SQLite
 * file. Single statements go through the DB object, while methods that write a list or a pair of
 * rows use one DBTransaction::run. The updatable methods compare a row's update_time with the
 * server's; setParam, setDownloaded and setChimeValue write that time in Velto mode, and the next
 * comparison reads it. Chime rows are mostly found by a rowid worked out from their name, so the
 * order of the rows in that table must not change.
 */
#include "DBSetting.h"

#include "DB.h"
#include "DBTransaction.h"
#include "HxClock.h"
#include "HxRoot.h"
#include "MyDebug.h"
#include "XSystem.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>

namespace
{

const QString File = QStringLiteral("../DB/setting.db");

// Decides whether a write also fills update_time. setSettings, setDownloaded and setChime ask once
// before their transaction, so that all their rows use the same form of statement.
bool veltoMode()
{
    return XSystem::mode() == XSystem::Velto;
}

int nowSecs()
{
    return int(HxClock::currentSecs());
}

// Writes `value` (and, in Velto mode, `update_time`) of the row whose key
// column equals key. `column` is one of our own fixed column names.
bool writeValue(const QString& column, const QString& key, int value, int updateTime)
{
    QString sql;
    QVariantList values;
    if (veltoMode()) {
        // A column name cannot be bound as a parameter, so it is put into the text, while value,
        // time and key stay bound. The order of `values` has to follow the order of the question
        // marks.
        sql = QStringLiteral("UPDATE setting SET value = ?, update_time = ? WHERE %1 = ?")
                  .arg(column);
        values << value << updateTime << key;
    } else {
        sql = QStringLiteral("UPDATE setting SET value = ? WHERE %1 = ?").arg(column);
        values << value << key;
    }
    QList<QVariant> unused;
    return DB::getInstance()->execQueryBase(File, sql, values, &unused);
}

// The update check's decision on a row's stored time, with its log lines.
bool decideUpdate(bool found, int stored, int serverTime)
{
    // A row that could not be read counts as needing no update, so the caller leaves the stored
    // value alone.
    if (!found) {
        ERR_LOG << "更新日時 取得失敗";
        return false;
    }
    // Equal times mean the value is already here: stored 100 against server 100 gives false,
    // against 101 true.
    if (stored < serverTime) {
        DBG_LOG << "設定更新 必要";
        return true;
    }
    DBG_LOG << "設定更新 不要";
    return false;
}

// Pads to at least two digits: 5 gives "05" and 12 stays "12". The sound and chime names are
// looked up in this padded form.
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The name has to end in two digits and a bracket, because gerChimeRowidToParam reads the slot
// from there. 月 and 5 give "時刻(月05)"; without the padding it would read "月5", which is no number,
// and fall back to slot 0.
QString chimeTimeName(const QString& day, int slot)
{
    return QStringLiteral("時刻(%1%2)").arg(day, twoDigits(slot));
}

QString chimeSoundName(const QString& day, int slot)
{
    return QStringLiteral("音源(%1%2)").arg(day, twoDigits(slot));
}

} // namespace

DBSetting::DBSetting(QObject* parent)
    : QObject(parent)
{
}

DBSetting::~DBSetting() = default;

bool DBSetting::execQuery(
    QString sql, const QVariantList& values, QString* a, QString* b, QString* c)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c);
}

bool DBSetting::execQuery(QString sql, const QVariantList& values, int* a, int* b, int* c)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c);
}

bool DBSetting::getSetting(QString jname, int* value)
{
    return execQuery(QStringLiteral("SELECT value FROM setting WHERE jname = ?"), {jname}, value);
}

bool DBSetting::getSetting(QString jname, int* value, int* min, int* max)
{
    // The outputs are filled in column order, so the SELECT list and the three pointers must be
    // kept in the same order.
    return execQuery(QStringLiteral("SELECT value, min, max FROM setting WHERE jname = ?"), {jname},
        value, min, max);
}

bool DBSetting::getSettingText(QString jname, QString* value)
{
    // The QString pointer selects the text overload of execQuery; the int version of the same
    // query is in getSetting.
    return execQuery(QStringLiteral("SELECT value FROM setting WHERE jname = ?"), {jname}, value);
}

int DBSetting::getParamJ(QString jname, int* value)
{
    // Turns the bool into the 0 and -1 result that the ParamJ methods share.
    return getSetting(jname, value) ? 0 : -1;
}

int DBSetting::getParamJ(QString jname, int* value, int* min, int* max)
{
    return getSetting(jname, value, min, max) ? 0 : -1;
}

bool DBSetting::setSetting(QString jname, int value)
{
    // In Velto mode the row gets the current time, so an older server value no longer passes
    // updatableParamJ: with 1000 stored, a server time of 900 gives false.
    return writeValue(QStringLiteral("jname"), jname, value, nowSecs());
}

bool DBSetting::setSettings(const QList<QPair<QString, int>>& rows)
{
    // Mode and time are read once, so all rows of the list get the same form of statement and the
    // same stamp.
    const bool velto = veltoMode();
    const int now = nowSecs();
    return DBTransaction::run(File, [&](QSqlQuery& q) {
        for (const auto& r : rows) {
            // SQLite counts a matched row as affected even when its value stays the same, so
            // writing an unchanged setting still gives 1. No match gives 0 and a jname held by two
            // rows gives 2; both end the batch with false.
            const bool ran = velto
                ? DBTransaction::exec(q,
                    QStringLiteral("UPDATE setting SET value = ?, update_time = ? WHERE jname = ?"),
                    {r.second, now, r.first})
                : DBTransaction::exec(q,
                    QStringLiteral("UPDATE setting SET value = ? WHERE jname = ?"),
                    {r.second, r.first});
            // A row that is not there was not written: the value is incomplete.
            if (!ran || q.numRowsAffected() != 1)
                return false;
        }
        return true;
    });
}

int DBSetting::setParamJ(QString jname, int value, int updateTime)
{
    // A time of zero or less stands for "not given" and is replaced by the current time. Outside
    // Velto mode the time is not written at all.
    return writeValue(
               QStringLiteral("jname"), jname, value, updateTime > 0 ? updateTime : nowSecs())
        ? 0
        : -1;
}

bool DBSetting::deleteTokeiMenu()
{
    QList<QVariant> unused;
    // Matches every row whose jname begins with the menu text, which is why the same text is bound
    // twice: once for its length and once for the comparison. The rows stay and only their value
    // becomes -1.
    return DB::getInstance()->execQueryBase(File,
        QStringLiteral("UPDATE setting SET value = -1 WHERE substr(jname, 1, length(?)) = ?"),
        {QStringLiteral("時計画面メニュー"), QStringLiteral("時計画面メニュー")}, &unused);
}

bool DBSetting::setParam(QString item, int* value, int* updateTime)
{
    if (!value)
        return false;
    // Rows the services do not know share the empty key; an empty key from a
    // download must not overwrite all of them at once.
    if (item.isEmpty())
        return true;
    // Only a null pointer means "use the current time" here; a zero that is pointed to is stored
    // as it is, unlike in setParamJ.
    return writeValue(QStringLiteral("item"), item, *value, updateTime ? *updateTime : nowSecs());
}

bool DBSetting::setDownloaded(const QList<Downloaded>& values)
{
    // One mode and one fallback time serve the whole download, so values that came without a time
    // of their own all get the same stamp.
    const bool velto = veltoMode();
    const int now = nowSecs();
    return DBTransaction::run(File, [&](QSqlQuery& q) {
        for (const Downloaded& d : values) {
            const int time = d.updateTime > 0 ? d.updateTime : now;
            QString table = QStringLiteral("setting");
            QString where;
            QVariant key = d.key;
            // Each target sets the condition, and Chime also changes the table and the key. The
            // `continue` for an empty item key belongs to the outer loop: that value is skipped,
            // and the rest of the download goes on.
            switch (d.target) {
            case Downloaded::ItemKey:
                // Rows the services do not know share the empty key.
                if (d.key.isEmpty())
                    continue;
                where = QStringLiteral("item = ?");
                break;
            case Downloaded::JapaneseName:
                where = QStringLiteral("jname = ?");
                break;
            case Downloaded::Chime:
                table = QStringLiteral("chime");
                where = QStringLiteral("rowid = ?");
                // Chime names are turned into a number here because the condition compares rowids,
                // so the key is bound as an int and not as text.
                key = gerChimeRowidToParam(d.key);
                break;
            }
            // Table and condition come from the constants chosen above; nothing from the download
            // gets into the SQL text. Unlike setSettings, this loop does not check the affected
            // rows, so a key without a row does not stop the batch.
            const QString sql = velto
                ? QStringLiteral("UPDATE %1 SET value = ?, update_time = ? WHERE %2")
                      .arg(table, where)
                : QStringLiteral("UPDATE %1 SET value = ? WHERE %2").arg(table, where);
            // Velto mode has three question marks and the other mode two, so this list must change
            // together with the statement above.
            const QVariantList bound
                = velto ? QVariantList{d.value, time, key} : QVariantList{d.value, key};
            if (!DBTransaction::exec(q, sql, bound))
                return false;
        }
        return true;
    });
}

bool DBSetting::updatable(const QString& column, const QString& key, int serverTime)
{
    int stored = 0;
    // An empty key ends the test before the query runs. Many rows can share the empty item key,
    // and the time of one of them would say nothing about the value in question.
    const bool found = !key.isEmpty()
        && execQuery(QStringLiteral("SELECT update_time FROM setting WHERE %1 = ?").arg(column),
            {key}, &stored);
    return decideUpdate(found, stored, serverTime);
}

bool DBSetting::updatableParam(QString item, int serverTime)
{
    return updatable(QStringLiteral("item"), item, serverTime);
}

bool DBSetting::updatableParamJ(QString jname, int serverTime)
{
    return updatable(QStringLiteral("jname"), jname, serverTime);
}

// Keys that getParamAll leaves out of its result in every mode. The comparison is exact and
// case-sensitive, so an entry must be spelled like the `item` column. The list is built on the
// first call and then shared by reference.
const QStringList& DBSetting::localItems()
{
    static const QStringList items = {
        QStringLiteral("bento_uketsuke_jikantai0_start"),
        QStringLiteral("bento_uketsuke_jikantai0_end"),
        QStringLiteral("bento_uketsuke_jikantai1_start"),
        QStringLiteral("bento_uketsuke_jikantai1_end"),
        QStringLiteral("bento_uketsuke_jikantai2_start"),
        QStringLiteral("bento_uketsuke_jikantai2_end"),
        QStringLiteral("bento_uketsuke_jikantai3_start"),
        QStringLiteral("bento_uketsuke_jikantai3_end"),
        QStringLiteral("bento_uketsuke_nissuu"),
        QStringLiteral("shimekirimae_data_soushin"),
        QStringLiteral("shokken_insatsu"),
        QStringLiteral("pair_print"),
        QStringLiteral("shokken_youshigire"),
        QStringLiteral("modem_method"),
        QStringLiteral("modem_time_start"),
        QStringLiteral("modem_time_end"),
        QStringLiteral("ntp_use"),
        QStringLiteral("ntp_server0"),
        QStringLiteral("ntp_server1"),
        QStringLiteral("ntp_server2"),
        QStringLiteral("ntp_server3"),
        QStringLiteral("ntp_time"),
        QStringLiteral("port_number"),
        QStringLiteral("start_sec"),
        QStringLiteral("cycle_sec"),
        QStringLiteral("kojin_dakoku_shoukai"),
        QStringLiteral("kojin_dakoku_insatsu"),
        QStringLiteral("unserviced_start"),
        QStringLiteral("unserviced_end"),
        QStringLiteral("modem_method_kirikae"),
    };
    return items;
}

// Further keys that getParamAll leaves out, but only when its `velto` argument is true; otherwise
// these rows are copied like any other.
const QStringList& DBSetting::veltoLocalItems()
{
    static const QStringList items = {
        QStringLiteral("shukkin_higawari"),
        QStringLiteral("taikin_higawari"),
        QStringLiteral("gaishutsu_sainyuu_higawari"),
        QStringLiteral("jiyuu_higawari"),
        QStringLiteral("kousuu_kanri"),
        QStringLiteral("kojin_todokede"),
        QStringLiteral("kojin_kinmu_shoukai"),
        QStringLiteral("kojin_jisseki_shoukai"),
        QStringLiteral("hibetsu_kinmu_shoukai"),
        QStringLiteral("hibetsu_error_shoukai"),
        QStringLiteral("data_shoukai_nissuu"),
        QStringLiteral("shuusei_data_nyuuryoku_hanni"),
        QStringLiteral("kojin_kinmu_insatsu"),
        QStringLiteral("hibetsu_kinmu_insatsu"),
        QStringLiteral("hibetsu_error_insatsu"),
        QStringLiteral("jikoku_shuusei"),
        QStringLiteral("jikoku_shuusei_need_card"),
        QStringLiteral("shuttaikin_hanni"),
    };
    return items;
}

// Copies settings, and in Velto mode the chime rows after them, into arrays owned by the caller,
// each with space for at least `room` entries. `updateTimes` may be null. The number of entries
// copied is not returned; the result is 0 only if every query ran and at least one entry was
// copied.
int DBSetting::getParamAll(QString* items, int* values, int* updateTimes, int room, bool velto)
{
    if (!items || !values || room <= 0)
        return -1;
    int count = 0;
    bool failed = false;
    {
        // One consistent state of the file across both queries.
        DBSession session(File);
        if (!session.isOpen()) {
            ERR_LOG << "DB open NG";
            failed = true;
        } else {
            // Both loops store through this lambda, so `count` runs on from the settings into the
            // chimes. The test against `room` comes before any write and keeps the index inside
            // the arrays; rows beyond it are read but not stored.
            auto append = [&](const QString& key, const QVariant& v, const QVariant& t) {
                if (count >= room)
                    return;
                items[count] = key;
                values[count] = DB::toInt(v);
                if (updateTimes)
                    updateTimes[count] = DB::toInt(t);
                ++count;
            };
            QSqlQuery q(session.db());
            if (!DBTransaction::exec(
                    q, QStringLiteral("SELECT item, value, update_time FROM setting"))) {
                ERR_LOG << "DB query exec NG";
                failed = true;
            } else {
                while (q.next()) {
                    const QString key = q.value(0).toString();
                    // Rows with an empty key have no name to be sent under, so they are dropped
                    // together with the local items.
                    if (key.isEmpty() || localItems().contains(key)
                        || (velto && veltoLocalItems().contains(key)))
                        continue;
                    append(key, q.value(1), q.value(2));
                }
            }
            // This part also runs when the settings query failed; `failed` keeps its value, and
            // the result is -1 even if chimes were copied.
            if (velto) {
                QSqlQuery c(session.db());
                if (!DBTransaction::exec(
                        c, QStringLiteral("SELECT jname, value, update_time FROM chime"))) {
                    ERR_LOG << "DB query exec NG";
                    failed = true;
                } else {
                    while (c.next()) {
                        const QString name = c.value(0).toString();
                        if (!name.isEmpty())
                            append(name, c.value(1), c.value(2));
                    }
                }
            }
        }
    }
    DBG_LOG << "DB close path";
    // A failed query makes the upload incomplete: report it, whatever was copied.
    return (failed || count == 0) ? -1 : 0;
}

int DBSetting::getParamAllForVelto(QString* items, int* values, int* updateTimes, int room)
{
    return getParamAll(items, values, updateTimes, room, veltoMode());
}

int DBSetting::getParamAllForCloud(QString* items, int* values, int room)
{
    // The null pointer leaves out the times only. Which rows are copied still depends on the mode,
    // as in getParamAllForVelto.
    return getParamAll(items, values, nullptr, room, veltoMode());
}

bool DBSetting::getKeyType(QString name, QString* keytype)
{
    return execQuery(QStringLiteral("SELECT keytype FROM manual WHERE name = ?"), {name}, keytype);
}

bool DBSetting::getManualAndSetting(QString name, QString* keytype, QString* value)
{
    // The LEFT JOIN keeps a manual entry that has no setting of the same name: the row is still
    // returned, with NULL as its value. The match is on manual.name, whereas getManual looks rows
    // up by manual.jname.
    return execQuery(QStringLiteral("SELECT manual.keytype, setting.value FROM manual "
                                    "LEFT JOIN setting ON setting.jname = manual.name "
                                    "WHERE manual.name = ?"),
        {name}, keytype, value);
}

bool DBSetting::getManual(QString jname, QString* report, QString* method, QString* keytype)
{
    return execQuery(QStringLiteral("SELECT report, method, keytype FROM manual WHERE jname = ?"),
        {jname}, report, method, keytype);
}

bool DBSetting::getSoundName(int n, QString* name)
{
    // The row name is the prefix plus the padded number, so 3 looks up "音源名03"; getSoundPath finds
    // the matching file under "音源パス03".
    return execQuery(QStringLiteral("SELECT value FROM sound WHERE jname = ?"),
        {QStringLiteral("音源名") + twoDigits(n)}, name);
}

bool DBSetting::getSoundPath(int n, QString* path)
{
    return execQuery(QStringLiteral("SELECT value FROM sound WHERE jname = ?"),
        {QStringLiteral("音源パス") + twoDigits(n)}, path);
}

bool DBSetting::initSound()
{
    QList<QVariant> unused;
    // Without a WHERE clause this resets every sound at once, each row from its own `init` column.
    return DB::getInstance()->execQueryBase(
        File, QStringLiteral("UPDATE sound SET value = init"), {}, &unused);
}

// Works out the rowid of a chime row from either of two name forms: the ASCII one containing
// "chime_" and the Japanese one built by chimeTimeName and chimeSoundName. It looks for three
// parts: kind (1 time, 2 sound), entry and day group (0 every day, 1 to 7 Sunday to Saturday). A
// part it cannot find keeps its default, so a number comes back for any name and the caller has to
// pass a proper one.
int DBSetting::gerChimeRowidToParam(QString name)
{
    int kind = 1;
    int entry = 0;
    int group = 0;
    if (name.contains(QLatin1String("chime_"))) {
        kind = name.contains(QLatin1String("_sound")) ? 2 : 1;
        const int index = name.indexOf(QLatin1String("_index"));
        if (index >= 0) {
            // The number starts after the six characters of "_index" and ends at the last
            // underscore, so "chime_wday0_index3_sound" gives 3. If no underscore follows the
            // number, the last one is that of "_index" itself, which lies before `from`, and the
            // number runs to the end of the name.
            const int from = index + 6;
            const int last = name.lastIndexOf(QLatin1Char('_'));
            const int to = last >= from ? last : name.size();
            entry = name.mid(from, to - from).toInt();
        }
        if (!name.contains(QLatin1String("_everyday_"))) {
            // Day 0 becomes group 1, because group 0 is the everyday schedule. A name with neither
            // an everyday nor a weekday part also stays in group 0.
            for (int d = 0; d < 7; ++d) {
                if (name.contains(QStringLiteral("_wday%1_").arg(d))) {
                    group = d + 1;
                    break;
                }
            }
        }
    } else {
        kind = name.contains(QStringLiteral("音源")) ? 2 : 1;
        // Takes the two characters before the closing bracket: "時刻(月05)" has seven characters, and
        // the two from index 4 are "05".
        if (name.size() >= 3)
            entry = name.mid(name.size() - 3, 2).toInt();
        // "毎日" first: it contains "日" as well.
        if (!name.contains(QStringLiteral("毎日"))) {
            // The position in this string gives the group, 日 being 1 and 土 being 7. The order has
            // to agree with _wday0_ to _wday6_ above, or the two name forms would lead to
            // different rows.
            const QString days = QStringLiteral("日月火水木金土");
            for (int d = 0; d < days.size(); ++d) {
                if (name.contains(days.at(d))) {
                    group = d + 1;
                    break;
                }
            }
        }
    }
    // Each day group takes 20 entries of two rows, time first and sound second. Monday's slot 5
    // has its time at 1 + 2 * (5 + 20 * 2) = 91 and its sound at 92; the last row, Saturday's slot
    // 19 sound, is 2 + 2 * (19 + 140) = 320.
    return kind + 2 * (entry + 20 * group);
}

bool DBSetting::getChimeSound(QString day, int slot, QString* sound)
{
    return execQuery(QStringLiteral("SELECT IFNULL(value, -1) FROM chime WHERE rowid = ?"),
        {gerChimeRowidToParam(chimeSoundName(day, slot))}, sound);
}

// Gives the time only for a chime that can be played: the sound number must be set, it must have a
// path and the file must exist. The time is read last, so `minutes` is not touched when one of
// these checks fails. getChimeEntry reads the same slot without them.
bool DBSetting::getChimeTime(QString day, int slot, int* minutes)
{
    QString sound;
    if (!getChimeSound(day, slot, &sound)) {
        ERR_LOG << "音源番号が参照できない ";
        return false;
    }
    const int number = DB::toInt(sound);
    // -1 marks a slot without a sound. That is a normal state of the schedule, so it gives false
    // without an error line.
    if (number < 0)
        return false;
    QString path;
    if (!getSoundPath(number, &path)) {
        ERR_LOG << "音源パスが参照できない " << sound;
        return false;
    }
    // The stored path goes through hxPath before the test, while the log line shows it as stored.
    if (!QFileInfo(hxPath(path)).isFile()) {
        ERR_LOG << "音源ファイルが見つからない " << path;
        return false;
    }
    return execQuery(QStringLiteral("SELECT IFNULL(value, -1) FROM chime WHERE rowid = ?"),
        {gerChimeRowidToParam(chimeTimeName(day, slot))}, minutes);
}

// The value is a QVariant because setChimeTime passes an int and setChimeValue a string. The time
// is used in Velto mode only.
bool DBSetting::writeChime(int rowid, const QVariant& value, int updateTime)
{
    QList<QVariant> unused;
    if (veltoMode())
        return DB::getInstance()->execQueryBase(File,
            QStringLiteral("UPDATE chime SET value = ?, update_time = ? WHERE rowid = ?"),
            {value, updateTime, rowid}, &unused);
    return DB::getInstance()->execQueryBase(File,
        QStringLiteral("UPDATE chime SET value = ? WHERE rowid = ?"), {value, rowid}, &unused);
}

bool DBSetting::setChimeTime(QString day, int slot, int minutes)
{
    // An edit on the terminal is stamped in Velto mode like every other
    // write, or the next download would take the entry back.
    return writeChime(gerChimeRowidToParam(chimeTimeName(day, slot)), minutes, nowSecs());
}

bool DBSetting::setChimeSound(QString day, int slot, int sound)
{
    QList<QVariant> unused;
    // This write finds its row by jname and not by rowid, so the name built here must equal the
    // stored one character for character, padding and brackets included.
    const QString name = chimeSoundName(day, slot);
    if (veltoMode())
        return DB::getInstance()->execQueryBase(File,
            QStringLiteral("UPDATE chime SET value = ?, update_time = ? WHERE jname = ?"),
            {sound, nowSecs(), name}, &unused);
    return DB::getInstance()->execQueryBase(
        File, QStringLiteral("UPDATE chime SET value = ? WHERE jname = ?"), {sound, name}, &unused);
}

bool DBSetting::setChime(QString day, int slot, int minutes, int sound)
{
    // The rowid arithmetic would put another day's entry behind a slot or a
    // day the schedule does not have.
    static const QStringList days
        = {QStringLiteral("毎日"), QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火"),
            QStringLiteral("水"), QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土")};
    // Slot 20 of 毎日 would give 1 + 2 * 20 = 41, which is the time row of Sunday's slot 0.
    if (slot < 0 || slot > 19 || !days.contains(day))
        return false;
    const bool stamped = veltoMode();
    const int now = nowSecs();
    const QString update = stamped
        ? QStringLiteral("UPDATE chime SET value = ?, update_time = ? WHERE rowid = ?")
        : QStringLiteral("UPDATE chime SET value = ? WHERE rowid = ?");
    // Time and sound form one entry, so both rows are written in the same transaction and a
    // failure of either makes the call return false.
    const struct {
        QString name;
        int value;
    } rows[] = {{chimeTimeName(day, slot), minutes}, {chimeSoundName(day, slot), sound}};
    return DBTransaction::run(File, [&](QSqlQuery& q) {
        for (const auto& r : rows) {
            const int rowid = gerChimeRowidToParam(r.name);
            const QVariantList values
                = stamped ? QVariantList{r.value, now, rowid} : QVariantList{r.value, rowid};
            // A row that is not there would be stored as nothing.
            if (!DBTransaction::exec(q, update, values) || q.numRowsAffected() != 1)
                return false;
        }
        return true;
    });
}

bool DBSetting::getChimeEntry(QString day, int slot, int* minutes, int* sound)
{
    // Both halves are read into locals first, so the caller's variables change only when both
    // queries succeed.
    int time = -1;
    int number = -1;
    // NULLIF turns an empty string into NULL and IFNULL turns NULL into -1, so both kinds of unset
    // row read as -1.
    const QString select
        = QStringLiteral("SELECT IFNULL(NULLIF(value, ''), -1) FROM chime WHERE rowid = ?");
    if (!execQuery(select, {gerChimeRowidToParam(chimeTimeName(day, slot))}, &time)
        || !execQuery(select, {gerChimeRowidToParam(chimeSoundName(day, slot))}, &number))
        return false;
    *minutes = time;
    *sound = number;
    return true;
}

bool DBSetting::deleteChime(QString day, int slot)
{
    // The rows are kept and set to -1, the mark for unset. Removing them would take away the
    // rowids that the other chime methods compute.
    return setChime(day, slot, -1, -1);
}

bool DBSetting::setChimeTable(QString day, DBSetting::ChimeTable* entries, int count)
{
    // A null array is accepted when the count is zero or less; the loop then does nothing and the
    // callback returns true.
    if (count > 0 && !entries)
        return false;
    const QString update = QStringLiteral("UPDATE chime SET value = ? WHERE rowid = ?");
    // All entries share one transaction, and the first statement that fails ends the loop. Slots
    // that are not in `entries` keep their old values.
    return DBTransaction::run(File, [&](QSqlQuery& q) {
        for (int i = 0; i < count; ++i) {
            const ChimeTable& e = entries[i];
            const struct {
                QString name;
                int value;
            } rows[]
                = {{chimeTimeName(day, e.slot), e.time}, {chimeSoundName(day, e.slot), e.sound}};
            for (const auto& r : rows)
                if (!DBTransaction::exec(q, update, {r.value, gerChimeRowidToParam(r.name)}))
                    return false;
        }
        return true;
    });
}

bool DBSetting::updatableChime(QString name, int serverTime)
{
    int stored = 0;
    // A row that has never been stamped reads as 0, so any positive server time asks for an
    // update.
    const bool found
        = execQuery(QStringLiteral("SELECT IFNULL(update_time, 0) FROM chime WHERE rowid = ?"),
            {gerChimeRowidToParam(name)}, &stored);
    return decideUpdate(found, stored, serverTime);
}

bool DBSetting::setChimeValue(QString name, QString value, int updateTime)
{
    // The value is stored as the string received, and a time of zero or less is replaced by the
    // current one.
    return writeChime(gerChimeRowidToParam(name), value, updateTime > 0 ? updateTime : nowSecs());
}

bool DBSetting::getChimeCount(int* count)
{
    // Counts slots by their sound rows alone, those whose jname begins with 音源, so a slot with
    // only a time is not counted. The test for an empty string is separate because SQLite ranks
    // text above numbers.
    return execQuery(QStringLiteral("SELECT COUNT(*) FROM chime WHERE substr(jname, 1, 2) = ? "
                                    "AND value IS NOT NULL AND value <> '' AND value > -1"),
        {QStringLiteral("音源")}, count);
}

int DBSetting::getChimeCount()
{
    // Unset rows hold -1; counting them would report a full schedule for an
    // import that brought no chime at all.
    int rows = 0;
    if (!execQuery(QStringLiteral("SELECT COUNT(*) FROM chime "
                                  "WHERE value IS NOT NULL AND value <> '' AND value > -1"),
            {}, &rows))
        return 0;
    // Time and sound rows were counted together, so two rows make one chime. The division rounds
    // down: three full entries and a lone time are 7 rows and give 3.
    return rows / 2;
}

bool DBSetting::getDataUpdate(int kind, int* count, int* updateTime)
{
    return execQuery(
        QStringLiteral("SELECT count, update_time FROM data_update WHERE kind_num = ?"), {kind},
        count, updateTime);
}

bool DBSetting::setDataUpdate(int kind, int count, int updateTime)
{
    QList<QVariant> unused;
    // The bound values follow the statement, with the time before the count, not the order of the
    // parameters.
    return DB::getInstance()->execQueryBase(File,
        QStringLiteral("UPDATE data_update SET update_time = ?, count = ? WHERE kind_num = ?"),
        {updateTime, count, kind}, &unused);
}

bool DBSetting::getTsushin(QString jname, int* updatedTime)
{
    return execQuery(
        QStringLiteral("SELECT updated_time FROM tsushin WHERE jname = ?"), {jname}, updatedTime);
}

bool DBSetting::setTsushin(QString jname, int updatedTime)
{
    QList<QVariant> unused;
    return DB::getInstance()->execQueryBase(File,
        QStringLiteral("UPDATE tsushin SET updated_time = ? WHERE jname = ?"), {updatedTime, jname},
        &unused);
}

bool DBSetting::getUniqueInfo(QString* uniqueKey, QString* servUrl)
{
    // The fixed order keeps the same row first if the table holds more than one.
    return execQuery(QStringLiteral("SELECT unique_key, serv_url FROM info ORDER BY rowid"), {},
        uniqueKey, servUrl);
}
