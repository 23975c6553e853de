#pragma once

#include "DBAlert.h"

#include <QList>
#include <QString>

// The alert lists' rules, apart from their screens: pages of ten, the texts
// of a row on screen and on paper, the person's name label, and when a
// printout is refused. Receipt times are time_t, shown in local time.
class AlertListRules
{
public:
    static constexpr int RowsPerPage = 10;
    // The group list cuts names on screen to this many display columns.
    static constexpr int NameColumns = 10;

    // Index of the last page: 0 for no alert and for 1 to 10.
    static int pageMax(int length);
    // The page a paging touch leads to: "Act_Up" back toward the newest,
    // "Act_Down" on toward older ones; -1 when it would leave the list.
    static int turnPage(const QString& id, int current, int pageMax);
    // The alert indices of a page; `end` gets the index at which the list
    // ended on the page, -1 when the page is full.
    static QList<int> pageRows(int page, int length, int* end = nullptr);
    // Baseline of a row.
    static int rowY(int row);

    // "12-14 (月)" on screen, "12-14(月)" on paper.
    static QString screenDay(int recvDate);
    static QString paperDay(int recvDate);
    // A result alert (type 0) or a prevention alert (any other type).
    static QString kindIcon(int type);
    static QString kindText(int type);
    // The group list's name column: the longest leading part of 10 columns.
    static QString screenName(const QString& name);

    // The person's name label: 22 px at y 436 up to 20 display columns, else
    // 18 px at y 438.
    struct NameLabel {
        int y = 436;
        int px = 22;
    };
    static NameLabel personNameLabel(const QString& name);

    // The printouts' lines, each field fitted to its width in printer columns.
    static QString groupHeader(const QString& groupName);
    static QString groupLine(const DBAlert::AlertItem& alert);
    static QString personHeader(const QString& userName);
    static QString personLine(const DBAlert::AlertItem& alert);

    // Whether a printout is asked for, or refused and why; permission first.
    enum PrintCheck { Ask, NotPermitted, NothingToPrint };
    static PrintCheck printCheck(bool permitted, int length);
};
