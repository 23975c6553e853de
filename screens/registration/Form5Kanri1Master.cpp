/*
 * Fills the shared menu page with its title, its page numbers and the items and item titles that
 * AdminMenus holds for it.
 */
#include "Form5Kanri1Master.h"

#include "AdminMenus.h"

Form5Kanri1Master::Form5Kanri1Master(QObject* parent, MenuMode mode)
    : Form5KanriMenu(parent, mode)
{
    setUp(QStringLiteral("非接触カードの設定"), 52, 49, 47);
}

QString Form5Kanri1Master::GetTitle(QString id)
{
    return AdminMenus::masterTitle(id);
}

QString Form5Kanri1Master::getTitle(QString id)
{
    return GetTitle(id);
}

void Form5Kanri1Master::createItems()
{
    items = AdminMenus::masterItems();
}
