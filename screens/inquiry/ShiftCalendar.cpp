/*
 * Computes the calendar's date limits and reduces stored shift rows to one name per date.
 */
#include "ShiftCalendar.h"

#include <QDateTime>

QDate ShiftCalendar::firstCell(const QDate& today)
{
    // dayOfWeek: Monday 1 to Sunday 7.
    return today.addDays(-today.dayOfWeek());
}

QDate ShiftCalendar::windowStart(const QDate& today, bool velto)
{
    // dayOfWeek is 7 on a Sunday, so stepping back would land a week early; a Wednesday steps back
    // 3.
    if (!velto || today.dayOfWeek() == 7)
        return today;
    return today.addDays(-today.dayOfWeek());
}

QMap<QDate, QString> ShiftCalendar::shiftMap(const QList<QStringList>& rows)
{
    QMap<QDate, QString> map;
    for (const QStringList& r : rows) {
        const QDate d = QDateTime::fromSecsSinceEpoch(r.value(0).toLongLong()).date();
        if (!map.contains(d))
            map.insert(d, r.value(1));
    }
    return map;
}
