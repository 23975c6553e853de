/*
 * Decides, without drawing or storing anything, what the lunch-box ordering screen may offer and
 * say. Window times are compared as minutes of the day with both ends included, and the caller
 * passes in the current minute, the dates and the close markers. The result of the closed check is
 * meant as input to the offers for closing and cancelling and to the look of a tab. The box
 * methods only assemble a title and two lines, and the calendar is computed from today's date
 * alone.
 */
#include "BentoRules.h"

#include "Keypad.h"

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

BentoRules::Item BentoRules::itemOf(const QStringList& row)
{
    Item item;
    // value() gives an empty string beyond the row's end and toInt() gives 0 for text that is no
    // number, so a short row yields zeros instead of failing. Position 6 becomes column 2, row 1.
    item.buttonCode = row.value(0);
    item.pageCode = row.value(1).toInt();
    item.posCode = row.value(2).toInt();
    item.kind = row.value(3).toInt();
    item.name = row.value(4);
    item.caption = row.value(5);
    item.column = item.posCode % 4;
    item.row = item.posCode / 4;
    return item;
}

bool BentoRules::onGrid(int posCode)
{
    return posCode >= 0 && posCode < Positions;
}

int BentoRules::minuteOf(const QDateTime& t)
{
    // Seconds are dropped, so 10:30:59 is still minute 630 and falls within a window ending at
    // 10:30.
    return t.time().hour() * 60 + t.time().minute();
}

QString BentoRules::windowText(const Window& w)
{
    return Keypad::toText(L("時刻"), w.start, false) + L("～") + Keypad::toText(L("時刻"), w.end, false);
}

QString BentoRules::windowTitle(int window)
{
    static const char* const digits[] = {"１", "２", "３", "４"};
    // The index is clamped so that a window outside 0 to 3 cannot read past the array; it gets the
    // nearest title.
    return L("受付時間") + L(digits[qBound(0, window, Windows - 1)]);
}

bool BentoRules::isClosed(uint orderDate, uint today, bool marker, int now, int end)
{
    // Tested before the marker: a close marker has no effect on an order for a later day.
    if (orderDate > today)
        return false;
    if (marker || orderDate < today)
        return true;
    // With end 630 the window is open at 10:30 and closed at 10:31; an unset end of -1 lies below
    // every minute of the day.
    return now > end;
}

bool BentoRules::isOutOfOrderTime(int now, const Window& w)
{
    return now < w.start || now > w.end;
}

int BentoRules::openingWindow(
    const QList<Window>& windows, int now, const std::function<bool(int)>& markedToday)
{
    // The marker is asked for last, so the callback runs only for windows whose time fits. A
    // window with an unset end never matches here, as no minute is at or below -1.
    for (int k = 0; k < windows.size(); ++k) {
        const Window& w = windows.at(k);
        if (w.start <= now && now <= w.end && !markedToday(k))
            return k;
    }
    // The current time plays no part in this pass: once every window has ended, the first unmarked
    // one with both times is taken, even though it is over.
    for (int k = 0; k < windows.size(); ++k) {
        const Window& w = windows.at(k);
        if (w.start != -1 && w.end != -1 && !markedToday(k))
            return k;
    }
    return 0;
}

QStringList BentoRules::choose(QStringList chosen, const QString& code, bool* added)
{
    // The list is a copy, so the caller must take over the returned one; its own stays as it was.
    if (chosen.removeAll(code) > 0) {
        if (added)
            *added = false;
        return chosen;
    }
    // Dropped from the front, where the oldest choice stands: five chosen become four, and the new
    // code makes five again.
    while (chosen.size() >= MaxChosen)
        chosen.removeFirst();
    chosen.append(code);
    if (added)
        *added = true;
    return chosen;
}

QList<BentoRules::Item> BentoRules::chosenInMenuOrder(
    const QList<Item>& menu, int window, const QStringList& chosen)
{
    QList<Item> out;
    // Walking the menu rather than the choices gives the menu's order, and leaves out codes that
    // belong to another window or are no longer on the menu.
    for (const Item& item : menu)
        if (item.pageCode == window && chosen.contains(item.buttonCode))
            out << item;
    return out;
}

bool BentoRules::closeOffered(bool orderDateToday, int now, const Window& w, bool closed)
{
    return orderDateToday && w.start <= now && now <= w.end && !closed;
}

bool BentoRules::cancelOffered(
    bool earlySend, bool ticketPrinting, bool orderDateToday, bool outOfTime, bool closed)
{
    if (earlySend || ticketPrinting)
        return false;
    // For a later day the time and the closed state are ignored; for today both must allow it.
    return !orderDateToday || (!outOfTime && !closed);
}

BentoRules::Tab BentoRules::tabOf(const Window& w, bool closed, bool selected)
{
    Tab t;
    // Equal times also cover a window with neither time set, since both are then -1.
    const bool enabled = !closed && w.start != w.end;
    // Independent of the closed state: a closed window with a start time can still be touched,
    // which is why a disabled tab may also be the selected one.
    t.touchable = w.start >= 0;
    if (!enabled)
        t.image = L("../Parts/弁当/タブ禁止.png");
    else if (selected)
        t.image = L("../Parts/弁当/タブ選択.png");
    else
        t.image = L("../Parts/弁当/タブ非選択.png");
    if (!enabled && selected) {
        t.titleGrey = 0;
        t.textGrey = 100;
    }
    return t;
}

