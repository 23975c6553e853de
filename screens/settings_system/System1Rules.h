#pragma once

#include "Form4Settei0MenuBase.h"

#include <QList>
#include <QString>

// The rules of the first system settings page and its editor, apart from the
// screens: the entries per operating mode and the checks that run before an
// edited day-change time or band is stored.
class System1Rules
{
public:
    using MenuItem = Form4Settei0MenuBase::MenuItem;

    // The fourteen entries of Basic and Cloud mode; Velto mode leaves out the
    // day-change times and the stamp error handling, the rest move up.
    static QList<MenuItem> itemsForBasic();
    static QList<MenuItem> itemsForVelto();
    static QList<MenuItem> itemsFor(int mode);
    // The setting an entry id names ("00" to "13"), the same in every mode;
    // any other text comes back unchanged.
    static QString title(const QString& id);

    // Which check an entry's save runs before it stores.
    enum Check { StoreAtOnce, DayChange, ModeBand, ClockInDisabled };
    static Check checkOf(const QString& id);
    // The setting compared with the edited one: the other day-change time,
    // or the other mode band's stem.
    static QString otherOf(const QString& id);

    // Two day-change times further apart than the limit (plain difference,
    // not taken across midnight; a negative limit refuses every pair).
    static bool dayChangeTooFar(int edited, int other, int limit);

    // Whether the edited band (start s, end e) overlaps the other one (os,
    // oe), minutes of the day on the 24-hour circle: each covers its start up
    // to, not including, its end, running past midnight when the end is
    // earlier; a band with start equal to end covers no minute but overlaps
    // a band that holds its minute strictly inside. An unset edited band (both
    // ends negative) never overlaps, identical bands always do, an unset
    // other band never does.
    static bool bandsOverlap(int s, int e, int os, int oe);

    // The clock-in-disabled band may not run past midnight.
    static bool crossesMidnight(int start, int end);
};
