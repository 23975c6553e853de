/*
 * Shows a month calendar and opens the daily inquiry for the day tapped. CalendarRules classifies
 * each date, the set...Day methods give each class its look, and setDay draws the cell with the
 * date as its touch id. clickMyLabel receives that id back and changes the month, leaves the page
 * or opens the day. monthOffset and pastDays are the state behind each drawing; the offset counts
 * from the current month, not from a stored one.
 */
#include "Form2Hibetsu1Date.h"

#include "CalendarRules.h"
#include "DBSetting.h"
#include "HxClock.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "PageSwitchboard.h"
#include "XSystem.h"

Form2Hibetsu1Date::Form2Hibetsu1Date(QObject* parent)
    : QObject(parent)
{
    DBG_LOG << "ctor.";
    myLabel = MyLabel::getInstance();
    connect(myLabel, &MyLabel::clicked, this, &Form2Hibetsu1Date::clickMyLabel);
    monthOffset = 0;
    // Must come before the first drawing, which needs pastDays to tell red days from yellow ones.
    loadSetting();
    updateScreenNew();
}

Form2Hibetsu1Date::~Form2Hibetsu1Date()
{
    DBG_LOG << "dest.";
}

void Form2Hibetsu1Date::loadSetting()
{
    // Preset so that a read which leaves the variable untouched gives 0, closing all days before
    // today.
    pastDays = 0;
    DBSetting::getSetting(QStringLiteral("データ照会日数"), &pastDays);
    // A negative count reaches no day before today.
    if (pastDays < 0)
        pastDays = 0;
}

void Form2Hibetsu1Date::updateScreenNew()
{
    // The order matters: the background is drawn and setCopy called before updateScreen, whose
    // setPast comes ahead of the foreground.
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    myLabel->setCopy();
    myLabel->setFlash();
    updateScreen();
}

void Form2Hibetsu1Date::updateScreen()
{
    myLabel->setClear();
    myLabel->setPast();
    setForeground();
    myLabel->setFlash();
}

void Form2Hibetsu1Date::setBackground()
{
    setBgImage();
    setBgLRButton();
    setBgBackButton();
}

void Form2Hibetsu1Date::setBgImage()
{
    ItemPainter(myLabel, &item)
        .area(QString(), 0, 0, 800, 480, QStringLiteral("../Parts/カレンダー/背景.png"));
}

void Form2Hibetsu1Date::setBgLRButton()
{
    ItemPainter paint(myLabel, &item);
    paint.area(QStringLiteral("Right"), 520, 36, 40, 40);
    paint.area(QStringLiteral("Left"), 238, 36, 40, 40);
}

void Form2Hibetsu1Date::setBgBackButton()
{
    ItemPainter(myLabel, &item)
        .area(QStringLiteral("Back"), 680, 32, 84, 51,
            QStringLiteral("../Parts/右上ボタン/終了.png"));
}

void Form2Hibetsu1Date::setForeground()
{
    setFgYearMonth();
    setFgCalender();
    DBG_LOG << "end.";
}

void Form2Hibetsu1Date::setFgYearMonth()
{
    const QDate month = CalendarRules::shownMonth(HxClock::now().date(), monthOffset);
    ItemPainter(myLabel, &item)
        .text(month.toString(QStringLiteral("yyyy年MM月")), 400, 38, 36, 1, ItemPainter::White);
}

