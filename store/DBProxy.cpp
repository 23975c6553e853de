/*
 * Runs one SELECT or UPDATE per call on the `proxy` table through the shared DB object, with jname
 * choosing the row. Ids and passwords travel as bound values, not as part of the SQL text.
 */
#include "DBProxy.h"

#include "DB.h"
#include "DBText.h"

namespace
{

const QString File = QStringLiteral("../DB/setting.db");

} // namespace

DBProxy::DBProxy(QObject* parent)
    : QObject(parent)
{
}

DBProxy::~DBProxy() = default;

bool DBProxy::execQuery(QString sql, const QVariantList& values, QString* a, QString* b, QString* c)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c, nullptr);
}

bool DBProxy::getAuth(QString jname, QString* id, QString* password)
{
    return execQuery(
        QStringLiteral("SELECT id, password FROM proxy WHERE jname = ?"), {jname}, id, password);
}

bool DBProxy::setId(QString jname, QString id)
{
    // execQuery has no default for its first output, so an UPDATE, which returns no columns, still
    // has to pass one.
    QString unused;
    return execQuery(
        QStringLiteral("UPDATE proxy SET id = ? WHERE jname = ?"), {dbText(id), jname}, &unused);
}

bool DBProxy::setPass(QString jname, QString password)
{
    QString unused;
    return execQuery(QStringLiteral("UPDATE proxy SET password = ? WHERE jname = ?"),
        {dbText(password), jname}, &unused);
}
