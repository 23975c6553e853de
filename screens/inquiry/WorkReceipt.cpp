/*
 * Builds the text lines of a printed inquiry. format picks four headings and the column keys of
 * the cells below them, and both public line builders go through line, so headings and values
 * share the same widths.
 */
#include "WorkReceipt.h"

#include "PrinterModule.h"

// Headings and keys pair up by position, so they must be reordered together. A column set other
// than 1 counts as 0.
WorkReceipt::Format WorkReceipt::format(int columnSet, int formatValue)
{
    const bool first = formatValue == 0;
    if (columnSet == 1)
        return first ? Format{{"出 勤", "申請出", "退 勤", "申請退"}, {"1_0", "302_0", "102_0", "303_0"}}
                     : Format{{"勤 務", "届出1", "届出2", "届出3"}, {"4000_1", "2001_1", "2001_2", "2001_3"}};
    return first ? Format{{"出 勤", "退 勤", "外出1", "再入1"}, {"1_0", "102_0", "103_1", "4_1"}}
                 : Format{{"外出2", "再入2", "外出3", "再入3"}, {"103_2", "4_2", "103_3", "4_3"}};
}

namespace
{

QString line(const QString& name, const QStringList& cells)
{
    // Short lists are filled with blanks because at(0) to at(3) need four entries; a fifth is
    // ignored.
    QStringList c = cells;
    while (c.size() < 4)
        c << QString();
    return QStringLiteral("%1 %2  %3  %4  %5\n")
        .arg(PrinterModule::leftOrPadding(name, 15), PrinterModule::leftOrPadding(c.at(0), 6),
            PrinterModule::leftOrPadding(c.at(1), 6), PrinterModule::leftOrPadding(c.at(2), 6),
            PrinterModule::leftOrPadding(c.at(3), 6));
}

} // namespace

QString WorkReceipt::headingLine(const QString& name, const QStringList& headings)
{
    return line(name, headings);
}

QString WorkReceipt::rowLine(const QString& label, const QStringList& texts)
{
    QStringList cells;
    for (const QString& t : texts)
        cells << (t.isEmpty() ? QStringLiteral("--:--") : t);
    return line(label, cells);
}
