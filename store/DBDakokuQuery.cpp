// The reading side of the stamp table: the counts behind the storage level
// and the communication screens, the upload and resend batches, the inquiry
// lists and searches, the corrections those screens make, and the requests.
#include "DBDakoku.h"

#include "DB.h"
#include "DBDakokuCommon.h"
#include "DBTransaction.h"
#include "MyDebug.h"

#include <QSqlQuery>

using namespace dakoku;

namespace
{

const QString MasterFile = QStringLiteral("../DB/master.db");

// Fixed fragments of our own statements.
const char* const Live = "flag IN (' ', 'A', 'S')";
// Kind 800 stands both here and in ClockOutMatch, so the kind alone does not say which side such a
// stamp is on. getDakokuShukkin and getDakokuTaikin settle it by the order in which the day's
// stamps were stored.
const char* const ClockInMatch
    = "(kubun IN (1, 11, 800) OR kubun BETWEEN 901 AND 999 OR kubun BETWEEN 9001 AND 9999)";
// findStamp puts this in place of kind 102, so a correction of a clock-out also reaches kinds 112,
// 114, 800 and 900.
const char* const ClockOutMatch = "kubun IN (102, 112, 114, 800, 900)";
// The union of ClockInMatch and ClockOutMatch. getDakokuTaikin has to read the clock-ins as well,
// because an 800 counts as a clock-out only when a clock-in was stored before it. A kind added to
// either list belongs here too.
const char* const ClockScan = "(kubun IN (1, 11, 102, 112, 114, 800, 900) OR kubun BETWEEN 901 AND "
                              "999 OR kubun BETWEEN 9001 AND 9999)";
// ClockInMatch with 302 added. checkLatestTaikin uses it to find the last day worked and then
// accepts a 303 as the end of that day.
const char* const LatestClockIn
    = "(kubun IN (1, 11, 302, 800) OR kubun BETWEEN 901 AND 999 OR kubun BETWEEN 9001 AND 9999)";
const char* const OutIn = "kubun IN (103, 4, 121, 22, 123, 24, 125, 26)";
// getDakokuList by date tells withMaster to read five columns, so a column added here needs that
// number raised too.
const char* const ListColumns = "user_id, date, stamptime, kubun, flag";
// recordOf reads these by position, so the order here and the indexes there change together.
const char* const RecordColumns = "user_id, date, stamptime, kubun, flag, send";

// The row must come from a SELECT of RecordColumns. A missing column reads as empty text instead
// of running past the end of the list.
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

// Serves findStamp, which takes the first row of this order. With insert times 100, 200 and 200,
// PickLast gives the later rowid of the two at 200, and the other order gives the row at 100.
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
    // The alias must stay the one that the statements given to withMaster use and that withMaster
    // detaches.
    return DBTransaction::attach(
        db, MasterFile, QStringLiteral("dbmaster"), DBTransaction::ReadOnly);
}

} // namespace

// --- Counts --------------------------------------------------------------------------

bool DBDakoku::getDakokuUnsentCount(uint* count)
{
    int n = 0;
    // Rows whose send is null are not counted here, as a comparison with NULL is not true in SQL.
    if (!execQuery(QStringLiteral("SELECT count(user_id) FROM dakoku WHERE send = 0"), {}, &n))
        return false;
    if (count)
        *count = uint(n);
    return true;
}

// A result equal to the limit means "at least that many": with 5000 unsent rows and a limit of 100
// the count is 100, with 40 unsent rows it is 40. A caller that only compares with a threshold is
// spared the full count.
bool DBDakoku::getDakokuUnsentCount(uint* count, uint limit)
{
    // Read off the send index alone, and no further than the limit.
    int n = 0;
    if (!execQuery(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM dakoku WHERE send = 0 "
                                  "LIMIT ?)"),
            {qint64(limit)}, &n))
        return false;
    if (count)
        *count = uint(n);
    return true;
}

// The outcome of the query is not passed on, so a caller that must tell a failure from zero uses
// getDakokuUnsentCount instead.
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
    // The outputs are set before the query, so after a failure they hold 0 and the epoch and not
    // the caller's old values.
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
    // A null send counts as unsent here and needs its own test, since NULL is neither equal to 0
    // nor greater than 0. The counts that test send = 0 alone leave such rows out, so the two
    // figures can differ.
    case CountUnsent:
        where = QStringLiteral(" WHERE send = 0 OR send IS NULL");
        break;
    case CountSent:
        where = QStringLiteral(" WHERE send > 0");
        break;
    }
    const QString sql = QStringLiteral("SELECT count(*), min(date), max(date) FROM dakoku") + where;
    // The dates are read as text because min and max over no rows are null. That arrives as empty
    // text, which toLongLong turns into 0, so an empty table gives the epoch for both.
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
    // There is no offset: a row leaves this result as soon as its send is no longer 0, so each
    // batch starts again from the oldest unsent row.
    return selectQuery(QStringLiteral("SELECT %1 FROM dakoku WHERE send = 0 "
                                      "ORDER BY insert_datetime, rowid LIMIT ?")
                           .arg(QLatin1String(BatchColumns)),
        {limit}, rows);
}

