#pragma once

#include <QString>

// The administrator detail pages' rules apart from their screens: the item
// that restarts the web server, the password that must never be shown, and
// the day-change range that the present day-change times must fit in.
class AdminDetailRules
{
public:
    // Page 51's item of the web server's port.
    static bool restartsWebServer(int page, const QString& itemId);
    // Page 51's item of the clock-in/out day-change range.
    static bool isDayChangeRange(int page, const QString& itemId);

    // Whether a range (minutes) leaves room for the two day-change times
    // (minutes after midnight) as they stand: no smaller than their
    // difference.
    static bool rangeFits(int range, int shukkinHigawari, int taikinHigawari);

    // The key type a setting's keypad must have: the administrator password
    // is a password whatever the settings manual says.
    static QString keyTypeFor(const QString& title, const QString& manualKeyType);
};
