/*
 * Draws the rows of a list page, asking the subclass at that moment whether each drawn row is
 * open, so a changed state shows at the next drawing.
 */
#include "MaintenanceListPage.h"

#include "ItemPainter.h"
#include "MyLabel.h"

MaintenanceListPage::MaintenanceListPage(QObject* parent, MenuMode mode)
    : Form4Settei0MenuBase(parent, mode)
{
    reportImagePath = QStringLiteral("../Parts/設定系/メンテナンス/説明_%1.png");
}

MaintenanceListPage::~MaintenanceListPage()
{
    disconnect(MyLabel::getInstance(), nullptr, this, nullptr);
}

void MaintenanceListPage::setItems(QString selected)
{
    // An empty id draws all rows unselected. With "01", only that row is drawn, as selected.
    for (const MenuItem& entry : items) {
        const bool enabled = isEnabledItem(entry.id);
        if (selected.isEmpty())
            setItem(entry, false, enabled);
        else if (entry.id == selected)
            setItem(entry, true, enabled);
    }
}

void MaintenanceListPage::setBgBackButton()
{
    // An empty id while inactive keeps the picture but gives the touch no name to act on.
    ItemPainter(myLabel, &item)
        .area(active ? QStringLiteral("Back") : QString(), 680, 14, 84, 51,
            QStringLiteral("../Parts/右上ボタン/戻る.png"));
}
