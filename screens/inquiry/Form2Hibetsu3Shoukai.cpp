/*
 * Every draw, load and printout finds its employees through rowAt or the same index arithmetic,
 * page times ten plus row, over the list built once in the constructor. The list, its count and
 * the page numbers must therefore change together. Opening the error view loads all listed
 * employees' records, strikes out those without an error and starts again at page 0. Nothing puts
 * the struck employees back, so the full list returns only with a new screen.
 */
#include "Form2Hibetsu3Shoukai.h"

#include "DBDakoku.h"
#include "DBMaster.h"
#include "DBSetting.h"
#include "Heartbeat.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "PageSwitchboard.h"
#include "ScreenText.h"
#include "WorkTable.h"

#include <QDate>
#include <QDateTime>

Form2Hibetsu3Shoukai::Form2Hibetsu3Shoukai(QObject* parent, QString date, QString groupCode)
    : WorkInquiryScreen(parent, WorkRecords::Daily)
    , dateText(date)
    , groupCode(groupCode)
{
    DBG_LOG << "ctor." << date << groupCode;
    masterCard = false;
    const QDate day = QDate::fromString(date, QStringLiteral("yyyyMMdd"));
    // The parameter hides the member of the same name, hence this->. The member takes the day as
    // seconds at local midnight, the form in which records are loaded.
    this->date = int(QDateTime(day, QTime(0, 0)).toSecsSinceEpoch());
    dateTitle = ScreenText::dateTitle(day);
    bool ok = false;
    // "-1" is a number too, so the master is asked for it as well; only text that is no number
    // skips the lookup and leaves the group name empty.
    const int code = groupCode.toInt(&ok);
    if (ok)
        DBMaster::getGroupByGroupCode(code, &groupName);
    lastPage = 0;
    currentPage = 0;
    columnSet = 0;
    errorView = false;
    selectedId.clear();
    loadSettings();
    loadCategories();
    loadGroupExists();
    // Has to come before the first draw, because rowAt answers from users and userCount.
    loadUserList();
    createKeypad(true);
    connectInputs();
    loadTimeItems();
    updateScreenNew();
    DBG_LOG << "end.";
}

Form2Hibetsu3Shoukai::~Form2Hibetsu3Shoukai()
{
    DBG_LOG << "dest.";
}

void Form2Hibetsu3Shoukai::loadSettings()
{
    sagyoubetsu = ScreenText::isOn(QStringLiteral("作業別時間集計"));
    enabledPrint = ScreenText::printPermitted(QStringLiteral("日別勤務照会"));
    enabledError = ScreenText::isOn(QStringLiteral("日別勤務エラー照会"));
    enabledErrorPrint = ScreenText::printPermitted(QStringLiteral("日別勤務エラー照会"));
    timeCorrection = ScreenText::isOn(QStringLiteral("照会画面で時刻修正許可"));
    // Zeroed first, so that 0 holds if the setting writes nothing.
    correctionRange = 0;
    DBSetting::getSetting(QStringLiteral("修正データの入力範囲"), &correctionRange);
}

void Form2Hibetsu3Shoukai::loadGroupExists()
{
    groupsExist = DBMaster::existsGroup();
}

void Form2Hibetsu3Shoukai::loadUserList()
{
    QList<QStringList> list;
    // A real group lists only its own employees. For "-1" the unknown users are appended after the
    // master's, so they land on the last pages; nothing here removes duplicates.
    if (groupCode != QLatin1String("-1")) {
        DBMaster::getUserList(groupCode, &list);
    } else {
        DBMaster::getAllUserList(&list);
        QList<QStringList> unknown;
        if (DBDakoku::getDakokuShoukaiUnknownUsers(&unknown))
            list.append(unknown);
    }
    users.clear();
    // value() gives an empty string where a row is too short, so each entry ends up with exactly
    // an id and a name.
    for (const QStringList& u : list)
        users.append({u.value(0), u.value(1)});
    userCount = users.size();
    // Pages count from 0: 10 employees give page 0 as the last, 11 give page 1. An empty list
    // gives -1 / 10, which C++ cuts to 0, so one empty page remains.
    lastPage = (userCount - 1) / 10;
    currentPage = 0;
    records.errors.clear();
}

