/*
 * Stores lunch-box orders in one SQLite file and, when a window closes or early sending applies,
 * writes the matching stamps to a second file in the same transaction. checkBentoOrder compares
 * the settings with the values kept in static fields and runs a closing and a reopening loop per
 * window. Each loop searches for one date, hands it to setOrderClose or setOrderOpen and searches
 * again, so a step must change its rows until the search no longer finds that date. An order is
 * tied to its stamps by user, kind and its timestamp_dakoku, which equals their insert_datetime.
 */
#include "DBBento.h"

#include "DB.h"
#include "DBDakoku.h"
#include "DBSetting.h"
#include "DBTransaction.h"
#include "Heartbeat.h"
#include "HxClock.h"
#include "MyDebug.h"

#include <QDate>
#include <QSqlQuery>
#include <functional>

namespace
{

const QString File = QStringLiteral("../DB/bento.db");
const QString PanelFile = QStringLiteral("../DB/panel.db");
const QString DakokuFile = QStringLiteral("../DB/dakoku.db");
// The statements below spell this alias out as dakokudb, so a new value here must be carried into
// each of them.
const QString DakokuAlias = QStringLiteral("dakokudb");
const QString Marker = QStringLiteral("0000");

qint64 nowSecs()
{
    return HxClock::currentSecs();
}

// Local 00:00 of the current day, moved by whole days.
int localMidnight(int daysFromToday = 0)
{
    // The shift is made on the calendar date and only then turned into seconds, so a day of 23 or
    // 25 hours at a clock change still gives local midnight. Order dates are compared for equality
    // with this value, so it has to be exact.
    const QDate day = HxClock::now().date().addDays(daysFromToday);
    return int(day.startOfDay().toSecsSinceEpoch());
}

// A transaction over two files commits atomically only with a rollback
// journal in both; WAL would let a crash keep one half. A file found in
// another mode is switched back to the one every connection uses.
bool useRollbackJournal(QSqlDatabase& db, const QString& schema)
{
    QSqlQuery q(db);
    if (!DBTransaction::exec(q, QStringLiteral("PRAGMA %1.journal_mode").arg(schema)) || !q.next())
        return false;
    const QString mode = q.value(0).toString().toLower();
    q.finish();
    if (mode == QLatin1String("delete") || mode == QLatin1String("truncate")
        || mode == QLatin1String("persist"))
        return true;
    QSqlQuery set(db);
    if (!DBTransaction::exec(set, QStringLiteral("PRAGMA %1.journal_mode = PERSIST").arg(schema))
        || !set.next())
        return false;
    // SQLite answers a mode change with the mode that now applies, not with an error, so a refused
    // switch shows only in this comparison.
    return set.value(0).toString().toLower() == QLatin1String("persist");
}

// Opens bento.db with dakoku.db attached and begins the transaction; false
// leaves both files untouched and the alias detached. The journal modes are
// settled first: they cannot change inside a transaction.
bool beginTwoFileTransaction(QSqlDatabase& db)
{
    // The main file is checked before the attach and the second one after it, because its schema
    // name exists only once it is attached.
    if (!useRollbackJournal(db, QStringLiteral("main")))
        return false;
    if (!DBTransaction::attach(db, DakokuFile, DakokuAlias))
        return false;
    if (!useRollbackJournal(db, DakokuAlias) || !DBTransaction::begin(db)) {
        DBTransaction::detach(db, DakokuAlias);
        return false;
    }
    return true;
}

// Commits when every statement ran, else rolls back; then detaches.
bool endTwoFileTransaction(QSqlDatabase& db, bool statementsOk)
{
    // The transaction has to end before the detach, as SQLite refuses to detach a database inside
    // one. A failed detach is only logged: the result tells whether the data was committed.
    const bool result = DBTransaction::end(db, statementsOk);
    if (statementsOk && !result)
        DBG_LOG << "commit failed";
    if (!DBTransaction::detach(db, DakokuAlias))
        DBG_LOG << "detach failed";
    return result;
}

void syncAfterWrite()
{
    DBG_LOG << "データベース同期";
    DB::getInstance()->sync();
}

// Runs body in one transaction over bento.db and the attached dakoku.db:
// commits when body returns true, else rolls back; syncs after a commit.
bool inTwoFileTransaction(const std::function<bool(QSqlDatabase&)>& body)
{
    // False covers a session that did not open, a transaction that did not begin, a body that gave
    // up and a failed commit alike. The session lives in the inner block, so it has ended before
    // the sync starts.
    bool result = false;
    {
        DBSession session(File);
        if (!session.isOpen())
            return false;
        QSqlDatabase& db = session.db();
        if (!beginTwoFileTransaction(db))
            return false;
        result = endTwoFileTransaction(db, body(db));
    }
    if (result)
        syncAfterWrite();
    return result;
}

// One writing statement on bento.db; the files are synced whatever came of it.
bool writeAndSync(const QString& sql, const QVariantList& values)
{
    QList<QVariant> unused;
    const bool ok = DB::getInstance()->execQueryBase(File, sql, values, &unused);
    DB::getInstance()->sync();
    return ok;
}

// The dates of one window whose close marker (alias o) stands from today on,
// newest first; `extra` narrows them further.
QString closedDateQuery(const char* extra)
{
    // The text passed as extra lands directly before ORDER BY, so it must end with a space when it
    // is not empty, and it can refer to the outer row as o. It goes into the SQL unescaped and is
    // meant for literals only.
    return QStringLiteral("SELECT o.date FROM [order] o WHERE o.page_code = ? "
                          "AND o.button_code = ? AND o.timestamp_close > 0 "
                          "AND o.timestamp_dakoku > 0 AND o.date >= ? %1"
                          "ORDER BY o.date DESC LIMIT 1")
        .arg(QLatin1String(extra));
}

} // namespace

