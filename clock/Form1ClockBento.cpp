/*
 * Takes a lunch-box order from the selected menu buttons to a printed ticket and a stored record.
 * tryPrintAndSaveBento drives it: checkActiveSaveBento picks the order window that covers the
 * current time, canSaveBento compares the selection with the loaded menu, printBento prints if the
 * settings ask for it, and saveBento stores the orders. The steps share selectedKubunList,
 * activeBentoWindow and activeBentoWindowClosed, so the window has to be chosen before anything is
 * stored. Refusals and results end in a timed popup, or on the information line.
 */
#include "Form1Clock.h"
#include "Form1ClockShared.h"

#include "BeepModule.h"
#include "ClockRules.h"
#include "DBBento.h"
#include "DBDakoku.h"
#include "DBMaster.h"
#include "Heartbeat.h"
#include "HxClock.h"
#include "ICCardModule.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "PrinterModule.h"
#include "ScreenText.h"

#include <QTimer>

// Form1Clock: lunch boxes ordered on the clock screen.

using namespace form1clock;

// ---------------------------------------------------------------------------
// Lunch boxes

unsigned int Form1Clock::GetToday()
{
    // Built from the date and 00:00 in local time, so every call on the same day gives the same
    // number and it can serve as the key of the close records and orders.
    return uint(QDateTime(HxClock::now().date(), QTime(0, 0)).toSecsSinceEpoch());
}

// Three lookups in a row: is there a close record, which user ID does it hold, and what is that
// user's name. A failure at any of them gives an empty string, so an empty result does not prove
// that the window is open; ask existsOrderClose for that.
QString Form1Clock::GetClosedUserName(int orderDate, int window)
{
    if (!DBBento::existsOrderClose(orderDate, window))
        return QString();
    QString closer;
    if (!DBBento::getOrderClose(orderDate, window, &closer))
        return QString();
    QString name;
    if (!DBMaster::getUserByUserID(closer.toInt(), &name, nullptr, nullptr, nullptr))
        return QString();
    return name;
}

// Replaces the whole list, so a reload leaves no old buttons behind. With no usable rows the list
// ends up empty, and canSaveBento then refuses any non-empty selection.
void Form1Clock::loadBento()
{
    QList<QStringList> rows;
    DBBento::getBento(&rows);
    bentoList.clear();
    for (const QStringList& r : rows) {
        // Six fields are read below by index; a shorter row is skipped because at() must not go
        // past the end.
        if (r.size() < 6)
            continue;
        BentoItem b;
        b.buttonCode = r.at(0);
        b.pageCode = r.at(1).toInt();
        b.position = r.at(2).toInt();
        b.kind = r.at(3).toInt();
        b.name = r.at(4);
        b.caption = r.at(5);
        // Four buttons to a row, filled from the left: position 6 gives column 2, row 1.
        b.column = b.position % 4;
        b.row = b.position / 4;
        bentoList.append(b);
    }
    DBG_LOG << "弁当数:" << bentoList.size();
}

// Finds the order window for this kind at the current minute and leaves it in activeBentoWindow.
// The first open window wins; if only closed ones cover the time, the last of them is taken and
// the result is still true, so the caller must also look at activeBentoWindowClosed. On false,
// activeBentoWindow keeps its earlier value.
bool Form1Clock::checkActiveSaveBento(int kind)
{
    QList<QStringList> rows;
    DBBento::getBento(&rows);
    QList<int> windows;
    for (const QStringList& r : rows)
        if (r.size() >= 4 && r.at(3).toInt() == kind)
            windows << r.at(1).toInt();
    const QTime t = HxClock::now().time();
    // Minutes since midnight, the unit the window limits are compared in: 10:30 is 630.
    const int now = t.hour() * 60 + t.minute();
    activeBentoWindowClosed = false;
    bool foundClosed = false;
    int closedWindow = 0;
    for (int w : windows) {
        // Windows count from 0 but the setting names from 1, so window 0 reads 弁当受付時間帯1. A missing
        // limit comes back as -1 and rules the window out. Both ends are inclusive: with 540 to
        // 630, an order at 10:30 is still accepted and one at 10:31 is not. A start later than the
        // end matches no time.
        const int start = settingOr(L("弁当受付時間帯%1(開始)").arg(w + 1), -1);
        const int end = settingOr(L("弁当受付時間帯%1(終了)").arg(w + 1), -1);
        if (start < 0 || end < 0 || !(start <= now && now <= end))
            continue;
        if (!DBBento::existsOrderClose(int(GetToday()), w)) {
            activeBentoWindow = w;
            activeBentoWindowClosed = false;
            return true;
        }
        foundClosed = true;
        closedWindow = w;
        activeBentoWindowClosed = true;
    }
    if (foundClosed) {
        activeBentoWindow = closedWindow;
        return true;
    }
    return false;
}

