#include "DBDakoku.h"

#include "DB.h"
#include "DBSetting.h"
#include "DBTransaction.h"
#include "HxClock.h"
#include "MyDebug.h"
#include "XSystem.h"

#include <QSqlQuery>
#include <algorithm>

namespace
{

const QString File = QStringLiteral("../DB/dakoku.db");
const QString MasterFile = QStringLiteral("../DB/master.db");

// Fixed fragments of our own statements.
const char* const Live = "flag IN (' ', 'A', 'S')";
const char* const ClockInMatch
    = "(kubun IN (1, 11, 800) OR kubun BETWEEN 901 AND 999 OR kubun BETWEEN 9001 AND 9999)";
const char* const ClockOutMatch = "kubun IN (102, 112, 114, 800, 900)";
const char* const ClockScan = "(kubun IN (1, 11, 102, 112, 114, 800, 900) OR kubun BETWEEN 901 AND "
                              "999 OR kubun BETWEEN 9001 AND 9999)";
const char* const LatestClockIn
    = "(kubun IN (1, 11, 302, 800) OR kubun BETWEEN 901 AND 999 OR kubun BETWEEN 9001 AND 9999)";
const char* const OutIn = "kubun IN (103, 4, 121, 22, 123, 24, 125, 26)";
const char* const BatchColumns = "user_id, date, stamptime, kubun, flag, rowid";
const char* const ListColumns = "user_id, date, stamptime, kubun, flag";
const char* const RecordColumns = "user_id, date, stamptime, kubun, flag, send";
const char* const InsertRow = "INSERT INTO dakoku (user_id, insert_datetime, date, stamptime, "
                              "kubun, flag, send) VALUES (?, ?, ?, ?, ?, ?, 0)";

const QString DoubleStampSetting = QStringLiteral("二重打刻有効秒数");
const QString DoubleReasonSetting = QStringLiteral("二重事由有効秒数");

qint64 nowSecs()
{
    return HxClock::currentSecs();
}

bool inRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

bool isReason(int kind)
{
    return inRange(kind, 2001, 2999);
}

int kindOf(float kind)
{
    return qRound(kind);
}

// A setting in seconds; one that cannot be read counts as 0.
int secondsSetting(const QString& jname)
{
    int v = 0;
    DBSetting::getSetting(jname, &v);
    return v;
}

// The upload hold-back of Velto mode: rows stored before this time can no
// longer be cancelled as double stamps.
qint64 oldEnoughBefore()
{
    const int hold
        = std::max(secondsSetting(DoubleStampSetting), secondsSetting(DoubleReasonSetting));
    return nowSecs() - hold;
}

QString placeholders(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

QVariantList variants(const QList<int>& ids)
{
    QVariantList values;
    for (int id : ids)
        values << id;
    return values;
}

DBDakoku::Dakoku recordOf(const QStringList& row)
{
    DBDakoku::Dakoku d;
    d.user_id = row.value(0);
    d.date = row.value(1);
    d.stamptime = row.value(2);
    d.kubun = DB::toInt(row.value(3));
    d.flag = row.value(4);
    d.send = DB::toInt(row.value(5));
    return d;
}

QString pickOrder(DBDakoku::PickOrder pick)
{
    // All candidates share one stamp time; the insert order settles the rest.
    return pick == DBDakoku::PickLast
        ? QStringLiteral("ORDER BY stamptime DESC, insert_datetime DESC, rowid DESC")
        : QStringLiteral("ORDER BY stamptime ASC, insert_datetime ASC, rowid ASC");
}

// The master file is only read beside the stamps.
bool attachMaster(QSqlDatabase& db)
{
    return DBTransaction::attach(
        db, MasterFile, QStringLiteral("dbmaster"), DBTransaction::ReadOnly);
}

struct NewRow {
    int kind;
    uint date;
};

} // namespace

DBDakoku::DBDakoku(QObject* parent)
    : QObject(parent)
{
}

DBDakoku::~DBDakoku() = default;

bool DBDakoku::execQuery(
    const QString& sql, const QVariantList& values, QString* a, QString* b, QString* c, QString* d)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c, d);
}

bool DBDakoku::execQuery(const QString& sql, const QVariantList& values, int* a, int* b, int* c)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c);
}

bool DBDakoku::selectQuery(const QString& sql, const QVariantList& values, QList<QStringList>* rows)
{
    return DB::getInstance()->selectQueryBase(File, sql, values, rows);
}

// --- Storing and cancelling ----------------------------------------------------

