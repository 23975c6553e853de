// The storing side of the stamp table: new stamps with their business date,
// double-stamp cancels, the send states of the upload, the trim of uploaded
// rows and the clock screen's recent stamps.
#include "DBDakoku.h"

#include "DB.h"
#include "DBDakokuCommon.h"
#include "DBSetting.h"
#include "DBTransaction.h"
#include "MyDebug.h"
#include "XSystem.h"

#include <QSqlQuery>

using namespace dakoku;

namespace
{

bool isReason(int kind)
{
    return inRange(kind, 2001, 2999);
}

// Rounds instead of truncating, so a float a little below a whole kind still gives that kind:
// 101.9999 becomes 102, not 101.
int kindOf(float kind)
{
    return qRound(kind);
}

// One mark per value for an IN list: 3 gives "?, ?, ?". The callers return early or skip the
// statement when their list is empty, so n is at least 1.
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

// A row for setDakokuAttempt to insert, with its business date worked out before the transaction
// starts.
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
    // A stamp before its kind's day-change time is filed under the previous day. With a setting of
    // 300 minutes, 04:59 goes to the day before and 05:00 to the stamp's own day.
    const QDateTime local = stamp.toLocalTime();
    const QDateTime midnight(local.date(), QTime(0, 0), Qt::LocalTime);
    // Stepping back on the calendar date, not by 86400 seconds, keeps this a local midnight when
    // the clocks change in between.
    const QDateTime dayBefore(local.date().addDays(-1), QTime(0, 0), Qt::LocalTime);
    // In this mode the calendar day decides alone: neither the settings nor the rule for kind 114
    // below applies.
    if (XSystem::mode() == XSystem::Velto)
        return uint(midnight.toSecsSinceEpoch());

    // The kind picks which day-change setting counts. A kind in none of these groups, such as 501,
    // leaves the name empty and the day changes at midnight.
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
    } else if (!DBSetting::getCachedSetting(setting, &minutes)) {
        ERR_LOG << "## クリティカル ##日替わり設定時刻が取得できませんでした。";
        // With 0 minutes the comparison below holds from midnight on, so a failed lookup files the
        // stamp under its calendar day instead of refusing it.
        minutes = 0;
    }

    // Kind 114 belongs to the day before whatever its time; no setting is looked up for it above.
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
    // The values follow the column order of InsertRow, which sets send to 0 itself.
    return execWrite(QLatin1String(InsertRow),
        {user, insert.toSecsSinceEpoch(), date, stamp.toSecsSinceEpoch(), k, QStringLiteral(" ")});
}

namespace
{

// "+user_id": the rows are found through the insert-time index, which holds
// only the few seconds of the window; through the (user_id, date) index the
// statement would read every stamp the employee ever made.
QString cancelStatement(bool reason)
{
    // The three marks take the values of cancelBounds in order. Only rows with flag ' ' match, so
    // corrected or already cancelled ones stay as they are. Setting send to 0 makes a row that was
    // already uploaded go out again with its new flag. Kinds 501 to 580 are cancelled by neither
    // variant.
    return QStringLiteral("UPDATE dakoku SET flag = 'D', send = 0 WHERE +user_id = ? "
                          "AND flag = ' ' AND insert_datetime >= ? AND insert_datetime <= ? AND ")
        + (reason ? QStringLiteral("kubun BETWEEN 2001 AND 2999")
                  : QStringLiteral("NOT (kubun BETWEEN 2001 AND 2999) AND "
                                   "NOT (kubun BETWEEN 501 AND 580)"));
}

// The cancel's user and window: the window's seconds up to and including the
// current one, so that a second touch within the same second replaces the
// first; a window of 0 seconds (or a setting that cannot be read) covers none.
QVariantList cancelBounds(int user, qint64 now, int window)
{
    // With now 1000 and a window of 5 the bounds are 995 and 1000. With a window of 0 they are
    // 1000 and 999, a range no row can meet.
    return {user, now - window, window > 0 ? now : now - window - 1};
}

} // namespace

