/*
 * Moves the bento window between its modes and carries out what each mode leads to. selectButton
 * sets bentoMode; for checking and closing it shows a prompt, and identifyForMode later reads
 * bentoMode to decide what the identified user gets. Cancel taps gather in cancelCount beside the
 * loaded orderCount until tryDeleteBento turns them into one store call. The userID kept by
 * identifyForMode serves loading, cancelling and closing alike.
 */
#include "Form2Bento.h"

#include "BeepModule.h"
#include "DBBento.h"
#include "FingerModule.h"
#include "MyDebug.h"

// Form2Bento: the mode buttons, checking and cancelling one's own orders, the
// window's totals and closing it.

void Form2Bento::selectButton(const QString& id)
{
    const bool finger = FingerModule::isActive();
    if (id == QLatin1String("CheckCancel")) {
        bentoMode = CheckCancel;
        // Old counts go before the card is read, since loadBentoUserSum can fill them only once
        // the user is known.
        selectedList.clear();
        clearCounts();
        message = BentoRules::checkMessage(finger);
        showCard(QString::fromUtf8("注文確認"), BentoRules::identifyLine(finger), QString());
    } else if (id == QLatin1String("CancelOrder")) {
        bentoMode = CancelOrder;
        const BentoRules::Box box = BentoRules::cancelAsk();
        showCancelPop(box.title, box.line1, box.line2);
    } else if (id == QLatin1String("Order")) {
        bentoMode = Ordering;
        updateScreenNew();
    } else if (id == QLatin1String("SumOrder")) {
        selectedList.clear();
        clearCounts();
        // A second press leaves the totals: SumOrder returns to Ordering, any other mode enters
        // SumOrder.
        bentoMode = bentoMode == SumOrder ? Ordering : SumOrder;
        updateScreenNew();
    } else if (id == QLatin1String("Calendar")) {
        bentoMode = Calendar;
        moveToCalendar();
    } else if (id == QLatin1String("CloseOrder")) {
        bentoMode = CloseOrder;
        selectedList.clear();
        clearCounts();
        message = BentoRules::closeMessage(finger);
        showCard(QString::fromUtf8("締切"), BentoRules::identifyLine(finger), QString());
    }
}

void Form2Bento::clearCounts()
{
    orderCount.clear();
    cancelCount.clear();
}

void Form2Bento::identifyForMode(bool ret, int userID, const QString& userName)
{
    // Only the prompt's box (or the box after a cancellation) takes a card.
    if (active)
        return;
    this->userID = userID;
    this->userName = userName;
    if (!ret) {
        BeepModule::playBuzzerNG();
        selectedList.clear();
        bentoMode = Ordering;
        updateScreenNew();
        return;
    }
    BeepModule::playBuzzerOK();
    // Every mode other than CheckCancel ends in closing the orders, so a new mode that waits for a
    // card needs its own branch here.
    if (bentoMode == CheckCancel) {
        loadBentoUserSum();
        updateScreenNew();
    } else {
        tryCloseBento();
    }
}

void Form2Bento::countCancel(const QString& code)
{
    if (currentPageClosed) {
        BeepModule::playBuzzerNG();
        return;
    }
    // Taps stop at the number ordered: with 2 ordered, two taps bring cancelCount to 2, and a
    // third finds 2 - 2 = 0 and changes nothing.
    if (orderCount.value(code) - cancelCount.value(code) > 0)
        cancelCount[code] += 1;
    updateScreen();
}

bool Form2Bento::cancelOffered() const
{
    return BentoRules::cancelOffered(earlySend, ticketPrinting, isOrderDateToday(),
        isOutOfOrderTime(), existsBentoClose(currentPage));
}

void Form2Bento::tryDeleteBento()
{
    // Collected before clearCounts below, which empties cancelCount.
    QMap<QString, int> units;
    for (auto it = cancelCount.constBegin(); it != cancelCount.constEnd(); ++it)
        if (it.value() > 0)
            units.insert(it.key(), it.value());
    // Set before the result box appears, so that a card read on that box loads its holder's orders
    // instead of closing the page.
    bentoMode = CheckCancel;
    clearCounts();
    // With nothing tapped the store is asked for no cancellation; the user's counts, just cleared,
    // are loaded again.
    if (units.isEmpty()) {
        loadBentoUserSum();
        updateScreenNew();
        return;
    }
    // Every tapped unit goes, or none: a code with fewer pending orders than
    // its taps refuses the whole cancellation.
    switch (DBBento::deleteOldOnes(int(orderDate), userID, units)) {
    case DBBento::NotPending:
        showInfo(BentoRules::cancelRefused());
        break;
    case DBBento::CancelFailed:
        ERR_LOG << "弁当取消失敗 userID:" << userID;
        showInfo(BentoRules::cancelFailed());
        break;
    case DBBento::Cancelled:
        IFO_LOG << "弁当取消 userID:" << userID << "コード:" << QStringList(units.keys()).join(QLatin1Char(','));
        showInfo(BentoRules::cancelled(userName));
        break;
    }
}

bool Form2Bento::closeBento()
{
    return DBBento::setOrderClose(int(orderDate), currentPage, userID, 0, false);
}

void Form2Bento::tryCloseBento()
{
    const bool ok = closeBento();
    bentoMode = Ordering;
    if (!ok) {
        ERR_LOG << "締切に失敗しました。";
        updateScreenNew();
        return;
    }
    // Set only after the store accepted the closing; from here countCancel refuses taps on this
    // page.
    currentPageClosed = true;
    closedMap[currentPage] = true;
    closerName = userName;
    showInfo(BentoRules::closedBy(closerName));
}

void Form2Bento::loadBentoUserSum()
{
    QList<QStringList> rows;
    DBBento::getOrderUserTotal(int(orderDate), currentPage, userID, &rows);
    // Drops unsent cancel taps along with the old orders, whereas loadBentoSum clears orderCount
    // alone. Each row holds the code first and its count second.
    clearCounts();
    for (const QStringList& r : rows)
        orderCount[r.value(0)] = r.value(1).toInt();
}

void Form2Bento::loadBentoSum()
{
    QList<QStringList> rows;
    DBBento::getOrderTotal(int(orderDate), currentPage, &rows);
    orderCount.clear();
    for (const QStringList& r : rows)
        orderCount[r.value(0)] = r.value(1).toInt();
}