uint DBDakoku::toDakokuDate(QDateTime stamp, int kind)
{
    const QDateTime local = stamp.toLocalTime();
    const QDateTime midnight(local.date(), QTime(0, 0), Qt::LocalTime);
    const QDateTime dayBefore(local.date().addDays(-1), QTime(0, 0), Qt::LocalTime);
    if (XSystem::mode() == XSystem::Velto)
        return uint(midnight.toSecsSinceEpoch());

    QString setting;
    if (kind == 1 || kind == 11 || kind == 302 || inRange(kind, 4000, 4999)
        || inRange(kind, 901, 999) || inRange(kind, 9001, 9999))
        setting = QStringLiteral("出勤日替時刻");
    else if (kind == 102 || kind == 112 || kind == 303 || kind == 900 || inRange(kind, 7000, 7999))
        setting = QStringLiteral("退勤日替時刻");
    else if (kind == 4 || kind == 103)
        setting = QStringLiteral("外出再入日替時刻");
    else if (inRange(kind, 2000, 2999))
        setting = QStringLiteral("事由日替時刻");

    int minutes = 0;
    if (setting.isEmpty()) {
        DBG_LOG << "日替わりなし kubun:" << kind;
    } else if (!DBSetting::getSetting(setting, &minutes)) {
        ERR_LOG << "## クリティカル ##日替わり設定時刻が取得できませんでした。";
        minutes = 0;
    }

    if (kind == 114)
        return uint(dayBefore.toSecsSinceEpoch());
    if (local.toSecsSinceEpoch() >= midnight.toSecsSinceEpoch() + qint64(minutes) * 60)
        return uint(midnight.toSecsSinceEpoch());
    return uint(dayBefore.toSecsSinceEpoch());
}

bool DBDakoku::setDakoku(int user, float kind, QDateTime stamp)
{
    return setDakokuBento(user, kind, stamp, QDateTime::fromSecsSinceEpoch(nowSecs()));
}

bool DBDakoku::setDakokuBento(int user, float kind, QDateTime stamp, QDateTime insert)
{
    const int k = kindOf(kind);
    // The business date reads settings, so it is worked out before the
    // database lock is taken.
    const uint date = toDakokuDate(stamp, k);
    QList<QVariant> unused;
    return DB::getInstance()->execQueryBase(File, QLatin1String(InsertRow),
        {user, insert.toSecsSinceEpoch(), date, stamp.toSecsSinceEpoch(), k, QStringLiteral(" ")},
        &unused);
}

namespace
{

QString cancelStatement(bool reason)
{
    return QStringLiteral("UPDATE dakoku SET flag = 'D', send = 0 WHERE user_id = ? AND flag = ' ' "
                          "AND insert_datetime >= ? AND insert_datetime < ? AND ")
        + (reason ? QStringLiteral("kubun BETWEEN 2001 AND 2999")
                  : QStringLiteral("NOT (kubun BETWEEN 2001 AND 2999) AND "
                                   "NOT (kubun BETWEEN 501 AND 580)"));
}

} // namespace

bool DBDakoku::deleteDakokuLast(int user, bool reason)
{
    const int window = secondsSetting(reason ? DoubleReasonSetting : DoubleStampSetting);
    const qint64 now = nowSecs();
    QList<QVariant> unused;
    return DB::getInstance()->execQueryBase(
        File, cancelStatement(reason), {user, now - window, now}, &unused);
}

bool DBDakoku::setDakokuAttempt(int user, const QList<int>& kinds, QDateTime stamp)
{
    return setDakokuAttempt(user, kinds, stamp, QString(), QStringList());
}