// Window times as last applied, not as currently set. They start as 0, which is also a valid end
// minute, so a run with init has to come first; otherwise 0 would be taken for the previous end.
DBBento::OrderTime DBBento::bentoOrderTime[4];
// The early-send setting as last applied; a difference from the current setting makes
// checkBentoOrder stamp open orders or take such stamps back.
bool DBBento::bentoSimekiri = false;
// Seconds added to the insert time of early stamps, raised by one for each window and date handled
// in a driver run.
int DBBento::offset = 0;
QDateTime DBBento::bentoClose;
qint64 DBBento::earlyBase = 0;

DBBento::DBBento(QObject* parent)
    : QObject(parent)
{
}

DBBento::~DBBento() = default;

bool DBBento::execQuery(
    QString sql, const QVariantList& values, QString* a, QString* b, QString* c, QString* d)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c, d);
}

bool DBBento::execQuery(QString sql, const QVariantList& values, int* a, int* b, int* c)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c);
}

bool DBBento::selectQuery(QString sql, const QVariantList& values, QList<QStringList>* rows)
{
    return DB::getInstance()->selectQueryBase(File, sql, values, rows);
}

bool DBBento::getBento(QList<QStringList>* rows)
{
    // This reads panel.db, so it cannot go through selectQuery, which is bound to bento.db.
    return DB::getInstance()->selectQueryBase(PanelFile,
        QStringLiteral("SELECT button_code, page_code, pos_code, kubun, name, touch_caption "
                       "FROM panel WHERE gamen_code = 2 ORDER BY rowid"),
        {}, rows);
}

bool DBBento::setOrder(QString buttonCode, int date, unsigned int orderTime, int window, int pos,
    int userId, int kubun, bool printed, bool closed, bool stamped)
{
    // The order time doubles as the print, close and stamp time where the flag is set. It must be
    // above 0, because 0 in those columns means that the step has not happened.
    const qint64 t = orderTime;
    return writeAndSync(
        QStringLiteral("INSERT INTO [order] (button_code, date, page_code, pos_code, user_id, "
                       "kubun, timestamp_order, timestamp_print, timestamp_close, "
                       "timestamp_dakoku) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {buttonCode, date, window, pos, userId, kubun, t, printed ? t : 0, closed ? t : 0,
            stamped ? t : 0});
}

