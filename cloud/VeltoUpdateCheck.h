#pragma once

#include "UpdateState.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

// The update check of Velto mode: from the "update_times" of the service's
// reply and the terminal's own record of each kind (the data_update rows), the
// kinds to download, in the order the reply lists them.
class VeltoUpdateCheck
{
public:
    // The terminal's update time of a kind; false when it tracks no such kind.
    using StoredTime = std::function<bool(int kind, int* updateTime)>;

    struct Outcome {
        QList<UpdateState> list;
        QList<int> kinds; // the same kinds, index by index
        // At least one element was looked at with a result of 0 or more.
        bool examined = false;
    };

    static Outcome build(const QVariantList& updateTimes, int resultCode, const StoredTime& stored);

    // The service's kinds 25, 26 and 43 are its alert kinds: 44.
    static int dataKind(int serviceKind);
    // The kinds the client has a download for.
    static bool hasDownload(int kind);
    // "yyyyMMddhhmmss" in local time as seconds since 1970; -1 when the text
    // is no such time or lies before 1970 or beyond what an int time_t holds.
    static qint64 toSecs(const QString& text);
};