bool DBDakoku::setDakokuAttempt(int user, const QList<int>& kinds, QDateTime stamp,
    const QString& name, const QStringList& kindNames)
{
    if (kinds.isEmpty())
        return false;
    // Settings and business dates first: they need the lock themselves.
    const qint64 now = nowSecs();
    bool ordinary = false, reason = false;
    QList<NewRow> rows;
    for (int k : kinds) {
        (isReason(k) ? reason : ordinary) = true;
        rows << NewRow{k, toDakokuDate(stamp, k)};
        if (inRange(k, 4000, 4999))
            rows << NewRow{1, toDakokuDate(stamp, 1)};
        else if (inRange(k, 7000, 7999))
            rows << NewRow{102, toDakokuDate(stamp, 102)};
    }
    const int ordinaryWindow = ordinary ? secondsSetting(DoubleStampSetting) : 0;
    const int reasonWindow = reason ? secondsSetting(DoubleReasonSetting) : 0;
    const qint64 stampSecs = stamp.toSecsSinceEpoch();

    return DBTransaction::run(File, [&](QSqlQuery& q) {
        if (ordinary
            && !DBTransaction::exec(q, cancelStatement(false), {user, now - ordinaryWindow, now}))
            return false;
        if (reason
            && !DBTransaction::exec(q, cancelStatement(true), {user, now - reasonWindow, now}))
            return false;
        for (const NewRow& r : rows)
            if (!DBTransaction::exec(q, QLatin1String(InsertRow),
                    {user, now, r.date, stampSecs, r.kind, QStringLiteral(" ")}))
                return false;
        for (const QString& kindName : kindNames)
            if (!DBTransaction::exec(q,
                    QStringLiteral("INSERT INTO latest (stamptime, name, kubun) VALUES (?, ?, ?)"),
                    {stampSecs, name, kindName}))
                return false;
        if (!kindNames.isEmpty()
            && !DBTransaction::exec(q,
                QStringLiteral("DELETE FROM latest WHERE stamptime <= (SELECT stamptime FROM "
                               "latest ORDER BY rowid DESC LIMIT 1 OFFSET 8)"),
                {}))
            return false;
        return true;
    });
}

// --- Upload ----------------------------------------------------------------------

namespace
{

// Within a transaction: reads up to `limit` unsent rows in upload order and
// marks them being sent. Rows and their ids are appended to the outputs.
bool takeUnsentRows(QSqlQuery& q, int limit, bool holdBack, qint64 before,
    QList<QStringList>* taken)
{
    QVariantList values;
    if (holdBack)
        values << before;
    values << limit;
    if (!DBTransaction::exec(q,
            QStringLiteral("SELECT %1 FROM dakoku WHERE send = 0 %2 "
                           "ORDER BY insert_datetime, rowid LIMIT ?")
                .arg(QLatin1String(BatchColumns),
                    holdBack ? QStringLiteral("AND insert_datetime < ?") : QString()),
            values))
        return false;
    QList<int> ids;
    while (q.next()) {
        QStringList r;
        for (int i = 0; i < 6; ++i)
            r << q.value(i).toString();
        ids << q.value(5).toInt();
        taken->append(r);
    }
    q.finish();
    if (ids.isEmpty())
        return true;
    // "+send": the rows are found by rowid; through the send index each
    // update would walk every unsent row.
    return DBTransaction::exec(q,
        QStringLiteral("UPDATE dakoku SET send = 1 WHERE +send = 0 AND rowid IN (%1)")
            .arg(placeholders(ids.size())),
        variants(ids));
}

} // namespace

bool DBDakoku::takeDakokuUnsend(QList<QStringList>* rows, int limit, UnsendBatch batch)
{
    const bool holdBack = batch == UnsendOldEnough;
    const qint64 before = holdBack ? oldEnoughBefore() : 0;
    QList<QStringList> taken;
    const bool ok = DBTransaction::run(File, [&](QSqlQuery& q) {
        return takeUnsentRows(q, limit, holdBack, before, &taken) && !taken.isEmpty();
    });
    if (!ok)
        return false;
    if (rows)
        rows->append(taken);
    return true;
}

bool DBDakoku::markSentAndTakeUnsend(
    const QList<int>& sent, QList<QStringList>* rows, int limit, UnsendBatch batch)
{
    const bool holdBack = batch == UnsendOldEnough;
    const qint64 before = holdBack ? oldEnoughBefore() : 0;
    QList<QStringList> taken;
    const bool ok = DBTransaction::run(File, [&](QSqlQuery& q) {
        if (!sent.isEmpty()
            && !DBTransaction::exec(q,
                QStringLiteral("UPDATE dakoku SET send = ? WHERE +send = 1 AND rowid IN (%1)")
                    .arg(placeholders(sent.size())),
                QVariantList{nowSecs()} + variants(sent)))
            return false;
        q.finish();
        return takeUnsentRows(q, limit, holdBack, before, &taken);
    });
    if (!ok)
        return false;
    if (rows)
        rows->append(taken);
    return true;
}

bool DBDakoku::setDakokuCloudSending(QList<int> rowids)
{
    if (rowids.isEmpty())
        return true;
    QList<QVariant> unused;
    return DB::getInstance()->execQueryBase(File,
        QStringLiteral("UPDATE dakoku SET send = 1 WHERE rowid IN (%1)")
            .arg(placeholders(rowids.size())),
        variants(rowids), &unused);
}

bool DBDakoku::setDakokuCloudSending(QString user, int stamp, QString kind)
{
    QList<QVariant> unused;
    return DB::getInstance()->execQueryBase(File,
        QStringLiteral("UPDATE dakoku SET send = 1 WHERE user_id = ? AND stamptime = ? "
                       "AND kubun = ?"),
        {user, stamp, kind}, &unused);
}

