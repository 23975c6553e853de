#pragma once

// Texts from outside the terminal (the attendance services, the master data)
// far longer than any box on the screen, and where a drawing shows them.
// Header-only: it reads drawings back with the screen test bed.

#include "ScreenTestBed.h"

#include <QString>
#include <QStringList>

namespace outsidetexts
{

// `n` full-width characters (two columns each) beginning with `first`, so
// that texts of one test are told apart by their first character.
inline QString longText(QChar first, int n = 2000)
{
    return QString(first) + QString(n - 1, QChar(0x3042));
}

// The first `columns` columns of a longText.
inline QString cutTo(const QString& text, int columns)
{
    return text.left(columns / 2);
}

// The texts (labels and second labels) of a drawing that show the beginning
// of `text`.
inline QStringList shownOf(const SentRequest& r, const QString& text)
{
    QStringList out;
    for (const SentItem& i : r.items)
        for (const SentText* t : {&i.label, &i.sublabel})
            if (t->present && !t->text.isEmpty() && text.startsWith(t->text))
                out << t->text;
    return out;
}

} // namespace outsidetexts
