/*
 * Turns stored stamps into display rows, and display rows into column texts and receipt lines.
 * displayRow comes first: shownTexts and receiptLines both take its result, whose order of texts
 * depends on the twin, so the same twin must be passed throughout.
 */
#include "StampListRows.h"

#include "PrinterModule.h"
#include "ScreenText.h"

#include <QDateTime>

QString StampListRows::timeText(qint64 date, qint64 stamptime)
{
    // Hours are not wrapped at 24: 88200 seconds give 88200 / 3600 = 24, 1470 % 60 = 30 and 0, so
    // a stamp after midnight stays with its business date.
    const qint64 d = stamptime - date;
    return QStringLiteral("%1:%2:%3")
        .arg(d / 3600, 3, 10, QLatin1Char(' '))
        .arg((d / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(d % 60, 2, 10, QLatin1Char('0'));
}

QString StampListRows::dateText(qint64 date)
{
    return ScreenText::dayText(QDateTime::fromSecsSinceEpoch(date).date());
}

QStringList StampListRows::displayRow(Twin twin, const QStringList& stored,
    const std::function<QString(const QString&)>& nameOf,
    const std::function<bool(int, QString*)>& kindName)
{
    const qint64 date = stored.value(1).toLongLong();
    const qint64 stamp = stored.value(2).toLongLong();
    const int kind = stored.value(3).toInt();
    QString kindText;
    // A kind without a button name is shown by its stored number, so the row never loses its
    // stamp.
    if (!kindName || !kindName(kind, &kindText))
        kindText = stored.value(3);
    if (twin == Daily)
        return {timeText(date, stamp), nameOf ? nameOf(stored.value(0)) : QString(), kindText};
    return {dateText(date), timeText(date, stamp), kindText};
}

QList<int> StampListRows::columnsX(Twin twin, int half)
{
    // Both halves use the same spacing, the right one standing 380 further along.
    if (twin == Daily)
        return half == 0 ? QList<int>{110, 240, 340} : QList<int>{490, 620, 720};
    return half == 0 ? QList<int>{80, 230, 360} : QList<int>{460, 610, 740};
}

QStringList StampListRows::columnTitles(Twin twin)
{
    if (twin == Daily)
        return {QStringLiteral("氏名"), QStringLiteral("打刻"), QStringLiteral("時刻")};
    return {QStringLiteral("日付"), QStringLiteral("時刻"), QStringLiteral("打刻")};
}

QStringList StampListRows::shownTexts(Twin twin, const QStringList& row)
{
    // Stored rows read daily: time, name, kind; the columns: name, kind, time.
    if (twin == Daily)
        return {PrinterModule::leftOrPadding(row.value(1), 18), row.value(2), row.value(0)};
    return {row.value(0), row.value(1), row.value(2)};
}

QStringList StampListRows::receiptLines(Twin twin, const QString& name, const QList<QStringList>& pageRows)
{
    QStringList out;
    out << QStringLiteral("  %1\n").arg(name);
    if (twin == Daily) {
        out << QStringLiteral("             氏名          打刻     時刻\n");
        out << QStringLiteral("     %1\n").arg(QString(37, QLatin1Char('-')));
        // The three texts go into a single arg call, so a "%2" inside a name is not taken for a
        // placeholder. The order is name, kind, time, although the row holds the time first.
        for (const QStringList& r : pageRows)
            out << QStringLiteral("     %1 %2 %3\n")
                       .arg(PrinterModule::leftOrPadding(r.value(1), 20),
                           PrinterModule::leftOrPadding(r.value(2), 6),
                           PrinterModule::leftOrPadding(r.value(0), 9));
    } else {
        out << QStringLiteral("             日付        時刻     打刻\n");
        out << QStringLiteral("       %1\n").arg(QString(36, QLatin1Char('-')));
        // Personal rows already hold date, time and kind in printing order.
        for (const QStringList& r : pageRows)
            out << QStringLiteral("          %1  %2  %3\n")
                       .arg(PrinterModule::leftOrPadding(r.value(0), 10),
                           PrinterModule::leftOrPadding(r.value(1), 9),
                           PrinterModule::leftOrPadding(r.value(2), 6));
    }
    return out;
}
