#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

class QSqlQuery;

// The results the attendance service worked out for each employee, stored as
// it sent them in "../DB/shoukai.db": title rows (3 texts), label rows (18
// texts) and one row per employee (id, message, 18 values). Value i of an
// employee belongs to label i.
//
// Reads append, for every row in stored order, exactly n texts: the row's
// columns 1 to n, empty beyond its last column. Results are 1 when the
// statement ran (a read that found nothing included) and 0 when the file
// cannot be opened or a statement fails.
class DBShoukai : public QObject
{
    Q_OBJECT
public:
    struct UserRow {
        QString userID;
        QString message;
        QList<QString> values; // items 1 to 18
    };

    explicit DBShoukai(QObject* parent = nullptr);
    ~DBShoukai() override;

    static int getShoukaiTitle(QList<QString>* out, int n);
    static int getShoukaiLabel(QList<QString>* out, int n);
    static int getShoukaiUser(QString userID, QList<QString>* out, int n);

    // Each stores one row from the first 3 (title) or 18 (label, employee)
    // values; missing values are stored as empty texts. n has no effect.
    static int setShoukaiTitle(QList<QString>* values);
    static int setShoukaiLabel(QList<QString>* values, int n);
    static int setShoukaiUser(QString userID, QString message, QList<QString>* values, int n);

    // Empties the three tables together; 1 only when all three were emptied.
    static int deleteShoukaiAll();
    // Replaces the three tables in one transaction: the results screen reads
    // the old results or the new ones, and on any failure the old ones stay.
    static int replaceShoukai(const QList<QList<QString>>& titles,
        const QList<QList<QString>>& labels, const QList<UserRow>& users);

    static int getShoukaiCount(); // employee rows; 0 when the query fails

private:
    static int execShoukai(QString sql, const QVariantList& values, QList<QString>* out, int n);
    static bool execQuery(
        QString sql, const QVariantList& values, int* a, int* b = nullptr, int* c = nullptr);
};
