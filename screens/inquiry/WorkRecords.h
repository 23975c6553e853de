#pragma once

#include "DBDakoku.h"
#include "DBPanel.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The records behind the two work inquiry tables, apart from any screen: one
// record a cell, keyed by the cell id (row key, kind and slot), loaded a row
// at a time from the stamp store and kept until cleared, so a page move or a
// column-set switch draws loaded rows without a query.
//
// The daily inquiry keys its rows by user id and loads the screen's date; the
// personal inquiry keys them by the row's day ("yyyyMMdd", the year included
// so a long day list never meets an earlier year's row) and loads the screen's
// user. The two differ in how a work category's name is matched and in the
// error list, which only the daily inquiry keeps.
class WorkRecords
{
public:
    enum Twin { Daily, Personal };

    // One record a cell.
    struct DakokuData {
        QString id; // cell id
        QString columnId; // column key, "kind_slot"
        QString user_id;
        int date = 0; // business date, time_t of local midnight
        QString stamptime; // empty without a stamp
        int kubun = 0;
        QString flag;
        int send = 0;
        QString keyType;
        int minutes = -1; // from the business date's midnight; -1 without a stamp
        QString text; // what the cell shows
        bool corrected = false; // flag "A": drawn red
    };

    // One drawn cell. `touchId` is the short id the cell's touch area carries:
    // the GUI server keeps at most 15 bytes of an id with the screen digit,
    // which a cell id with a long user id would overrun.
    struct FgItem {
        QString id; // cell id
        QString keyType;
        int x = 0;
        int y = 0;
        int keypadX = 0;
        int keypadY = 0;
        QString touchId;
    };

    explicit WorkRecords(Twin twin);

    // The category lists names come from, and the kinds of the two time items
    // (0 when their panel button is missing).
    void setCategories(const QList<DBPanel::KinkuItem>& kinkus, const QList<DBPanel::JiyuuItem>& jiyuus);
    void setTimeItemKinds(int first, int second);

    static QString toDakokuDataColumnID(int kind, int slot);
    static QString toDakokuDataKey(const QString& rowKey, int kind, int slot);
    static QString toDakokuDataKey(const QString& rowKey, const QString& columnKey);
    // The personal inquiry's row key of a day (time_t of local midnight).
    static QString dayRowKey(long day);
    // The row marker: its record means the row is loaded.
    static QString rowMarker(const QString& rowKey) { return toDakokuDataKey(rowKey, 0, 0); }

    static QString getKeyType(int kind);
    static int toKubunBase(int kind);
    QString getKubunName(const QString& keyType, int kind) const;
    static bool isTimeKeyType(const QString& keyType);
    static bool isCategoryKeyType(const QString& keyType);

    // Empties the records and the cell map; the error list stays.
    void clearDakokuData();

    // Loads a row once: the four single cells, the going-out and re-entry
    // pairs, three reasons, the work category and the two time items of the
    // user and business date, under the row key. The daily twin puts the user
    // on the error list when the day's stamps do not pair up.
    void loadDakokuData(const QString& rowKey, const QString& userId, int date);

    bool tryAppendDakokuData(const QString& rowKey, const QString& userId, int date, int kind);
    void tryAppendJikanKomokuData(
        const QString& rowKey, const QString& userId, int date, int storedKind, int columnKind);
    void tryAppendDakokuDataKubunRange(const QString& rowKey, const QString& userId, int date,
        int low, int high, int limit, int excludeLow, int excludeHigh);
    bool tryAppendDakokuDataOutIn(const QString& rowKey, const QString& userId, int date);
    void appendDakokuData(const QString& cellId, const QString& columnKey, const QString& userId,
        int date, int columnKind, const DBDakoku::Dakoku& stamp);

    // The cell a drawn touch area names, empty when none does.
    QString cellIdOfTouch(const QString& touchId) const;

    QMap<QString, DakokuData> records;
    QMap<QString, FgItem> cells;
    QStringList errors; // daily twin: users whose day shows an error

private:
    static DBDakoku::Dakoku emptyStamp(const QString& userId, int kind);

    Twin twin;
    QList<DBPanel::KinkuItem> kinkus;
    QList<DBPanel::JiyuuItem> jiyuus;
    int timeItemKind1 = 0;
    int timeItemKind2 = 0;
};
