/*
 * Shows each item's setting as text and turns a touch into a page change or a selection. A
 * subclass constructor calls setUp, which stores the page codes, has the subclass create its items
 * and then draws. Touches arrive through the label's signal, and AdminMenus classifies the touched
 * id against those same items.
 */
#include "Form5KanriMenu.h"

#include "AdminMenus.h"
#include "DBMaster.h"
#include "DBSetting.h"
#include "Keypad.h"
#include "MyDebug.h"
#include "MyLabel.h"

Form5KanriMenu::Form5KanriMenu(QObject* parent, MenuMode mode)
    : Form4Settei0MenuBase(parent, mode)
{
    DBG_LOG << "ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form5KanriMenu::clickMyLabel);
}

Form5KanriMenu::~Form5KanriMenu()
{
    DBG_LOG << "dest.";
    disconnect(MyLabel::getInstance(), nullptr, this, nullptr);
}

void Form5KanriMenu::setUp(const QString& menuTitle, int prev, int next, int detail)
{
    title = menuTitle;
    reportImagePath = QStringLiteral("../Parts/設定系/マスター/説明_%1.png");
    prevPageCode = prev;
    nextPageCode = next;
    shosaiPageCode = detail;
    // The items must exist before the drawing that follows.
    createItems();
    updateScreenNew();
}

QString Form5KanriMenu::loadValue(QString name)
{
    QString keyType;
    DBSetting::getKeyType(name, &keyType);
    // A card list has no single value to show, so its item shows the number of registered cards.
    QString text = keyType == QStringLiteral("カード登録") ? loadValueCount(name, keyType)
                                                           : loadValueText(name, keyType);
    // Whatever the settings manual says of its key type, the password's
    // value is never shown.
    if (AdminMenus::isPassword(name))
        text = AdminMenus::masked(text);
    return text;
}

QString Form5KanriMenu::loadValueCount(QString name, QString keyType)
{
    // If the query leaves the count unwritten, toText gets -1 and not a believable 0 cards.
    int count = -1;
    DBMaster::getCardAuthCount(AdminMenus::cardAuthOf(name), &count);
    return Keypad::toText(keyType, count, false);
}

void Form5KanriMenu::moveToMasterToroku(QString id)
{
    if (PageSwitchboard* s = switchboard())
        s->moveToShosai(48, this, id);
}

void Form5KanriMenu::clickMyLabel(MyLabel* obj, QString id)
{
    IFO_LOG << "enter" << id;
    if (!obj)
        return;
    switch (AdminMenus::actionOf(id, items)) {
    case AdminMenus::Back:
        moveToBack();
        return;
    case AdminMenus::Prev:
        moveToPrev();
        return;
    case AdminMenus::Next:
        moveToNext();
        return;
    case AdminMenus::CardList:
        moveToMasterToroku(id);
        return;
    case AdminMenus::Detail:
        moveToShosai(id);
        return;
    case AdminMenus::Select:
        // Selection works on the last two characters: an id ending in "03" selects item "03".
        updateScreenAndSelect(id.right(2));
        return;
    case AdminMenus::Nothing:
        return;
    }
}
