#include "SessionSql.h"

#include "HxRoot.h"
#include "MyDebug.h"

#include <QSqlError>
#include <QUrl>

namespace SessionSql
{

bool exec(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    if (q.prepare(sql)) {
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (q.exec())
            return true;
    }
    DBG_LOG << q.lastError().text();
    DBG_LOG << sql;
    return false;
}

bool attach(QSqlDatabase& db, const QString& file, const QString& alias)
{
    // The connection is opened with URI names, so the attached file takes the
    // same read-write-existing mode as the main one.
    const QString uri = QStringLiteral("file:")
        + QString::fromLatin1(QUrl::toPercentEncoding(hxPath(file), "/"))
        + QStringLiteral("?mode=rw");
    QSqlQuery q(db);
    return exec(q, QStringLiteral("ATTACH DATABASE ? AS %1").arg(alias), {uri});
}

bool detach(QSqlDatabase& db, const QString& alias)
{
    QSqlQuery q(db);
    return exec(q, QStringLiteral("DETACH DATABASE %1").arg(alias));
}

} // namespace SessionSql
