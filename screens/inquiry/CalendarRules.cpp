/*
 * Works out which dates a calendar grid shows and how each may be used, from the dates passed in
 * and without reading a clock. dayAt ties the parts together: gridStart gives the date, classOf
 * its class, and the class decides picture, tappability and grey.
 */
#include "CalendarRules.h"

// Counting from the 1st keeps addMonths from shortening the day: 31 March 2024 at offset -1 gives
// 1 February.
QDate CalendarRules::shownMonth(const QDate& today, int monthOffset)
{
    return QDate(today.year(), today.month(), 1).addMonths(monthOffset);
}

// 1 March 2024, a Friday (5), gives Sunday 25 February. At most 7 leading days plus 31 make 38, so
// 42 cells hold any month.
QDate CalendarRules::gridStart(const QDate& firstOfMonth)
{
    // dayOfWeek: Monday 1 to Sunday 7.
    return firstOfMonth.addDays(-firstOfMonth.dayOfWeek());
}

QDate CalendarRules::lastOpenDay(const QDate& today)
{
    return QDate(today.year(), today.month(), 1).addMonths(2).addDays(-1);
}

CalendarRules::DayClass CalendarRules::classOf(
    const QDate& day, const QDate& today, int pastDays, bool velto)
{
    // The tests run from past to future, each relying on the ones before. With pastDays 3 and
    // today the 10th, the 7th is Yellow and the 6th Red.
    const QDate earliest = today.addDays(-pastDays);
    if (day < earliest)
        return Red;
    if (day < today)
        return Yellow;
    if (day == today)
        return Today;
    if (velto)
        return Gray;
    if (day > lastOpenDay(today))
        return Pink;
    return White;
}

CalendarRules::Day CalendarRules::dayAt(int column, int row, const QDate& firstOfMonth,
    const QDate& today, int pastDays, bool velto)
{
    Day d;
    d.date = gridStart(firstOfMonth).addDays(7 * row + column);
    d.cls = classOf(d.date, today, pastDays, velto);
    QString base;
    switch (d.cls) {
    case Red:
        base = QStringLiteral("背景赤");
        d.tappable = false;
        d.grey = 255;
        break;
    case Yellow:
        base = QStringLiteral("背景薄黄");
        d.tappable = true;
        break;
    case Today:
        base = QStringLiteral("背景黄");
        d.tappable = true;
        break;
    case Pink:
        base = QStringLiteral("背景桃");
        d.tappable = false;
        break;
    case White:
        d.tappable = true;
        break;
    case Gray:
        d.tappable = false;
        d.grey = 133;
        break;
    }
    // White and Gray leave base empty and so get no picture, not even in the corners.
    if (!base.isEmpty())
        d.image = image(base, column, row);
    return d;
}

QString CalendarRules::image(const QString& base, int column, int row)
{
    QString corner;
    if (row == Rows - 1 && column == 0)
        corner = QStringLiteral("左下");
    else if (row == Rows - 1 && column == Columns - 1)
        corner = QStringLiteral("右下");
    return QStringLiteral("../Parts/カレンダー/%1%2.png").arg(base, corner);
}

QString CalendarRules::idOf(const QDate& day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}
