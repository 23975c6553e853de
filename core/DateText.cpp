/*
 * Maps Qt's day number, 1 for Monday, to a zero-based table of characters.
 */
#include "DateText.h"

QString DateText::weekday(const QDate& date)
{
    static const char* const names[] = {"月", "火", "水", "木", "金", "土", "日"};
    if (!date.isValid())
        return QString();
    return QString::fromUtf8(names[date.dayOfWeek() - 1]);
}
