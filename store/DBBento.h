#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Lunch-box orders in table [order] of "../DB/bento.db" and the four daily
// order windows that turn them into stamps of "../DB/dakoku.db".
//
// One row is one ordered lunch box. Words for a row: open (timestamp_close 0)
// or closed (> 0); stamped (timestamp_dakoku > 0, the insert time of the
// stamps made from it); pending (not printed, not closed, not stamped). A
// window of a date is closed while it has a close marker: button "0000",
// position 0, kind 0, the closer in user_id (0 = automatic), the close time in
// timestamp_close and 1 in timestamp_dakoku, so no close ever stamps it.
//
// Dates are the time_t of local 00:00 of the order day; windows are 0 to 3
// (the settings numbered 1 to 4). Everything runs on the main thread.
class DBBento : public QObject
{
    Q_OBJECT
public:
    explicit DBBento(QObject* parent = nullptr);
    ~DBBento() override;

    // Lunch-box buttons of "../DB/panel.db" (screen 2): code, window,
    // position, kind, name, caption.
    static bool getBento(QList<QStringList>* rows);

    // Orders.
    static bool setOrder(QString buttonCode, int date, unsigned int orderTime, int window, int pos,
        int userId, int kubun, bool printed, bool closed, bool stamped);
    // One lunch box of an identification's order.
    struct OrderItem {
        QString buttonCode;
        int window = 0;
        int pos = 0;
        int kubun = 0;
    };
    // Stores one identification's orders of a date in one transaction: a row
    // per item (print time set when printed) and, when `stampTime` is valid
    // (early send), one lunch-box stamp per item at that time, inserted at
    // the order time, which also marks the row stamped. All or none, so a
    // retry after a failure never stores an order twice, and no order is
    // marked stamped without its stamp.
    static bool setOrders(int date, unsigned int orderTime, int userId,
        const QList<OrderItem>& items, bool printed, const QDateTime& stampTime);
    static bool getOrderTotal(int date, int window, QList<QStringList>* rows);
    static bool getOrderUserTotal(int date, int window, int userId, QList<QStringList>* rows);
    static bool deletableOldOne(int date, QString buttonCode, int userId);
    static bool deleteOldOne(int date, QString buttonCode, int userId);
    // How a cancellation of several orders ended.
    enum CancelResult {
        Cancelled, // every unit asked for is gone
        NotPending, // a code has fewer pending orders than asked for: nothing removed
        CancelFailed, // a statement failed: nothing removed
    };
    // Removes, in one transaction, the user's oldest pending orders of a
    // date: for each button code as many as its count.
    static CancelResult deleteOldOnes(int date, int userId, const QMap<QString, int>& units);

    // Close markers.
    static bool existsOrderClose(int date, int window);
    static bool getOrderClose(int date, int window, QString* userId);
    static bool deleteOrderClose(int date, QString window);

    // Keeps a week of closed and stamped orders; open or unstamped ones stay.
    static bool deletePastOrder();

    // Date searches of the window driver; the window is read from its pointer.
    static bool getOrderOpen(int* date, int* window);
    static bool getOrderFullOpen(int* date, int* window);
    static bool getOrderClose(int* date, int* window);
    static bool getOrderDakokuNotClose(int* date, int* window);

    // Closes one window of one date (or, early, stamps its open orders
    // without closing) in one transaction over both files.
    static bool setOrderClose(int date, int window, int closer, int time, bool early);
    // Reopens one window of one date (or withdraws its early stamps).
    static bool setOrderOpen(int date, int window, bool undoEarly, bool keepStamps);
    // Loops over the dates of one window that apply its end minute.
    static bool setOrderCloseAll(int window, int oldEnd, int newEnd, bool early);
    static bool setOrderOpenAll(int window, int end, bool undoEarly, bool keepStamps);
    // Applies the window and early-send settings: init derives everything from
    // them, otherwise only what changed since the last run is acted on.
    static void checkBentoOrder(bool init);

    struct OrderTime {
        int start = 0;
        int end = 0;
    };

private:
    friend class DBBentoTestAccess;

    static bool execQuery(QString sql, const QVariantList& values, QString* a, QString* b = nullptr,
        QString* c = nullptr, QString* d = nullptr);
    static bool execQuery(
        QString sql, const QVariantList& values, int* a, int* b = nullptr, int* c = nullptr);
    static bool selectQuery(QString sql, const QVariantList& values, QList<QStringList>* rows);

    // The reopening loop's search: like getOrderClose(int*, int*), but a date
    // that an employee closed by hand is never offered.
    static bool getOrderAutoClose(int* date, int* window);

    static OrderTime bentoOrderTime[4];
    static bool bentoSimekiri;
    static int offset;
    static QDateTime bentoClose;
    // Base time of the early stamps of one driver run, chosen by its first
    // early stamp (0: not yet). Kept apart from bentoClose, which the closing
    // loop also sets to close times that may lie in the future.
    static qint64 earlyBase;
};
