/*
 * Draws the master data's groups as touch buttons and turns a touch into a page move. The
 * constructor connects the label's clicks, loads the groups and draws the screen; after that
 * clickMyLabel has GroupChoice sort the touched id and hands over to moveTo or moveToBack. The
 * page key fixes the title and the target page at construction. The buttons carry the group codes
 * as their ids, so a pick needs no lookup in the list.
 */
#include "Form2Group.h"

#include "DBMaster.h"
#include "GroupChoice.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "PageSwitchboard.h"
#include "ScreenText.h"
#include "XSystem.h"

Form2Group::Form2Group(QObject* parent, QString key, QString param)
    : QObject(parent)
    , title(GetTitle(key))
    , pageID(GetPageID(key))
    , param(param)
    , key(key)
{
    DBG_LOG << "ctor.";
    myLabel = MyLabel::getInstance();
    connect(myLabel, &MyLabel::clicked, this, &Form2Group::clickMyLabel);
    // The groups have to be loaded first, because the drawing lays its buttons out from them.
    loadListGroup();
    updateScreenNew();
}

Form2Group::~Form2Group()
{
    DBG_LOG << "dest.";
}

int Form2Group::GetPageID(QString key)
{
    return GroupChoice::targetPage(key);
}

QString Form2Group::GetTitle(QString key)
{
    return GroupChoice::title(key, XSystem::mode());
}

void Form2Group::loadListGroup()
{
    groups.clear();
    // A failing query leaves the list empty: only "All" and "Back" remain.
    (void)DBMaster::getGroupList(&groups);
}

void Form2Group::clickMyLabel(MyLabel* obj, QString id)
{
    IFO_LOG << "id: " << QStringLiteral("\"%1\"").arg(id);
    if (!obj)
        return;
    switch (GroupChoice::actionOf(id)) {
    case GroupChoice::Back:
        moveToBack();
        return;
    case GroupChoice::AllGroups:
        moveTo(pageID, QStringLiteral("-1"));
        return;
    case GroupChoice::Practice:
        moveTo(20);
        return;
    case GroupChoice::Nothing:
        return;
    case GroupChoice::PickGroup:
        // setItem gave the button its group code as id, so the touched id goes on unchanged as the
        // code.
        moveTo(pageID, id);
        return;
    }
}

void Form2Group::moveTo(int page)
{
    moveTo(page, QString());
}

void Form2Group::moveTo(int page, QString groupCode)
{
    // The page hands itself over and is deleted on the move, so no member may be used after this
    // call. Without a switchboard the touch has no effect.
    if (PageSwitchboard* board = PageSwitchboard::switchboardOf(this))
        board->moveToShokai(page, this, param, groupCode);
}

void Form2Group::moveToBack()
{
    PageSwitchboard* board = PageSwitchboard::switchboardOf(this);
    if (!board)
        return;
    // A choice that leads to page 6 goes back by an explicit move to page 4; other targets go back
    // through returnPage.
    if (pageID == 6)
        board->moveToShokai(4, this, QString(), QString());
    else
        board->returnPage(this, false);
}

void Form2Group::updateScreenNew()
{
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    setFgMessage(QStringLiteral("所属するグループを選択してください。"));
    // The same test decides on the "Practice" button, so the button and the count appear together.
    if (GroupChoice::offersPractice(key))
        setFgFingerCount();
    myLabel->setFlash();
}

void Form2Group::setBackground()
{
    setBgImage();
    setBgTitle();
    setBgBackButton();
    setItems();
}

void Form2Group::setBgImage()
{
    ItemPainter(myLabel, &item).area(QString(), 0, 0, 800, 480, QStringLiteral("../Parts/グループ/背景.png"));
}

void Form2Group::setBgTitle()
{
    ItemPainter(myLabel, &item).text(title, 70, 24, 26, 0, ItemPainter::White);
}

void Form2Group::setBgBackButton()
{
    ItemPainter paint(myLabel, &item);
    // "Practice" runs from 444 to 528, "All" from 564 to 700, and "Back" starts at 700, so a wider
    // "All" would cover part of "Back".
    paint.area(QStringLiteral("All"), 564, 14, 136, 51, GroupChoice::allGroupsImage(pageID));
    paint.area(QStringLiteral("Back"), 700, 14, 82, 51);
    if (GroupChoice::offersPractice(key))
        paint.area(QStringLiteral("Practice"), 444, 14, 84, 51,
            QStringLiteral("../Parts/右上ボタン/練習.png"));
}

void Form2Group::setItems()
{
    QStringList left;
    const QList<GroupChoice::Button> buttons = GroupChoice::layout(groups, &left);
    for (const GroupChoice::Button& b : buttons)
        setItem(b.code, b.name, b.x, b.y, GroupChoice::ButtonW, GroupChoice::ButtonH);
    for (const QString& code : left)
        ERR_LOG << "グループのボタンなし(21件超):" << code;
}

// The name is fitted to w - 8 but anchored at the fixed x + 95, so a change of button width has to
// be carried over to that number by hand.
void Form2Group::setItem(QString id, QString text, int x, int y, int w, int h)
{
    // A group's name from the master data, cut to its button.
    ItemPainter(myLabel, &item)
        .button(id, x, y, w, h, ScreenText::fitted(text, w - 8, 18), x + 95, y + 12, 18, 1,
            ItemPainter::Black);
}

void Form2Group::setFgMessage(QString text)
{
    ItemPainter(myLabel, &item).text(text, 400, 430, 20, 1, ItemPainter::Black);
}

void Form2Group::setFgFingerCount()
{
    ItemPainter(myLabel, &item).text(GroupChoice::fingerCountText(DBMaster::getFingerUserCount()),
        580, 75, 24, 0, ItemPainter::Black);
}
