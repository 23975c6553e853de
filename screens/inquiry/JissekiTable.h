#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// An employee's results as the attendance service prepared them, apart from
// the screen: the first title row (heading and two column headings), the
// first label row (18 item names) and the employee's row (id, message, 18
// values), printed as stored and drawn cut to the boxes of the screen's
// table.
class JissekiTable
{
public:
    QStringList titles; // up to 3
    QStringList labels; // up to 18
    QStringList values; // up to 20: id, message, 18 values

    // One text to draw: x, y, placement (0 left edge, 1 centre), px, colour.
    struct Text {
        QString text;
        int x = 0;
        int y = 0;
        int margin = 0;
        int px = 18;
        int r = 0;
        int g = 0;
        int b = 0;
    };
    // What the screen draws: the heading, the two column headings, the
    // message, then the labels and the values, each column down to the first
    // index its list lacks. Texts a list does not hold are left out.
    QList<Text> heading() const;
    QList<Text> columnHeadings() const;
    QList<Text> message() const;
    QList<Text> labelTexts() const;
    QList<Text> valueTexts() const;

    // The receipt's lines after its header: the heading and the column
    // headings, then the table's rows, 47 print columns each.
    QStringList receiptLines() const;
    bool printable() const { return titles.size() >= 3; }
};
