#include "Form2Maintenance.h"

#include "DBSetting.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "TsushinMenuRules.h"
#include "TsushinRow.h"

Form2Maintenance::Form2Maintenance(QObject* parent)
    : Form4Settei0MenuBase(parent, Normal)
{
    connect(myLabel, &MyLabel::clicked, this, &Form2Maintenance::clickMyLabel);
    title = QStringLiteral("メンテナンス");
    reportImagePath = TsushinMenuRules::maintenanceReportPattern();
    shosaiPageCode = 13;
    createItems();
    updateScreenNew();
}

Form2Maintenance::~Form2Maintenance()
{
    disconnect(MyLabel::getInstance(), nullptr, this, nullptr);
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
    int t = 0;
    const QString name = getTitle(id);
    DBSetting::getTsushin(name, &t);
    DBG_LOG << "id:" << id << "title:" << name << "value:" << t;
    return t > 0 ? uint(t) : 0;
}

void Form2Maintenance::createItems()
{
    items = TsushinMenuRules::maintenanceItems();
}

void Form2Maintenance::setItems(QString selected)
{
    for (const MenuItem& entry : items) {
        if (selected.isEmpty())
            setItem(entry, false, true);
        else if (entry.id == selected)
            setItem(entry, true, true);
    }
}

void Form2Maintenance::setItem(Form4Settei0MenuBase::MenuItem entry, bool selected, bool enabled)
{
    setItem(entry.id, entry.title, entry.x, entry.y, selected, enabled);
}

void Form2Maintenance::setItem(
    QString id, QString rowTitle, int x, int y, bool selected, bool enabled)
{
    TsushinRow row;
    row.id = id;
    row.title = rowTitle;
    row.x = x;
    row.y = y;
    row.selected = selected;
    row.enabled = enabled;
    row.active = active;
    row.valueText = TsushinMenuRules::lastSuccessText(getValue(id));
    row.draw(myLabel, &item);
}

void Form2Maintenance::setBgBackButton()
{
    ItemPainter(myLabel, &item)
        .area(QStringLiteral("Back"), 680, 14, 84, 51,
            QStringLiteral("../Parts/右上ボタン/終了.png"));
}

void Form2Maintenance::moveToBack()
{
    moveToMain();
}
