#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

// The attendance service's work categories (table kinku of
// "../DB/kinmukubun.db") that name the planned shifts.
class DBKinmuKubun : public QObject
{
    Q_OBJECT
public:
    explicit DBKinmuKubun(QObject* parent = nullptr);
    ~DBKinmuKubun() override;

    // A category code and its short name.
    struct KinkuItem {
        QString kinku_code;
        QString name_s;
    };

    // One category of a download.
    struct Kinku {
        int code = 0;
        QString name;
        QString nameS;
        int holiday = 0;
    };

    static bool deleteAllKinku();
    // Replaces every category in one transaction: the shift screen names its
    // shifts from the old list or the new one, and on any failure the old
    // list stays.
    static bool replaceAllKinku(const QList<Kinku>& kinkus);
    // holiday: 1 for a day off, else 0.
    static bool setKinku(int code, QString name, QString nameS, int holiday);
    static int getKinkuCount();
    // Appends every category in stored order.
    static bool getKinkus(QList<KinkuItem>* items);

private:
    static bool execQuery(QString sql, const QVariantList& values, QString* a, QString* b = nullptr,
        QString* c = nullptr, QString* d = nullptr);
    static bool execQuery(
        QString sql, const QVariantList& values, int* a, int* b = nullptr, int* c = nullptr);
    static bool selectQuery(QString sql, const QVariantList& values, QList<QStringList>* rows);
};
