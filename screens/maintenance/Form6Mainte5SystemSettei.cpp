#include "Form6Mainte5SystemSettei.h"

#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"

namespace
{

const QString kWifiTitle = QStringLiteral("無線LAN FW更新");

} // namespace

Form6Mainte5SystemSettei::Form6Mainte5SystemSettei(QObject* parent, MenuMode mode)
    : Form4Settei0MenuBase(parent, mode)
{
    DBG_LOG << "ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form6Mainte5SystemSettei::clickMyLabel);
    title = QStringLiteral("メンテナンス");
    reportImagePath = QStringLiteral("../Parts/設定系/メンテナンス/説明_%1.png");
    shosaiPageCode = 63;
    createItems();
    updateScreenNew();
}

Form6Mainte5SystemSettei::~Form6Mainte5SystemSettei()
{
    DBG_LOG << "dest.";
    disconnect(MyLabel::getInstance(), nullptr, this, nullptr);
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

bool Form6Mainte5SystemSettei::isEnabledItem(QString id)
{
    // Open only while the module does not report the expected version.
    if (id == QLatin1String("00"))
        return loadValue(getTitle(id)) != QStringLiteral("更新済み");
    return true;
}

void Form6Mainte5SystemSettei::setItems(QString selected)
{
    for (const MenuItem& entry : items) {
        const bool enabled = isEnabledItem(entry.id);
        if (selected.isEmpty())
            setItem(entry, false, enabled);
        else if (entry.id == selected)
            setItem(entry, true, enabled);
    }
}

void Form6Mainte5SystemSettei::setBgBackButton()
{
    ItemPainter(myLabel, &item)
        .area(active ? QStringLiteral("Back") : QString(), 680, 14, 84, 51,
            QStringLiteral("../Parts/右上ボタン/戻る.png"));
}