void Form2Hibetsu3Shoukai::removeNormalUserList()
{
    // Only what the stamps show now: rows loaded and errors noted by earlier
    // draws may since have been put right.
    records.clearDakokuData();
    records.errors.clear();
    // All employees are loaded, not just the shown page, because an employee is kept only if
    // loading noted an error for him. userCount must still match users here, as it bounds the
    // loop.
    loadDakokuDataPage(true);
    // Runs backwards so that a removal shifts only entries already checked; forwards, the entry
    // after each removed one would be skipped.
    for (int i = users.size() - 1; i >= 0; --i)
        if (!records.errors.contains(users.at(i).value(0)))
            users.removeAt(i);
    userCount = users.size();
    lastPage = (userCount - 1) / 10;
    currentPage = 0;
    DBG_LOG << "len: " << userCount << "max: " << lastPage;
}

void Form2Hibetsu3Shoukai::loadDakokuDataPage(bool allRows)
{
    // With 23 employees, page 2 covers the indexes 20 to 22: qMin cuts the upper end from 30 to
    // 23.
    const int from = allRows ? 0 : currentPage * 10;
    const int to = allRows ? userCount : qMin(userCount, currentPage * 10 + 10);
    for (int i = from; i < to; ++i) {
        const QString userId = users.at(i).value(0);
        // With a single date the employee alone identifies a row, so his id is both row key and
        // user id. rowAt hands out the same key, and the two must stay alike.
        records.loadDakokuData(userId, userId, date);
        // A long load is no freeze, and neither the backlight nor the return
        // to the clock screen may run out under it.
        ++selftick;
        MyTimer::getInstance()->setBacklight();
        MyTimer::getInstance()->setClockModori();
    }
    DBG_LOG << "end.";
}

WorkInquiryScreen::Row Form2Hibetsu3Shoukai::rowAt(int row) const
{
    Row r;
    const int i = currentPage * 10 + row;
    // Rows past the end of a short last page come back without present set. With 23 employees, row
    // 4 of page 2 is index 24 and stays empty.
    if (row < 0 || row >= WorkTable::Rows || i >= userCount)
        return r;
    r.present = true;
    r.userId = users.at(i).value(0);
    r.rowKey = r.userId;
    r.date = date;
    r.label = users.at(i).value(1);
    return r;
}

void Form2Hibetsu3Shoukai::setBackground()
{
    setBgImage();
    setBgTitle();
    setBgDateTitle();
    if (errorView)
        setBgBackButtonAfterError();
    else
        setBgBackButton();
    setBgActionButton();
    setBgGroupName();
}

void Form2Hibetsu3Shoukai::setBgImage()
{
    area(QString(), 0, 0, 800, 480, QStringLiteral("../Parts/勤務照会/背景日別.png"));
    picture(20, 80, WorkTable::tablePicture(columnSet));
}

// The width comes to 210 pixels: from the title's start at x 70 to a gap of 10 before the date.
void Form2Hibetsu3Shoukai::setBgTitle()
{
    // The error view's title is cut one column before the date title, which
    // starts at x 290: whole, it ran into the date.
    if (errorView)
        text(ScreenText::fitted(QStringLiteral("日別勤務照会（エラー）"), 290 - 10 - 70, 20), 70, 26,
            20, 0, 170, 35, 95);
    else
        text(QStringLiteral("日別勤務照会"), 70, 26, 22, 0, 170, 35, 95);
}

void Form2Hibetsu3Shoukai::setBgDateTitle()
{
    text(dateTitle, errorView ? 290 : 250, 28, 18, 0, 170, 35, 95);
}

// One picture shows all three buttons and comes with the first area; the other two add only their
// ids and places.
void Form2Hibetsu3Shoukai::setBgBackButton()
{
    area(QStringLiteral("Print"), 538, 14, 82, 51, QStringLiteral("../Parts/右上ボタン/印刷エラー戻る.png"));
    area(QStringLiteral("Error"), 620, 14, 82, 51);
    area(QStringLiteral("Back"), 700, 14, 82, 51);
}

void Form2Hibetsu3Shoukai::setBgBackButtonAfterError()
{
    // While the screen is inactive both areas carry an empty id, so a tap there matches neither
    // action.
    area(active ? QStringLiteral("Print") : QString(), 600, 14, 82, 51,
        QStringLiteral("../Parts/右上ボタン/印刷戻る.png"));
    area(active ? QStringLiteral("Back") : QString(), 682, 14, 82, 51);
}

