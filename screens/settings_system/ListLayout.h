#pragma once

#include "Form4Settei0MenuBase.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>

// Where the system settings lists put their entries: two columns of seven
// bars, at x 40 and x 422, from y 70 down in steps of 41, filled top to
// bottom, left column first.
namespace ListLayout
{

constexpr short Left = 40;
constexpr short Right = 422;
constexpr short Top = 70;
constexpr short Step = 41;
constexpr int RowsPerColumn = 7;

// An entry of a list's table: its two-digit id and its title.
struct TitleRow {
    const char* id;
    const char* title;
};

// The title of entry `id` in a table of rows that carry an id and a title;
// the id itself when no row has it.
template <class Row, std::size_t N>
QString titleIn(const Row (&rows)[N], const QString& id)
{
    for (const Row& r : rows)
        if (id == QLatin1String(r.id))
            return QString::fromUtf8(r.title);
    return id;
}

template <class TitleOf>
QList<Form4Settei0MenuBase::MenuItem> twoColumns(const QStringList& ids, TitleOf titleOf)
{
    QList<Form4Settei0MenuBase::MenuItem> out;
    for (int i = 0; i < ids.size(); ++i) {
        const short x = i < RowsPerColumn ? Left : Right;
        const short y = short(Top + Step * (i % RowsPerColumn));
        out.append({ids.at(i), titleOf(ids.at(i)), x, y});
    }
    return out;
}

} // namespace ListLayout