// Compares with bentoList as last loaded, while checkActiveSaveBento reads the menu from the
// database again. One kind without a match rejects the whole selection; an empty selection passes.
bool Form1Clock::canSaveBento()
{
    for (const DBPanel::PanelItem& s : selectedKubunList) {
        bool onMenu = false;
        for (const BentoItem& b : bentoList)
            onMenu = onMenu || b.kind == s.kubun;
        if (!onMenu)
            return false;
    }
    return true;
}

void Form1Clock::tryPrintAndSaveBento(int userID, QString userName)
{
    // Uses the window and the closed flag left by the last checkActiveSaveBento call; the call
    // further down sets both anew.
    const QString closer = GetClosedUserName(int(GetToday()), activeBentoWindow);
    if (!closer.isEmpty() && activeBentoWindowClosed) {
        BeepModule::playBuzzerNG();
        showPopupBento(L("締切"), L("%1さんが").arg(closer), L("締切ました"));
        return;
    }
    // The first selected kind alone decides the window, and saveBento stores the whole selection
    // under it.
    if (selectedKubunList.isEmpty() || !checkActiveSaveBento(selectedKubunList.first().kubun)) {
        refuseBentoOutsideHours();
        return;
    }
    if (activeBentoWindowClosed) {
        // Every window that covers now has closed: an order taken there would
        // never be closed or stamped.
        BeepModule::playBuzzerNG();
        const QString name = GetClosedUserName(int(GetToday()), activeBentoWindow);
        if (name.isEmpty())
            showPopupBento(L("締切"), L("受付は締切られました"), QString());
        else
            showPopupBento(L("締切"), L("%1さんが").arg(name), L("締切ました"));
        return;
    }
    const int printSetting = settingOr("食券の印刷", -1);
    const int paperOutSetting = settingOr("食券用紙切れ時の処理", -1);
    if (selectedKubunList.isEmpty())
        return;
    // A kind that is not on the menu is refused before a ticket is printed.
    if (!canSaveBento()) {
        BeepModule::playBuzzerNG();
        showPopupBento(L("受付"), L("注文の受付に失敗しました"), L("コードが異常です"));
        return;
    }
    bool printed = false;
    if (printSetting == 1) {
        QStringList names;
        for (const DBPanel::PanelItem& s : selectedKubunList)
            names << s.name;
        const int copies = settingOr("食券2枚印刷", -1) == 1 ? 2 : 1;
        printed = printBento(HxClock::now().date(), userID, userName, names, copies);
        // A failed print refuses the order unless 食券用紙切れ時の処理 is 1. With 1 the order goes on and is
        // stored with printed false.
        if (!printed && paperOutSetting != 1) {
            showPopupBento(L("エラー"), L("用紙切れです"), L("注文の受付はできません"));
            return;
        }
    }
    if (!saveBento(userID, userName, printed)) {
        BeepModule::playBuzzerNG();
        showPopupBento(L("受付"), L("注文の受付に失敗しました"),
            L("もう一度、注文処理を行なってください"));
        return;
    }
    // Reached only once the orders are stored. The remaining case, printing wanted but failed,
    // skips this block and ends in the popup that asks for paper, with the order kept.
    if (printed || printSetting != 1) {
        DBG_LOG << "カード読取OK音鳴動";
        ICCardModule::playOKSound();
        if (dakokuDisplay != 0) {
            MyTimer* t = MyTimer::getInstance();
            t->stopFukusuKubun();
            t->setTouchYusen();
            t->setDaiichiModori();
            confirmOnInfoLine(ClockRules::orderedText(userName, selectedKubunList.first().name));
        } else {
            showPopupBento(L("受付"), L("%1さんの").arg(userName), L("弁当を受付けました"));
        }
        return;
    }
    showPopupBento(L("エラー"), L("用紙切れです"), L("補給してください"));
}

// Needs activeBentoWindow from checkActiveSaveBento. False means that the selection was empty or
// that setOrders failed; a failure to write the recent-stamps box is only logged, because
// reporting it would make the user order a second time.
bool Form1Clock::saveBento(int userID, QString userName, bool printed)
{
    if (selectedKubunList.isEmpty())
        return false;
    const QDateTime now = HxClock::now();
    const int date = int(GetToday());
    const bool early = settingOr("弁当締切前データ送信", -1) == 1;
    QList<DBBento::OrderItem> items;
    QStringList names;
    for (const DBPanel::PanelItem& s : selectedKubunList) {
        const DBPanel::PanelItem panel = getPanelItem(s.kubun);
        DBBento::OrderItem item;
        item.buttonCode = panel.button_code;
        item.pos = panel.pos_code;
        // The codes start as those of the kind's panel; the lookup then gets pointers to them,
        // together with the active window, since the order is stored with the button of that
        // window's menu.
        DBPanel::getCodeByBentoParam(
            DBPanel::GamenBento, activeBentoWindow, s.kubun, &item.buttonCode, &item.pos);
        item.window = activeBentoWindow;
        item.kubun = s.kubun;
        items << item;
        names << panel.name;
    }
    // The orders and their early stamps go in together: a failure leaves
    // nothing behind that a second try would store again.
    if (!DBBento::setOrders(date, uint(now.toSecsSinceEpoch()), userID, items, printed,
            early ? now : QDateTime()))
        return false;
    for (const QString& name : names) {
        IFO_LOG << "履歴保存 userName:" << userName
                << "now:" << now.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))
                << "panel.name:" << name;
        // The recent-stamps box only: the orders are stored already.
        if (!DBDakoku::setDakokuLogLatest(userName, now, name))
            ERR_LOG << "履歴保存失敗！！";
    }
    return true;
}