bool DBDakoku::getDakokuUnsend2(QList<QStringList>* rows, int limit)
{
    // The bound is taken once and is exclusive: a row stored exactly at that second waits for a
    // later call.
    const qint64 before = oldEnoughBefore();
    return selectQuery(
        QStringLiteral("SELECT %1 FROM dakoku WHERE send = 0 AND insert_datetime < ? "
                       "ORDER BY insert_datetime, rowid LIMIT ?")
            .arg(QLatin1String(BatchColumns)),
        {before, limit}, rows);
}

bool DBDakoku::getDakokuAll(QList<QStringList>* rows, int limit, int offset)
{
    // Pages are cut by offset, so the order must be total; rowid breaks ties within one second.
    // With a limit of 100, offset 200 gives the third page.
    return selectQuery(
        QStringLiteral("SELECT %1 FROM dakoku ORDER BY insert_datetime, rowid LIMIT ? OFFSET ?")
            .arg(QLatin1String(BatchColumns)),
        {limit, offset}, rows);
}

bool DBDakoku::getDakokuAll2(QList<QStringList>* rows, int limit, int offset)
{
    // The bound is taken anew on every call. If it moves forward between two pages, the rows it
    // lets in sort behind those already paged, so the offsets of a running resend still hold.
    const qint64 before = oldEnoughBefore();
    return selectQuery(QStringLiteral("SELECT %1 FROM dakoku WHERE insert_datetime < ? "
                                      "ORDER BY insert_datetime, rowid LIMIT ? OFFSET ?")
                           .arg(QLatin1String(BatchColumns)),
        {before, limit, offset}, rows);
}

bool DBDakoku::getDakokuPart2(
    QList<QStringList>* rows, QDateTime from, QDateTime to, int limit, int offset)
{
    // BETWEEN includes both ends, in whole seconds, and the age bound still applies on top. From
    // 1000 to 2000 with a bound of 1500 gives the rows stored from 1000 to 1499.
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
    // Live is not tested, so cancelled stamps are listed as well; the flag column lets the caller
    // tell them apart. Newest stored comes first, whatever the stamp times are.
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
        // When the attach fails there is nothing to detach, so leaving here is enough; the session
        // ends with its scope.
        if (!attachMaster(session.db()))
            return false;
        QSqlQuery q(session.db());
        if (DBTransaction::exec(q, sql, values)) {
            while (q.next()) {
                QStringList r;
                // The count must match the columns the statement selects, since nothing here
                // checks it against the SQL.
                for (int i = 0; i < columns; ++i) {
                    const QString v = q.value(i).toString();
                    if (verbose)
                        DBG_LOG << "value[" << i << "]: " << v;
                    r << v;
                }
                if (rows)
                    rows->append(r);
                // Set by the first row, so a query that matches nothing returns false just as a
                // failed one does. Callers that need a zero reported as success must select
                // something that always yields a row, as getShinseiNum does with count(*).
                result = true;
            }
        }
        // SQLite refuses to detach a database that a statement is still reading, so the query is
        // released first.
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
    // A group of 0 or less sets no filter, and the list then also holds users the master table
    // does not know. The master file is attached in either case, so a failed attach fails the list
    // even without a group.
    if (group > 0) {
        sql += QStringLiteral(
            " AND user_id IN (SELECT user_id FROM dbmaster.master WHERE group_code = ?)");
        values << group;
    }
    // The values are bound by position: date, then the group if there is one, then the limit. A
    // new condition must add its value at the matching place.
    sql += QStringLiteral(" ORDER BY insert_datetime DESC, rowid DESC LIMIT ?");
    values << limit;
    return withMaster(sql, values, rows, true, 5);
}

bool DBDakoku::getDakokuShoukaiUnknownUsers(QList<QStringList>* rows)
{
    // The second column is the id padded to ten digits: 123 becomes '0000000000123', whose last
    // ten characters are '0000000123'. GROUP BY gives one row per user however many stamps there
    // are. With no unknown user the result is false, as withMaster reports no rows that way.
    return withMaster(
        QStringLiteral("SELECT user_id, substr('0000000000' || user_id, -10, 10) FROM dakoku d "
                       "WHERE NOT EXISTS (SELECT 1 FROM dbmaster.master m "
                       "WHERE m.user_id = d.user_id) GROUP BY user_id ORDER BY user_id"),
        {}, rows, false, 2);
}

