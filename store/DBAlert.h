#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Alerts the attendance services send for employees, in table alert2 of
// "../DB/alert.db", identified by (user_id, code, key). An employee's alerts
// with that employee's highest key are the current ones; shown_date is 0 until
// the clock screen's popup showed the alert. Times are seconds since 1970 UTC.
class DBAlert : public QObject
{
    Q_OBJECT
public:
    explicit DBAlert(QObject* parent = nullptr);
    ~DBAlert() override;

    // One alert as the screens handle it; key and code as decimal text.
    struct AlertItem {
        QString user_id;
        QString name; // the employee's name from the master data, or empty
        QString extra1;
        QString extra2;
        QString key;
        QString code;
        int recv_date = 0;
        int type = 0;
        QString message;
    };

    // One alert of a download.
    struct Received {
        int userId = 0;
        int code = 0;
        int key = 0;
        int level = 0;
        int type = 0;
        QString message;
    };

    // Stores one alert unless one with the same employee, code and key is
    // there already (which counts as success).
    static bool setAlert(
        int userId, int code, int key, int level, int type, QString message, uint recvDate);
    // Marks every alert of the item's employee and code shown, whatever the key.
    static bool setAlertShown(AlertItem item);
    // Up to limit current alerts of the employee not yet shown.
    static bool getAlert(int userId, int limit, QList<AlertItem>* list);
    // Every stored alert of one employee, with the name, newest first.
    static bool getAlertShown(QString userId, QList<AlertItem>* list);
    // Every stored alert of a group's employees (all alerts for a negative
    // group code), with the names, newest first, then by employee.
    static bool getAlertShownByGroupCode(QString groupCode, QList<AlertItem>* list);
    static int getAlertCount();
    // Removes alerts received 40 days ago or earlier and empties the tables of
    // the earlier alert format; the result is that of the first removal.
    static bool deleteAlert();

    // An alert download in one transaction: the removals of deleteAlert, then
    // every received alert as setAlert stores it, all with recvDate. On any
    // failure nothing changes.
    static bool replaceAlerts(const QList<Received>& alerts, uint recvDate);

private:
    enum class Listing { OneEmployee, AllEmployees, OneGroup };

    static bool execQuery(QString sql, const QVariantList& values, QString* a, QString* b = nullptr,
        QString* c = nullptr, QString* d = nullptr);
    static bool execQuery(
        QString sql, const QVariantList& values, int* a, int* b = nullptr, int* c = nullptr);
    static bool selectQuery(QString sql, const QVariantList& values, QList<QStringList>* rows);
    static bool listWithNames(Listing listing, const QString& key, QList<AlertItem>* list);
};
