/*
 * Stores the work categories in the table kinku and hands back their codes and short names. The
 * methods are static and keep no state between calls: each passes the file path and its statement
 * to the shared DB instance, while the full replacement goes through DBTransaction. Listing
 * follows the rowid.
 */
#include "DBKinmuKubun.h"

#include "DB.h"
#include "DBTransaction.h"

namespace
{
const QString File = QStringLiteral("../DB/kinmukubun.db");
} // namespace

DBKinmuKubun::DBKinmuKubun(QObject* parent)
    : QObject(parent)
{
}

DBKinmuKubun::~DBKinmuKubun() = default;

bool DBKinmuKubun::execQuery(
    QString sql, const QVariantList& values, QString* a, QString* b, QString* c, QString* d)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c, d);
}

bool DBKinmuKubun::execQuery(QString sql, const QVariantList& values, int* a, int* b, int* c)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c);
}

bool DBKinmuKubun::selectQuery(QString sql, const QVariantList& values, QList<QStringList>* rows)
{
    return DB::getInstance()->selectQueryBase(File, sql, values, rows);
}

bool DBKinmuKubun::deleteAllKinku()
{
    QList<QVariant> unused;
    return DB::getInstance()->execQueryBase(File, QStringLiteral("DELETE FROM kinku"), {}, &unused);
}

bool DBKinmuKubun::setKinku(int code, QString name, QString nameS, int holiday)
{
    QList<QVariant> unused;
    return DB::getInstance()->execQueryBase(File,
        QStringLiteral("INSERT INTO kinku (kinku_code, name, name_s, holiday) VALUES (?, ?, ?, ?)"),
        {code, name, nameS, holiday}, &unused);
}

// The delete is the first statement of the same transaction as the inserts, so a reader does not
// meet an empty table in between. An empty list leaves the table empty.
bool DBKinmuKubun::replaceAllKinku(const QList<Kinku>& kinkus)
{
    QList<DBStatement> statements{{QStringLiteral("DELETE FROM kinku"), {}}};
    for (const Kinku& k : kinkus)
        statements.append({QStringLiteral("INSERT INTO kinku (kinku_code, name, name_s, holiday) "
                                          "VALUES (?, ?, ?, ?)"),
            {k.code, k.name, k.nameS, k.holiday}});
    return DBTransaction::run(File, statements);
}

// Returns 0 for a failed query as well as for an empty table.
int DBKinmuKubun::getKinkuCount()
{
    int count = 0;
    return execQuery(QStringLiteral("SELECT COUNT(*) FROM kinku"), {}, &count) ? count : 0;
}

// Items are added behind those already in the list, which is not cleared. With a null `items` the
// call only tells whether the read succeeded.
bool DBKinmuKubun::getKinkus(QList<KinkuItem>* items)
{
    QList<QStringList> rows;
    if (!selectQuery(
            QStringLiteral("SELECT kinku_code, name_s FROM kinku ORDER BY rowid"), {}, &rows))
        return false;
    for (const QStringList& r : rows) {
        if (items)
            items->append({r.value(0), r.value(1)});
    }
    return true;
}
