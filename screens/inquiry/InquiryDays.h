#pragma once

#include <QDateTime>
#include <QList>

// The days of the personal work inquiry and their pages: the future days from
// tomorrow to the last day of next month, newest first, then today and the
// past days the setting "データ照会日数" asks for. Ten rows a page, the days
// ascending from top to bottom; the screen opens on the page whose bottom row
// is today, higher pages holding older days.
class InquiryDays
{
public:
    // Built at `now` for `pastDays` past days (today included); a negative
    // count counts as 0.
    InquiryDays(const QDateTime& now, int pastDays);
    InquiryDays() = default;

    // Local midnight of each day, newest first; today has index futureDays().
    const QList<long>& days() const { return dayList; }
    int pastDays() const { return past; }
    int futureDays() const { return future; }
    int firstPage() const { return first; }
    int lastPage() const { return last; }
    int startPage() const { return start; }
    int pageOffset() const { return offset; }

    // The index into days() of row 0 to 9 of a page, or -1 for an empty row.
    int indexAt(int page, int row) const;
    // Local midnight of a day, -1 for an empty row.
    long dayAt(int page, int row) const;

    // Every past day, oldest first: what a receipt lists whichever page shows.
    QList<long> pastDaysOldestFirst() const;

private:
    QList<long> dayList;
    int past = 0;
    int future = 0;
    int first = 0;
    int last = 0;
    int start = 0;
    int offset = 10;
};
