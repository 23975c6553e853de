/*
 * Turns a page's row list into drawn rows. A row passes from the list through two setItem
 * overloads into a TsushinRow, which draws it with the page's `myLabel` and `item`. The derived
 * page supplies the time through rowValue and may switch on the run button, while TsushinMenuRules
 * words the time.
 */
#include "TsushinMenuPage.h"

#include "DBSetting.h"
#include "ItemPainter.h"
#include "MyLabel.h"
#include "TsushinMenuRules.h"
#include "TsushinRow.h"

TsushinMenuPage::TsushinMenuPage(QObject* parent)
    : Form4Settei0MenuBase(parent, Normal)
{
}

TsushinMenuPage::~TsushinMenuPage()
{
    disconnect(MyLabel::getInstance(), nullptr, this, nullptr);
}

int TsushinMenuPage::storedValue(const QString& name)
{
    // Starts at 0 so that a read which writes nothing comes back as 0, which lastSuccessText shows
    // as no record.
    int t = 0;
    DBSetting::getTsushin(name, &t);
    return t;
}

bool TsushinMenuPage::hasRunButton(const QString&)
{
    return false;
}

void TsushinMenuPage::setItems(QString selected)
{
    for (const MenuItem& entry : items) {
        // An empty id draws every row unselected. Any other id draws just the matching row, as
        // selected, and leaves the rest as they were on the screen.
        if (selected.isEmpty())
            setItem(entry, false, true);
        else if (entry.id == selected)
            setItem(entry, true, true);
    }
}

void TsushinMenuPage::setItem(Form4Settei0MenuBase::MenuItem entry, bool selected, bool enabled)
{
    setItem(entry.id, entry.title, entry.x, entry.y, selected, enabled);
}

void TsushinMenuPage::setItem(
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
    row.runButton = hasRunButton(id);
    row.valueText = TsushinMenuRules::lastSuccessText(rowValue(id));
    row.draw(myLabel, &item);
}

void TsushinMenuPage::setBgBackButton()
{
    ItemPainter(myLabel, &item)
        .area(QStringLiteral("Back"), 680, 14, 84, 51,
            QStringLiteral("../Parts/右上ボタン/終了.png"));
}

void TsushinMenuPage::moveToBack()
{
    moveToMain();
}
