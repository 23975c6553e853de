#pragma once

#include <QDate>
#include <QString>

// The daily inquiry calendar's rules, apart from its screen: six weeks of a
// month from the Sunday on or before its first day, each day coloured by
// where it lies against the inquiry range: red before the earliest day,
// light yellow in the past, yellow today, white up to the last day of next
// month and pink after it; in Velto mode every day after today is grey and
// closed, the service holding no future.
class CalendarRules
{
public:
    static constexpr int Columns = 7;
    static constexpr int Rows = 6;

    enum DayClass { Red, Yellow, Today, White, Pink, Gray };

    struct Day {
        QDate date;
        DayClass cls = White;
        QString image; // empty: none
        bool tappable = false;
        int grey = 0; // text grey level
    };

    // The first day of the month shown at `monthOffset` months from today's.
    static QDate shownMonth(const QDate& today, int monthOffset);
    // The grid's first day: the Sunday before the month's first day, a full
    // week before when the first is itself a Sunday.
    static QDate gridStart(const QDate& firstOfMonth);
    // The last day that may be opened outside Velto mode: the last day of next month.
    static QDate lastOpenDay(const QDate& today);

    static DayClass classOf(const QDate& day, const QDate& today, int pastDays, bool velto);
    // A day of the grid at column (0 Sunday) and row, with its picture (the
    // bottom corners take their corner variants), tappability and grey.
    static Day dayAt(int column, int row, const QDate& firstOfMonth, const QDate& today,
        int pastDays, bool velto);

    // A day picture under "../Parts/カレンダー/" by its base name; the two
    // bottom corners of the grid take their corner variants.
    static QString image(const QString& base, int column, int row);

    // The touch id of a tappable day.
    static QString idOf(const QDate& day);
};
