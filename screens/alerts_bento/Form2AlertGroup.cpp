/*
 * Shows the alerts of one group and prints the page on screen. The constructor reads the group,
 * the print switch and the alerts, then open() draws the first page; later touches go through
 * AlertListPage::takeTouch, which calls back into moveToBack() and print() here. The base class
 * holds the list, the current page and the active flag, and calls setBackground() for both the
 * plain screen and the one under a box.
 */
#include "Form2AlertGroup.h"

#include "AlertListPainter.h"
#include "AlertListRules.h"
#include "DBMaster.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "PageSwitchboard.h"
#include "ReceiptFrame.h"
#include "ScreenText.h"

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Order: name, date, icon, message. The name column is drawn because its x is not negative; the x
// values must be kept in step with the captions in setBgTableCaption().
const AlertListPainter::Columns Form2AlertGroup::Columns{76, 140, 256, 310};

Form2AlertGroup::Form2AlertGroup(QObject* parent, QString groupCode)
    : QObject(parent)
    , groupCode(groupCode)
{
    DBG_LOG << "ctor." << groupCode;
    active = true;
    // A code that names no group leaves the name empty.
    (void)DBMaster::getGroupByGroupCode(groupCode.toInt(), &groupName);
    // These reads must come before open(), whose first drawing already uses the group flag for the
    // button picture and the alert list for the rows.
    loadGroupExists();
    loadSettings();
    loadAlertList();
    open();
}

Form2AlertGroup::~Form2AlertGroup()
{
    DBG_LOG << "dest.";
}

void Form2AlertGroup::loadGroupExists()
{
    hasGroup = DBMaster::existsGroup();
}

void Form2AlertGroup::loadAlertList()
{
    alertList.clear();
    // A failing query leaves the list empty, shown as a list without alerts.
    (void)DBAlert::getAlertShownByGroupCode(groupCode, &alertList);
    // Needed after every read: it resets the length, the last page and the current page, which
    // would otherwise still describe the earlier list.
    loaded();
}

void Form2AlertGroup::clickMyLabel(MyLabel* label, QString id)
{
    takeTouch(label, id);
}

void Form2AlertGroup::moveToBack()
{
    PageSwitchboard* board = PageSwitchboard::switchboardOf(this);
    // Without a switchboard the touch has no effect and the list stays.
    if (!board)
        return;
    // The same flag chose the button's picture, so the picture showing back or end agrees with
    // where the touch leads.
    if (hasGroup)
        board->moveToShokai(17, this, QStringLiteral("AlertGroup"), QString());
    else
        board->returnPage(this, false);
}

// ---------------------------------------------------------------------------
// Drawing

void Form2AlertGroup::setBackground()
{
    setBgImage();
    setBgTableCaption();
    // Comes from AlertListPage; like the back button it reads the active flag, so the flag must be
    // set before the background is drawn.
    setBgActionButton();
    setBgGroupName();
    setBgBackButton();
}

void Form2AlertGroup::setBgImage()
{
    AlertListPainter(myLabel, &item)
        .background(L("../Parts/アラート/アラートグループ_背景.png"), L("グループ別アラート一覧"));
}

void Form2AlertGroup::setBgTableCaption()
{
    AlertListPainter paint(myLabel, &item);
    paint.caption(L("氏名"), 76, 1);
    paint.caption(L("受信日"), 140, 0);
    paint.caption(L("分類"), 270, 1);
    paint.caption(L("アラートメッセージ"), 310, 0);
}

void Form2AlertGroup::setBgGroupName()
{
    ItemPainter(myLabel, &item)
        .text(ScreenText::groupOnPlate(groupName), 530, 435, 22, 0, ItemPainter::White);
}

void Form2AlertGroup::setBgBackButton()
{
    // One picture for both top-right buttons: print, and back or end.
    ItemPainter paint(myLabel, &item);
    // The picture hangs on the print area alone; the back area starts where that one ends, 600 +
    // 82 = 682, and adds only its touch.
    paint.area(active ? QStringLiteral("Print") : QString(), 600, 14, 82, 51,
        hasGroup ? L("../Parts/右上ボタン/印刷戻る.png") : L("../Parts/右上ボタン/印刷終了.png"));
    paint.area(active ? QStringLiteral("Back") : QString(), 682, 14, 82, 51);
}

// ---------------------------------------------------------------------------
// Boxes and printing

void Form2AlertGroup::print()
{
    // The rows of the page on screen.
    QStringList lines{AlertListRules::groupHeader(groupName)};
    int end = -1;
    // The same page rule as on screen, so paper and screen hold the same alerts: the second page
    // of 13 prints three lines under the header.
    for (int index : AlertListRules::pageRows(pageCurrent, alertLength, &end))
        lines << AlertListRules::groupLine(alertList.at(index));
    if (end >= 0)
        DBG_LOG << "範囲外 pos:" << end;
    // Printing leaves the return to the clock screen where it stands.
    ReceiptFrame::print(L("アラートグループ"), QString(), lines, ReceiptFrame::keepingReturn());
    // The question box had set the list inactive; this redraw makes it active again, and without
    // it Back, Print and paging would stay dead.
    updateScreenNew();
}
