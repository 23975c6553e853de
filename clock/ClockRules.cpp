/*
 * Works out what the clock screen should say, show and print, purely from the values passed in:
 * nothing is stored between calls, and the current time comes in as an argument. Kinds, times and
 * setting values go in; a flag, a level, a text or a list of things to draw or print comes out.
 * The time functions share one method: take midnight of the current day, add the minutes of a
 * setting, then move by whole days where a band or a business day crosses midnight. The
 * confirmation, prompt and storage functions are ordered chains in which the first match wins, so
 * reordering their tests changes the result.
 */
#include "ClockRules.h"

#include "DateText.h"
#include "MyLabel.h"

namespace ClockRules
{

namespace
{

// Both ends belong to the range, so within(999, 901, 999) is true.
bool within(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

// The result is in local time whatever time spec t carries.
QDateTime midnightOf(const QDateTime& t)
{
    return QDateTime(t.date(), QTime(0, 0));
}

} // namespace

// The ranges leave gaps on purpose of the kind table: 900 is not in this class but in the
// clock-out one, and 9000 is in neither.
bool isCheckShukinKind(int k)
{
    return k == 1 || k == 11 || k == 302 || within(k, 901, 999) || within(k, 4000, 4999)
        || within(k, 9001, 9999);
}

bool isCheckTaikinKind(int k)
{
    return k == 102 || k == 112 || k == 114 || k == 303 || k == 900 || within(k, 7000, 7999);
}

// The accepted kinds are those of isCheckShukinKind and isCheckTaikinKind together, plus 4 and
// 103. A kind added to either check does not arrive here by itself; the list has to be extended as
// well.
bool isAlertKind(int k)
{
    switch (k) {
    case 1:
    case 4:
    case 11:
    case 102:
    case 103:
    case 112:
    case 114:
    case 302:
    case 303:
    case 900:
        return true;
    default:
        return within(k, 901, 999) || within(k, 4000, 4999) || within(k, 7000, 7999)
            || within(k, 9001, 9999);
    }
}

bool isDemoAlertKind(int k)
{
    return k == 1 || k == 4 || k == 11 || k == 102 || k == 103 || k == 112 || k == 114;
}

QString guideSound(int k)
{
    switch (k) {
    case 1:
        return QStringLiteral("../Sound/def/guide_in.wav");
    case 102:
        return QStringLiteral("../Sound/def/guide_out.wav");
    case 103:
        return QStringLiteral("../Sound/def/guide_gai.wav");
    case 4:
        return QStringLiteral("../Sound/def/guide_sai.wav");
    default:
        return QString();
    }
}

int capacityLevel(int capacityMax, qint64 unsent)
{
    // Widened before the subtraction, so the result is computed in 64 bits. It may go below zero
    // when more is unsent than fits, which still gives level 6.
    const qint64 remaining = qint64(capacityMax) - unsent;
    if (remaining <= 0)
        return 6;
    // The limits rise in steps of 200 and are tested from the smallest up, so each test relies on
    // the earlier ones having failed. With a capacity of 50000 and 49350 unsent, 650 remain: that
    // passes the 600 test and stops at 800, level 2.
    if (remaining <= 200)
        return 5;
    if (remaining <= 400)
        return 4;
    if (remaining <= 600)
        return 3;
    if (remaining <= 800)
        return 2;
    if (remaining <= 1000)
        return 1;
    return 0;
}

bool inMukouBand(const QDateTime& now, int startMinutes, int endMinutes)
{
    const QDateTime midnight = midnightOf(now);
    // With both ends unset, start and end are the same instant in 1970 and the result is false for
    // a present-day time. With only the end set, the band runs from the epoch to that minute of
    // today.
    QDateTime start = QDateTime::fromSecsSinceEpoch(0);
    QDateTime end = QDateTime::fromSecsSinceEpoch(0);
    if (startMinutes >= 0)
        start = midnight.addSecs(qint64(startMinutes) * 60);
    if (endMinutes >= 0)
        end = midnight.addSecs(qint64(endMinutes) * 60);
    // An end before the start means the band crosses midnight. For 22:00 to 06:00 the end becomes
    // 06:00 tomorrow.
    if (end < start)
        end = end.addDays(1);
    // Before today's start, the band that began yesterday may still be running. At 03:00 the 22:00
    // to 06:00 band moves back to yesterday 22:00 until today 06:00 and matches; an 08:00 to 17:00
    // band also moves back, but ended yesterday and does not.
    if (now < start) {
        start = start.addDays(-1);
        end = end.addDays(-1);
    }
    return start <= now && now <= end;
}

bool inModeBand(const QDateTime& now, int startMinutes, int endMinutes)
{
    if (startMinutes < 0 || endMinutes < 0)
        return false;
    const QDateTime midnight = midnightOf(now);
    QDateTime start = midnight.addSecs(qint64(startMinutes) * 60);
    QDateTime end = midnight.addSecs(qint64(endMinutes) * 60);
    if (end < start)
        end = end.addDays(1);
    if (now < start) {
        start = start.addDays(-1);
        end = end.addDays(-1);
    }
    // Excluding the end lets two bands meet at one minute without overlapping. Equal start and end
    // give an empty band, never a whole day.
    return start <= now && now < end;
}

QDateTime previousBusinessDay(const QDateTime& now, int changeMinutes)
{
    const QDateTime today = midnightOf(now);
    QDateTime day = today.addDays(-1);
    // With a change minute of 300, 03:00 on the 10th still belongs to the 9th, so the previous
    // business day is the 8th; from 05:00 on it is the 9th.
    if (changeMinutes >= 0 && now < today.addSecs(qint64(changeMinutes) * 60))
        day = day.addDays(-1);
    return day;
}

QDateTime currentBusinessDay(const QDateTime& now, int kind, int changeMinutes)
{
    const QDateTime today = midnightOf(now);
    // Kind 114 goes back one day before the change minute is looked at, so it never goes back two.
    if (kind == 114)
        return today.addDays(-1);
    if (changeMinutes >= 0 && now < today.addSecs(qint64(changeMinutes) * 60))
        return today.addDays(-1);
    return today;
}

QString missingClockOutText(const QDateTime& day)
{
    return L("%1/%2の退勤がありません").arg(day.date().month()).arg(day.date().day());
}

QString missingClockInText()
{
    return L("本日の出勤がありません");
}

QString intervalText(const QDateTime& now, int minutes)
{
    // Only the time of day is shown: 23:30 plus 660 minutes reads 10:30, with no sign that it is
    // the next day.
    return L("次の出勤は「 %1 」以降にしましょう")
        .arg(now.addSecs(qint64(minutes) * 60).toString(QStringLiteral("HH:mm")));
}

Confirmation chooseConfirmation(bool lastFoundMissing, bool hasErrorText, bool hasAlerts,
    bool hasIntervalText, bool hasShinseiText, int dakokuDisplay)
{
    // A missing stamp needs its text as well; the flag without a text falls through to the later
    // choices.
    if (lastFoundMissing && hasErrorText)
        return Confirmation::PopupMissingStamp;
    if (hasErrorText)
        return Confirmation::PopupEarlierError;
    if (hasAlerts)
        return Confirmation::PopupAlerts;
    if (hasIntervalText)
        return Confirmation::PopupInterval;
    if (hasShinseiText)
        return Confirmation::PopupShinsei;
    if (dakokuDisplay == 0)
        return Confirmation::PopupPlain;
    return Confirmation::InfoLine;
}

int popupOption(Confirmation c)
{
    switch (c) {
    case Confirmation::PopupMissingStamp:
    case Confirmation::PopupInterval:
    case Confirmation::PopupShinsei:
        return 3;
    case Confirmation::PopupEarlierError:
        return 5;
    case Confirmation::PopupAlerts:
        return 33;
    case Confirmation::PopupPlain:
        return 1;
    case Confirmation::InfoLine:
        break;
    }
    return 0;
}

QString popupFrame(Confirmation c)
{
    switch (c) {
    case Confirmation::PopupMissingStamp:
    case Confirmation::PopupInterval:
    case Confirmation::PopupShinsei:
        return L("メッセージ");
    case Confirmation::PopupEarlierError:
        return L("エラー");
    default:
        return QString();
    }
}

QString prompt(const PromptState& s)
{
    // A waiting category outranks even the full-storage notice. This branch always returns, with
    // an empty text for other card models, so the lower prompts cannot show while one is waiting.
    if (s.pendingKind >= 1 && !s.pendingSelected) {
        if (s.fingerActive || s.cardModel == 0)
            return L("データ入力カードをタッチしてください");
        if (s.cardModel == 1)
            return L("データ入力カードを通してください");
        return QString();
    }
    if (s.level == 6)
        return L("打刻データ領域がいっぱいです");
    if (s.level == 5)
        return L("メモリーの残量が少なくなりました");
    if (!s.anySelected)
        return s.shukinMukou ? s.shukinMukouText : L("区分を選択してください");
    if (s.fingerActive)
        return L("認証装置に指を置いてください");
    if (s.cardModel == 0)
        return L("カードをタッチしてください");
    if (s.cardModel == 1)
        return L("カードを通してください");
    return QString();
}

bool isConfirmationText(const QString& text)
{
    // The phrase must come after the first character. Texts from stampedText and orderedText
    // satisfy this even with an empty name, because the opening bracket stands before it.
    return text.indexOf(L("を打刻しました")) > 0 || text.indexOf(L("を受付けました")) > 0;
}

QString stampedText(const QString& name, const QString& category)
{
    // Both values go in with one arg call, so a name that itself contains %2 is not filled with
    // the category.
    return L("%1「%2」を打刻しました").arg(MyLabel::Left(name, 24), category);
}

QString orderedText(const QString& name, const QString& category)
{
    return L("%1「%2」を受付けました").arg(MyLabel::Left(name, 24), category);
}

QString weekdayText(const QDate& date)
{
    return DateText::weekday(date);
}

ClockDigits clockDigits(const QDateTime& now, bool twelveHour)
{
    ClockDigits d;
    const QDateTime epoch2016(QDate(2016, 1, 1), QTime(0, 0));
    d.unset = now < epoch2016;
    // An unset clock shows 2016/01/01 00:00 and keeps only the running seconds: 12:34:56 in 2015
    // becomes 00:00:56.
    d.shown = d.unset ? epoch2016.addSecs(now.time().second()) : now;
    d.dateText = QStringLiteral("%1 (%2)").arg(
        d.shown.toString(QStringLiteral("yyyy/MM/dd")), weekdayText(d.shown.date()));
    int hour = d.shown.time().hour();
    // Taken before the hour is reduced; afterwards 13 would be 1 and count as morning.
    d.pm = hour >= 12;
    // Noon stays 12 and midnight stays 0; 13 becomes 1.
    if (twelveHour && hour > 12)
        hour %= 12;
    d.hourTens = hour > 9 ? hour / 10 : -1;
    d.hourOnes = hour % 10;
    const int minute = d.shown.time().minute();
    d.minuteTens = minute / 10;
    d.minuteOnes = minute % 10;
    return d;
}

QList<MenuSlot> menuColumn(const std::function<int(int slot)>& slotValue, bool velto)
{
    struct Button {
        const char* picture;
        const char* veltoPicture;
    };
    // The index is the setting's value, so the order of the rows must not change. Only rows 2 and
    // 4 differ between the two picture columns.
    static const Button buttons[10] = {
        {"枠ログ.png", "枠ログ.png"},
        {"メニュー.png", "メニュー.png"},
        {"個人別勤務照会.png", "個人別打刻照会.png"},
        {"個人別実績照会.png", "個人別実績照会.png"},
        {"日別勤務照会.png", "日別打刻照会.png"},
        {"お弁当.png", "お弁当.png"},
        {"通信.png", "通信.png"},
        {"シフト確認.png", "シフト確認.png"},
        {"アラート個人.png", "アラート個人.png"},
        {"アラートグループ.png", "アラートグループ.png"},
    };
    QList<MenuSlot> out;
    for (int s = 0; s < 7; ++s) {
        const int value = slotValue(s);
        if (value < 0 || value > 9) {
            // An unusable value still yields an entry, without id or picture, so the places below
            // keep their height.
            out << MenuSlot{value, 20 + 47 * s, QString(), QString(), false};
            continue;
        }
        MenuSlot slot;
        slot.value = value;
        slot.y = 20 + 47 * s;
        slot.picture = L(velto ? buttons[value].veltoPicture : buttons[value].picture);
        if (value == 0) {
            slot.logBox = true;
            out << slot;
            // The loop adds the fifth step: a box in slot 0 continues at slot 5, whose y is 255.
            s += 4; // the box takes five places
            continue;
        }
        slot.id = QStringLiteral("_BG_100%1").arg(value, 2, 10, QLatin1Char('0'));
        if (value == 1) {
            // The menu button is placed at y 302 whichever slot held it, and the slots after it
            // are not read.
            slot.y = 20 + 47 * 6;
            out << slot;
            break;
        }
        out << slot;
    }
    return out;
}

QList<TicketLine> ticketLines(int layout, int copies, const QDate& issueDate,
    const QDate& orderDate, int userID, const QString& userName, const QStringList& items)
{
    const QString issued = issueDate.toString(QStringLiteral("yyyy/MM/dd"));
    const QString d = orderDate.toString(QStringLiteral("yyyy/MM/dd"));
    QList<TicketLine> out;
    auto line = [&](const QString& text, int flags, int feed) {
        out << TicketLine{text, flags, feed, false};
    };
    auto itemLines = [&] {
        for (const QString& name : items)
            line(QStringLiteral("%1\n").arg(name), 10, 10);
    };
    // Zero or fewer copies give an empty list. With two items, one copy has 8 lines in any layout:
    // four of its own, the two items and two blank ones; two copies give 17 entries including the
    // cut.
    for (int copy = 0; copy < copies; ++copy) {
        const QString header = copy == 0 ? L("【食　券】\n") : L("      【食　券】(控え)\n");
        if (layout == 0) {
            line(L("発行日%1\n").arg(issued), 16, 2);
            line(QStringLiteral("%1\n").arg(d), 10, 10);
            line(QStringLiteral("%1\n").arg(userID), 10, 10);
            line(QStringLiteral("%1\n").arg(userName), 10, 10);
            itemLines();
        } else if (layout == 1) {
            line(header, 10, 10);
            line(QStringLiteral("%1\n").arg(d), 10, 10);
            line(QStringLiteral("%1\n").arg(userName), 10, 10);
            itemLines();
            line(L("発行日 %1\n").arg(issued), 16, 0);
        } else {
            line(header, 10, 10);
            line(L("%1 分\n").arg(d), 2, 0);
            itemLines();
            line(QStringLiteral("%1\n").arg(userName), 10, 10);
            line(L("発行日 %1\n").arg(issued), 16, 0);
        }
        line(QStringLiteral("\n\n\n"), 0, 0);
        line(QStringLiteral("\n\n\n"), 0, 0);
        if (copies == 2 && copy == 0)
            out << TicketLine{QString(), 0, 0, true};
    }
    return out;
}

} // namespace ClockRules