bool DBDakoku::setDakokuCloudSendSuccess()
{
    QList<QVariant> unused;
    return DB::getInstance()->execQueryBase(
        File, QStringLiteral("UPDATE dakoku SET send = ? WHERE send = 1"), {nowSecs()}, &unused);
}

bool DBDakoku::setDakokuCloudSendSuccess(QList<int> rowids)
{
    if (rowids.isEmpty())
        return true;
    QList<QVariant> unused;
    // Found by rowid, not through the send index (see takeDakokuUnsend).
    return DB::getInstance()->execQueryBase(File,
        QStringLiteral("UPDATE dakoku SET send = ? WHERE +send = 1 AND rowid IN (%1)")
            .arg(placeholders(rowids.size())),
        QVariantList{nowSecs()} + variants(rowids), &unused);
}

bool DBDakoku::resetDakokuCloudSendStatus()
{
    QList<QVariant> unused;
    return DB::getInstance()->execQueryBase(
        File, QStringLiteral("UPDATE dakoku SET send = 0 WHERE send = 1"), {}, &unused);
}

bool DBDakoku::trimDakokuSent(uint keep)
{
    QString oldestKept;
    if (!execQuery(QStringLiteral("SELECT min(insert_datetime) FROM (SELECT insert_datetime FROM "
                                  "dakoku ORDER BY insert_datetime DESC LIMIT ?)"),
            {qint64(keep)}, &oldestKept))
        return false;
    QList<QVariant> unused;
    return DB::getInstance()->execQueryBase(File,
        QStringLiteral("DELETE FROM dakoku WHERE send > 1 AND insert_datetime < ?"),
        {oldestKept.toLongLong()}, &unused);
}

bool DBDakoku::deleteAllDakoku()
{
    bool ok = true;
    for (const char* table : {"dakoku", "latest", "error_user"}) {
        QList<QVariant> unused;
        ok = DB::getInstance()->execQueryBase(
                 File, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)), {}, &unused)
            && ok;
    }
    return ok;
}

QString DBDakoku::toDakokuSendStamptime(QString date, QString stamp)
{
    const qint64 d = date.toLongLong();
    const quint32 diff = quint32(stamp.toLongLong() - d);
    return QDateTime::fromSecsSinceEpoch(d).toString(QStringLiteral("yyyyMMdd"))
        + QStringLiteral("%1%2%3")
              .arg(diff / 3600, 2, 10, QLatin1Char('0'))
              .arg(diff / 60 % 60, 2, 10, QLatin1Char('0'))
              .arg(diff % 60, 2, 10, QLatin1Char('0'));
}

// --- Recent stamps -----------------------------------------------------------------

bool DBDakoku::setDakokuLogLatest(QString name, QDateTime stamp, QString kindName)
{
    QList<QVariant> unused;
    if (!DB::getInstance()->execQueryBase(File,
            QStringLiteral("INSERT INTO latest (stamptime, name, kubun) VALUES (?, ?, ?)"),
            {stamp.toSecsSinceEpoch(), name, kindName}, &unused))
        return false;
    return DB::getInstance()->execQueryBase(File,
        QStringLiteral("DELETE FROM latest WHERE stamptime <= (SELECT stamptime FROM latest "
                       "ORDER BY rowid DESC LIMIT 1 OFFSET 8)"),
        {}, &unused);
}

bool DBDakoku::getDakokuLogLatest(QList<QStringList>* rows)
{
    return selectQuery(
        QStringLiteral("SELECT stamptime, name, kubun FROM latest ORDER BY rowid DESC LIMIT 8"), {},
        rows);
}

// --- Counts --------------------------------------------------------------------------

bool DBDakoku::getDakokuUnsentCount(uint* count)
{
    int n = 0;
    if (!execQuery(QStringLiteral("SELECT count(user_id) FROM dakoku WHERE send = 0"), {}, &n))
        return false;
    if (count)
        *count = uint(n);
    return true;
}

uint DBDakoku::getDakokuCount(bool unsentOnly)
{
    int n = 0;
    execQuery(unsentOnly ? QStringLiteral("SELECT count(*) FROM dakoku WHERE send = 0")
                         : QStringLiteral("SELECT count(*) FROM dakoku"),
        {}, &n);
    return uint(n);
}

