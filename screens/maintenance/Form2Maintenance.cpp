/*
 * Supplies the shared menu page with the maintenance rows, titles and detail page number.
 */
#include "Form2Maintenance.h"

#include "MyDebug.h"
#include "MyLabel.h"
#include "TsushinMenuRules.h"

Form2Maintenance::Form2Maintenance(QObject* parent)
    : TsushinMenuPage(parent)
{
    connect(myLabel, &MyLabel::clicked, this, &Form2Maintenance::clickMyLabel);
    title = QStringLiteral("メンテナンス");
    reportImagePath = TsushinMenuRules::maintenanceReportPattern();
    shosaiPageCode = 13;
    // Called here and not by the base constructor, where the virtual call would not reach this
    // override; the rows must exist before the first drawing.
    createItems();
    updateScreenNew();
}

QString Form2Maintenance::GetTitle(QString id)
{
    return TsushinMenuRules::maintenanceTitle(id);
}

QString Form2Maintenance::getTitle(QString id)
{
    return GetTitle(id);
}

uint Form2Maintenance::getValue(QString id)
{
    const QString name = getTitle(id);
    const int t = storedValue(name);
    DBG_LOG << "id:" << id << "title:" << name << "value:" << t;
    // A negative stored value would turn into a huge unsigned number, so it counts as none.
    return t > 0 ? uint(t) : 0;
}

void Form2Maintenance::createItems()
{
    items = TsushinMenuRules::maintenanceItems();
}
