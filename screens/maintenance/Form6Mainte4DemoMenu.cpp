/*
 * Lists four fixed rows and decides from the stored demo flag which of them may be opened. The
 * constructor fills the rows, reads the flag and only then draws, because drawing rows through
 * setItems() asks isEnabledItem() about them. The flag is kept in demo and changes only when
 * loadDataDemoMode() runs again.
 */
#include "Form6Mainte4DemoMenu.h"

#include "DBSetting.h"
#include "MyDebug.h"
#include "MyLabel.h"

namespace
{

const Form4Settei0MenuBase::MenuItem kItems[] = {
    {QStringLiteral("00"), QStringLiteral("デモモード"), 40, 70},
    {QStringLiteral("01"), QStringLiteral("不法侵入アラートデモ"), 40, 111},
    {QStringLiteral("02"), QStringLiteral("ストレスアラートID"), 40, 152},
    {QStringLiteral("03"), QStringLiteral("スクリーンショット"), 40, 193},
};

} // namespace

Form6Mainte4DemoMenu::Form6Mainte4DemoMenu(QObject* parent, MenuMode mode)
    : MaintenanceListPage(parent, mode)
{
    DBG_LOG << "ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form6Mainte4DemoMenu::clickMyLabel);
    title = QStringLiteral("デモの設定");
    shosaiPageCode = 61;
    createItems();
    loadDataDemoMode();
    updateScreenNew();
}

Form6Mainte4DemoMenu::~Form6Mainte4DemoMenu()
{
    DBG_LOG << "dest.";
}

// Static, so the editor page can title itself from an id without a list object. An id outside the
// table comes back unchanged.
QString Form6Mainte4DemoMenu::GetTitle(QString id)
{
    for (const MenuItem& m : kItems)
        if (m.id == id)
            return m.title;
    return id;
}

QString Form6Mainte4DemoMenu::getTitle(QString id)
{
    return GetTitle(id);
}

void Form6Mainte4DemoMenu::createItems()
{
    for (const MenuItem& m : kItems)
        items.append(m);
}

void Form6Mainte4DemoMenu::loadDataDemoMode()
{
    // Starts at 0, so the demo-only rows stay closed if the read writes nothing; any positive
    // value opens them.
    int value = 0;
    DBSetting::getParamJ(QStringLiteral("デモモード"), &value);
    demo = value > 0;
}

bool Form6Mainte4DemoMenu::isEnabledItem(QString id)
{
    if (id == QLatin1String("01") || id == QLatin1String("02"))
        return demo;
    return true;
}
