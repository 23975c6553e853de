#pragma once

#include "Form4Settei0MenuBase.h"

#include <QList>
#include <QString>
#include <QTime>

// The rules of the third system settings page and its editor, apart from the
// screens: the five entries, which are greyed by their switch, the page after
// this one in the ring, and the reboot band kept in minutes but edited in
// hours.
class System3Rules
{
public:
    using MenuItem = Form4Settei0MenuBase::MenuItem;

    static QList<MenuItem> items();
    static QString title(const QString& id);
    // 01 only while the interval notice is on, 04 only while the reboot is.
    static bool isEnabledItem(const QString& id, bool intervalOn, bool rebootOn);
    // Lunch-box settings in Basic mode, where they exist; else the inquiry
    // and print settings.
    static int nextPage(int mode);

    static bool isRebootBand(const QString& title);
    // The stored minutes as the editor shows them, and the typed hour as it
    // is stored (whole hours: 90 minutes edit as 1, which stores 60).
    static int minutesToHours(int minutes);
    static int hoursToMinutes(int hours);
    // The editor's line under the keypad: "リブート時刻 3:17:42".
    static QString rebootTimeText(const QTime& t);
};
