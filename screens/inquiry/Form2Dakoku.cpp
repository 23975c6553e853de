/*
 * Supplies the employee's own stamps, title and name plate to the shared stamp list screen, which
 * calls these overrides.
 */
#include "Form2Dakoku.h"

#include "DBDakoku.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "ScreenText.h"

#include <QDateTime>

Form2Dakoku::Form2Dakoku(QObject* parent, QString userID)
    : StampListScreen(parent, StampListRows::Personal)
    , userID(userID)
{
    DBG_LOG << "ctor." << userID;
    // Looked up before start(), since the name plate and the print name read userName.
    userName = ScreenText::displayName(userID);
    start();
}

Form2Dakoku::~Form2Dakoku()
{
    DBG_LOG << "dest.";
}

QString Form2Dakoku::setFgDays(const QDateTime& date)
{
    return ScreenText::dayText(date.date());
}

QList<QStringList> Form2Dakoku::readStamps()
{
    QList<QStringList> stored;
    DBDakoku::getDakokuList(userID, &stored, StampListRows::MaxStamps);
    return stored;
}

void Form2Dakoku::setBgTitle()
{
    text(QStringLiteral("個人別打刻照会"), 70, 24, 26, 0, 170, 35, 95);
}

void Form2Dakoku::setBgUserName()
{
    // Names measuring 21 or more are drawn at 18 instead of 22, two pixels lower.
    if (MyLabel::getLenght(userName) < 21)
        text(ScreenText::nameOnPlate(userName, 22), 640, 436, 22, 1, 255, 255, 255);
    else
        text(ScreenText::nameOnPlate(userName, 18), 640, 438, 18, 1, 255, 255, 255);
}
