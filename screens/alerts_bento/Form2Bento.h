#pragma once

#include "BentoRules.h"
#include "LabelItemList.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class FingerModule;
class Form2BentoCalendar;
class ICCardModule;
class MagCardModule;
class MyLabel;
class QTimer;

// The lunch-box ordering screen (page 8). An employee picks an order window
// (one of four tabs), taps up to five lunch boxes of it and identifies
// himself by card or finger; the screen checks the window's time, prints the
// meal ticket when tickets are on, and stores the orders (with their stamps
// under early send) all together. Its calendar picks a later day to order
// for. The other modes check and cancel one's own orders, show the window's
// totals and close the window.
//
// While a message box or the calendar covers it the screen is not active:
// its items and mode buttons carry no touch ids, and only the box's answers
// ("Pop_" ids) act.
class Form2Bento : public QObject
{
    Q_OBJECT
public:
    // The modes and the buttons that enter them.
    enum Mode {
        Ordering = 0, // "Order"
        CheckCancel = 1, // "CheckCancel"
        CancelOrder = 2, // "CancelOrder"
        SumOrder = 3, // "SumOrder"
        Calendar = 4, // "Calendar"
        CloseOrder = 5, // "CloseOrder"
    };

    // One order-window tab.
    struct PageItem {
        QString id; // "Page0" to "Page3"
        int index = 0;
        int start = -1;
        int end = -1;
        QString text; // "08:00～10:30"
    };
    using BentoItem = BentoRules::Item;

    static constexpr int CloseSeconds = 3;

    explicit Form2Bento(QObject* parent);
    ~Form2Bento() override;

    // Shared with the clock screen's own lunch-box ordering.
    static unsigned int GetToday();
    static QString GetClosedUserName(int orderDate, int window);

public Q_SLOTS:
    void onBack();
    void onSelect(QString yyyyMMdd);

private Q_SLOTS:
    void onTimeoutClose();
    void onCardTouch(bool ret, QString cardID, int cardAuth, int userID, QString userName);
    void detectFinger(int ret, int status);
    void clickMyLabel(MyLabel* obj, QString id);

private:
    friend class Form2BentoTestAccess;

    // --- Loading ---------------------------------------------------------------
    void loadSettings();
    void loadBento();
    void loadBentoClosed();
    static QString getPageID(int index);
    PageItem getPage(int index) const;
    PageItem getPage(const QString& id) const;
    BentoItem getBento(const QString& code) const;
    bool hasBento(const QString& code) const;

    // --- Rules -------------------------------------------------------------------
    bool existsBentoClose(int window) const;
    bool isOutOfOrderTime() const;
    bool isOrderDateToday() const;
    static int nowMinute();
    BentoRules::Window windowOf(int index) const;

    // --- Drawing (Form2BentoDraw.cpp) ----------------------------------------------
    void updateScreenNew();
    void updateScreen();
    void setBackground();
    void setForeground();
    void setBgImage();
    void setBgTitle();
    void setBgDateTitle();
    void setBgBackButton();
    void setBgActionButton();
    void setBgCancelButton();
    void setPageItems();
    void setPageItem(const PageItem& page, bool enabled, bool selected);
    void setBentoItems(bool selectedOnly);
    void setBentoItem(const BentoItem& item, bool selected);
    void setFgMessage();
    int countOf(const QString& code) const;
    void setPopupFrame(const QString& title, const QString& line1, const QString& line2);
    void setPopup(QString title, QString line1, QString line2, bool yes, bool no);
    void setPopupCancel(QString title, QString line1, QString line2);
    void showBox(const std::function<void()>& box);
    void showInfo(QString title, QString line1, QString line2);
    void showInfo(const BentoRules::Box& box);
    void showCard(QString title, QString line1, QString line2);
    void showCancelPop(QString title, QString line1, QString line2);

    // --- Actions -------------------------------------------------------------------
    void selectPage(const QString& id);
    void selectButton(const QString& id);
    void selectBento(const QString& code);
    void tryPrintAndSaveBento();
    bool saveBento(int userID, bool printed);
    bool printBento();
    void moveToBack();
    void moveToCalendar();
    void clearSelection();

    // --- Modes of checking, cancelling, totals and closing (Form2BentoModes.cpp) ------
    void loadBentoUserSum();
    void loadBentoSum();
    void identifyForMode(bool ret, int userID, const QString& userName);
    void countCancel(const QString& code);
    bool cancelOffered() const;
    void tryDeleteBento();
    void tryCloseBento();
    bool closeBento();
    void clearCounts();

    // --- Fields, in the order of the screen's description ------------------------------
    bool active = true;
    MyLabel* myLabel = nullptr;
    LabelItemList item;
    ICCardModule* icCard = nullptr;
    MagCardModule* magCard = nullptr;
    FingerModule* finger = nullptr;
    QTimer* closeTimer = nullptr;
    int closeSeconds = CloseSeconds;
    int bentoMode = Ordering;
    unsigned int orderDate = 0;
    int currentPage = 0;
    int userID = 0;
    QString userName;
    QString message;
    bool currentPageClosed = false;
    QString closerName;
    QList<PageItem> pageList;
    QList<BentoItem> bentoList;
    QStringList selectedList;
    QMap<int, bool> closedMap;
    QMap<QString, int> orderCount;
    QMap<QString, int> cancelCount;
    Form2BentoCalendar* calendar = nullptr;
    bool earlySend = false;
    bool ticketPrinting = false;
    bool twoTickets = false;
    bool acceptWithoutTicket = false;
};
