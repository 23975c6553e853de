/*
 * Holds a list of employees and cuts it into pages, which a screen turns with move and draws with
 * drawCell. Only load replaces the list, and it resets the page at the same time, so the page
 * index cannot point past the end of a shorter list. A cell's place follows from its index on the
 * page alone; the name decides the text size and offset.
 */
#include "EmployeeList.h"

#include "DBMaster.h"
#include "ItemPainter.h"
#include "MyLabel.h"
#include "ScreenText.h"

void EmployeeList::load(const QList<QStringList>& rows)
{
    list = rows;
    page = 0;
}

void EmployeeList::loadGroup(const QString& groupCode)
{
    QList<QStringList> rows;
    // A failing query leaves the list empty: the screen shows no names.
    if (groupCode == QLatin1String("-1"))
        (void)DBMaster::getAllUserList(&rows);
    else
        (void)DBMaster::getUserList(groupCode, &rows);
    load(rows);
}

QList<QStringList> EmployeeList::pageEntries() const
{
    // mid stops at the end of the list: with 45 entries, page 2 starts at entry 40 and gives five.
    return list.mid(page * PerPage, PerPage);
}

bool EmployeeList::move(const QString& id)
{
    if (id == QLatin1String("Prev") && page > 0) {
        --page;
        return true;
    }
    if (id == QLatin1String("Next") && page < lastPage()) {
        ++page;
        return true;
    }
    return false;
}

int EmployeeList::lastPageOf(int count)
{
    // Subtracting one first keeps an exactly full page from opening an empty one after it: 20
    // entries give 0, 21 give 1.
    return count > 0 ? (count - 1) / PerPage : 0;
}

QString EmployeeList::pageText(int current, int last)
{
    return QStringLiteral("%1 / %2").arg(current + 1).arg(last + 1);
}

QString EmployeeList::stripImage(bool groupsExist)
{
    return groupsExist ? QStringLiteral("../Parts/右上ボタン/前項次項戻る.png")
                       : QStringLiteral("../Parts/右上ボタン/前項次項終了.png");
}

EmployeeList::Cell EmployeeList::cell(int k, const QString& name)
{
    Cell c;
    // Cells fill row by row: k = 6 is column 2 of row 1, so x = 23 + 378 = 401 and y = 126 + 45 =
    // 171.
    c.x = 23 + CellW * (k % Columns);
    c.y = 126 + CellH * (k / Columns);
    const bool small = MyLabel::getLenght(name) >= LongNameColumns;
    c.textX = c.x + 93;
    c.textY = c.y + (small ? 16 : 10);
    c.px = small ? 12 : 18;
    return c;
}

QString EmployeeList::registeredFrame()
{
    return QStringLiteral("../Parts/グループ/枠登録済.png");
}

void EmployeeList::drawCell(
    ItemPainter& paint, const QString& id, const QString& name, int k, bool registered)
{
    const Cell c = cell(k, name);
    if (registered)
        paint.picture(c.x, c.y, registeredFrame());
    // A name from the master data, cut to its cell as the other lists cut theirs.
    paint.button(id, c.x, c.y, CellW, CellH, ScreenText::fitted(name, CellW - 8, c.px), c.textX,
        c.textY, c.px, 1,
        registered ? ItemPainter::White : ItemPainter::Black);
}
