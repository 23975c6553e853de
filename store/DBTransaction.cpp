/*
 * Runs SQL on the terminal's database files, singly or as a transaction. The list form of run
 * wraps its statements in a function for the other form, which opens a session, begins, calls the
 * function and lets end commit or roll back by its result.
 */
#include "DBTransaction.h"

#include "DB.h"
#include "HxRoot.h"
#include "MyDebug.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

// The slash is exempt from encoding so that directories stay separate, while a folder "a?b"
// becomes "a%3Fb".
QString DBTransaction::uri(const QString& file, Access access)
{
    // Percent-encoded, so a '?', '#' or '%' in the root cannot end the path.
    return QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(hxPath(file), "/"))
        + (access == ReadOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw"));
}

bool DBTransaction::exec(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    bool ok = query.prepare(sql);
    if (ok) {
        for (const QVariant& v : values)
            query.addBindValue(v);
        ok = query.exec();
    }
    if (!ok) {
        // Bound values are never logged: they may be card numbers or passwords.
        DBG_LOG << query.lastError().text();
        DBG_LOG << sql;
    }
    return ok;
}

bool DBTransaction::attach(
    QSqlDatabase& db, const QString& file, const QString& alias, Access access)
{
    QSqlQuery q(db);
    // The alias is pasted into the SQL and must be a plain identifier; the URI is bound and needs
    // no quoting.
    return exec(q, QStringLiteral("ATTACH DATABASE ? AS %1").arg(alias), {uri(file, access)});
}

bool DBTransaction::detach(QSqlDatabase& db, const QString& alias)
{
    QSqlQuery q(db);
    return exec(q, QStringLiteral("DETACH DATABASE %1").arg(alias));
}

bool DBTransaction::begin(QSqlDatabase& db)
{
    QSqlQuery q(db);
    return exec(q, QStringLiteral("BEGIN IMMEDIATE"));
}

bool DBTransaction::end(QSqlDatabase& db, bool ok)
{
    QSqlQuery q(db);
    if (ok && exec(q, QStringLiteral("COMMIT")))
        return true;
    // After some errors SQLite has already rolled back by itself; this statement then fails, which
    // is only logged.
    exec(q, QStringLiteral("ROLLBACK"));
    return false;
}

bool DBTransaction::run(const QString& file, const std::function<bool(QSqlQuery&)>& body)
{
    DBSession session(file);
    if (!session.isOpen()) {
        ERR_LOG << "DB: open NG" << file;
        return false;
    }
    if (!begin(session.db()))
        return false;
    bool ok = false;
    {
        QSqlQuery q(session.db());
        ok = body(q);
        // Finishing the query releases a result the body left half read, which could otherwise
        // block the commit.
        q.finish();
    }
    return end(session.db(), ok);
}

bool DBTransaction::run(const QString& file, const QList<DBStatement>& statements)
{
    return run(file, [&](QSqlQuery& q) {
        for (const DBStatement& s : statements)
            if (!exec(q, s.sql, s.values))
                return false;
        return true;
    });
}
