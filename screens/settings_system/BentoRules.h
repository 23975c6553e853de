#pragma once

#include "Form4Settei0MenuBase.h"

#include <QList>
#include <QString>

// The rules of the lunch-box settings and their editor, apart from the
// screens: the ten entries, the meal-ticket entries greyed while tickets are
// not printed, each editor's background, and the order window's check.
class BentoRules
{
public:
    using MenuItem = Form4Settei0MenuBase::MenuItem;

    static QList<MenuItem> items();
    static QString title(const QString& id);
    // 07 to 09 (two copies, paper out, layout) only while tickets are printed.
    static bool isEnabledItem(const QString& id, bool ticketPrint);
    // 食券の印刷 counts as on above 0.
    static bool ticketPrintOn(int value);
    // The layout's editor shows the layout chosen: its picture carries the
    // keypad's number of it.
    static QString backgroundPattern(const QString& id);
    // The four order windows (00 to 03) are checked before they are stored.
    static bool isOrderWindow(const QString& id);
    // An order window may not run past midnight.
    static bool crossesMidnight(int start, int end);
};
