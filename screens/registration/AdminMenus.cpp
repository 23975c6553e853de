/*
 * Builds the two administrator menus and interprets touches on them. The caller passes the items
 * it shows to actionOf, so the same id can be valid in one mode and ask for nothing in another.
 * Titles are found by building the list again, and an id without an item comes back unchanged.
 */
#include "AdminMenus.h"

#include "XSystem.h"

namespace
{

AdminMenus::MenuItem item(const char* id, const char* title, short y)
{
    return {QString::fromLatin1(id), QString::fromUtf8(title), 40, y};
}

QString titleIn(const QList<AdminMenus::MenuItem>& items, const QString& id)
{
    for (const AdminMenus::MenuItem& m : items)
        if (m.id == id)
            return m.title;
    return id;
}

bool isItem(const QList<AdminMenus::MenuItem>& items, const QString& id)
{
    for (const AdminMenus::MenuItem& m : items)
        if (m.id == id)
            return true;
    return false;
}

} // namespace

QList<AdminMenus::MenuItem> AdminMenus::masterItems()
{
    return {item("00", "マスターカードの登録", 70), item("01", "データ入力カードの登録", 111),
        item("02", "非接触カードの登録", 152)};
}

QList<AdminMenus::MenuItem> AdminMenus::otherItems(int mode)
{
    // Velto keeps two items and closes the gap, so "07" stands at 111 here and at 234 in the other
    // modes. An item's place depends on the mode, its id doesn't.
    if (mode == XSystem::Velto)
        return {item("03", "管理者パスワード", 70), item("07", "出勤退勤モード", 111)};
    QList<MenuItem> items{item("03", "管理者パスワード", 70), item("04", "照会画面で時刻修正許可", 111),
        item("05", "時刻修正の操作制限", 152), item("06", "出勤退勤日替時刻差範囲", 193),
        item("07", "出勤退勤モード", 234)};
    // The web server's port is the terminal's own only without a service.
    if (mode != XSystem::Cloud)
        items << item("08", "ポート番号", 275);
    return items;
}

QString AdminMenus::masterTitle(const QString& id)
{
    return titleIn(masterItems(), id);
}

QString AdminMenus::otherTitle(const QString& id)
{
    // Every mode's items, so a title is found whatever mode made the page.
    return titleIn(otherItems(XSystem::Basic), id);
}

int AdminMenus::cardAuthOf(const QString& title)
{
    // Any title but these two, an unknown one included, counts as 0.
    if (title == QStringLiteral("マスターカードの登録"))
        return 2;
    if (title == QStringLiteral("データ入力カードの登録"))
        return 1;
    return 0;
}

QString AdminMenus::masked(const QString& text)
{
    // The number of characters stays visible, and empty text stays empty.
    return QString(text.size(), QLatin1Char('*'));
}

bool AdminMenus::isPassword(const QString& title)
{
    return title == QStringLiteral("管理者パスワード");
}

AdminMenus::Action AdminMenus::actionOf(const QString& id, const QList<MenuItem>& items)
{
    // The navigation ids come first because they are not items and would be dropped by the item
    // test below.
    if (id == QLatin1String("Back"))
        return Back;
    if (id == QLatin1String("Prev"))
        return Prev;
    if (id == QLatin1String("Next"))
        return Next;
    // A touch on a caption bar selects, one on the value box opens. "Bar04" is no item id itself,
    // so its last two characters are looked up here, before the plain item test.
    if (id.startsWith(QLatin1String("Bar")))
        return isItem(items, id.right(2)) ? Select : Nothing;
    if (!isItem(items, id))
        return Nothing;
    // "00" is tested before the numeric rule: its value is 0.
    if (id == QLatin1String("00") || id == QLatin1String("01"))
        return CardList;
    // Items from "02" up open their detail page. An id that is no number converts to 0 and asks
    // for nothing.
    return id.toInt() != 0 ? Detail : Nothing;
}
