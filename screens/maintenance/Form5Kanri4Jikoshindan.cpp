/*
 * Shows the menu of hardware tests and keeps its entries in items, which createItems fills from
 * SelfTestRules. The background pass draws every entry unselected, and the foreground pass redraws
 * only the selected one over it. Titles come from the same rules for the menu and for callers of
 * the static GetTitle.
 */
#include "Form5Kanri4Jikoshindan.h"

#include "ItemPainter.h"
#include "LabelItemList.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "SelfTestRules.h"

Form5Kanri4Jikoshindan::Form5Kanri4Jikoshindan(QObject* parent, MenuMode mode)
    : Form4Settei0MenuBase(parent, mode)
{
    DBG_LOG << "ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form5Kanri4Jikoshindan::clickMyLabel);
    title = QStringLiteral("自己診断テスト");
    prevPageCode = 50;
    nextPageCode = 46;
    shosaiPageCode = 53;
    // The entries must exist before the first drawing, as setBackground loops over items.
    createItems();
    updateScreenNew();
}

Form5Kanri4Jikoshindan::~Form5Kanri4Jikoshindan()
{
    DBG_LOG << "dest.";
    // MyLabel is a shared instance that outlives the page, so the page takes its own connections
    // off.
    disconnect(MyLabel::getInstance(), nullptr, this, nullptr);
}

QString Form5Kanri4Jikoshindan::GetTitle(QString id)
{
    return SelfTestRules::titleOf(id);
}

QString Form5Kanri4Jikoshindan::getTitle(QString id)
{
    return GetTitle(id);
}

void Form5Kanri4Jikoshindan::createItems()
{
    for (const SelfTestRules::Entry& e : SelfTestRules::entries())
        items.append({QString::fromLatin1(e.id), QString::fromUtf8(e.title), e.x, e.y});
}

void Form5Kanri4Jikoshindan::setBackground()
{
    setBgImage();
    setBgTitle();
    setBgBackButton();
    setItems(QString());
}

void Form5Kanri4Jikoshindan::setBgImage()
{
    ItemPainter paint(myLabel, &item);
    paint.area(QString(), 0, 0, 800, 480, QStringLiteral("../Parts/設定系/説明付/背景.png"));
    paint.picture(
        20, 360, QStringLiteral("../Parts/設定系/自己診断テスト/説明_自己診断テスト.png"));
}

// An empty id draws all entries unselected; any other draws just the matching one, and an unknown
// id draws nothing.
void Form5Kanri4Jikoshindan::setItems(QString selected)
{
    for (const MenuItem& entry : items) {
        if (selected.isEmpty())
            setItem(entry, false);
        else if (entry.id == selected)
            setItem(entry, true);
    }
}

void Form5Kanri4Jikoshindan::setItem(Form4Settei0MenuBase::MenuItem entry, bool selected)
{
    setItem(entry.id, entry.title, entry.x, entry.y, selected);
}

void Form5Kanri4Jikoshindan::setItem(QString id, QString caption, int x, int y, bool selected)
{
    // One item: the bar with its title.
    const int level = selected ? 255 : 0;
    myLabel->initItem(&item);
    item.id = id;
    item.x = x;
    item.y = y;
    item.w = 215;
    item.h = 35;
    item.filename = QStringLiteral("../Parts/設定系/説明付/バー通常白.png");
    item.label.x = x + 20;
    item.label.y = y + 10;
    item.label.px = 16;
    item.label.margin = 0;
    // One level serves all three colours: 255 gives a selected entry white text, 0 gives the
    // others black.
    item.label.r = level;
    item.label.g = level;
    item.label.b = level;
    item.label.a = 255;
    item.label.text = caption;
    myLabel->setItem(&item);
}

void Form5Kanri4Jikoshindan::setForeground()
{
    DBG_LOG << "SelectedID:" << QStringLiteral("\"%1\"").arg(selectedId);
    if (!selectedId.isEmpty())
        setItems(selectedId);
}
