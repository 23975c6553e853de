#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class ItemPainter;

// The employee list of the card and finger vein registration screens: the
// employees of one group (or all, "-1") in stored order, twenty a page on a
// grid of 4 columns by 5 rows, and the paging between the pages. Plain rules
// and state; the screens draw the cells through drawCell.
class EmployeeList
{
public:
    static constexpr int PerPage = 20;
    static constexpr int Columns = 4;
    static constexpr int CellW = 189;
    static constexpr int CellH = 45;
    // Names this wide or wider are drawn small.
    static constexpr int LongNameColumns = 21;

    // Replaces the list by the store's rows (element 0 the user id, 1 the
    // name) and goes back to the first page.
    void load(const QList<QStringList>& rows);
    // Reads the group's employees ("-1": every employee) from the master data.
    void loadGroup(const QString& groupCode);

    const QList<QStringList>& entries() const { return list; }
    int count() const { return int(list.size()); }
    int currentPage() const { return page; }
    int lastPage() const { return lastPageOf(count()); }
    // The entries shown on the current page, in grid order.
    QList<QStringList> pageEntries() const;

    // "Prev" and "Next": true when the page changed; false at either end,
    // where the screen refuses the touch.
    bool move(const QString& id);

    // (count - 1) / 20, 0 for an empty list.
    static int lastPageOf(int count);
    // The page indicator, "1 / 2".
    static QString pageText(int current, int last);
    // The top-right strip: back to the group choice when groups exist, else
    // an end button.
    static QString stripImage(bool groupsExist);

    struct Cell {
        int x = 0;
        int y = 0;
        int textX = 0;
        int textY = 0;
        int px = 0;
    };
    // Grid cell k (0 to 19) with the place and size of a name in it.
    static Cell cell(int k, const QString& name);

    static QString registeredFrame();

    // One employee's cell: the registered frame and white text, or plain
    // black text; the user id as touch id only when `id` is not empty.
    static void drawCell(ItemPainter& paint, const QString& id, const QString& name, int k,
        bool registered);

private:
    QList<QStringList> list;
    int page = 0;
};
