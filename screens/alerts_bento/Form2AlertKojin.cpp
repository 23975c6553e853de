#include "Form2AlertKojin.h"

#include "AlertListPainter.h"
#include "AlertListRules.h"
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

const AlertListPainter::Columns Form2AlertKojin::Columns{-1, 30, 150, 205};

Form2AlertKojin::Form2AlertKojin(QObject* parent, QString userID)
    : QObject(parent)
    , userID(userID)
{
    DBG_LOG << "ctor.";
    active = true;
    // The master's name of an employee with a card, else the padded number.
    userName = ScreenText::displayName(userID);
    loadSettings();
    loadAlertList();
    open();
}

Form2AlertKojin::~Form2AlertKojin()
{
    DBG_LOG << "dest.";
}

void Form2AlertKojin::loadAlertList()
{
    alertList.clear();
    // A failing query leaves the list empty, shown as a list without alerts.
    (void)DBAlert::getAlertShown(userID, &alertList);
    loaded();
}

void Form2AlertKojin::clickMyLabel(MyLabel* label, QString id)
{
    takeTouch(label, id);
}

void Form2AlertKojin::moveToBack()
{
    if (PageSwitchboard* board = PageSwitchboard::switchboardOf(this))
        board->returnPage(this, false);
}

// ---------------------------------------------------------------------------
// Drawing

void Form2AlertKojin::setBackground()
{
    setBgImage();
    setBgTableCaption();
    setBgActionButton();
    setBgUserName();
    setBgBackButton();
}

void Form2AlertKojin::setBgImage()
{
    AlertListPainter(myLabel, &item)
        .background(L("../Parts/アラート/アラート個人_背景.png"), L("個人別アラート一覧"));
}

void Form2AlertKojin::setBgTableCaption()
{
    AlertListPainter paint(myLabel, &item);
    paint.caption(L("受信日"), 30, 0);
    paint.caption(L("分類"), 160, 1);
    paint.caption(L("アラートメッセージ"), 200, 0);
}

void Form2AlertKojin::setBgUserName()
{
    const AlertListRules::NameLabel style = AlertListRules::personNameLabel(userName);
    ItemPainter(myLabel, &item)
        .text(ScreenText::nameOnPlate(userName, style.px), 640, style.y, style.px, 1,
            ItemPainter::White);
}

void Form2AlertKojin::setBgBackButton()
{
    // One picture for both top-right buttons: print and end.
    ItemPainter paint(myLabel, &item);
    paint.area(active ? QStringLiteral("Print") : QString(), 600, 14, 82, 51,
        L("../Parts/右上ボタン/印刷終了.png"));
    // Its touch is ignored while a box is open.
    paint.area(QStringLiteral("Back"), 682, 14, 82, 51);
}

// ---------------------------------------------------------------------------
// Boxes and printing

void Form2AlertKojin::print()
{
    // Every alert of the person, whatever page is on screen.
    QStringList lines{AlertListRules::personHeader(userName)};
    for (const DBAlert::AlertItem& a : alertList)
        lines << AlertListRules::personLine(a);
    // Printing leaves the return to the clock screen where it stands.
    ReceiptFrame::print(L("アラート個人"), QString(), lines, ReceiptFrame::keepingReturn());
    updateScreenNew();
}
