#pragma once

#include <QString>
#include <QStringList>

// The work inquiries' receipt lines: four cells of the column set shown, in
// one of two formats, after a name field of 15 print columns; each cell 6
// columns, "--:--" for an empty one.
class WorkReceipt
{
public:
    struct Format {
        QStringList headings;
        QStringList columnKeys;
    };
    // Column set 0 or 1; format value 0 is format 1, any other format 2.
    static Format format(int columnSet, int formatValue);

    static QString headingLine(const QString& name, const QStringList& headings);
    // A row: its label and the display texts of its four cells.
    static QString rowLine(const QString& label, const QStringList& texts);
};