bool DBBento::getOrderTotal(int date, int window, QList<QStringList>* rows)
{
    // The close marker is a row of the same table, so a closed window also yields a line for
    // button "0000".
    return selectQuery(QStringLiteral("SELECT button_code, COUNT(*) FROM [order] "
                                      "WHERE date = ? AND page_code = ? GROUP BY button_code"),
        {date, window}, rows);
}

bool DBBento::getOrderUserTotal(int date, int window, int userId, QList<QStringList>* rows)
{
    return selectQuery(
        QStringLiteral("SELECT button_code, COUNT(*) FROM [order] "
                       "WHERE date = ? AND page_code = ? AND user_id = ? GROUP BY button_code"),
        {date, window, userId}, rows);
}

bool DBBento::deletableOldOne(int date, QString buttonCode, int userId)
{
    // An aggregate answers even when nothing is pending (null reads as 0).
    int oldest = 0;
    if (!execQuery(QStringLiteral("SELECT MIN(timestamp_order) FROM [order] "
                                  "WHERE date = ? AND button_code = ? AND user_id = ? "
                                  "AND timestamp_print = 0 AND timestamp_close = 0 "
                                  "AND timestamp_dakoku = 0"),
            {date, buttonCode, userId}, &oldest)) {
        DBG_LOG << "SQL文実行失敗";
        return false;
    }
    if (oldest <= 0) {
        DBG_LOG << "削除対象がない";
        return false;
    }
    return true;
}

bool DBBento::deleteOldOne(int date, QString buttonCode, int userId)
{
    // The row is picked in a subquery because plain SQLite builds accept no ORDER BY or LIMIT on
    // DELETE. Orders stored together share one timestamp_order, and rowid then decides which is
    // the oldest.
    return writeAndSync(
        QStringLiteral("DELETE FROM [order] WHERE rowid = (SELECT rowid FROM [order] "
                       "WHERE date = ? AND button_code = ? AND user_id = ? "
                       "AND timestamp_print = 0 AND timestamp_close = 0 "
                       "AND timestamp_dakoku = 0 ORDER BY timestamp_order, rowid LIMIT 1)"),
        {date, buttonCode, userId});
}

bool DBBento::existsOrderClose(int date, int window)
{
    int one = 0;
    // The constant 1 is selected only to have a row to return: the answer is whether a row came
    // back, and the value read is dropped.
    return execQuery(QStringLiteral("SELECT 1 FROM [order] WHERE date = ? AND page_code = ? "
                                    "AND button_code = ? AND pos_code = 0 AND kubun = 0 "
                                    "AND timestamp_close > 0 LIMIT 1"),
        {date, window, Marker}, &one);
}

bool DBBento::getOrderClose(int date, int window, QString* userId)
{
    return execQuery(QStringLiteral("SELECT user_id FROM [order] WHERE date = ? AND page_code = ? "
                                    "AND button_code = ? AND pos_code = 0 AND kubun = 0 "
                                    "AND timestamp_close > 0 ORDER BY rowid LIMIT 1"),
        {date, window, Marker}, userId);
}

bool DBBento::deleteOrderClose(int date, QString window)
{
    // Only the marker goes. The orders of the window keep their close and stamp times, so this
    // alone does not reopen them; setOrderOpen does that.
    return writeAndSync(
        QStringLiteral("DELETE FROM [order] WHERE button_code = ? AND date = ? AND page_code = ?"),
        {Marker, date, window});
}

bool DBBento::deletePastOrder()
{
    // An order dated exactly seven days ago stays, since the comparison is strict. Close markers
    // go too, because their timestamp_dakoku of 1 passes the stamped test.
    return writeAndSync(
        QStringLiteral("DELETE FROM [order] WHERE timestamp_close > 0 AND timestamp_dakoku > 0 "
                       "AND date < ?"),
        {localMidnight(-7)});
}

// The date searches take their window through a pointer; without one they
// find nothing.

