/*
 * Gives the inherited stamp list its date, group, titles and stamps through the overrides. The
 * constructor fills date, group code and names first and calls start() last, because the overrides
 * read those members.
 */
#include "Form2Hibetsu3Shoukai2.h"

#include "DBDakoku.h"
#include "DBMaster.h"
#include "MyDebug.h"
#include "ScreenText.h"

Form2Hibetsu3Shoukai2::Form2Hibetsu3Shoukai2(QObject* parent, QString dateText, QString group)
    : StampListScreen(parent, StampListRows::Daily)
{
    DBG_LOG << "ctor." << dateText << group;
    date = QDateTime(QDate::fromString(dateText, QStringLiteral("yyyyMMdd")), QTime(0, 0));
    dateTitle = ScreenText::dateTitle(date.date());
    bool ok = false;
    // toInt gives 0 for text that is no number, which would pass for a group code; ok tells the
    // two apart, and -1 takes its place.
    groupCode = group.toInt(&ok);
    if (!ok)
        groupCode = -1;
    if (!DBMaster::getGroupByGroupCode(groupCode, &groupName))
        groupName.clear();
    start();
}

Form2Hibetsu3Shoukai2::~Form2Hibetsu3Shoukai2()
{
    DBG_LOG << "dest.";
}

QList<QStringList> Form2Hibetsu3Shoukai2::readStamps()
{
    QList<QStringList> stored;
    DBDakoku::getDakokuList(date, groupCode, &stored, StampListRows::MaxStamps);
    return stored;
}

void Form2Hibetsu3Shoukai2::setBgTitle()
{
    text(QStringLiteral("日別打刻照会"), 70, 26, 22, 0, 170, 35, 95);
}

void Form2Hibetsu3Shoukai2::setBgDateTitle()
{
    text(dateTitle, 250, 28, 18, 0, 170, 35, 95);
}

void Form2Hibetsu3Shoukai2::setBgGroupName()
{
    text(ScreenText::groupOnPlate(groupName), 530, 435, 22, 0, 255, 255, 255);
}