// --- Searches ----------------------------------------------------------------------------

namespace
{

// Returns the rows in the order they were stored, not by stamp time, because both callers decide
// by what was stored first. `kinds` is pasted into the statement as SQL, so it must be one of the
// fixed fragments above. A failed read yields the list as it stands, normally empty.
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

// The kinds of ClockInMatch without 800, which the caller judges by its place in the day. Keep it
// in step with ClockInMatch and ClockScan.
bool countsAsClockIn(int kind)
{
    return kind == 1 || kind == 11 || inRange(kind, 901, 999) || inRange(kind, 9001, 9999);
}

} // namespace

bool DBDakoku::getDakokuShoukai(QString user, int date, int kind, Dakoku* out)
{
    // Kinds 1 and 102 stand for whole classes and go to the methods that weigh the day's stamps in
    // order. Any other kind is matched exactly, and the newest stored row wins.
    if (kind == 1 || kind == 102) {
        // Required for these two kinds only; for the others a null `out` simply asks whether a
        // stamp exists, as checkLatestTaikin does with 303.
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
    // Taking the first row relies on selectQuery having returned false when no row came.
    if (out)
        *out = recordOf(rows.first());
    return true;
}

// Keeps the last clock-in stored, except that an 800 counts only as the very first row. Kinds 800,
// 1, 800 in stored order give the 1: the first 800 is taken, the 1 replaces it, and the last 800
// is passed over as a clock-out.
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
    // The first row is taken whatever its kind, so any row at all means a clock-in was found.
    return !rows.isEmpty();
}

// Keeps the last clock-out stored. The first 800 with no clock-in before it is taken as the
// clock-in, later ones as clock-outs: 800, 800 gives the second, 800 alone gives none, and 1, 102,
// 900 gives the 900. `out` is written only when a clock-out is found.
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

// Tells whether the last day worked up to *date was closed. *date goes in as the day to look back
// from and comes out as the day found, also when the result is false, so the caller can name the
// open day.
bool DBDakoku::checkLatestTaikin(int user, int* date)
{
    if (!date)
        return false;
    const int d = *date;
    int latest = 0;
    // The window is seven days including the given one: 604800 is 7 times 86400 and the lower end
    // is exclusive. Looking back from day 10, days 4 to 10 match and day 3 does not. The
    // subtraction is done in 64 bits so a small date cannot overflow.
    if (!execQuery(QStringLiteral("SELECT date FROM dakoku WHERE user_id = ? AND date > ? AND "
                                  "date <= ? AND %1 AND %2 ORDER BY date DESC, "
                                  "insert_datetime DESC LIMIT 1")
                       .arg(QLatin1String(Live), QLatin1String(LatestClockIn)),
            {user, qint64(d) - 604800, d}, &latest)) {
        // Without a clock-in in the window no day is left open, so the check passes and *date
        // keeps its value.
        DBG_LOG << "１週間以内の打刻がない";
        return true;
    }
    *date = latest;
    Dakoku clockOut;
    const bool hasClockOut = getDakokuTaikin(user, latest, &clockOut);
    // ClockScan holds neither 302 nor 303, so a day closed by a 303 is invisible to
    // getDakokuTaikin and is asked for separately.
    const bool has303 = getDakokuShoukai(QString::number(user), latest, 303, nullptr);
    if (!hasClockOut && !has303) {
        DBG_LOG << "退勤が見つからないのでエラー";
        return false;
    }
    return true;
}

// The sign of `count` chooses the end of the day: 2 gives the two earliest stamps, earliest first,
// and -2 the two latest, latest first; 0 gives none. Kinds from exLo to exHi are left out of lo to
// hi, and an exLo above exHi leaves nothing out, because such a BETWEEN matches no kind.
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
    // Rows are added behind whatever `out` already holds, so a caller can collect several ranges
    // in one list.
    for (const QStringList& r : rows)
        if (out)
            out->append(recordOf(r));
    return true;
}