bool DBBento::getOrderOpen(int* date, int* window)
{
    // Oldest date first, which lets the closing loop stop at the first date that is not due yet:
    // whatever follows is later still. Orders stamped early count as open here.
    return window
        && execQuery(QStringLiteral("SELECT date FROM [order] WHERE page_code = ? "
                                    "AND timestamp_close = 0 ORDER BY date LIMIT 1"),
            {*window}, date);
}

bool DBBento::getOrderFullOpen(int* date, int* window)
{
    // Unlike getOrderOpen this skips orders already stamped, so a date drops out of the search
    // once its early stamps are made.
    return window
        && execQuery(QStringLiteral("SELECT date FROM [order] WHERE page_code = ? "
                                    "AND timestamp_close = 0 AND timestamp_dakoku = 0 "
                                    "ORDER BY date LIMIT 1"),
            {*window}, date);
}

bool DBBento::getOrderClose(int* date, int* window)
{
    return window && execQuery(closedDateQuery(""), {*window, Marker, localMidnight()}, date);
}

bool DBBento::getOrderAutoClose(int* date, int* window)
{
    // The subquery rejects a date as soon as one of its markers names a closer other than 0, even
    // if an automatic marker stands beside it.
    return window
        && execQuery(closedDateQuery("AND NOT EXISTS (SELECT 1 FROM [order] m "
                                     "WHERE m.date = o.date AND m.page_code = o.page_code "
                                     "AND m.button_code = o.button_code AND m.user_id <> 0) "),
            {*window, Marker, localMidnight()}, date);
}

bool DBBento::getOrderDakokuNotClose(int* date, int* window)
{
    return window
        && execQuery(QStringLiteral("SELECT date FROM [order] WHERE page_code = ? "
                                    "AND timestamp_close = 0 AND timestamp_dakoku > 0 "
                                    "AND date >= ? ORDER BY date DESC LIMIT 1"),
            {*window, localMidnight()}, date);
}

bool DBBento::setOrderClose(int date, int window, int closer, int time, bool early)
{
    DBG_LOG << "date" << date << "window" << window << "closer" << closer << "time" << time
            << "early" << early;
    // A time of 0 stands for now; the driver passes a computed time instead, which can lie hours
    // back or, for a removed window, ahead.
    const qint64 closeTime = time == 0 ? nowSecs() : qint64(time);
    return inTwoFileTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        bool ok = true;
        if (!early) {
            // The four statements depend on their order. Take order A, open and unstamped, and
            // order B, stamped early at 1000, closed at 5000. The marker goes in, then both rows
            // get close time 5000. Only A is still unstamped, so only A gets a stamp, inserted at
            // 5000, and then timestamp_dakoku 5000. B keeps 1000 and is not stamped twice. Marking
            // A before copying it would leave nothing to copy.
            ok = DBTransaction::exec(q,
                     QStringLiteral("INSERT INTO [order] (button_code, date, page_code, "
                                    "pos_code, user_id, kubun, timestamp_order, "
                                    "timestamp_print, timestamp_close, timestamp_dakoku) "
                                    "VALUES (?, ?, ?, 0, ?, 0, 0, 0, ?, 1)"),
                     {Marker, date, window, closer, closeTime})
                && DBTransaction::exec(q,
                    QStringLiteral("UPDATE [order] SET timestamp_close = ? "
                                   "WHERE date = ? AND page_code = ? AND timestamp_close = 0"),
                    {closeTime, date, window})
                && DBTransaction::exec(q,
                    QStringLiteral("INSERT INTO dakokudb.dakoku (user_id, insert_datetime, "
                                   "date, stamptime, kubun, flag, send) "
                                   "SELECT user_id, ?, date, ?, kubun, ' ', 0 FROM [order] "
                                   "WHERE date = ? AND page_code = ? "
                                   "AND timestamp_close > 0 AND timestamp_dakoku = 0"),
                    {closeTime, closeTime, date, window})
                && DBTransaction::exec(q,
                    QStringLiteral("UPDATE [order] SET timestamp_dakoku = ? "
                                   "WHERE date = ? AND page_code = ? "
                                   "AND timestamp_close > 0 AND timestamp_dakoku = 0"),
                    {closeTime, date, window});
        } else {
            // setOrderOpen finds stamps by user, kind and insert time, without date or window. Two
            // dates stamped with the same insert time would therefore be withdrawn together. With
            // a base of 1000 the first date gets 1000, the next 1001 and so on.
            const qint64 insertTime = closeTime + offset;
            // The stamp time is the order date itself, local midnight, since the window has not
            // closed yet. The orders stay open and no marker is written; a later normal close then
            // only sets their close time.
            ok = DBTransaction::exec(q,
                     QStringLiteral("INSERT INTO dakokudb.dakoku (user_id, insert_datetime, "
                                    "date, stamptime, kubun, flag, send) "
                                    "SELECT user_id, ?, date, date, kubun, ' ', 0 "
                                    "FROM [order] WHERE date = ? AND page_code = ? "
                                    "AND timestamp_close = 0 AND timestamp_dakoku = 0"),
                     {insertTime, date, window})
                && DBTransaction::exec(q,
                    QStringLiteral("UPDATE [order] SET timestamp_dakoku = ? "
                                   "WHERE date = ? AND page_code = ? "
                                   "AND timestamp_close = 0 AND timestamp_dakoku = 0"),
                    {insertTime, date, window});
        }
        if (ok)
            ++offset;
        return ok;
    });
}