void Form2Hibetsu1Date::setFgCalender()
{
    // Read once for the whole grid, so that all 42 cells are judged against the same day even if
    // midnight passes while drawing.
    const QDate today = HxClock::now().date();
    const QDate first = CalendarRules::shownMonth(today, monthOffset);
    const bool velto = XSystem::mode() == XSystem::Velto;
    for (short r = 0; r < CalendarRules::Rows; ++r) {
        for (short c = 0; c < CalendarRules::Columns; ++c) {
            // Only the class and the date are used from d. Picture, tappability and grey are given
            // again in the set...Day methods, so a change to them in CalendarRules::dayAt needs
            // its match there.
            const CalendarRules::Day d = CalendarRules::dayAt(c, r, first, today, pastDays, velto);
            switch (d.cls) {
            case CalendarRules::Red:
                setRedDay(c, r, d.date);
                break;
            case CalendarRules::Yellow:
                setYellowDay(c, r, d.date);
                break;
            case CalendarRules::Today:
                setToday(c, r, d.date);
                break;
            case CalendarRules::Pink:
                setPinkDay(c, r, d.date);
                break;
            case CalendarRules::White:
                setWhiteDay(c, r, d.date);
                break;
            case CalendarRules::Gray:
                setGrayDay(c, r, d.date);
                break;
            }
        }
    }
}

// The one class with white text (255), to stand out on the red picture; the other pictured days
// use black.
void Form2Hibetsu1Date::setRedDay(short column, short row, QDate date)
{
    setDay(column, row, date, CalendarRules::image(QStringLiteral("背景赤"), column, row), false, 255);
}

void Form2Hibetsu1Date::setYellowDay(short column, short row, QDate date)
{
    setDay(column, row, date, CalendarRules::image(QStringLiteral("背景薄黄"), column, row), true, 0);
}

void Form2Hibetsu1Date::setToday(short column, short row, QDate date)
{
    setDay(column, row, date, CalendarRules::image(QStringLiteral("背景黄"), column, row), true, 0);
}

void Form2Hibetsu1Date::setWhiteDay(short column, short row, QDate date)
{
    setDay(column, row, date, QString(), true, 0);
}

void Form2Hibetsu1Date::setPinkDay(short column, short row, QDate date)
{
    setDay(column, row, date, CalendarRules::image(QStringLiteral("背景桃"), column, row), false, 0);
}

void Form2Hibetsu1Date::setGrayDay(short column, short row, QDate date)
{
    setDay(column, row, date, QString(), false, 133);
}

// Cells repeat every 107 pixels across and 54 down, and a 105 by 52 button leaves a gap of 2. The
// last cell, column 6 and row 5, starts at 27 + 642 = 669 and 125 + 270 = 395. A closed day gets
// an empty id, which clickMyLabel ignores.
void Form2Hibetsu1Date::setDay(short column, short row, QDate date, QString image, bool tappable, int grey)
{
    ItemPainter(myLabel, &item)
        .button(tappable ? CalendarRules::idOf(date) : QString(), 27 + 107 * column, 125 + 54 * row,
            105, 52, QString::number(date.day()), 80 + 107 * column, 134 + 54 * row, 28, 1,
            TextColour{grey, grey, grey, 255}, image);
}

void Form2Hibetsu1Date::clickMyLabel(MyLabel* label, QString id)
{
    IFO_LOG << "enter" << QStringLiteral("\"%1\"").arg(id);
    if (!label)
        return;
    if (id == QLatin1String("Back")) {
        moveToBack();
    } else if (id == QLatin1String("Right")) {
        ++monthOffset;
        updateScreenNew();
    } else if (id == QLatin1String("Left")) {
        --monthOffset;
        // The offset has no limit in either direction; months out of range can be viewed, but
        // their days carry no touch id.
        updateScreenNew();
    } else if (!id.isEmpty() && id.toLongLong() > 0) {
        moveToGroup(id);
    }
}

void Form2Hibetsu1Date::moveToBack()
{
    // Without a switchboard for this page the tap has no effect; moveToGroup behaves the same way.
    if (PageSwitchboard* board = PageSwitchboard::switchboardOf(this))
        board->returnPage(this, false);
}

// The date stays in the yyyyMMdd form made by CalendarRules::idOf and is passed on as text.
void Form2Hibetsu1Date::moveToGroup(QString date)
{
    if (PageSwitchboard* board = PageSwitchboard::switchboardOf(this))
        board->moveToShokai(17, this, QStringLiteral("NitibetuKinmu"), date);
}
