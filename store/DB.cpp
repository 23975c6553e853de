#include "DB.h"

#include "CommandRunner.h"
#include "DBTransaction.h"
#include "Heartbeat.h"
#include "HxRoot.h"
#include "MyDebug.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

namespace
{

const char* const Driver = "QSQLITE";

// Qt ties a connection to the thread that made it: each thread gets its own,
// always used under the one mutex. The application's main thread keeps Qt's
// default connection; a worker's connection goes when the worker ends.
struct WorkerConnection {
    QString name;
    ~WorkerConnection()
    {
        if (!name.isEmpty())
            QSqlDatabase::removeDatabase(name);
    }
};
thread_local WorkerConnection t_worker;

bool isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QSqlDatabase threadConnection()
{
    const QString name = DB::connectionName();
    if (!QSqlDatabase::contains(name)) {
        QSqlDatabase::addDatabase(QLatin1String(Driver), name);
        if (!isMainThread())
            t_worker.name = name;
    }
    return QSqlDatabase::database(name, false);
}

// The lock wait of connections opened from now on.
int busyWait = DB::DefaultBusyWaitMs;

} // namespace

DB::DB(QObject* parent)
    : QObject(parent)
{
    threadConnection();
}

DB::~DB() = default;

DB* DB::getInstance()
{
    static DB* instance = new DB(nullptr); // lives until the process ends
    return instance;
}

QString DB::connectionName()
{
    if (isMainThread())
        return QLatin1String(QSqlDatabase::defaultConnection);
    return QStringLiteral("hx_db_%1").arg(quintptr(QThread::currentThreadId()), 0, 16);
}

QSqlDatabase DB::getDBBase()
{
    return threadConnection();
}

void DB::setBusyWaitMs(int ms)
{
    busyWait = ms;
}

int DB::busyWaitMs()
{
    return busyWait;
}

bool DB::openFile(QSqlDatabase& db, const QString& file)
{
    // URI names, so the file itself and every file attached to it open only
    // when they exist.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyWait));
    db.setDatabaseName(DBTransaction::uri(file));
    if (!db.open())
        return false;
    // The rollback journal kept between commits: a commit is the journal's
    // header zeroed and synced, two flushes fewer than creating and deleting
    // the file each time, and, unlike deleting it, durable through a power
    // loss. Unlike a write-ahead log it leaves every committed page in the
    // database file itself, so a copy of that file alone is complete. A file
    // left in write-ahead-log mode comes back when no one else has it open.
    QSqlQuery q(db);
    for (const char* pragma : {"PRAGMA journal_mode = PERSIST", "PRAGMA journal_size_limit = 1048576",
             "PRAGMA synchronous = FULL"})
        q.exec(QLatin1String(pragma));
    return true;
}

int DB::restrictFileModes()
{
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QDir folder(hxPath(QStringLiteral("../DB")));
    const QStringList files
        = folder.entryList({QStringLiteral("*.db"), QStringLiteral("*.db-journal"),
                               QStringLiteral("*.db-wal"), QStringLiteral("*.db-shm")},
            QDir::Files | QDir::Hidden);
    int changed = 0;
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        const QFileDevice::Permissions now = file.permissions();
        const QFileDevice::Permissions others = QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther | QFileDevice::ExeOther;
        if ((now & ownerOnly) == ownerOnly && !(now & others))
            continue;
        if (file.setPermissions(ownerOnly)) {
            IFO_LOG << "DB 所有者のみに制限:" << name;
            ++changed;
        } else {
            ERR_LOG << "DB 権限変更失敗:" << name;
        }
    }
    return changed;
}

int DB::toInt(const QVariant& v)
{
    const QString text = v.toString().trimmed();
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (ok)
        return int(n);
    const double d = text.toDouble(&ok);
    return ok ? int(d) : 0;
}

int DB::sync()
{
    return CommandRunner::runShellToEnd(QStringLiteral("sync")).exitCode;
}

bool DB::execQueryBase(
    const QString& file, const QString& sql, const QVariantList& values, QList<QVariant>* row)
{
    QMutexLocker lock(&mutex);
    // A hold of our own: a Wi-Fi screen or an HTTP request may hold the
    // watchdog off too, and their holds outlive ours or end inside it.
    HeartbeatPass pass;
    QSqlDatabase db = threadConnection();
    if (!openFile(db, file)) {
        db.close();
        return false;
    }
    bool result = false;
    {
        QSqlQuery q(db);
        if (DBTransaction::exec(q, sql, values)) {
            if (q.isSelect()) {
                while (q.next()) {
                    if (row) {
                        row->clear();
                        const int n = q.record().count();
                        for (int i = 0; i < n; ++i)
                            row->append(QVariant(q.value(i).toString()));
                    }
                    result = true;
                }
            } else {
                result = true;
            }
        }
    }
    db.close();
    return result;
}

bool DB::execQuery(
    const QString& file, const QString& sql, const QVariantList& values, int* a, int* b, int* c)
{
    QList<QVariant> row;
    if (!execQueryBase(file, sql, values, &row))
        return false;
    int* outs[] = {a, b, c};
    for (int i = 0; i < 3; ++i)
        if (outs[i] && i < row.size())
            *outs[i] = toInt(row.at(i));
    return true;
}

bool DB::execQuery(const QString& file, const QString& sql, const QVariantList& values, QString* a,
    QString* b, QString* c, QString* d)
{
    QList<QVariant> row;
    if (!execQueryBase(file, sql, values, &row))
        return false;
    QString* outs[] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        if (outs[i] && i < row.size()) {
            outs[i]->clear();
            *outs[i] = row.at(i).toString();
        }
    return true;
}

bool DB::selectQueryBase(
    const QString& file, const QString& sql, const QVariantList& values, QList<QStringList>* rows)
{
    QMutexLocker lock(&mutex);
    HeartbeatPass pass;
    QSqlDatabase db = threadConnection();
    if (!openFile(db, file)) {
        ERR_LOG << "DB: open NG" << file;
        db.close();
        return false;
    }
    bool result = false;
    {
        QSqlQuery q(db);
        if (DBTransaction::exec(q, sql, values)) {
            if (!q.isSelect()) {
                ERR_LOG << "DB: not select";
            } else {
                while (q.next()) {
                    QStringList r;
                    const int n = q.record().count();
                    for (int i = 0; i < n; ++i)
                        r << q.value(i).toString();
                    if (rows)
                        rows->append(r);
                    result = true;
                }
            }
        }
    }
    db.close();
    return result;
}

DBSession::DBSession(const QString& file)
    : m_lock(DB::getInstance()->getMutex())
    , m_db(DB::getInstance()->getDBBase())
    , m_open(false)
{
    m_open = DB::openFile(m_db, file);
}

DBSession::~DBSession()
{
    m_db.close();
}