// Takes every matching stamp of the day in order of stamp time, not of storing, so a stamp added
// later by a correction still appears at its place in the day.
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
    // The values must match the placeholders of the chosen condition. The two class fragments have
    // none, so only an exact kind adds a fourth value.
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
    // The statement itself ran, so no row here means no match. The outputs are left alone in that
    // case, and the callers' starting values stand.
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
    // The kind and insert time read by findStamp are used here, not the kind the caller asked for,
    // so asking for kind 1 can flag a 901. Setting send to 0 makes the row count as unsent again.
    // Success means the statement ran, not that a row was changed.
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
    // A moved stamp keeps the kind it was found with, while a new one gets the kind asked for: for
    // kind 1 a 901 on that stamp time stays a 901, and an empty cell gets a 1.
    int matchedKind = kind;
    const Match m = findStamp(q, user, date, stamp, kind, pick, &insertTime, &matchedKind);
    if (m == Match::Failed) {
        ERR_LOG << "参照失敗";
        return false;
    }
    // Minutes count from the business date and may pass 1440: 570 gives date + 34200, and 1500
    // gives date + 90000, a time on the next day that still belongs to this date. Computing in 64
    // bits avoids overflow.
    const qint64 newTime = qint64(date) + qint64(minutes) * 60;
    // Only a stamp read whole is moved: a row without an insert time or a
    // kind cannot be named again, so a new one is added in its place.
    if (m == Match::Found && insertTime > 0 && matchedKind > 0)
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

// Within a transaction: kind rewrites of one employee's stamps, each on
// every live row of its date, stamp time and old kind, with send state 0.
bool rewriteKinds(QSqlQuery& q, const QString& user, const QList<DBDakoku::KubunChange>& changes)
{
    // The changes run in the order given and each sees the result of those before it: 1 to 11
    // followed by 11 to 1 on the same stamp ends at 1 again. An empty list succeeds, which the
    // overloads without rewrites depend on.
    for (const DBDakoku::KubunChange& c : changes)
        if (!DBTransaction::exec(q,
                QStringLiteral("UPDATE dakoku SET kubun = ?, send = 0 WHERE user_id = ? AND "
                               "date = ? AND stamptime = ? AND kubun = ? AND %1")
                    .arg(QLatin1String(Live)),
                {c.newKind, user, c.date, c.stamp, c.oldKind}))
            return false;
    return true;
}

} // namespace

bool DBDakoku::updateDakokuShoukaiFlag(
    QString user, int date, QString stamp, int kind, QString flag, PickOrder pick)
{
    return updateDakokuShoukaiFlag(user, date, stamp, kind, flag, pick, {});
}

bool DBDakoku::updateDakokuShoukaiFlag(QString user, int date, QString stamp, int kind,
    QString flag, PickOrder pick, const QList<KubunChange>& rewrites)
{
    // Search, flag and rewrites share one transaction, so no other writer can change the stamp
    // between finding it and flagging it.
    return DBTransaction::run(File, [&](QSqlQuery& q) {
        qint64 insertTime = -1;
        int matchedKind = kind;
        const Match m = findStamp(q, user, date, stamp, kind, pick, &insertTime, &matchedKind);
        // A stamp that is not there cannot be cancelled: the screen tells an
        // empty cell before it asks.
        if (m != Match::Found) {
            ERR_LOG << "参照失敗";
            return false;
        }
        // The flag goes first because setFlagOf names the row by the kind just read, which a
        // rewrite might change. A stamp flagged with something outside Live is then no longer
        // touched by the rewrites.
        return setFlagOf(q, user, date, stamp, matchedKind, insertTime, flag)
            && rewriteKinds(q, user, rewrites);
    });
}

bool DBDakoku::updateDakokuShoukaiKubun(
    QString user, int date, QString stamp, int oldKind, int newKind)
{
    return updateDakokuShoukaiKubun(user, {KubunChange{date, stamp, oldKind, newKind}});
}

bool DBDakoku::updateDakokuShoukaiKubun(QString user, const QList<KubunChange>& changes)
{
    return DBTransaction::run(
        File, [&](QSqlQuery& q) { return rewriteKinds(q, user, changes); });
}

bool DBDakoku::setDakokuShoukai(
    QString user, int date, QString stamp, int kind, int minutes, PickOrder pick)
{
    return setDakokuShoukai(user, date, stamp, kind, minutes, pick, {});
}

bool DBDakoku::setDakokuShoukai(QString user, int date, QString stamp, int kind, int minutes,
    PickOrder pick, const QList<KubunChange>& rewrites)
{
    return DBTransaction::run(File, [&](QSqlQuery& q) {
        // The move comes first, while the stamp still has the kind the caller named. Rewrites look
        // for the old stamp time, so they pass over a stamp that has just moved to another one.
        return moveOrAdd(q, user, date, stamp, kind, minutes, pick)
            && rewriteKinds(q, user, rewrites);
    });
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
        // A missing old stamp is not an error; the new kind is then simply set. "C" is outside
        // Live, so the search inside moveOrAdd cannot pick the row just flagged, even where both
        // kinds match it, as with an 800 turned into a 1.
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

// count(*) yields a row even for no requests, so zero comes back as true with 0, and false means a
// failed open, attach or statement. EXISTS counts a request once even if its user has several
// master rows, and a null auth fails the test.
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
