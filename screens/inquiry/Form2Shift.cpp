/*
 * Draws an employee's shifts into a calendar grid, looking up each day in a map from date to shift
 * name. Outside Velto mode the map is loaded before the first draw. In Velto mode an empty
 * calendar is drawn first, a fetch is started, and its end either loads the map and redraws or
 * shows an error. An error ends the screen in both modes once its popup is answered.
 */
#include "Form2Shift.h"

#include "DBMaster.h"
#include "DBShift.h"
#include "Form3Popup.h"
#include "HxClock.h"
#include "InquiryVelto.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "PageSwitchboard.h"
#include "ScreenText.h"
#include "ShiftCalendar.h"
#include "VeltoResultText.h"
#include "VeltoWarker.h"
#include "XSystem.h"

#include <QDateTime>

Form2Shift::Form2Shift(QObject* parent, QString userID)
    : QObject(parent)
    , userID(userID)
{
    DBG_LOG << "ctor." << userID;
    myLabel = MyLabel::getInstance();
    connect(myLabel, &MyLabel::clicked, this, &Form2Shift::clickMyLabel);
    userName = ScreenText::paddedUserId(userID);
    if (XSystem::mode() != XSystem::Velto) {
        loadShifts();
        updateScreenNew();
        return;
    }
    updateScreenNew();
    // Connected to this screen: an end that comes after it is gone reaches nobody.
    VeltoWarker* velto = InquiryVelto::proxy();
    // The connection is made before the fetch begins, so that its end cannot be missed.
    connect(velto, &VeltoWarker::finishedGetHalvernShift, this, &Form2Shift::onFinishedGetHalvernShift);
    velto->getHalvernShift(userID.toInt());
    // Must come after updateScreenNew, which sets the flag to true; otherwise Back would react
    // under the connecting panel.
    active = false;
    Form3Popup::showConnecting();
}

Form2Shift::~Form2Shift()
{
    DBG_LOG << "dest.";
}

void Form2Shift::loadShifts()
{
    // The window's start depends on the mode as well as on today's date; its length is the same in
    // both.
    const QDate start = ShiftCalendar::windowStart(HxClock::now().date(), XSystem::mode() == XSystem::Velto);
    // Counted from local midnight, so the window begins with a whole day.
    const qint64 from = QDateTime(start, QTime(0, 0)).toSecsSinceEpoch();
    QList<QStringList> rows;
    DBShift::getShifts(userID, int(from), int(from + ShiftCalendar::WindowSecs), &rows);
    for (const QStringList& r : rows)
        DBG_LOG << r.join(QLatin1Char(','));
    shifts = ShiftCalendar::shiftMap(rows);
}

void Form2Shift::onFinishedGetHalvernShift(int resultCode)
{
    IFO_LOG << "resultCode:" << resultCode;
    if (resultCode == 0) {
        loadShifts();
        updateScreenNew();
        return;
    }
    // A result with fewer than three lines leaves the others empty, as value() does not fail on a
    // missing index.
    const QStringList lines = VeltoResultText::lines(resultCode);
    showError(lines.value(0), lines.value(1), lines.value(2));
}

void Form2Shift::text(const QString& t, int x, int y, int px, int margin, int r, int g, int b)
{
    ItemPainter(myLabel, &item).text(t, x, y, px, margin, TextColour{r, g, b, 255});
}

void Form2Shift::updateScreenNew()
{
    active = true;
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    setFgCalender();
    myLabel->setCopy();
    myLabel->setFlash();
}

void Form2Shift::setBackground()
{
    setBgImage();
    setBgTitle();
    setBgUser();
    setBgBackButton();
}

void Form2Shift::setBgImage()
{
    ItemPainter(myLabel, &item)
        .area(QString(), 0, 0, 800, 480, QStringLiteral("../Parts/シフト確認/背景.png"));
}

void Form2Shift::setBgTitle()
{
    text(QStringLiteral("シフト確認"), 70, 24, 26, 0, 170, 35, 95);
}

void Form2Shift::setBgUser()
{
    QString name;
    // The padded id from the constructor stays in place if the employee is not found.
    if (DBMaster::getUserByUserID(userID.toInt(), &name, nullptr, nullptr, nullptr))
        userName = name;
    text(MyLabel::Left(userName, 15), 270, 28, 18, 0, 170, 35, 95);
}

void Form2Shift::setBgBackButton()
{
    ItemPainter(myLabel, &item)
        .area(QStringLiteral("Back"), 680, 14, 84, 51,
            QStringLiteral("../Parts/右上ボタン/終了.png"));
}

void Form2Shift::setFgCalender()
{
    // Worked out anew at each redraw, so the grid follows the current date even if the map was
    // loaded earlier.
    const QDate first = ShiftCalendar::firstCell(HxClock::now().date());
    for (short r = 0; r < ShiftCalendar::Rows; ++r)
        for (short c = 0; c < ShiftCalendar::Columns; ++c) {
            // Cells run on by date across the rows: row 2, column 3 is 17 days after the first
            // cell.
            const QDate d = first.addDays(7 * r + c);
            // A day missing from the map gives an empty name. contains() is passed along so that a
            // shift whose name is empty still counts as a shift.
            setDay(c, r, d, shifts.value(d), shifts.contains(d));
        }
}

void Form2Shift::setDay(short column, short row, QDate date, QString name, bool hasShift)
{
    // Days with a shift get a dark red number, the others a grey one. Cells are 107 pixels wide
    // and 54 high, so column 3, row 2 puts the number at 360, 236 and the name at 401, 244.
    if (hasShift)
        text(date.toString(QStringLiteral("d")), 39 + 107 * column, 128 + 54 * row, 16, 1, 136, 0, 0);
    else
        text(date.toString(QStringLiteral("d")), 39 + 107 * column, 128 + 54 * row, 16, 1, 126, 126, 126);
    // A shift's name from the service, cut to its day's cell.
    text(ScreenText::fitted(name, 100, 24), 80 + 107 * column, 136 + 54 * row, 24, 1, 0, 0, 0);
}

void Form2Shift::clickMyLabel(MyLabel* obj, QString id)
{
    IFO_LOG << "enter" << QStringLiteral("\"%1\"").arg(id);
    if (!obj)
        return;
    // Back needs an active screen. The popup's answer does not, since showError has switched the
    // flag off by then.
    if (active && id == QLatin1String("Back"))
        moveToBack();
    else if (id == QLatin1String("Pop_Err"))
        moveToBack();
}

void Form2Shift::showError(QString a, QString b, QString c)
{
    active = false;
    Form3Popup::showError(a, b, c);
}

void Form2Shift::moveToBack()
{
    if (PageSwitchboard* board = PageSwitchboard::switchboardOf(this))
        board->returnPage(this, false);
}
