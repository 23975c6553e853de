/*
 * Stores, lists and removes alerts through DB, which opens the file for one statement and closes
 * it again. Work that needs more than that goes elsewhere: a listing with names holds a DBSession
 * with the master data attached, and a download runs as one transaction. Single and bulk calls
 * share the same insert and removal statements, so both follow the same rules for duplicates and
 * age.
 */
#include "DBAlert.h"

#include "DB.h"
#include "DBTransaction.h"
#include "Heartbeat.h"
#include "HxClock.h"

#include <QSqlQuery>

namespace
{

const QString File = QStringLiteral("../DB/alert.db");
const QString MasterFile = QStringLiteral("../DB/master.db");
// listWithNames spells this alias out in its SQL, so the two must change together.
const QString MasterAlias = QStringLiteral("dbmaster");
const qint64 KeepSecs = 40 * 86400;

// Insert and duplicate check in one statement, so no second writer can slip
// a copy in between.
const QString InsertUnlessStored = QStringLiteral(
    "INSERT INTO alert2 (user_id, code, key, level, type, message, recv_date, shown_date) "
    "SELECT ?, ?, ?, ?, ?, ?, ?, 0 WHERE NOT EXISTS "
    "(SELECT 1 FROM alert2 WHERE user_id = ? AND code = ? AND key = ?)");

// Ten values for the ten placeholders of InsertUnlessStored, in order: seven for the new row, then
// employee, code and key again for the duplicate check.
QVariantList insertValues(
    int userId, int code, int key, int level, int type, const QString& message, uint recvDate)
{
    return {userId, code, key, level, type, message, qint64(recvDate), userId, code, key};
}

const QString PurgeOld = QStringLiteral("DELETE FROM alert2 WHERE recv_date <= ?");
const QString EmptyOldFormat = QStringLiteral("DELETE FROM alert");
const QString EmptyOldShown = QStringLiteral("DELETE FROM alert_shown");

// The newest receive time that is already too old. 40 days are 3456000 seconds, so at time
// 10000000 the limit is 6544000, and an alert received exactly then is removed too.
qint64 purgeLimit()
{
    return HxClock::currentSecs() - KeepSecs;
}

} // namespace

DBAlert::DBAlert(QObject* parent)
    : QObject(parent)
{
}

DBAlert::~DBAlert() = default;

bool DBAlert::execQuery(
    QString sql, const QVariantList& values, QString* a, QString* b, QString* c, QString* d)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c, d);
}

bool DBAlert::execQuery(QString sql, const QVariantList& values, int* a, int* b, int* c)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c);
}

bool DBAlert::selectQuery(QString sql, const QVariantList& values, QList<QStringList>* rows)
{
    return DB::getInstance()->selectQueryBase(File, sql, values, rows);
}

bool DBAlert::setAlert(
    int userId, int code, int key, int level, int type, QString message, uint recvDate)
{
    QList<QVariant> unused;
    // A duplicate inserts no row, yet the statement ran, and execQueryBase reports that as true.
    // The stored alert keeps its old message and level.
    return DB::getInstance()->execQueryBase(File, InsertUnlessStored,
        insertValues(userId, code, key, level, type, message, recvDate), &unused);
}

// True means that the update ran, even if it matched no alert.
bool DBAlert::setAlertShown(AlertItem item)
{
    QList<QVariant> unused;
    return DB::getInstance()->execQueryBase(File,
        QStringLiteral("UPDATE alert2 SET shown_date = ? WHERE user_id = ? AND code = ?"),
        {HxClock::currentSecs(), item.user_id, item.code}, &unused);
}

// The highest key is taken over all the employee's alerts, shown or not. With keys 7 and 9, an
// unshown alert of key 7 is not returned, even when those of key 9 have all been shown. No match
// gives false and leaves the list as it was.
bool DBAlert::getAlert(int userId, int limit, QList<AlertItem>* list)
{
    QList<QStringList> rows;
    if (!selectQuery(QStringLiteral("SELECT user_id, key, code, type, message FROM alert2 "
                                    "WHERE user_id = ? AND shown_date = 0 AND key = "
                                    "(SELECT MAX(key) FROM alert2 WHERE user_id = ?) "
                                    "ORDER BY key DESC, code ASC LIMIT ?"),
            {userId, userId, limit}, &rows))
        return false;
    for (const QStringList& r : rows) {
        AlertItem item;
        item.user_id = r.value(0);
        item.key = r.value(1);
        item.code = r.value(2);
        item.type = DB::toInt(r.value(3));
        item.message = r.value(4);
        if (list)
            list->append(item);
    }
    return true;
}