// Brackets the ticket with two status queries, and the second one decides the result: lines may
// already be on paper when this returns false. Each failure path sounds the NG tone itself, so
// callers need not add one.
bool Form1Clock::printBento(const QDate& orderDate, int userID, const QString& userName,
    const QStringList& items, int copies)
{
    if (!PrinterModule::isActive()) {
        ERR_LOG << "プリンタがアクティブではありません。";
        BeepModule::playTouchNG();
        return false;
    }
    // The printer answers its status within seconds; the watchdog waits.
    HeartbeatPass pass;
    // Asked first, so that a printer out of paper or with its cover open
    // prints no part of a ticket for an order that may then be refused.
    const char before = PrinterModule::status();
    if (PrinterModule::isError(before)) {
        ERR_LOG << "プリンタ異常(印刷前) status:" << int(static_cast<unsigned char>(before));
        BeepModule::playTouchNG();
        return false;
    }
    IFO_LOG << "プリント開始。";
    PrinterModule::init();
    const int layout = settingOr("食券のフォーマット", -1);
    const auto lines = ClockRules::ticketLines(
        layout, copies, HxClock::now().date(), orderDate, userID, userName, items);
    // Cuts inside the list come from ticketLines; the cut that ends the print is made below, and
    // only after the printer has reported no error.
    for (const ClockRules::TicketLine& l : lines) {
        if (l.cut)
            PrinterModule::cut();
        else
            PrinterModule::printString(l.text, l.flags, l.feed);
    }
    const char status = PrinterModule::status();
    if (!PrinterModule::isError(status)) {
        PrinterModule::cut();
        DBG_LOG << "プリント終了。";
        return true;
    }
    ERR_LOG << "プリント異常終了(エラーあり) status:" << int(static_cast<unsigned char>(status));
    BeepModule::playTouchNG();
    return false;
}

void Form1Clock::showPopupBento(QString title, QString line1, QString line2)
{
    // With formActive 0 the clock screen no longer owns the display, so touches and
    // identifications are not taken as clock input until returnPage brings the screen back.
    formActive = 0;
    // A first line longer than 28 by getLenght drops from 24 to 22 pixels, so that more of it fits
    // before fitted() cuts at 610, inside the 650 wide frame.
    const int px1 = MyLabel::getLenght(line1) <= 28 ? 24 : 22;
    myLabel->setPast();
    myLabel->initItem(&item);
    item.x = 75;
    item.y = 90;
    item.w = 650;
    item.h = 310;
    item.filename = QStringLiteral("../Parts/弁当/ポップアップ.png");
    item.label.x = 400;
    item.label.y = 107;
    item.label.px = 24;
    item.label.margin = 1;
    item.label.r = item.label.g = item.label.b = item.label.a = 255;
    item.label.text = title;
    myLabel->setItem(&item);
    // The lines carry employees' names: cut to the frame.
    addText(ScreenText::fitted(line1, 610, px1), 400, 190, px1, 1, 0, 0, 0);
    if (!line2.isEmpty())
        addText(ScreenText::fitted(line2, 610, 24), 400, 230, 24, 1, 0, 0, 0);
    myLabel->setFlash();
    // The popup stays for 1000 ms; the timeout handler then goes back through returnPage.
    bentoPopupTimer->start(1000);
}

void Form1Clock::onTimeoutPopupBentoClose()
{
    bentoPopupTimer->stop();
    returnPage(nullptr, false);
}

// Drops stamp categories that are not lunch boxes from the selection and then adds the tapped one.
// The entries to keep are copied first because the member list is cleared in between.
void Form1Clock::selectPanelBento(DBPanel::PanelItem tapped)
{
    QList<DBPanel::PanelItem> kept;
    for (const DBPanel::PanelItem& s : selectedKubunList)
        if (DBPanel::isBentoKubun(s.kubun))
            kept << s;
    clearSelectedKubunList();
    // Leaves the last four at most, dropping from the front: with A B C D E selected, A goes and
    // the tapped item is added after E.
    while (kept.size() > 4)
        kept.removeFirst();
    selectedKubunList = kept;
    appendSelectedKubunList(tapped);
}

void Form1Clock::refuseBentoOutsideHours()
{
    // The message and the emptied selection are set before the panels and the information line are
    // drawn, so that both are drawn from the new state.
    infoText = L("受付時間外です");
    selectedKubunList.clear();
    pendingKubun.kubun = 0;
    setPanelParts();
    setInfo();
    myLabel->setCopy();
    myLabel->setFlash();
    myLabel->setPast();
    BeepModule::playBuzzerNG();
}
