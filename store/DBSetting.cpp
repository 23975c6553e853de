#include "DBSetting.h"

#include "DB.h"
#include "HxClock.h"
#include "MyDebug.h"
#include "XSystem.h"

#include <QSqlQuery>
#include <QStringList>

namespace
{

const QString File = QStringLiteral("../DB/setting.db");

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
    return execQuery(QStringLiteral("SELECT value, min, max FROM setting WHERE jname = ?"), {jname},
        value, min, max);
}

bool DBSetting::getSettingText(QString jname, QString* value)
{
    return execQuery(QStringLiteral("SELECT value FROM setting WHERE jname = ?"), {jname}, value);
}

int DBSetting::getParamJ(QString jname, int* value)
{
    return getSetting(jname, value) ? 0 : -1;
}

int DBSetting::getParamJ(QString jname, int* value, int* min, int* max)
{
    return getSetting(jname, value, min, max) ? 0 : -1;
}

bool DBSetting::setSetting(QString jname, int value)
{
    return writeValue(QStringLiteral("jname"), jname, value, nowSecs());
}

int DBSetting::setParamJ(QString jname, int value, int updateTime)
{
    return writeValue(
               QStringLiteral("jname"), jname, value, updateTime > 0 ? updateTime : nowSecs())
        ? 0
        : -1;
}

bool DBSetting::deleteTokeiMenu()
{
    QList<QVariant> unused;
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
    return writeValue(QStringLiteral("item"), item, *value, updateTime ? *updateTime : nowSecs());
}

bool DBSetting::updatable(const QString& column, const QString& key, int serverTime)
{
    int stored = 0;
    if (key.isEmpty()
        || !execQuery(QStringLiteral("SELECT update_time FROM setting WHERE %1 = ?").arg(column),
            {key}, &stored)) {
        ERR_LOG << "更新日時 取得失敗";
        return false;
    }
    if (stored < serverTime) {
        DBG_LOG << "設定更新 必要";
        return true;
    }
    DBG_LOG << "設定更新 不要";
    return false;
}

bool DBSetting::updatableParam(QString item, int serverTime)
{
    return updatable(QStringLiteral("item"), item, serverTime);
}

bool DBSetting::updatableParamJ(QString jname, int serverTime)
{
    return updatable(QStringLiteral("jname"), jname, serverTime);
}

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
            if (!q.exec(QStringLiteral("SELECT item, value, update_time FROM setting"))) {
                ERR_LOG << "DB query exec NG";
                failed = true;
            } else {
                while (q.next()) {
                    const QString key = q.value(0).toString();
                    if (key.isEmpty() || localItems().contains(key)
                        || (velto && veltoLocalItems().contains(key)))
                        continue;
                    append(key, q.value(1), q.value(2));
                }
            }
            if (velto) {
                QSqlQuery c(session.db());
                if (!c.exec(QStringLiteral("SELECT jname, value, update_time FROM chime"))) {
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
    return getParamAll(items, values, nullptr, room, veltoMode());
}

bool DBSetting::getKeyType(QString name, QString* keytype)
{
    return execQuery(QStringLiteral("SELECT keytype FROM manual WHERE name = ?"), {name}, keytype);
}

bool DBSetting::getManualAndSetting(QString name, QString* keytype, QString* value)
{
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
