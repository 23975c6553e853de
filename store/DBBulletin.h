#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

// The message board of the clock screen: a title and three lines in table
// `bulletin` of "../DB/bulletin.db"; normally one row.
class DBBulletin : public QObject
{
    Q_OBJECT
public:
    struct Bulletin {
        QString title;
        QString line1;
        QString line2;
        QString line3;
    };

    explicit DBBulletin(QObject* parent = nullptr);
    ~DBBulletin() override;

    // The row inserted last; false with the outputs untouched when the table
    // is empty.
    static bool getBulletin(QString* title, QString* line1, QString* line2, QString* line3);
    static bool setBulletin(QString title, QString line1, QString line2, QString line3);
    static bool deleteBulletin();
    // Replaces every row in one transaction: the clock screen shows the old
    // bulletin or the new one, never none, and on any failure the old stays.
    static bool replaceBulletin(const QList<Bulletin>& bulletins);
    static int getBulletinCount(); // 0 also when the query fails

private:
    static bool execQuery(QString sql, const QVariantList& values, QString* a, QString* b = nullptr,
        QString* c = nullptr, QString* d = nullptr);
    static bool execQuery(
        QString sql, const QVariantList& values, int* a, int* b = nullptr, int* c = nullptr);
};
