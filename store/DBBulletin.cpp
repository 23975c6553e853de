/*
 * Reads, adds, clears, replaces and counts the rows of table `bulletin` through static methods
 * that keep no state between calls. Single statements pass through the two execQuery overloads to
 * the shared DB instance, while a replacement goes to DBTransaction as a list of statements that
 * commit together.
 */
#include "DBBulletin.h"

#include "DB.h"
#include "DBText.h"
#include "DBTransaction.h"

namespace
{

const QString File = QStringLiteral("../DB/bulletin.db");
// There is no column list, so the four values bind by position and must follow the table's order:
// title, line1, line2, line3.
const QString Insert = QStringLiteral("INSERT INTO bulletin VALUES (?, ?, ?, ?)");

} // namespace

DBBulletin::DBBulletin(QObject* parent)
    : QObject(parent)
{
}

DBBulletin::~DBBulletin() = default;

bool DBBulletin::execQuery(
    QString sql, const QVariantList& values, QString* a, QString* b, QString* c, QString* d)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c, d);
}

bool DBBulletin::execQuery(QString sql, const QVariantList& values, int* a, int* b, int* c)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c);
}

bool DBBulletin::getBulletin(QString* title, QString* line1, QString* line2, QString* line3)
{
    return execQuery(
        QStringLiteral("SELECT title, line1, line2, line3 FROM bulletin ORDER BY rowid"), {}, title,
        line1, line2, line3);
}

// Adds a row and leaves earlier ones in place.
bool DBBulletin::setBulletin(QString title, QString line1, QString line2, QString line3)
{
    int unused = 0;
    return execQuery(Insert, {dbText(title), dbText(line1), dbText(line2), dbText(line3)}, &unused);
}

bool DBBulletin::deleteBulletin()
{
    int unused = 0;
    return execQuery(QStringLiteral("DELETE FROM bulletin"), {}, &unused);
}

bool DBBulletin::replaceBulletin(const QList<Bulletin>& bulletins)
{
    // The delete leads the list, so an empty `bulletins` just empties the table.
    QList<DBStatement> statements{{QStringLiteral("DELETE FROM bulletin"), {}}};
    for (const Bulletin& b : bulletins)
        statements.append(
            {Insert, {dbText(b.title), dbText(b.line1), dbText(b.line2), dbText(b.line3)}});
    return DBTransaction::run(File, statements);
}

int DBBulletin::getBulletinCount()
{
    int count = 0;
    return execQuery(QStringLiteral("SELECT count(*) FROM bulletin"), {}, &count) ? count : 0;
}
