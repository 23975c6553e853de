#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class QSqlDatabase;
class QSqlQuery;

// One statement of a transaction: its text with placeholders and the values
// bound to them in order.
struct DBStatement {
    QString sql;
    QVariantList values;
};

// The statement helpers of the store, in one place: every statement of the
// application runs through exec(), every file is named to SQLite through
// uri(), and every multi-statement write is one transaction begun here.
//
// Statements that must take effect together run inside one transaction, so a
// reader (who waits on the database mutex meanwhile) sees the old rows or the
// new ones, never an empty or half-filled table, and a crash or a failing
// statement leaves the old rows in place.
class DBTransaction
{
public:
    // How a file is opened or attached: ReadOnly for files an operation only
    // reads beside its own.
    enum Access { ReadWrite, ReadOnly };

    // The SQLite URI of a database file (relative or absolute terminal path,
    // below the platform root). It opens an existing file only: SQLite would
    // otherwise create a missing one, and a lost database would come back
    // empty and without tables. The connection must allow URI names.
    static QString uri(const QString& file, Access access = ReadWrite);

    // Prepares sql on query, binds values in order and runs it; the query
    // stays on its result for reading. A failure writes the driver's error
    // text and the statement, never the bound values, as two debug lines.
    static bool exec(QSqlQuery& query, const QString& sql, const QVariantList& values = {});

    // Attaches an existing database file under alias (one of our fixed
    // names); a missing file fails rather than appearing as a new empty one.
    static bool attach(
        QSqlDatabase& db, const QString& file, const QString& alias, Access access = ReadWrite);
    // Detaches alias; a failure is only logged.
    static bool detach(QSqlDatabase& db, const QString& alias);

    // Begins a transaction that holds the write lock from its start, so no
    // other connection can write between its statements and its commit cannot
    // fail for want of the lock. Every query of the transaction must be
    // finished before end().
    static bool begin(QSqlDatabase& db);
    // Commits when ok, otherwise rolls back; a failed commit is rolled back
    // too, so nothing of it is kept. True only when committed.
    static bool end(QSqlDatabase& db, bool ok);

    // Opens a session on file, begins, runs body with one query of the
    // session and commits when body returns true; rolls back otherwise. True
    // when body succeeded and the commit too. Holds the database mutex
    // throughout.
    static bool run(const QString& file, const std::function<bool(QSqlQuery&)>& body);
    // Runs every statement in one transaction; the first failure rolls all
    // back.
    static bool run(const QString& file, const QList<DBStatement>& statements);
};