bool DBBento::setOrderOpen(int date, int window, bool undoEarly, bool keepStamps)
{
    DBG_LOG << "date" << date << "window" << window << "undoEarly" << undoEarly << "keepStamps"
            << keepStamps;
    // Keeping the stamps of open orders would leave them as they are and the
    // loop below would never end.
    if (undoEarly && keepStamps)
        return false;
    return inTwoFileTransaction([&](QSqlDatabase& db) {
        bool ok = true;
        // An early stamp sits on an open order, a normal one on a closed order, and this condition
        // on timestamp_close tells them apart. The second form also picks up the close marker,
        // whose stamp value is 1.
        const QString pick = undoEarly
            ? QStringLiteral("SELECT user_id, kubun, timestamp_dakoku FROM [order] "
                             "WHERE date = ? AND page_code = ? AND timestamp_dakoku > 0 "
                             "AND timestamp_close = 0 LIMIT 1")
            : QStringLiteral("SELECT user_id, kubun, timestamp_dakoku FROM [order] "
                             "WHERE date = ? AND page_code = ? AND timestamp_dakoku > 0 "
                             "AND timestamp_close > 0 LIMIT 1");
        // IS rather than =, so the picked row always matches itself and
        // every round makes progress.
        const QString sameOrders
            = QStringLiteral("WHERE date = ? AND page_code = ? AND user_id IS ? "
                             "AND kubun IS ? AND timestamp_dakoku IS ?");
        // Each round takes one user, kind and stamp time and updates all rows sharing them. If
        // user 7 has two boxes of kind 1 and one of kind 2 closed at 5000, two rounds cover them,
        // one more covers the marker, and the next search finds nothing and ends the loop.
        while (ok) {
            QVariant user, kubun, stamped;
            {
                // The query lives in its own block so that its read on [order] is closed before
                // the updates below write to the same table.
                QSqlQuery q(db);
                if (!DBTransaction::exec(q, pick, {date, window})) {
                    ok = false;
                    break;
                }
                if (!q.next())
                    break;
                user = q.value(0);
                kubun = q.value(1);
                stamped = q.value(2);
            }
            QSqlQuery u(db);
            if (keepStamps) {
                // Only the close time is cleared, which is enough to drop the rows from the
                // search. The stamps in dakoku.db stay valid, and the orders look as if they had
                // been stamped early.
                ok = DBTransaction::exec(u,
                    QStringLiteral("UPDATE [order] SET timestamp_close = 0 ") + sameOrders,
                    {date, window, user, kubun, stamped});
            } else {
                // Stamps are not deleted but flagged 'C' with send back at 0; those already
                // flagged keep their send value. This must come before the order rows are reset,
                // in the same transaction, so that no order loses its stamp time while its stamps
                // stand.
                ok = DBTransaction::exec(u,
                         QStringLiteral("UPDATE dakokudb.dakoku SET flag = 'C', send = 0 "
                                        "WHERE user_id IS ? AND kubun IS ? "
                                        "AND insert_datetime IS ? "
                                        "AND IFNULL(flag, '') <> 'C'"),
                         {user, kubun, stamped})
                    && DBTransaction::exec(u,
                        QStringLiteral(
                            "UPDATE [order] SET timestamp_dakoku = 0, timestamp_close = 0 ")
                            + sameOrders,
                        {date, window, user, kubun, stamped});
            }
        }
        if (ok) {
            DBG_LOG << "ループを抜ける";
            // The loop has set the marker's own close time to 0, so it is found by button code
            // alone. Left in place it would pass for an open order and be closed again by the next
            // run.
            if (!undoEarly) {
                QSqlQuery d(db);
                ok = DBTransaction::exec(d,
                    QStringLiteral("DELETE FROM [order] WHERE button_code = ? AND date = ? "
                                   "AND page_code = ?"),
                    {Marker, date, window});
            }
        }
        return ok;
    });
}

