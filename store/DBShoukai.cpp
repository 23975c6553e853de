/*
 * Keeps titles, labels and employee results as rows of texts, written by column position and read
 * back as one flat list. Reads and single-row writes go through execShoukai, which opens a session
 * for each call, whereas deleteShoukaiAll and replaceShoukai build a statement list that
 * DBTransaction runs as a unit.
 */
#include "DBShoukai.h"

#include "DB.h"
#include "DBText.h"
#include "DBTransaction.h"
#include "MyDebug.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace
{

const QString File = QStringLiteral("../DB/shoukai.db");

// These widths must match the placeholders below: 3 for a title, 18 for a label, and 20 for an
// employee, whose id and message come before the 18 items. The inserts name no columns, so the
// order of the tables' columns matters too.
const int TitleColumns = 3;
const int ItemColumns = 18;

const QString InsertTitle = QStringLiteral("INSERT INTO shoukai_title VALUES (?, ?, ?)");
const QString InsertLabel = QStringLiteral(
    "INSERT INTO shoukai_label VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString InsertUser
    = QStringLiteral("INSERT INTO shoukai_user VALUES "
                     "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QStringList DeleteAll = {QStringLiteral("DELETE FROM shoukai_label"),
    QStringLiteral("DELETE FROM shoukai_user"), QStringLiteral("DELETE FROM shoukai_title")};

// The first `count` values, empty texts where the list is short.
QVariantList firstValues(const QList<QString>* values, int count)
{
    // Beyond the end of the list value(i) gives a null string, which dbText turns into an empty
    // text: a title list of "A" and "B" binds "A", "B" and "". Entries past count are dropped.
    QVariantList out;
    for (int i = 0; i < count; ++i)
        out << dbText(values ? values->value(i) : QString());
    return out;
}

QVariantList userValues(const QString& userID, const QString& message, const QList<QString>* values)
{
    return QVariantList{dbText(userID), dbText(message)} + firstValues(values, ItemColumns);
}

} // namespace

DBShoukai::DBShoukai(QObject* parent)
    : QObject(parent)
{
}

DBShoukai::~DBShoukai() = default;

bool DBShoukai::execQuery(QString sql, const QVariantList& values, int* a, int* b, int* c)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c);
}

int DBShoukai::execShoukai(QString sql, const QVariantList& values, QList<QString>* out, int n)
{
    DBSession session(File);
    if (!session.isOpen()) {
        ERR_LOG << "DB open NG";
        return 0;
    }
    QSqlQuery q(session.db());
    if (!DBTransaction::exec(q, sql, values)) {
        ERR_LOG << "DB query exec NG";
        return 0;
    }
    // The setters pass a null list and skip this part. Reads append to out without clearing it, so
    // a reused list keeps its earlier texts.
    if (q.isSelect() && out && n > 0) {
        while (q.next()) {
            // Padding to n keeps the rows at a fixed stride. Two title rows read with n = 5 give 3
            // stored and 2 empty texts each, so the second row starts at index 5.
            const int columns = q.record().count();
            for (int i = 0; i < n; ++i)
                out->append(i < columns ? q.value(i).toString() : QString());
        }
    }
    return 1;
}

int DBShoukai::getShoukaiTitle(QList<QString>* out, int n)
{
    return execShoukai(QStringLiteral("SELECT * FROM shoukai_title ORDER BY rowid"), {}, out, n);
}

int DBShoukai::getShoukaiLabel(QList<QString>* out, int n)
{
    return execShoukai(QStringLiteral("SELECT * FROM shoukai_label ORDER BY rowid"), {}, out, n);
}

int DBShoukai::getShoukaiUser(QString userID, QList<QString>* out, int n)
{
    // The id and message come first in the row, so item 1 is at offset 2 and n must be 20 to reach
    // item 18.
    return execShoukai(
        QStringLiteral("SELECT * FROM shoukai_user WHERE user_id = ? ORDER BY rowid"), {userID},
        out, n);
}

int DBShoukai::setShoukaiTitle(QList<QString>* values)
{
    // A null list still inserts a row, with three empty texts.
    return execShoukai(InsertTitle, firstValues(values, TitleColumns), nullptr, 0);
}

int DBShoukai::setShoukaiLabel(QList<QString>* values, int n)
{
    Q_UNUSED(n)
    return execShoukai(InsertLabel, firstValues(values, ItemColumns), nullptr, 0);
}

int DBShoukai::setShoukaiUser(QString userID, QString message, QList<QString>* values, int n)
{
    Q_UNUSED(n)
    return execShoukai(InsertUser, userValues(userID, message, values), nullptr, 0);
}

int DBShoukai::deleteShoukaiAll()
{
    QList<DBStatement> statements;
    for (const QString& sql : DeleteAll)
        statements.append({sql, {}});
    return DBTransaction::run(File, statements) ? 1 : 0;
}

int DBShoukai::replaceShoukai(const QList<QList<QString>>& titles,
    const QList<QList<QString>>& labels, const QList<UserRow>& users)
{
    // The deletes must come first, or they would remove the rows just inserted. Empty lists are
    // valid: their tables end up empty and the result is still 1.
    QList<DBStatement> statements;
    for (const QString& sql : DeleteAll)
        statements.append({sql, {}});
    for (const QList<QString>& t : titles)
        statements.append({InsertTitle, firstValues(&t, TitleColumns)});
    for (const QList<QString>& l : labels)
        statements.append({InsertLabel, firstValues(&l, ItemColumns)});
    for (const UserRow& u : users)
        statements.append({InsertUser, userValues(u.userID, u.message, &u.values)});
    return DBTransaction::run(File, statements) ? 1 : 0;
}

int DBShoukai::getShoukaiCount()
{
    // Counts rows, so an employee stored twice through setShoukaiUser counts twice.
    int count = 0;
    return execQuery(QStringLiteral("SELECT count(*) FROM shoukai_user"), {}, &count) ? count : 0;
}
