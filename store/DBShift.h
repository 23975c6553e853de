#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Planned shifts (table shift of "../DB/shift.db": one row per employee and
// day with its work category) and the time of the last shift download
// (table lastupdate, at most one row). Days are seconds since 1970, whole
// multiples of 86400.
class DBShift : public QObject
{
    Q_OBJECT
public:
    explicit DBShift(QObject* parent = nullptr);
    ~DBShift() override;

    // One shift of a download.
    struct ShiftRow {
        QString user_id;
        int date = 0;
        int kinku_code = 0;
    };

    static bool initShift();
    static bool initShift(QString userID);
    static bool setShift(QString userID, int date, int kinkuCode);
    // Replaces the one row; a failure keeps the row that was there.
    static bool setLastupdate(int time);
    static bool getLastupdate(int* time);
    static int getShiftCount();
    // The employee's shifts with from <= date <= to, each as (date, short name
    // of its work category or empty), in stored order.
    static bool getShifts(QString userID, int from, int to, QList<QStringList>* rows);

    // Downloads in one transaction each, so a reader never sees a half
    // replaced table and a failure keeps the previous shifts:
    // every shift, and the last-download time when at least one was stored;
    static bool replaceShifts(const QList<ShiftRow>& shifts, int lastupdate);
    // one employee's shifts.
    static bool replaceShifts(QString userID, const QList<ShiftRow>& shifts);

private:
    static bool execQuery(QString sql, const QVariantList& values, QString* a, QString* b = nullptr,
        QString* c = nullptr, QString* d = nullptr);
    static bool execQuery(
        QString sql, const QVariantList& values, int* a, int* b = nullptr, int* c = nullptr);
    static bool replace(const QString* userID, const QList<ShiftRow>& shifts, int lastupdate);
};
