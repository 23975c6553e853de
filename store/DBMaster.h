#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlQuery;

// The master data of "../DB/master.db": employees (`master`), their cards
// (`card`), the terminal's master and data-entry cards (`card_auth`), groups
// (`user_group`), finger vein templates (`finger`) and the per-employee
// request-alert switch (`wee_setting`, read only).
//
// An employee counts as known only with both a `master` row and a `card` row;
// a "CLEAR" card row (registration deleted) is enough. Passwords and finger
// templates never reach a log line.
//
// The employee download fills a copy, "../DB/master.temp.db", batch by batch
// and puts it in place of master.db only when the copy is whole and readable:
//   createMasterTemp(); deleteAllUser2(); deleteAllCard2();
//   per batch of 100: setUser2(rows); setCard2(rows);
//   all went well ? replaceMasterByTemp() : removeMasterTemp();
// Until the replacement every lookup reads the unchanged master.db. What the
// terminal writes to master.db meanwhile is not lost: the replacement first
// brings the copy's card authorities, groups, finger templates and request
// alerts up to master.db's current rows, and the cards of every employee
// whose card was registered or deleted since createMasterTemp (setCard,
// deleteCardByUserID; deleteAllCard: all cards), under the database mutex.
// Both service clients use the same sequence.
class DBMaster : public QObject
{
    Q_OBJECT
public:
    struct Group {
        int groupCode;
        QString name;
    };

    explicit DBMaster(QObject* parent = nullptr);
    ~DBMaster() override;

    // Employee lookups. On false the given outputs become: for
    // getUserByUserID an empty name, level 0, empty password and card number;
    // for the other two employee id 0, empty name, level -1, empty password.
    static bool getUserByUserID(
        int userID, QString* name, int* auth, QString* password, QString* cardID);
    // The card number with letter case ignored; a number on two employees
    // resolves to the later registration.
    static bool getUserByCardID(
        QString cardID, int* userID, QString* name, int* auth, QString* password);
    static bool getUserByFingerID(
        QString fvID, int* userID, QString* name, int* auth, QString* password);
    // The output is upper-cased afterwards whether a row was found or not.
    static bool getCardIDByUserID(int userID, QString* cardID);

    // Employees. Lists append (user_id, name) in stored order.
    static bool getUserList(QString groupCode, QList<QStringList>* rows);
    static bool getAllUserList(QList<QStringList>* rows);
    static int getUserCount(); // 0 when the query fails
    static bool getUserCount(int* count);
    static bool setUser(int userID, QString name, int groupCode);
    static bool deleteAllUser();

    // Cards. A length of 0 stores the number of characters / 2. setCard adds a
    // row; callers delete the employee's rows first.
    static bool setCard(QString cardID, QString type, int len, int userID);
    // The employee's card rows replaced by one row (a deletion stores
    // "CLEAR"), in one transaction: a failed insert leaves the old rows.
    static bool replaceCardByUserID(QString cardID, QString type, int len, int userID);
    static bool deleteCardByUserID(int userID); // never the rows of employee 0
    static bool deleteAllCard();

    // Master (2) and data-entry (1) cards. A card number matches only the
    // whole stored number, letter case ignored; an empty number matches
    // nothing (getCardAuthByCardID then answers false with -1, and
    // deleteCardAuthByCardID deletes nothing and answers false).
    static bool setCardAuth(QString cardID, QString type, int len, int auth);
    static bool getCardAuthByCardID(QString cardID, int* auth);
    static bool getCardAuthCount(int auth, int* count);
    static bool deleteCardAuthByCardID(QString cardID);
    // Deletes the cards of the level registered in the same second as its
    // newest card; cards of the other level stay.
    static bool deleteCardAuthLast(int auth);
    static bool deleteCardAuthAll(int auth);

    // Groups. -1 stands for all employees.
    static bool setGroup(int groupCode, QString name);
    static bool deleteAllGroup();
    // Replaces every group in one transaction: readers see the old groups or
    // the new ones, and on any failure the old groups stay.
    static bool replaceAllGroup(const QList<Group>& groups);
    static bool getGroupByGroupCode(int groupCode, QString* name);
    static bool getGroupByUserID(int userID, QString* groupCode, QString* name);
    static bool existsGroup();
    static bool getGroupList(QList<QStringList>* rows); // by group_code ascending
    static int getGroupCount(); // 0 when the query fails

    // Finger vein templates; "CLEAR" marks deleted templates.
    static bool setFinger(QString fvID, int userID, QString data1, QString data2);
    static bool deleteFingerByUserID(int userID);
    // The employee's finger rows replaced by one row (a deletion stores
    // "CLEAR" with empty templates), in one transaction: a failed insert
    // leaves the old rows.
    static bool replaceFingerByUserID(QString fvID, int userID, QString data1, QString data2);
    static bool getFingerIDByUserID(int userID, QString* fvID);
    static bool getFingerDataByFingerID(QString fvID, QString* data1, QString* data2);
    // The largest id as decimal text ("CLEAR" reads as 0); empty text for an
    // empty table.
    static bool getMaxFingerID(QString* maxID);
    // The stored finger ids that are decimal numbers ("CLEAR" is none), in
    // ascending order, each once.
    static bool getFingerIDList(QList<int>* ids);
    static int getFingerUserCount(); // rows that are not "CLEAR"
    static int getFingerCount(); // all rows

    // True with the employee's switch when the employee's auth is 2 and a
    // wee_setting row exists; the output is untouched otherwise.
    static bool getShinseiAlert(int userID, int* alert);

    // Employee download into "../DB/master.temp.db". Batch rows hold five
    // texts: employee id, name, group code, card number (or "CLEAR") and the
    // card's change time as local "yyyyMMddhhmmss".
    //
    // A fresh copy of master.db, readable by its owner only, under the
    // database mutex so it is a consistent state of the file.
    static bool createMasterTemp();
    static bool deleteAllUser2();
    static bool deleteAllCard2();
    // One transaction per batch; a failing row is logged and skipped. False
    // when the copy cannot be opened (a missing copy is never created) or the
    // commit fails.
    static bool setUser2(QList<QStringList>* rows);
    static bool setCard2(QList<QStringList>* rows);
    // Puts the copy in place of master.db in one rename, only when it opens,
    // passes SQLite's check and holds every master table; otherwise master.db
    // stays as it was and the answer is false.
    static bool replaceMasterByTemp();
    // Removes the copy (a download that failed); master.db stays as it was.
    static bool removeMasterTemp();

private:
    static bool execQuery(QString sql, const QVariantList& values, QString* a, QString* b = nullptr,
        QString* c = nullptr);
    static bool execQuery(
        QString sql, const QVariantList& values, int* a, int* b = nullptr, int* c = nullptr);
    static bool selectQuery(QString sql, const QVariantList& values, QList<QStringList>* rows);
    static bool execQuery2(QSqlQuery* query, QString sql, const QVariantList& values);
    static bool userRowByCardOrFinger(const QString& sql, const QString& key, int* userID,
        QString* name, int* auth, QString* password);
    static bool fillTemp(QList<QStringList>* rows, bool cards);
};