BentoRules::Box BentoRules::beforeStart(int window)
{
    return {L("締切"), L("受付時間%1は受付時間前です").arg(window + 1), QString()};
}

BentoRules::Box BentoRules::afterEnd(int window)
{
    return {L("締切"), L("受付時間%1は締切時間を").arg(window + 1), L("過ぎました")};
}

BentoRules::Box BentoRules::closed(int window, const QString& closerName)
{
    // Without a name the text falls back to the one for a window whose time has passed.
    if (closerName.isEmpty())
        return afterEnd(window);
    return {L("締切"), L("%1さんが").arg(closerName), L("締切ました")};
}

BentoRules::Box BentoRules::ticketRefused()
{
    return {L("エラー"), L("用紙切れ、またはプリンタが接続されていません。"), L("注文は受付けできません。")};
}

BentoRules::Box BentoRules::storeFailed()
{
    return {L("受付"), L("注文の受付に失敗しました"), L("もう一度、注文処理を行なってください")};
}

BentoRules::Box BentoRules::storedWithoutTicket()
{
    return {L("エラー"), L("用紙切れ、またはプリンタが接続されていません。"), L("注文は受付けました。")};
}

BentoRules::Box BentoRules::stored(const QString& userName)
{
    return {L("受付"), L("%1さんの").arg(userName), L("弁当を受付けました")};
}

BentoRules::Box BentoRules::cancelAsk()
{
    return {L("注文取消"), L("注文を取り消します。よろしいですか？"), QString()};
}

BentoRules::Box BentoRules::cancelRefused()
{
    return {L("注文取消"), L("注文の取消ができないものが"), L("含まれています")};
}

BentoRules::Box BentoRules::cancelFailed()
{
    return {L("注文取消"), L("注文の取消に失敗しました"), L("もう一度、取消処理を行なってください")};
}

BentoRules::Box BentoRules::cancelled(const QString& userName)
{
    return {L("注文取消"), L("%1さんの").arg(userName), L("弁当を取り消しました")};
}

BentoRules::Box BentoRules::closedBy(const QString& userName)
{
    return {L("締切"), L("%1さんが").arg(userName), L("締め切りました")};
}

QString BentoRules::identifyLine(bool finger)
{
    return finger ? L("指静脈を読み取らせてください") : L("カードを読み取らせてください");
}

QString BentoRules::checkMessage(bool finger)
{
    return finger ? L("確認取消しをタッチして、指静脈を読み取らせてください。")
                  : L("確認取消しをタッチして、カードを読み取らせてください。");
}

QString BentoRules::closeMessage(bool finger)
{
    return finger ? L("指静脈を読み取らせてください。") : L("カードを読み取らせてください。");
}

QDate BentoRules::shownMonth(const QDate& today, int monthOffset)
{
    // Counted from the 1st because addMonths() shortens days that do not exist: 31 January plus
    // one month would land at the end of February.
    return QDate(today.year(), today.month(), 1).addMonths(monthOffset);
}

QList<BentoRules::DayCell> BentoRules::calendar(const QDate& today, int monthOffset, int span)
{
    const QDate limit = today.addDays(span);
    const QDate first = shownMonth(today, monthOffset);
    // Qt numbers Monday 1 to Sunday 7, so a 1st on a Wednesday goes back three days and a 1st on a
    // Sunday goes back seven.
    const QDate start = first.addDays(-first.dayOfWeek());
    QList<DayCell> out;
    for (int i = 0; i < CalendarRows * CalendarColumns; ++i) {
        DayCell cell;
        cell.day = start.addDays(i);
        cell.column = i % CalendarColumns;
        cell.row = i / CalendarColumns;
        if (cell.day < today) {
            // Past days keep an empty picture and id, so there is nothing to pick.
            cell.grey = 133;
        } else if (cell.day < limit || cell.day == today) {
            // The limit itself is excluded. Today is named separately so that it stays pickable
            // even with a span of 0.
            QString picture = cell.day == today ? L("黄") : L("桃");
            // The two bottom corners, cells 35 and 41, have pictures of their own.
            if (cell.row == CalendarRows - 1 && cell.column == 0)
                picture += L("左下");
            else if (cell.row == CalendarRows - 1 && cell.column == CalendarColumns - 1)
                picture += L("右下");
            cell.image = L("../Parts/カレンダー/背景%1.png").arg(picture);
            cell.id = cell.day.toString(QStringLiteral("yyyyMMdd"));
        }
        out << cell;
    }
    return out;
}

int BentoRules::daySpan(int orderDays)
{
    // One more because the calendar's limit is exclusive: 0 days leaves just today, 3 days today
    // and the three after it.
    return orderDays + 1;
}
