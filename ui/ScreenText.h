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

    // A text that comes from outside the terminal (the attendance service,
    // the master data) as far as its item shows it: the longest leading part
    // that fits a box `width` pixels wide at text size `px`. The font is
    // fixed-pitch: a column (MyLabel::getLenght) is half the text size wide.
    // Screens cut such texts where they draw them, so that no downloaded
    // text of any length runs off its box or swells the screen's request.
    static QString fitted(const QString& text, int width, int px);
    // The columns such a box holds.
    static int columnsIn(int width, int px);

    // The plate at the bottom right of the inquiry and alert lists ends at
    // x 780: a group name starts at x 530 in 22 px, an employee's name is
    // centred on x 640 in `px`. Both are cut where the plate ends.
    static QString groupOnPlate(const QString& groupName);
    static QString nameOnPlate(const QString& name, int px);
};