// Runs the cancel alone, as its own statement. setDakokuAttempt builds the same statement inside
// its transaction instead of calling this, so that cancel and insert stand or fall together.
bool DBDakoku::deleteDakokuLast(int user, bool reason)
{
    const int window = secondsSetting(reason ? DoubleReasonSetting : DoubleStampSetting);
    const qint64 now = nowSecs();
    return execWrite(cancelStatement(reason), cancelBounds(user, now, window));
}

bool DBDakoku::setDakokuAttempt(int user, const QList<int>& kinds, QDateTime stamp)
{
    return setDakokuAttempt(user, kinds, stamp, QString(), QStringList());
}

bool DBDakoku::setDakokuAttempt(int user, const QList<int>& kinds, QDateTime stamp,
    const QString& name, const QStringList& kindNames)
{
    // An attempt without kinds fails before anything is cancelled or stored.
    if (kinds.isEmpty())
        return false;
    // Settings and business dates first: they need the lock themselves.
    const qint64 now = nowSecs();
    bool ordinary = false, reason = false;
    QList<NewRow> rows;
    // The conditional picks which of the two flags to set, so a list mixing both sorts of kind
    // sets both and later runs both cancels.
    for (int k : kinds) {
        (isReason(k) ? reason : ordinary) = true;
        rows << NewRow{k, toDakokuDate(stamp, k)};
        // A work category brings a second row: 4010 stores 4010 and 1, 7010 stores 7010 and 102.
        // Both kinds of a pair use the same day-change setting in toDakokuDate.
        if (inRange(k, 4000, 4999))
            rows << NewRow{1, toDakokuDate(stamp, 1)};
        else if (inRange(k, 7000, 7999))
            rows << NewRow{102, toDakokuDate(stamp, 102)};
    }
    // The 0 for a sort of kind that does not occur is just a filler, as its cancel is skipped
    // below.
    const int ordinaryWindow = ordinary ? secondsSetting(DoubleStampSetting) : 0;
    const int reasonWindow = reason ? secondsSetting(DoubleReasonSetting) : 0;
    const qint64 stampSecs = stamp.toSecsSinceEpoch();

    return DBTransaction::run(File, [&](QSqlQuery& q) {
        // The cancels must run before the inserts. The new rows carry insert time `now` and flag '
        // ', and the window includes `now`, so a later cancel would hit the rows just stored.
        if (ordinary
            && !DBTransaction::exec(
                q, cancelStatement(false), cancelBounds(user, now, ordinaryWindow)))
            return false;
        if (reason
            && !DBTransaction::exec(
                q, cancelStatement(true), cancelBounds(user, now, reasonWindow)))
            return false;
        // Each row gets the same `now`, so a second attempt within the window cancels a whole
        // pair, not half of it.
        for (const NewRow& r : rows)
            if (!DBTransaction::exec(q, QLatin1String(InsertRow),
                    {user, now, r.date, stampSecs, r.kind, QStringLiteral(" ")}))
                return false;
        // Entries follow the given names, not the rows: the paired clock-in or clock-out adds none
        // of its own.
        for (const QString& kindName : kindNames)
            if (!DBTransaction::exec(q,
                    QStringLiteral("INSERT INTO latest (stamptime, name, kubun) VALUES (?, ?, ?)"),
                    {stampSecs, name, kindName}))
                return false;
        // OFFSET 8 picks the ninth newest entry by rowid. With fewer than nine entries the
        // subquery yields NULL, the comparison is not true for any row, and nothing is deleted.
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
bool takeUnsentRows(
    QSqlQuery& q, int limit, bool holdBack, qint64 before, QList<QStringList>* taken)
{
    // The order must match the marks in the statement: the optional time bound first, then the
    // limit.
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
        // Six is the number of columns in BatchColumns; index 5 is the rowid, which the update
        // below needs.
        for (int i = 0; i < 6; ++i)
            r << q.value(i).toString();
        ids << q.value(5).toInt();
        taken->append(r);
    }
    // Ends the select before the same query object is used for the update.
    q.finish();
    // Finding nothing counts as success here; markAndTake decides through needRows whether that is
    // a failure.
    if (ids.isEmpty())
        return true;
    // "+send": the rows are found by rowid; through the send index each
    // update would walk every unsent row.
    return DBTransaction::exec(q,
        QStringLiteral("UPDATE dakoku SET send = 1 WHERE +send = 0 AND rowid IN (%1)")
            .arg(placeholders(ids.size())),
        variants(ids));
}

// The upload time for the listed rows that are still being sent, found by
// rowid as above.
QString markSentStatement(int count)
{
    // The upload time binds first and the rowids after it, which is why callers put nowSecs() in
    // front of the ids.
    return QStringLiteral("UPDATE dakoku SET send = ? WHERE +send = 1 AND rowid IN (%1)")
        .arg(placeholders(count));
}

// One transaction: the upload time for the `sent` rows (none: nothing to
// mark), then the next batch read and marked being sent. With needRows, a
// transaction that finds no unsent row is rolled back and answers false.
bool markAndTake(const QList<int>& sent, QList<QStringList>* rows, int limit,
    DBDakoku::UnsendBatch batch, bool needRows)
{
    const bool holdBack = batch == DBDakoku::UnsendOldEnough;
    // Read ahead of the transaction, since settings need the database lock themselves. With now
    // 1000 and windows of 5 and 10 seconds the bound is 990: a row stored at 989 may go out, one
    // stored at 990 can still be cancelled and waits.
    const qint64 before = holdBack ? oldEnoughBefore() : 0;
    // Rows collect here first, so the caller's list stays untouched when the transaction fails
    // after some were read.
    QList<QStringList> taken;
    const bool ok = DBTransaction::run(File, [&](QSqlQuery& q) {
        if (!sent.isEmpty()
            && !DBTransaction::exec(
                q, markSentStatement(sent.size()), QVariantList{nowSecs()} + variants(sent)))
            return false;
        q.finish();
        // Rolling back on an empty batch also drops the marks made for `sent`. The caller that
        // asks for rows passes no sent ids, so it loses nothing.
        return takeUnsentRows(q, limit, holdBack, before, &taken)
            && (!needRows || !taken.isEmpty());
    });
    if (!ok)
        return false;
    // A null `rows` is accepted, but the batch has still been marked being sent.
    if (rows)
        rows->append(taken);
    return true;
}

} // namespace

// False means either a failure or that no unsent row qualifies; the two cannot be told apart here.
bool DBDakoku::takeDakokuUnsend(QList<QStringList>* rows, int limit, UnsendBatch batch)
{
    return markAndTake({}, rows, limit, batch, true);
}

bool DBDakoku::markSentAndTakeUnsend(
    const QList<int>& sent, QList<QStringList>* rows, int limit, UnsendBatch batch)
{
    // needRows is false so that the upload times of the last batch commit even when nothing is
    // left to take. Callers see the end by `rows` not growing.
    return markAndTake(sent, rows, limit, batch, false);
}

bool DBDakoku::markSentAndSending(const QList<int>& sent, const QList<int>& sending)
{
    // With nothing to mark, success is reported without opening a transaction.
    if (sent.isEmpty() && sending.isEmpty())
        return true;
    return DBTransaction::run(File, [&](QSqlQuery& q) {
        // The sent rows come first: an id in both lists ends up being sent. In the reverse order
        // it would be marked uploaded before it went out.
        if (!sent.isEmpty()
            && !DBTransaction::exec(
                q, markSentStatement(sent.size()), QVariantList{nowSecs()} + variants(sent)))
            return false;
        q.finish();
        // No condition on send here, unlike in takeUnsentRows, so rows uploaded earlier can go out
        // again.
        return sending.isEmpty()
            || DBTransaction::exec(q,
                QStringLiteral("UPDATE dakoku SET send = 1 WHERE rowid IN (%1)")
                    .arg(placeholders(sending.size())),
                variants(sending));
    });
}

bool DBDakoku::setDakokuCloudSending(QList<int> rowids)
{
    if (rowids.isEmpty())
        return true;
    return execWrite(QStringLiteral("UPDATE dakoku SET send = 1 WHERE rowid IN (%1)")
                         .arg(placeholders(rowids.size())),
        variants(rowids));
}

bool DBDakoku::setDakokuCloudSending(QString user, int stamp, QString kind)
{
    // Marks every row with this user, stamp time and kind, whatever its flag or present send
    // state.
    return execWrite(
        QStringLiteral("UPDATE dakoku SET send = 1 WHERE user_id = ? AND stamptime = ? "
                       "AND kubun = ?"),
        {user, stamp, kind});
}

bool DBDakoku::setDakokuCloudSendSuccess()
{
    return execWrite(QStringLiteral("UPDATE dakoku SET send = ? WHERE send = 1"), {nowSecs()});
}

bool DBDakoku::setDakokuCloudSendSuccess(QList<int> rowids)
{
    // An empty list is a success with nothing to do, so it builds no statement.
    if (rowids.isEmpty())
        return true;
    return execWrite(markSentStatement(rowids.size()), QVariantList{nowSecs()} + variants(rowids));
}

bool DBDakoku::resetDakokuCloudSendStatus()
{
    // The rows become candidates for the next batch again; those with an upload time keep it.
    return execWrite(QStringLiteral("UPDATE dakoku SET send = 0 WHERE send = 1"), {});
}

bool DBDakoku::trimDakokuSent(uint keep)
{
    QString oldestKept;
    // Finds the insert time of the oldest row to keep. With times 10, 20, 30, 40, 50 and keep 3 it
    // is 30. Unsent rows count towards `keep` too.
    if (!execQuery(QStringLiteral("SELECT min(insert_datetime) FROM (SELECT insert_datetime FROM "
                                  "dakoku ORDER BY insert_datetime DESC LIMIT ?)"),
            {qint64(keep)}, &oldestKept))
        return false;
    // `send > 1` spares the states 0 and 1. The strict comparison also keeps rows that share the
    // oldest kept second, so more than `keep` rows can remain.
    return execWrite(QStringLiteral("DELETE FROM dakoku WHERE send > 1 AND insert_datetime < ?"),
        {oldestKept.toLongLong()});
}

bool DBDakoku::deleteAllDakoku()
{
    bool ok = true;
    // The call stands before `&& ok`, so a failure on one table does not stop the clearing of the
    // next. Each table is its own statement, and earlier ones stay emptied if a later one fails.
    for (const char* table : {"dakoku", "latest", "error_user"})
        ok = execWrite(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)), {}) && ok;
    return ok;
}

QString DBDakoku::toDakokuSendStamptime(QString date, QString stamp)
{
    const qint64 d = date.toLongLong();
    // The difference is unsigned, so the stamp must not lie before the date. A stamp at 01:30:05
    // on the following day is 91805 seconds on and gives "253005" after the date.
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
    // Insert and trim are separate statements here: if the trim fails, the answer is false
    // although the entry is stored.
    if (!execWrite(QStringLiteral("INSERT INTO latest (stamptime, name, kubun) VALUES (?, ?, ?)"),
            {stamp.toSecsSinceEpoch(), name, kindName}))
        return false;
    return execWrite(
        QStringLiteral("DELETE FROM latest WHERE stamptime <= (SELECT stamptime FROM latest "
                       "ORDER BY rowid DESC LIMIT 1 OFFSET 8)"),
        {});
}

bool DBDakoku::getDakokuLogLatest(QList<QStringList>* rows)
{
    // Newest means stored last, by rowid, not latest by stamp time. The limit of 8 goes with the
    // OFFSET 8 of the two trims, so change them together.
    return selectQuery(
        QStringLiteral("SELECT stamptime, name, kubun FROM latest ORDER BY rowid DESC LIMIT 8"), {},
        rows);
}
