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

    // One category of a download, as setKinku takes it.
    struct Kinku {
        int code = 0;
        QString name;
        QString nameS;
        int holiday = 0; // 1 for a day off, else 0
    };

    static bool deleteAllKinku();
    // holiday: 1 for a day off, else 0.
    static bool setKinku(int code, QString name, QString nameS, int holiday);
    // Replaces every category in one transaction: the shift screen reads the
    // old categories or the new ones, and on any failure the old ones stay.
    static bool replaceAllKinku(const QList<Kinku>& kinkus);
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
