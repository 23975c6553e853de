#pragma once

#include <QDate>
#include <QString>

// Texts that the inquiry, registration and alert screens share: dates with
// their weekday, the name an employee is shown by, the on/off settings, and
// what counts as "no card" or "no finger".
class ScreenText
{
public:
    // "月" for Monday to "日" for Sunday.
    static QString weekday(const QDate& date);
    // "12-14 (月)": a row's day.
    static QString dayText(const QDate& date);
    // "2026/12/14 (月)": a page's date title.
    static QString dateTitle(const QDate& date);

    // The user id read as a number, zero-padded to 9 digits ("000004721").
    static QString paddedUserId(const QString& userId);
    // The employee's name from the master data, else paddedUserId.
    static QString displayName(const QString& userId);

    // A switch setting: on only when its row holds 1 (a missing row, -1 or
    // any other value is off).
    static bool isOn(const QString& settingName);
    // Whether an inquiry may be printed: its setting with 印刷 appended.
    static bool printPermitted(const QString& inquiryName);

    // An employee without a card: an empty id, "0" or "CLEAR".
    static bool isNoCard(const QString& cardId);
    // An employee without a finger vein registration: empty, "-1" or "CLEAR".
    static bool isNoFinger(const QString& fingerId);
};
