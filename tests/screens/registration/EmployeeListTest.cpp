// The registration screens' employee list: pages of twenty, the grid, the
// name sizes, the paging refusals and the strip picture.
#include "EmployeeList.h"

#include <gtest/gtest.h>

namespace
{

// Builds the rows that the paging tests load: n employees with the ids 1001 to 1000 + n, so the
// last id tells how many rows there were. Those tests load an EmployeeList once and then drive it
// with move, which changes the current page and answers whether it did. The grid and strip picture
// tests need no list, since they call static functions that work from their arguments alone.
QList<QStringList> employees(int n)
{
    QList<QStringList> rows;
    for (int i = 1; i <= n; ++i)
        rows << QStringList{QString::number(1000 + i), QStringLiteral("社員%1").arg(i)};
    return rows;
}

} // namespace

TEST(EmployeeList, PagesOfTwentyAndTheirIndicator)
{
    // lastPage counts from 0 and the indicator from 1. 21 employees give last page 1, shown as "1
    // / 2", with one entry on it; an empty list still has a page and shows "1 / 1".
    const struct {
        int count;
        int lastPage;
        const char* firstIndicator;
        int lastPageEntries;
    } cases[] = {{0, 0, "1 / 1", 0}, {1, 0, "1 / 1", 1}, {20, 0, "1 / 1", 20}, {21, 1, "1 / 2", 1},
        {40, 1, "1 / 2", 20}, {41, 2, "1 / 3", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EmployeeList list;
        list.load(employees(c.count));
        EXPECT_EQ(list.lastPage(), c.lastPage);
        EXPECT_EQ(EmployeeList::pageText(list.currentPage(), list.lastPage()),
            QString::fromLatin1(c.firstIndicator));
        // The loop ends because move answers false on the last page. If Next were ever accepted
        // there, this test would not finish.
        while (list.move(QStringLiteral("Next"))) { }
        EXPECT_EQ(list.currentPage(), c.lastPage);
        EXPECT_EQ(list.pageEntries().size(), c.lastPageEntries);
        // The last entry must carry the last id loaded, for example 1041 on page 2 of 41 rows. An
        // empty page is left out because last() needs an entry.
        if (c.lastPageEntries > 0)
            EXPECT_EQ(list.pageEntries().last().value(0), QString::number(1000 + c.count));
    }
}

TEST(EmployeeList, PagingIsRefusedAtBothEnds)
{
    // page is the page expected after the step, so a refused step must also leave the page where
    // it was.
    struct Step {
        const char* id;
        bool moved;
        int page;
    };
    // The steps of a case run on one list and build on each other: with 21 rows Prev is refused,
    // Next goes to page 1, a second Next is refused and Prev returns to 0.
    const struct {
        const char* name;
        int count;
        std::vector<Step> steps;
    } cases[] = {
        {"an empty list", 0, {{"Prev", false, 0}, {"Next", false, 0}}},
        {"one page", 20, {{"Next", false, 0}, {"Prev", false, 0}}},
        {"two pages", 21,
            {{"Prev", false, 0}, {"Next", true, 1}, {"Next", false, 1}, {"Prev", true, 0}}},
        {"not a paging key", 41, {{"Back", false, 0}, {"1001", false, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmployeeList list;
        list.load(employees(c.count));
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.id);
            EXPECT_EQ(list.move(QString::fromLatin1(s.id)), s.moved);
            EXPECT_EQ(list.currentPage(), s.page);
        }
    }
}

TEST(EmployeeList, CellsStandOnAFourByFiveGridWithLongNamesSmaller)
{
    // k fills the grid row by row, with the column k % 4 and the row k / 4. Columns are 189 apart
    // from 23 and rows 45 apart from 126, so k = 19 is column 3, row 4: x = 23 + 567 = 590 and y =
    // 126 + 180 = 306. The text starts 93 to the right, and 10 down at size 18 or 16 down at size
    // 12.
    const struct {
        int k;
        const char* name;
        int x, y, textX, textY, px;
    } cases[] = {
        {0, "山田太郎", 23, 126, 116, 136, 18},
        {3, "山田太郎", 590, 126, 683, 136, 18},
        {4, "山田太郎", 23, 171, 116, 181, 18},
        {19, "山田太郎", 590, 306, 683, 316, 18},
        // 20 columns still fit; 21 (a full-width character counts 2) do not.
        {0, "12345678901234567890", 23, 126, 116, 136, 18},
        {0, "123456789012345678901", 23, 126, 116, 142, 12},
        {1, "山田山田山田山田山田a", 212, 126, 305, 142, 12},
        {1, "山田山田山田山田山田", 212, 126, 305, 136, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.k) + " " + c.name);
        const EmployeeList::Cell cell = EmployeeList::cell(c.k, QString::fromUtf8(c.name));
        EXPECT_EQ(QList<int>({cell.x, cell.y, cell.textX, cell.textY, cell.px}),
            QList<int>({c.x, c.y, c.textX, c.textY, c.px}));
    }
}

TEST(EmployeeList, TheStripSaysWhereBackLeads)
{
    // The flag chooses between two ready-made pictures whose last word differs, 戻る (back) for true
    // and 終了 (end) for false.
    EXPECT_EQ(EmployeeList::stripImage(true), QStringLiteral("../Parts/右上ボタン/前項次項戻る.png"));
    EXPECT_EQ(EmployeeList::stripImage(false), QStringLiteral("../Parts/右上ボタン/前項次項終了.png"));
}
