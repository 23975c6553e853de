#pragma once

#include "PageSwitchboard.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// The screens the page switchboard can open, by page code. Each screen folder
// adds its pages at start-up (app/main.cpp calls the folder's registering
// function before the controller is made); the controller adds the screen
// kit's own. A page code of the table that no one has added is a screen not
// built yet: the switchboard refuses it with an error line.
//
// A factory builds the screen with the switchboard as its parent and the
// move's arguments; the screen's constructor makes its own connections and
// draws its first page. A factory may return null when its arguments name
// nothing to open.
class PageRegistry
{
public:
    // Everything a move can pass on: the list screens' access level, the
    // detail screens' entry id, the inquiry pages' two texts.
    struct PageArgs {
        MenuModes::MenuMode mode = MenuModes::Normal;
        QString item;
        QString a;
        QString b;
    };
    using Factory = std::function<QObject*(QObject* parent, const PageArgs& args)>;

    // The move that opens a page code.
    enum Move { MovePage, MoveToMenu, MoveToShosai, MoveToShokai, MoveToAlert, NoMove };

    // Adds (or replaces) the screen of a page code of the table; false for a
    // code outside it.
    static bool add(int pageCode, const QString& screenName, Factory factory);
    static void remove(int pageCode);
    static bool has(int pageCode);
    // The screen, or null when none was added or the factory made none.
    static QObject* create(int pageCode, QObject* parent, const PageArgs& args);
    // The class name given at add(), empty when none.
    static QString screenName(int pageCode);

    // Every page code of the switchboard's table, ascending (0 and the
    // unused codes 5, 35, 43, 54 to 56 are not in it).
    static QList<int> tableCodes();
    // The screen the table names for a code ("Form2Kinmu"), empty outside it.
    static QString tableScreen(int pageCode);
    // The move the table opens a code with (24 is also opened by movePage).
    static Move tableMove(int pageCode);
    // Table codes that no one has added yet.
    static QList<int> notBuilt();

    // The page the group choice opens for its key: "CardReg" 18, "FingerReg"
    // 19, "NitibetuKinmu" 6, "AlertGroup" 22, any other key 0. The group
    // choice screen reads the same table.
    static int groupTargetPage(const QString& key);
};
