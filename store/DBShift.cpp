/*
 * Stores planned shifts with the time of their last download, and reads an employee's shifts back
 * with category names taken from a second database file. Calls of one statement go through the
 * shared DB instance, while setLastupdate and replace run as DBTransaction bodies. Both
 * replaceShifts overloads end in replace, where a null or set user id chooses between the whole
 * table and one employee.
 */
#include "DBShift.h"

#include "DB.h"
#include "DBTransaction.h"
#include "Heartbeat.h"

#include <QSqlQuery>

namespace
{

const QString File = QStringLiteral("../DB/shift.db");
const QString KinkuFile = QStringLiteral("../DB/kinmukubun.db");
const QString KinkuAlias = QStringLiteral("kinmukubun");

const QString InsertShift
    = QStringLiteral("INSERT INTO shift (user_id, date, kinku_code) VALUES (?, ?, ?)");
const QString ClearLastupdate = QStringLiteral("DELETE FROM lastupdate");
const QString InsertLastupdate = QStringLiteral("INSERT INTO lastupdate (lastupdate) VALUES (?)");

} // namespace

DBShift::DBShift(QObject* parent)
    : QObject(parent)
{
}

DBShift::~DBShift() = default;

bool DBShift::execQuery(
    QString sql, const QVariantList& values, QString* a, QString* b, QString* c, QString* d)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c, d);
}

bool DBShift::execQuery(QString sql, const QVariantList& values, int* a, int* b, int* c)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c);
}

bool DBShift::initShift()
{
    QList<QVariant> unused;
    return DB::getInstance()->execQueryBase(File, QStringLiteral("DELETE FROM shift"), {}, &unused);
}

bool DBShift::initShift(QString userID)
{
    QList<QVariant> unused;
    return DB::getInstance()->execQueryBase(
        File, QStringLiteral("DELETE FROM shift WHERE user_id = ?"), {userID}, &unused);
}

bool DBShift::setShift(QString userID, int date, int kinkuCode)
{
    // Only inserts: a row already stored for the same employee and day is not looked for or
    // removed here.
    QList<QVariant> unused;
    return DB::getInstance()->execQueryBase(File, InsertShift, {userID, date, kinkuCode}, &unused);
}

bool DBShift::setLastupdate(int time)
{
    // Deleting before inserting keeps the table at one row and also works when it is empty, where
    // an UPDATE would change nothing.
    return DBTransaction::run(File, [&](QSqlQuery& q) {
        return DBTransaction::exec(q, ClearLastupdate)
            && DBTransaction::exec(q, InsertLastupdate, {time});
    });
}

bool DBShift::getLastupdate(int* time)
{
    return execQuery(
        QStringLiteral("SELECT lastupdate FROM lastupdate ORDER BY rowid LIMIT 1"), {}, time);
}

int DBShift::getShiftCount()
{
    // A failed query also gives 0, so the result cannot tell it from an empty table.
    int count = 0;
    return execQuery(QStringLiteral("SELECT COUNT(*) FROM shift"), {}, &count) ? count : 0;
}

bool DBShift::getShifts(QString userID, int from, int to, QList<QStringList>* rows)
{
    // An attached file is visible only to the connection that attached it, so attach, query and
    // detach share this one session.
    DBSession session(File);
    if (!session.isOpen())
        return false;
    QSqlDatabase& db = session.db();
    if (!DBTransaction::attach(db, KinkuFile, KinkuAlias))
        return false;
    bool result = false;
    {
        // One row per shift even should a category code appear twice.
        QSqlQuery q(db);
        // Both bounds are inclusive: from 86400 to 172800 returns two days. A category code
        // without a match still yields its shift, because IFNULL turns the missing name into an
        // empty text.
        if (DBTransaction::exec(q,
                QStringLiteral("SELECT s.date, IFNULL((SELECT k.name_s FROM kinmukubun.kinku k "
                               "WHERE k.kinku_code = s.kinku_code ORDER BY k.rowid LIMIT 1), '') "
                               "FROM shift s WHERE s.user_id = ? AND s.date >= ? AND s.date <= ? "
                               "ORDER BY s.rowid"),
                {userID, from, to})) {
            while (q.next()) {
                if (rows)
                    rows->append({q.value(0).toString(), q.value(1).toString()});
                // Set only once a row was read, so an employee without shifts in the range gives
                // false, just as a failure does.
                result = true;
            }
        }
    }
    // The query was destroyed at the end of the block above, because SQLite refuses to detach a
    // database that a statement is still reading.
    DBTransaction::detach(db, KinkuAlias);
    return result;
}

bool DBShift::replaceShifts(const QList<ShiftRow>& shifts, int lastupdate)
{
    return replace(nullptr, shifts, lastupdate);
}

bool DBShift::replaceShifts(QString userID, const QList<ShiftRow>& shifts)
{
    // The 0 is never stored: replace skips the download time when a user id is given.
    return replace(&userID, shifts, 0);
}

bool DBShift::replace(const QString* userID, const QList<ShiftRow>& shifts, int lastupdate)
{
    return DBTransaction::run(File, [&](QSqlQuery& q) {
        bool ok = userID ? DBTransaction::exec(
                      q, QStringLiteral("DELETE FROM shift WHERE user_id = ?"), {*userID})
                         : DBTransaction::exec(q, QStringLiteral("DELETE FROM shift"));
        // The first failing insert ends the loop, and returning false then rolls back the delete
        // as well.
        for (int i = 0; ok && i < shifts.size(); ++i) {
            const ShiftRow& s = shifts.at(i);
            ++selftick;
            ok = DBTransaction::exec(q, InsertShift, {s.user_id, s.date, s.kinku_code});
        }
        // A full download without shifts empties the shift table but keeps the earlier download
        // time.
        if (ok && !userID && !shifts.isEmpty())
            ok = DBTransaction::exec(q, ClearLastupdate)
                && DBTransaction::exec(q, InsertLastupdate, {lastupdate});
        return ok;
    });
}
