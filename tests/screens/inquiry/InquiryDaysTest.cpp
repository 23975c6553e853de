// The personal work inquiry's days and pages, as a table of opening times
// and past-day counts.
#include "InquiryDays.h"

#include <QDateTime>
#include <QSet>
#include <gtest/gtest.h>

namespace
{

QDate dayOf(long t)
{
    return QDateTime::fromSecsSinceEpoch(t).date();
}

// The days a page shows, top to bottom, an invalid date for an empty row.
QList<QDate> page(const InquiryDays& d, int p)
{
    QList<QDate> out;
    for (int row = 0; row < 10; ++row) {
        const long t = d.dayAt(p, row);
        out << (t < 0 ? QDate() : dayOf(t));
    }
    return out;
}

} // namespace

TEST(InquiryDays, PagesForEachCountAndOpeningTime)
{
    struct Case {
        const char* name;
        QDateTime now;
        int pastDays;
        int future;
        int first;
        int start;
        int last;
        QDate newest; // bottom row of the first page, or its last filled row
        QDate oldest; // the last page's oldest day
    };
    const QDateTime wed(QDate(2024, 4, 10), QTime(9, 30));
    const Case cases[] = {
        // From Thursday 11 April to Friday 31 May: 20 + 31 days.
        {"31 days", wed, 31, 51, 0, 6, 9, QDate(2024, 5, 31), QDate(2024, 3, 11)},
        {"no past day", wed, 0, 51, 0, 6, 6, QDate(2024, 5, 31), QDate(2024, 4, 11)},
        {"a negative count is none", wed, -3, 51, 0, 6, 6, QDate(2024, 5, 31), QDate(2024, 4, 11)},
        {"ten days", wed, 10, 51, 0, 6, 6, QDate(2024, 5, 31), QDate(2024, 4, 1)},
        {"eleven days", wed, 11, 51, 0, 6, 7, QDate(2024, 5, 31), QDate(2024, 3, 31)},
        // 21 April: 9 days of April and 31 of May, a multiple of ten.
        {"future days a multiple of ten", QDateTime(QDate(2024, 4, 21), QTime(12, 0)), 5, 40, 1, 5,
            5, QDate(2024, 5, 31), QDate(2024, 4, 17)},
        // At midnight exactly today is counted once, among the past days.
        {"opened at 00:00:00", QDateTime(QDate(2024, 4, 10), QTime(0, 0)), 3, 51, 0, 6, 6,
            QDate(2024, 5, 31), QDate(2024, 4, 8)},
        {"the last second of the day", QDateTime(QDate(2024, 4, 10), QTime(23, 59, 59)), 3, 51, 0,
            6, 6, QDate(2024, 5, 31), QDate(2024, 4, 8)},
        // December: to the end of January.
        {"across the year", QDateTime(QDate(2026, 12, 14), QTime(8, 0)), 2, 48, 0, 5, 5,
            QDate(2027, 1, 31), QDate(2026, 12, 13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InquiryDays d(c.now, c.pastDays);
        EXPECT_EQ(d.futureDays(), c.future);
        EXPECT_EQ(d.firstPage(), c.first);
        EXPECT_EQ(d.startPage(), c.start);
        EXPECT_EQ(d.lastPage(), c.last);
        ASSERT_EQ(d.days().size(), c.future + qMax(0, c.pastDays));

        // Every day once, local midnight, newest first, today at index future.
        QSet<long> seen;
        for (int i = 0; i < d.days().size(); ++i) {
            const long t = d.days().at(i);
            EXPECT_FALSE(seen.contains(t)) << "day twice: " << dayOf(t).toString().toStdString();
            seen.insert(t);
            EXPECT_EQ(QDateTime::fromSecsSinceEpoch(t).time(), QTime(0, 0));
            if (i > 0) {
                EXPECT_EQ(dayOf(t), dayOf(d.days().at(i - 1)).addDays(-1));
            }
        }
        if (c.pastDays > 0) {
            EXPECT_EQ(dayOf(d.days().at(c.future)), c.now.date());
        }

        // The starting page: today in the bottom row, the nine days before above.
        if (c.pastDays > 0) {
            const QList<QDate> start = page(d, d.startPage());
            EXPECT_EQ(start.at(9), c.now.date());
            for (int row = 0; row < 9; ++row) {
                const int back = 9 - row;
                EXPECT_EQ(start.at(row), back < c.pastDays ? c.now.date().addDays(-back) : QDate())
                    << "row " << row;
            }
        } else {
            for (const QDate& day : page(d, d.startPage()))
                EXPECT_FALSE(day.isValid()) << "an empty page";
        }

        // The newest page: the last day of next month, nothing after it.
        const QList<QDate> newest = page(d, d.firstPage());
        const int r = c.future % 10;
        const int lastRow = r == 0 ? 9 : r - 1;
        EXPECT_EQ(newest.at(lastRow), c.newest);
        for (int row = lastRow + 1; row < 10; ++row)
            EXPECT_FALSE(newest.at(row).isValid()) << "row " << row;
        // The page before the starting one begins with tomorrow when the
        // future days fill whole pages.
        if (r == 0) {
            EXPECT_EQ(page(d, d.startPage() - 1).at(0), c.now.date().addDays(1));
        }

        // The oldest day listed; with past days it opens the oldest page.
        EXPECT_EQ(dayOf(d.days().last()), c.oldest);
        if (c.pastDays > 0) {
            const QList<QDate> oldest = page(d, d.lastPage());
            QDate top;
            for (const QDate& day : oldest)
                if (!top.isValid())
                    top = day;
            EXPECT_EQ(top, c.oldest);
        }

        // Every day on exactly one page from the first to the last.
        int shown = 0;
        for (int p = d.firstPage(); p <= d.lastPage(); ++p)
            for (const QDate& day : page(d, p))
                shown += day.isValid() ? 1 : 0;
        EXPECT_EQ(shown, d.days().size());

        // Receipts list the past days oldest first.
        const QList<long> past = d.pastDaysOldestFirst();
        ASSERT_EQ(past.size(), qMax(0, c.pastDays));
        if (!past.isEmpty()) {
            EXPECT_EQ(dayOf(past.first()), c.now.date().addDays(1 - c.pastDays));
            EXPECT_EQ(dayOf(past.last()), c.now.date());
        }
    }
}
