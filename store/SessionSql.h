#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Statements of the multi-statement operations that run inside a DBSession:
// the same logging as the core's single statements (the driver's error text
// and the statement, never the bound values).
namespace SessionSql
{

// Prepares sql on q, binds values in order and runs it.
bool exec(QSqlQuery& q, const QString& sql, const QVariantList& values = {});

// Attaches an existing database file under alias (one of our fixed names).
// A missing file fails rather than appearing as a new empty database.
bool attach(QSqlDatabase& db, const QString& file, const QString& alias);
// Detaches alias; a failure is only logged.
bool detach(QSqlDatabase& db, const QString& alias);

} // namespace SessionSql
