/*
 * Gives the shared administrator menu its title, its neighbours in the ring and an item list
 * chosen by the operating mode. The constructor's setUp call comes back to createItems before the
 * page is first drawn.
 */
#include "Form5Kanri3Other.h"

#include "AdminMenus.h"
#include "XSystem.h"

Form5Kanri3Other::Form5Kanri3Other(QObject* parent, MenuMode mode)
    : Form5KanriMenu(parent, mode)
{
    // setUp calls the virtual createItems, which reaches this class's version only once the base
    // constructor has finished.
    setUp(QStringLiteral("その他の設定"), 49, 52, 51);
}

QString Form5Kanri3Other::GetTitle(QString id)
{
    return AdminMenus::otherTitle(id);
}

QString Form5Kanri3Other::getTitle(QString id)
{
    return GetTitle(id);
}

void Form5Kanri3Other::createItems()
{
    switch (XSystem::mode()) {
    case XSystem::Cloud:
        createItemsForCloud();
        break;
    case XSystem::Velto:
        createItemsForVelto();
        break;
    default:
        createItemsForBasic();
        break;
    }
}

void Form5Kanri3Other::createItemsForBasic()
{
    items = AdminMenus::otherItems(XSystem::Basic);
}

void Form5Kanri3Other::createItemsForCloud()
{
    items = AdminMenus::otherItems(XSystem::Cloud);
}

void Form5Kanri3Other::createItemsForVelto()
{
    items = AdminMenus::otherItems(XSystem::Velto);
}
