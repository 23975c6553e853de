#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// The one door to the database files. Every statement of the application runs
// here, under one mutex, on a file that is opened just before the statement
// and closed right after it, so nothing holds a file open between queries and
// a file replaced on disk (USB import, restore, bulk reload) is read fresh.
//
// Results: true when the statement ran and, for a query, read at least one
// row. On false every output keeps what the caller put there, so callers preset
// their defaults. Values always travel as bound parameters.
//
// File names are relative to the working directory ("../DB/setting.db") or
// absolute terminal paths ("/HVX/app/DB/master.db", moved below HX_ROOT here).
class DB : public QObject
{
    Q_OBJECT
public:
    static DB* getInstance();

    // The calling thread's connection, closed, for the multi-statement
    // operations of the table classes; use it only through a DBSession.
    QSqlDatabase getDBBase();
    // The one mutex; DBSession takes it.
    QMutex* getMutex() { return &mutex; }

    // Flushes file buffers ("sync"); the command's exit status.
    int sync();

    // One statement on one file; a query leaves its last row (every column as
    // text) in row.
    bool execQueryBase(
        const QString& file, const QString& sql, const QVariantList& values, QList<QVariant>* row);
    // The first three columns of the last row as integers (null or non-numbers
    // read as 0); null outputs and missing columns are skipped.
    bool execQuery(const QString& file, const QString& sql, const QVariantList& values, int* a,
        int* b = nullptr, int* c = nullptr);
    // The first four columns of the last row as texts (null reads as empty).
    bool execQuery(const QString& file, const QString& sql, const QVariantList& values, QString* a,
        QString* b = nullptr, QString* c = nullptr, QString* d = nullptr);
    // One query; appends every row to rows without clearing it first.
    bool selectQueryBase(const QString& file, const QString& sql, const QVariantList& values,
        QList<QStringList>* rows);

    // Opens a file on a connection: the file must exist (a missing file is a
    // failure, never a new empty database).
    static bool openFile(QSqlDatabase& db, const QString& file);
    // How long a statement waits for another connection's lock before it
    // fails, for connections opened afterwards: 5 s on the terminal; tests
    // shorten it.
    static constexpr int DefaultBusyWaitMs = 5000;
    static void setBusyWaitMs(int ms);
    static int busyWaitMs();
    // The calling thread's connection name.
    static QString connectionName();

    // Makes every database file of "../DB", and every journal beside one,
    // readable and writable by its owner only: they hold stamps, names and
    // credentials, and a file installed by an older release may be readable
    // by anyone. SQLite gives a new journal the mode of its database. The
    // number of files whose mode was changed.
    static int restrictFileModes();

    // Text to integer the way every reader here sees it.
    static int toInt(const QVariant& v);

private:
    explicit DB(QObject* parent = nullptr);
    ~DB() override;

    QMutex mutex;
};

// One multi-statement operation of a table class (ATTACH, a transaction,
// several dependent statements): holds the database mutex and the calling
// thread's connection open on one file for its whole life, then closes the
// connection and releases the mutex. Declare every QSqlQuery after the session
// so the queries are gone before the connection closes. The watchdog flag is
// not touched here; long loops advance selftick themselves.
class DBSession
{
public:
    explicit DBSession(const QString& file);
    ~DBSession();
    DBSession(const DBSession&) = delete;
    DBSession& operator=(const DBSession&) = delete;

    bool isOpen() const { return m_open; }
    QSqlDatabase& db() { return m_db; }

private:
    QMutexLocker m_lock;
    QSqlDatabase m_db;
    bool m_open;
};
