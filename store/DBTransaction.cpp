#include "DBTransaction.h"

#include "DB.h"
#include "MyDebug.h"

#include <QSqlError>
#include <QSqlQuery>

bool DBTransaction::exec(QSqlQuery* query, const QString& sql, const QVariantList& values)
{
    bool ok = query->prepare(sql);
    if (ok) {
        for (const QVariant& v : values)
            query->addBindValue(v);
        ok = query->exec();
    }
    if (!ok) {
        DBG_LOG << query->lastError().text();
        DBG_LOG << sql;
    }
    query->finish();
    return ok;
}

bool DBTransaction::begin(QSqlQuery* query)
{
    return exec(query, QStringLiteral("BEGIN IMMEDIATE"));
}

bool DBTransaction::commit(QSqlQuery* query)
{
    return exec(query, QStringLiteral("COMMIT"));
}

void DBTransaction::rollback(QSqlQuery* query)
{
    // Also ends a transaction whose commit failed; nothing of it is kept.
    exec(query, QStringLiteral("ROLLBACK"));
}

bool DBTransaction::run(const QString& file, const QList<DBStatement>& statements)
{
    DBSession session(file);
    if (!session.isOpen()) {
        ERR_LOG << "DB: open NG" << file;
        return false;
    }
    QSqlQuery q(session.db());
    if (!begin(&q))
        return false;
    for (const DBStatement& s : statements) {
        if (!exec(&q, s.sql, s.values)) {
            rollback(&q);
            return false;
        }
    }
    if (!commit(&q)) {
        rollback(&q);
        return false;
    }
    return true;
}