bool DBDakoku::getDakokuCountMaxMin(int* count, QDateTime* min, QDateTime* max, CountTarget target)
{
    if (count)
        *count = 0;
    if (min)
        *min = QDateTime::fromSecsSinceEpoch(0);
    if (max)
        *max = QDateTime::fromSecsSinceEpoch(0);
    QString where;
    switch (target) {
    case CountAll:
        break;
    case CountUnsent:
        where = QStringLiteral(" WHERE send = 0 OR send IS NULL");
        break;
    case CountSent:
        where = QStringLiteral(" WHERE send > 0");
        break;
    }
    const QString sql = QStringLiteral("SELECT count(*), min(date), max(date) FROM dakoku") + where;
    QString n, lo, hi;
    if (!execQuery(sql, {}, &n, &lo, &hi)) {
        ERR_LOG << "打刻件数取得失敗：" << sql;
        return false;
    }
    if (count)
        *count = n.toInt();
    if (min)
        *min = QDateTime::fromSecsSinceEpoch(lo.toLongLong());
    if (max)
        *max = QDateTime::fromSecsSinceEpoch(hi.toLongLong());
    return true;
}

// --- Batches ---------------------------------------------------------------------------
// Rows stored in the same second keep their storing order, so successive
// pages of one resend see one order.

bool DBDakoku::getDakokuUnsend(QList<QStringList>* rows, int limit)
{
    return selectQuery(QStringLiteral("SELECT %1 FROM dakoku WHERE send = 0 "
                                      "ORDER BY insert_datetime, rowid LIMIT ?")
                           .arg(QLatin1String(BatchColumns)),
        {limit}, rows);
}

bool DBDakoku::getDakokuUnsend2(QList<QStringList>* rows, int limit)
{
    const qint64 before = oldEnoughBefore();
    return selectQuery(
        QStringLiteral("SELECT %1 FROM dakoku WHERE send = 0 AND insert_datetime < ? "
                       "ORDER BY insert_datetime, rowid LIMIT ?")
            .arg(QLatin1String(BatchColumns)),
        {before, limit}, rows);
}

bool DBDakoku::getDakokuAll(QList<QStringList>* rows, int limit, int offset)
{
    return selectQuery(
        QStringLiteral("SELECT %1 FROM dakoku ORDER BY insert_datetime, rowid LIMIT ? OFFSET ?")
            .arg(QLatin1String(BatchColumns)),
        {limit, offset}, rows);
}

bool DBDakoku::getDakokuAll2(QList<QStringList>* rows, int limit, int offset)
{
    const qint64 before = oldEnoughBefore();
    return selectQuery(QStringLiteral("SELECT %1 FROM dakoku WHERE insert_datetime < ? "
                                      "ORDER BY insert_datetime, rowid LIMIT ? OFFSET ?")
                           .arg(QLatin1String(BatchColumns)),
        {before, limit, offset}, rows);
}

bool DBDakoku::getDakokuPart2(
    QList<QStringList>* rows, QDateTime from, QDateTime to, int limit, int offset)
{
    const qint64 before = oldEnoughBefore();
    return selectQuery(QStringLiteral("SELECT %1 FROM dakoku WHERE insert_datetime < ? AND "
                                      "insert_datetime BETWEEN ? AND ? "
                                      "ORDER BY insert_datetime, rowid LIMIT ? OFFSET ?")
                           .arg(QLatin1String(BatchColumns)),
        {before, from.toSecsSinceEpoch(), to.toSecsSinceEpoch(), limit, offset}, rows);
}

// --- Inquiry lists ---------------------------------------------------------------------

bool DBDakoku::getDakokuList(QString user, QList<QStringList>* rows, int limit)
{
    return selectQuery(QStringLiteral("SELECT %1 FROM dakoku WHERE user_id = ? "
                                      "ORDER BY insert_datetime DESC, rowid DESC LIMIT ?")
                           .arg(QLatin1String(ListColumns)),
        {user, limit}, rows);
}

namespace
{

// One query over the stamp file with the master file attached as dbmaster.
// `verbose` writes the open, value and detach lines of the inquiry lists.
bool withMaster(const QString& sql, const QVariantList& values, QList<QStringList>* rows,
    bool verbose, int columns)
{
    DBSession session(File);
    if (!session.isOpen()) {
        if (verbose)
            DBG_LOG << "DB: open NG" << File;
        return false;
    }
    if (verbose)
        DBG_LOG << "DB: open OK";
    bool result = false;
    {
        if (!attachMaster(session.db()))
            return false;
        QSqlQuery q(session.db());
        if (DBTransaction::exec(q, sql, values)) {
            while (q.next()) {
                QStringList r;
                for (int i = 0; i < columns; ++i) {
                    const QString v = q.value(i).toString();
                    if (verbose)
                        DBG_LOG << "value[" << i << "]: " << v;
                    r << v;
                }
                if (rows)
                    rows->append(r);
                result = true;
            }
        }
        q.finish();
        if (verbose)
            DBG_LOG << QStringLiteral("DETACH DATABASE dbmaster");
        DBTransaction::detach(session.db(), QStringLiteral("dbmaster"));
    }
    return result;
}

} // namespace

