/*
 * Fills the shared menu page with the rows of the current operating mode. The constructor sets the
 * picture pattern and detail page first, then builds the rows and draws; row values are looked up
 * by title, not by id.
 */
#include "Form2Tsushin.h"

#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "TsushinMenuRules.h"
#include "XSystem.h"

Form2Tsushin::Form2Tsushin(QObject* parent)
    : TsushinMenuPage(parent)
{
    connect(myLabel, &MyLabel::clicked, this, &Form2Tsushin::clickMyLabel);
    title = QStringLiteral("通　信");
    const int mode = XSystem::mode();
    reportImagePath = mode == 1 || mode == 2 ? QStringLiteral("../Parts/通信CloudVelto/説明_%1.png")
                                             : QStringLiteral("../Parts/通信Basic/説明_%1.png");
    // Modes 1 and 2 open page 14; any other mode counts as Basic and opens page 13.
    shosaiPageCode = mode == 1 || mode == 2 ? 14 : 13;
    createItems();
    updateScreenNew();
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
    const QString name = getTitle(id);
    const int t = storedValue(name);
    DBG_LOG << "id:" << id << "title:" << name << "value:" << t;
    // Zero and negative stored values both come out as 0.
    return t > 0 ? uint(t) : 0;
}

void Form2Tsushin::createItems()
{
    items = TsushinMenuRules::tsushinItems(XSystem::mode());
}

void Form2Tsushin::setFgReportImage()
{
    // Before a row is selected there is no explanation to show.
    if (selectedId.isEmpty())
        return;
    const QString name = getTitle(selectedId);
    bool unknown = false;
    const QString path = TsushinMenuRules::tsushinReportImage(XSystem::mode(), name, &unknown);
    // An unknown title is logged, and the returned path is still drawn.
    if (unknown)
        ERR_LOG << name << "ありえない";
    ItemPainter(myLabel, &item).picture(20, 360, path);
}

bool Form2Tsushin::hasRunButton(const QString& id)
{
    return TsushinMenuRules::hasRunButton(id);
}
