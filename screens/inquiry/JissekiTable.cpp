#include "JissekiTable.h"

#include "PrinterModule.h"
#include "ScreenText.h"

namespace
{

// The texts come from the attendance service, of any length: each is cut to
// what its box shows (18 px).
QString cut(const QString& text, int width)
{
    return ScreenText::fitted(text, width, 18);
}

// Widths of the boxes: the heading above the tables and the message below
// them, a table's head, a table's item and value columns.
constexpr int kHeadingW = 760;
constexpr int kMessageW = 670;
constexpr int kTableHeadW = 350;
constexpr int kLabelW = 186;
constexpr int kValueW = 150;

} // namespace

QList<JissekiTable::Text> JissekiTable::heading() const
{
    if (titles.isEmpty())
        return {};
    return {Text{cut(titles.at(0), kHeadingW), 20, 75, 0, 18, 0, 0, 0}};
}

QList<JissekiTable::Text> JissekiTable::columnHeadings() const
{
    QList<Text> out;
    if (titles.size() >= 2)
        out << Text{cut(titles.at(1), kTableHeadW), 211, 105, 1, 18, 255, 255, 255};
    if (titles.size() >= 3)
        out << Text{cut(titles.at(2), kTableHeadW), 590, 105, 1, 18, 255, 255, 255};
    return out;
}

QList<JissekiTable::Text> JissekiTable::message() const
{
    if (values.size() < 2)
        return {};
    return {Text{cut(values.at(1), kMessageW), 110, 415, 0, 18, 0, 0, 0}};
}

namespace
{

// Two columns of nine rows from a list: indexes first to first + 8 at x1,
// the next nine at x2.
QList<JissekiTable::Text> twoColumns(
    const QStringList& list, int first, int x1, int x2, int width, int r, int g, int b)
{
    QList<JissekiTable::Text> out;
    for (int half = 0; half < 2; ++half)
        for (int k = 0; k < 9 && first + 9 * half + k < list.size(); ++k)
            out << JissekiTable::Text{cut(list.at(first + 9 * half + k), width),
                half == 0 ? x1 : x2, 138 + 30 * k, 1, 18, r, g, b};
    return out;
}

} // namespace

QList<JissekiTable::Text> JissekiTable::labelTexts() const
{
    return twoColumns(labels, 0, 121, 500, kLabelW, 170, 35, 95);
}

QList<JissekiTable::Text> JissekiTable::valueTexts() const
{
    return twoColumns(values, 2, 311, 690, kValueW, 0, 0, 0);
}

QStringList JissekiTable::receiptLines() const
{
    auto fit = [](const QStringList& l, int i, int width) {
        return PrinterModule::leftOrPadding(l.value(i), width);
    };
    QStringList out;
    out << fit(titles, 0, 47) + QLatin1Char('\n');
    out << QStringLiteral("%1 %2\n").arg(fit(titles, 1, 23), fit(titles, 2, 23));
    for (int i = 0; i < 9; ++i) {
        if (9 + i < labels.size() && 11 + i < values.size())
            out << QStringLiteral("%1 %2 %3 %4\n")
                       .arg(fit(labels, i, 14), fit(values, 2 + i, 8), fit(labels, 9 + i, 14),
                           fit(values, 11 + i, 8));
        else if (i < labels.size() && 2 + i < values.size())
            out << QStringLiteral("%1 %2\n").arg(fit(labels, i, 16), fit(values, 2 + i, 6));
        else
            break;
    }
    return out;
}
