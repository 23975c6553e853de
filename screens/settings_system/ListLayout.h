#pragma once

#include "Form4Settei0MenuBase.h"

#include <QList>
#include <QString>
#include <QStringList>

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
