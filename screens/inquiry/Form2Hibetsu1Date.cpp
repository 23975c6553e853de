#include "Form2Hibetsu1Date.h"

#include "CalendarRules.h"
#include "DBSetting.h"
#include "HxClock.h"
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
    loadSetting();
    updateScreenNew();
}

Form2Hibetsu1Date::~Form2Hibetsu1Date()
{
    DBG_LOG << "dest.";
}

void Form2Hibetsu1Date::loadSetting()
{
    pastDays = 0;
    DBSetting::getSetting(QStringLiteral("データ照会日数"), &pastDays);
    // A negative count reaches no day before today.
    if (pastDays < 0)
        pastDays = 0;
}

void Form2Hibetsu1Date::updateScreenNew()
{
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
    myLabel->initItem(&item);
    item.x = 0;
    item.y = 0;
    item.w = 800;
    item.h = 480;
    item.filename = QStringLiteral("../Parts/カレンダー/背景.png");
    myLabel->setItem(&item);
}

void Form2Hibetsu1Date::setBgLRButton()
{
    myLabel->initItem(&item);
    item.id = QStringLiteral("Right");
    item.x = 520;
    item.y = 36;
    item.w = 40;
    item.h = 40;
    myLabel->setItem(&item);
    myLabel->initItem(&item);
    item.id = QStringLiteral("Left");
    item.x = 238;
    item.y = 36;
    item.w = 40;
    item.h = 40;
    myLabel->setItem(&item);
}

void Form2Hibetsu1Date::setBgBackButton()
{
    myLabel->initItem(&item);
    item.id = QStringLiteral("Back");
    item.x = 680;
    item.y = 32;
    item.w = 84;
    item.h = 51;
    item.filename = QStringLiteral("../Parts/右上ボタン/終了.png");
    myLabel->setItem(&item);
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
    myLabel->initItem(&item);
    item.label.x = 400;
    item.label.y = 38;
    item.label.px = 36;
    item.label.margin = 1;
    item.label.r = 255;
    item.label.g = 255;
    item.label.b = 255;
    item.label.a = 255;
    item.label.text = month.toString(QStringLiteral("yyyy年MM月"));
    myLabel->setItem(&item);
}

void Form2Hibetsu1Date::setFgCalender()
{
    const QDate today = HxClock::now().date();
    const QDate first = CalendarRules::shownMonth(today, monthOffset);
    const bool velto = XSystem::mode() == XSystem::Velto;
    for (short r = 0; r < CalendarRules::Rows; ++r) {
        for (short c = 0; c < CalendarRules::Columns; ++c) {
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

void Form2Hibetsu1Date::setDay(short column, short row, QDate date, QString image, bool tappable, int grey)
{
    myLabel->initItem(&item);
    if (tappable)
        item.id = CalendarRules::idOf(date);
    item.x = 27 + 107 * column;
    item.y = 125 + 54 * row;
    item.w = 105;
    item.h = 52;
    item.filename = image;
    item.label.x = 80 + 107 * column;
    item.label.y = 134 + 54 * row;
    item.label.px = 28;
    item.label.margin = 1;
    item.label.r = grey;
    item.label.g = grey;
    item.label.b = grey;
    item.label.a = 255;
    item.label.text = QString::number(date.day());
    myLabel->setItem(&item);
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
        updateScreenNew();
    } else if (!id.isEmpty() && id.toLongLong() > 0) {
        moveToGroup(id);
    }
}

void Form2Hibetsu1Date::moveToBack()
{
    if (PageSwitchboard* board = PageSwitchboard::switchboardOf(this))
        board->returnPage(this, false);
}

void Form2Hibetsu1Date::moveToGroup(QString date)
{
    if (PageSwitchboard* board = PageSwitchboard::switchboardOf(this))
        board->moveToShokai(17, this, QStringLiteral("NitibetuKinmu"), date);
}