// False means that the search found no further date or that a step failed; true means that the
// loop stopped at a date that is not due. The result is thus no sign of success, and
// checkBentoOrder ignores it.
bool DBBento::setOrderCloseAll(int window, int oldEnd, int newEnd, bool early)
{
    DBG_LOG << "enter" << window << oldEnd << newEnd << early;
    const int today = localMidnight();
    ++selftick;
    int count = 0;
    bool result = false;
    for (;;) {
        int date = 0;
        int w = window;
        // The early loop must use the narrower search: its step leaves timestamp_close at 0, so
        // getOrderOpen would return the same date forever.
        if (!(early ? getOrderFullOpen(&date, &w) : getOrderOpen(&date, &w))) {
            result = false;
            break;
        }
        qint64 closeTime = 0;
        if (newEnd < 0) {
            IFO_LOG << "弁当受付時間が削除された";
            // Without a window every open date is handled, future ones included, at the previous
            // end of its own day. An old end of 600 gives 10:00; the -1 passed by init gives
            // midnight.
            closeTime = qint64(date) + qMax(oldEnd, 0) * 60;
        } else if (early) {
            // One base time for all early stamps of a driver run; each date
            // still gets an insert time of its own through offset.
            if (earlyBase == 0)
                earlyBase = nowSecs();
            closeTime = earlyBase;
        } else if (date > today) {
            IFO_LOG << "未来の弁当クローズをパス: " << today << date << window;
            result = true;
            break;
        } else if (date == today) {
            // End times are minutes after midnight: 630 adds 37800 seconds, which is 10:30. Before
            // that moment the loop stops, since the search runs oldest first and only later dates
            // could follow.
            closeTime = qint64(today) + newEnd * 60;
            bentoClose = QDateTime::fromSecsSinceEpoch(closeTime);
            if (nowSecs() < closeTime) {
                IFO_LOG << "締め切り前の弁当クローズをパス: " << int(closeTime) << int(nowSecs())
                        << window;
                result = true;
                break;
            }
        } else {
            DBG_LOG << "日付が過去";
            closeTime = qint64(date) + newEnd * 60;
        }
        bentoClose = QDateTime::fromSecsSinceEpoch(closeTime);
        // Closer 0 marks the close as automatic, and getOrderAutoClose offers only such dates for
        // reopening. An early step writes no marker, so the value has no effect there.
        if (!setOrderClose(date, window, 0, int(closeTime), early)) {
            ERR_LOG << "弁当クローズ失敗: " << date << window;
            result = false;
            break;
        }
        IFO_LOG << "弁当クローズ漏れ: " << date << window;
        ++count;
        ++selftick;
    }
    DBG_LOG << "弁当強制クローズ: " << result << count;
    return result;
}

