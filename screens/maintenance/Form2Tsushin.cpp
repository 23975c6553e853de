#include "Form2Tsushin.h"

#include "DBSetting.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "TsushinMenuRules.h"
#include "TsushinRow.h"
#include "XSystem.h"

Form2Tsushin::Form2Tsushin(QObject* parent)
    : Form4Settei0MenuBase(parent, Normal)
{
    connect(myLabel, &MyLabel::clicked, this, &Form2Tsushin::clickMyLabel);
    title = QStringLiteral("通　信");
    const int mode = XSystem::mode();
    reportImagePath = mode == 1 || mode == 2 ? QStringLiteral("../Parts/通信CloudVelto/説明_%1.png")
                                             : QStringLiteral("../Parts/通信Basic/説明_%1.png");
    shosaiPageCode = mode == 1 || mode == 2 ? 14 : 13;
    createItems();
    updateScreenNew();
}

Form2Tsushin::~Form2Tsushin()
{
    disconnect(MyLabel::getInstance(), nullptr, this, nullptr);
}

QString Form2Tsushin::GetTitle(QString id)
{
    return TsushinMenuRules::tsushinTitle(id);
}

QString Form2Tsushin::getTitle(QString id)
{
    return GetTitle(id);
}

uint Form2Tsushin::getValue(QString id)
{
    int t = 0;
    const QString name = getTitle(id);
    DBSetting::getTsushin(name, &t);
    DBG_LOG << "id:" << id << "title:" << name << "value:" << t;
    return t > 0 ? uint(t) : 0;
}

void Form2Tsushin::createItems()
{
    items = TsushinMenuRules::tsushinItems(XSystem::mode());
}

void Form2Tsushin::setItems(QString selected)
{
    for (const MenuItem& entry : items) {
        if (selected.isEmpty())
            setItem(entry, false, true);
        else if (entry.id == selected)
            setItem(entry, true, true);
    }
}

void Form2Tsushin::setItem(Form4Settei0MenuBase::MenuItem entry, bool selected, bool enabled)
{
    setItem(entry.id, entry.title, entry.x, entry.y, selected, enabled);
}

void Form2Tsushin::setItem(QString id, QString rowTitle, int x, int y, bool selected, bool enabled)
{
    TsushinRow row;
    row.id = id;
    row.title = rowTitle;
    row.x = x;
    row.y = y;
    row.selected = selected;
    row.enabled = enabled;
    row.active = active;
    row.runButton = TsushinMenuRules::hasRunButton(id);
    row.valueText = TsushinMenuRules::lastSuccessText(getValue(id));
    row.draw(myLabel, &item);
}

void Form2Tsushin::setBgBackButton()
{
    ItemPainter(myLabel, &item)
        .area(QStringLiteral("Back"), 680, 14, 84, 51,
            QStringLiteral("../Parts/右上ボタン/終了.png"));
}

void Form2Tsushin::setFgReportImage()
{
    if (selectedId.isEmpty())
        return;
    const QString name = getTitle(selectedId);
    bool unknown = false;
    const QString path = TsushinMenuRules::tsushinReportImage(XSystem::mode(), name, &unknown);
    if (unknown)
        ERR_LOG << name << "ありえない";
    ItemPainter(myLabel, &item).picture(20, 360, path);
}

void Form2Tsushin::moveToBack()
{
    moveToMain();
}