bool DBDakoku::getDakokuList(QDateTime date, int group, QList<QStringList>* rows, int limit)
{
    QString sql
        = QStringLiteral("SELECT %1 FROM dakoku WHERE date = ?").arg(QLatin1String(ListColumns));
    QVariantList values{date.toSecsSinceEpoch()};
    if (group > 0) {
        sql += QStringLiteral(
            " AND user_id IN (SELECT user_id FROM dbmaster.master WHERE group_code = ?)");
        values << group;
    }
    sql += QStringLiteral(" ORDER BY insert_datetime DESC, rowid DESC LIMIT ?");
    values << limit;
    return withMaster(sql, values, rows, true, 5);
}

bool DBDakoku::getDakokuShoukaiUnknownUsers(QList<QStringList>* rows)
{
    return withMaster(
        QStringLiteral("SELECT user_id, substr('0000000000' || user_id, -10, 10) FROM dakoku d "
                       "WHERE NOT EXISTS (SELECT 1 FROM dbmaster.master m "
                       "WHERE m.user_id = d.user_id) GROUP BY user_id ORDER BY user_id"),
        {}, rows, false, 2);
}

// --- Searches ----------------------------------------------------------------------------

namespace
{

QList<QStringList> liveRows(int user, int date, const char* kinds)
{
    QList<QStringList> rows;
    DB::getInstance()->selectQueryBase(File,
        QStringLiteral("SELECT %1 FROM dakoku WHERE user_id = ? AND date = ? AND %2 AND %3 "
                       "ORDER BY insert_datetime, rowid")
            .arg(QLatin1String(RecordColumns), QLatin1String(Live), QLatin1String(kinds)),
        {user, date}, &rows);
    return rows;
}

bool countsAsClockIn(int kind)
{
    return kind == 1 || kind == 11 || inRange(kind, 901, 999) || inRange(kind, 9001, 9999);
}

} // namespace

bool DBDakoku::getDakokuShoukai(QString user, int date, int kind, Dakoku* out)
{
    if (kind == 1 || kind == 102) {
        if (!out)
            return false;
        return kind == 1 ? getDakokuShukkin(user.toInt(), date, out)
                         : getDakokuTaikin(user.toInt(), date, out);
    }
    QList<QStringList> rows;
    if (!selectQuery(QStringLiteral("SELECT %1 FROM dakoku WHERE user_id = ? AND date = ? AND "
                                    "kubun = ? AND %2 ORDER BY insert_datetime DESC, rowid DESC "
                                    "LIMIT 1")
                         .arg(QLatin1String(RecordColumns), QLatin1String(Live)),
            {user, date, kind}, &rows))
        return false;
    if (out)
        *out = recordOf(rows.first());
    return true;
}

bool DBDakoku::getDakokuShukkin(int user, int date, Dakoku* out)
{
    const QList<QStringList> rows = liveRows(user, date, ClockInMatch);
    for (int i = 0; i < rows.size(); ++i) {
        const Dakoku d = recordOf(rows.at(i));
        if (i > 0 && d.kubun == 800) {
            DBG_LOG << "2回目以降の出退勤";
            continue;
        }
        if (out)
            *out = d;
    }
    return !rows.isEmpty();
}

bool DBDakoku::getDakokuTaikin(int user, int date, Dakoku* out)
{
    bool clockInSeen = false, found = false;
    for (const QStringList& row : liveRows(user, date, ClockScan)) {
        const Dakoku d = recordOf(row);
        if (countsAsClockIn(d.kubun) || (d.kubun == 800 && !clockInSeen)) {
            DBG_LOG << "出勤扱い" << d.kubun;
            clockInSeen = true;
            continue;
        }
        if (out)
            *out = d;
        found = true;
    }
    return found;
}