bool DBBento::setOrderOpenAll(int window, int end, bool undoEarly, bool keepStamps)
{
    DBG_LOG << "enter" << window << end << undoEarly << keepStamps;
    const int today = localMidnight();
    ++selftick;
    int count = 0;
    bool result = false;
    // With no end time there is no window to reopen, and early stamps are left as they are too.
    if (end < 0) {
        IFO_LOG << "弁当受付時間が削除された";
        result = true;
    } else {
        for (;;) {
            int date = 0;
            int w = window;
            if (!(undoEarly ? getOrderDakokuNotClose(&date, &w) : getOrderAutoClose(&date, &w))) {
                result = false;
                break;
            }
            if (!undoEarly) {
                if (date < today) {
                    IFO_LOG << "過去の弁当復活をパス: " << today << date << window;
                    result = true;
                    break;
                }
                // The search runs newest first and starts at today, so future dates have been
                // reopened before this test can stop the loop. With an end of 630 an automatic
                // close of today is undone only before 10:30.
                const qint64 limit = qint64(today) + end * 60;
                if (date == today && nowSecs() >= limit) {
                    IFO_LOG << "締め切り時刻を過ぎているので弁当復活をパス: " << int(limit)
                            << int(nowSecs()) << window;
                    result = true;
                    break;
                }
            }
            if (!setOrderOpen(date, window, undoEarly, keepStamps)) {
                ERR_LOG << "弁当復活失敗: " << date << window;
                result = false;
                break;
            }
            IFO_LOG << "弁当復活: " << date << window;
            ++selftick;
            ++count;
        }
    }
    DBG_LOG << "弁当強制復活: " << result << count;
    return result;
}

void DBBento::checkBentoOrder(bool init)
{
    DBG_LOG << "enter" << init;
    int value = 0;
    if (!DBSetting::getSetting(QStringLiteral("弁当締切前データ送信"), &value)) {
        ERR_LOG << "設定参照失敗";
        return;
    }
    const bool early = value == 1;
    // Both values start afresh in each run and are shared by all four windows, so early stamps of
    // different windows also differ in insert time.
    offset = 0;
    earlyBase = 0;
    for (int w = 0; w < 4; ++w) {
        int start = -1;
        int end = -1;
        if (!DBSetting::getSetting(QStringLiteral("弁当受付時間帯%1(開始)").arg(w + 1), &start)
            || !DBSetting::getSetting(QStringLiteral("弁当受付時間帯%1(終了)").arg(w + 1), &end)) {
            ERR_LOG << "設定参照失敗";
            break;
        }
        if (init) {
            DBG_LOG << "初期化の弁当処理";
            // Overdue dates are closed first, then windows whose end is still ahead are reopened,
            // and only then are open orders stamped early or unstamped. Reopening keeps existing
            // stamps when early sending is on, as the orders would otherwise be stamped again at
            // once.
            setOrderCloseAll(w, -1, end, false);
            setOrderOpenAll(w, end, false, early);
            if (early)
                setOrderCloseAll(w, end, end, true);
            else
                setOrderOpenAll(w, end, true, false);
        } else {
            const int oldEnd = bentoOrderTime[w].end;
            DBG_LOG << "設定値変更" << w << oldEnd << end << bentoSimekiri << early;
            // The early setting is handled before the end time. Say it is switched off at 09:30
            // while the end moves from 600 to 540: today's early stamps are withdrawn first, then
            // the window closes and stamps the orders at 09:00. In the other order the closed rows
            // would keep their early stamps.
            if (bentoSimekiri != early) {
                if (early)
                    setOrderCloseAll(w, oldEnd, end, true);
                else
                    setOrderOpenAll(w, end, true, false);
            }
            if (oldEnd != end) {
                setOrderCloseAll(w, oldEnd, end, false);
                setOrderOpenAll(w, end, false, early);
            }
        }
        // Stored only after the loops, which needed the previous end. The start time is merely
        // remembered: a change of it alone closes or reopens nothing.
        bentoOrderTime[w].start = start;
        bentoOrderTime[w].end = end;
    }
    // Set after the loop so that all four windows are compared with the same previous value.
    bentoSimekiri = early;
    deletePastOrder();
    offset = 0;
    earlyBase = 0;
}

