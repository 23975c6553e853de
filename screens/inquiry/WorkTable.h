#pragma once

#include "WorkRecords.h"

#include <QString>
#include <QStringList>

// The table both work inquiries draw: ten rows of ten record columns in one
// of two column sets, where each cell stands, where its correction keypad
// opens and the short id its touch area carries.
class WorkTable
{
public:
    static constexpr int Rows = 10;
    static constexpr int Columns = 10;

    // Column c (0 to 9) of a column set (0 or 1): its column key and kind.
    static QString columnKey(int set, int column);
    static int columnKind(int set, int column);
    // The eleven headings: the rows' own ("日付" over the days of the personal
    // inquiry, "氏名" over the employees of the daily one), then the ten
    // columns' (set 1 ends with the names of the two time items).
    static QStringList headings(
        int set, WorkRecords::Twin twin, const QString& timeItem1, const QString& timeItem2);
    // The table picture of a column set.
    static QString tablePicture(int set);

    static int cellX(int column) { return 130 + 65 * column; }
    static int cellY(int row) { return 119 + 30 * row; }
    static constexpr int CellW = 64;
    static constexpr int CellH = 29;
    // The keypad opens on the side away from the cell.
    static int keypadX(int column) { return column < 5 ? 470 : 100; }
    static constexpr int KeypadY = 81;

    // The touch id of a cell: row and column, short enough for any row key.
    static QString touchId(int row, int column);
};
