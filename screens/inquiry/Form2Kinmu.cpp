/*
 * Shows one employee's records by day, leaving it to InquiryDays which day a page and row stand
 * for. The constructor reads the settings, builds the range of days from them and then draws.
 * Loading and labelling go through rowAt and so cover the shown page, while printing walks the
 * past days by itself. Both build their row keys from the day in the same way, which is what ties
 * a row to its records.
 */
#include "Form2Kinmu.h"

#include "DBSetting.h"
#include "HxClock.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "PageSwitchboard.h"
#include "ScreenText.h"
#include "WorkTable.h"

#include <QDateTime>

Form2Kinmu::Form2Kinmu(QObject* parent, QString userID)
    : WorkInquiryScreen(parent, WorkRecords::Personal)
    , userID(userID)
{
    DBG_LOG << "ctor." << userID;
    active = true;
    userName = ScreenText::displayName(userID);
    masterCard = false;
    lastPage = 0;
    currentPage = 0;
    columnSet = 0;
    selectedId.clear();
    loadSettings();
    loadCategories();
    // Needs pastDays from loadSettings and replaces the page numbers zeroed above.
    loadDaysOfInquiry();
    createKeypad(false);
    connectInputs();
    loadTimeItems();
    updateScreenNew();
}

Form2Kinmu::~Form2Kinmu()
{
    DBG_LOG << "dest.";
}

void Form2Kinmu::loadSettings()
{
    sagyoubetsu = ScreenText::isOn(QStringLiteral("作業別時間集計"));
    kojinTodokede = ScreenText::isOn(QStringLiteral("個人別届出"));
    enabledPrint = ScreenText::printPermitted(QStringLiteral("個人別勤務照会"));
    timeCorrection = ScreenText::isOn(QStringLiteral("照会画面で時刻修正許可"));
    timeNeedsMasterCard = ScreenText::isOn(QStringLiteral("時刻修正の操作制限"));
    correctionRange = 0;
    DBSetting::getSetting(QStringLiteral("修正データの入力範囲"), &correctionRange);
    // Zeroed first, so that a setting that writes nothing leaves 0 and not an older value.
    pastDays = 0;
    DBSetting::getSetting(QStringLiteral("データ照会日数"), &pastDays);
}

void Form2Kinmu::loadDaysOfInquiry()
{
    // Built once from the clock at opening, so a screen left open past midnight keeps its range.
    days = InquiryDays(HxClock::now(), pastDays);
    firstPage = days.firstPage();
    lastPage = days.lastPage();
    // The opening page is asked for separately, because the range also holds days still to come
    // and its first page need not be the one to start on.
    currentPage = days.startPage();
    IFO_LOG << "照会日数:" << days.pastDays() << "ページ上限:" << (days.pastDays() - 1) / 10;
}

WorkInquiryScreen::Row Form2Kinmu::rowAt(int row) const
{
    Row r;
    const long day = days.dayAt(currentPage, row);
    // A negative day means that the range has none at this place; the row then goes back without
    // present set, and callers skip it.
    if (day < 0)
        return r;
    r.present = true;
    // The employee is the same in all rows, so the day makes the key.
    r.rowKey = WorkRecords::dayRowKey(day);
    r.userId = userID;
    r.date = int(day);
    r.label = ScreenText::dayText(QDateTime::fromSecsSinceEpoch(day).date());
    return r;
}

void Form2Kinmu::loadDakokuDataPage()
{
    for (int i = 0; i < WorkTable::Rows; ++i) {
        const Row r = rowAt(i);
        if (r.present)
            records.loadDakokuData(r.rowKey, userID, r.date);
    }
    DBG_LOG << "end.";
}

void Form2Kinmu::setBackground()
{
    setBgImage();
    setBgTitle();
    setBgBackButton();
    setBgActionButton();
    setBgUserName();
}

void Form2Kinmu::setBgImage()
{
    area(QString(), 0, 0, 800, 480, QStringLiteral("../Parts/勤務照会/背景個人.png"));
    picture(20, 80, WorkTable::tablePicture(columnSet));
}

void Form2Kinmu::setBgTitle()
{
    text(QStringLiteral("個人別勤務照会"), 70, 24, 26, 0, 170, 35, 95);
}

void Form2Kinmu::setBgBackButton()
{
    area(QStringLiteral("Print"), 600, 14, 82, 51, QStringLiteral("../Parts/右上ボタン/印刷終了.png"));
    area(QStringLiteral("Back"), 682, 14, 82, 51);
}

void Form2Kinmu::setBgActionButton()
{
    setBgActionButtons();
}

void Form2Kinmu::setBgUserName()
{
    // A length of 20 still gets the 22 pixel font; from 21 on the name is set in 18 pixels and 2
    // pixels lower, at y 438.
    if (MyLabel::getLenght(userName) >= 21)
        text(ScreenText::nameOnPlate(userName, 18), 640, 438, 18, 1, 255, 255, 255);
    else
        text(ScreenText::nameOnPlate(userName, 22), 640, 436, 22, 1, 255, 255, 255);
}

void Form2Kinmu::setFgDays()
{
    for (int i = 0; i < WorkTable::Rows; ++i) {
        const Row r = rowAt(i);
        if (r.present)
            text(r.label, 75, 123 + 30 * i, 18, 1, 0, 0, 0);
    }
}

void Form2Kinmu::tryMovePage(QString id)
{
    activate();
    // "Act_Up" shows older days, "Act_Down" newer ones.
    finishMove(turnPage(id, QStringLiteral("Act_Up")));
}

void Form2Kinmu::moveToBack()
{
    if (PageSwitchboard* board = PageSwitchboard::switchboardOf(this))
        board->returnPage(this, false);
}

void Form2Kinmu::tryUpdateScreen()
{
    // With the keypad open only the keypad is redrawn, and the screen beneath is not activated.
    if (keypadShown) {
        updateScreenKeypad();
        return;
    }
    activate();
    updateScreen();
}

QString Form2Kinmu::printTitle() const
{
    return QStringLiteral("個人別勤務照会");
}

QString Form2Kinmu::printSub() const
{
    // Today's date.
    return QString();
}

QString Form2Kinmu::printName() const
{
    return userName;
}

bool Form2Kinmu::printPermitted() const
{
    DBG_LOG << "enabledPrint:" << (enabledPrint ? "true" : "false");
    if (!enabledPrint)
        IFO_LOG << "照会印刷は許可されていません";
    return enabledPrint;
}

QList<WorkInquiryScreen::Row> Form2Kinmu::printRows() const
{
    // Every past day of the range, oldest first, whichever page is shown.
    QList<Row> rows;
    // rowAt knows only the current page, so the rows are put together here.
    for (long day : days.pastDaysOldestFirst()) {
        Row r;
        r.present = true;
        r.rowKey = WorkRecords::dayRowKey(day);
        r.userId = userID;
        r.date = int(day);
        const QDate d = QDateTime::fromSecsSinceEpoch(day).date();
        // The printed label differs from the screen's: 14 December becomes 12-14 with the weekday
        // in brackets.
        r.label = QStringLiteral("%1(%2)").arg(d.toString(QStringLiteral("MM-dd")), ScreenText::weekday(d));
        rows << r;
    }
    return rows;
}
