#pragma once

#include <QDate>
#include <QString>

// How dates read on the terminal's screens and receipts: the weekday as one
// character, "月" for Monday to "日" for Sunday.
class DateText
{
public:
    // Empty for an invalid date.
    static QString weekday(const QDate& date);
};
