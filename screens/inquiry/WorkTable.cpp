/*
 * Answers the layout questions of the work inquiry tables from two constant column lists. A set
 * and a column pick one entry, whose key has the "kind_slot" form of the column keys in
 * WorkRecords; the headings and the table picture go by the same set number. Any set other than 1
 * counts as set 0.
 */
#include "WorkTable.h"

namespace
{

struct Column {
    const char* key;
    int kind;
};

// Entries stand in drawing order and must keep step with headings(), which is one place ahead
// because of the row heading: entry 3, "103_1", belongs under heading 4, 外出1.
const Column kSet0[WorkTable::Columns] = {{"4000_1", 4000}, {"2001_1", 2001}, {"1_0", 1},
    {"103_1", 103}, {"4_1", 4}, {"102_0", 102}, {"103_2", 103}, {"4_2", 4}, {"103_3", 103},
    {"4_3", 4}};
const Column kSet1[WorkTable::Columns] = {{"4000_1", 4000}, {"1_0", 1}, {"302_0", 302},
    {"102_0", 102}, {"303_0", 303}, {"2001_1", 2001}, {"2001_2", 2001}, {"2001_3", 2001},
    {"5000_0", 5000}, {"5001_0", 5001}};

// An index outside the table is clamped, so -1 reads entry 0 and 12 reads entry 9.
const Column& columnOf(int set, int column)
{
    const Column* table = set == 1 ? kSet1 : kSet0;
    return table[column < 0 ? 0 : column >= WorkTable::Columns ? WorkTable::Columns - 1 : column];
}

} // namespace

QString WorkTable::columnKey(int set, int column)
{
    return QString::fromLatin1(columnOf(set, column).key);
}

int WorkTable::columnKind(int set, int column)
{
    return columnOf(set, column).kind;
}

QStringList WorkTable::headings(
    int set, WorkRecords::Twin twin, const QString& timeItem1, const QString& timeItem2)
{
    // The daily inquiry has employees where the personal one has days.
    const QString rows = twin == WorkRecords::Daily ? QStringLiteral("氏名") : QStringLiteral("日付");
    if (set == 1)
        return {rows, QStringLiteral("勤務"), QStringLiteral("出勤"),
            QStringLiteral("申請出"), QStringLiteral("退勤"), QStringLiteral("申請退"),
            QStringLiteral("届出1"), QStringLiteral("届出2"), QStringLiteral("届出3"), timeItem1,
            timeItem2};
    return {rows, QStringLiteral("勤務"), QStringLiteral("届出1"),
        QStringLiteral("出勤"), QStringLiteral("外出1"), QStringLiteral("再入1"),
        QStringLiteral("退勤"), QStringLiteral("外出2"), QStringLiteral("再入2"),
        QStringLiteral("外出3"), QStringLiteral("再入3")};
}

QString WorkTable::tablePicture(int set)
{
    return set == 1 ? QStringLiteral("../Parts/勤務照会/表2.png")
                    : QStringLiteral("../Parts/勤務照会/表.png");
}

// Row 3, column 7 gives "C37"; both stay below 10, so the two digits never run together.
QString WorkTable::touchId(int row, int column)
{
    return QStringLiteral("C%1%2").arg(row).arg(column);
}
