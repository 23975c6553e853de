#pragma once

#include <QDateTime>

// The time arithmetic of the scheduler's arming rules, kept apart from the
// settings and the clock so that each rule can be checked on its own.
class ScheduleRules
{
public:
    // Local midnight of the day of `now`.
    static QDateTime midnightOf(const QDateTime& now);

    // The next time that lies `secsAfterMidnight` after a local midnight: today's
    // when it is still ahead, else tomorrow's. A minute that has already begun
    // (now is at or after its first second) therefore goes to tomorrow.
    static QDateTime nextOccurrence(const QDateTime& now, qint64 secsAfterMidnight);

    struct DataRequest {
        QDateTime at;
        bool shotFlag = false;
        // The point of the cycle the request would be due at without the
        // short request in its place.
        QDateTime regular;
    };

    // When the next periodic data request is due: on the grid of the start
    // second within the current hour plus whole cycles, at the first point later
    // than now, so that a request that has just run is never due again at once.
    // In Velto mode a request more than 180 s away is replaced by a short
    // ("shot") request at now + 180 s. `shotFlag` is the flag as it stands; Basic
    // mode leaves it so.
    static DataRequest dataRequest(
        const QDateTime& now, int startSec, int cycleSec, int mode, bool shotFlag);

    // Lunch-box close of an order window whose last minute is `endMinute`: one
    // minute after that minute, with the midnight of the day whose orders it
    // closes; both tomorrow's once the close time has come today.
    struct BentoClose {
        QDateTime close;
        QDateTime date;
    };
    static BentoClose bentoClose(const QDateTime& now, int endMinute);

    // Velto mode asks at least this often; the requests in between send only unsent stamps.
    static constexpr int ShotSecs = 180;
    // The cycle used when the setting is missing, and in place of one that is not positive.
    static constexpr int DefaultCycleSecs = 3600;
};
