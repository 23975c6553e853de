/*
 * Works out what the alert lists show and print without touching a screen or a printer. Paging is
 * plain index arithmetic on the list's length, and the methods keep no state between calls, so the
 * caller holds the current page. Receipt times pass through one local-day helper for both screen
 * and paper, and the printout lines pass their fields through one fitting helper, which keeps the
 * columns aligned.
 */
#include "AlertListRules.h"

#include "MyLabel.h"
#include "PrinterModule.h"
#include "ScreenText.h"

#include <QDateTime>

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

QDate localDay(int recvDate)
{
    return QDateTime::fromSecsSinceEpoch(recvDate).toLocalTime().date();
}

QString fit(const QString& text, int width)
{
    return PrinterModule::leftOrPadding(text, width);
}

} // namespace

int AlertListRules::pageMax(int length)
{
    // Integer division makes a full page count once: 10 alerts give 9 / 10 = 0, 11 give 10 / 10 =
    // 1.
    return length < 1 ? 0 : (length - 1) / RowsPerPage;
}

int AlertListRules::turnPage(const QString& id, int current, int pageMax)
{
    if (id == QLatin1String("Act_Up") && current >= 1)
        return current - 1;
    if (id == QLatin1String("Act_Down") && current < pageMax)
        return current + 1;
    // Reached for a turn past either end and for an unknown id alike; the caller takes any
    // negative value as a refusal.
    return -1;
}

QList<int> AlertListRules::pageRows(int page, int length, int* end)
{
    QList<int> out;
    if (end)
        *end = -1;
    for (int r = 0; r < RowsPerPage; ++r) {
        // Page 1 of 13 alerts yields 10, 11 and 12, then stops with end = 13. With 20 alerts the
        // page fills up and end stays -1; an empty list gives no rows and end = 0.
        const int index = r + page * RowsPerPage;
        if (index >= length) {
            if (end)
                *end = index;
            break;
        }
        out << index;
    }
    return out;
}

int AlertListRules::rowY(int row)
{
    return 122 + 30 * row;
}

QString AlertListRules::screenDay(int recvDate)
{
    return ScreenText::dayText(localDay(recvDate));
}

QString AlertListRules::paperDay(int recvDate)
{
    const QDate day = localDay(recvDate);
    return QStringLiteral("%1(%2)").arg(day.toString(QStringLiteral("MM-dd")), ScreenText::weekday(day));
}

QString AlertListRules::kindIcon(int type)
{
    return type == 0 ? L("../Parts/アラート/結果アイコン.png") : L("../Parts/アラート/予防アイコン.png");
}

QString AlertListRules::kindText(int type)
{
    return type == 0 ? L("結果") : L("予防");
}

QString AlertListRules::screenName(const QString& name)
{
    return MyLabel::Left(name, NameColumns);
}

AlertListRules::NameLabel AlertListRules::personNameLabel(const QString& name)
{
    if (MyLabel::getLenght(name) <= 20)
        return {436, 22};
    return {438, 18};
}

QString AlertListRules::groupHeader(const QString& groupName)
{
    return QStringLiteral("%1 %2 %3 %4\n")
        .arg(fit(groupName, 10), fit(L("受信日"), 9), fit(L("分類"), 4), fit(L("アラートメッセージ"), 20));
}

QString AlertListRules::groupLine(const DBAlert::AlertItem& alert)
{
    // The fields go into one arg() call, which fills the places in a single pass; chained calls
    // would replace a "%2" occurring inside a name or a message.
    return QStringLiteral("%1 %2 %3 %4\n")
        .arg(fit(alert.name, 10), fit(paperDay(alert.recv_date), 9), fit(kindText(alert.type), 4),
            fit(alert.message, 20));
}

QString AlertListRules::personHeader(const QString& userName)
{
    return QStringLiteral("%1 %2 %3\n")
        .arg(fit(userName, 10), fit(L("分類"), 4), fit(L("アラートメッセージ"), 25));
}

QString AlertListRules::personLine(const DBAlert::AlertItem& alert)
{
    return QStringLiteral("%1 %2 %3\n")
        .arg(fit(paperDay(alert.recv_date), 10), fit(kindText(alert.type), 4), fit(alert.message, 30));
}

AlertListRules::PrintCheck AlertListRules::printCheck(bool permitted, int length)
{
    if (!permitted)
        return NotPermitted;
    // The length is that of the whole list, not of the page on screen.
    if (length < 1)
        return NothingToPrint;
    return Ask;
}