bool DBBento::setOrders(int date, unsigned int orderTime, int userId,
    const QList<OrderItem>& items, bool printed, const QDateTime& stampTime)
{
    if (items.isEmpty())
        return false;
    const qint64 t = orderTime;
    const bool stamped = stampTime.isValid();
    // The stamps' business dates read settings, which needs the lock itself.
    QList<uint> stampDates;
    if (stamped)
        for (const OrderItem& item : items)
            stampDates << DBDakoku::toDakokuDate(stampTime, item.kubun);
    const QString insertOrder = QStringLiteral(
        "INSERT INTO [order] (button_code, date, page_code, pos_code, user_id, kubun, "
        "timestamp_order, timestamp_print, timestamp_close, timestamp_dakoku) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?)");
    auto orderValues = [&](const OrderItem& item) -> QVariantList {
        // The stamp mark is the order time, the same value the stamp gets as insert_datetime
        // below, so setOrderOpen can find the stamp later. An order time of 0 would make the row
        // read as unprinted and unstamped.
        return {item.buttonCode, date, item.window, item.pos, userId, item.kubun, t,
            printed ? t : 0, stamped ? t : 0};
    };
    bool result = false;
    if (!stamped) {
        QList<DBStatement> statements;
        for (const OrderItem& item : items)
            statements.append({insertOrder, orderValues(item)});
        result = DBTransaction::run(File, statements);
    } else {
        DBSession session(File);
        if (!session.isOpen())
            return false;
        QSqlDatabase& db = session.db();
        if (!beginTwoFileTransaction(db))
            return false;
        bool ok = true;
        {
            // The query is destroyed at the end of this block, before the commit and detach, which
            // an active statement could block.
            QSqlQuery q(db);
            for (int i = 0; ok && i < items.size(); ++i)
                ok = DBTransaction::exec(q, insertOrder, orderValues(items.at(i)))
                    && DBTransaction::exec(q,
                        QStringLiteral("INSERT INTO dakokudb.dakoku (user_id, insert_datetime, "
                                       "date, stamptime, kubun, flag, send) "
                                       "VALUES (?, ?, ?, ?, ?, ' ', 0)"),
                        {userId, t, stampDates.at(i), stampTime.toSecsSinceEpoch(),
                            items.at(i).kubun});
        }
        result = endTwoFileTransaction(db, ok);
    }
    if (result)
        syncAfterWrite();
    return result;
}

DBBento::CancelResult DBBento::deleteOldOnes(
    int date, int userId, const QMap<QString, int>& units)
{
    // Counting and deleting share this condition, so the rows removed are drawn from exactly those
    // counted.
    const QString pending = QStringLiteral(
        "FROM [order] WHERE date = ? AND button_code = ? AND user_id = ? "
        "AND timestamp_print = 0 AND timestamp_close = 0 AND timestamp_dakoku = 0");
    bool enough = true;
    const bool ok = DBTransaction::run(File, [&](QSqlQuery& q) {
        for (auto it = units.constBegin(); it != units.constEnd(); ++it) {
            if (it.value() <= 0)
                continue;
            const QVariantList key{date, it.key(), userId};
            if (!DBTransaction::exec(q, QStringLiteral("SELECT COUNT(*) ") + pending, key)
                || !q.next())
                return false;
            const int count = q.value(0).toInt();
            q.finish();
            if (count < it.value()) {
                DBG_LOG << "削除対象不足" << it.key() << count << it.value();
                // The flag carries the reason out of the callback, whose false would otherwise
                // look like a failed statement. With two of A and one of B asked for but no B
                // pending, A is deleted first, then B ends here and the rollback brings A back.
                enough = false;
                return false;
            }
            // The added value binds the LIMIT, after the three of the shared condition. A row
            // count other than the one asked for also counts as a failure.
            if (!DBTransaction::exec(q,
                    QStringLiteral("DELETE FROM [order] WHERE rowid IN (SELECT rowid ") + pending
                        + QStringLiteral(" ORDER BY timestamp_order, rowid LIMIT ?)"),
                    key + QVariantList{it.value()})
                || q.numRowsAffected() != it.value())
                return false;
        }
        return true;
    });
    if (ok) {
        syncAfterWrite();
        return Cancelled;
    }
    return enough ? CancelFailed : NotPending;
}
