#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The stamp lists' rows, apart from the screens: a stored stamp (user id,
// business date, stamp time, kind, flag) as the three texts a row shows,
// twenty rows a page in two halves of ten, and the lines of their receipts.
// Every flag is listed alike: cancelled and double stamps too.
class StampListRows
{
public:
    enum Twin { Daily, Personal };

    static constexpr int PageRows = 20;
    static constexpr int HalfRows = 10;
    static constexpr int MaxStamps = 200;

    // The time from the business date's midnight: a three-character hour
    // field, so a stamp half an hour past midnight reads " 24:30:00".
    static QString timeText(qint64 date, qint64 stamptime);
    // "MM-dd (曜)" of a business date.
    static QString dateText(qint64 date);

    // The texts of one stored row (user_id, date, stamptime, kubun, flag):
    // daily: time, name, kind; personal: date, time, kind. `nameOf` gives an
    // employee's name (empty when unknown), `kindName` a kind's button name
    // (false when no button has it).
    static QStringList displayRow(Twin twin, const QStringList& stored,
        const std::function<QString(const QString& userId)>& nameOf,
        const std::function<bool(int kind, QString* name)>& kindName);

    static int lastPage(int rows) { return rows > 0 ? (rows - 1) / PageRows : 0; }
    // Where row i of the list stands on its page: the half (0 left, 1 right)
    // and the text's y.
    static int halfOf(int i) { return (i % PageRows) < HalfRows ? 0 : 1; }
    static int yOf(int i) { return 122 + 30 * (i % HalfRows); }

    // The x of the three texts of a row (and the column titles) in a half.
    static QList<int> columnsX(Twin twin, int half);
    static QStringList columnTitles(Twin twin);
    // The display order of a row's texts in the columns: a row as shown.
    // The daily name is shown fitted to 18 print columns.
    static QStringList shownTexts(Twin twin, const QStringList& row);

    // Receipt lines after the header: the name line, the column heading, the
    // rule and one line per row of the page.
    static QStringList receiptLines(Twin twin, const QString& name, const QList<QStringList>& pageRows);
};
