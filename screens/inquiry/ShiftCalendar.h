#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The shift calendar's rules, apart from its screen: six weeks from the
// Sunday before today (a full week back on a Sunday, so today is always in
// the first two rows), and the window of stored shifts it reads: from today
// in Basic and Cloud mode, from the Sunday on or before today in Velto mode,
// which is where the Velto service's shifts begin.
class ShiftCalendar
{
public:
    static constexpr int Columns = 7;
    static constexpr int Rows = 6;
    static constexpr qint64 WindowSecs = 3628800; // 42 days

    static QDate firstCell(const QDate& today);
    static QDate windowStart(const QDate& today, bool velto);

    // Shift rows (date as time_t text, short name) as a map; a later row of
    // a date already held is ignored.
    static QMap<QDate, QString> shiftMap(const QList<QStringList>& rows);
};
