#pragma once

#include <QDate>
#include <QString>
#include <functional>

class VeltoReply;

// What the Velto client keeps of each download: a reply of the service, read
// and written to the store. Every function takes a reply whose result is 0 or
// more, writes the download's tables with the store's one-transaction
// replacements (or, for settings and chimes, row by row under the update-time
// rule) and answers false when anything could not be written, so that the
// kind is downloaded again at the next check. A table whose replacement
// fails keeps its rows as they were.
//
// Replies are read as the Cloud reader reads its documents: a record whose
// members are missing or of the wrong type (an employee id that is no whole
// number of 0 or more, a name that is no text, ...) is refused and the others
// are stored; a reply whose list is missing or no list is malformed, and
// nothing of its download is written (false).
class VeltoStore
{
public:
    // Employees and cards into a copy of master.db, in batches of 100 (each
    // batch reported with the running total), the copy then replacing
    // master.db; anything failing removes the copy instead.
    static bool users(const VeltoReply& reply, const std::function<void(int total)>& progress);
    // result 0 replaces the groups; a positive result adds the received
    // groups to the stored ones. A code listed twice is stored once (the
    // first of them); a received group replaces a stored one of its code.
    static bool groups(const VeltoReply& reply, int resultCode);
    static bool panels(const VeltoReply& reply);
    // The first four texts, padded with empty texts.
    static bool bulletin(const VeltoReply& reply);
    // Each setting whose stored update time is older than the service's
    // takes the service's value and time. Settings that only the terminal
    // uses are never written.
    static bool settings(const VeltoReply& reply);
    // "start_sec" and "cycle_sec", with the time of the write.
    static bool commCycle(const VeltoReply& reply);
    // The two chime settings and the chime slots, under the update-time rule.
    static bool chimes(const VeltoReply& reply);
    // Alerts received now; old ones pruned, ones stored before kept.
    static bool alerts(const VeltoReply& reply, qint64 now);
    // One employee's inquiry rows (3 titles, 18 labels, 18 values).
    static bool shoukai(const VeltoReply& reply, int employeeId);
    // One employee's shifts, one a day from `firstDay`.
    static bool shifts(const VeltoReply& reply, int employeeId, const QDate& firstDay);
    static bool kinkus(const VeltoReply& reply);

    // The first day of the shift window: the Sunday on or before `today`.
    static QDate shiftWindowStart(const QDate& today);
};
