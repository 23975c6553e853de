#include "JissekiTable.h"

#include "PrinterModule.h"

QList<JissekiTable::Text> JissekiTable::heading() const
{
    if (titles.isEmpty())
        return {};
    return {Text{titles.at(0), 20, 75, 0, 18, 0, 0, 0}};
}

QList<JissekiTable::Text> JissekiTable::columnHeadings() const
{
    QList<Text> out;
    if (titles.size() >= 2)
        out << Text{titles.at(1), 211, 105, 1, 18, 255, 255, 255};
    if (titles.size() >= 3)
        out << Text{titles.at(2), 590, 105, 1, 18, 255, 255, 255};
    return out;
}

QList<JissekiTable::Text> JissekiTable::message() const
{
    if (values.size() < 2)
        return {};
    return {Text{values.at(1), 110, 415, 0, 18, 0, 0, 0}};
}

namespace
{

// Two columns of nine rows from a list: indexes first to first + 8 at x1,
// the next nine at x2.
QList<JissekiTable::Text> twoColumns(const QStringList& list, int first, int x1, int x2, int r, int g, int b)
{
    QList<JissekiTable::Text> out;
    for (int half = 0; half < 2; ++half)
        for (int k = 0; k < 9 && first + 9 * half + k < list.size(); ++k)
            out << JissekiTable::Text{list.at(first + 9 * half + k), half == 0 ? x1 : x2, 138 + 30 * k, 1, 18, r, g, b};
    return out;
}

} // namespace

QList<JissekiTable::Text> JissekiTable::labelTexts() const
{
    return twoColumns(labels, 0, 121, 500, 170, 35, 95);
}

QList<JissekiTable::Text> JissekiTable::valueTexts() const
{
    return twoColumns(values, 2, 311, 690, 0, 0, 0);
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