void Form2Hibetsu3Shoukai::setBgActionButton()
{
    setBgActionButtons();
}

void Form2Hibetsu3Shoukai::setBgGroupName()
{
    text(ScreenText::groupOnPlate(groupName), 530, 435, 22, 0, 255, 255, 255);
}

void Form2Hibetsu3Shoukai::setFgUsers()
{
    // Rows lie 30 pixels apart from y 123, so row 9 stands at 393.
    for (int i = 0; i < WorkTable::Rows; ++i) {
        const Row r = rowAt(i);
        if (r.present)
            text(MyLabel::Left(r.label, 10), 75, 123 + 30 * i, 18, 1, 200, 35, 95);
    }
}

// "Error" counts as a move only in the normal view, since the error view is not opened from
// itself.
bool Form2Hibetsu3Shoukai::isMoveId(const QString& id) const
{
    return WorkInquiryScreen::isMoveId(id) || (!errorView && id == QLatin1String("Error"));
}

void Form2Hibetsu3Shoukai::tryMovePage(QString id)
{
    activate();
    // Must be caught before turnPage, as it opens another view and turns no page.
    if (id == QLatin1String("Error")) {
        openErrorView();
        return;
    }
    // "Act_Down" shows the next ten employees, "Act_Up" the ten before.
    finishMove(turnPage(id, QStringLiteral("Act_Down")));
}

void Form2Hibetsu3Shoukai::openErrorView()
{
    if (!enabledError) {
        IFO_LOG << "エラー照会は許可されていません";
        showError(QStringLiteral("照会は許可されていません"));
        return;
    }
    // Set only after the permission check, so a refusal leaves view and list as they were.
    errorView = true;
    removeNormalUserList();
    // Drops the records just loaded for the whole list; the narrowed list stays, and the redraw
    // starts on its first page.
    records.clearDakokuData();
    updateScreenNew();
}

void Form2Hibetsu3Shoukai::moveToBack()
{
    PageSwitchboard* board = PageSwitchboard::switchboardOf(this);
    if (!board)
        return;
    // The date goes along so that the group choice can be shown for the same day. Without groups
    // there is no such choice, and the way leads straight to page 4.
    if (groupsExist)
        board->moveToShokai(17, this, QStringLiteral("NitibetuKinmu"), dateText);
    else
        board->moveToShokai(4, this, QString(), QString());
}

void Form2Hibetsu3Shoukai::tryUpdateScreen()
{
    // An open keypad is redrawn alone, without activating the screen beneath it.
    if (keypadShown) {
        updateScreenKeypad();
        return;
    }
    activate();
    updateScreenNew();
}

QString Form2Hibetsu3Shoukai::printTitle() const
{
    return errorView ? QStringLiteral("日別エラー照会") : QStringLiteral("日別勤務照会");
}

QString Form2Hibetsu3Shoukai::printSub() const
{
    // The date as the screen shows it, without blanks: 2026/12/14(月).
    return QString(dateTitle).remove(QLatin1Char(' '));
}

QString Form2Hibetsu3Shoukai::printName() const
{
    return groupName;
}

bool Form2Hibetsu3Shoukai::printPermitted() const
{
    DBG_LOG << "enabledErrorPrint:" << (enabledErrorPrint ? "true" : "false");
    DBG_LOG << "enabledPrint:" << (enabledPrint ? "true" : "false");
    // Each view has its own permission, so the list may be printable while the error list is not.
    const bool permitted = errorView ? enabledErrorPrint : enabledPrint;
    if (!permitted)
        IFO_LOG << (errorView ? "照会エラー印刷は許可されていません" : "照会印刷は許可されていません");
    return permitted;
}

QList<WorkInquiryScreen::Row> Form2Hibetsu3Shoukai::printRows() const
{
    // The current page of the list shown, the error view's included.
    QList<Row> rows;
    // Goes through rowAt, so the paper has the same employees as the screen; a last page of three
    // prints three rows.
    for (int i = 0; i < WorkTable::Rows; ++i) {
        const Row r = rowAt(i);
        if (r.present)
            rows << r;
    }
    return rows;
}
