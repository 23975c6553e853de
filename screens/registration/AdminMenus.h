#pragma once

#include "Form4Settei0MenuBase.h"

#include <QList>
#include <QString>

// The administrator menus' rules apart from their screens: the items of the
// contactless card menu (page 46) and of the other-settings menu (page 50, by
// operating mode), their titles, the card authority a card list counts, the
// value shown on an item, and what a touch asks for.
class AdminMenus
{
public:
    using MenuItem = Form4Settei0MenuBase::MenuItem;

    static QList<MenuItem> masterItems();
    static QList<MenuItem> otherItems(int mode);
    // The title of an item id, or the id itself when the menu has none.
    static QString masterTitle(const QString& id);
    static QString otherTitle(const QString& id);

    // 2 for the master card list, 1 for the data-entry card list, 0 else.
    static int cardAuthOf(const QString& title);

    // The administrator password's value as its item shows it: whatever the
    // formatting gave, one asterisk a character.
    static QString masked(const QString& text);
    static bool isPassword(const QString& title);

    enum Action { Nothing, Back, Prev, Next, CardList, Detail, Select };
    // What a touched id asks of a menu with these items; ids the menu does
    // not know ask for nothing.
    static Action actionOf(const QString& id, const QList<MenuItem>& items);
};
