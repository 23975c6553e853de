/*
 * Draws a month of day cells and turns a touch into a date or a change of month. The constructor
 * reads the number of open days once and draws at once; every later change of month goes through
 * updateScreenNew, which works out the cells again from the current date and offset. A day's touch
 * id is its own date text, so clickMyLabel can pass it on unchanged through selected.
 */
#include "Form2BentoCalendar.h"

#include "BeepModule.h"
#include "BentoRules.h"
#include "DBSetting.h"
#include "HxClock.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

Form2BentoCalendar::Form2BentoCalendar(QObject* parent)
    : QObject(parent)
{
    DBG_LOG << "ctor.";
    myLabel = MyLabel::getInstance();
    connect(myLabel, &MyLabel::clicked, this, &Form2BentoCalendar::clickMyLabel);
    offset = 0;
    loadSetting();
    updateScreenNew();
}

Form2BentoCalendar::~Form2BentoCalendar()
{
    DBG_LOG << "dest.";
}

void Form2BentoCalendar::loadSetting()
{
    // A setting that leaves the value alone gives 0 days, and daySpan turns the number into the
    // span used by the cells.
    int days = 0;
    DBSetting::getSetting(L("弁当受付日数"), &days);
    span = BentoRules::daySpan(days);
}

void Form2BentoCalendar::updateScreenNew()
{
    active = true;
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    setForeground();
    myLabel->setFlash();
}

void Form2BentoCalendar::setBackground()
{
    setBgImage();
    setBgLRButton();
    setBgBackButton();
}

void Form2BentoCalendar::setForeground()
{
    setFgYearMonth();
    setFgCalender();
}

void Form2BentoCalendar::setBgImage()
{
    ItemPainter(myLabel, &item).area(QString(), 0, 0, 800, 480, L("../Parts/カレンダー/背景.png"));
}

void Form2BentoCalendar::setBgLRButton()
{
    ItemPainter paint(myLabel, &item);
    // These two areas carry only a touch id and no picture of their own.
    paint.area(QStringLiteral("Left"), 238, 36, 40, 40);
    paint.area(QStringLiteral("Right"), 520, 36, 40, 40);
}

void Form2BentoCalendar::setBgBackButton()
{
    ItemPainter(myLabel, &item)
        .area(QStringLiteral("Back"), 680, 32, 84, 51, L("../Parts/右上ボタン/戻る.png"));
}

void Form2BentoCalendar::setFgYearMonth()
{
    const QDate month = BentoRules::shownMonth(HxClock::now().date(), offset);
    ItemPainter(myLabel, &item).text(month.toString(L("yyyy年MM月")), 400, 38, 36, 1, ItemPainter::White);
}

void Form2BentoCalendar::setFgCalender()
{
    // An empty id marks a day that cannot be picked. It is still drawn, but without a touch id.
    for (const BentoRules::DayCell& cell : BentoRules::calendar(HxClock::now().date(), offset, span))
        setDay(short(cell.column), short(cell.row), cell.day, cell.image, !cell.id.isEmpty(),
            cell.grey);
}

void Form2BentoCalendar::setDay(
    short column, short row, QDate day, QString image, bool pickable, int grey)
{
    ItemPainter paint(myLabel, &item);
    // Cells stand 107 by 54 apart and are 105 by 52 in size, which leaves a gap of 2. Column 3,
    // row 2 gives x 321 and y 108, so the area starts at 348, 233 and the number is placed at 401,
    // 242.
    const int x = column * 107;
    const int y = row * 54;
    paint.area(pickable ? day.toString(QStringLiteral("yyyyMMdd")) : QString(), x + 27, y + 125, 105,
        52, image);
    paint.text(day.toString(QStringLiteral("d")), x + 80, y + 134, 28, 1,
        TextColour{grey, grey, grey, 255});
}

void Form2BentoCalendar::clickMyLabel(MyLabel* label, QString id)
{
    if (!label || !active)
        return;
    if (id == QLatin1String("Back")) {
        active = false;
        Q_EMIT backed();
    } else if (id == QLatin1String("Right")) {
        // The offset stays at 0 or 1, the current or the next month; a step beyond either only
        // sounds the refusal.
        if (offset < 1) {
            ++offset;
            updateScreenNew();
        } else {
            BeepModule::playTouchNG();
        }
    } else if (id == QLatin1String("Left")) {
        if (offset > 0) {
            --offset;
            updateScreenNew();
        } else {
            BeepModule::playTouchNG();
        }
    } else if (!id.isEmpty() && id.toInt() > 0) {
        // Switched off before the signal, so the calendar is already quiet when the ordering
        // screen draws itself in the slot.
        active = false;
        Q_EMIT selected(id);
    }
}