bool DBDakoku::checkLatestTaikin(int user, int* date)
{
    if (!date)
        return false;
    const int d = *date;
    int latest = 0;
    if (!execQuery(QStringLiteral("SELECT date FROM dakoku WHERE user_id = ? AND date > ? AND "
                                  "date <= ? AND %1 AND %2 ORDER BY date DESC, "
                                  "insert_datetime DESC LIMIT 1")
                       .arg(QLatin1String(Live), QLatin1String(LatestClockIn)),
            {user, qint64(d) - 604800, d}, &latest)) {
        DBG_LOG << "１週間以内の打刻がない";
        return true;
    }
    *date = latest;
    Dakoku clockOut;
    const bool hasClockOut = getDakokuTaikin(user, latest, &clockOut);
    const bool has303 = getDakokuShoukai(QString::number(user), latest, 303, nullptr);
    if (!hasClockOut && !has303) {
        DBG_LOG << "退勤が見つからないのでエラー";
        return false;
    }
    return true;
}

bool DBDakoku::getDakokuShoukaiKubunRange(QString user, int date, int lo, int hi, int count,
    QList<DBDakoku::Dakoku>* out, int exLo, int exHi)
{
    const QString order = count > 0
        ? QStringLiteral("ORDER BY stamptime ASC, insert_datetime ASC, rowid ASC")
        : QStringLiteral("ORDER BY stamptime DESC, insert_datetime DESC, rowid DESC");
    QList<QStringList> rows;
    if (!selectQuery(QStringLiteral("SELECT %1 FROM dakoku WHERE user_id = ? AND date = ? AND %2 "
                                    "AND kubun BETWEEN ? AND ? AND NOT (kubun BETWEEN ? AND ?) "
                                    "%3 LIMIT ?")
                         .arg(QLatin1String(RecordColumns), QLatin1String(Live), order),
            {user, date, lo, hi, exLo, exHi, count > 0 ? count : -count}, &rows))
        return false;
    for (const QStringList& r : rows)
        if (out)
            out->append(recordOf(r));
    return true;
}

bool DBDakoku::getDakokuShoukaiOutIn(QString user, int date, QList<DBDakoku::Dakoku>* out)
{
    QList<QStringList> rows;
    if (!selectQuery(
            QStringLiteral("SELECT %1 FROM dakoku WHERE user_id = ? AND date = ? AND %2 "
                           "AND %3 ORDER BY stamptime, insert_datetime, rowid")
                .arg(QLatin1String(RecordColumns), QLatin1String(Live), QLatin1String(OutIn)),
            {user, date}, &rows))
        return false;
    for (const QStringList& r : rows)
        if (out)
            out->append(recordOf(r));
    return true;
}

// --- Corrections ---------------------------------------------------------------------------

namespace
{

enum class Match { Found, None, Failed };

// Within a transaction: the stamp a correction works on, the live row of the
// user, business date and stamp time whose kind is in the clock-in class
// (kind 1), the clock-out class (kind 102) or exactly the kind; its insert
// time and kind. A failed statement is told apart from no match, so a
// correction never takes a failure for an empty cell.
Match findStamp(QSqlQuery& q, const QString& user, int date, const QString& stamp, int kind,
    DBDakoku::PickOrder pick, qint64* insertTime, int* matchedKind)
{
    QString kinds = QStringLiteral("kubun = ?");
    QVariantList values{user, date, stamp};
    if (kind == 1)
        kinds = QLatin1String(ClockInMatch);
    else if (kind == 102)
        kinds = QLatin1String(ClockOutMatch);
    else
        values << kind;
    if (!DBTransaction::exec(q,
            QStringLiteral("SELECT insert_datetime, kubun FROM dakoku WHERE user_id = ? AND "
                           "date = ? AND stamptime = ? AND %1 AND %2 %3 LIMIT 1")
                .arg(QLatin1String(Live), kinds, pickOrder(pick)),
            values))
        return Match::Failed;
    if (!q.next())
        return Match::None;
    *insertTime = q.value(0).toLongLong();
    *matchedKind = DB::toInt(q.value(1));
    return Match::Found;
}

// Within a transaction: flag and send state 0 for the stamp a search found.
bool setFlagOf(QSqlQuery& q, const QString& user, int date, const QString& stamp,
    int matchedKind, qint64 insertTime, const QString& flag)
{
    return DBTransaction::exec(q,
        QStringLiteral("UPDATE dakoku SET flag = ?, send = 0 WHERE user_id = ? AND date = ? AND "
                       "stamptime = ? AND kubun = ? AND insert_datetime = ? AND %1")
            .arg(QLatin1String(Live)),
        {flag, user, date, stamp, matchedKind, insertTime});
}

// Within a transaction: the matched stamp moved to date + minutes with flag
// "A", or a new one of the kind there when none matched.
bool moveOrAdd(QSqlQuery& q, const QString& user, int date, const QString& stamp, int kind,
    int minutes, DBDakoku::PickOrder pick)
{
    qint64 insertTime = -1;
    int matchedKind = kind;
    const Match m = findStamp(q, user, date, stamp, kind, pick, &insertTime, &matchedKind);
    if (m == Match::Failed) {
        ERR_LOG << "参照失敗";
        return false;
    }
    const qint64 newTime = qint64(date) + qint64(minutes) * 60;
    if (m == Match::Found)
        return DBTransaction::exec(q,
            QStringLiteral("UPDATE dakoku SET stamptime = ?, flag = 'A', send = 0 WHERE "
                           "user_id = ? AND date = ? AND stamptime = ? AND kubun = ? AND "
                           "insert_datetime = ? AND %1")
                .arg(QLatin1String(Live)),
            {newTime, user, date, stamp, matchedKind, insertTime});
    // No business-date rule here: the inquiry screen names the day.
    return DBTransaction::exec(q, QLatin1String(InsertRow),
        {user, nowSecs(), date, newTime, kind, QStringLiteral("A")});
}

} // namespace

