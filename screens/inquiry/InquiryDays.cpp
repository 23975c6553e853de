#include "InquiryDays.h"

#include <QDate>

namespace
{

long midnightOf(const QDate& d)
{
    return long(QDateTime(d, QTime(0, 0)).toSecsSinceEpoch());
}

} // namespace

InquiryDays::InquiryDays(const QDateTime& now, int pastDays)
    : past(pastDays < 0 ? 0 : pastDays)
{
    const QDate today = now.date();
    const QDate firstOfMonthAfterNext = QDate(today.year(), today.month(), 1).addMonths(2);
    // Calendar days from tomorrow to the last day of next month: opened at
    // midnight exactly, today is still counted once only, among the past days.
    future = int(today.daysTo(firstOfMonthAfterNext)) - 1;
    const int r = future % 10;
    first = r == 0 ? 1 : 0;
    offset = 10 - r;
    start = future / 10 + 1;
    // (n - 1) / 10 truncated toward zero: 0 for every n from 0 to 10.
    last = (past - 1) / 10 + start;
    for (int i = 1; i <= future; ++i)
        dayList.append(midnightOf(firstOfMonthAfterNext.addDays(-i)));
    for (int i = 0; i < past; ++i)
        dayList.append(midnightOf(today.addDays(-i)));
}

int InquiryDays::indexAt(int page, int row) const
{
    const int k = 10 * page - offset + 9 - row;
    return k >= 0 && k < dayList.size() ? k : -1;
}

long InquiryDays::dayAt(int page, int row) const
{
    const int k = indexAt(page, row);
    return k < 0 ? -1 : dayList.at(k);
}

QList<long> InquiryDays::pastDaysOldestFirst() const
{
    QList<long> out;
    for (int i = dayList.size() - 1; i >= future; --i)
        out.append(dayList.at(i));
    return out;
}
