/*
 * Shows a list with a single row and asks for the module's state each time the row is checked, so
 * nothing about it is cached here.
 */
#include "Form6Mainte5SystemSettei.h"

#include "MyDebug.h"
#include "MyLabel.h"

namespace
{

// Shared by the row and GetTitle(), so the name shown is also the name isEnabledItem() looks up.
const QString kWifiTitle = QStringLiteral("無線LAN FW更新");

} // namespace

Form6Mainte5SystemSettei::Form6Mainte5SystemSettei(QObject* parent, MenuMode mode)
    : MaintenanceListPage(parent, mode)
{
    DBG_LOG << "ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form6Mainte5SystemSettei::clickMyLabel);
    title = QStringLiteral("メンテナンス");
    shosaiPageCode = 63;
    // Called here because a virtual call made in a base constructor would not reach this class's
    // override.
    createItems();
    updateScreenNew();
}

Form6Mainte5SystemSettei::~Form6Mainte5SystemSettei()
{
    DBG_LOG << "dest.";
}

QString Form6Mainte5SystemSettei::GetTitle(QString id)
{
    return id == QLatin1String("00") ? kWifiTitle : id;
}

QString Form6Mainte5SystemSettei::getTitle(QString id)
{
    return GetTitle(id);
}

void Form6Mainte5SystemSettei::createItems()
{
    items.append({QStringLiteral("00"), kWifiTitle, 40, 70});
}

// For "00" the title is the key given to loadValue(); only the exact answer "更新済み" closes the row,
// and any other text leaves it open.
bool Form6Mainte5SystemSettei::isEnabledItem(QString id)
{
    // Open only while the module does not report the expected version.
    if (id == QLatin1String("00"))
        return loadValue(getTitle(id)) != QStringLiteral("更新済み");
    return true;
}
