/*
 * Turns touches and identifications into lunch-box orders. Touches arrive at clickMyLabel, which
 * passes window tabs to selectPage and items to selectBento; the chosen codes gather in
 * selectedList, and an identification in onCardTouch sends them through tryPrintAndSaveBento. What
 * a touch or card means hangs on bentoMode and on active, which is false while a box or the
 * calendar is up. Settings, items and closings must be loaded before the first selectPage, because
 * it already judges and draws from them. A new order date re-reads the closings and goes through
 * selectPage again, so choice, closed state and drawing change together.
 */
#include "Form2Bento.h"

#include "BeepModule.h"
#include "DBBento.h"
#include "DBMaster.h"
#include "DBSetting.h"
#include "FingerModule.h"
#include "Form1Clock.h"
#include "Form2BentoCalendar.h"
#include "HxClock.h"
#include "ICCardModule.h"
#include "MagCardModule.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "PageSwitchboard.h"

#include <QTimer>

// Form2Bento: construction, loading, the rules and the order flow.

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

// A switch setting: on only at 1; a missing row counts as off.
bool switchOn(const char* jname)
{
    int value = -1;
    DBSetting::getSetting(L(jname), &value);
    return value == 1;
}

} // namespace

Form2Bento::Form2Bento(QObject* parent)
    : QObject(parent)
{
    DBG_LOG << "ctor.";
    myLabel = MyLabel::getInstance();
    connect(myLabel, &MyLabel::clicked, this, &Form2Bento::clickMyLabel);
    icCard = ICCardModule::getInstance();
    magCard = MagCardModule::getInstance();
    connect(icCard, &ICCardModule::cardTouch, this, &Form2Bento::onCardTouch);
    connect(magCard, &MagCardModule::cardTouch, this, &Form2Bento::onCardTouch);
    finger = FingerModule::getInstance();
    connect(finger, &FingerModule::sigDetectFinger, this, &Form2Bento::detectFinger);
    connect(finger, &FingerModule::cardTouch, this, &Form2Bento::onCardTouch);
    closeTimer = new QTimer(this);
    connect(closeTimer, &QTimer::timeout, this, &Form2Bento::onTimeoutClose);
    closeTimer->setInterval(closeSeconds * 1000);

    bentoMode = Ordering;
    // The date is set before the loading below, because existsBentoClose compares it with today.
    orderDate = GetToday();
    userID = 0;
    currentPage = 0;
    active = true;
    // This replaces the 0 in currentPage by the window to open with, and fills pageList, from
    // which loadBentoClosed takes each window's end.
    loadSettings();
    loadBento();
    loadBentoClosed();
    selectPage(getPageID(currentPage));
}

// The timer and the calendar are children of this object, but are deleted here by hand; Qt takes a
// deleted child off its parent's list, so neither is deleted twice. A calendar that was never
// opened is still null, which delete accepts.
Form2Bento::~Form2Bento()
{
    DBG_LOG << "dest.";
    closeTimer->stop();
    disconnect(closeTimer, nullptr, this, nullptr);
    delete closeTimer;
    delete calendar;
}

unsigned int Form2Bento::GetToday()
{
    return Form1Clock::GetToday();
}

QString Form2Bento::GetClosedUserName(int orderDate, int window)
{
    return Form1Clock::GetClosedUserName(orderDate, window);
}

// ---------------------------------------------------------------------------
// Loading