bool DBDakoku::updateDakokuShoukaiFlag(
    QString user, int date, QString stamp, int kind, QString flag, PickOrder pick)
{
    return DBTransaction::run(File, [&](QSqlQuery& q) {
        qint64 insertTime = -1;
        int matchedKind = kind;
        const Match m = findStamp(q, user, date, stamp, kind, pick, &insertTime, &matchedKind);
        if (m == Match::Failed) {
            ERR_LOG << "参照失敗";
            return false;
        }
        // Nothing to cancel is no failure: the cell was empty.
        if (m == Match::None)
            return true;
        return setFlagOf(q, user, date, stamp, matchedKind, insertTime, flag);
    });
}

bool DBDakoku::updateDakokuShoukaiKubun(
    QString user, int date, QString stamp, int oldKind, int newKind)
{
    return updateDakokuShoukaiKubun(user, {KubunChange{date, stamp, oldKind, newKind}});
}

bool DBDakoku::updateDakokuShoukaiKubun(QString user, const QList<KubunChange>& changes)
{
    return DBTransaction::run(File, [&](QSqlQuery& q) {
        for (const KubunChange& c : changes)
            if (!DBTransaction::exec(q,
                    QStringLiteral("UPDATE dakoku SET kubun = ?, send = 0 WHERE user_id = ? AND "
                                   "date = ? AND stamptime = ? AND kubun = ? AND %1")
                        .arg(QLatin1String(Live)),
                    {c.newKind, user, c.date, c.stamp, c.oldKind}))
                return false;
        return true;
    });
}

bool DBDakoku::setDakokuShoukai(
    QString user, int date, QString stamp, int kind, int minutes, PickOrder pick)
{
    return DBTransaction::run(
        File, [&](QSqlQuery& q) { return moveOrAdd(q, user, date, stamp, kind, minutes, pick); });
}

bool DBDakoku::setDakokuShoukaiKubun(
    QString user, int date, QString stamp, int oldKind, int newKind, PickOrder pick)
{
    return DBTransaction::run(File, [&](QSqlQuery& q) {
        qint64 insertTime = -1;
        int matchedKind = oldKind;
        const Match m = findStamp(q, user, date, stamp, oldKind, pick, &insertTime, &matchedKind);
        if (m == Match::Failed) {
            ERR_LOG << "参照失敗";
            return false;
        }
        if (m == Match::Found
            && !setFlagOf(q, user, date, stamp, matchedKind, insertTime, QStringLiteral("C")))
            return false;
        return moveOrAdd(q, user, date, stamp, newKind, 0, pick);
    });
}

// --- Requests --------------------------------------------------------------------------------

bool DBDakoku::getShinseiEnable(QString user, int date)
{
    QString found;
    if (!execQuery(QStringLiteral("SELECT user_id FROM shinsei WHERE user_id = ? AND date = ? AND "
                                  "status IN (1, 2)"),
            {user, date}, &found))
        return false;
    // The stored id must read back exactly as given: "0123" is not user 123.
    return found == user;
}

bool DBDakoku::getShinseiNum(int* count)
{
    QList<QStringList> rows;
    if (!withMaster(QStringLiteral("SELECT count(*) FROM shinsei s WHERE s.status = 2 AND EXISTS "
                                   "(SELECT 1 FROM dbmaster.master m WHERE m.user_id = s.user_id "
                                   "AND m.auth >= 0 AND m.login_name IS NOT NULL AND "
                                   "m.login_name <> '')"),
            {}, &rows, true, 1))
        return false;
    if (count)
        *count = DB::toInt(rows.first().value(0));
    return true;
}