bool DBAlert::getAlertShown(QString userId, QList<AlertItem>* list)
{
    return listWithNames(Listing::OneEmployee, userId, list);
}

bool DBAlert::getAlertShownByGroupCode(QString groupCode, QList<AlertItem>* list)
{
    // "-1" lists everyone and "3" group 3. Text that is no number reads as 0 and so is looked up
    // as a group.
    return listWithNames(
        DB::toInt(groupCode) < 0 ? Listing::AllEmployees : Listing::OneGroup, groupCode, list);
}

bool DBAlert::listWithNames(Listing listing, const QString& key, QList<AlertItem>* list)
{
    const QString columns = QStringLiteral(
        "SELECT a.user_id, IFNULL(m.name, ''), a.key, a.code, a.type, a.message, a.recv_date ");
    QString sql;
    QVariantList values;
    switch (listing) {
    case Listing::OneEmployee:
        sql = columns
            + QStringLiteral("FROM alert2 a LEFT JOIN dbmaster.master m ON m.user_id = a.user_id "
                             "WHERE a.user_id = ? ORDER BY a.recv_date DESC, a.rowid");
        values << key;
        break;
    case Listing::AllEmployees:
        sql = columns
            + QStringLiteral("FROM alert2 a LEFT JOIN dbmaster.master m ON m.user_id = a.user_id "
                             "ORDER BY a.recv_date DESC, a.user_id ASC, a.rowid");
        break;
    // The group is known only from the master data, hence the inner join: an alert whose employee
    // is missing there drops out. The other two listings keep it with an empty name.
    case Listing::OneGroup:
        sql = columns
            + QStringLiteral("FROM alert2 a JOIN dbmaster.master m ON m.user_id = a.user_id "
                             "WHERE m.group_code = ? "
                             "ORDER BY a.recv_date DESC, a.user_id ASC, a.rowid");
        values << key;
        break;
    }

    bool result = false;
    // The session holds DB's mutex, which is not recursive, until this method returns. Calling
    // execQuery or selectQuery before then would block this thread forever.
    DBSession session(File);
    if (!session.isOpen())
        return false;
    QSqlDatabase& db = session.db();
    if (!DBTransaction::attach(db, MasterFile, MasterAlias))
        return false;
    {
        // The inner block ends the query before the detach, because SQLite refuses to detach a
        // database that a statement is still reading.
        QSqlQuery q(db);
        if (DBTransaction::exec(q, sql, values)) {
            while (q.next()) {
                AlertItem item;
                item.user_id = q.value(0).toString();
                item.name = q.value(1).toString();
                item.key = q.value(2).toString();
                item.code = q.value(3).toString();
                item.type = DB::toInt(q.value(4));
                item.message = q.value(5).toString();
                item.recv_date = DB::toInt(q.value(6));
                if (list)
                    list->append(item);
                result = true;
            }
        }
    }
    DBTransaction::detach(db, MasterAlias);
    return result;
}

int DBAlert::getAlertCount()
{
    int count = 0;
    // A failed query also gives 0, the same as an empty table.
    return execQuery(QStringLiteral("SELECT COUNT(*) FROM alert2"), {}, &count) ? count : 0;
}

bool DBAlert::deleteAlert()
{
    QList<QVariant> unused;
    // Three separate statements, each with its own opening of the file; a failure of one does not
    // keep the others from running.
    const bool result = DB::getInstance()->execQueryBase(File, PurgeOld, {purgeLimit()}, &unused);
    DB::getInstance()->execQueryBase(File, EmptyOldFormat, {}, &unused);
    DB::getInstance()->execQueryBase(File, EmptyOldShown, {}, &unused);
    return result;
}

// Alerts already stored and younger than the limit stay. If the download repeats an employee, code
// and key, the first one is kept, since the insert sees the rows added earlier in the same
// transaction.
bool DBAlert::replaceAlerts(const QList<Received>& alerts, uint recvDate)
{
    return DBTransaction::run(File, [&](QSqlQuery& q) {
        bool ok = DBTransaction::exec(q, PurgeOld, {purgeLimit()})
            && DBTransaction::exec(q, EmptyOldFormat) && DBTransaction::exec(q, EmptyOldShown);
        for (int i = 0; ok && i < alerts.size(); ++i) {
            const Received& a = alerts.at(i);
            // Advances the watchdog's counter for each alert, as a long download must show
            // progress itself.
            ++selftick;
            ok = DBTransaction::exec(q, InsertUnlessStored,
                insertValues(a.userId, a.code, a.key, a.level, a.type, a.message, recvDate));
        }
        // The first failed statement ends the loop and is passed on here as the failure of the
        // whole run.
        return ok;
    });
}