void Form2Bento::loadSettings()
{
    pageList.clear();
    QList<BentoRules::Window> windows;
    for (int k = 0; k < BentoRules::Windows; ++k) {
        PageItem page;
        page.id = getPageID(k);
        page.index = k;
        // Setting names count windows from 1 while the index counts from 0: k = 0 reads
        // 弁当受付時間帯1(開始), and k = 3 reads 弁当受付時間帯4(開始).
        DBSetting::getSetting(L("弁当受付時間帯%1(開始)").arg(k + 1), &page.start);
        DBSetting::getSetting(L("弁当受付時間帯%1(終了)").arg(k + 1), &page.end);
        page.text = BentoRules::windowText({page.start, page.end});
        pageList << page;
        windows << BentoRules::Window{page.start, page.end};
    }
    earlySend = switchOn("弁当締切前データ送信");
    ticketPrinting = switchOn("食券の印刷");
    twoTickets = switchOn("食券2枚印刷");
    acceptWithoutTicket = switchOn("食券用紙切れ時の処理");
    // The day is taken once, so one choice of opening window cannot mix the closings of two days
    // around midnight.
    const int today = int(GetToday());
    currentPage = BentoRules::openingWindow(
        windows, nowMinute(), [today](int k) { return DBBento::existsOrderClose(today, k); });
}

void Form2Bento::loadBento()
{
    QList<QStringList> rows;
    DBBento::getBento(&rows);
    bentoList.clear();
    for (const QStringList& row : rows) {
        const BentoItem b = BentoRules::itemOf(row);
        // Below the grid lie the action buttons; such an item is never drawn.
        if (!BentoRules::onGrid(b.posCode))
            ERR_LOG << "弁当ボタン位置範囲外:" << b.buttonCode << b.posCode;
        // An item off the grid is logged but still kept in the list; hasBento and setBentoItems
        // each test the position again and pass over it.
        bentoList << b;
    }
    DBG_LOG << "弁当数:" << bentoList.size();
}

// Keeps a snapshot of the closings from which the tabs are drawn. It has to be taken anew whenever
// orderDate changes, as onSelect does; the passing of time alone does not refresh it.
void Form2Bento::loadBentoClosed()
{
    closedMap.clear();
    for (int k = 0; k < BentoRules::Windows; ++k)
        closedMap[k] = existsBentoClose(k);
}

QString Form2Bento::getPageID(int index)
{
    return QStringLiteral("Page%1").arg(index);
}

// An unknown index gives a default PageItem, whose start and end are both -1. Equal ends are what
// setPageItems treats as a window that is not enabled.
Form2Bento::PageItem Form2Bento::getPage(int index) const
{
    for (const PageItem& p : pageList)
        if (p.index == index)
            return p;
    return PageItem();
}

Form2Bento::PageItem Form2Bento::getPage(const QString& id) const
{
    for (const PageItem& p : pageList)
        if (p.id == id)
            return p;
    return PageItem();
}

Form2Bento::BentoItem Form2Bento::getBento(const QString& code) const
{
    for (const BentoItem& b : bentoList)
        if (b.buttonCode == code)
            return b;
    return BentoItem();
}

