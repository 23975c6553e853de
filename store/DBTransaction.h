#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class QSqlQuery;

// One statement of a transaction: its text with placeholders and the values
// bound to them in order.
struct DBStatement {
    QString sql;
    QVariantList values;
};

// Statements that must take effect together. A whole table replaced by a
// download runs here, so a reader (who waits on the database mutex meanwhile)
// sees the old rows or the new ones, never an empty or half-filled table, and
// a crash or a failing statement leaves the old rows in place.
class DBTransaction
{
public:
    // Runs every statement on one file inside one transaction under the
    // database mutex; at the first failure rolls everything back. True when
    // all ran and the commit succeeded.
    static bool run(const QString& file, const QList<DBStatement>& statements);

    // Prepares, binds and runs one statement on an open query of a session.
    // A failure writes the driver's error text and the statement, never the
    // bound values, as two debug lines.
    static bool exec(QSqlQuery* query, const QString& sql, const QVariantList& values = {});

    // Transaction control on an open query of a session. The write lock is
    // taken at the start so a commit cannot fail for want of it.
    static bool begin(QSqlQuery* query);
    static bool commit(QSqlQuery* query);
    static void rollback(QSqlQuery* query);
};