// The code alone is not enough: the item must belong to the window on screen and lie on the grid.
// This also stops any other touch id that falls through clickMyLabel from being taken for an item.
bool Form2Bento::hasBento(const QString& code) const
{
    for (const BentoItem& b : bentoList)
        if (b.buttonCode == code && b.pageCode == currentPage && BentoRules::onGrid(b.posCode))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Rules

int Form2Bento::nowMinute()
{
    return BentoRules::minuteOf(HxClock::now());
}

BentoRules::Window Form2Bento::windowOf(int index) const
{
    const PageItem p = getPage(index);
    return {p.start, p.end};
}

bool Form2Bento::isOrderDateToday() const
{
    return orderDate == GetToday();
}

bool Form2Bento::existsBentoClose(int window) const
{
    // For a later day the comparison fails first, so the database is not asked at all.
    const uint today = GetToday();
    // The marker is looked for only where it can decide.
    const bool marker = orderDate <= today && DBBento::existsOrderClose(int(orderDate), window);
    return BentoRules::isClosed(orderDate, today, marker, nowMinute(), windowOf(window).end);
}

bool Form2Bento::isOutOfOrderTime() const
{
    return BentoRules::isOutOfOrderTime(nowMinute(), windowOf(currentPage));
}

// ---------------------------------------------------------------------------
// Touches and identifications

void Form2Bento::clickMyLabel(MyLabel* obj, QString id)
{
    if (!obj)
        return;
    // Ids that act on the screen itself count only while it is active. The Back button keeps its
    // id under a box, so this test is what makes that touch do nothing.
    if (active) {
        if (id == QLatin1String("Back")) {
            moveToBack();
            return;
        }
        static const QStringList modeButtons = {QStringLiteral("CheckCancel"),
            QStringLiteral("SumOrder"), QStringLiteral("Calendar"), QStringLiteral("CloseOrder"),
            QStringLiteral("CancelOrder"), QStringLiteral("Order")};
        if (modeButtons.contains(id)) {
            selectButton(id);
            return;
        }
        if (id.startsWith(QLatin1String("Page"))) {
            selectPage(id);
            return;
        }
    }
    // Box answers are handled outside the active test, because a box is shown with active set to
    // false.
    if (id == QLatin1String("Pop_Yes")) {
        if (bentoMode == CancelOrder)
            tryDeleteBento();
        else
            updateScreenNew();
        return;
    }
    if (id == QLatin1String("Pop_No")) {
        if (bentoMode == CancelOrder) {
            // Declining a cancellation leads back to checking, not to ordering, and the employee's
            // sums are loaded again before the redraw.
            bentoMode = CheckCancel;
            loadBentoUserSum();
        } else {
            bentoMode = Ordering;
        }
        updateScreenNew();
        return;
    }
    // What is left can only be an item code. The totals mode shows counts and takes no item taps.
    if (!active || id.isEmpty() || bentoMode == SumOrder)
        return;
    selectBento(id);
}

void Form2Bento::onCardTouch(bool ret, QString cardID, int cardAuth, int userID, QString userName)
{
    // A failed identification with a cardAuth other than 0 is refused in every mode. One with
    // cardAuth 0 goes on, and the mode decides how to answer it.
    if (!ret && cardAuth != 0) {
        ERR_LOG << "不正ユーザ" << ret << cardID << cardAuth << userID << userName;
        BeepModule::playBuzzerNG();
        return;
    }
    // These modes come before the active test, so a card is also accepted while a box is open.
    if (bentoMode == CheckCancel || bentoMode == CloseOrder) {
        identifyForMode(ret, userID, userName);
        return;
    }
    if (bentoMode != Ordering)
        return;
    // In ordering, a second card during a result box is ignored; it counts again once the screen
    // has been redrawn as active.
    if (!active)
        return;
    // This is the state found when the window was selected. The clock is checked afresh in
    // tryPrintAndSaveBento.
    if (currentPageClosed) {
        BeepModule::playBuzzerNG();
        return;
    }
    // The parameters hide the fields of the same name. The fields must be set before
    // tryPrintAndSaveBento, since printing and the messages read them.
    this->userID = userID;
    this->userName = userName;
    if (!ret) {
        BeepModule::playBuzzerNG();
        clearSelection();
        updateScreenNew();
        return;
    }
    BeepModule::playBuzzerOK();
    tryPrintAndSaveBento();
}

void Form2Bento::detectFinger(int ret, int status)
{
    // A finger that wakes a dark screen only wakes it.
    if (!MyTimer::getInstance()->setBacklight() && ret == 0 && status != 0)
        finger->reqConfirm();
}

void Form2Bento::onTimeoutClose()
{
    // Only the box that started the timer is closed by it: one that went
    // otherwise has stopped the timer.
    if (!closeTimer->isActive())
        return;
    DBG_LOG << "close.";
    // The timer repeats by default, so without the stop it would fire again after another
    // interval.
    closeTimer->stop();
    // With an employee already identified in checking, the sums are read again so that the redraw
    // shows the stored state.
    if (bentoMode == CheckCancel && !userName.isEmpty())
        loadBentoUserSum();
    updateScreenNew();
}

// ---------------------------------------------------------------------------
// Actions

void Form2Bento::selectPage(const QString& id)
{
    bool ok = false;
    // The last character gives the index, and the comparison with getPageID rejects longer ids:
    // "Page2" gives 2 and passes, while "Page12" also gives 2 but differs from "Page2".
    const int index = id.right(1).toInt(&ok);
    if (!ok || index < 0 || index >= BentoRules::Windows || id != getPageID(index))
        return;
    currentPage = index;
    // A choice belongs to one window and one date. Both a tab and a new date come through here, so
    // neither carries codes over.
    selectedList.clear();
    currentPageClosed = existsBentoClose(currentPage);
    // Cleared first, so the name from the window shown before cannot appear in this window's
    // message.
    closerName.clear();
    if (currentPageClosed) {
        QString idText;
        DBBento::getOrderClose(int(orderDate), currentPage, &idText);
        DBMaster::getUserByUserID(idText.toInt(), &closerName, nullptr, nullptr, nullptr);
    }
    loadBentoUserSum();
    updateScreenNew();
}

void Form2Bento::selectBento(const QString& code)
{
    // Only the items of the window on the grid take taps.
    if (!hasBento(code)) {
        DBG_LOG << "弁当なし:" << code;
        return;
    }
    // While checking, a tap counts towards cancelling and is not held to the ordering times below.
    if (bentoMode == CheckCancel) {
        countCancel(code);
        return;
    }
    const PageItem page = getPage(currentPage);
    // The start matters only for today; a later day can be ordered at any hour.
    if (isOrderDateToday() && nowMinute() < page.start) {
        BeepModule::playTouchNG();
        showInfo(BentoRules::beforeStart(currentPage));
        return;
    }
    if (currentPageClosed) {
        BeepModule::playTouchNG();
        showInfo(BentoRules::closed(currentPage, closerName));
        return;
    }
    bool added = false;
    selectedList = BentoRules::choose(selectedList, code, &added);
    // The caption is set only when the tap added the item, and setFgMessage shows it once. Any
    // other outcome of the tap leaves the message as it was.
    if (added)
        message = getBento(code).caption;
    updateScreen();
}

void Form2Bento::clearSelection()
{
    selectedList.clear();
}

// Checks the time, prints, then stores. Printing comes first because the result is saved with the
// orders, and because a ticket that fails without acceptWithoutTicket must leave nothing stored.
// After a refused ticket or a failed store selectedList is kept, so the employee can identify
// again without choosing anew.
void Form2Bento::tryPrintAndSaveBento()
{
    auto refuseAfterEnd = [this] {
        BeepModule::playTouchNG();
        selectedList.clear();
        orderCount.clear();
        cancelCount.clear();
        showInfo(BentoRules::afterEnd(currentPage));
    };
    const uint today = GetToday();
    // A screen left open over midnight still orders for the day that has
    // ended: that day's windows are all past.
    if (orderDate < today) {
        refuseAfterEnd();
        return;
    }
    if (orderDate == today) {
        const PageItem page = getPage(currentPage);
        // The time is read once for both tests, and both ends belong to the window: with start 480
        // and end 630, 479 is too early, 480 and 630 are accepted, and 631 is too late.
        const int now = nowMinute();
        if (now < page.start) {
            BeepModule::playTouchNG();
            showInfo(BentoRules::beforeStart(currentPage));
            return;
        }
        if (now > page.end) {
            refuseAfterEnd();
            return;
        }
    }
    // An identification without a choice, or without a name, ends here with no box and no order.
    if (selectedList.isEmpty() || userName.isEmpty())
        return;
    bool printed = false;
    if (ticketPrinting) {
        printed = printBento();
        if (!printed && !acceptWithoutTicket) {
            showInfo(BentoRules::ticketRefused());
            return;
        }
    }
    if (!saveBento(userID, printed)) {
        ERR_LOG << "弁当注文保存失敗 userID:" << userID;
        showInfo(BentoRules::storeFailed());
        return;
    }
    IFO_LOG << "弁当受付 userID:" << userID << "件数:" << selectedList.size();
    // The plain success box also covers the case where tickets are switched off. The other box
    // means that a ticket was wanted, failed and was waived.
    if (!ticketPrinting || printed)
        showInfo(BentoRules::stored(userName));
    else
        showInfo(BentoRules::storedWithoutTicket());
    // Cleared only after the log line and the box: both read the list, so the chosen items still
    // show behind the box and are gone at the next redraw.
    selectedList.clear();
}

bool Form2Bento::saveBento(int userID, bool printed)
{
    const QDateTime now = HxClock::now();
    QList<DBBento::OrderItem> items;
    // The chosen codes are matched against the current window's items, so the orders carry page,
    // position and kind from the menu.
    for (const BentoItem& b : BentoRules::chosenInMenuOrder(bentoList, currentPage, selectedList))
        items << DBBento::OrderItem{b.buttonCode, b.pageCode, b.posCode, b.kind};
    // If no code matches, nothing is sent to the database and the caller reports a failed store.
    if (items.isEmpty())
        return false;
    // A later day's stamps stand at its midnight; today's at the order time.
    QDateTime stampTime;
    // Without early send the time stays a null QDateTime, and no stamp time is handed over.
    if (earlySend)
        stampTime = orderDate > GetToday() ? QDateTime::fromSecsSinceEpoch(orderDate) : now;
    return DBBento::setOrders(
        int(orderDate), uint(now.toSecsSinceEpoch()), userID, items, printed, stampTime);
}

// Takes the same items in the same order as saveBento, so ticket and stored orders agree. The
// names go out once, with a count of 2 or 1 copies.
bool Form2Bento::printBento()
{
    QStringList names;
    for (const BentoItem& b : BentoRules::chosenInMenuOrder(bentoList, currentPage, selectedList))
        names << b.name;
    return Form1Clock::printBento(QDateTime::fromSecsSinceEpoch(orderDate).date(), userID, userName,
        names, twoTickets ? 2 : 1);
}

void Form2Bento::moveToBack()
{
    if (PageSwitchboard* board = PageSwitchboard::switchboardOf(this))
        board->returnPage(this, false);
}

void Form2Bento::moveToCalendar()
{
    // The calendar listens to the same clicked signal, so this screen must go quiet first;
    // otherwise a Back meant for the calendar would also leave the ordering screen.
    active = false;
    // A calendar made earlier is drawn again and still shows the month it was left at; a new one
    // draws itself in its constructor.
    if (calendar) {
        calendar->updateScreenNew();
        return;
    }
    calendar = new Form2BentoCalendar(this);
    connect(calendar, &Form2BentoCalendar::selected, this, &Form2Bento::onSelect);
    connect(calendar, &Form2BentoCalendar::backed, this, &Form2Bento::onBack);
}

// Takes the picked day as local midnight in seconds. That form matters because isOrderDateToday
// compares it with GetToday for equality. A text that is no valid date is treated like Back and
// leaves the order date alone.
void Form2Bento::onSelect(QString yyyyMMdd)
{
    const QDate day = QDate::fromString(yyyyMMdd, QStringLiteral("yyyyMMdd"));
    if (!day.isValid()) {
        onBack();
        return;
    }
    orderDate = uint(QDateTime(day, QTime(0, 0)).toSecsSinceEpoch());
    // The closings are read for the new date before selectPage draws the tabs from them.
    loadBentoClosed();
    bentoMode = Ordering;
    selectPage(getPageID(currentPage));
}

// Returns to ordering with the date, window and chosen items untouched; the redraw makes the
// screen active again.
void Form2Bento::onBack()
{
    bentoMode = Ordering;
    updateScreenNew();
}

